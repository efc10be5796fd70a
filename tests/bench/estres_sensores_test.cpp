// The live sensor view: merging samples into the shared table, its ordered copy, the records'
// readers, and the sampling thread on the fake clock (one thread for many requests, its end six
// seconds after the last one, its pause during a test, and a start that fails).
#include "bench/estres_sensores.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_en_hilo.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "bench/estres_resultado.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "hw/gpu_extra.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_sensores {

namespace es = bench::estres_sensores;
using bench::Fila;
using bench::estres::FilaActual;
using namespace std::chrono_literals;

// Follows one table through two samples. The first reading of a row sets its current value,
// minimum and maximum together; later ones replace the current value and can only widen the range.
TEST(LeerMuestra, min_max_ahora_y_lecturas_no_finitas) {
    std::vector<Fila> t;
    es::leer_muestra(t, {{"Temperatura", std::nullopt, "cpu", "°C", 60.0f},
                         {"Temperatura núcleo {n}", 0, "cpu", "°C", 55.0f},
                         {"Temperatura núcleo {n}", 1, "cpu", "°C", 57.0f},
                         {"Uso", std::nullopt, "gpu", "%", std::nullopt}});
    ASSERT_EQ(t.size(), 3u);  // an absent reading adds no row
    es::leer_muestra(t, {{"Temperatura", std::nullopt, "cpu", "°C", 70.0f},
                         {"Temperatura núcleo {n}", 0, "cpu", "°C", std::numeric_limits<float>::quiet_NaN()},
                         {"Temperatura núcleo {n}", 1, "cpu", "°C", 50.0f},
                         {"Temperatura", std::nullopt, "cpu", "°F", std::numeric_limits<float>::infinity()}});
    // The infinite °F reading has no row yet, because its unit differs from the first row's, and a
    // reading that is not finite may not create one. The count stays at 3 and the °C row is
    // untouched.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].ahora, 70.0f);
    EXPECT_EQ(t[0].min, 60.0f);
    EXPECT_EQ(t[0].max, 70.0f);
    // The NaN reading is skipped for this sample: no current value, the range kept.
    EXPECT_FALSE(t[1].ahora);
    EXPECT_EQ(t[1].min, 55.0f);
    EXPECT_EQ(t[1].max, 55.0f);
    EXPECT_EQ(t[2].ahora, 50.0f);
    EXPECT_EQ(t[2].min, 50.0f);
    // The second module of this pair fell from 57 to 50: the minimum follows it down and the
    // maximum stays at 57.
    EXPECT_EQ(t[2].max, 57.0f);
}

// Rows are matched by name, number, group and unit together. Matching on less would merge, for
// example, the gigabytes and the percentage of the same video memory into one range. An absent
// number is also different from number 1.
TEST(LeerMuestra, la_identidad_incluye_grupo_numero_y_unidad) {
    std::vector<Fila> t;
    es::leer_muestra(t, {{"Uso", std::nullopt, "cpu", "%", 1.0f},
                         {"Uso", std::nullopt, "gpu", "%", 2.0f},
                         {"VRAM usada", std::nullopt, "gpu", "GB", 3.0f},
                         {"VRAM usada", std::nullopt, "gpu", "%", 4.0f},
                         {"Temperatura módulo {n}", 1, "ram", "°C", 5.0f},
                         {"Temperatura módulo {n}", std::nullopt, "ram", "°C", 6.0f}});
    EXPECT_EQ(t.size(), 6u);
}

TEST(CopiaOrdenada, grupos_en_orden_y_desconocidos_al_final) {
    // A row with only a name must be readable. Its group is then empty, which the ordering below
    // has to treat as unknown.
    Fila solo_nombre;
    ASSERT_TRUE(bench::estres::leer_resultado(Json::parse(R"({"sensores":[{"nombre":"X"}]})")));
    solo_nombre = Json::parse(R"({"nombre":"X"})").get<Fila>();
    EXPECT_EQ(solo_nombre.grupo, "");
    EXPECT_EQ(solo_nombre.unidad, "");
    EXPECT_FALSE(solo_nombre.n || solo_nombre.ahora || solo_nombre.min || solo_nombre.max);
    const std::vector<Fila> t = {solo_nombre,
                                 {"placa", "A", {}, "°C", {}, {}, {}},
                                 {"ram", "B", {}, "GB", {}, {}, {}},
                                 {"cpu", "C", {}, "%", {}, {}, {}},
                                 {"gpu", "D", {}, "%", {}, {}, {}},
                                 {"cpu", "E", {}, "%", {}, {}, {}},
                                 {"otro", "F", {}, "%", {}, {}, {}}};
    std::string orden;
    // The order is cpu, gpu, ram, placa, then everything else. Inside a group the table's order is
    // kept, so C stays before E; X and F, with an empty and an unknown group, end the list in the
    // order they came.
    for (const auto& f : es::copia_ordenada(t)) orden += f.nombre;
    EXPECT_EQ(orden, "CEDBAXF");
}

TEST(CopiaOrdenada, punto_no_finito_se_escribe_nulo) {
    bench::Punto p;
    p.s = 3;
    p.ct = std::numeric_limits<float>::quiet_NaN();
    p.gt = std::numeric_limits<float>::infinity();
    p.cw = 125.5f;
    const Json j = p;
    EXPECT_TRUE(j.at("ct").is_null());
    EXPECT_TRUE(j.at("gt").is_null());
    EXPECT_EQ(j.at("cw").get<double>(), 125.5);
    EXPECT_EQ(j.begin().key(), "s");
    // A null reading and an unknown key are both accepted, and the missing error count falls back
    // to 0.
    EXPECT_EQ(Json::parse(R"({"cw":null,"otra":1})").get<bench::Punto>().e, 0u);
}

// The application's thread set as a test holds it: counts the starts, may refuse them.
struct HilosDePrueba final : es::Hilos {
    std::mutex m;
    std::vector<nucleo::Hilo> hilos;
    int arranques = 0;
    bool negar = false;
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) override {
        std::lock_guard g(m);
        // Counted before the refusal, so a refused start still shows up as an attempt.
        ++arranques;
        if (negar) return false;
        hilos.emplace_back(nombre, std::move(cuerpo));
        return true;
    }
    bool alguno_en_marcha() {
        std::lock_guard g(m);
        for (const auto& h : hilos)
            if (h.en_marcha()) return true;
        return false;
    }
    ~HilosDePrueba() override {
        // Asks each thread to stop before the list that owns them goes away.
        for (auto& h : hilos) h.parar();
    }
};

// Collects the sensor events a real sampling thread publishes while the test alone moves the
// clock. Tests go in turns: one step of fake time, then a real-time wait until its event arrives.
class HiloSensores : public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    std::shared_ptr<bench::Estado> estado = std::make_shared<bench::Estado>();
    HilosDePrueba hilos;
    std::mutex m;
    std::vector<Json> eventos;
    // The handler may run on the sampling thread while the test reads the list, so both sides take
    // m. Declared after eventos and m, the subscription is also destroyed before them.
    nucleo::Suscripcion sus{[this](const std::string& nombre, const Json& carga) {
        if (nombre != "estres_sensores") return;
        std::lock_guard g(m);
        eventos.push_back(carga);
    }};

    HiloSensores() {
        // No sensor service: the samples come from this machine's own sources.
        maquina.variable("KESTRUN_SENSORES_SOCKET", (tmp.ruta() / "ninguno.sock").string());
    }
    ~HiloSensores() override {
        // Members die in reverse order, which would drop the subscription before the thread list.
        // Stopping the threads here happens while the clock, the state and the subscription all
        // still exist.
        for (auto& h : hilos.hilos) h.parar();
    }
    std::size_t cuantos() {
        std::lock_guard g(m);
        return eventos.size();
    }
    // One second on the fake clock, once the thread waits for it.
    void segundo() {
        // Moving the clock before the thread is waiting would lose the step: its wait would start
        // from the later time. A failed assertion here only leaves this helper, and the caller
        // carries on.
        ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1s));
        maquina.reloj().avanzar(1s);
    }
};

TEST_F(HiloSensores, un_hilo_para_varias_peticiones_y_fin_tras_seis_segundos) {
    es::pedir(estado, hilos);
    es::pedir(estado, hilos);
    // The second request finds the flag already set by the first and only renews the time of the
    // last request.
    EXPECT_EQ(hilos.arranques, 1);
    EXPECT_TRUE(estado->hilo_activo.load());
    for (std::size_t i = 1; i <= 6; ++i) {
        segundo();
        // The clock is fake but the thread's work takes real time, so the event has to be waited
        // for. Asking for exactly i events also catches a step that publishes twice.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return cuantos() == i; }));
    }
    // The flag and the thread's end are waited for separately, because the thread clears the flag
    // while it is still running.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !estado->hilo_activo.load(); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !hilos.alguno_en_marcha(); }));
    {
        // The inner block releases m before the test goes on. cuantos() locks the same mutex,
        // which is not recursive, so holding it any longer would deadlock.
        std::lock_guard g(m);
        for (std::size_t i = 0; i < eventos.size(); ++i) {
            const auto& e = eventos[i];
            EXPECT_EQ(e.at("punto").at("s").get<std::uint64_t>(), i + 1);
            std::vector<std::string> claves;
            for (auto it = e.begin(); it != e.end(); ++it) claves.push_back(it.key());
            EXPECT_EQ(claves, (std::vector<std::string>{"punto", "vcore", "memorias", "sensores"}));
            // An empty list of complaints means the event has the shape the page expects.
            EXPECT_EQ(puente::formas::comprobar_evento("estres_sensores", e), std::vector<std::string>{});
        }
        eventos.clear();
    }
    // A new request starts a new thread, counting from its own start.
    es::pedir(estado, hilos);
    // The seconds restart at 1, as the last check shows: the count belongs to the thread, not to
    // the shared state.
    EXPECT_EQ(hilos.arranques, 2);
    segundo();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return cuantos() == 1; }));
    std::lock_guard g(m);
    EXPECT_EQ(eventos[0].at("punto").at("s").get<std::uint64_t>(), 1u);
}

TEST_F(HiloSensores, peticion_mientras_el_hilo_sale_y_arranque_fallido) {
    // The ending thread has left its loop but not yet cleared its flag: no second thread.
    estado->hilo_activo.store(true);
    es::pedir(estado, hilos);
    EXPECT_EQ(hilos.arranques, 0);
    estado->hilo_activo.store(false);
    // A thread that cannot be created leaves the flag clear, and the next request tries again.
    hilos.negar = true;
    es::pedir(estado, hilos);
    // The refused start counts as an attempt, so the total is 1 here and 2 after the next request,
    // although only one thread exists.
    EXPECT_EQ(hilos.arranques, 1);
    EXPECT_FALSE(estado->hilo_activo.load());
    hilos.negar = false;
    es::pedir(estado, hilos);
    EXPECT_EQ(hilos.arranques, 2);
    EXPECT_TRUE(estado->hilo_activo.load());
}

TEST_F(HiloSensores, sin_eventos_durante_una_prueba_pero_vivo) {
    // A running test silences the events but must not end the thread, which still has to serve the
    // page afterwards.
    estado->prueba_en_curso.store(true);
    es::pedir(estado, hilos);
    // Eight seconds is more than the six a thread lives without requests. The requests after
    // seconds 3 and 6 are what keep it alive, with no gap long enough to end it.
    for (int i = 0; i < 8; ++i) {
        segundo();
        // The page keeps asking every few seconds.
        if (i % 3 == 2) es::pedir(estado, hilos);
    }
    // Waits until the thread has finished its eighth turn and sleeps again. Checking earlier could
    // count zero events just because the last turn was not over.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(1s));
    EXPECT_EQ(cuantos(), 0u);
    EXPECT_TRUE(estado->hilo_activo.load());
    EXPECT_EQ(hilos.arranques, 1);
    estado->prueba_en_curso.store(false);
    // Renews the request before the next step, so the event that follows shows that only the
    // running test had been holding the events back.
    es::pedir(estado, hilos);
    segundo();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return cuantos() == 1; }));
}

TEST_F(HiloSensores, limpiar_reinicia_minimos_y_maximos) {
    {
        // The table stays locked for as long as t lives, so the block must close before limpiar
        // works on the same table.
        auto t = estado->tabla.bloquear();
        es::leer_muestra(*t, {{"Temperatura", std::nullopt, "cpu", "°C", 40.0f}});
        es::leer_muestra(*t, {{"Temperatura", std::nullopt, "cpu", "°C", 90.0f}});
    }
    es::limpiar(*estado);
    // The temporary lock ends with this statement, which lets the next line take the table again.
    EXPECT_TRUE(estado->tabla.bloquear()->empty());
    auto t = estado->tabla.bloquear();
    es::leer_muestra(*t, {{"Temperatura", std::nullopt, "cpu", "°C", 65.0f}});
    ASSERT_EQ(t->size(), 1u);
    // The earlier range was 40 to 90. If any of it had survived the clearing, a reading of 65
    // could not be both minimum and maximum.
    EXPECT_EQ((*t)[0].min, 65.0f);
    EXPECT_EQ((*t)[0].max, 65.0f);
    EXPECT_EQ((*t)[0].ahora, 65.0f);
}


namespace fs = std::filesystem;

// A fixture machine's /proc and /sys: its memory, an AMD processor's sensor, a board chip with a temperature, a voltage
// and a fan, and an amdgpu card with its usage, video memory and hwmon readings.
void arbol(const fs::path& raiz) {
    auto hw = [&](int n) { return raiz / "sys/class/hwmon" / ("hwmon" + std::to_string(n)); };
    apoyo::escribir(hw(0) / "name", "k10temp\n");
    // The kernel gives temperatures in thousandths of a degree, so this is 63.5 °C.
    apoyo::escribir(hw(0) / "temp1_input", "63500\n");
    apoyo::escribir(hw(0) / "temp1_label", "Tctl\n");
    apoyo::escribir(hw(1) / "name", "nct6798\n");
    apoyo::escribir(hw(1) / "temp1_input", "38500\n");
    apoyo::escribir(hw(1) / "temp1_label", "SYSTIN\n");
    // Voltages are in millivolts: 1016 must come out as 1.016 V. The label is only a name here,
    // and the value is not scaled to match it.
    apoyo::escribir(hw(1) / "in1_input", "1016\n");
    apoyo::escribir(hw(1) / "in1_label", "+5V\n");
    apoyo::escribir(hw(1) / "fan1_input", "912\n");
    // 16777216 kB is 16 GB and 4194304 kB is 4 GB, so 12 GB are in use, or 75 %.
    apoyo::escribir(raiz / "proc/meminfo", "MemTotal:       16777216 kB\nMemAvailable:    4194304 kB\n");
    apoyo::escribir(raiz / "sys/devices/system/cpu/online", "0-1\n");
    // Frequencies are in kHz. The two cores differ, 4800 and 3600 MHz, so the row for the fastest
    // core can be told from an average.
    apoyo::escribir(raiz / "sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "4800000\n");
    apoyo::escribir(raiz / "sys/devices/system/cpu/cpu1/cpufreq/scaling_cur_freq", "3600000\n");
    apoyo::escribir(raiz / "sys/devices/system/cpu/cpu0/cpufreq/base_frequency", "3600000\n");
    const fs::path d = raiz / "sys/class/drm/card0/device";
    apoyo::escribir(d / "uevent", "DRIVER=amdgpu\nPCI_CLASS=30000\nPCI_SLOT_NAME=0000:03:00.0\n");
    apoyo::escribir(d / "vendor", "0x1002\n");
    apoyo::escribir(d / "mem_info_vram_total", std::to_string(16ull << 30) + "\n");
    // Both sizes are in bytes: 4 of 16 GB in use, which the rows show as 4.0 GB and 25 %.
    apoyo::escribir(d / "mem_info_vram_used", std::to_string(4ull << 30) + "\n");
    apoyo::escribir(d / "gpu_busy_percent", "37\n");
    // The asterisk marks the level in use, so the clock is 2400 MHz and not the first one listed.
    apoyo::escribir(d / "pp_dpm_sclk", "0: 500Mhz\n1: 2400Mhz *\n");
    // The card has two temperatures. The one labelled edge, 61 °C, must become the plain
    // temperature, not the hotter junction. Power is in microwatts, so 210000000 is 210 W.
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{{"temp1_input", "61000\n"},
                                                                                {"temp1_label", "edge\n"},
                                                                                {"temp2_input", "78000\n"},
                                                                                {"temp2_label", "junction\n"},
                                                                                {"fan1_input", "1450\n"},
                                                                                {"power1_average", "210000000\n"},
                                                                                {"power1_cap", "300000000\n"}})
        apoyo::escribir(d / "hwmon/hwmon3" / k, v);
}

// Returns the first row with this group, name and unit. A missing row and a row without a current
// value both give nullopt, so either one fails a comparison with a number.
std::optional<float> valor(const Json& sensores, std::string_view grupo, std::string_view nombre,
                           std::string_view unidad) {
    for (const auto& f : sensores)
        if (f.at("grupo") == grupo && f.at("nombre") == nombre && f.at("unidad") == unidad)
            return f.at("ahora").is_null() ? std::nullopt : std::optional<float>(f.at("ahora").get<float>());
    return std::nullopt;
}

// Takes one sample through the real path: the service reads the fixture tree and answers over its
// socket, the card and memory are read from the same tree, and both end up in a single event. It
// calls muestrear directly, so no sampling thread is involved.
TEST(SensoresFuentesReales, el_servicio_y_la_tarjeta_del_arbol_llenan_las_filas) {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    const fs::path socket = tmp.ruta() / "s.sock";
    const fs::path raiz = tmp.ruta() / "maquina";
    arbol(raiz);
    maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
    // The service runs in a thread of this process, so the fake manager must report this process
    // as its owner.
    maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    apoyo::ServicioSensoresEnHilo servicio(socket, raiz);
    ASSERT_TRUE(servicio.escuchando());
    bench::Estado estado;
    // An earlier "no service" goes stale after a few seconds of the fake clock.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        maquina.reloj().avanzar(1s);
        return gpu_extra::datos_sensores(*estado.lecturas).has_value();
    }));
    plataforma::fijar_equipo(plataforma::equipo_linux(raiz));
    // The machine source is process-wide. A destructor restores it even when a fatal assertion
    // returns early, so later tests do not read this tree.
    struct Restaurar {
        ~Restaurar() { plataforma::fijar_equipo(nullptr); }
    } restaurar;

    const auto contadores = bench::lab::contador_frecuencia();
    ASSERT_TRUE(contadores);
    // The process number in the prefix keeps the names apart when several test processes run at
    // once.
    auto lector = gpu_extra::abrir_lector(estado.lecturas, {raiz, 1, "kestrun-prueba-" + std::to_string(::getpid()) + "-"});
    const Json e = es::muestrear(estado, contadores, lector, 1);
    EXPECT_EQ(puente::formas::comprobar_evento("estres_sensores", e), std::vector<std::string>{});
    // Refers into e, which must stay alive and unchanged while the rows are checked.
    const Json& s = e.at("sensores");
    EXPECT_EQ(valor(s, "cpu", "Temperatura", "°C"), 63.5f);
    EXPECT_EQ(valor(s, "cpu", "MHz del núcleo más rápido", "MHz"), 4800.0f);
    EXPECT_EQ(valor(s, "placa", "SYSTIN", "°C"), 38.5f);
    EXPECT_EQ(valor(s, "placa", "+5V", "V"), 1.016f);
    // The fan carries the chip's own channel name, whatever the service calls it.
    EXPECT_TRUE(std::any_of(s.begin(), s.end(), [](const Json& f) {
        return f.at("grupo") == "placa" && f.at("unidad") == "RPM" && f.at("ahora") == 912.0;
    }));
    EXPECT_EQ(valor(s, "gpu", "Temperatura", "°C"), 61.0f);
    EXPECT_EQ(valor(s, "gpu", "Uso", "%"), 37.0f);
    EXPECT_EQ(valor(s, "gpu", "VRAM usada", "GB"), 4.0f);
    EXPECT_EQ(valor(s, "gpu", "VRAM usada", "%"), 25.0f);
    EXPECT_EQ(valor(s, "gpu", "MHz", "MHz"), 2400.0f);
    // The point repeats values also shown as rows, so both must come from the same sample: 61 for
    // the card and 63.5 for the processor.
    EXPECT_EQ(e.at("punto").at("gt"), 61.0);
    EXPECT_EQ(e.at("punto").at("ct"), 63.5);
    EXPECT_EQ(e.at("memorias").at("vram_total_gb"), 16.0);
    EXPECT_EQ(valor(s, "ram", "Usada", "GB"), 12.0f);
    EXPECT_EQ(valor(s, "ram", "Uso", "%"), 75.0f);
    EXPECT_EQ(e.at("punto").at("ru"), 75.0);
    // The groups come in their order, the board's last.
    std::string grupos;
    // Adds a group's initial only when it differs from the one before, so each unbroken run of
    // rows gives one letter. A group split in two would repeat its letter, as in "cgcrp", and
    // fail.
    for (const auto& f : s)
        if (grupos.empty() || grupos.back() != f.at("grupo").get<std::string>()[0]) grupos += f.at("grupo").get<std::string>()[0];
    EXPECT_EQ(grupos, "cgrp");
}

}  // namespace prueba_estres_sensores
