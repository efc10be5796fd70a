// replayvyr_directo.json: any text is the streaming settings or an error; what is written reads
// back to the same text, and a second write changes nothing; the scene set normalises to a set
// that normalising again leaves as it is.
// fuzz-enlaza: kestrun_replay
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/escena.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace aj = replay::ajustes;
    auto g = aj::guardado_desde_texto(fuzz::texto(datos, largo));
    if (!g) {
        FUZZ_EXIGIR(!g.mensaje().empty());
        return 0;
    }
    const std::string escrito = aj::texto_guardado(*g);
    auto otra = aj::guardado_desde_texto(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(aj::texto_guardado(*otra) == escrito);
    aj::Guardado normal = *g;
    normal.escenas = replay::escena::normalizar_escenas(g->escenas);
    FUZZ_EXIGIR(normal.escenas.propias.size() >= 1 && normal.escenas.propias.size() <= replay::escena::kMaxEscenas);
    const std::string una = aj::texto_guardado(normal);
    normal.escenas = replay::escena::normalizar_escenas(normal.escenas);
    FUZZ_EXIGIR(aj::texto_guardado(normal) == una);
    return 0;
}
