/*
 * Lends the live capture's frame-rate table to the sensor reading and the preload variable to
 * launched programs; both answer empty when there is nothing to give.
 */
#include "fps/adaptadores/adaptadores.hpp"

#include <cstdlib>

#include "fps/ajustes.hpp"
#include "fps/anfitrion.hpp"

namespace fps::adaptadores {

void TablaDeLaCaptura::fijar(std::shared_ptr<fps::Capturas> c) {
    std::lock_guard g(m_);
    c_ = std::move(c);
}

std::optional<gpu_extra::TablaFps> TablaDeLaCaptura::tabla() {
    // The lock covers just this pointer's copy; the strong reference then keeps the capture alive
    // while its table is built unlocked.
    std::shared_ptr<fps::Capturas> c;
    {
        std::lock_guard g(m_);
        c = c_.lock();
    }
    return c ? fps::tabla_en_vivo(*c) : std::nullopt;
}

std::vector<std::pair<std::string, std::string>> PrecargaDeFotogramas::entorno_lanzamiento() {
    if (gl_.empty() || !fps::leer_ajustes().activado) return {};
    // The program inherits this process's own environment, so that is what it adds to.
    const char* actual = std::getenv("LD_PRELOAD");
    return fps::entorno_precarga(gl_, actual ? std::optional<std::string>(actual) : std::nullopt);
}

}  // namespace fps::adaptadores
