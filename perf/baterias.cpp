// bateria::baterias per call while the slow reading sits in a receiver's time-outs, beside
// the same call with every reading finished. The call only combines the caches, so the two
// should cost the same (goal: at most 1.1 times the idle call).
//
//   build/<preset>/perf_baterias --benchmark_filter=.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/core.h>

#include "fps/bateria.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/alimentacion.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/hid.hpp"
#include "plataforma/inventario.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A laptop with two controllers and a keyboard; `atascada` holds each reading until released.
class Alimentacion final : public plataforma::Alimentacion {
public:
    std::atomic<bool> atascada{false};
    std::vector<plataforma::FuenteAlimentacion> fuentes() override {
        while (atascada) std::this_thread::sleep_for(10ms);
        std::vector<plataforma::FuenteAlimentacion> r;
        for (const char* n : {"ps-controller-battery-1", "nintendo_switch_controller_battery_2", "hid-3-battery"}) {
            plataforma::FuenteAlimentacion f;
            f.nombre = n;
            f.ambito = "Device";
            f.capacidad = 60;
            r.push_back(f);
        }
        return r;
    }
};

// A Logitech receiver whose reads each wait out their whole time-out while `atascada`, as a
// receiver with its devices asleep does; released, every read fails at once.
class Receptor final : public plataforma::hid::Acceso {
public:
    std::atomic<bool> atascada{false};
    std::optional<std::vector<plataforma::hid::Interfaz>> enumerar() override {
        plataforma::hid::Interfaz i;
        i.ruta = "/dev/hidraw0";
        i.vendedor = 0x046D;
        i.producto = 0xC52B;
        i.pagina = 0xFF00;
        i.uso = 0x0002;
        return std::vector{i};
    }
    std::unique_ptr<plataforma::hid::Abierto> abrir(const plataforma::hid::Interfaz&) override {
        return std::make_unique<Abierto>(atascada);
    }
    std::optional<plataforma::hid::Descriptor> descriptor(const plataforma::hid::Interfaz&) override { return std::nullopt; }

private:
    class Abierto final : public plataforma::hid::Abierto {
    public:
        explicit Abierto(std::atomic<bool>& a) : atascada_(a) {}
        bool escribir(std::span<const std::uint8_t>) override { return true; }
        std::optional<std::vector<std::uint8_t>> leer(std::size_t, std::chrono::milliseconds espera) override {
            if (!atascada_) return std::nullopt;
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(espera, 50ms));
            return std::vector<std::uint8_t>{};
        }
        plataforma::hid::Transferencia enviar_caracteristica(std::span<const std::uint8_t>) override {
            return {{}, plataforma::hid::Fallo::falla};
        }
        plataforma::hid::Transferencia leer_caracteristica(std::uint8_t, std::size_t) override { return {{}, plataforma::hid::Fallo::falla}; }
        plataforma::hid::Transferencia leer_entrada(std::uint8_t, std::size_t) override { return {{}, plataforma::hid::Fallo::falla}; }

    private:
        std::atomic<bool>& atascada_;
    };
};

class SinBluetooth final : public plataforma::Bluetooth {
public:
    std::vector<plataforma::DispositivoBluetooth> dispositivos() override { return {}; }
};

// A USB headset's sound card, which gets an entry without a level.
class Tarjetas final : public plataforma::AparatosSonido {
public:
    std::vector<Json> tarjetas_usb() override {
        return {Json{{"id", "USB\\VID_1038&PID_12AD&MI_00\\1-5:1.0"},
                     {"nombre", "SteelSeries Arctis 7"},
                     {"bus", "SteelSeries Arctis 7"},
                     {"padre", "USB\\VID_1038&PID_12AD\\1-5"},
                     {"nombre_padre", "SteelSeries Arctis 7"}}};
    }
};

struct Escena {
    nucleo::reloj::RelojFalso reloj;
    fs::path datos = fs::temp_directory_path() / fmt::format("kestrun_perf_baterias_{}", ::getpid());
    std::shared_ptr<Alimentacion> alimentacion = std::make_shared<Alimentacion>();
    std::shared_ptr<Receptor> receptor = std::make_shared<Receptor>();
    std::shared_ptr<nucleo::Contexto> ctx;
    std::optional<nucleo::Ambito> ambito;
    std::shared_ptr<bateria::Estado> estado;
    Escena() {
        fs::create_directories(datos);
        ctx = nucleo::Contexto::crear(datos);
        ambito.emplace(ctx);
        plataforma::fijar_alimentacion(alimentacion);
        plataforma::fijar_bluetooth(std::make_shared<SinBluetooth>());
        plataforma::hid::fijar_acceso(receptor);
        plataforma::fijar_aparatos_sonido(std::make_shared<Tarjetas>());
        estado = bateria::crear_estado();
        bateria::baterias(*estado);  // the first readings
        nucleo::esperar_tareas(10s);
    }
    ~Escena() {
        alimentacion->atascada = false;
        receptor->atascada = false;
        nucleo::esperar_tareas(10s);
        estado.reset();
        ambito.reset();
        ctx.reset();
        plataforma::fijar_alimentacion(nullptr);
        plataforma::fijar_bluetooth(nullptr);
        plataforma::hid::fijar_acceso(nullptr);
        plataforma::fijar_aparatos_sonido(nullptr);
        std::error_code ec;
        fs::remove_all(datos, ec);
    }
};

void llamada(benchmark::State& s, bool atascada) {
    Escena e;
    if (atascada) {
        // The receiver holds the reading in its time-outs; the supplies behind it are stuck too.
        e.receptor->atascada = true;
        e.alimentacion->atascada = true;
        // Past the slow cache's interval a reading starts and sits in the stuck device.
        e.reloj->avanzar(31s);
        bateria::baterias(*e.estado);
        std::this_thread::sleep_for(100ms);
    }
    for (auto _ : s) benchmark::DoNotOptimize(bateria::baterias(*e.estado));
}

void BM_baterias_en_reposo(benchmark::State& s) { llamada(s, false); }
void BM_baterias_con_lectura_atascada(benchmark::State& s) { llamada(s, true); }

BENCHMARK(BM_baterias_en_reposo);
BENCHMARK(BM_baterias_con_lectura_atascada);

}  // namespace

BENCHMARK_MAIN();
