// mirilla.json: any text is the crosshair's settings or an error, and settings written out read
// back the same.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/mirilla/mirilla.cpp src/mirilla/capas.cpp src/mirilla/superpuesta.cpp
#include "mirilla/mirilla.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = nucleo::json::registro_de_texto<mirilla::Ajustes>(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    const std::string escrito = nucleo::json::escribir(Json(*r), nucleo::json::Formato::bonito);
    auto otra = nucleo::json::registro_de_texto<mirilla::Ajustes>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *r);
    return 0;
}
