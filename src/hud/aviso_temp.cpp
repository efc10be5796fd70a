#include "hud/aviso_temp.hpp"

#include "hud/capacidades.hpp"
#include "hud/lectura.hpp"
#include "hw/gpu_extra.hpp"

namespace hud {

std::optional<float> paso_sensor(SensorAviso& s, std::optional<float> temp, std::uint32_t umbral) {
    const float limite = static_cast<float>(umbral);
    if (temp && *temp >= limite) {
        s.bajos = 0;
        if (++s.altos >= 3) s.alzada = true;
    } else {
        s.altos = 0;
        // A reading just under the threshold keeps a standing warning: only a clear drop counts.
        if (temp && *temp < limite - 3.0f && ++s.bajos >= 3) s.alzada = false;
    }
    if (s.alzada && temp) return temp;
    return std::nullopt;
}

std::chrono::milliseconds pasada_aviso(Vigilancia& v, Estado& e, Instantanea& lecturas, JuegosAbiertos& juegos) {
    const auto ahora = nucleo::reloj::monotono();
    if (e.aviso_cambiado.exchange(false, std::memory_order_acq_rel) || ahora - v.ultima_lectura >= kReleerAjustes) {
        const AvisoTemp a = leer_config().aviso_temp;
        v.activo = a.activo;
        v.umbral_gpu = a.gpu;
        v.umbral_cpu = a.cpu;
        v.ultima_lectura = ahora;
    }
    std::optional<AlertaTemp> alerta;
    const bool jugando = !juegos.juegos_abiertos().empty();
    // While a game runs with the warning off, a change made behind the watcher's back (another
    // program, a copy of the settings) is still read within a minute.
    std::chrono::milliseconds pausa = jugando ? std::chrono::milliseconds(kReleerAjustes) : kPausaSinJuego;
    if (v.activo && jugando) {
        // The readings every HUD user shares, held over short gaps, without the peripherals.
        const gpu_extra::LecturaHud l = leer_datos(e, Fuentes{lecturas}, false).valores;
        AlertaTemp parte;
        parte.gpu = paso_sensor(v.gpu, l.gpu_temp, v.umbral_gpu);
        parte.cpu = paso_sensor(v.cpu, l.cpu_temp, v.umbral_cpu);
        if (parte.gpu || parte.cpu) alerta = parte;
        pausa = kPausaJugando;
    } else {
        v.gpu = {};
        v.cpu = {};
    }
    auto g = bloquear_estado(e);
    // A holder that failed may have left the state half written: the next pass writes it whole.
    if (!g.envenenado()) g->alerta_temp = alerta;
    return pausa;
}

void vigilar_temperatura(std::stop_token parada, std::shared_ptr<Estado> e, std::shared_ptr<Instantanea> lecturas,
                         std::shared_ptr<JuegosAbiertos> juegos) {
    Vigilancia v;
    v.ultima_lectura = nucleo::reloj::monotono();
    while (!parada.stop_requested()) {
        const auto pausa = pasada_aviso(v, *e, *lecturas, *juegos);
        if (!e->despertador_aviso.esperar(parada, pausa)) return;
    }
}

}  // namespace hud
