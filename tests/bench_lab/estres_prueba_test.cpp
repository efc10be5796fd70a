/*
 * Drives the stress-run command from the page's JSON to its stored result, with the engine, the
 * game check, the notifications and the power action replaced by doubles that record or answer
 * what a test sets. A first table checks how the options record is read. After that the fixture
 * registers the real commands on a dispatcher, and each run test gives the engine double a body,
 * calls the command and looks at the run flags, the history on disk, the emitted events and the
 * recorded calls. A run is refused until the fixture's sensor service supplies a temperature, so
 * tests that need a run call con_temperatura first. Countdowns and exit waits are stepped on a
 * fake clock where their exact length matters.
 */
#include "bench/lab/estres_prueba.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <mutex>
#include <thread>

#include "apoyo/despacho.hpp"
#include "apoyo/servicio_sensores_real.hpp"
#include "apoyo/temporal.hpp"
#include "bench/estado.hpp"
#include "hw/estado.hpp"
#include "bench/estres_fin.hpp"
#include "bench/estres_historial.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"
#include "puente/formas_comprobar.hpp"

namespace prueba_estres_prueba {

namespace fs = std::filesystem;
namespace be = bench::estres;
using bench::Estres;
using namespace std::chrono_literals;

// ---- the options record as the page sends it -------------------------------------------------

TEST(EstresOpcionesPagina, lectura) {
    // One text from the page. For a rejected text comprobar is null, because there is no record to
    // look at.
    struct Caso {
        const char* texto;
        bool valida;
        std::function<void(const be::Opciones&)> comprobar;
    } casos[] = {
        {"{}", true,
         [](const be::Opciones& o) {
             // An empty object is a valid record, so these are the defaults the page gets for
             // whatever it leaves out. No component is chosen by default, which the command
             // refuses later; reading the record does not.
             EXPECT_FALSE(o.cpu || o.ram || o.gpu || o.potencia);
             EXPECT_EQ(o.minutos, 30u);
             EXPECT_EQ(o.parar_cpu, 1u);
             EXPECT_EQ(o.parar_ram, 1u);
             EXPECT_EQ(o.parar_gpu, 1u);
             EXPECT_FALSE(o.ventiladores);
             EXPECT_EQ(o.cpu_tanda, 20u);
             EXPECT_EQ(o.cpu_hilos, "todos");
             EXPECT_EQ(o.cpu_n, 0u);
             EXPECT_EQ(o.cpu_salto, 60u);
             EXPECT_EQ(o.cpu_tipo, "todos");
             EXPECT_EQ(o.cpu_carga, "fija");
             EXPECT_EQ(o.cpu_pct, 100);
             EXPECT_EQ(o.cpu_min, 30);
             EXPECT_EQ(o.cpu_max, 100);
             EXPECT_EQ(o.ram_pct, 85);
             EXPECT_EQ(o.gpu_tipos, std::vector<std::string>{"escena"});
             EXPECT_EQ(o.gpu_res, "1440p");
             EXPECT_EQ(o.gpu_carga, "fija");
             EXPECT_EQ(o.gpu_vram, 80);
             EXPECT_FALSE(o.tope_w_cpu || o.tope_w_gpu);
             EXPECT_EQ(o.al_acabar, "nada");
             EXPECT_TRUE(o.aviso);
         }},
        {R"({"cpu":true,"minutos":1})", true,
         [](const be::Opciones& o) {
             // Comparing both records as JSON covers each serialised field at once, so a key that
             // leaked into another field would show here without naming it.
             be::Opciones esperado;
             esperado.cpu = true;
             esperado.minutos = 1;
             EXPECT_EQ(Json(o), Json(esperado));
         }},
        {R"({"ventiladores":null})", true, [](const be::Opciones& o) { EXPECT_FALSE(o.ventiladores); }},
        {R"({"ventiladores":85})", true, [](const be::Opciones& o) { EXPECT_EQ(o.ventiladores, 85); }},
        {R"({"ventiladores":300})", false, nullptr},
        {R"({"tope_w_cpu":95.5})", true, [](const be::Opciones& o) { EXPECT_EQ(o.tope_w_cpu, 95.5f); }},
        {R"({"tope_w_cpu":null,"tope_w_gpu":300})", true,
         [](const be::Opciones& o) {
             EXPECT_FALSE(o.tope_w_cpu);
             EXPECT_EQ(o.tope_w_gpu, 300.0f);
         }},
        {R"({"parar_cpu":-1})", false, nullptr},
        {R"({"cpu_tanda":20.5})", false, nullptr},
        {R"({"cpu_tanda":20.0})", false, nullptr},  // written with a point: not an integer
        {R"({"cpu_pct":256})", false, nullptr},
        {R"({"gpu_tipos":"vram"})", false, nullptr},
        {R"({"duracion":90,"ram":true})", true, [](const be::Opciones& o) { EXPECT_TRUE(o.ram); }},
        {R"({"cpu":true,"cpu":false})", false, nullptr},
        {"[true]", true,
         [](const be::Opciones& o) {
             // An array is read by position: its first value lands in cpu and the fields after it
             // keep their defaults. Moving cpu from the front of the record would change what this
             // text means.
             be::Opciones esperado;
             esperado.cpu = true;
             EXPECT_EQ(Json(o), Json(esperado));
         }},
        {"true", false, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto r = nucleo::json::registro_de_texto<be::Opciones>(c.texto);
        // A parse that should have worked prints its own message. The ASSERT leaves the whole
        // test, so later rows are not tried after a wrong verdict.
        ASSERT_EQ(static_cast<bool>(r), c.valida) << (r ? "" : r.mensaje());
        if (r && c.comprobar) c.comprobar(*r);
    }
    // A repeated key names itself.
    auto r = nucleo::json::registro_de_texto<be::Opciones>(R"({"cpu":true,"cpu":false})");
    ASSERT_FALSE(r);
    EXPECT_NE(r.mensaje().find("\"cpu\""), std::string::npos) << r.mensaje();
    // 38 values are one too many.
    EXPECT_FALSE(nucleo::json::a_registro<be::Opciones>(Json(std::vector<Json>(38, Json(nullptr)))));
}

// ---- the run -----------------------------------------------------------------------------------

class Juego final : public be::JuegoAbierto, public puente::DeArea {
public:
    Juego() : DeArea("prueba") {}
    // Atomic because the command may ask from another thread than the one that sets it.
    std::atomic<bool> abierto{false};
    bool juego_abierto() override { return abierto.load(); }
};

// The engine replaced: answers what the test gives it.
class MotorDoble final : public be::Motor, public puente::DeArea {
public:
    MotorDoble() : DeArea("prueba") {}
    // A test must set this before a run gets past the checks: calling an empty std::function
    // throws, and that would look like an engine failure.
    std::function<nucleo::Resultado<Estres>(bench::Estado&)> cuerpo;
    // Counts entries into the engine, so a refused run is proven by the count staying where it
    // was.
    std::atomic<int> veces{0};
    // True from entry until the body has returned or thrown; esperar_dentro polls it.
    std::atomic<bool> dentro{false};
    nucleo::Resultado<Estres> correr(bench::Estado& e, const hw::Hw&, const be::Opciones&) override {
        // Counted before dentro is raised, so a test that has seen dentro can already rely on the
        // count.
        ++veces;
        dentro.store(true);
        // Clears the flag from a destructor, since the body may throw and a plain store after the
        // call would then be skipped.
        struct Fuera {
            std::atomic<bool>& d;
            ~Fuera() { d.store(false); }
        } fuera{dentro};
        return cuerpo(e);
    }
};

// The smallest result the tests need. It leaves kestrun unset, so a version found in the answer or
// the history was put there by the command. The fixed default date keeps comparisons repeatable.
Estres resultado(const char* fin, std::uint64_t fecha = 1'700'000'000) {
    Estres r;
    r.fecha = fecha;
    r.fin = fin;
    r.os = "linux";
    r.cpu = bench::Parte{0, 0, 60, 0};
    return r;
}

// Keeps each notification as "title: body" instead of showing it. The mutex lets a run on another
// thread record while the test reads.
class NotificacionesGrabadas final : public plataforma::Notificaciones {
public:
    std::mutex m;
    std::vector<std::string> vistas;
    nucleo::Resultado<void> mostrar(const std::string& t, const std::string& c) override {
        std::lock_guard g(m);
        vistas.push_back(t + ": " + c);
        // Reports success, so no test here goes through a failed notification.
        return nucleo::hecho();
    }
    // Returns a copy made under the lock; a reference would be read after the lock was released.
    std::vector<std::string> todas() {
        std::lock_guard g(m);
        return vistas;
    }
};

// Stands where the machine would really be suspended or powered off, and only notes the word it
// was asked for.
class AccionGrabada final : public be::AccionEnergia, public puente::DeArea {
public:
    AccionGrabada() : DeArea("prueba") {}
    std::mutex m;
    std::vector<std::string> hechas;
    void ejecutar(std::string_view accion) override {
        std::lock_guard g(m);
        // Builds a string from the view, so the record does not depend on how long the caller's
        // text lives.
        hechas.emplace_back(accion);
    }
};

// One machine with its command dispatcher for each test. The doubles are shared pointers because
// the registered commands hold them too, and a test changes their answers after registration.
class PasarEstres : public apoyo::Despacho, public ::testing::Test {
protected:
    plataforma::prueba::Maquina maquina;
    apoyo::CarpetaTemporal tmp;
    fs::path datos = *nucleo::carpeta_datos();
    // Built from tmp, so tmp has to stay declared above it.
    fs::path socket = tmp / "s.sock";
    std::shared_ptr<bench::Estado> estado = std::make_shared<bench::Estado>();
    std::shared_ptr<hw::Estado> hw_estado = std::make_shared<hw::Estado>();
    std::shared_ptr<Juego> juego = std::make_shared<Juego>();
    std::shared_ptr<MotorDoble> motor = std::make_shared<MotorDoble>();
    std::shared_ptr<NotificacionesGrabadas> avisos = std::make_shared<NotificacionesGrabadas>();
    std::shared_ptr<AccionGrabada> energia = std::make_shared<AccionGrabada>();
    // Empty until con_temperatura runs, which lets a test start with no temperature source.
    std::optional<apoyo::ServicioEnHilo> servicio;
    puente::Conexiones conexiones;
    // Guards eventos, which the listener fills from whichever thread emits. It is a different lock
    // from the ones inside the doubles.
    std::mutex m;
    std::vector<std::pair<std::string, Json>> eventos;
    // Declared last, so it is destroyed first: its callback uses m and eventos, which must outlive
    // it.
    std::optional<nucleo::Suscripcion> oyente;

    void SetUp() override {
        fs::create_directories(datos);
        // Points the client at the path where con_temperatura later opens the service; both must
        // use the same socket.
        maquina.variable("KESTRUN_SENSORES_SOCKET", socket.string());
        maquina.gestor().pid = static_cast<plataforma::Pid>(::getpid());
        gpu_extra::olvidar_datos_sensores(*estado->lecturas);
        plataforma::fijar_notificaciones(avisos);
        // The same countdown object goes into the state, where a finished run starts it, and into
        // the shutdown commands below. It must exist before its pointer is handed to them.
        estado->apagado = std::make_shared<be::Apagado>(energia);
        be::conectar_prueba(d, conexiones, {estado, hw_estado, juego, motor, "9.9.9"});
        be::registrar_comandos_apagado(d, estado->apagado);
        oyente.emplace([this](const std::string& n, const Json& c) {
            // Other events are dropped, so tests can compare the whole list, order included.
            if (n != "estres_fin" && n != "estres_apagar") return;
            std::lock_guard g(m);
            eventos.emplace_back(n, c);
        });
    }
    // The notification sink is set through a free function and not through the fixture, so it is
    // put back here; otherwise this test's double would stay installed for the next one.
    void TearDown() override {
        estado->apagado.reset();
        plataforma::fijar_notificaciones(nullptr);
    }
    // The real sensor service on a fixture whose processor reads 60 °C.
    void con_temperatura() {
        // A small copy of the Linux hwmon tree. temp1_input is in thousandths of a degree, so
        // 60000 reads as 60 °C.
        const fs::path raiz = tmp / "maquina";
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/name", "coretemp\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_input", "60000\n");
        apoyo::escribir(raiz / "sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n");
        servicio.emplace(socket, raiz);
        gpu_extra::olvidar_datos_sensores(*estado->lecturas);  // the reading without the service is not kept
    }
    // Names in the order they arrived, which is how tests prove that the result is announced
    // before the countdown.
    std::vector<std::string> nombres_eventos() {
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (const auto& [n, c] : eventos) r.push_back(n);
        return r;
    }
    std::vector<std::string> acciones() {
        // The lock belongs to the double, because its list is written through ejecutar and not
        // through this fixture.
        std::lock_guard g(energia->m);
        return energia->hechas;
    }
    std::string rechazo(const Json& o) { return error("estres_pasar", {{"opciones", o}}); }
    // Runs a test that must succeed and also checks the answer against the declared shape of the
    // response. The call blocks until the engine body has ended.
    Json pasar(const Json& o) {
        auto r = llamar("estres_pasar", {{"opciones", o}});
        EXPECT_TRUE(r.exito) << r.error;
        // A failed call has no JSON to parse; the null value lets the caller's own expectations
        // fail and report as well.
        if (!r.exito) return Json();
        Json j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(puente::formas::comprobar_respuesta("estres_pasar", j), std::vector<std::string>{});
        return j;
    }
    // The engine runs until told to stop, then ends as cancelled.
    void motor_hasta_parar() {
        // Has no time limit of its own: a test that uses it must set parar, through cancelar or
        // the exit path, before it waits for the call's result.
        motor->cuerpo = [](bench::Estado& e) -> nucleo::Resultado<Estres> {
            while (!e.parar.load()) std::this_thread::sleep_for(2ms);
            return resultado("cancelada");
        };
    }
    void esperar_dentro() {
        // At least 2 s of polling, 2000 rounds of 1 ms, before giving up.
        for (int i = 0; i < 2000 && !motor->dentro.load(); ++i) std::this_thread::sleep_for(1ms);
        // An ASSERT inside a helper leaves just the helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(motor->dentro.load());
    }
};

TEST_F(PasarEstres, las_comprobaciones_en_su_orden) {
    // Ends at once with success, so a check that let a run through would show as a count above
    // zero instead of a hang.
    motor->cuerpo = [](bench::Estado&) -> nucleo::Resultado<Estres> { return resultado("completa"); };
    const Json cpu = {{"cpu", true}, {"minutos", 1}};
    // Without a temperature: refused, the flags untouched.
    EXPECT_EQ(rechazo(cpu),
              "Sin la temperatura del procesador no se puede vigilar el calor: activa los sensores avanzados (abajo) y "
              "vuelve a empezar.");
    EXPECT_FALSE(estado->prueba_en_curso.load());
    EXPECT_FALSE(estado->estres_en_marcha.load());

    con_temperatura();
    // From here several reasons to refuse hold at the same time, and the message shows which one
    // is looked at first. They are then removed one by one.
    juego->abierto = true;
    estado->prueba_en_curso = true;  // another benchmark runs
    EXPECT_EQ(rechazo(Json::object()), "Elige qué quieres probar") << "nothing chosen answers first";
    // A component set to false is not a choice, and an unknown key does not count as one either.
    EXPECT_EQ(rechazo({{"potencia", false}, {"duracion", 5}}), "Elige qué quieres probar");
    EXPECT_EQ(rechazo(cpu), "Cierra el juego antes de pasar la prueba") << "the game before the one-run rule";
    juego->abierto = false;
    EXPECT_EQ(rechazo(cpu), "Ya se está pasando una prueba");
    EXPECT_TRUE(estado->prueba_en_curso.load()) << "the other run keeps its flag";
    // Cleared by hand because the refused calls leave a flag they did not set.
    estado->prueba_en_curso = false;
    EXPECT_EQ(motor->veces.load(), 0);

    // A bad record starts nothing and names the argument.
    for (const Json& malo : {Json{{"ventiladores", 300}}, Json{{"cpu_tanda", 20.0}}, Json{{"parar_cpu", -1}}, Json(true)}) {
        const auto e = rechazo(malo);
        // The message must name both the argument and the command, so a bad value can be traced to
        // its call.
        EXPECT_NE(e.find("opciones"), std::string::npos) << e;
        EXPECT_NE(e.find("estres_pasar"), std::string::npos) << e;
    }
    EXPECT_EQ(motor->veces.load(), 0);
}

TEST_F(PasarEstres, una_prueba_acabada_se_guarda_anuncia_y_suspende) {
    con_temperatura();
    // Installed before the run, so the countdown that starts at its end sleeps on this clock.
    nucleo::reloj::RelojFalso reloj;
    // Written before the call: the engine body below sees 80 in the state, so the file is read
    // when the run begins.
    apoyo::escribir(datos / "bench_limites.json", R"({"cpu": 80})");
    motor->cuerpo = [this](bench::Estado& e) -> nucleo::Resultado<Estres> {
        EXPECT_TRUE(e.prueba_en_curso.load());
        EXPECT_TRUE(e.estres_en_marcha.load());
        EXPECT_EQ(e.limites_vigentes.bloquear()->cpu, 80.0f) << "the limits are loaded for the run";
        // Leaves the kind of file a running engine keeps, marked as hung. The command has to
        // remove it, or a finished run would look like one that froze.
        apoyo::escribir(datos / "estres_en_curso.json", Json(resultado("cuelgue")).dump());
        return resultado("completa");
    };
    estado->parar = true;  // a cancel left from before does not stop the new run
    const Json r = pasar({{"cpu", true}, {"minutos", 1}, {"al_acabar", "suspender"}});
    EXPECT_EQ(r["fin"], "completa");
    EXPECT_EQ(r["kestrun"], "9.9.9");
    EXPECT_FALSE(estado->parar.load());
    EXPECT_FALSE(estado->prueba_en_curso.load());
    EXPECT_FALSE(estado->estres_en_marcha.load());
    EXPECT_FALSE(fs::exists(datos / "estres_en_curso.json"));
    const auto lista = be::leer_historial();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].fin, "completa");
    EXPECT_EQ(lista[0].kestrun, "9.9.9");
    EXPECT_EQ(nombres_eventos(), (std::vector<std::string>{"estres_fin", "estres_apagar"}));
    {
        std::lock_guard g(m);
        // The event carries exactly what the caller got, so a page that only listens sees the same
        // result.
        EXPECT_EQ(eventos[0].second, r);
        EXPECT_EQ(puente::formas::comprobar_evento("estres_fin", eventos[0].second), std::vector<std::string>{});
        // The action and the seconds left before it.
        EXPECT_EQ(eventos[1].second, Json::array({"suspender", 60}));
    }
    EXPECT_EQ(avisos->todas(), std::vector<std::string>{"Prueba de estrés acabada: Estable: sin errores"});

    // 60 s on the fake clock, a 250 ms check at a time: then the suspend.
    for (int i = 0; i < 240; ++i) {
        // Waits until the countdown is really asleep for 250 ms before the clock moves; advancing
        // earlier would leave the next sleep to start late and the total would drift from 60 s.
        ASSERT_TRUE(reloj->aguardar_esperas_de(250ms, 1, 20s)) << i;
        // The last pass looks after 239 steps, at 59.75 s, so the action cannot have come early.
        EXPECT_TRUE(acciones().empty());
        reloj->avanzar(250ms);
    }
    // The action runs on the countdown's side after the last step, so it gets up to about 5 s of
    // real time to appear.
    for (int k = 0; k < 500 && acciones().empty(); ++k) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(acciones(), std::vector<std::string>{"suspender"});
}

TEST_F(PasarEstres, el_aviso_y_el_apagado_segun_como_acabo) {
    con_temperatura();
    // Shows that the switches are independent: in the heat row aviso is false and no notification
    // comes, yet the power-off countdown is still announced.
    struct Caso {
        const char* fin;
        const char* al_acabar;
        bool aviso;
        std::vector<std::string> eventos;
        std::size_t avisos;
    } casos[] = {
        {"cancelada", "apagar", true, {"estres_fin"}, 1},  // cancelled: stored and announced, never powered off
        {"completa", "nada", true, {"estres_fin"}, 1},
        {"completa", "hibernar", true, {"estres_fin"}, 1},  // only the two exact words act
        {"calor", "apagar", false, {"estres_fin", "estres_apagar"}, 0},
    };
    std::uint64_t fecha = 1'700'000'000;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.fin) + "/" + c.al_acabar);
        {
            std::lock_guard g(m);
            eventos.clear();
        }
        avisos->vistas.clear();
        // A new date for each row lets the history check tell this row's entry from those already
        // stored.
        const auto f = ++fecha;
        motor->cuerpo = [&c, f](bench::Estado&) -> nucleo::Resultado<Estres> { return resultado(c.fin, f); };
        const Json r = pasar({{"ram", true}, {"al_acabar", c.al_acabar}, {"aviso", c.aviso}});
        EXPECT_EQ(r["fin"], c.fin);
        EXPECT_EQ(nombres_eventos(), c.eventos);
        EXPECT_EQ(avisos->todas().size(), c.avisos);
        EXPECT_EQ(be::leer_historial().at(0).fecha, f);
        // Stops the countdown a row may have started, so it cannot reach its action while later
        // rows run.
        estado->apagado->no_apagar();
    }
    EXPECT_TRUE(acciones().empty());
}

TEST_F(PasarEstres, un_motor_que_falla_no_guarda_nada) {
    con_temperatura();
    // Two ways to fail: a thrown exception becomes the general message, while a returned failure
    // keeps its own text.
    struct Caso {
        std::function<nucleo::Resultado<Estres>(bench::Estado&)> cuerpo;
        std::string error;
    } casos[] = {
        {[](bench::Estado&) -> nucleo::Resultado<Estres> { throw std::runtime_error("hilo"); },
         "La prueba de estrés ha fallado"},
        {[](bench::Estado&) -> nucleo::Resultado<Estres> {
             return nucleo::fallo("Tu placa no deja mover sus ventiladores desde Kestrun");
         },
         "Tu placa no deja mover sus ventiladores desde Kestrun"},
    };
    for (auto& c : casos) {
        motor->cuerpo = [this, &c](bench::Estado& e) {
            // Written before the failure, so the error path has the in-progress file to clean up
            // too.
            apoyo::escribir(datos / "estres_en_curso.json", Json(resultado("cuelgue")).dump());
            return c.cuerpo(e);
        };
        // Power-off is asked for on purpose; a run without a result must not start it, as the
        // empty event list below shows.
        EXPECT_EQ(rechazo({{"gpu", true}, {"al_acabar", "apagar"}}), c.error);
        EXPECT_FALSE(fs::exists(datos / "estres_en_curso.json"));
        EXPECT_FALSE(estado->prueba_en_curso.load());
        EXPECT_FALSE(estado->estres_en_marcha.load());
    }
    EXPECT_TRUE(be::leer_historial().empty());
    EXPECT_TRUE(nombres_eventos().empty());
    EXPECT_TRUE(avisos->todas().empty());
    // The page's next history read finds nothing that hung.
    EXPECT_TRUE(be::historial(estado->prueba_en_curso).empty());
}

TEST_F(PasarEstres, el_historial_leido_al_acabar_no_toma_la_prueba_por_colgada) {
    con_temperatura();
    std::atomic<bool> fin{false};
    std::atomic<int> cuelgues{0};
    // The page polls the history while the runs end.
    std::jthread lector([&] {
        // Reads without pause to hit the short gap between the end of a run and the removal of its
        // file.
        while (!fin.load()) {
            for (const auto& e : be::historial(estado->prueba_en_curso))
                if (e.fin == "cuelgue") ++cuelgues;
        }
    });
    for (int i = 0; i < 30; ++i) {
        // Odd rounds throw and even ones finish, 15 of each, so both ways out are raced against
        // the reader. The file and the result carry different dates, so they cannot pass for the
        // same entry.
        motor->cuerpo = [this, i](bench::Estado&) -> nucleo::Resultado<Estres> {
            apoyo::escribir(datos / "estres_en_curso.json", Json(resultado("cuelgue", 1'600'000'000 + i)).dump());
            if (i % 2) throw std::runtime_error("hilo");
            return resultado("completa", 1'700'000'000 + i);
        };
        // The answer is ignored because half of these calls fail by design.
        llamar("estres_pasar", {{"opciones", {{"cpu", true}}}});
    }
    // Must be set before the join, since the reader's loop has no other way to end.
    fin = true;
    lector.join();
    EXPECT_EQ(cuelgues.load(), 0);
    for (const auto& e : be::historial(estado->prueba_en_curso)) EXPECT_NE(e.fin, "cuelgue");
}

TEST_F(PasarEstres, una_segunda_prueba_no_toca_la_primera) {
    con_temperatura();
    motor_hasta_parar();
    auto primera = std::async(std::launch::async, [&] { return llamar("estres_pasar", {{"opciones", {{"cpu", true}}}}); });
    // Without this wait the second call could arrive first and take the run for itself.
    esperar_dentro();
    EXPECT_EQ(rechazo({{"cpu", true}}), "Ya se está pasando una prueba");
    EXPECT_TRUE(estado->prueba_en_curso.load());
    EXPECT_TRUE(estado->estres_en_marcha.load());
    EXPECT_EQ(motor->veces.load(), 1);
    // Has to come before get: the first engine body ends only when parar is set.
    estado->cancelar();
    const auto r = primera.get();
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(nucleo::json::analizar(r.json)->at("fin"), "cancelada");
}

TEST_F(PasarEstres, cerrar_durante_la_prueba_la_guarda_sin_aviso_ni_apagado) {
    nucleo::reloj::instalar(nullptr);  // the exit's wait runs on real time, as the engine does
    con_temperatura();
    motor_hasta_parar();
    auto prueba = std::async(std::launch::async, [&] {
        return llamar("estres_pasar", {{"opciones", {{"cpu", true}, {"al_acabar", "apagar"}, {"aviso", true}}}});
    });
    esperar_dentro();
    const auto antes = std::chrono::steady_clock::now();
    // Returns once the run has ended, so the flag can be checked straight after it. Taking less
    // than 5 s shows that it saw the engine stop and did not run out its limit.
    be::parar_al_salir(*estado);
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 5s);
    EXPECT_FALSE(estado->estres_en_marcha.load());
    const auto r = prueba.get();
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(be::leer_historial().size(), 1u);
    // Power-off and notification were both asked for, yet closing leaves just the stored result
    // and its event.
    EXPECT_EQ(nombres_eventos(), std::vector<std::string>{"estres_fin"});
    EXPECT_TRUE(avisos->todas().empty());
    EXPECT_TRUE(acciones().empty());
}

TEST_F(PasarEstres, cerrar_sin_prueba_no_espera_y_cancela_la_cuenta_atras) {
    nucleo::reloj::RelojFalso reloj;
    estado->apagado->apagar_al_acabar("apagar");
    // Makes sure a countdown is really pending, so the silence below comes from the cancel.
    ASSERT_TRUE(reloj->aguardar_esperas_de(250ms, 1, 20s));
    be::parar_al_salir(*estado);
    EXPECT_EQ(reloj->dormido(), 0ms) << "no test: no wait";
    // 300 steps of 250 ms are 75 s, well past the 60 s the countdown would have needed. The 1 ms
    // of real time in each step lets its thread run if it were still alive.
    for (int i = 0; i < 300; ++i) {
        reloj->avanzar(250ms);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(acciones().empty());
}

TEST_F(PasarEstres, un_motor_que_no_para_retiene_la_salida_5_s) {
    nucleo::reloj::RelojFalso reloj;
    // Set by hand with no engine behind it, so nothing ever lowers it and the exit has to reach
    // its limit.
    estado->estres_en_marcha = true;  // a run whose engine never sees the stop
    be::parar_al_salir(*estado);
    // The wait is counted on the fake clock, so the limit is checked exactly and the test itself
    // does not take 5 s.
    EXPECT_EQ(reloj->dormido(), 5000ms);
    EXPECT_TRUE(estado->parar.load());
    EXPECT_TRUE(estado->parada_por_salida.load());
    estado->estres_en_marcha = false;
}

}  // namespace prueba_estres_prueba
