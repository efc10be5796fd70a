// Processor samples: core clocks from fixture trees, the sensor service's answers through its
// socket, the tally of those answers, and the lab sampler's heat stop on the fake clock and its
// period on this machine's real sources.
#include "bench/frecuencia.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servicio_sensores_falso.hpp"
#include "apoyo/temporal.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using namespace bench::lab;
using namespace std::chrono_literals;

// A fixture machine whose sensor service listens on a socket of the test's (or on none).
struct Banco {
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    // Initialised from tmp, so it has to stay declared after it: members are built in declaration
    // order. Nothing listens on this path until a test puts a ServicioSensoresFalso there, which
    // is how a test chooses between a service that answers and none.
    fs::path socket = tmp.ruta() / "s.sock";
    gpu_extra::Memoria lecturas;
    Banco() {
        maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        // The fake service is an object inside this test process, so the fixture's manager is
        // given this process's own id.
        maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
    }
    // A destructor's body runs before the members are destroyed, so the installed machine is
    // dropped while the temporary folder it was built on still exists. It also keeps one test's
    // processor from reaching the next.
    ~Banco() { plataforma::fijar_equipo(nullptr); }
    // The processor read from a fixture tree of these files.
    void procesador(const std::vector<std::pair<std::string, std::string>>& archivos) {
        const fs::path raiz = tmp.ruta() / "maquina";
        // The default list of three processors is written before the case's own files, so a case
        // can replace it by naming the same path, as nueve_iguales() does with 0-8.
        apoyo::escribir(raiz / "sys/devices/system/cpu/online", "0-2\n");
        for (const auto& [ruta, texto] : archivos) apoyo::escribir(raiz / ruta, texto);
        plataforma::fijar_equipo(plataforma::equipo_linux(raiz));
    }
};

// Nine processors of one clock, as a virtual machine's /proc/cpuinfo gives them.
std::vector<std::pair<std::string, std::string>> nueve_iguales() {
    std::string cpuinfo;
    // 2596.144 has no exact float form, so adding up nine of them and dividing may round to a
    // little more than any one of them. That is the input the check of mean against highest needs.
    for (int i = 0; i < 9; ++i) cpuinfo += "processor\t: " + std::to_string(i) + "\ncpu MHz\t\t: 2596.144\n\n";
    return {{"sys/devices/system/cpu/online", "0-8\n"}, {"proc/cpuinfo", cpuinfo}};
}

TEST(Frecuencia, relojes_de_cpufreq_de_cpuinfo_y_sin_base) {
    const std::string f = "sys/devices/system/cpu/cpu";
    struct Caso {
        const char* nombre;
        std::vector<std::pair<std::string, std::string>> archivos;
        // Empty means the reading must be absent, not zero.
        std::optional<float> mhz_max, mhz_media;
    };
    // The cpufreq files hold kHz and the readings are MHz. In the first case 4700000, 800000 and
    // 3000000 give a highest of 4700 and a mean of 8500 / 3 = 2833.33. In the second, three
    // processors are online but only one has a clock, and the mean is still 2000: processors
    // without a clock are left out, not counted as 0.
    const std::vector<Caso> casos = {
        {"cpufreq against its base",
         {{f + "0/cpufreq/scaling_cur_freq", "4700000\n"}, {f + "1/cpufreq/scaling_cur_freq", "800000\n"},
          {f + "2/cpufreq/scaling_cur_freq", "3000000\n"}, {f + "0/cpufreq/base_frequency", "3600000\n"}},
         4700, 2833.3333f},
        {"cpufreq against its highest clock",
         {{f + "0/cpufreq/scaling_cur_freq", "2000000\n"}, {f + "0/cpufreq/cpuinfo_max_freq", "5000000\n"}}, 2000, 2000},
        {"cpuinfo in a virtual machine",
         {{"proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 2445.406\n\nprocessor\t: 1\ncpu MHz\t\t: 2445.406\n"}},
         2445.406f, 2445.406f},
        {"no base clock: no core clocks", {{f + "0/cpufreq/scaling_cur_freq", "4700000\n"}}, std::nullopt, std::nullopt},
        {"nine equal clocks in a virtual machine: their mean is their highest", nueve_iguales(), 2596.144f, 2596.144f},
    };
    for (const auto& c : casos) {
        Banco e;
        e.procesador(c.archivos);
        nucleo::Cerrojo<RecuentoSensores> recuento;
        // Asked for after the tree is installed, because whether there are counters at all depends
        // on that tree's list of processors.
        const auto contadores = contador_frecuencia();
        ASSERT_TRUE(contadores) << c.nombre;
        const auto l = leer_contadores(*contadores, recuento, e.lecturas);
        EXPECT_EQ(l.mhz_max, c.mhz_max) << c.nombre;
        // An assertion rather than an expectation, since the next line dereferences the mean
        // whenever the case has one.
        ASSERT_EQ(l.mhz_media.has_value(), c.mhz_media.has_value()) << c.nombre;
        if (c.mhz_media) EXPECT_FLOAT_EQ(*l.mhz_media, *c.mhz_media) << c.nombre;
        // Not even by a rounding: the sampling's own check of a reading holds the mean to the highest.
        if (l.mhz_max && l.mhz_media) EXPECT_LE(*l.mhz_media, *l.mhz_max) << c.nombre;
        EXPECT_FALSE(l.frenado) << "Linux has no source for the processor's own limit";
    }
}

TEST(Frecuencia, sin_lista_de_procesadores_no_hay_contadores) {
    Banco e;
    // Nothing is ever written under this folder, so there is no list of online processors and the
    // result must be empty rather than counters without readings.
    plataforma::fijar_equipo(plataforma::equipo_linux(e.tmp.ruta() / "vacia"));
    EXPECT_FALSE(contador_frecuencia());
}

TEST(Frecuencia, lecturas_del_servicio_y_su_recuento) {
    struct Caso {
        const char* nombre;
        const char* respuesta;
        LecturaCpu esperada;
        // The four counts, in order: answers with a temperature, no answer, blocked, and answers
        // without a processor temperature. One sample raises exactly one of them, so each case
        // below holds a single 1.
        RecuentoSensores recuento;
    };
    // Expected from the fullest answer below. The percentages are value over limit: 88 of 142 for
    // ppt and 100 of 200, so 50, for edc. The tdc limit is 0, which leaves no share to compute, so
    // none is expected. Of the memory temperatures 41 and 44 the higher one is kept.
    LecturaCpu completa;
    completa.temp = 61;
    completa.vatios = 88;
    completa.vcore = 1.2f;
    completa.ppt_pct = 88.0f / 142.0f * 100.0f;
    completa.edc_pct = 50;
    completa.vrm_temp = 55;
    completa.ram_temp = 44;
    completa.fclk = 2000;
    completa.uclk = 1000;
    LecturaCpu solo_ram;
    solo_ram.ram_temp = 44;
    LecturaCpu con_temps;
    // With no single temperature in the answer, the hottest die counts: 70 out of 65 and 70.
    con_temps.temp = 70;
    const std::vector<Caso> casos = {
        {"blocked: nothing of it, even its memory temperatures",
         R"({"version":17,"bloqueado":"anticheat","cpu":{"marca":"AMD","temp":60,"vcore":1.1},"ram_temps":[41,44]})", {},
         {0, 0, 1, 0}},
        {"no processor part", R"({"version":17,"ram_temps":[41,44]})", solo_ram, {0, 0, 0, 1}},
        {"a processor part without temperatures", R"({"version":17,"cpu":{"marca":"AMD","vcore":1.1}})",
         [] {
             LecturaCpu l;
             l.vcore = 1.1f;
             return l;
         }(),
         {0, 0, 0, 1}},
        {"temperatures per die only", R"({"version":17,"cpu":{"marca":"AMD","temps":[65,70]}})", con_temps, {1, 0, 0, 0}},
        {"everything, the VID standing in for the core voltage",
         R"({"version":17,"cpu":{"marca":"AMD","temp":61,"vatios":88,"vid":1.2,"vrm_temp":55,"fclk":2000,"uclk":1000,)"
         R"("ppt":{"valor":88,"limite":142},"tdc":{"valor":50,"limite":0},"edc":{"valor":100,"limite":200}},"ram_temps":[41,44]})",
         completa, {1, 0, 0, 0}},
    };
    for (const auto& c : casos) {
        Banco e;
        // Only the list of processors, with no clock files: the reading then holds nothing but the
        // service's values, and comparing it whole also proves that no other field was filled in.
        e.procesador({});
        apoyo::ServicioSensoresFalso servicio(e.socket, c.respuesta);
        // Drops any remembered answer, so this sample has to ask the socket; the question count at
        // the end of the loop relies on it.
        gpu_extra::olvidar_datos_sensores(e.lecturas);
        nucleo::Cerrojo<RecuentoSensores> recuento;
        const auto l = leer_contadores(*contador_frecuencia(), recuento, e.lecturas);
        EXPECT_EQ(l, c.esperada) << c.nombre;
        EXPECT_EQ(*recuento.bloquear(), c.recuento) << c.nombre;
        EXPECT_EQ(servicio.cuantas.load(), 1) << c.nombre << ": one question per sample";
    }
}

TEST(Frecuencia, sin_servicio_cuenta_sin_respuesta) {
    Banco e;
    e.procesador({});
    nucleo::Cerrojo<RecuentoSensores> recuento;
    const auto c = contador_frecuencia();
    // A missing service is not an error for the caller: the reading comes back with every field
    // empty, and only the tally tells that nobody answered.
    EXPECT_EQ(leer_contadores(*c, recuento, e.lecturas), LecturaCpu{});
    EXPECT_EQ(*recuento.bloquear(), (RecuentoSensores{0, 1, 0, 0}));
    EXPECT_FALSE(bench::temp_cpu_externa(e.lecturas));
}

TEST(Frecuencia, temperatura_externa_de_la_primera_fuente_que_la_da) {
    Banco e;
    apoyo::ServicioSensoresFalso servicio(e.socket, R"({"version":17,"cpu":{"marca":"AMD","temps":[58,63]}})");
    EXPECT_EQ(bench::temp_cpu_externa(e.lecturas), 63.0f);
    servicio.responder(R"({"version":17,"bloqueado":"anticheat","cpu":{"marca":"AMD","temp":60}})");
    // The last answer is remembered for a short time on the fake clock. Without this step the 63
    // degrees read above could be returned again and the blocked answer would go unseen.
    e.maquina.reloj().avanzar(1s);
    EXPECT_FALSE(bench::temp_cpu_externa(e.lecturas)) << "a blocked service gives no temperature";
}

TEST(Frecuencia, el_muestreo_para_la_prueba_a_95_grados_justos) {
    Banco e;
    e.procesador({{"proc/cpuinfo", "processor\t: 0\ncpu MHz\t\t: 3000.0\n"}});
    apoyo::ServicioSensoresFalso servicio(e.socket, R"({"version":17,"cpu":{"marca":"AMD","temp":94.9}})");
    auto& reloj = e.maquina.reloj();
    // One flag serves as both the sampler's own stop and the stop it raises on heat, so reaching
    // the limit is enough to end the thread and let join() return.
    std::atomic<bool> parar{false}, calor{false};
    std::atomic<std::uint8_t> fase{0};
    ListaMuestras lista;
    nucleo::Cerrojo<RecuentoSensores> recuento;
    // The heat stop is the benchmark's stop flag; here it also ends the sampler.
    std::thread hilo(apoyo::en_este_contexto([&] { muestrear_frecuencia(parar, calor, lista, fase, 95.0f, parar, recuento, e.lecturas); }));

    // Waits until the sampler is asleep in its 500 ms wait. Moving the fake clock before that
    // could leave the thread waiting for time that nobody moves on. It also shows that the sampler
    // waits first and samples afterwards, so the phase set next is the one the first sample
    // carries.
    ASSERT_TRUE(reloj.aguardar_esperas_de(500ms));
    fase = 1;
    reloj.avanzar(1s);  // past the service's short cache, so each sample asks again
    // The sampler being back in its wait means the first sample is finished, so the flags and the
    // service's answer can be handled without racing it.
    ASSERT_TRUE(reloj.aguardar_esperas_de(500ms));
    EXPECT_FALSE(calor.load()) << "94.9 °C is below the limit";
    EXPECT_FALSE(parar.load());
    servicio.responder(R"({"version":17,"cpu":{"marca":"AMD","temp":95}})");
    fase = 3;
    reloj.avanzar(1s);
    // Polls instead of waiting for another sleep, because after this sample the thread ends and
    // never sleeps again.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return parar.load(); }));
    hilo.join();

    EXPECT_TRUE(calor.load());
    const auto muestras = *lista.bloquear();
    // The limit is inclusive: 94.9 goes on, 95.0 stops.
    ASSERT_EQ(muestras.size(), 2u) << "the sample that reached the limit is kept";
    EXPECT_EQ(muestras[0].fase, 1);
    EXPECT_EQ(muestras[0].lectura.temp, 94.9f);
    EXPECT_EQ(muestras[0].lectura.mhz_max, 3000.0f);
    EXPECT_EQ(muestras[1].fase, 3);
    EXPECT_EQ(muestras[1].lectura.temp, 95.0f);
    EXPECT_EQ(*recuento.bloquear(), (RecuentoSensores{2, 0, 0, 0}));
}

TEST(Frecuencia, el_muestreo_acaba_cuando_se_le_pide_sin_calor) {
    Banco e;
    e.procesador({});
    auto& reloj = e.maquina.reloj();
    // Unlike in the heat test, the sampler's stop and the benchmark's stop are separate flags
    // here, so the test can tell that an ordinary stop leaves the benchmark's flag alone.
    std::atomic<bool> parar{false}, calor{false}, parar_prueba{false};
    std::atomic<std::uint8_t> fase{2};
    ListaMuestras lista;
    nucleo::Cerrojo<RecuentoSensores> recuento;
    std::thread hilo(apoyo::en_este_contexto([&] { muestrear_frecuencia(parar, calor, lista, fase, 95.0f, parar_prueba, recuento, e.lecturas); }));
    ASSERT_TRUE(reloj.aguardar_esperas_de(500ms));
    // Raised in the middle of the wait. The clock then moves exactly one period, and the sampler
    // takes that period's sample before it ends. No service listens, so the sample is stored
    // without a temperature and counted as unanswered.
    parar = true;
    reloj.avanzar(500ms);
    hilo.join();
    EXPECT_EQ(lista.bloquear()->size(), 1u) << "the sample under way is still taken";
    EXPECT_FALSE(calor.load());
    EXPECT_FALSE(parar_prueba.load());
    EXPECT_EQ(*recuento.bloquear(), (RecuentoSensores{0, 1, 0, 0}));
}

TEST(FrecuenciaEquipo, el_muestreo_real_cada_500_ms_durante_2_s) {
    // This machine's own processor and sources on the real clock (the fixture machine only keeps
    // the host's service manager out of reach).
    Banco e;
    // Has to come after Banco, whose fixture machine brings the fake clock; with that clock left
    // in place nobody would move time on and no sample would arrive.
    nucleo::reloj::instalar(nullptr);
    std::atomic<bool> parar{false}, calor{false}, parar_prueba{false};
    std::atomic<std::uint8_t> fase{1};
    ListaMuestras lista;
    nucleo::Cerrojo<RecuentoSensores> recuento;
    // Taken before the thread starts, so the measured time can only be longer than the four
    // periods, never shorter. The first sample also comes after a full wait, hence 4 x 500 ms =
    // 2000 ms.
    const auto inicio = std::chrono::steady_clock::now();
    // The 200 degree limit keeps the heat stop out of this run.
    std::thread hilo(apoyo::en_este_contexto([&] { muestrear_frecuencia(parar, calor, lista, fase, 200.0f, parar_prueba, recuento, e.lecturas); }));
    const bool cuatro = apoyo::esperar_hasta([&] { return lista.bloquear()->size() >= 4; }, 60s);
    const auto pasado = std::chrono::steady_clock::now() - inicio;
    parar = true;
    hilo.join();
    // Checked only after the join, since leaving the test with the thread still joinable would end
    // the whole program.
    ASSERT_TRUE(cuatro);
    EXPECT_GE(pasado, 2000ms) << "four samples take four periods";
    const auto muestras = *lista.bloquear();
    const auto relojes = plataforma::equipo()->relojes();
    for (const auto& m : muestras) {
        EXPECT_EQ(m.fase, 1);
        // Core clocks are expected exactly when this machine gives both a base clock and at least
        // one current clock, the same rule the fixture cases check.
        EXPECT_EQ(m.lectura.mhz_max.has_value(), relojes.mhz_base > 0 && !relojes.mhz.empty());
        if (m.lectura.mhz_max) EXPECT_GE(*m.lectura.mhz_max, *m.lectura.mhz_media);
    }
    const auto r = *recuento.bloquear();
    EXPECT_EQ(r.con_temp + r.sin_respuesta + r.antitrampas + r.sin_temp, muestras.size()) << "one count per sample";
}

}  // namespace
