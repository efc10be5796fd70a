// Hardware error counts over a 10 MB kernel log in kmsg form, beside `grep -c` of the same
// patterns over the same file (goal: under twice that); and one tick of the power-connector
// watch over a maximal HWiNFO image (1,000 sensors, 20,000 readings) during a game, as a share of
// one core at its 2 s period (the counter "nucleo_pct").
//
//   build/perf/perf_whea_conector --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "apoyo/hwinfo.hpp"
#include "apoyo/temporal.hpp"
#include "hw/conector.hpp"
#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "hw/whea.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/registro_eventos.hpp"
#include "plataforma/registro_kernel.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 10 MB of kernel lines, one in a hundred a hardware error or a GPU reset.
struct Registro {
    apoyo::CarpetaTemporal tmp;
    fs::path archivo = tmp / "kmsg";
    Registro() {
        std::ofstream f(archivo, std::ios::binary);
        const char* raras[] = {"mce: [Hardware Error]: Machine check events logged",
                               "EDAC MC0: 1 CE memory read error on DIMM_A1",
                               "pcieport 0000:00:1c.5: AER: Corrected error received: 0000:03:00.0",
                               "NVRM: Xid (PCI:0000:01:00): 79, GPU has fallen off the bus."};
        std::size_t escrito = 0;
        for (std::uint64_t i = 0; escrito < 10u << 20; ++i) {
            std::string l = "6," + std::to_string(i) + "," + std::to_string(i * 1000) + ",-;";
            l += i % 100 == 0 ? raras[(i / 100) % 4] : "usb 1-1: new high-speed USB device number 2 using xhci_hcd";
            l += '\n';
            f << l;
            escrito += l.size();
        }
    }
};

Registro& registro() {
    static Registro r;
    return r;
}

void BM_contar_registro_10mb(benchmark::State& s) {
    auto& r = registro();
    // Booted an hour ago by the real clock: every line lies within a day's window.
    auto reg = plataforma::registro_kernel::de_archivo_kmsg(r.archivo, std::chrono::system_clock::now() - 1h);
    const auto q = whea::consulta(86'400'000, whea::kProveedor, std::nullopt);
    for (auto _ : s) {
        auto n = reg->contar("System", q);
        if (!n || *n == 0) s.SkipWithError("nothing counted");
        benchmark::DoNotOptimize(n);
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * fs::file_size(r.archivo)));
}
BENCHMARK(BM_contar_registro_10mb)->Unit(benchmark::kMillisecond);

void BM_grep_c_10mb(benchmark::State& s) {
    auto& r = registro();
    const std::string orden = "grep -c -e 'mce: \\[Hardware Error\\]' -e 'EDAC.* CE ' -e 'AER:.*Corrected error received' '" +
                              r.archivo.string() + "'";
    for (auto _ : s) {
        FILE* p = ::popen(orden.c_str(), "r");
        char buf[64] = {};
        if (!p || !std::fgets(buf, sizeof buf, p)) s.SkipWithError("grep did not answer");
        if (p) ::pclose(p);
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations() * fs::file_size(r.archivo)));
}
BENCHMARK(BM_grep_c_10mb)->Unit(benchmark::kMillisecond);

class EnPartida : public conector::Actividad {
public:
    bool jugando_o_midiendo() override { return true; }
};

void BM_tick_conector_maximo(benchmark::State& s) {
    apoyo::CarpetaTemporal tmp;
    auto ctx = nucleo::Contexto::crear(tmp.ruta());
    nucleo::Ambito ambito{ctx};
    auto estado_hw = std::make_shared<hw::Estado>();
    {
        hw::Hw h;
        h.gpus = "NVIDIA GeForce RTX 4090";
        *hw::bloquear_hw(*estado_hw) = h;
    }
    gpu_extra::Origen origen{tmp.ruta(), 1, "kestrun-perf-conector-" + std::to_string(::getpid()) + "-"};
    perf_apoyo::Publicado imagen{origen.prefijo_mapeos + "HWiNFO_SENS_SM2",
                                 perf_apoyo::hwinfo(1000, 20000, nucleo::reloj::segundos_utc())};
    conector::Vigia vigia(estado_hw, std::make_shared<EnPartida>(), origen);
    double segundos = 0;
    for (auto _ : s) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vigia.paso());
        segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    s.counters["nucleo_pct"] = 100.0 * segundos / static_cast<double>(s.iterations()) / 2.0;
}
BENCHMARK(BM_tick_conector_maximo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
