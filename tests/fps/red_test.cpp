// The network speed test against a loopback HTTPS service, its phases on the fake clock.
#include "fps/red.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <thread>

#include "apoyo/escucha.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_velocidad.hpp"
#include "apoyo/temporal.hpp"
#include "hw/estado.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_red {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Muestras = std::vector<std::pair<double, std::uint64_t>>;

// Checks the speed test at two levels: its arithmetic on hand-made numbers, and whole measurements
// against a loopback server. In the second, the measurement runs on its own thread through en_hilo
// and sleeps in 250 ms ticks of a fake clock, which the test thread advances through conducir. A
// test can therefore start a measurement, wait until it sleeps, change a flag or a stub, drive
// further ticks and read the outcome from the future. Data touched from both threads is either
// atomic or kept under a mutex.
TEST(RedReglas, mediana_del_ping) {
    struct Caso {
        const char* que;
        std::vector<std::optional<float>> sondeos;
        std::optional<float> esperado;
    };
    // The first successful probe is dropped, the rest are sorted and the middle one is rounded to
    // one decimal. For 1, 40, 18.24 and 19.96 the 1 goes, 19.96 is the middle of the three left,
    // and the result is 20.0. With two left, index 2 / 2 = 1 picks the upper one.
    const Caso casos[] = {
        {"two kept: the upper one", {5.0f, 20.0f, 30.0f}, 30.0f},
        {"three kept, one decimal", {1.0f, 40.0f, 18.24f, 19.96f}, 20.0f},
        {"failed probes are skipped, the first success is a warm-up", {std::nullopt, 99.0f, std::nullopt, 12.34f}, 12.3f},
        {"only the warm-up", {7.0f}, std::nullopt},
        {"none succeeded", {std::nullopt, std::nullopt}, std::nullopt},
    };
    // The comparison is exact, so the rounded value must be the same float as the literal, and an
    // empty optional matches an empty optional alone.
    for (const auto& c : casos) EXPECT_EQ(red::mediana_ping(c.sondeos), c.esperado) << c.que;
}

TEST(RedReglas, tasa_y_resultado_de_una_fase) {
    // 1 MB per second: 8 Mbps.
    Muestras constante{{0.0, 0}};
    // Forty samples 0.25 s apart, 250,000 bytes more in each, cover 10 s at a steady rate.
    for (int i = 1; i <= 40; ++i) constante.emplace_back(i * 0.25, static_cast<std::uint64_t>(i) * 250'000);
    EXPECT_FLOAT_EQ(red::tasa_actual(constante), 8.0f);
    // With the first 2.5 s left out, 7,500,000 bytes over 7.5 s still make 1,000,000 bytes per
    // second, which times eight is 8 Mbps.
    EXPECT_FLOAT_EQ(*red::resultado_fase(constante), 8.0f);
    // Before a full second the window starts at (0, 0).
    EXPECT_FLOAT_EQ(red::tasa_actual({{0.0, 0}, {0.25, 125'000}, {0.5, 250'000}}), 4.0f);
    // A single sample spans no time, so the rate must come out as 0 and not as a division by zero.
    EXPECT_FLOAT_EQ(red::tasa_actual({{0.0, 0}}), 0.0f);

    // The first 2.5 s do not count: a burst there, then nothing.
    Muestras rafaga{{0.0, 0}};
    // The counter reaches 10,000 bytes at i = 10, which is 2.5 s, and stays there. The part that
    // counts has moved nothing, and that has to be an error, not a result of 0 Mbps.
    for (int i = 1; i <= 40; ++i) rafaga.emplace_back(i * 0.25, i <= 10 ? static_cast<std::uint64_t>(i) * 1000 : 10'000);
    auto r = red::resultado_fase(rafaga);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "No se ha podido medir: comprueba tu conexión");
    // Without a sample past 2.5 s the whole phase counts.
    EXPECT_FLOAT_EQ(*red::resultado_fase({{0.0, 0}, {1.0, 1'000'000}, {2.0, 2'000'000}}), 8.0f);
}

TEST(RedReglas, sondeo_de_conexion) {
    std::uint16_t abierto = 0;
    // The helper puts the port it listens on in abierto, which the probes below then use.
    const int fd = apoyo::escuchar_en_loopback(abierto, "sondeo");
    auto t = red::tiempo_conexion("127.0.0.1", abierto);
    ASSERT_TRUE(t);
    // A loopback connection can be quick enough to read as zero, so zero is accepted.
    EXPECT_GE(*t, 0.0f);
    ::close(fd);
    // The same port once nothing listens: refused, no time.
    EXPECT_FALSE(red::tiempo_conexion("127.0.0.1", abierto));
    // Text that is not an address gives no time, just as a refused connection does.
    EXPECT_FALSE(red::tiempo_conexion("no es una dirección", 443));
}

// A list of running games that a test can change while the measurement reads it from another
// thread. Both sides must hold m.
class JuegosFijos final : public fps::JuegosAbiertos {
public:
    std::vector<std::string> juegos_en_marcha() override {
        std::lock_guard g(m);
        // The list is copied into the return value before the guard lets go of the mutex, so the
        // caller never reads the shared vector.
        return lista;
    }
    std::mutex m;
    std::vector<std::string> lista;
};
class PruebaFija final : public fps::PruebaEnCurso {
public:
    bool prueba_en_curso() override { return activa; }
    // Atomic because the test thread sets it and the code under test may read it from another one.
    std::atomic<bool> activa{false};
};
class DirectoFijo final : public fps::Directo {
public:
    bool directo_activo() override { return activo; }
    std::atomic<bool> activo{false};
};

class Red : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<nucleo::Contexto> contexto = nucleo::Contexto::crear();
    // Built from contexto, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    nucleo::Ambito ambito{contexto};
    apoyo::ServidorVelocidad servidor;
    std::shared_ptr<JuegosFijos> juegos = std::make_shared<JuegosFijos>();
    std::shared_ptr<PruebaFija> prueba = std::make_shared<PruebaFija>();
    std::shared_ptr<DirectoFijo> directo = std::make_shared<DirectoFijo>();
    std::shared_ptr<hw::Estado> hw_estado = std::make_shared<hw::Estado>();
    std::shared_ptr<red::Estado> estado;  // this application's test, set up by conectar
    std::mutex m;
    // Filled by the subscription's callback and guarded by m; tests read it through eventos.
    std::vector<Json> progreso;
    // Optional so that SetUp can create it and TearDown can end it before the list and the mutex
    // its callback uses are destroyed.
    std::optional<nucleo::Suscripcion> sub;

    void SetUp() override {
        estado = red::conectar({"127.0.0.1", servidor.puerto(), "/__down?bytes=", "/__up", servidor.ca().string()},
                               {hw_estado, juegos, prueba, directo});
        sub.emplace([this](const std::string& n, const Json& c) {
            // Other events are dropped here, so positions and sizes in the list count progress
            // events alone.
            if (n != "red_progreso") return;
            std::lock_guard g(m);
            progreso.push_back(c);
        });
    }
    void TearDown() override { sub.reset(); }

    fs::path hw_json() { return *nucleo::ruta_datos("hw.json"); }

    // Puts a hardware profile on disk, without which the full test refuses to start. Its one
    // monitor carries the code that the panel change in the first full test looks up, so the two
    // must stay equal.
    void con_perfil() {
        hw::Hw h;
        h.cpu_modelo = "CPU de prueba";
        hw::Monitor mon;
        mon.codigo = "GSM5BBF";
        mon.principal = true;
        h.monitores.push_back(mon);
        fs::create_directories(hw_json().parent_path());
        apoyo::escribir(hw_json(), hw::texto_hw(h));
    }

    std::vector<Json> eventos() {
        // Returns a copy made under the lock, which the caller can walk without holding it.
        std::lock_guard g(m);
        return progreso;
    }

    // Runs `f` on its own thread, in this test's context.
    template <class F>
    auto en_hilo(F f) {
        // launch::async forces a real thread; a deferred call would run inside get(), with nobody
        // left to advance the clock. The scope is opened on the new thread before f runs, so f
        // finds this fixture's context there. f is captured by copy and may outlive the caller's
        // lambda.
        return std::async(std::launch::async, [this, f] {
            nucleo::Ambito a(contexto);
            return f();
        });
    }

    // Moves the sampler through `ticks` ticks (by default until `fin` is ready), each once the
    // service has moved more bytes when `con_datos`.
    template <class T>
    void conducir(std::future<T>& fin, int ticks = 1000, bool con_datos = true) {
        // hechos counts ticks really made, while intentos bounds the loop, so a measurement that
        // neither sleeps nor ends cannot hang the test here.
        for (int hechos = 0, intentos = 0; hechos < ticks && intentos < 3000; ++intentos) {
            if (fin.wait_for(0s) == std::future_status::ready) return;
            // The clock may move only once the sampler is asleep, or the tick would pass unseen.
            // After 100 ms without a sleeper the loop goes round again, to find out whether the
            // measurement has ended.
            if (!maquina.reloj().aguardar_esperas_de(250ms, 1, 100ms)) continue;
            if (con_datos) {
                const auto antes = servidor.bajados() + servidor.subidos();
                // The outcome is ignored: if no new bytes come within 2 s, the tick is made all
                // the same.
                apoyo::esperar_hasta([&] { return servidor.bajados() + servidor.subidos() > antes; }, 2s);
            }
            maquina.reloj().avanzar(250ms);
            ++hechos;
        }
    }
};

TEST_F(Red, prueba_completa_guarda_las_cifras_y_anuncia_su_avance) {
    con_perfil();
    auto fin = en_hilo([this] { return red::medir_velocidad(*estado); });
    // A panel type set while the test runs is not lost when the test writes its figures.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1));
    (void)hw::cambiar_panel(*hw_estado, "GSM5BBF", "OLED");
    conducir(fin);
    auto r = fin.get();
    ASSERT_TRUE(r) << r.error().mensaje;
    ASSERT_TRUE(r->red_bajada_mbps);
    ASSERT_TRUE(r->red_subida_mbps);
    EXPECT_GT(*r->red_bajada_mbps, 0.0f);
    EXPECT_GT(*r->red_subida_mbps, 0.0f);
    ASSERT_TRUE(r->red_ping_ms);
    EXPECT_EQ(r->red_fecha, static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()));

    auto guardado = *nucleo::json::analizar(apoyo::leer(hw_json()));
    // Passing the result through Json gives both sides the same conversion from float, so they can
    // be compared for equality.
    EXPECT_EQ(guardado["red_bajada_mbps"], Json(*r)["red_bajada_mbps"]);
    EXPECT_EQ(guardado["red_subida_mbps"], Json(*r)["red_subida_mbps"]);
    EXPECT_EQ(guardado["pantalla_panel"], "OLED");
    EXPECT_EQ(guardado["monitores"][0]["panel"], "OLED");

    auto ev = eventos();
    ASSERT_GE(ev.size(), 3u);
    // The whole text is compared, which also fixes the order of the keys and the use of null for
    // figures not measured yet.
    EXPECT_EQ(nucleo::json::escribir(ev.front()),
              R"({"fase":"ping","mbps":0.0,"avance":0.0,"ping":null,"bajada":null,"subida":null})");
    EXPECT_EQ(ev.back()["fase"], "fin");
    EXPECT_EQ(ev.back()["avance"], 1.0);
    EXPECT_EQ(ev.back()["bajada"], Json(*r)["red_bajada_mbps"]);
    EXPECT_EQ(ev.back()["subida"], Json(*r)["red_subida_mbps"]);
    // The download moves the bar from 0.05 to 0.5, the upload from 0.5 to 1, never back.
    double antes = 0;
    std::size_t bajadas = 0, subidas = 0;
    // Skips the opening ping event and the closing fin event, which are checked above. Writing i +
    // 1 < size avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < ev.size(); ++i) {
        const double a = ev[i]["avance"].get<double>();
        EXPECT_GE(a, antes) << i;
        antes = a;
        if (ev[i]["fase"] == "bajada") {
            ++bajadas;
            EXPECT_GT(a, 0.05);
            EXPECT_LE(a, 0.5);
            EXPECT_TRUE(ev[i]["bajada"].is_null());
        } else {
            ASSERT_EQ(ev[i]["fase"], "subida") << i;
            ++subidas;
            EXPECT_GT(a, 0.5);
            EXPECT_EQ(ev[i]["bajada"], Json(*r)["red_bajada_mbps"]);
        }
    }
    EXPECT_EQ(bajadas, 40u);  // 10 s of 250 ms ticks
    EXPECT_EQ(subidas, 40u);
    EXPECT_FALSE(estado->midiendo.load());
}

TEST_F(Red, una_segunda_prueba_se_rechaza_sin_estorbar_a_la_primera) {
    con_perfil();
    auto fin = en_hilo([this] { return red::medir_velocidad(*estado); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1));
    // Called straight on the test thread: it returns only because the refusal comes before any
    // wait on the fake clock, which nobody would be advancing.
    auto otra = red::medir_velocidad(*estado);
    ASSERT_FALSE(otra);
    EXPECT_EQ(otra.error().mensaje, "Ya se está midiendo la velocidad");
    auto subida = red::medir_subida(*estado);
    ASSERT_FALSE(subida);
    EXPECT_EQ(subida.error().mensaje, "Ya se está midiendo la velocidad");
    conducir(fin);
    // The two refusals must leave the first measurement's busy mark alone, or it would not finish
    // normally.
    EXPECT_TRUE(fin.get());
    // And the reverse: a full test during an upload measurement.
    auto sola = en_hilo([this] { return red::medir_subida(*estado); });
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1));
    auto completa = red::medir_velocidad(*estado);
    ASSERT_FALSE(completa);
    EXPECT_EQ(completa.error().mensaje, "Ya se está midiendo la velocidad");
    conducir(sola);
    auto s = sola.get();
    ASSERT_TRUE(s) << s.error().mensaje;
    EXPECT_GT(*s, 0.0);
}

TEST_F(Red, parar_termina_en_el_siguiente_tick_sin_guardar) {
    con_perfil();
    const std::string antes = apoyo::leer(hw_json());
    auto fin = en_hilo([this] { return red::medir_velocidad(*estado); });
    conducir(fin, 8);  // two seconds into the download
    // Waits until the sampler sleeps again, so that exactly one tick lies between setting the flag
    // and the expected end.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(250ms, 1));
    estado->parar = true;  // what red_parar does
    maquina.reloj().avanzar(250ms);
    // A limit in real time, so a measurement that ignores the flag fails the test and does not
    // block in get().
    ASSERT_EQ(fin.wait_for(60s), std::future_status::ready);
    auto r = fin.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "Prueba parada");
    EXPECT_EQ(apoyo::leer(hw_json()), antes);
    EXPECT_FALSE(estado->midiendo.load());
}

TEST_F(Red, un_juego_que_empieza_durante_la_bajada_la_para) {
    con_perfil();
    auto fin = en_hilo([this] { return red::medir_velocidad(*estado); });
    conducir(fin, 5);
    {
        // The lock ends with this block, before the clock is driven, because the sampler takes the
        // same mutex when it asks for the running games.
        std::lock_guard g(juegos->m);
        juegos->lista = {"steam_570"};
    }
    // Checked about once a second: within four ticks.
    conducir(fin, 4);
    ASSERT_EQ(fin.wait_for(60s), std::future_status::ready);
    auto r = fin.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "Prueba parada");
}

TEST_F(Red, rechazos_al_empezar) {
    struct Caso {
        const char* que;
        bool perfil, juego, prueba, directo, solo_subida;
        const char* error;
    };
    const Caso casos[] = {
        {"no profile yet", false, false, false, false, false, "Aún no se ha mirado el hardware"},
        {"a game runs", true, true, false, false, false, "Cierra el juego para medir la velocidad (así no le quita conexión)"},
        {"a benchmark runs", true, false, true, false, false, "Cierra el juego para medir la velocidad (así no le quita conexión)"},
        {"upload alone while a game runs", false, true, false, false, true, "Cierra el juego para medir la velocidad (así no le quita conexión)"},
        {"upload alone while streaming", false, false, false, true, true, "Para el directo antes de medir la subida."},
    };
    for (const auto& c : casos) {
        std::error_code ec;
        fs::remove(hw_json(), ec);
        // The profile held in memory is cleared along with the file, so that no case can start
        // with the profile of the one before.
        hw::bloquear_hw(*hw_estado)->reset();
        if (c.perfil) con_perfil();
        {
            std::lock_guard g(juegos->m);
            juegos->lista = c.juego ? std::vector<std::string>{"steam_1"} : std::vector<std::string>{};
        }
        prueba->activa = c.prueba;
        directo->activo = c.directo;
        // The message is copied into error before the temporary result is destroyed at the end of
        // the statement.
        const std::string error = c.solo_subida ? red::medir_subida(*estado).error().mensaje : red::medir_velocidad(*estado).error().mensaje;
        EXPECT_EQ(error, c.error) << c.que;
        EXPECT_FALSE(estado->midiendo.load()) << c.que;
    }
}

TEST_F(Red, sin_servicio_al_que_llegar) {
    con_perfil();
    estado = red::conectar({"", 443, "/__down?bytes=", "/__up", ""}, {hw_estado, juegos, prueba, directo});
    auto r = red::medir_velocidad(*estado);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "Sin conexión a internet");
    auto ev = eventos();
    // The ping phase is announced before the failure is known, and no download or closing event
    // follows it.
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0]["fase"], "ping");
}

TEST_F(Red, una_bajada_que_no_mueve_datos_no_mide) {
    con_perfil();
    servidor.estancar_bajadas();
    auto fin = en_hilo([this] { return red::medir_velocidad(*estado); });
    // Passing false skips the wait for new bytes, which would cost up to 2 s of real time per tick
    // while downloads are stalled.
    conducir(fin, 1000, false);
    auto r = fin.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "No se ha podido medir: comprueba tu conexión");
    EXPECT_EQ(servidor.subidos(), 0u);  // the upload never started
}

TEST_F(Red, un_servicio_que_falla_agota_sus_intentos_y_no_mide) {
    con_perfil();
    servidor.fallar(true);
    auto fin = en_hilo([this] { return red::medir_velocidad(*estado); });
    // Each worker stops at its first failure once 50 were counted.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return servidor.peticiones() >= 50; }));
    // Read before the clock is driven, so the bound is checked both for the failures so far and
    // for the total at the end.
    const auto hechas = servidor.peticiones();
    conducir(fin, 1000, false);
    auto r = fin.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, "No se ha podido medir: comprueba tu conexión");
    // When the fiftieth failure is counted, each worker may still have one request under way,
    // hence the margin of one per worker.
    EXPECT_LE(hechas, 50u + red::kHilosPorFase);
    EXPECT_LE(servidor.peticiones(), 50u + red::kHilosPorFase);
}

}  // namespace prueba_red
