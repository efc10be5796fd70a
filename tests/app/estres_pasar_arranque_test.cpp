// Whole stress tests through the real start-up, on the real clock: the application's benchmark
// area runs the engine with the processor, the memory and a real compute child on the software
// card, the real sensor service reading a fixture tree. One run to its end, one stopped by heat
// written into the fixture, one whose sensor service goes away.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/rutas.hpp"
#include "bench/estado.hpp"
#include "bench/estres_csv.hpp"
#include "bench/estres_hud.hpp"
#include "bench/estres_pasar.hpp"
#include "hw/hw.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/hijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "plataforma/x11_mirar.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_pasar_arranque {

namespace fs = std::filesystem;
namespace be = bench::estres;
using namespace std::chrono_literals;

const std::string kPrograma = std::string(apoyo::carpeta_binarios()) + "/kestrun";

// The host's processor with a fixed amount of free memory. The memory worker takes a share of what
// is free: the host's share was gigabytes of instrumented writes a pass, and on a loaded machine
// the run's minute ended before the first pass did. 2 GiB free, less the graphics part's reserve,
// leaves the smallest size a run takes: 256 MiB.
class HostConMemoriaFija final : public plataforma::Equipo {
public:
    explicit HostConMemoriaFija(std::shared_ptr<plataforma::Equipo> host) : host_(std::move(host)) {}
    std::uint32_t hilos_logicos() override { return host_->hilos_logicos(); }
    std::vector<plataforma::NucleoFisico> nucleos_fisicos() override { return host_->nucleos_fisicos(); }
    std::vector<plataforma::CacheL3> caches_l3() override { return host_->caches_l3(); }
    std::optional<std::uint64_t> memoria_libre() override { return std::uint64_t{2} << 30; }
    plataforma::Relojes relojes() override { return host_->relojes(); }

private:
    std::shared_ptr<plataforma::Equipo> host_;
};

class EstresPasarArranque : public testing::Test {
protected:
    void SetUp() override {
        // The children run on the real clock; so does the run that watches them.
        nucleo::reloj::instalar(nullptr);
        socket_ = tmp_.ruta() / "s.sock";
        raiz_ = tmp_.ruta() / "maquina";
        apoyo::escribir(raiz_ / "sys/class/hwmon/hwmon0/name", "k10temp\n");
        apoyo::escribir(raiz_ / "sys/class/hwmon/hwmon0/temp1_label", "Tctl\n");
        temperatura("60000");
        maquina_.variable("KESTRUN_SENSORES_SOCKET", socket_.string());
        maquina_.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        servicio_ = std::make_unique<apoyo::ServicioSensoresEnHilo>(socket_, raiz_);
        ASSERT_TRUE(servicio_->escuchando());
        plataforma::fijar_hijos(
            plataforma::hijos_linux(kPrograma, {"KESTRUN_GPU_CPU=1", "KESTRUN_BENCH_BREVE=1", "ASAN_OPTIONS=detect_leaks=0"}));
        plataforma::fijar_equipo(std::make_shared<HostConMemoriaFija>(plataforma::equipo_linux()));
        a_.emplace();
    }
    void TearDown() override {
        a_.reset();
        plataforma::fijar_hijos(nullptr);
        plataforma::fijar_equipo(nullptr);
    }

    void temperatura(const std::string& t) { apoyo::escribir(raiz_ / "sys/class/hwmon/hwmon0/temp1_input", t + "\n"); }

    static be::Opciones opciones() {
        be::Opciones o;
        o.cpu = o.ram = o.gpu = true;
        o.minutos = 1;
        // A share of the machine: other work runs beside the tests. The processor's workers and the
        // graphics child each on a fixed load of a fifth: the run's minute is the least a run takes,
        // and its counting, sampling and stop rules need work done, not the machine taken.
        o.cpu_pruebas = {"primos"};
        o.cpu_hilos = "n";
        o.cpu_n = 2;
        o.cpu_pct = 20;
        o.ram_pct = 10;
        o.ram_hilos = 1;
        o.gpu_tipos = {"vram"};
        o.gpu_pct = 20;
        o.gpu_vram = 5;
        return o;
    }

    // Runs one test on this thread; `a_los_10` acts once the run has counted 10 s of its own. The
    // run's clock, not the test's: a loaded machine can spend more than 10 s on the set-up, and a
    // change made before the run's first readings tests something else. `despues_` counts the
    // samples the run sent after that: how soon it noticed, in its own readings, not in seconds,
    // which also hold the wrap-up that stops the children and is slow on a loaded machine.
    nucleo::Resultado<bench::Estres> correr(std::function<void()> a_los_10) {
        std::atomic<bool> acabado{false};
        std::atomic<std::int64_t> segundos{-1};
        std::atomic<bool> hecho{false};
        nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
            if (n != "estres_estado" || !c.contains("seg") || !c["seg"].is_number_integer()) return;
            segundos = c["seg"].get<std::int64_t>();
            if (hecho.load()) ++despues_;
        });
        std::jthread vigia([&] {
            while (!acabado.load()) {
                std::this_thread::sleep_for(100ms);
                if (const auto d = nucleo::carpeta_datos(); d && fs::exists(*d / "estres_en_curso.json")) en_curso_ = true;
                if (!hecho.load() && segundos.load() >= 10) {
                    if (a_los_10) a_los_10();
                    hecho = true;
                }
            }
        });
        auto r = be::pasar((*a_)->bench(), hw::Hw{}, opciones());
        acabado.store(true);
        return r;
    }

    plataforma::prueba::Maquina maquina_;
    apoyo::CarpetaTemporal tmp_;
    fs::path socket_, raiz_;
    std::unique_ptr<apoyo::ServicioSensoresEnHilo> servicio_;
    std::optional<apoyo::AplicacionPrueba> a_;  // started on the real clock
    std::atomic<bool> en_curso_{false};
    std::atomic<int> despues_{0};
};

TEST_F(EstresPasarArranque, una_prueba_completa_con_hijo_real) {
    std::mutex m;
    std::vector<Json> estados;
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        if (n != "estres_estado") return;
        std::lock_guard g(m);
        estados.push_back(c);
    });
    const auto r = correr(nullptr);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fin, "completa") << r->detalle.value_or("");
    EXPECT_EQ(r->os, "linux");
    ASSERT_TRUE(r->cpu && r->ram && r->gpu);
    EXPECT_EQ(r->cpu->errores, 0u);
    EXPECT_GT(r->cpu->hecho, 0u);
    EXPECT_GT(r->ram->hecho + r->ram_gb.value_or(0), 0.0f);
    EXPECT_EQ(r->cpu_temp_max, 60.0f);
    EXPECT_GE(r->segundos, 60u);
    EXPECT_TRUE(en_curso_.load()) << "the in-progress copy was written mid-run";

    // A sample is taken when a second has passed since the last one, on the loop's turns: how many
    // fit in the minute depends on how soon a loaded machine gives the loop its turn. What does not:
    // at most one a second, each at a later whole second within the run, every one of them in the
    // file, in the curve and in an event after the start's.
    ASSERT_FALSE(r->curva.empty());
    for (std::size_t i = 0; i < r->curva.size(); ++i) {
        EXPECT_GE(r->curva[i].s, i == 0 ? 1u : r->curva[i - 1].s + 1) << i;
        EXPECT_LT(r->curva[i].s, 60u) << i;
    }
    const auto csv = be::ruta_csv(r->fecha);
    ASSERT_TRUE(csv);
    const std::string texto = apoyo::leer(*csv);
    const std::string muestras = texto.substr(0, texto.find("\n\n") + 1);
    const auto lineas = std::count(muestras.begin(), muestras.end(), '\n');
    EXPECT_EQ(static_cast<std::size_t>(lineas), r->curva.size() + 1) << "the header and every sample";
    std::lock_guard g(m);
    ASSERT_EQ(estados.size(), r->curva.size() + 1) << "the start's state, then one a sample";
    EXPECT_EQ(estados[0]["seg"], 0);
    for (std::size_t i = 1; i < estados.size(); ++i) EXPECT_EQ(estados[i]["seg"], r->curva[i - 1].s) << i;
    for (const auto& e : estados)
        ASSERT_EQ(puente::formas::comprobar_evento("estres_estado", e), std::vector<std::string>{});
    const auto v = (*a_)->hilos().en_marcha();
    EXPECT_EQ(std::find(v.begin(), v.end(), bench::estres_hud::kNombreHilo), v.end());
}

TEST_F(EstresPasarArranque, calor_escrito_a_mitad_de_prueba) {
    const auto r = correr([&] { temperatura("95000"); });
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fin, "calor");
    EXPECT_EQ(r->detalle, "cpu");
    EXPECT_EQ(r->calor_temp, 95.0f);
    // Written at the run's 10th second, seen at one of the next readings.
    EXPECT_GE(r->segundos, 10u);
    EXPECT_GE(despues_.load(), 1);
    EXPECT_LE(despues_.load(), 3);
}

TEST_F(EstresPasarArranque, el_servicio_de_sensores_se_va) {
    const auto r = correr([&] { servicio_.reset(); });
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->fin, "calor");
    EXPECT_EQ(r->detalle, "sin_temperatura");
    EXPECT_FALSE(r->calor_temp);
    EXPECT_GE(r->segundos, 16u);
    // Ten samples without a temperature, after the last one read before the service went.
    EXPECT_GE(despues_.load(), 10);
    EXPECT_LE(despues_.load(), 13);
}

// The graphics scene's window, on a private X server with a window manager, gets the readings
// overlay the application's HUD area provides: found by the scene's process, drawn over its
// corner in the rows' colours, and gone with the run.
TEST_F(EstresPasarArranque, la_escena_lleva_encima_sus_lecturas) {
    for (const char* p : {"Xvfb", "openbox"})
        if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " no está";
    apoyo_x11::Xvfb x(std::nullopt, "1920x1200x24");
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    apoyo_x11::Openbox wm(x.nombre());
    plataforma::fijar_lista_ventanas(plataforma::lista_ventanas_x11(x.nombre()));
    plataforma::fijar_ventanas_capa(plataforma::ventanas_capa_x11(x.nombre()));
    plataforma::fijar_hijos(plataforma::hijos_linux(
        kPrograma, {"KESTRUN_GPU_CPU=1", "KESTRUN_BENCH_BREVE=1", "ASAN_OPTIONS=detect_leaks=0", "DISPLAY=" + x.nombre()}));
    struct Restaurar {
        ~Restaurar() {
            plataforma::fijar_lista_ventanas(nullptr);
            plataforma::fijar_ventanas_capa(nullptr);
        }
    } restaurar;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return plataforma::lista_ventanas()->ventanas().has_value(); }, 30s))
        << "openbox did not start";
    apoyo_x11::Mirar mirar(x.nombre());

    be::Opciones o;
    o.gpu = true;
    o.minutos = 1;
    o.gpu_tipos = {"escena"};
    o.gpu_res = "1080p";
    o.gpu_pct = 100;
    std::optional<nucleo::Resultado<bench::Estres>> r;
    std::jthread prueba([&] { r = be::pasar((*a_)->bench(), hw::Hw{}, o); });

    // The overlay comes once the scene shows its window and the first sample gave rows.
    auto colores = [&] {
        const auto id = mirar.buscar_clase(bench::estres_hud::kClase);
        if (!id) return false;
        const auto e = mirar.estado(*id);
        if (!e || !e->visible || !e->redirigida) return false;
        // "Quedan" and the processor's row, each label in its colour.
        return mirar.muestra(static_cast<std::int16_t>(e->x), static_cast<std::int16_t>(e->y),
                             static_cast<std::uint16_t>(e->ancho), static_cast<std::uint16_t>(e->alto), 0xFF5FB8) &&
               mirar.muestra(static_cast<std::int16_t>(e->x), static_cast<std::int16_t>(e->y),
                             static_cast<std::uint16_t>(e->ancho), static_cast<std::uint16_t>(e->alto), 0xFF9000);
    };
    const bool vista = apoyo::esperar_hasta(colores, 50s);
    (*a_)->bench().cancelar();
    prueba.join();
    ASSERT_TRUE(r && *r) << (r ? r->mensaje() : "");
    EXPECT_TRUE(vista) << "no overlay over the scene (the run ended " << (*r)->fin << " "
                       << (*r)->detalle.value_or("") << ")";
    EXPECT_FALSE(mirar.buscar_clase(bench::estres_hud::kClase)) << "the overlay outlived the run";
    const auto v = (*a_)->hilos().en_marcha();
    EXPECT_EQ(std::find(v.begin(), v.end(), bench::estres_hud::kNombreHilo), v.end());
}

}  // namespace prueba_estres_pasar_arranque
