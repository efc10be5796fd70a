#pragma once
// The benchmark area's state, owned by the application object: the cancel flag every running
// measurement checks at its next work unit, and the flag that says a benchmark is running (the
// save engine, the disk measurement and the frame-rate capture wait while it is set). Each
// measurement run through here stops when this object's cancel flag is set.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bench/comun.hpp"
#include "bench/cpu.hpp"
#include "bench/estres_cpu.hpp"
#include "bench/estres_limites.hpp"
#include "bench/estres_memoria.hpp"
#include "bench/fila_sensor.hpp"
#include "bench/frecuencia.hpp"
#include "bench/lab.hpp"
#include "bench/ram.hpp"
#include "bench/reloj.hpp"
#include "hw/gpu_extra.hpp"

namespace bench::estres {
class Apagado;
}

namespace bench::estres_hud {
class Superposicion;
}

namespace bench {

class Estado {
public:
    std::atomic<bool> parar{false};
    std::atomic<bool> prueba_en_curso{false};
    // A stress test is between its start checks and its very end; and it is being stopped because
    // the application closes (its end then shows no notice and powers nothing off).
    std::atomic<bool> estres_en_marcha{false};
    std::atomic<bool> parada_por_salida{false};
    // The sensor service's answers to the processor samples; a lab run resets it before its tests.
    nucleo::Cerrojo<lab::RecuentoSensores> recuento;
    // What the live readings keep between calls (the sensor service's last answer...): the
    // application hands its hardware state's, so both areas share one per application.
    std::shared_ptr<gpu_extra::Memoria> lecturas = std::make_shared<gpu_extra::Memoria>();
    // The live sensor view: the latest request (Unix ms, 0 before any), whether its sampling
    // thread lives, and the sensor table that thread and the stress engine merge their samples
    // into; only its clearing empties it.
    std::atomic<std::int64_t> ultima_peticion{0};
    std::atomic<bool> hilo_activo{false};
    nucleo::Cerrojo<std::vector<Fila>> tabla;
    // The temperatures the running test stops at, loaded from the file when a test starts: a
    // change of the file takes effect from the next test.
    nucleo::Cerrojo<estres::Limites> limites_vigentes;
    // Unix milliseconds at which a benchmark last reported activity (last writer wins); what the
    // run keeps alive falls silent a minute after it stops.
    std::atomic<std::uint64_t> latido{0};
    // The power action after a stress test and its cancel (set by the application).
    std::shared_ptr<estres::Apagado> apagado;
    // The HUD area's overlay windows, over which a stress test shows its readings on the scene.
    std::shared_ptr<estres_hud::Superposicion> superposicion;
    // What a re-created main window shows after a lab run gave the screen back: the view and the
    // run's error, if any. Taken once.
    // The run's failure with its template: the window that comes back says it in the language of its reading.
    nucleo::Cerrojo<std::optional<std::pair<std::string, std::optional<nucleo::Fallo>>>> vista_al_volver;

    estres::Limites cargar_limites() {
        const auto l = estres::leer_limites();
        *limites_vigentes.bloquear() = l;
        return l;
    }

    // Stops every running measurement at its next check, until the next run clears it.
    void cancelar() { parar.store(true); }

    Medida medir_prueba(std::uint8_t tipo, std::size_t hilos, double segundos, const Accion& accion) const {
        return cpu::medir_prueba(tipo, hilos, segundos, accion, parar);
    }
    Medida medir_carga(std::size_t trozos, std::size_t hilos, double segundos, const Accion& accion) const {
        return lab::medir_carga(trozos, hilos, segundos, accion, parar);
    }
    Medida medir_simd(std::size_t hilos, double segundos, const Accion& accion) const {
        return lab::medir_simd(hilos, segundos, accion, parar);
    }
    double medir_ram(std::span<std::uint64_t> region, ram::Modo modo, std::size_t hilos, double segundos,
                     const Accion& accion) const {
        return ram::medir(region, modo, hilos, segundos, accion, parar);
    }
    double cronometrar(std::span<const std::uint64_t> cadena, double segundos) const {
        return ram::cronometrar(cadena, segundos, parar);
    }
    // The lab's sampler thread; its heat stop stops every measurement run through here.
    void muestrear_frecuencia(const std::atomic<bool>& hasta, std::atomic<bool>& calor, lab::ListaMuestras& lista,
                              const std::atomic<std::uint8_t>& fase, float umbral, std::stop_token parada = {}) {
        lab::muestrear_frecuencia(hasta, calor, lista, fase, umbral, parar, recuento, *lecturas, parada);
    }
    lab::LecturaCpu leer_contadores(const lab::ContadoresCpu& c) { return lab::leer_contadores(c, recuento, *lecturas); }
    reloj::Lectura medir_reloj(std::uint32_t ms, const Accion& accion) const { return reloj::medir(ms, accion); }

    // The stress workers: they run until the cancel flag is set.
    void lanzar_cpu(std::size_t hilos, const estres::Plan& plan, estres::Contadores& contadores,
                    const std::optional<estres::Afinidad>& afinidad) const {
        estres::lanzar_cpu(hilos, plan, parar, contadores, afinidad);
    }
    void recorrer_nucleos(const estres::Plan& plan, estres::Contadores& contadores, std::uint64_t periodo_s,
                          const std::vector<estres::Afinidad>& tabla, std::atomic<std::uint64_t>& nucleo,
                          std::atomic<std::uint64_t>& mhz) const {
        estres::recorrer_nucleos(plan, parar, contadores, periodo_s, tabla, nucleo, mhz);
    }
    void memoria(const estres::AjustesMemoria& ajustes, estres::ContadoresMemoria& contadores) const {
        estres::memoria(ajustes, parar, contadores);
    }
};

}  // namespace bench
