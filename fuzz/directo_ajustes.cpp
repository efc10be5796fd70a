// replayvyr_directo.json: any text is the streaming settings or an error; what is written reads
// back to the same text, and a second write changes nothing.
// fuzz-enlaza: kestrun_replay
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/directo_ajustes.hpp"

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
    return 0;
}
