// EA's machine.ini and installerdata.xml: any text gives folders, and a title or content id
// that is trimmed, valid text and never empty.
// fuzz-enlaza: kestrun_tiendas
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "tiendas/ea.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    for (const auto& c : tiendas::ea::carpetas_machine_ini(texto)) FUZZ_EXIGIR(nucleo::texto::recortar(c) == c);
    (void)tiendas::ea::es_juego_instalador(texto);
    if (auto t = tiendas::ea::titulo_instalador(texto)) {
        FUZZ_EXIGIR(!t->empty());
        FUZZ_EXIGIR(nucleo::utf8::es_valido(*t));
    }
    if (auto c = tiendas::ea::contenido_instalador(texto)) {
        FUZZ_EXIGIR(!c->empty());
        FUZZ_EXIGIR(nucleo::utf8::es_valido(*c));
        FUZZ_EXIGIR(c->find('<') == std::string::npos);
    }
    auto enlace = tiendas::ea::enlace_oferta(texto);
    // The id stays one query value: nothing in it can start another parameter or a fragment.
    auto valor = std::string_view(enlace).substr(31);
    valor = valor.substr(0, valor.size() - 15);
    FUZZ_EXIGIR(valor.find_first_of("&#?= \"") == std::string_view::npos);
    return 0;
}
