// A Unity game's app.info: any text gives no names or two trimmed names that cannot leave the
// registry key they are joined into.
// fuzz-enlaza: kestrun_graficos
#include "graficos/graficos.hpp"
#include "nucleo/texto.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = graficos::leer_app_info(fuzz::texto(datos, largo));
    if (!r) return 0;
    for (const std::string& n : {r->first, r->second}) {
        FUZZ_EXIGIR(nucleo::texto::recortar(n) == n);
        for (unsigned char c : n) FUZZ_EXIGIR(c != '\\' && c >= 0x20 && c != 0x7F);
    }
    return 0;
}
