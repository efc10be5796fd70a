// The recording log reloaded from any file, and any text logged: at most 200 lines come back,
// none blank or holding a line break; a logged text becomes one bounded line.
// fuzz-enlaza: kestrun_replay
#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "replay/registro.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view texto = fuzz::texto(datos, largo);
    const auto lineas = replay::ultimas_lineas(texto);
    FUZZ_EXIGIR(lineas.size() <= replay::kLineasRegistro);
    for (const auto& l : lineas) {
        FUZZ_EXIGIR(l.find('\n') == std::string::npos);
        FUZZ_EXIGIR(!nucleo::texto::recortar(l).empty());
        FUZZ_EXIGIR(texto.find(l) != std::string_view::npos);
    }
    const std::string limpia = replay::limpiar_linea(texto);
    FUZZ_EXIGIR(limpia.find('\n') == std::string::npos);
    FUZZ_EXIGIR(limpia.size() <= 600 * 4 + 3);
    return 0;
}
