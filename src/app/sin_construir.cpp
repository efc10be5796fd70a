#include "app/sin_construir.hpp"

#include "puente/despachador.hpp"

namespace app::sin_construir {

nucleo::Resultado<void> Potato::entrar_potato() {
    const auto* e = puente::buscar_comando("potato_entrar");
    if (!e) return nucleo::fallo(puente::texto_no_encontrado("potato_entrar"));
    return nucleo::fallo(puente::Despachador::texto_sin_construir(*e));
}

}  // namespace app::sin_construir
