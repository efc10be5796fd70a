/*
 * Builds each processor sample from three places: the machine's own clocks, the outside sources
 * and the sensor service. The sampler loop opens the counters once on its own thread, then takes a
 * sample per period and appends it to the shared list. Clocks and outside values are gathered
 * first, so a silent or blocked sensor service still leaves a partly filled sample. The tally and
 * the list are shared under their locks, and the stop and heat flags are atomics.
 */
#include "bench/frecuencia.hpp"

#include <algorithm>
#include <chrono>
#include <stop_token>

#include "bench/comun.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/equipo.hpp"

namespace bench {

std::optional<float> temp_cpu_externa(gpu_extra::Memoria& lecturas) {
    for (const auto& f : gpu_extra::leer_fuentes_externas(lecturas, {}))
        if (f.cpu_temp) return f.cpu_temp;
    return std::nullopt;
}

}  // namespace bench

namespace bench::lab {

namespace {

constexpr auto kPeriodo = std::chrono::milliseconds(500);

std::optional<float> porcentaje(const std::optional<sensores::Limite>& l) {
    // Written as a negated comparison so that a NaN limit is refused along with zero and negative
    // ones. A value of 71 against a limit of 142 gives 50.
    if (!l || !(l->limite > 0)) return std::nullopt;
    return l->valor / l->limite * 100.0f;
}

}  // namespace

std::optional<ContadoresCpu> contador_frecuencia() {
    estres::subir_prioridad();
    auto equipo = plataforma::equipo();
    if (equipo->hilos_logicos() == 0) return std::nullopt;
    // Read before the pointer is moved into the result: braced values are evaluated left to right,
    // so reading it after the move would go through an empty pointer.
    const float base = equipo->relojes().mhz_base;
    return ContadoresCpu{std::move(equipo), base};
}

LecturaCpu leer_contadores(const ContadoresCpu& c, nucleo::Cerrojo<RecuentoSensores>& recuento,
                           gpu_extra::Memoria& lecturas) {
    LecturaCpu l;
    if (c.mhz_base > 0) {
        float mayor = 0;
        // Summed in float, a virtual machine's equal clocks averaged a little above their highest.
        double suma = 0;
        std::size_t n = 0;
        for (float mhz : c.equipo->relojes().mhz) {
            // A core without a positive clock counts in neither the sum nor the divisor: 4000, 0
            // and 5000 give a mean of 4500 and a maximum of 5000.
            if (!(mhz > 0)) continue;
            if (mhz > mayor) mayor = mhz;
            suma += mhz;
            ++n;
        }
        if (n > 0) {
            l.mhz_max = mayor;
            l.mhz_media = std::min(mayor, static_cast<float>(suma / static_cast<double>(n)));
        }
    }

    for (const auto& f : gpu_extra::leer_fuentes_externas(lecturas, {})) {
        // Temperature and power are settled separately, each by the first source that has it, so
        // they may come from different sources.
        if (!l.temp && f.cpu_temp) l.temp = f.cpu_temp;
        if (!l.vatios && f.cpu_consumo_w) l.vatios = f.cpu_consumo_w;
    }

    // Answered from the short cache the outside sources just filled.
    const auto datos = gpu_extra::datos_sensores(lecturas);
    {
        // Exactly one counter rises per call, and the lock is released before the rest of the
        // sample is filled. A block is tested before the processor data, so a blocked answer never
        // counts as a missing temperature.
        auto r = recuento.bloquear();
        if (!datos) ++r->sin_respuesta;
        else if (datos->bloqueado) ++r->antitrampas;
        else if (datos->cpu && (datos->cpu->temp || !datos->cpu->temps.empty())) ++r->con_temp;
        else ++r->sin_temp;
    }
    if (!datos || datos->bloqueado) return l;
    if (!datos->ram_temps.empty()) l.ram_temp = *std::max_element(datos->ram_temps.begin(), datos->ram_temps.end());
    if (const auto& cpu = datos->cpu) {
        l.vcore = cpu->vcore ? cpu->vcore : cpu->vid;
        l.ppt_pct = porcentaje(cpu->ppt);
        l.tdc_pct = porcentaje(cpu->tdc);
        l.edc_pct = porcentaje(cpu->edc);
        l.vrm_temp = cpu->vrm_temp;
        l.fclk = cpu->fclk;
        l.uclk = cpu->uclk;
    }
    return l;
}

void muestrear_frecuencia(const std::atomic<bool>& parar, std::atomic<bool>& calor, ListaMuestras& lista,
                          const std::atomic<std::uint8_t>& fase, float umbral, std::atomic<bool>& parar_prueba,
                          nucleo::Cerrojo<RecuentoSensores>& recuento, gpu_extra::Memoria& lecturas,
                          std::stop_token parada) {
    const auto contadores = contador_frecuencia();
    if (!contadores) return;
    while (!parar.load()) {
        // The wait comes first, so the first sample arrives one period after the start and an
        // interrupted wait adds none.
        if (!nucleo::reloj::esperar(parada, kPeriodo)) return;
        const LecturaCpu l = leer_contadores(*contadores, recuento, lecturas);
        // A sample without a temperature cannot trip the limit. The heat flag is set before the
        // stop flag, so a thread that sees this stop also finds its cause. The hot sample is still
        // stored, and sampling goes on until `parar`.
        if (l.temp && umbral <= *l.temp) {
            calor.store(true);
            parar_prueba.store(true);
        }
        lista.bloquear()->push_back({fase.load(), l});
    }
}

}  // namespace bench::lab
