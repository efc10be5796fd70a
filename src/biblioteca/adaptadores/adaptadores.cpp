#include "biblioteca/adaptadores/adaptadores.hpp"

#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"

namespace biblioteca::adaptadores {

nucleo::Resultado<bool> JuegoEnMarcha::juego_en_ejecucion(const std::string& id) {
    biblioteca::Vecinos v;
    v.biblioteca = b_;
    v.estado = e_;
    return biblioteca::juego_en_ejecucion(v, id);
}

std::optional<replay::JuegoGrabable> BibliotecaParaGrabador::juego(const std::string& id) {
    auto j = biblioteca::juego_de_biblioteca(*b_, id);
    if (!j || !j->carpeta) return std::nullopt;
    return replay::JuegoGrabable{j->nombre, *j->carpeta};
}

}  // namespace biblioteca::adaptadores
