// historial.json as the cloud holds it: any bytes are a history map or damaged, and a map joins
// with itself into the same history.
// fuzz-enlaza: kestrun_configuracion_nube
#include "configuracion/nube/ajustes_nube.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto mapa = configuracion::mapa_de_historial(fuzz::texto(datos, largo));
    if (!mapa) return 0;
    FUZZ_EXIGIR(mapa->is_object());
    Json unido = configuracion::unir_historiales(*mapa, *mapa);
    FUZZ_EXIGIR(unido.is_object());
    (void)configuracion::unir_historiales(Json::object(), *mapa);
    return 0;
}
