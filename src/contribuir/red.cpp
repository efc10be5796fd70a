/*
 * Decides once whether to measure the connection, going from waiting to cheap checks to the
 * measurement itself. Each check that fails ends the run with its own reason, and a stop request
 * ends any of the waits.
 */
#include "contribuir/red.hpp"

#include "contribuir/capacidades.hpp"
#include "contribuir/metricas.hpp"
#include "nucleo/reloj.hpp"
#include "supabase/supabase.hpp"

namespace contribuir {

namespace {

bool ocupado(const Vecinos& v) { return v.actividad && (v.actividad->juego_abierto() || v.actividad->prueba_en_curso()); }

// While a game or a stress test runs, a minute more; false when asked to stop meanwhile.
bool esperar_libre(std::stop_token parada, const Vecinos& v) {
    while (ocupado(v))
        if (!nucleo::reloj::esperar(parada, kReintentoMedirRed)) return false;
    return true;
}

}  // namespace

MotivoRed hilo_medir_red(std::stop_token parada, const Vecinos& v, const std::function<bool()>& medida) {
    if (!v.red || !v.envio) return MotivoRed::parada;
    if (!nucleo::reloj::esperar(parada, kEsperaMedirRed)) return MotivoRed::parada;
    if (!esperar_libre(parada, v)) return MotivoRed::parada;
    v.red->actualizar_hw();
    // Checked again because a game may have started during the hardware update.
    if (!esperar_libre(parada, v)) return MotivoRed::parada;
    if (auto fecha = v.red->fecha_red()) {
        const auto ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(nucleo::reloj::segundos_utc(), 0));
        // A date ahead of the clock counts as age 0, hence recent; exactly 30 days is still
        // recent.
        const auto edad = ahora > *fecha ? ahora - *fecha : 0;
        if (edad <= kEdadMedidaRed) return MotivoRed::reciente;
    }
    if (!supabase::estado_envio(*v.envio).activado) return MotivoRed::sin_envio;
    if (!leer_metricas().red) return MotivoRed::sin_permiso;
    if (medida && medida()) return MotivoRed::conexion_medida;
    v.red->medir();
    return MotivoRed::medida;
}

}  // namespace contribuir
