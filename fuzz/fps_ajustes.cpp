// fps_ajustes.json: any text is the settings or an error, and settings written out read back the same.
// fuzz-enlaza: kestrun_fps
#include "fps/ajustes.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = nucleo::json::registro_de_texto<fps::Ajustes>(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.error().mensaje.empty());
        return 0;
    }
    auto otra = nucleo::json::registro_de_texto<fps::Ajustes>(nucleo::json::escribir(Json(*r)));
    FUZZ_EXIGIR(otra && *otra == *r);
    return 0;
}
