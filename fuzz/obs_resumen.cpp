// An OBS scene-collection file as the page's list shows it: any text is a summary or nothing;
// a summary counts no more scenes than the file's "sources" holds, and always has a name.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "objetivo.hpp"
#include "replay/obs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view texto = fuzz::texto(datos, largo);
    const auto c = replay::escena::resumen_obs("Coleccion.json", texto);
    if (!c) return 0;
    FUZZ_EXIGIR(c->archivo == "Coleccion.json");
    FUZZ_EXIGIR(!c->nombre.empty());
    FUZZ_EXIGIR(c->escenas <= texto.size() / 4);
    FUZZ_EXIGIR(replay::escena::resumen_obs("Coleccion.json", texto) == c);
    return 0;
}
