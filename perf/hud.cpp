// The HUD's own work per refresh for a typical twelve-line layout: the live reading around a fixed
// sensor snapshot (the hold of the values, the aim trainer's frame rate, the PC's battery from a
// power-supply tree), the lines, and the drawing, beside the frame time of a 144 Hz display
// (6.9 ms), the floor each must stay far below. Printed, no goal asserted.
//
//   build/<preset>/perf_hud --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "apoyo/temporal.hpp"
#include "hud/dibujo.hpp"
#include "hud/estado.hpp"
#include "hud/lectura.hpp"
#include "hud/lineas.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/alimentacion.hpp"

namespace {

namespace fs = std::filesystem;

class Sensores final : public hud::Instantanea {
public:
    gpu_extra::LecturaHud instantanea() override {
        gpu_extra::LecturaHud l;
        l.fps = 143.6f;
        l.frametime_ms = 6.96f;
        l.cpu_uso = 41.2f;
        l.cpu_mhz = 4650;
        l.cpu_temp = 67.5f;
        l.gpu_uso = 97.0f;
        l.gpu_mhz = 2610;
        l.gpu_temp = 71.0f;
        l.gpu_consumo_w = 212.4f;
        l.ram_gb = 14.2f;
        l.ram_total_gb = 31.9f;
        l.vram_gb = 9.1f;
        l.vram_total_gb = 12.0f;
        l.placa_vrm = 58.0f;
        l.fuentes = {{"cpu_temp", "k10temp"}, {"gpu_temp", "amdgpu"}};
        return l;
    }
};

class SinGrabacion final : public hud::Grabador {
public:
    hud::EstadoReplay estado_replay(bool) override {
        hud::EstadoReplay e;
        e.grabacion = hud::EstadoReplay::Grabacion{754.2, false, 120'000'000'000u};
        return e;
    }
};

// A laptop's battery and adapter.
struct Arbol {
    apoyo::CarpetaTemporal tmp;
    Arbol() {
        const fs::path bat = tmp.ruta() / "sys/class/power_supply/BAT0";
        fs::create_directories(bat);
        std::ofstream(bat / "uevent") << "POWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_TYPE=Battery\nPOWER_SUPPLY_STATUS=Discharging\n"
                                         "POWER_SUPPLY_PRESENT=1\nPOWER_SUPPLY_CAPACITY=71\nPOWER_SUPPLY_ENERGY_NOW=36290000\n"
                                         "POWER_SUPPLY_POWER_NOW=8316000\n";
        plataforma::fijar_alimentacion(plataforma::alimentacion_linux(tmp.ruta()));
    }
    ~Arbol() { plataforma::fijar_alimentacion(nullptr); }
};

// The default layout with every section on, three peripherals and the PC's battery: twelve lines.
hud::Hud diseno() {
    hud::Hud h;
    for (auto& e : h.elementos) e.activo = true;
    h.fuente = "DejaVu Sans";
    return h;
}

hud::Datos datos(hud::Estado& e, Sensores& s) {
    hud::Datos d = hud::leer_datos(e, hud::Fuentes{s}, false);
    bateria::Bateria mando;
    mando.id = "ps:mando";
    mando.tipo = "mando";
    mando.nivel = 55;
    mando.cargando = true;
    bateria::Bateria cascos = mando;
    cascos.id = "bt:cascos";
    cascos.tipo = "cascos";
    cascos.nivel = 80;
    cascos.cargando = false;
    bateria::Bateria raton = cascos;
    raton.id = "logitech:g305";
    raton.tipo = "raton";
    raton.nivel = 12;
    d.baterias = {mando, cascos, raton};
    return d;
}

void BM_leer_datos(benchmark::State& st) {
    Arbol arbol;
    hud::Estado e;
    Sensores s;
    *hud::bloquear_fps_propios(e) = hud::FpsPropios{90, 11, nucleo::reloj::monotono()};
    for (auto _ : st) benchmark::DoNotOptimize(hud::leer_datos(e, hud::Fuentes{s}, false));
}
BENCHMARK(BM_leer_datos)->Unit(benchmark::kMicrosecond);

void BM_lineas(benchmark::State& st) {
    Arbol arbol;
    hud::Estado e;
    Sensores s;
    SinGrabacion g;
    const auto d = datos(e, s);
    const auto h = diseno();
    st.counters["lineas"] = static_cast<double>(hud::lineas(h, d, g).size());
    for (auto _ : st) benchmark::DoNotOptimize(hud::lineas(h, d, g));
}
BENCHMARK(BM_lineas)->Unit(benchmark::kMicrosecond);

void BM_dibujar(benchmark::State& st) {
    Arbol arbol;
    hud::Estado e;
    Sensores s;
    SinGrabacion g;
    const auto h = diseno();
    const auto ls = hud::lineas(h, datos(e, s), g);
    const auto im = hud::dibujar(h, ls);
    st.counters["ancho"] = im ? im->ancho : 0;
    st.counters["alto"] = im ? im->alto : 0;
    for (auto _ : st) benchmark::DoNotOptimize(hud::dibujar(h, ls));
}
BENCHMARK(BM_dibujar)->Unit(benchmark::kMicrosecond);

// One frame of a 144 Hz display, printed beside the HUD's work as the floor to stay far below.
void BM_marco_a_144_hz(benchmark::State& st) {
    for (auto _ : st) st.SetIterationTime(1.0 / 144.0);
}
BENCHMARK(BM_marco_a_144_hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
