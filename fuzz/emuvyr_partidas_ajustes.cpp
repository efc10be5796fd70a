// Emulators' own settings as the save area reads them: any text gives a value of one line or none
// for any key, and key bindings give only the virtual keys of the key tables, one per part.
// fuzz-enlaza: kestrun_emuvyr_partidas
#include <algorithm>
#include <string>

#include "emuvyr/partidas/como_guardar.hpp"
#include "emuvyr/partidas/lectura.hpp"
#include "objetivo.hpp"

namespace {

bool tecla_conocida(std::uint16_t t) {
    return t == 16 || t == 17 || t == 18 || t == 32 || (t >= 48 && t <= 57) || (t >= 65 && t <= 90) || (t >= 112 && t <= 135);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    for (const char* clave : {"savefile_directory", "Slot1_Filename", "Save State", ""}) {
        for (const auto& seccion : {std::optional<std::string_view>(), std::optional<std::string_view>("MemoryCards")}) {
            if (auto v = emuvyr::partidas::valor_ini(texto, seccion, clave)) {
                FUZZ_EXIGIR(v->find('\n') == std::string::npos);
                FUZZ_EXIGIR(v->size() <= largo);
            }
        }
    }
    if (auto t = emuvyr::partidas::teclas_de_atajo(texto)) {
        FUZZ_EXIGIR(t->size() == static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '&')) + 1);
        for (auto k : *t) FUZZ_EXIGIR(tecla_conocida(k));
    }
    if (auto k = emuvyr::partidas::tecla_ppsspp(texto)) FUZZ_EXIGIR(tecla_conocida(*k) && !(*k >= 16 && *k <= 32));
    if (auto k = emuvyr::partidas::tecla_por_nombre(texto)) FUZZ_EXIGIR(tecla_conocida(*k));
    return 0;
}
