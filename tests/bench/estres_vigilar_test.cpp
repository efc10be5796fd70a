// The stress run's monitoring loop on the fake clock: scripted graphics children, the real sensor
// service on a fixture tree, a fixture event log; every stop rule, the samples, the in-progress
// copy and the mend for a temperature that disappears mid-run. Also the two warning trackers.
#include "bench/estres_vigilar.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "bench/estres_guionado.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/whea.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/prueba/hijos_falsos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/registro_eventos.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_vigilar {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace pp = plataforma::prueba;
namespace be = bench::estres;
using be::Parada;

}  // namespace prueba_estres_vigilar

namespace bench::estres {
// Declared in the namespace of Parada because googletest finds PrintTo by argument-dependent
// lookup. It prints the reason first, while the initializers in these tests give detail, reason,
// value: {"cpu", "calor", 95.0f} prints as calor/cpu/95.000000. An absent detail or value prints
// as a dash.
void PrintTo(const Parada& p, std::ostream* o) {
    *o << p.motivo << "/" << p.detalle.value_or("-") << "/" << (p.valor ? std::to_string(*p.valor) : "-");
}
}  // namespace bench::estres

namespace prueba_estres_vigilar {

// An ordinary progress line of a graphics child, with no errors, for scripts that only need the
// child to look alive.
constexpr const char* kEstres = R"({"estres":{"seg":1,"fps":60.5,"errores":0}})";

// Processor errors in the event log once the test says so.
class RegistroErrores : public plataforma::RegistroEventos {
public:
    // Atomic because a test raises it in the middle of a run, while the loop may be counting.
    std::atomic<std::uint64_t> procesador{0};
    std::vector<std::string> consultar(std::string_view, std::string_view, std::size_t) override { return {}; }
    // Only a query that names event 19 gets the counter. Any other query gets 0, a successful
    // count of nothing and not a failure to read the log.
    std::optional<std::uint64_t> contar(std::string_view, std::string_view q) override {
        return q.find("EventID=19") != std::string_view::npos ? procesador.load() : 0;
    }
};

struct Eventos {
    std::mutex m;
    std::vector<Json> estados;
    // Subscribing is the last member initializer, so the mutex and the vector already exist when
    // the first event arrives. The handler keeps this pointer, so an Eventos must stay where it
    // was built.
    std::uint64_t id = nucleo::suscribir([this](const std::string& n, const Json& c) {
        if (n != "estres_estado") return;
        std::lock_guard g(m);
        estados.push_back(c);
    });
    // Unsubscribes before the members go, since a later event would write into a destroyed vector.
    ~Eventos() { nucleo::desuscribir(id); }
    // Takes the lock itself. Calling it with m already held would deadlock, because std::mutex is
    // not recursive.
    std::size_t cuantos() {
        std::lock_guard g(m);
        return estados.size();
    }
};

class Vigilar : public testing::Test {
protected:
    // Swaps in the scripted children and the event log, then writes a small Linux tree: a
    // processor sensor, two cores and one AMD card. The machine that reads the tree is installed
    // last, when its files exist.
    void SetUp() override {
        plataforma::fijar_hijos(hijos_);
        plataforma::fijar_registro_eventos(registro_);
        gpu_extra::olvidar_datos_sensores(*estado_.lecturas);
        arbol_ = maquina_.raiz() / "arbol";
        auto hw = [&](int n) { return arbol_ / "sys/class/hwmon" / ("hwmon" + std::to_string(n)); };
        apoyo::escribir(hw(0) / "name", "k10temp\n");
        apoyo::escribir(hw(0) / "temp1_label", "Tctl\n");
        temp_cpu("60000");
        // 16 GiB in total with 4 GiB available, which leaves 12 GiB in use.
        apoyo::escribir(arbol_ / "proc/meminfo", "MemTotal:       16777216 kB\nMemAvailable:    4194304 kB\n");
        apoyo::escribir(arbol_ / "sys/devices/system/cpu/online", "0-1\n");
        // cpufreq files hold kHz: one core at 4.8 GHz, the other at its base of 3.6 GHz.
        apoyo::escribir(arbol_ / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "4800000\n");
        apoyo::escribir(arbol_ / "sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "3600000\n");
        apoyo::escribir(arbol_ / "sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3600000\n");
        const fs::path d = arbol_ / "sys/class/drm/card0/device";
        apoyo::escribir(d / "uevent", "DRIVER=amdgpu\nPCI_CLASS=30000\nPCI_SLOT_NAME=0000:03:00.0\n");
        apoyo::escribir(d / "vendor", "0x1002\n");
        // Video memory is given in bytes: 16 GiB in total, 4 GiB of it used.
        apoyo::escribir(d / "mem_info_vram_total", std::to_string(16ull << 30) + "\n");
        apoyo::escribir(d / "mem_info_vram_used", std::to_string(4ull << 30) + "\n");
        apoyo::escribir(d / "gpu_busy_percent", "37\n");
        apoyo::escribir(d / "hwmon/hwmon3/temp1_input", "61000\n");
        apoyo::escribir(d / "hwmon/hwmon3/temp1_label", "edge\n");
        vatios_gpu(210);
        plataforma::fijar_equipo(plataforma::equipo_linux(arbol_));
    }
    void TearDown() override {
        plataforma::fijar_equipo(nullptr);
        plataforma::fijar_hijos(nullptr);
        plataforma::fijar_registro_eventos(nullptr);
        gpu_extra::olvidar_datos_sensores(*estado_.lecturas);
    }

    // The kernel gives temperatures in thousandths of a degree, so "95000" is 95 °C. Tests call
    // this in mid-run to change what the next sample reads.
    void temp_cpu(const std::string& milesimas) {
        apoyo::escribir(arbol_ / "sys/class/hwmon/hwmon0/temp1_input", milesimas + "\n");
    }
    // hwmon power is in microwatts, hence the six zeros: 210 is written as 210000000.
    void vatios_gpu(int w) {
        apoyo::escribir(arbol_ / "sys/class/drm/card0/device/hwmon/hwmon3/power1_average",
                        std::to_string(w) + "000000\n");
    }
    // The real service reading the fixture tree, answering this process's client.
    void con_servicio() {
        // Call this before relevo(): the wait below moves the fake clock, and relevo() takes the
        // starting time of the run. Tests that leave it out read no processor temperature, which
        // by itself does not stop a run. A failed ASSERT here leaves only this helper, not the
        // test that called it.
        const fs::path socket = maquina_.raiz() / "s.sock";
        maquina_.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        maquina_.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        servicio_ = std::make_unique<apoyo::ServicioSensoresEnHilo>(socket, arbol_);
        ASSERT_TRUE(servicio_->escuchando());
        // An earlier "no service" goes stale after a few seconds of the fake clock.
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            maquina_.reloj().avanzar(1s);
            return gpu_extra::datos_sensores(*estado_.lecturas).has_value();
        }));
    }

    // A hand-over as the set-up leaves it for these options, with one scripted child per load.
    std::unique_ptr<be::Relevo> relevo(const be::Opciones& o, const std::vector<pp::Guion>& guiones = {}) {
        auto r = std::make_unique<be::Relevo>(estado_);
        // The parts of the result are created from the loads in effect. A load that is off has no
        // part at all, and its entry in the published state is null.
        const auto ef = be::efectivas(o);
        r->opciones = o;
        // Seconds: one minute gives 60.
        r->total = 60ull * be::minutos_efectivos(o.minutos);
        // The result starts out as a hang and stays so until the run ends, so a copy saved halfway
        // already tells the right story if the machine never comes back.
        r->resultado.fin = "cuelgue";
        if (ef.cpu) r->resultado.cpu = bench::Parte{0, 0, 0, o.parar_cpu};
        if (ef.ram) r->resultado.ram = bench::Parte{0, 0, 0, o.parar_ram};
        if (ef.gpu) r->resultado.gpu = bench::Parte{0, 0, 0, o.parar_gpu};
        r->contadores = std::make_unique<be::Contadores>(1);
        // The pid in the prefix keeps test processes that run at the same time from sharing a
        // name.
        r->origen = {arbol_, 1, "kestrun-prueba-vigilar-" + std::to_string(::getpid()) + "-"};
        r->fecha = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
        for (const auto& g : guiones) {
            // The script is queued first because the start on the next line consumes it; the
            // children therefore come in the order of guiones.
            hijos_->guion(g);
            auto h = bench::grafica::arrancar({"--bench-gpu"});
            EXPECT_TRUE(h);
            r->hijos.push_back(be::HijoGpu{"escena", std::move(*h), nucleo::reloj::monotono(), {}, {}, {}, {}, 0});
        }
        // Taken after the children have started. The fake clock has not moved meanwhile, so their
        // starting times and the run's are the same.
        r->inicio = nucleo::reloj::monotono();
        return r;
    }

    // Runs the loop to its end, a quarter second of the fake clock at a time once every waiter
    // waits and every printed line was read; `paso` acts before each move with the time passed.
    Parada correr(be::Relevo& r, const estres_guionado::Paso& paso = nullptr) {
        // Leaves in pasado_ the fake time that the run took. It advances by 250 ms, so exact stop
        // times in the tests are multiples of that.
        return estres_guionado::correr(maquina_.reloj(), *hijos_, estado_.parar, [&r] { return be::vigilar(r); }, paso,
                                       pasado_);
    }

    pp::Maquina maquina_;
    fs::path arbol_;
    std::shared_ptr<pp::HijosFalsos> hijos_ = std::make_shared<pp::HijosFalsos>();
    std::shared_ptr<RegistroErrores> registro_ = std::make_shared<RegistroErrores>();
    // Declared after the machine, so it is destroyed first, while the clock and the tree it reads
    // still exist. Resetting it in mid-run makes the service disappear.
    std::unique_ptr<apoyo::ServicioSensoresEnHilo> servicio_;
    bench::Estado estado_;
    std::chrono::milliseconds pasado_{0};
};

// One minute keeps a complete run at 60 s. The memory load is left at its default.
be::Opciones opciones(bool cpu, bool gpu) {
    be::Opciones o;
    o.cpu = cpu;
    o.gpu = gpu;
    o.minutos = 1;
    return o;
}

TEST_F(Vigilar, completa_a_los_60_s_con_una_muestra_por_segundo_csv_y_copia_en_curso) {
    Eventos eventos;
    auto r = relevo(opciones(true, false));
    const fs::path csv = maquina_.raiz() / "muestras.csv";
    r->csv.emplace(csv, std::ios::binary);
    r->en_curso = maquina_.raiz() / "estres_en_curso.json";
    std::optional<bench::Estres> a_los_25;
    const Parada p = correr(*r, [&](std::chrono::milliseconds t) {
        if (t == 25s) {
            auto leido = be::leer_resultado_de_texto(apoyo::leer(*r->en_curso));
            if (leido) a_los_25 = *leido;
        }
    });
    // No detail and no value: a run that reaches its time has only a reason.
    EXPECT_EQ(p, (Parada{std::nullopt, "completa", std::nullopt}));
    EXPECT_EQ(pasado_, 60s);
    // A sample each second from 1 to 59; the 60th second ends the run before its sample.
    ASSERT_EQ(r->muestras.size(), 59u);
    EXPECT_EQ(r->muestras.front().s, 1u);
    EXPECT_EQ(r->muestras.back().s, 59u);
    // Closes the stream so that its buffered lines reach the file before it is read back.
    r->csv.reset();
    const std::string texto = apoyo::leer(csv);
    // As many line ends as samples: the loop adds no heading of its own.
    EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), 59);
    ASSERT_EQ(eventos.cuantos(), 59u);
    {
        std::lock_guard g(eventos.m);
        // The checker returns a list of complaints, so an empty list means that the event has the
        // agreed shape.
        EXPECT_EQ(puente::formas::comprobar_evento("estres_estado", eventos.estados.back()), std::vector<std::string>{});
        EXPECT_EQ(eventos.estados.back().at("seg"), 59);
        EXPECT_EQ(eventos.estados.back().at("total"), 60);
        EXPECT_TRUE(eventos.estados.back().at("ram").is_null());
    }
    // Written at 10 and 20 s: the second copy, still hanging.
    ASSERT_TRUE(a_los_25);
    EXPECT_EQ(a_los_25->fin, "cuelgue");
    EXPECT_EQ(a_los_25->segundos, 20u);
    EXPECT_EQ(a_los_25->curva.size(), 20u);
    EXPECT_GT(estado_.latido.load(), 0u);
}

TEST_F(Vigilar, limites_de_errores_y_errores_del_sistema) {
    {
        // The first processor error is seen on the next pass.
        auto o = opciones(true, false);
        // A limit of 1 stops at the first error.
        o.parar_cpu = 1;
        auto r = relevo(o);
        const Parada p = correr(*r, [&](std::chrono::milliseconds t) {
            if (t == 5s) r->contadores->errores.fetch_add(1);
        });
        EXPECT_EQ(p.motivo, "errores_cpu");
        // The error is added after the pass at 5 s, so the one at 5.25 s finds it.
        EXPECT_EQ(pasado_, 5250ms);
        EXPECT_EQ(r->resultado.cpu->errores, 1u);
    }
    {
        // An error the system logged counts the same, seen at the next 10-second look.
        auto o = opciones(true, false);
        o.parar_cpu = 1;
        auto r = relevo(o);
        const Parada p = correr(*r, [&](std::chrono::milliseconds t) {
            if (t == 3s) registro_->procesador.store(1);
        });
        EXPECT_EQ(p.motivo, "errores_cpu");
        // Logged at 3 s but noticed only at 10 s, because the log is not consulted on every pass.
        EXPECT_EQ(pasado_, 10s);
        // The system's errors are kept apart and also included in the total, so one logged event
        // gives 1 in both and not 2 overall.
        EXPECT_EQ(r->resultado.cpu->de_windows, 1u);
        EXPECT_EQ(r->resultado.cpu->errores, 1u);
    }
    {
        // A graphics child's own count against the graphics limit.
        auto o = opciones(false, true);
        // The first report, with 2 errors, stays under this limit and the run goes on; it ends
        // when the count stands at 3.
        o.parar_gpu = 3;
        auto r = relevo(o, {{pp::linea(R"({"estres":{"seg":1,"errores":2}})"), pp::pausa(2s),
                             pp::linea(R"({"estres":{"seg":3,"errores":1}})"), pp::pausa(2s),
                             pp::linea(R"({"estres":{"seg":5,"errores":3}})"), pp::colgar()}});
        const Parada p = correr(*r);
        EXPECT_EQ(p.motivo, "errores_gpu");
        EXPECT_EQ(r->resultado.gpu->errores, 3u);
    }
}

TEST_F(Vigilar, como_acaban_los_hijos_graficos) {
    struct Caso {
        const char* nombre;
        std::vector<pp::Guion> guiones;
        Parada parada;
        // The earliest moment at which the run may end; the check below allows one more pass.
        std::chrono::milliseconds momento;
    };
    // A child may be silent for 60 s. The clock restarts with any line, even one that is not JSON:
    // text at 10 s moves the stop to 70 s. For a cancellation the key is enough, since
    // {"cancelada":false} ends the run as cancelled too. When two children end in one pass, the
    // last one examined decides.
    const std::vector<Caso> casos = {
        {"silent from its start", {{pp::colgar()}}, {"sin_respuesta", "gpu_fallo", std::nullopt}, 60s},
        {"silent after a line", {{pp::linea(kEstres), pp::pausa(10s), pp::linea("no es json"), pp::colgar()}},
         {"sin_respuesta", "gpu_fallo", std::nullopt}, 70s},
        {"its output ends", {{pp::linea(kEstres), pp::pausa(3s)}}, {"cerrada", "gpu_fallo", std::nullopt}, 3s},
        {"an error line", {{pp::linea(kEstres), pp::pausa(2s), pp::linea(R"({"error":"gpu_colgada"})"), pp::colgar()}},
         {"gpu_colgada", "gpu_fallo", std::nullopt}, 2s},
        {"cancelled in the window", {{pp::pausa(4s), pp::linea(R"({"cancelada":true})"), pp::colgar()}},
         {std::nullopt, "cancelada", std::nullopt}, 4s},
        // Both lines come just before the pass at 1 s, so that one pass sees the two.
        {"the later child's reason wins",
         {{pp::pausa(999ms), pp::linea(R"({"error":"a"})"), pp::colgar()},
          {pp::pausa(999ms), pp::linea(R"({"cancelada":false})"), pp::colgar()}},
         {std::nullopt, "cancelada", std::nullopt}, 1s},
    };
    // A line printed at the moment the clock reaches it is read on that pass or the next one:
    // within 250 ms.
    for (const auto& c : casos) {
        auto o = opciones(false, true);
        // Two minutes, because the silent cases stop at 60 and 70 s and a one-minute run would be
        // complete by then.
        o.minutos = 2;
        auto r = relevo(o, c.guiones);
        EXPECT_EQ(correr(*r), c.parada) << c.nombre;
        EXPECT_GE(pasado_, c.momento) << c.nombre;
        EXPECT_LE(pasado_, c.momento + 250ms) << c.nombre;
        // A script that ends in colgar() leaves its child running after the loop has returned, so
        // the test ends it before the next case.
        for (auto& h : r->hijos) bench::grafica::matar_hijo(*h.proceso.hijo);
    }
}

TEST_F(Vigilar, info_y_fin_estres_no_cambian_nada_y_las_cifras_llegan_al_estado) {
    Eventos eventos;
    auto r = relevo(opciones(false, true),
                    {{pp::linea(R"({"info":{"adaptador":"X"}})"), pp::pausa(1s),
                      pp::linea(R"({"fin_estres":{"fps":50}})"), pp::linea(kEstres), pp::pausa(50s), pp::linea(kEstres),
                      pp::colgar()}});
    EXPECT_EQ(correr(*r).motivo, "completa");
    ASSERT_EQ(r->hijos.size(), 1u);
    // 60.5 has an exact binary form, so float and JSON number can be compared without a tolerance.
    EXPECT_EQ(r->hijos[0].fps, 60.5f);
    std::lock_guard g(eventos.m);
    EXPECT_EQ(eventos.estados.back().at("gpu_fps"), 60.5);
    // The last state published is that of second 59, since the run completes at 60 before another
    // sample.
    EXPECT_EQ(eventos.estados.back().at("gpu").at("hecho"), 59);
    for (auto& h : r->hijos) bench::grafica::matar_hijo(*h.proceso.hijo);
}

TEST_F(Vigilar, una_cancelacion_se_ve_en_la_primera_pasada) {
    estado_.parar.store(true);  // set while the plan was being prepared
    auto r = relevo(opciones(true, false));
    EXPECT_EQ(correr(*r).motivo, "cancelada");
    // The loop waits 250 ms before its first look, and it does not clear a flag that was raised
    // before it began. It leaves before the first sample.
    EXPECT_EQ(pasado_, 250ms);
    EXPECT_TRUE(r->muestras.empty());
}

TEST_F(Vigilar, limites_de_temperatura_y_consumo) {
    con_servicio();
    struct Caso {
        const char* nombre;
        std::string temp;  // thousandths written at 10 s
        std::optional<float> tope_w_gpu;
        Parada parada;
    };
    const Caso casos[] = {
        {"95 °C stops at the first sample that reads it", "95000", std::nullopt, {"cpu", "calor", 95.0f}},
        {"94.9 °C does not", "94900", std::nullopt, {std::nullopt, "completa", std::nullopt}},
    };
    for (const auto& c : casos) {
        // Back to 60 °C before the run is prepared, since the case before left its own temperature
        // in the file.
        temp_cpu("60000");
        auto r = relevo(opciones(true, false));
        const Parada p = correr(*r, [&](std::chrono::milliseconds t) {
            if (t == 10s) temp_cpu(c.temp);
        });
        EXPECT_EQ(p, c.parada) << c.nombre;
        // Written just after the sample of second 10, so the sample of second 11 is the first to
        // read it. The limit itself counts as too hot: 95.0 stops and 94.9 does not.
        if (c.parada.motivo != "completa") EXPECT_EQ(pasado_, 11s) << c.nombre;
    }
}

TEST_F(Vigilar, tope_de_consumo_de_la_grafica) {
    // Set before the service starts, so the 210 W of the set-up are never its first reading.
    vatios_gpu(300);
    con_servicio();
    // The card draws exactly the cap: reaching 300 W is enough to stop, and without a cap the same
    // draw runs to the end.
    for (const std::optional<float> tope : {std::optional<float>(300.0f), std::optional<float>()}) {
        auto o = opciones(false, true);
        o.tope_w_gpu = tope;
        auto r = relevo(o);
        r->resultado.gpu.reset();  // the card is read, not loaded: no child to watch
        // The maker's library is loaded once per application: here, the fixture card's.
        ASSERT_TRUE(gpu_extra::leer_librerias_gpu(r->origen));
        const Parada p = correr(*r);
        if (tope) {
            EXPECT_EQ(p, (Parada{"gpu", "consumo", 300.0f}));
            EXPECT_LE(pasado_, 5s);
        } else {
            EXPECT_EQ(p.motivo, "completa");
        }
    }
}

TEST_F(Vigilar, una_temperatura_que_desaparece_para_la_prueba) {
    con_servicio();
    {
        // The sensor service stops at 10 s: samples 11 to 20 read no processor temperature.
        auto r = relevo(opciones(true, false));
        const Parada p = correr(*r, [&](std::chrono::milliseconds t) {
            // Ten samples in a row without the temperature end the run: the service goes at 10 s,
            // seconds 11 to 20 read nothing, and the stop comes at 20 s.
            if (t == 10s) servicio_.reset();
        });
        EXPECT_EQ(p, (Parada{"sin_temperatura", "calor", std::nullopt}));
        EXPECT_EQ(pasado_, 20s);
        ASSERT_GE(r->muestras.size(), 11u);
        // Sample n is at index n - 1, so index 9 is second 10, the last with a reading, and index
        // 10 is second 11.
        EXPECT_TRUE(r->muestras[9].ct);
        EXPECT_FALSE(r->muestras[10].ct);
    }
    {
        // Never read from the start: nothing to miss, the run goes on.
        auto r = relevo(opciones(true, false));
        // Depends on the block above having removed the service. The rule needs a temperature that
        // was read at least once in the run.
        EXPECT_EQ(correr(*r).motivo, "completa");
        EXPECT_FALSE(r->muestras.front().ct);
    }
}

TEST_F(Vigilar, la_temperatura_de_la_grafica_que_desaparece_para_la_prueba) {
    con_servicio();
    // The card under load stops reporting its temperature at 10 s; the processor still does.
    auto r = relevo(opciones(false, true), {{pp::linea(kEstres), pp::pausa(70s), pp::colgar()}});
    const Parada p = correr(*r, [&](std::chrono::milliseconds t) {
        // The file is removed and not set to zero, so the reading is absent and not a very cold
        // card.
        if (t == 10s) fs::remove(arbol_ / "sys/class/drm/card0/device/hwmon/hwmon3/temp1_input");
    });
    EXPECT_EQ(p, (Parada{"sin_temperatura", "calor", std::nullopt}));
    EXPECT_EQ(pasado_, 20s);
    ASSERT_GE(r->muestras.size(), 11u);
    EXPECT_TRUE(r->muestras[9].gt);
    EXPECT_FALSE(r->muestras[10].gt);
    // The processor is still being read, so one remaining temperature does not make up for the
    // loss of the card's.
    EXPECT_TRUE(r->muestras[10].ct);
}

TEST(Rastreadores, relojes_bajos_en_el_modo_de_visita) {
    struct Caso {
        const char* nombre;
        // Against a reference of 5000 MHz, 4000 is low and 4650, exactly 93 %, is not. Three low
        // readings in a row are needed, and one normal reading starts the count again, so two, a
        // break and two more do not fire. A reading at 6 % use does not count towards the three
        // either.
        std::vector<std::pair<float, std::optional<float>>> lecturas;  // (clock, processor use)
        bool dispara;
    };
    const Caso casos[] = {
        {"three low readings while idle", {{4000, 2}, {4000, 2}, {4000, 2}}, true},
        {"use unknown counts as idle", {{4000, std::nullopt}, {4000, std::nullopt}, {4000, std::nullopt}}, true},
        {"a reading at 93 % in between", {{4000, 2}, {4000, 2}, {4650, 2}, {4000, 2}, {4000, 2}}, false},
        {"a busy machine", {{4000, 2}, {4000, 6}, {4000, 2}}, false},
    };
    for (const auto& c : casos) {
        be::Rastreadores r;
        for (const auto& [m, uso] : c.lecturas) be::rastrear_mhz(r, m, 5000.0f, uso);
        EXPECT_EQ(r.mhz_disparado, c.dispara) << c.nombre;
        if (c.dispara) {
            EXPECT_EQ(r.mhz_medido, 4000.0f);
            EXPECT_EQ(r.mhz_referencia, 5000.0f);
        }
    }
    be::Rastreadores sin_referencia;
    // A reference of 0 means that none is known; even five very low readings must then stay quiet.
    for (int i = 0; i < 5; ++i) be::rastrear_mhz(sin_referencia, 1000, std::nullopt, 0.0f);
    EXPECT_FALSE(sin_referencia.mhz_disparado);
}

TEST(Rastreadores, memoria_grafica_lenta) {
    // Feeds 60 readings to set the base and then the given number of slow ones, all at the same
    // card temperature.
    auto correr = [](std::optional<float> temp, int lentas) {
        be::Rastreadores r;
        // The base is the highest reading, here a single 500 at step 30. The 400s that follow it
        // are lower than the later 425 and yet do not fire, so these first 60 readings only teach
        // the base.
        for (std::uint64_t e = 0; e < 60; ++e) be::rastrear_vram(r, e == 30 ? 500.0f : 400.0f, e, temp, 90);
        // 425 is 85 % of the base of 500.
        for (int i = 0; i < lentas; ++i) be::rastrear_vram(r, 425.0f, 60 + i, temp, 90);
        return r;
    };
    const auto fria = correr(60.0f, 10);
    EXPECT_TRUE(fria.vram_disparado);
    EXPECT_EQ(fria.vram_base, 500.0f);
    EXPECT_EQ(fria.vram_baja, 425.0f);
    // Nine slow readings are one too few; the tenth fires.
    EXPECT_FALSE(correr(60.0f, 9).vram_disparado);
    // An unknown card temperature does not hold the warning back.
    EXPECT_TRUE(correr(std::nullopt, 10).vram_disparado);
    // Within 10 °C of the card's limit the slowing is the card protecting itself.
    EXPECT_FALSE(correr(80.0f, 20).vram_disparado);
}

// The input is in seconds. 299 is 4 minutes and 59 seconds; hours appear only from 3600 on, and a
// full day stays as 24 hours instead of wrapping to zero.
TEST(TextoQuedan, minutos_y_horas) {
    EXPECT_EQ(be::texto_quedan(0), "0:00");
    EXPECT_EQ(be::texto_quedan(299), "4:59");
    EXPECT_EQ(be::texto_quedan(3599), "59:59");
    EXPECT_EQ(be::texto_quedan(3600), "1:00:00");
    EXPECT_EQ(be::texto_quedan(86400), "24:00:00");
}

}  // namespace prueba_estres_vigilar
