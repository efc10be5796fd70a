// The Kick sign-in through the real start-up and dispatcher, against Kick faked on loopback: the
// test plays the browser at the address the shell's opener was given.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/kick_falso.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/alertas.hpp"
#include "replay/estado.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A connection to the listener that sends `bytes` and then nothing more, as a slow or hostile
// visitor would; closed when dropped.
struct Visitante {
    int s = -1;
    // Failures are noted with EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    Visitante(std::uint16_t puerto, const std::string& bytes, bool ipv6 = false) {
        s = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int r = -1;
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(puerto);
            a.sin6_addr = in6addr_loopback;
            r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(puerto);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        EXPECT_EQ(r, 0);
        // With MSG_NOSIGNAL, a listener that has already closed makes the send fail and the check
        // report it, where SIGPIPE would end the whole test program.
        if (!bytes.empty()) EXPECT_EQ(::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // The object owns its socket, so the tests keep visitors in unique_ptr: a copy would close the
    // same descriptor twice.
    ~Visitante() { ::close(s); }
    // Everything answered until the listener closes, waiting at most `limite` for each read.
    std::string respuesta(std::chrono::milliseconds limite = 20s) {
        std::string r;
        char b[4096];
        for (;;) {
            pollfd p{s, POLLIN, 0};
            // The mark keeps a connection left open apart from one closed with no answer: only the
            // second gives an empty text.
            if (::poll(&p, 1, static_cast<int>(limite.count())) <= 0) return r + "(sin cerrar)";
            const auto n = ::recv(s, b, sizeof b, 0);
            // An orderly close (0) and a reset (-1) both count as closed.
            if (n <= 0) return r;
            r.append(b, static_cast<std::size_t>(n));
        }
    }
};

// Starts the application against the fake Kick for each test. The order of the members matters:
// the machine comes first because the data folder is asked for while the fixture is being built,
// and the application comes last because it uses all the others.
class KickArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::KickFalso kick;
    std::uint16_t puerto = apoyo::puerto_libre();
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        // Done before start-up, so the application finds the fake's addresses and the chosen port
        // from its first moment.
        for (const auto& [k, v] : kick.variables(puerto)) maquina.entorno().fijar_variable(k, v);
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // After start-up, which chooses a language of its own: the tests compare Spanish
        // sentences.
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // Ends a sign-in that a test left waiting. The check is needed because TearDown also runs
        // when SetUp failed, perhaps before the application was made.
        if (a) (void)a->llamar("replay_directo_kick_cancelar");
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // A refused command is noted as a failure and gives a null Json, so the test goes on to its
    // next check.
    Json ok(const std::string& comando) {
        auto r = a->llamar(comando);
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    Json destino_kick() {
        const Json ajustes = ok("replay_directo_ajustes");
        for (const auto& d : ajustes["destinos"])
            if (d["id"] == "kick") return d;
        return Json();
    }
};

// Follows one account from the link to the revoked token, and checks on the way that no token,
// code or stream key reaches the disk or the page in plain text.
TEST_F(KickArranque, entrar_guardar_la_clave_y_salir_por_los_comandos) {
    std::mutex m;
    int avisos = 0;
    // Declared after the mutex and the counter it uses, so it is destroyed before them. The lock
    // is there because an event may be sent from another thread.
    nucleo::Suscripcion sub([&](const std::string& n, const Json&) {
        std::lock_guard g(m);
        if (n == "replay-kick") ++avisos;
    });

    const Json e = ok("replay_directo_kick_entrar");
    EXPECT_EQ(e["estado"], "esperando");
    EXPECT_EQ(e["disponible"], true);
    EXPECT_EQ(e["quedan"], 300);
    // A copy, so its size can still be compared after the next command adds a request.
    const auto pedidas = maquina.acciones().pedidas();
    ASSERT_FALSE(pedidas.empty());
    const std::string enlace = pedidas.back().objetivo;
    EXPECT_EQ(e["enlace"], enlace);

    // The page's "open it again" reaches the opener once more; the browser then comes back.
    ok("replay_directo_kick_abrir");
    EXPECT_EQ(maquina.acciones().pedidas().size(), pedidas.size() + 1);
    // The state has to be the one in the link: a visit with another is refused.
    const auto pagina = apoyo::visitar(puerto, "/kick?code=codigo-1&state=" + apoyo::KickFalso::parametro(enlace, "state"));
    EXPECT_NE(pagina.find("Sesión iniciada con Kick"), std::string::npos) << pagina;
    // Asked repeatedly, since the browser can have its page before the status shows the account.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_kick")["usuario"] == "ana_streams"; }, 20s));
    EXPECT_EQ(ok("replay_directo_kick")["estado"], "dentro");
    EXPECT_EQ(kick.peticiones("/intercambio/token").size(), 1u);

    std::ifstream f(datos / "replayvyr_kick.json");
    std::stringstream ss;
    ss << f.rdbuf();
    for (const char* secreto : {"acceso-uno", "renovar-uno", "codigo-1"})
        EXPECT_EQ(ss.str().find(secreto), std::string::npos) << ss.str();
    {
        std::lock_guard g(m);
        EXPECT_GE(avisos, 1);
    }

    // The sign-in fetched the key a moment ago: the page's polls within 59 s fetch nothing more.
    ok("replay_directo_kick");
    ok("replay_directo_kick");
    // Takes the clock past the 59 s, so the next poll fetches again: one fetch from the sign-in
    // and one from here make the two expected.
    maquina.reloj().avanzar(60s);
    ok("replay_directo_kick");
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return kick.peticiones("/public/v1/channels").size() >= 2; }, 20s));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_kick")["error"] == ""; }, 20s));
    // An exact count, after more polls with the clock still: neither the two early polls nor the
    // waiting ones fetched anything.
    EXPECT_EQ(kick.peticiones("/public/v1/channels").size(), 2u);

    const Json d = destino_kick();
    EXPECT_EQ(d["tiene_clave"], true) << d;
    EXPECT_EQ(d["de_sesion"], true) << d;
    EXPECT_EQ(d["servidor"], "rtmps://ingest.kick.test:443/app/") << d;
    // The page learns that there is a key, never the key itself.
    EXPECT_EQ(d.dump().find("sk_us-west-2_secreta"), std::string::npos);

    const Json fuera = ok("replay_directo_kick_salir");
    EXPECT_EQ(fuera["estado"], "fuera");
    const auto revocar = kick.peticiones("/oauth/revoke");
    ASSERT_EQ(revocar.size(), 1u);
    // Kick is told to revoke the access token, and the file on this PC goes as well, so the
    // destination loses the key that came with the session.
    EXPECT_EQ(revocar[0].consulta, "token=acceso-uno&token_hint_type=access_token");
    EXPECT_FALSE(fs::exists(datos / "replayvyr_kick.json"));
    EXPECT_EQ(destino_kick()["tiene_clave"], false);
    EXPECT_EQ(destino_kick()["de_sesion"], false);
}

// Six visitors that never finish their request used to hold the real redirect 5 s each; now they
// are read beside it, and each is closed unanswered once its own 5 s pass.
// Kick refusing the code leaves the browser on a failure in the program's words, in the user's
// language, and the card says the same; a stream key Kick does not give still leaves the account in.
TEST_F(KickArranque, el_navegador_dice_lo_que_el_programa_decidio) {
    idioma::poner_idioma("en");
    // The fake now answers the exchange of the code with a 400. The browser's visit is itself
    // correct, so the failure it is shown comes from the exchange.
    kick.cambiar([](apoyo::KickFalso& k) { k.estado_token = 400; });
    Json e = ok("replay_directo_kick_entrar");
    auto pagina = apoyo::visitar(puerto, "/kick?code=c&state=" + apoyo::KickFalso::parametro(e["enlace"], "state"));
    EXPECT_EQ(pagina.find(idioma::traducir("Sesión iniciada con Kick")), std::string::npos) << pagina;
    EXPECT_NE(pagina.find(idioma::traducir("No se ha podido iniciar sesión con Kick")), std::string::npos) << pagina;
    EXPECT_NE(pagina.find("Kick did not grant access."), std::string::npos) << pagina;
    EXPECT_EQ(ok("replay_directo_kick")["error"], "Kick did not grant access.");
    EXPECT_EQ(ok("replay_directo_kick")["estado"], "fuera");
}

// Three rules of the listener in turn: at most sixteen visitors are held, each has 5 s of the fake
// clock to finish its request, and a complete redirect is answered without waiting for the others.
TEST_F(KickArranque, los_visitantes_lentos_no_retienen_la_vuelta_del_navegador) {
    ok("replay_directo_kick_entrar");
    const std::string estado = apoyo::KickFalso::parametro(maquina.acciones().pedidas().back().objetivo, "state");
    std::vector<std::unique_ptr<Visitante>> lentos;
    for (int i = 0; i < 5; ++i) lentos.push_back(std::make_unique<Visitante>(puerto, ""));
    // The sixth carries the right state but never ends its request, so its code must not be used.
    lentos.push_back(std::make_unique<Visitante>(puerto, "GET /kick?code=otro&state=" + estado));

    // Past sixteen, the oldest gives way to the newest.
    std::vector<std::unique_ptr<Visitante>> mas;
    // 6 + 11 = 17 visitors, one over the limit, so the first of the slow ones is dropped. The
    // clock has not moved, so it cannot be the deadline that closes it.
    for (int i = 0; i < 11; ++i) mas.push_back(std::make_unique<Visitante>(puerto, "G"));
    EXPECT_EQ(lentos[0]->respuesta(), "") << "closed unanswered";

    // Within their deadline the rest are still being read; past it, each is closed unanswered.
    maquina.reloj().avanzar(5s);
    EXPECT_EQ(lentos[1]->respuesta(), "");
    EXPECT_EQ(lentos[5]->respuesta(), "") << "a half-sent redirect is never taken for the whole";
    EXPECT_EQ(ok("replay_directo_kick")["estado"], "esperando");

    // Six fresh visitors with their whole 5 s ahead. The clock stands still from here, so the
    // browser can only be answered if it is read beside them.
    for (int i = 0; i < 6; ++i) mas.push_back(std::make_unique<Visitante>(puerto, ""));
    const auto pagina = apoyo::visitar(puerto, "/kick?code=codigo-1&state=" + estado);
    EXPECT_NE(pagina.find("Sesión iniciada con Kick"), std::string::npos) << pagina;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_kick")["estado"] == "dentro"; }, 20s));
    const auto intercambio = kick.peticiones("/intercambio/token");
    // A single exchange, with the browser's code: the half-sent "otro" never reached Kick.
    ASSERT_EQ(intercambio.size(), 1u);
    EXPECT_NE(intercambio[0].cuerpo.find("codigo-1"), std::string::npos);
}

// Another user on this machine cannot end the sign-in, with a refusal or a code of its own, nor
// take the browser's visit on the other loopback.
TEST_F(KickArranque, solo_el_navegador_de_este_intento_lo_termina_por_cualquiera_de_los_dos_loopbacks) {
    ok("replay_directo_kick_entrar");
    const std::string estado = apoyo::KickFalso::parametro(maquina.acciones().pedidas().back().objetivo, "state");
    // One refusal without a state and one code with a wrong state. Both get a 400, and the attempt
    // goes on waiting with no error on its card.
    for (const std::string& ajena : {std::string("/kick?error=access_denied"), std::string("/kick?code=suyo&state=otro")})
        EXPECT_TRUE(apoyo::visitar(puerto, ajena).starts_with("HTTP/1.1 400 Bad Request\r\n")) << ajena;
    EXPECT_EQ(ok("replay_directo_kick")["estado"], "esperando");
    EXPECT_EQ(ok("replay_directo_kick")["error"], "");

    // Binding to port 0 on ::1 shows whether this machine has an IPv6 loopback. Where it has none,
    // the visit goes through the usual helper, so the test still checks that the attempt survived
    // the strangers.
    const int prueba6 = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool con_ipv6 = prueba6 >= 0 && ::bind(prueba6, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (prueba6 >= 0) ::close(prueba6);
    std::string pagina;
    if (con_ipv6) {
        // Ends with the blank line that completes a request, unlike the slow visitors' texts.
        Visitante navegador(puerto, "GET /kick?code=codigo-1&state=" + estado + " HTTP/1.1\r\nHost: localhost\r\n\r\n", true);
        pagina = navegador.respuesta();
    } else {
        pagina = apoyo::visitar(puerto, "/kick?code=codigo-1&state=" + estado);
    }
    EXPECT_NE(pagina.find("Sesión iniciada con Kick"), std::string::npos) << pagina;
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ok("replay_directo_kick")["estado"] == "dentro"; }, 20s));
}

// Cancelling empties the link as well as the state, so opening it again is refused.
TEST_F(KickArranque, cancelar_deja_de_esperar_y_el_enlace_ya_no_se_abre) {
    ok("replay_directo_kick_entrar");
    const Json e = ok("replay_directo_kick_cancelar");
    EXPECT_EQ(e["estado"], "fuera");
    EXPECT_EQ(e["enlace"], "");
    const auto r = a->llamar("replay_directo_kick_abrir");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Enlace no permitido");
}

TEST_F(KickArranque, sin_servicio_de_intercambio_la_tarjeta_no_esta_disponible) {
    // Changed once the application is running, and the next command already sees it: this setting
    // is not fixed at start-up.
    maquina.entorno().fijar_variable("KESTRUN_KICK_CLIENTE", "");
    EXPECT_EQ(ok("replay_directo_kick")["disponible"], false);
    const auto r = a->llamar("replay_directo_kick_entrar");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Esta versión de Kestrun no tiene el inicio de sesión con Kick configurado.");
}

// Each call queues the next of a fixed round: a follow on Twitch, a subscription on Kick, and five
// gifts on Twitch.
TEST_F(KickArranque, probar_la_alerta_tres_veces_deja_las_tres_de_prueba_en_la_cola) {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ok("replay_directo_alerta_probar").is_null());
    // Copied while the temporary lock is held, which lasts until the end of this statement, so the
    // checks below need no lock.
    const auto cola = (*a)->grabador().cola_alertas.bloquear()->esperando;
    ASSERT_EQ(cola.size(), 3u);
    EXPECT_EQ(cola[0].plataforma, "twitch");
    EXPECT_EQ(cola[0].tipo, replay::alertas::seguidor);
    EXPECT_EQ(cola[1].plataforma, "kick");
    EXPECT_EQ(cola[1].tipo, replay::alertas::suscripcion);
    EXPECT_EQ(cola[2].plataforma, "twitch");
    EXPECT_EQ(cola[2].tipo, replay::alertas::regalo);
    EXPECT_EQ(cola[2].cantidad, 5u);
}

}  // namespace
