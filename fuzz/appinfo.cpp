// Steam's binary app cache: any bytes give a table or nothing, and what is kept follows its rules.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/appinfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto tabla = tiendas::leer_appinfo(fuzz::texto(datos, largo));
    if (!tabla) return 0;
    for (const auto& [id, app] : *tabla) {
        for (const auto& exe : app.exes) {
            FUZZ_EXIGIR(exe.size() >= 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0);
            for (char c : exe) FUZZ_EXIGIR(!(c >= 'A' && c <= 'Z'));
        }
    }
    return 0;
}
