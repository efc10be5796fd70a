// Linking an account through the browser: the listener and its answers over real sockets, the
// authorisation address, the ports, the deadline and the cancellation on the fake clock, PKCE
// checked by the fake token endpoint; and the revocation of a removed token.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <atomic>
#include <future>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"

#include "apoyo/navegador_falso.hpp"
#include "maquina.hpp"
#include "nube/oauth.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/red.hpp"
#include "nucleo/http.hpp"
#include "nucleo/utf8.hpp"

namespace prueba_nube {
namespace {

using namespace std::chrono_literals;
using Paso = apoyo::NavegadorFalso::Paso;
namespace oauth = nube::oauth;

// Runs a whole sign-in against the fake cloud set up by Maquina. A test builds a NavegadorFalso
// with a list of steps and passes it to intentar, which installs it as the system's browser and
// blocks until the attempt ends. Tests that must act while the attempt waits call intentar on a
// second thread.
class Oauth : public Maquina {
protected:
    // The installed actions come from a NavegadorFalso local to the test body, which is gone by
    // now, so they are taken out before the base class takes down the rest.
    void TearDown() override {
        plataforma::fijar_acciones(nullptr);
        Maquina::TearDown();
    }
    // Both hooks must be in place before iniciar_sesion is called, since it opens the browser and
    // returns only when the attempt is over. The Paso::cancelar step reaches oauth::cancelar
    // through al_cancelar, with the same cancel object the attempt waits on.
    nucleo::Resultado<Token> intentar(Proveedor p, apoyo::NavegadorFalso& n) {
        n.al_cancelar = [this] { oauth::cancelar(propio->cancelar_conexion); };
        plataforma::fijar_acciones(n.acciones());
        return oauth::iniciar_sesion(p, propio->cancelar_conexion);
    }
};

// Binds the IPv6 loopback with the port left at zero, so the system picks a free one and a busy
// port cannot make it fail. False means no IPv6 socket could be made or ::1 is not available here;
// tests then leave out their IPv6 part.
bool hay_ipv6() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    const bool si = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return si;
}

// Tells whether something listens on the loopback port, over the one address family asked for. A
// loopback port without a listener refuses at once, so the blocking connect does not hold up the
// test.
bool acepta_conexion(int puerto, bool v6) {
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    bool si;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<std::uint16_t>(puerto));
        a.sin6_addr = in6addr_loopback;
        si = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(puerto));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        si = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ::close(fd);
    return si;
}

// The first line of an answer, without its line end. An empty answer gives "", because find
// returns npos and substr then takes the whole empty string; the cases use "" for a visit that was
// never answered.
std::string estado_http(const std::string& respuesta) { return respuesta.substr(0, respuesta.find("\r\n")); }

// Each case is a list of browser steps, with the error the user gets and the status line each
// visit gets. Only a visit carrying this attempt's state may end the wait, with a code or an
// error; the icon, a foreign state and the xcode visit are answered and the wait goes on.
TEST_F(Oauth, cada_visita_del_navegador_recibe_su_pagina_y_solo_el_estado_propio_termina) {
    struct Caso {
        const char* nombre;
        std::vector<Paso> pasos;
        std::string error;                  // empty: a token comes back
        std::vector<std::string> estados;  // the status line of each answer
    };
    // The three answers the listener can give here: 200 for its own pages, 404 for the site icon,
    // 400 for a state that belongs to another attempt.
    const std::string ok = "HTTP/1.1 200 OK", no = "HTTP/1.1 404 Not Found", ajeno = "HTTP/1.1 400 Bad Request";
    std::vector<Caso> casos = {
        {"the redirect", {Paso::codigo}, "", {ok}},
        {"the site icon first", {Paso::icono, Paso::codigo}, "", {no, ok}},
        {"another attempt's state first", {Paso::estado_ajeno, Paso::codigo}, "", {ajeno, ok}},
        {"xcode without a code first", {Paso::xcode, Paso::codigo}, "", {ok, ok}},
        {"state twice: the last counts", {Paso::estado_doble}, "", {ok}},
        {"refused with a description", {Paso::error}, "Google Drive no autorizó la conexión: El usuario dijo que no!", {ok}},
        {"refused without one", {Paso::error_sin_detalle}, "Google Drive no autorizó la conexión: access_denied", {ok}},
        {"another attempt's error is not this one's", {Paso::estado_ajeno, Paso::error_sin_detalle}, "Google Drive no autorizó la conexión: access_denied", {ajeno, ok}},
        {"cancelled while waiting", {Paso::cancelar}, "Conexión cancelada.", {}},
        // The flag is looked at before the next visit is taken.
        {"cancelled with a visit waiting", {Paso::icono, Paso::cancelar}, "Conexión cancelada.", {""}},
    };
    // Added only where ::1 can be bound; elsewhere the visit could not be made and the case would
    // fail for a reason outside the code under test.
    if (hay_ipv6()) casos.push_back({"the redirect over IPv6", {Paso::codigo_ipv6}, "", {ok}});
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one fake cloud, and each expects exactly one exchange or none, so
        // requests of the case before must not be counted.
        nube.vaciar();
        apoyo::NavegadorFalso navegador(nube, "google", c.pasos);
        // The fake clock's total of sleeps runs on across the cases, so the check below uses the
        // difference.
        const auto dormido = reloj->dormido();
        auto t = intentar(Proveedor::google, navegador);
        if (c.error.empty()) {
            ASSERT_TRUE(t) << t.mensaje();
            EXPECT_EQ(t->proveedor, Proveedor::google);
            EXPECT_EQ(t->acceso, nube.accesos("google").at(0));
            auto canje = nube.peticiones("/token");
            ASSERT_EQ(canje.size(), 1u);
            // OAuth requires the exchange to repeat the redirect address of the authorisation
            // request. The browser's copy is already decoded, so it is encoded again before it is
            // looked for in the form body.
            EXPECT_NE(canje[0].cuerpo.find("redirect_uri=" + nucleo::http::codificar(navegador.consulta()["redirect_uri"])),
                      std::string::npos)
                << canje[0].cuerpo;
        } else {
            // A refusal or a cancel must stop before the token endpoint: the message is compared
            // whole, and no request to /token may have been made.
            ASSERT_FALSE(t);
            EXPECT_EQ(t.mensaje(), c.error);
            EXPECT_TRUE(nube.peticiones("/token").empty()) << "nothing is exchanged";
        }
        EXPECT_EQ(reloj->dormido() - dormido, 0ms) << "every visit was handled without a pause";
        auto respuestas = navegador.respuestas();
        ASSERT_EQ(respuestas.size(), c.estados.size());
        for (std::size_t i = 0; i < respuestas.size(); ++i) {
            EXPECT_EQ(estado_http(respuestas[i]), c.estados[i]) << respuestas[i];
            // The 404 carries no page and has to say so with a zero length, so that the browser
            // knows the answer is complete.
            if (c.estados[i] == no) EXPECT_NE(respuestas[i].find("Content-Length: 0\r\n"), std::string::npos);
        }
    }
}

// A visit with another attempt's state, or with none, is told so on a page of its own, is never
// given the "connected" page, and the real redirect after it still links the account.
TEST_F(Oauth, un_estado_ajeno_o_ausente_recibe_su_pagina_y_la_espera_sigue) {
    apoyo::NavegadorFalso navegador(nube, "onedrive", {Paso::estado_ajeno, Paso::sin_estado, Paso::codigo});
    auto t = intentar(Proveedor::onedrive, navegador);
    ASSERT_TRUE(t) << t.mensaje();
    auto respuestas = navegador.respuestas();
    ASSERT_EQ(respuestas.size(), 3u);
    // Visits 0 and 1 are the foreign state and the missing one; both must get the same page.
    for (int i : {0, 1}) {
        EXPECT_EQ(estado_http(respuestas[i]), "HTTP/1.1 400 Bad Request") << respuestas[i];
        EXPECT_NE(respuestas[i].find("<h2 style='color:#ff9000'>No se pudo conectar OneDrive</h2><p>Este enlace no es el "
                                     "del inicio de sesión que espera Vornelle Kestrun."),
                  std::string::npos)
            << respuestas[i];
        // The failure page says "conectar", which does not contain "conectado", so this search
        // finds only the success wording.
        EXPECT_EQ(respuestas[i].find("conectado"), std::string::npos);
    }
    EXPECT_EQ(estado_http(respuestas[2]), "HTTP/1.1 200 OK");
}

// Another local user sends a request a byte at a time to the redirect port before the browser
// comes: the real redirect is still taken at once, and so is a cancel.
TEST_F(Oauth, un_visitante_lento_no_retiene_la_redireccion_ni_cancelar) {
    // A visitor on a thread of its own that never finishes its request line. The atomics are its
    // only link with the test: dentro tells that it has begun to send, parar ends its loop, and
    // the destructor joins the thread, so it cannot outlive the flags it reads.
    struct Goteo {
        std::atomic<bool> parar{false};
        std::atomic<bool> dentro{false};
        std::thread hilo;
        void empezar(int puerto) {
            hilo = std::thread([this, puerto] {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_port = htons(static_cast<std::uint16_t>(puerto));
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // The pointer walks along the text and stays on the last character, so after
                // "HTTP/1.1" it goes on sending "1" and a line end never comes. MSG_NOSIGNAL keeps
                // a listener that has closed the connection from ending the test process with
                // SIGPIPE. If the connection fails, dentro stays false and the opener gives up.
                if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    for (const char* c = "GET /?code=x&state=y HTTP/1.1"; !parar; c = *(c + 1) ? c + 1 : c) {
                        (void)::send(fd, c, 1, MSG_NOSIGNAL);
                        dentro = true;
                        std::this_thread::sleep_for(200ms);  // the attack's own pace
                    }
                ::close(fd);
            });
        }
        ~Goteo() {
            parar = true;
            if (hilo.joinable()) hilo.join();
        }
    };
    // The opener starts the slow visitor first, then lets the browser do its steps.
    class Abridor final : public plataforma::Acciones {
    public:
        Abridor(Goteo& g, std::shared_ptr<plataforma::Acciones> n) : g_(g), n_(std::move(n)) {}
        nucleo::Resultado<void> abrir(std::string_view url) override {
            const std::string u(url);
            // The port is read from the encoded address: the text searched for is 38 characters
            // long, so the digits start at r + 38, and atoi stops at the first character that is
            // not a digit.
            const auto r = u.find("redirect_uri=http%3A%2F%2Flocalhost%3A");
            g_.empezar(std::atoi(u.c_str() + r + 38));
            // The browser's own visit waits until the slow one is connected and sending. Otherwise
            // the redirect could arrive first and the test would pass without any slow visitor in
            // the way.
            if (!apoyo::esperar_hasta([&] { return g_.dentro.load(); }, 30s)) return nucleo::fallo("no slow visitor");
            return n_->abrir(url);
        }
        nucleo::Resultado<void> mostrar_en_carpeta(const plataforma::fs::path&) override { return nucleo::fallo("no"); }
        nucleo::Resultado<void> a_la_papelera(const plataforma::fs::path&) override { return nucleo::fallo("no"); }

    private:
        // Borrowed: the Goteo belongs to the loop body below and is alive while the attempt calls
        // abrir. The fake browser's actions are shared instead, so they last as long as this
        // opener.
        Goteo& g_;
        std::shared_ptr<plataforma::Acciones> n_;
    };
    for (Paso paso : {Paso::codigo, Paso::cancelar}) {
        SCOPED_TRACE(paso == Paso::codigo ? "the redirect" : "cancel");
        // Declared first, so destroyed last: the slow visitor keeps sending until the attempt and
        // the fake browser of this pass are finished with.
        Goteo goteo;
        apoyo::NavegadorFalso navegador(nube, "google", {paso});
        navegador.al_cancelar = [this] { oauth::cancelar(propio->cancelar_conexion); };
        plataforma::fijar_acciones(std::make_shared<Abridor>(goteo, navegador.acciones()));
        // On a second thread, so that an attempt held up by the slow visitor shows as a timeout
        // below. The test does not move the fake clock, so the 5 s limit on a visit cannot help:
        // the redirect or the cancel has to be handled while the slow connection is still open.
        auto intento = std::async(std::launch::async, apoyo::en_este_contexto([&] { return oauth::iniciar_sesion(Proveedor::google, propio->cancelar_conexion); }));
        // Generous: the old listener waited on the slow visitor for as long as it kept sending.
        ASSERT_EQ(intento.wait_for(60s), std::future_status::ready);
        auto t = intento.get();
        if (paso == Paso::codigo) {
            ASSERT_TRUE(t) << t.mensaje();
            EXPECT_EQ(estado_http(navegador.respuestas().at(0)), "HTTP/1.1 200 OK");
        } else {
            ASSERT_FALSE(t);
            EXPECT_EQ(t.mensaje(), "Conexión cancelada.");
        }
    }
}

// A visit that has not sent its request line 5 s after it was taken is closed without an answer;
// the attempt goes on waiting.
TEST_F(Oauth, una_visita_sin_peticion_entera_se_cierra_a_los_5_s) {
    // No steps: the fake browser only records the address it was asked to open, and the test makes
    // the visit itself with a plain socket.
    apoyo::NavegadorFalso navegador(nube, "google", {});
    auto intento = std::async(std::launch::async, apoyo::en_este_contexto([&] { return intentar(Proveedor::google, navegador); }));
    // Once the browser has been asked to open the address, the redirect port is known and can be
    // read from it.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !navegador.abiertas().empty(); }, 30s));
    const std::string r = navegador.consulta()["redirect_uri"];
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(r.substr(17))));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Eight bytes and no line end: the listener has the start of a request line and must wait for
    // more.
    ASSERT_EQ(::send(fd, "GET /?co", 8, MSG_NOSIGNAL), 8);
    // One real second for each read. Without it recv would block for ever if the clock was moved
    // before the listener took the visit, and the loop could not move it again.
    timeval espera{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &espera, sizeof espera);
    // The visit's clock starts when the listener takes it: the fake clock is moved until it is over.
    bool cerrada = false;
    std::string recibido;
    // Each turn moves the clock 6 s, past the 5 s a visit is given. If the first move comes before
    // the visit is taken, a later one covers it. Twenty turns make 120 s at most, well under the
    // 300 s deadline, so the attempt itself cannot run out here.
    for (int vez = 0; vez < 20 && !cerrada; ++vez) {
        reloj->avanzar(6s);
        char b[256];
        const auto n = ::recv(fd, b, sizeof b, 0);
        if (n > 0) recibido.append(b, static_cast<std::size_t>(n));
        // recv returns 0 only when the other side has closed in an orderly way; a timeout gives -1
        // and the loop goes on.
        cerrada = n == 0;
    }
    ::close(fd);
    EXPECT_TRUE(cerrada);
    EXPECT_EQ(recibido, "") << "no answer for an unfinished request";
    EXPECT_EQ(intento.wait_for(200ms), std::future_status::timeout) << "the attempt still waits";
    // Nothing else would end the attempt: no redirect is coming and the clock stands still. The
    // message also shows that it was still waiting and had not failed earlier.
    oauth::cancelar(propio->cancelar_conexion);
    ASSERT_EQ(intento.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(intento.get().mensaje(), "Conexión cancelada.");
}

// Another local user holds the IPv6 loopback side of the redirect port (where "localhost" may
// lead the browser): that port is not used; with every fixed port held so, the link fails with
// the busy-ports sentence and no browser opens.
TEST_F(Oauth, un_puerto_con_su_gemelo_ipv6_ocupado_no_se_usa) {
    if (!hay_ipv6()) GTEST_SKIP() << "no IPv6 loopback here";
    // Kept until the end of the test: the ports below are fixed numbers shared by the whole
    // machine.
    const auto turno = apoyo::turno_puertos_dropbox();
    asio::io_context io;
    // Each acceptor holds its port for as long as it exists, so erasing one frees the port. They
    // use io, which is declared before them and so outlives them.
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> ocupados;
    auto ocupar_v6 = [&](std::uint16_t puerto) {
        auto a = std::make_unique<asio::ip::tcp::acceptor>(io);
        // A true result is an error: the port could not be taken, and the caller skips the test
        // instead of failing it.
        if (plataforma::red::escuchar_en(*a, asio::ip::tcp::endpoint(asio::ip::address_v6::loopback(), puerto)))
            return false;
        ocupados.push_back(std::move(a));
        return true;
    };
    for (std::uint16_t p : {47651, 47652, 47653})
        if (!ocupar_v6(p)) GTEST_SKIP() << "port " << p << " is in use on this machine";
    apoyo::NavegadorFalso sin_puerto(nube, "dropbox", {Paso::codigo});
    auto f = intentar(Proveedor::dropbox, sin_puerto);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.mensaje(), "No se pudo preparar el inicio de sesión de Dropbox: los puertos están ocupados.");
    EXPECT_TRUE(sin_puerto.abiertas().empty());

    // The list follows the order the ports were taken in, so index 1 is 47652. Its neighbours stay
    // held on IPv6, which leaves it as the only port the next attempt can use.
    ocupados.erase(ocupados.begin() + 1);  // 47652 wholly free again
    // Unless a connection elsewhere on a busy machine took it as its own local port meanwhile.
    for (const auto& ip : {asio::ip::address(asio::ip::address_v4::loopback()), asio::ip::address(asio::ip::address_v6::loopback())}) {
        // Both families are tried, because the link needs both. The acceptor is local to the turn,
        // so it lets go of the port before the attempt starts.
        asio::ip::tcp::acceptor prueba(io);
        if (plataforma::red::escuchar_en(prueba, asio::ip::tcp::endpoint(ip, 47652)))
            GTEST_SKIP() << "port 47652 is in use on this machine";
    }
    // The visit goes over IPv6, which proves that the chosen port is listened on at that side too
    // and not merely found free.
    apoyo::NavegadorFalso navegador(nube, "dropbox", {Paso::codigo_ipv6});
    auto t = intentar(Proveedor::dropbox, navegador);
    ASSERT_TRUE(t) << t.mensaje();
    EXPECT_EQ(navegador.consulta()["redirect_uri"], "http://localhost:47652/");
    EXPECT_EQ(estado_http(navegador.respuestas().at(0)), "HTTP/1.1 200 OK");
}

TEST_F(Oauth, las_paginas_dicen_el_nombre_del_servicio_y_nunca_el_motivo) {
    apoyo::NavegadorFalso navegador(nube, "dropbox", {Paso::error_html, Paso::codigo});
    auto t = intentar(Proveedor::dropbox, navegador);
    ASSERT_FALSE(t);
    // The provider's text reaches the user cut and on one line; the page never carries it.
    EXPECT_EQ(t.mensaje().rfind("Dropbox no autorizó la conexión: <img src=x onerror=alert(1)>aaa", 0), 0u) << t.mensaje();
    // Counted in characters, not bytes, so "ó" counts once. The fixed opening "Dropbox no autorizó
    // la conexión: " takes 33 of the 340, which leaves at most 307 for the provider's text.
    EXPECT_LE(nucleo::utf8::caracteres(t.mensaje()), 340u);
    EXPECT_EQ(t.mensaje().find('\n'), std::string::npos);
    auto respuestas = navegador.respuestas();
    ASSERT_EQ(respuestas.size(), 2u);
    EXPECT_NE(respuestas[0].find("<h2 style='color:#ff9000'>No se pudo conectar Dropbox</h2>"), std::string::npos);
    EXPECT_EQ(respuestas[0].find("onerror"), std::string::npos);
    EXPECT_EQ(respuestas[1], "") << "the attempt ended: nobody answers the second visit";

    apoyo::NavegadorFalso otro(nube, "dropbox", {Paso::codigo});
    ASSERT_TRUE(intentar(Proveedor::dropbox, otro));
    const auto r = otro.respuestas().at(0);
    // The body starts after the blank line, whose "\r\n\r\n" is 4 characters.
    const std::string cuerpo = r.substr(r.find("\r\n\r\n") + 4);
    // The length has to be in bytes: the "✓" of the page takes three in UTF-8, and a count of
    // characters would make the browser cut the end of the page.
    EXPECT_NE(r.find("Content-Length: " + std::to_string(cuerpo.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(r.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
    EXPECT_NE(cuerpo.find("<h2 style='color:#ff9000'>✓ Dropbox conectado</h2><p>Ya puedes cerrar esta pestaña"),
              std::string::npos);
}

// Pins the exact address for each provider: the path, the order of the keys, the scope as it is
// encoded and the size of the random values.
TEST_F(Oauth, la_direccion_de_autorizacion_lleva_los_parametros_en_su_orden) {
    struct Caso {
        Proveedor p;
        const char* nombre;
        const char* camino;
        std::vector<std::string> claves;
        const char* alcance;  // as written in the address
    };
    const std::vector<std::string> cola = {"response_type", "redirect_uri", "state", "code_challenge",
                                           "code_challenge_method"};
    // Puts a provider's own keys before the five that all share. Google's four and the shared five
    // make nine, and the address must carry exactly those in that order. The vector is taken by
    // value, so each call extends its own copy.
    auto con_cola = [&](std::vector<std::string> v) {
        v.insert(v.end(), cola.begin(), cola.end());
        return v;
    };
    // Each scope text ends with "&", so a scope with anything added at its end does not match.
    // Spaces between scopes are written as "+", and the colon and slashes of Google's address as
    // %3A and %2F.
    const Caso casos[] = {
        {Proveedor::google, "google", "/o/oauth2/v2/auth", con_cola({"client_id", "scope", "access_type", "prompt"}),
         "scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file&"},
        {Proveedor::onedrive, "onedrive", "/common/oauth2/v2.0/authorize",
         con_cola({"client_id", "scope", "response_mode", "prompt"}),
         "scope=offline_access+User.Read+Files.ReadWrite.AppFolder&"},
        {Proveedor::dropbox, "dropbox", "/oauth2/authorize", con_cola({"client_id", "token_access_type", "scope"}),
         "scope=account_info.read+files.metadata.read+files.content.read+files.content.write&"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        apoyo::NavegadorFalso navegador(nube, c.nombre, {Paso::codigo});
        ASSERT_TRUE(intentar(c.p, navegador));
        const std::string url = navegador.abiertas().at(0);
        EXPECT_EQ(url.rfind(nube.servidor.base() + c.camino + "?", 0), 0u) << url;
        EXPECT_EQ(navegador.claves(), c.claves);
        EXPECT_NE(url.find(c.alcance), std::string::npos) << url;
        auto q = navegador.consulta();
        EXPECT_EQ(q["response_type"], "code");
        EXPECT_EQ(q["code_challenge_method"], "S256");
        // 16 random bytes in base64 without padding: 128 bits at 6 a character make 22 characters.
        // The challenge is a SHA-256 digest, 256 bits, and so 43.
        EXPECT_EQ(q["state"].size(), 22u);
        EXPECT_EQ(q["code_challenge"].size(), 43u);
        EXPECT_EQ(q["client_id"], nube.variables()[std::string("KESTRUN_NUBE_") +
                                                    (c.p == Proveedor::google     ? "GOOGLE"
                                                     : c.p == Proveedor::onedrive ? "ONEDRIVE"
                                                                                  : "DROPBOX") +
                                                    "_ID"]);
        const std::string r = q["redirect_uri"];
        ASSERT_EQ(r.rfind("http://localhost:", 0), 0u) << r;
        // Dropbox's address ends in a slash and uses one of the fixed ports; the other two end in
        // the port number, with no slash after it.
        if (c.p == Proveedor::dropbox) {
            EXPECT_EQ(r.back(), '/');
        } else {
            EXPECT_NE(r.back(), '/');
            EXPECT_GT(std::stoi(r.substr(17)), 0) << "the port the system chose";
        }
    }
}

TEST_F(Oauth, dropbox_toma_el_primer_puerto_libre_y_sin_ninguno_no_abre_el_navegador) {
    const auto turno = apoyo::turno_puertos_dropbox();
    asio::io_context io;
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> ocupados;
    // Holds only the IPv4 side of the port, unlike the IPv6 test above; either side being taken is
    // enough for the link to pass the port over.
    auto ocupar = [&](std::uint16_t puerto) {
        auto a = std::make_unique<asio::ip::tcp::acceptor>(io);
        if (plataforma::red::escuchar_en(*a, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), puerto)))
            return false;
        ocupados.push_back(std::move(a));
        return true;
    };
    // The three ports lie in the system's range for outgoing connections: another program of this
    // machine may hold one for a while, and then there is nothing to learn here.
    for (std::uint16_t p : {47653, 47651, 47652})
        if (!ocupar(p)) GTEST_SKIP() << "port " << p << " is in use on this machine";
    ocupados.erase(ocupados.begin());  // 47653 free again
    apoyo::NavegadorFalso navegador(nube, "dropbox", {Paso::codigo});
    auto t = intentar(Proveedor::dropbox, navegador);
    ASSERT_TRUE(t) << t.mensaje();
    EXPECT_EQ(navegador.consulta()["redirect_uri"], "http://localhost:47653/");

    // Taking 47653 again works only if the finished attempt has closed its listener there, so this
    // checks the release as well as setting up the case without ports.
    ASSERT_TRUE(ocupar(47653));
    apoyo::NavegadorFalso sin_puerto(nube, "dropbox", {Paso::codigo});
    auto f = intentar(Proveedor::dropbox, sin_puerto);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.mensaje(), "No se pudo preparar el inicio de sesión de Dropbox: los puertos están ocupados.");
    EXPECT_TRUE(sin_puerto.abiertas().empty());
}

TEST_F(Oauth, sin_visita_el_plazo_de_300_s_acaba_el_intento_y_cierra_la_escucha) {
    apoyo::NavegadorFalso navegador(nube, "onedrive", {});
    auto intento = std::async(std::launch::async, apoyo::en_este_contexto([&] { return intentar(Proveedor::onedrive, navegador); }));
    // While the clock stands still the link keeps waiting, however long that takes in real time.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !navegador.abiertas().empty(); }, 30s));
    // 400 ms of real time, with the fake clock still: the attempt must not measure its deadline on
    // the real clock.
    EXPECT_EQ(intento.wait_for(400ms), std::future_status::timeout);
    // Moved only after the browser was opened, so the attempt is already under way. 299 s leaves
    // it waiting and the one second more makes the full 300.
    reloj->avanzar(299s);
    EXPECT_EQ(intento.wait_for(400ms), std::future_status::timeout) << "one second before the deadline";
    reloj->avanzar(1s);
    ASSERT_EQ(intento.wait_for(30s), std::future_status::ready);
    auto t = intento.get();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.mensaje(), "No se completó el inicio de sesión de OneDrive a tiempo. Vuelve a intentarlo.");
    EXPECT_EQ(reloj->dormido(), 0ms) << "the wait is on the listeners, not a sleep that moves the clock";
    const std::string r = navegador.consulta()["redirect_uri"];
    const int puerto = std::stoi(r.substr(17));
    // The listener must be gone on both families once the attempt has returned; one left open
    // would go on taking visits that nobody handles.
    EXPECT_FALSE(acepta_conexion(puerto, false)) << "the IPv4 listener is closed";
    if (hay_ipv6()) EXPECT_FALSE(acepta_conexion(puerto, true)) << "the IPv6 listener is closed";
}

// The attempt is ended through the HTTP layer's general cancel and not through oauth::cancelar, so
// a link that waits for a browser cannot hold up the exit. The user gets the same message as for a
// cancel of their own.
TEST_F(Oauth, el_cierre_de_la_aplicacion_acaba_un_enlace_que_espera) {
    apoyo::NavegadorFalso navegador(nube, "google", {});
    auto intento = std::async(std::launch::async, apoyo::en_este_contexto([&] { return intentar(Proveedor::google, navegador); }));
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !navegador.abiertas().empty(); }, 30s));
    nucleo::http::cancelar_todo();
    const auto listo = intento.wait_for(30s);
    ASSERT_EQ(listo, std::future_status::ready) << "the exit waited on the browser";
    auto t = intento.get();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.mensaje(), "Conexión cancelada.");
    EXPECT_TRUE(nube.peticiones("/token").empty());
}

TEST_F(Oauth, pkce_de_punta_a_punta_y_una_cancelacion_anterior_no_cuenta) {
    oauth::cancelar(propio->cancelar_conexion);  // nothing waits yet: forgotten by the next attempt
    apoyo::NavegadorFalso bueno(nube, "onedrive", {Paso::codigo});
    auto t = intentar(Proveedor::onedrive, bueno);
    ASSERT_TRUE(t) << t.mensaje();
    auto form = nube.peticiones("/common/oauth2/v2.0/token").at(0).cuerpo;
    EXPECT_NE(form.find("code_verifier="), std::string::npos);
    // Position 0 pins the start of the form and the order of its fields, with the code just as the
    // fake browser gave it.
    EXPECT_EQ(form.find("grant_type=authorization_code&code=codigo-del-navegador&redirect_uri="), 0u) << form;

    nube.vaciar();
    apoyo::NavegadorFalso malo(nube, "onedrive", {Paso::codigo});
    // Makes the challenge differ from the verifier the attempt sends, so the fake endpoint must
    // refuse the exchange. The good run before it shows that the refusal comes from this alone.
    malo.reto_equivocado();
    auto f = intentar(Proveedor::onedrive, malo);
    EXPECT_FALSE(f) << "a verifier that does not match the challenge gets no token";
}

TEST_F(Oauth, una_respuesta_sin_token_de_renovacion_da_renovar_vacio) {
    // Google's next tokens come without a refresh token and last 3600 s.
    nube.renovacion("google", false, 3600);
    apoyo::NavegadorFalso navegador(nube, "google", {Paso::codigo});
    auto t = intentar(Proveedor::google, navegador);
    ASSERT_TRUE(t) << t.mensaje();
    // A missing refresh token is not an error: the link succeeds and the field is left empty,
    // which revocar handles by sending the access token instead.
    EXPECT_EQ(t->renovar, "");
    // The comparison can be exact because ahora() follows the fake clock, which does not move
    // between the exchange and this line.
    EXPECT_EQ(t->caduca, static_cast<std::uint64_t>(ahora() + 3600));
}

// Neither case nor spaces are forgiven: "Google", "dropbox " with its space and the empty name all
// give no provider.
TEST_F(Oauth, el_nombre_del_proveedor_va_exacto) {
    const std::pair<const char*, std::optional<Proveedor>> casos[] = {
        {"google", Proveedor::google}, {"onedrive", Proveedor::onedrive}, {"dropbox", Proveedor::dropbox},
        {"Google", std::nullopt},      {"OneDrive", std::nullopt},        {"", std::nullopt},
        {"dropbox ", std::nullopt},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(nube::proveedor_por_nombre(texto), esperado) << texto;
}

TEST(OauthTexto, la_consulta_se_lee_como_la_manda_un_navegador) {
    struct Caso {
        const char* linea;
        std::optional<std::string> consulta;
    };
    // Three outcomes: the query after the first "?", an empty text when the line has none, and
    // nullopt when the line is not valid UTF-8, as with the byte FF. The target may be set off by
    // a tab or a no-break space (C2 A0) as well as by a plain space, and a second "?" belongs to
    // the query.
    const Caso lineas[] = {
        {"GET /?code=1&state=2 HTTP/1.1\r", "code=1&state=2"},
        {"GET /favicon.ico HTTP/1.1", ""},
        {"GET", ""},
        {"", ""},
        {"GET\t/x?a=b?c HTTP/1.1", "a=b?c"},
        {"GET\xC2\xA0/?a=1 HTTP/1.1", "a=1"},
        {"GET /?a=\xFF HTTP/1.1", std::nullopt},
    };
    for (const auto& c : lineas) EXPECT_EQ(oauth::consulta_de_linea(c.linea), c.consulta) << c.linea;

    using Mapa = std::map<std::string, std::string>;
    // Empty pairs are skipped, a key without "=" gets an empty value, the last of two equal keys
    // wins and only the first "=" divides. Escapes are decoded in keys too, so "%73" becomes "s";
    // a broken one such as "%zz" or a cut "%4" stays as written.
    const std::pair<const char*, Mapa> consultas[] = {
        {"a=1&&b=dos+tres&c", Mapa{{"a", "1"}, {"b", "dos tres"}, {"c", ""}}},
        {"state=x&state=y", Mapa{{"state", "y"}}},
        {"e=%C3%B1%21&%73=1", Mapa{{"e", "ñ!"}, {"s", "1"}}},
        {"a=%zz&b=%4", Mapa{{"a", "%zz"}, {"b", "%4"}}},
        {"k=v=w", Mapa{{"k", "v=w"}}},
    };
    for (const auto& [q, esperado] : consultas) EXPECT_EQ(oauth::leer_consulta(q), esperado) << q;
}

// The sizes follow from base64 without padding: 64 bytes are 512 bits, which need 86 characters,
// and 16 bytes need 22. The alphabet is the one for addresses, with "-" and "_", so the values go
// into a query without escapes.
TEST(OauthTexto, verificador_reto_y_estado_tienen_su_forma) {
    const auto v = oauth::aleatorio_base64(64);
    EXPECT_EQ(v.size(), 86u);
    EXPECT_EQ(v.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
    EXPECT_NE(v, oauth::aleatorio_base64(64));
    EXPECT_EQ(oauth::aleatorio_base64(16).size(), 22u);
    // RFC 7636's own example.
    EXPECT_EQ(oauth::reto_s256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// ---- revocation ----------------------------------------------------------------------------

using Revocar = Maquina;

// Google is sent a token in the form body, the refresh token if there is one. Dropbox is sent the
// access token as a Bearer header, renewed first if it is about to expire. For OneDrive no request
// is made. An answer that the token is already invalid counts as done, and only a real failure
// leaves a line in the log.
TEST_F(Revocar, cada_proveedor_devuelve_el_permiso_a_su_manera) {
    struct Caso {
        const char* nombre;
        Token token;
        std::optional<apoyo::RespuestaFalsa> respuesta;  // scripted answer of the revocation
        const char* camino;                               // the revocation request, "" for none
        std::string cuerpo_o_cabecera;                    // Google's body or Dropbox's Authorization
        bool linea;                                       // a diagnostic line is written
    };
    // The expiry times are set from here: t + 3600 is far enough off for the token to be used as
    // it is, while t + 60 makes Dropbox renew it first and send the new one, "dropbox-acceso-1".
    const auto t = static_cast<std::uint64_t>(ahora());
    const Caso casos[] = {
        {"google by its refresh token", token(Proveedor::google, "acc", "ren", t + 3600), {}, "/revoke", "token=ren", false},
        {"google without one, by its access token", token(Proveedor::google, "acc", "", t + 3600), {}, "/revoke",
         "token=acc", false},
        {"google: already invalid", token(Proveedor::google, "acc", "ren", t + 3600),
         apoyo::RespuestaFalsa{400, {}, "{\"error\":\"invalid_token\"}"}, "/revoke", "token=ren", false},
        {"google: down", token(Proveedor::google, "acc", "ren", t + 3600), apoyo::RespuestaFalsa{503, {}, "caído"},
         "/revoke", "token=ren", true},
        {"dropbox", token(Proveedor::dropbox, "dbx-acceso", "dbx-renovar", t + 3600), {}, "/2/auth/token/revoke",
         "Bearer dbx-acceso", false},
        {"dropbox: already invalid", token(Proveedor::dropbox, "ya-no-vale", "dbx-renovar", t + 3600), {},
         "/2/auth/token/revoke", "Bearer ya-no-vale", false},
        {"dropbox: expiring, renewed first", token(Proveedor::dropbox, "dbx-acceso", "dbx-renovar", t + 60), {},
         "/2/auth/token/revoke", "Bearer dropbox-acceso-1", false},
        {"onedrive: only forgotten", token(Proveedor::onedrive, "acc", "ren", t + 3600), {}, "", "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        nube.vaciar();
        // Set again for each case, so that a token revoked or renewed by an earlier case does not
        // change the next.
        nube.cuenta("dropbox", "dbx-acceso", "dbx-renovar");
        if (c.respuesta) nube.fallar("POST", c.camino, *c.respuesta);
        // The log keeps the lines of earlier cases, so the check at the end looks at how many were
        // added.
        const auto lineas_antes = lineas_con("no se pudo quitar el permiso").size();
        oauth::revocar(c.token);
        const auto pedidas = nube.peticiones();
        if (std::string(c.camino).empty()) {
            EXPECT_TRUE(pedidas.empty());
        } else {
            auto r = nube.peticiones(c.camino);
            // One request and no more, even for the 503: a failed revocation is logged and not
            // tried again.
            ASSERT_EQ(r.size(), 1u);
            if (c.token.proveedor == Proveedor::google) {
                EXPECT_EQ(r[0].cuerpo, c.cuerpo_o_cabecera);
            } else {
                EXPECT_EQ(r[0].cabecera("Authorization"), c.cuerpo_o_cabecera);
                // Dropbox's request has no body but still names JSON as its type.
                EXPECT_EQ(r[0].cabecera("Content-Type"), "application/json");
                EXPECT_EQ(r[0].cuerpo, "");
            }
        }
        EXPECT_EQ(lineas_con("no se pudo quitar el permiso en la cuenta: ").size() - lineas_antes, c.linea ? 1u : 0u);
    }
}

TEST_F(Revocar, una_renovacion_rechazada_lo_dice_y_no_se_pide_revocar) {
    nube.cuenta("dropbox", "dbx-acceso", "dbx-renovar");
    // The account's permission is withdrawn at the fake provider, so the renewal that a token with
    // 30 s left needs will be refused. Without a usable access token there is nothing to send to
    // the revoke address.
    nube.revocar("dropbox");
    oauth::revocar(token(Proveedor::dropbox, "dbx-acceso", "dbx-renovar", static_cast<std::uint64_t>(ahora() + 30)));
    EXPECT_TRUE(nube.peticiones("/2/auth/token/revoke").empty());
    auto l = lineas_con("no se pudo quitar el permiso en la cuenta: ");
    ASSERT_EQ(l.size(), 1u);
    // Both tokens begin with "dbx-", so one search covers the access token and the refresh token.
    EXPECT_EQ(l[0].find("dbx-"), std::string::npos) << "no token in the log: " << l[0];
}

}  // namespace
}  // namespace prueba_nube
