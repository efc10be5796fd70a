// configuracion_nube.json: any text is the state or refused whole, and a state written out reads
// back the same.
// fuzz-enlaza: kestrun_configuracion
#include "configuracion/estado_nube.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto e = nucleo::json::registro_de_texto<configuracion::EstadoNube>(fuzz::texto(datos, largo));
    if (!e) return 0;
    FUZZ_EXIGIR(!e->base_comun || e->base_comun->is_object());
    FUZZ_EXIGIR(!e->base_sistema || e->base_sistema->is_object());
    Json escrito = *e;
    auto otra = nucleo::json::registro_de_texto<configuracion::EstadoNube>(nucleo::json::escribir(escrito));
    FUZZ_EXIGIR(otra && otra->pendiente == e->pendiente && otra->base_comun == e->base_comun &&
                otra->base_sistema == e->base_sistema);
    return 0;
}
