#pragma once
// The stress run's monitoring loop: it starts the processor and memory workers, reads the
// graphics children's lines, counts errors, samples the hardware once a second, keeps the sample
// file, the overlay rows and the page up to date, saves an in-progress copy every ten seconds,
// and decides when the test ends and why. Also the record the set-up hands to it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/comun.hpp"
#include "bench/estres_cpu.hpp"
#include "bench/estres_hud.hpp"
#include "bench/estres_limites.hpp"
#include "bench/estres_memoria.hpp"
#include "bench/estres_muestra.hpp"
#include "bench/estres_opciones.hpp"
#include "bench/estres_resultado.hpp"
#include "bench/grafica.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"

namespace bench {
class Estado;
}

namespace bench::estres {

using Instante = nucleo::reloj::Mono::time_point;

// How a run ended: `motivo` becomes the result's `fin`; `valor` only for "calor" and "consumo".
struct Parada {
    std::optional<std::string> detalle;
    std::string motivo;
    std::optional<float> valor;
    bool operator==(const Parada&) const = default;
};

// One graphics child as the loop follows it.
struct HijoGpu {
    std::string tipo;  // "escena", "calculo", "vram"
    grafica::HijoLeido proceso;
    Instante ultimo{};  // the last line received (the start at first)
    std::optional<float> fps, tflops, gb, gbs;
    std::uint64_t errores = 0;  // the highest count the child reported
};

// One line of a child: its figures taken (the error count never goes down), and the stop it
// asks for, if any ("gpu_fallo" with its error text, or "cancelada"). An unreadable line asks
// nothing.
std::optional<Parada> leer_linea_hijo(HijoGpu& h, std::string_view linea);

// The rows the overlay over the scene shows, replaced on every sample.
using estres_hud::FilasHud;

// The two warnings a run may leave, each at most once.
struct Rastreadores {
    std::uint32_t mhz_cuenta = 0;
    bool mhz_disparado = false;
    float mhz_medido = 0, mhz_referencia = 0;
    float vram_referencia = 0;
    std::uint32_t vram_cuenta = 0;
    bool vram_disparado = false;
    float vram_base = 0, vram_baja = 0;
};

// A new clock m of the visited site, against the fastest core H and the processor use.
void rastrear_mhz(Rastreadores& r, float m, std::optional<float> h, std::optional<float> uso);
// The graphics memory speed v at E seconds, with the card's temperature against its limit.
void rastrear_vram(Rastreadores& r, float v, std::uint64_t e, std::optional<float> gpu_temp, float limite_gpu);

// The live state broadcast as "estres_estado".
struct EstadoEstres {
    std::uint64_t seg = 0;
    std::uint64_t total = 0;
    std::optional<Parte> cpu, ram, gpu;
    std::optional<float> ram_gb;
    std::optional<std::string> prueba;
    std::optional<std::uint64_t> sitio;
    std::optional<float> mhz_efectivos;
    std::vector<std::uint64_t> sitios;
    whea::Whea whea;
    Punto punto;
    Memorias memorias;
    std::optional<float> vcore;
    std::optional<float> gpu_fps, gpu_tflops, gpu_vram_gb, gpu_gbs;
    std::vector<Fila> sensores;
};
Json escribir_estado(const EstadoEstres& e);
// Broadcasts it to every window; the caller ignores a failure.
nucleo::Resultado<void> emitir_estado(const EstadoEstres& e);

// From the set-up to the loop.
struct Relevo {
    Estado& estado;  // the cancel flag, the sensor table, the heartbeat, the processor samples
    std::optional<Plan> plan;
    bool recorrido = false;
    std::vector<Afinidad> tabla;
    Opciones opciones;
    std::atomic<bool> parar{false};
    std::unique_ptr<Contadores> contadores;
    std::atomic<std::uint64_t> sitio{0};
    std::atomic<std::uint64_t> sitio_mhz{0};
    std::size_t hilos_cpu = 0;
    std::optional<Afinidad> afinidad;
    bool ram = false;
    std::uint64_t ram_mib = 0;
    std::size_t hilos_ram = 0;
    ContadoresMemoria contadores_ram;
    std::vector<HijoGpu> hijos;
    Instante inicio{};
    std::uint64_t fecha = 0;
    Estres resultado;
    std::uint64_t total = 0;
    Limites limites;
    Rastreadores rastreadores;
    std::vector<Punto> muestras;
    std::optional<std::ofstream> csv;
    std::shared_ptr<FilasHud> hud;
    std::optional<std::filesystem::path> en_curso;
    gpu_extra::Origen origen;  // where the graphics card's readings come from

    // Running maxima and sums, kept by the loop for the wrap-up.
    struct Acumulados {
        std::optional<float> cpu_temp, cpu_vatios, vcore, ram_temp, gpu_temp, gpu_hotspot, gpu_vatios;
        double cpu_mhz = 0, gpu_mhz = 0, fps = 0, tflops = 0;
        std::uint32_t n_cpu_mhz = 0, n_gpu_mhz = 0, n_fps = 0, n_tflops = 0;
    } acumulados;

    explicit Relevo(Estado& e) : estado(e) {}
};

// A temperature read at the start and then gone for this many samples in a row stops the run:
// nobody would be watching the part any more.
inline constexpr std::uint32_t kMuestrasSinTemperatura = 10;

// Runs until the first stop rule; every thread it started has ended when it returns. A worker
// that failed makes it throw.
Parada vigilar(Relevo& r);

// "Quedan" 1:05:09 / 4:59 and the other text rows of the overlay, for one sample.
std::vector<FilaTexto> filas_texto(const Relevo& r, const EstadoEstres& e, std::uint64_t transcurrido);
// The remaining time as the overlay writes it: h:mm:ss from an hour on, else m:ss.
std::string texto_quedan(std::uint64_t segundos);

}  // namespace bench::estres
