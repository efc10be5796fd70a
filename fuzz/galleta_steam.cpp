// A Steam store reply's Set-Cookie values: any text gives no country or two upper-case ASCII
// letters, and those only from a value that names them right after "steamCountry=".
// fuzz-enlaza: kestrun_shopvyr
#include <string>

#include "objetivo.hpp"
#include "shopvyr/peticiones.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto p = shopvyr::pais_de_galleta(texto);
    if (p) {
        FUZZ_EXIGIR(p->size() == 2 && p->at(0) >= 'A' && p->at(0) <= 'Z' && p->at(1) >= 'A' && p->at(1) <= 'Z');
        FUZZ_EXIGIR(texto.size() > 12 && texto.rfind("steamCountry=", 0) == 0);
    }
    // Several cookies in one reply: the last one that names a country wins.
    shopvyr::Estado e;
    nucleo::http::Respuesta r;
    r.galletas = {std::string(texto), "steamCountry=ES%7Cabcdef", std::string(texto)};
    shopvyr::pais_de_cookies(e, r);
    FUZZ_EXIGIR(e.pais() == (p ? *p : std::string("ES")));
    return 0;
}
