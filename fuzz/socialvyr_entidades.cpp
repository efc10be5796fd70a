// Names from a channel page through the entity decoding: never longer than what came in, and a
// text without an ampersand comes back unchanged.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/socialvyr_canales.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const auto r = socialvyr::desescapar_html(texto);
    FUZZ_EXIGIR(r.size() <= texto.size());
    if (texto.find('&') == std::string_view::npos) FUZZ_EXIGIR(r == texto);
    for (const char* e : {"&quot;", "&#39;", "&gt;"})
        if (texto.find('&') == texto.rfind('&') && texto.find(e) != std::string_view::npos) FUZZ_EXIGIR(r.find(e) == std::string::npos);
    return 0;
}
