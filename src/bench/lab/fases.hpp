#pragma once
// The measuring phases of a lab run: the processor tests (workloads on one and on all threads,
// thread scaling, every core alone, core-to-core latency), the memory tests (bandwidth, latency,
// latency under load, the cache curve) and the graphics tests (the scene at three resolutions,
// the card's memory, compute and transfers, the same scene on Direct3D 12). Each phase measures
// through a `Medidor`, so what it does with the figures does not depend on where they come from.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bench/comun.hpp"
#include "bench/lab/gpu_calculo.hpp"
#include "bench/lab/pasar.hpp"
#include "bench/lab/pcie.hpp"
#include "bench/lab/rutinas.hpp"
#include "bench/ram.hpp"

namespace bench::lab {

// Where a measurement's threads run: pinned to that placement, or anywhere.
using Sitio = std::optional<Afinidad>;

// The memory a step holds while it measures.
enum class Bufer : std::uint8_t {
    ancho,   // 1024 MiB for the bandwidth tests
    carga,   // 512 MiB the load threads stream through
    cadena,  // the random walk of the latency tests
};

// Every measurement a lab run makes, each returning when it is done or the benchmark's stop flag
// is set.
class Medidor {
public:
    virtual ~Medidor() = default;
    // The processor.
    virtual Medida medir_codigo(std::uint8_t codigo, std::size_t hilos, double segundos, const Sitio& sitio) = 0;
    virtual Medida medir_carga(std::uint64_t mb, std::size_t hilos, double segundos, const Sitio& sitio) = 0;
    virtual Medida medir_simd(std::size_t hilos, double segundos, const Sitio& sitio) = 0;
    // MHz, absent when the clock could not be read.
    virtual std::optional<double> medir_reloj(std::uint32_t ms, const Sitio& sitio) = 0;
    // One-way ns between the lowest logical processors of the two cores.
    virtual double latencia_entre(const Afinidad& a, const Afinidad& b) = 0;
    // The cache-sized game's world, MB.
    virtual std::uint64_t tamano_juego_cache() = 0;
    // The memory. The bandwidth tests run on the `ancho` buffer, the latencies on the walk.
    virtual void reservar(Bufer b) = 0;
    virtual void soltar(Bufer b) = 0;
    virtual double medir_ram(ram::Modo modo, std::size_t hilos, double segundos) = 0;
    // Read, write and copy on the group's own logical processors, one triple per repetition.
    virtual std::vector<TrioRam> medir_ram_grupo(const Afinidad& grupo, std::size_t repeticiones) = 0;
    // A new walk over that many KiB, replacing the one held.
    virtual void preparar_cadena(std::uint64_t kib) = 0;
    // The size of the pages the walk held lies on, KiB.
    virtual std::uint32_t pagina_cadena_kib() const { return 4; }
    // The smallest ns per load over the sites, measured one after another.
    virtual double latencia_minima(const std::vector<Sitio>& sitios, double segundos) = 0;
    // ns per load on `medida` while `hilos` threads pinned to `carga` stream through the load buffer.
    virtual double latencia_con_carga(const Sitio& medida, const Afinidad& carga, std::size_t hilos,
                                      double segundos) = 0;
    // The graphics card, through the two child processes.
    virtual pcie::Resultado escena(std::uint32_t ancho, std::uint32_t alto, std::uint64_t pasadas, bool dx12,
                                   const std::function<void(float)>& avance) = 0;
    virtual SalidaCalculo calculo(std::size_t repeticion, std::size_t repeticiones, double inicio, double tramo,
                                  const AvisoFase& avisar) = 0;
};

// The measurements on this machine, stopped by the state's flag.
std::shared_ptr<Medidor> medidor_real(std::shared_ptr<Estado> estado);

// The phases a run calls, measuring through `m`.
std::shared_ptr<Fases> fases_con(std::shared_ptr<Medidor> m);

// The score of workload `codigo` (0 to 4) that is worth 1000 points.
double referencia_carga(std::uint8_t codigo);

// The thread counts of the scaling tests: 1, doubling while below `hilos`, then `hilos`.
std::vector<std::uint64_t> cuentas_hilos(std::uint64_t hilos);

// The setting that names the size of the pages the memory latency was measured on.
inline constexpr const char* kAjustePaginas = "Páginas de la latencia";

void fase_cpu(Contexto& c, Medidor& m);
void fase_ram(Contexto& c, Medidor& m);
void fase_gpu(Contexto& c, Medidor& m);
void fase_dx12(Contexto& c, Medidor& m);

}  // namespace bench::lab
