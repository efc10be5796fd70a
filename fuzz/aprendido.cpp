// "aprendido.json" as the learned-locations reader takes it: any text is a record or refused,
// a record written back reads as the same record, and no learned path text that could climb or
// is not absolute is ever turned into a place on disk.
// fuzz-enlaza: kestrun_savevyr_bd
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "savevyr/bd/aprendido.hpp"

namespace bd = savevyr::bd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    bd::Aprendido a;
    try {
        j->get_to(a);
    } catch (const std::exception&) {
        return 0;
    }
    const std::string escrito = nucleo::json::escribir(Json(a));
    auto otra = nucleo::json::analizar(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    bd::Aprendido b;
    otra->get_to(b);
    FUZZ_EXIGIR(nucleo::json::escribir(Json(b)) == escrito);
    for (const auto& [id, d] : a.juegos)
        for (const auto& [p, n] : d.carpetas) {
            (void)n;
            if (auto r = bd::ruta_aprendida(p)) {
                FUZZ_EXIGIR(r->is_absolute());
                for (const auto& c : *r) FUZZ_EXIGIR(c != "..");
            }
        }
    return 0;
}
