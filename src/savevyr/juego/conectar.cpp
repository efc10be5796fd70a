#include "savevyr/juego/conectar.hpp"

#include <mutex>

#include "savevyr/ajustes.hpp"
#include "savevyr/juego/respaldar.hpp"

namespace savevyr {

CopiasActivas::CopiasActivas(std::shared_ptr<Estado> estado, std::shared_ptr<Respaldos> respaldos)
    : DeArea("savevyr"), estado_(std::move(estado)), respaldos_(std::move(respaldos)) {}

bool CopiasActivas::copias_en_marcha() {
    if (respaldos_->al_cerrar.load() > 0 || respaldos_->subidas.load() > 0) return true;
    // A copy holds the copies lock for the whole of its work.
    std::unique_lock g(estado_->candado_copias(), std::try_to_lock);
    return !g.owns_lock();
}

}  // namespace savevyr
