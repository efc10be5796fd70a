// The time fields of a copy's entries as another writer may have left them: any bytes give a
// time or nothing, never a crash, and a time written is read back to its 100-nanosecond step.
// fuzz-enlaza: kestrun_savevyr
#include <cstring>
#include <string>

#include "objetivo.hpp"
#include "savevyr/copias.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    (void)savevyr::copias::leer_hora_unix(t);
    (void)savevyr::copias::leer_hora_ntfs(t);
    if (largo >= 8) {
        std::int64_t ns = 0;
        std::memcpy(&ns, datos, sizeof ns);
        const auto leida = savevyr::copias::leer_hora_ntfs(savevyr::copias::campo_hora_ntfs(ns));
        if (leida) FUZZ_EXIGIR(*leida <= ns && ns - *leida < 100);
        if (auto u = savevyr::copias::campo_hora_unix(ns)) {
            const auto s = savevyr::copias::leer_hora_unix(*u);
            FUZZ_EXIGIR(s && *s <= ns && ns - *s < 1'000'000'000);
        }
    }
    return 0;
}
