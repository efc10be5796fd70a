// The credential header of a phone's request: four dot-separated parts or nothing, the parts put
// back together give the header again, and the timestamp has no zero in front.
// fuzz-enlaza: kestrun_nucleo kestrun_tvvyr
// fuzz-compila: src/movil/peticion.cpp
#include <string>

#include "movil/peticion.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto c = movil::leer_credencial(texto);
    if (!c) return 0;
    std::string junto = std::string(c->id) + "." + std::string(c->ts_texto) + "." + std::string(c->nonce) + "." +
                        std::string(c->marca);
    FUZZ_EXIGIR(junto == texto);
    FUZZ_EXIGIR(c->id.find('.') == std::string_view::npos && c->nonce.find('.') == std::string_view::npos &&
                c->marca.find('.') == std::string_view::npos);
    std::string_view ts = c->ts_texto;
    if (ts.starts_with("+")) ts.remove_prefix(1);
    FUZZ_EXIGIR(!ts.empty() && ts.size() <= 20);
    FUZZ_EXIGIR(ts.size() == 1 || ts.front() != '0');
    FUZZ_EXIGIR(std::to_string(c->ts).size() <= ts.size());
    return 0;
}
