#include "app/sin_construir.hpp"

#include "puente/despachador.hpp"
#include "replay/estado.hpp"

namespace app::sin_construir {

namespace {
nucleo::Resultado<void> sin_tv() {
    const auto* e = puente::buscar_comando("tvvyr_conectar");
    if (!e) return nucleo::fallo(puente::texto_no_encontrado("tvvyr_conectar"));
    return nucleo::fallo(puente::Despachador::texto_sin_construir(*e));
}
}  // namespace


nucleo::Resultado<void> Tvvyr::alternar_tv() { return sin_tv(); }
nucleo::Resultado<void> Tvvyr::alternar_cast() { return sin_tv(); }

}  // namespace app::sin_construir
