// One pass of the HUD overlay's thread against fake platforms: an idle pass (no game, nothing to
// show: what runs every 400 ms while the HUD is hidden) and a redraw pass (a full-screen game in
// front, the refresh period run out: live values read, lines made, the picture drawn and painted).
// Each is set beside its pass period: the counter "parte" is the share of one core the thread
// takes at that period (goal: idle under 0.1 %, redraw under 2 % at 250 ms).
//
//   build/<preset>/perf_hud_capa --benchmark_filter=.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "hud/superposicion.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/procesos_falsos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace {

using namespace std::chrono_literals;

class Capa final : public plataforma::VentanaCapa {
public:
    std::uint32_t id() const override { return 1; }
    void atender_mensajes() override {}
    void pintar(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::span<const std::uint32_t> p) override {
        benchmark::DoNotOptimize(p.data());
    }
    void mostrar() override {}
    void ocultar() override {}
    void encima() override {}
};
class Capas final : public plataforma::VentanasCapa {
public:
    std::unique_ptr<plataforma::VentanaCapa> crear(const std::string&) override { return std::make_unique<Capa>(); }
    std::optional<bool> compositor() override { return true; }
};
class Delante final : public plataforma::ListaVentanas {
public:
    std::optional<plataforma::VentanaDelante> v;
    std::optional<std::vector<plataforma::VentanaSuperior>> ventanas() override { return std::nullopt; }
    std::optional<plataforma::VentanaDelante> delante() override { return v; }
};
class Juegos final : public hud::JuegosAbiertos {
public:
    std::vector<std::string> ids;
    std::vector<std::string> juegos_abiertos() override { return ids; }
};
class JuegoDelante final : public hud::JuegoDelante {
public:
    std::optional<std::string> hud_del_perfil() override { return std::nullopt; }
    std::optional<bool> de_juego(const std::vector<std::string>&, const std::string&) override { return true; }
    bool alerta_conector() override { return false; }
    bool plus() override { return false; }
    bool extra_hud() override { return true; }
};
class Principal final : public hud::VentanaPrincipal {
public:
    hud::EstadoPrincipal principal() override { return {true, true, false}; }
};
class Sensores final : public hud::Instantanea {
public:
    gpu_extra::LecturaHud instantanea() override {
        gpu_extra::LecturaHud h;
        h.fps = 144;
        h.cpu_uso = 37;
        h.gpu_uso = 92;
        h.ram_gb = 11.2f;
        return h;
    }
};
class Grabador final : public hud::Grabador {
public:
    hud::EstadoReplay estado_replay(bool) override { return {}; }
};

struct Banco {
    plataforma::prueba::Maquina maquina;
    std::shared_ptr<Delante> delante = std::make_shared<Delante>();
    std::shared_ptr<Juegos> juegos = std::make_shared<Juegos>();
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::optional<hud::HiloHud> hilo;

    explicit Banco(bool con_juego) {
        plataforma::fijar_ventanas_capa(std::make_shared<Capas>());
        plataforma::fijar_lista_ventanas(delante);
        auto procesos = std::make_shared<plataforma::prueba::ProcesosFalsos>();
        plataforma::Proceso p;
        p.pid = 50;
        p.ruta = "/juegos/juego";
        procesos->agregar(p);
        plataforma::fijar_procesos(procesos);
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 2560, 1440, 1.0, 0, true)});
        plataforma::fijar_monitores(monitores);
        if (con_juego) {
            juegos->ids = {"gog:1"};
            delante->v = plataforma::VentanaDelante{7, 50, plataforma::Rectangulo{0, 0, 2560, 1440}};
        }
        hud::VecinosHilo v;
        v.estado = std::make_shared<hud::Estado>();
        v.juegos = juegos;
        v.delante = std::make_shared<JuegoDelante>();
        v.ventana = std::make_shared<Principal>();
        v.lecturas = std::make_shared<Sensores>();
        v.grabador = std::make_shared<Grabador>();
        v.uso_cambiado = [] {};
        v.leer = [] {
            hud::Ajustes a;
            a.activo = true;
            return a;
        };
        hilo.emplace(std::move(v));
        hilo->iniciar();
    }
    ~Banco() {
        plataforma::fijar_ventanas_capa(nullptr);
        plataforma::fijar_lista_ventanas(nullptr);
        plataforma::fijar_procesos(nullptr);
        plataforma::fijar_monitores(nullptr);
    }
};

// Runs one pass per iteration and reports "parte_%": the share of one core the thread takes when
// it makes such a pass once every `periodo`.
template <class Pasada>
void medir(benchmark::State& s, std::chrono::milliseconds periodo, Pasada&& pasada) {
    double segundos = 0;
    for (auto _ : s) {
        const auto t0 = std::chrono::steady_clock::now();
        pasada();
        segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double por_pasada = s.iterations() ? segundos / static_cast<double>(s.iterations()) : 0;
    s.counters["parte_%"] = 100.0 * por_pasada / std::chrono::duration<double>(periodo).count();
}

void pasada_oculta(benchmark::State& s) {
    Banco b(false);
    medir(s, hud::kPasadaOculta, [&] { benchmark::DoNotOptimize(b.hilo->pasada()); });
}
BENCHMARK(pasada_oculta)->Unit(benchmark::kMicrosecond);

void pasada_con_redibujo(benchmark::State& s) {
    Banco b(true);
    // The refresh period run out: every pass reads and draws, at most every 250 ms.
    medir(s, std::chrono::milliseconds(250), [&] {
        b.maquina.reloj().avanzar(1000ms);
        benchmark::DoNotOptimize(b.hilo->pasada());
    });
}
BENCHMARK(pasada_con_redibujo)->Unit(benchmark::kMicrosecond);

void pasada_sin_redibujo(benchmark::State& s) {
    Banco b(true);
    b.hilo->pasada();
    medir(s, hud::kPasadaMostrada, [&] { benchmark::DoNotOptimize(b.hilo->pasada()); });
}
BENCHMARK(pasada_sin_redibujo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
