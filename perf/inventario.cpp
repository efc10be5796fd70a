// This machine's inventory pass, on the largest fixture tree (the two-card desktop) and on the
// host itself, each beside reading the same files alone. The pass should cost under twice the
// reads.
//
//   build/perf/perf_inventario --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <fstream>
#include <vector>

#include "apoyo/equipos_linux.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/prueba/bluetooth_falso.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;

// Returns the number of bytes read. A file that cannot be opened counts as 0 and raises no error,
// so a path missing on this machine does not stop the benchmark.
std::size_t leer_todo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string t;
    // The loop tests `gcount`, not the stream state, because the last short read sets the fail bit
    // yet still holds data: 10,000 bytes arrive as 4096, 4096 and 1808, and the next read gives 0.
    char b[4096];
    while (f.read(b, sizeof b).gcount() > 0) t.append(b, static_cast<std::size_t>(f.gcount()));
    return t.size();
}

// Besides the tree, it installs fake monitors and Bluetooth for the whole process; they stay until
// `pasada_este_equipo` replaces them.
struct Fixture {
    apoyo::CarpetaTemporal raiz;
    std::vector<fs::path> archivos;
    Fixture() {
        fs::create_directories(raiz / "usr/share/hwdata");
        fs::create_symlink("/usr/share/hwdata/pci.ids", raiz / "usr/share/hwdata/pci.ids");
        auto e = apoyo::linux_equipo::escritorio(raiz.ruta());
        auto m = std::make_shared<plataforma::prueba::MonitoresFalsos>();
        m->fijar(e.monitores);
        plataforma::fijar_monitores(m);
        auto b = std::make_shared<plataforma::prueba::BluetoothFalso>();
        b->fijar(e.bluetooth);
        plataforma::fijar_bluetooth(b);
        // Walks the tree only after `escritorio` has filled it, since the list is taken once and
        // not refreshed.
        for (const auto& a : fs::recursive_directory_iterator(raiz.ruta()))
            if (a.is_regular_file()) archivos.push_back(a.path());
        archivos.push_back("/usr/share/hwdata/pci.ids");
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// What the pass reads on a host: the fixed files, and the attributes one level inside every
// device of the folders it walks.
std::vector<fs::path> archivos_del_equipo() {
    std::vector<fs::path> r = {"/proc/cpuinfo", "/proc/meminfo", "/proc/swaps", "/proc/net/route", "/etc/os-release",
                               "/proc/sys/kernel/osrelease", "/usr/share/hwdata/pci.ids", "/run/udev/data/+dmi:id"};
    // With an error code, opening a folder that is missing or is not a directory gives an empty
    // range instead of throwing, so a desktop without /sys/class/power_supply just adds nothing.
    std::error_code e;
    for (const char* c : {"/sys/block", "/sys/bus/pci/devices", "/sys/class/input", "/sys/class/hidraw", "/sys/class/sound", "/sys/class/drm",
                          "/sys/class/net", "/sys/class/power_supply", "/sys/class/dmi/id"})
        for (const auto& d : fs::directory_iterator(c, e))
            for (const auto& a : fs::directory_iterator(d.path(), e))
                if (a.is_regular_file(e) && a.path().filename() != "uevent") r.push_back(a.path());
    return r;
}

// Needs the fakes that `fixture()` sets on its first call only, so it has to run before
// `pasada_este_equipo` clears them; registration order does that.
void pasada_fixture(benchmark::State& estado) {
    auto& f = fixture();
    auto inv = plataforma::inventario_linux(f.raiz.ruta());
    for (auto _ : estado) benchmark::DoNotOptimize(inv->consulta_sistema());
}
BENCHMARK(pasada_fixture)->Unit(benchmark::kMillisecond);

void lectura_fixture(benchmark::State& estado) {
    auto& f = fixture();
    for (auto _ : estado)
        for (const auto& a : f.archivos) benchmark::DoNotOptimize(leer_todo(a));
}
BENCHMARK(lectura_fixture)->Unit(benchmark::kMillisecond);

// Clears the fakes before the inventory is built, so the fixture desktop's monitors and Bluetooth
// do not enter the host's pass.
void pasada_este_equipo(benchmark::State& estado) {
    plataforma::fijar_monitores(nullptr);
    plataforma::fijar_bluetooth(nullptr);
    auto inv = plataforma::inventario_linux();
    for (auto _ : estado) benchmark::DoNotOptimize(inv->consulta_sistema());
}
BENCHMARK(pasada_este_equipo)->Unit(benchmark::kMillisecond);

void lectura_este_equipo(benchmark::State& estado) {
    // Collected before the loop, so walking the folders is not timed, only the reads. A file that
    // disappears later counts as 0 bytes.
    auto archivos = archivos_del_equipo();
    for (auto _ : estado)
        for (const auto& a : archivos) benchmark::DoNotOptimize(leer_todo(a));
}
BENCHMARK(lectura_este_equipo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
