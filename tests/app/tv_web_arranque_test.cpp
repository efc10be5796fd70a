// The TV server through the real start-up: started by its command on the configured ports, the
// access code and its wrong-code limits, kicked addresses, the viewer list, and the stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/clip_grabado.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "app/aplicacion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/medios.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/fragmentos_tv.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The PC's media players, as the TV's remote keys reach them; taking every request, so no key
// is pressed on any desktop.
class MediosAnotados final : public plataforma::Medios {
public:
    // Guards `pedidos`: requests arrive from the server's side while the test reads the list.
    std::mutex m;
    std::vector<std::string> pedidos;
    // Returning true says a player took the request, which ends it here.
    nucleo::Resultado<bool> alternar() override {
        std::lock_guard g(m);
        pedidos.emplace_back("alternar");
        return true;
    }
    // The step is recorded in microseconds with its sign, so ten seconds back is written as
    // "saltar -10000000".
    nucleo::Resultado<bool> saltar(std::chrono::microseconds paso) override {
        std::lock_guard g(m);
        pedidos.push_back(fmt::format("saltar {}", paso.count()));
        return true;
    }
};

// Runs the real server on free ports of this machine. Tests play several TVs by connecting from
// different loopback addresses, since the limits, the kicks and the viewer list go by address.
class TvWebArranque : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path datos = *nucleo::carpeta_datos();
    std::uint16_t base = apoyo::puertos_libres(tvvyr::web::kPuertos);
    // Optional so that TearDown() and the tests can end the application at a chosen moment and
    // start it again.
    std::optional<apoyo::AplicacionPrueba> a;
    // Set by empezar() and used to build the paths. It isn't updated when tvvyr_web_codigo makes a
    // new code, so a test that does so must read the new one from the answer.
    std::string codigo;

    // No home-network adapter unless a test gives one.
    std::shared_ptr<plataforma::prueba::AdaptadoresFijos> red = std::make_shared<plataforma::prueba::AdaptadoresFijos>();
    std::shared_ptr<MediosAnotados> medios = std::make_shared<MediosAnotados>();

    // The fakes and the port are set before the application is built, so nothing of the real
    // network or the desktop's players is used from start-up on.
    void SetUp() override {
        ASSERT_NE(base, 0);
        plataforma::fijar_adaptadores(red);
        plataforma::fijar_medios(medios);
        maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(base));
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // These tests feed the stream store themselves; the screen's capture has tests of its own.
        (*a)->tv_web().capturar = nullptr;
    }
    // The application, and the server with it, ends before the fakes it calls are taken out.
    void TearDown() override {
        a.reset();
        plataforma::fijar_adaptadores(nullptr);
        plataforma::fijar_medios(nullptr);
    }

    Json llamar(const std::string& comando, Json args = Json::object()) {
        auto r = a->llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        // A failed command gives a null value after recording the failure, so callers must not
        // count on keys being there.
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    Json empezar() {
        Json e = llamar("tvvyr_web_empezar");
        codigo = e.value("codigo", "");
        return e;
    }
    // One request on a new connection from `desde`; the whole answer, or nothing when closed.
    std::optional<std::string> pedir(const std::string& objetivo, const char* desde = "127.0.0.1",
                                     const std::string& metodo = "GET") {
        apoyo::Conexion c(base, desde);
        if (!c.conectada()) return std::nullopt;
        c.enviar(fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", metodo, objetivo, base));
        return c.respuesta();
    }
    // The status line alone, up to the first line end. A connection closed without an answer gives
    // "(cerrada)", which matches no status and so fails clearly.
    static std::string estado_de(const std::optional<std::string>& r) { return r ? r->substr(0, r->find("\r\n")) : "(cerrada)"; }
};

std::string texto_archivo(const fs::path& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace

// Idle means port 0, no error and no viewers, and nothing listens on the configured port: the
// connection itself is refused.
TEST_F(TvWebArranque, sin_servidor_el_estado_es_el_de_reposo) {
    Json e = llamar("tvvyr_web_estado");
    EXPECT_EQ(e["activa"], false);
    EXPECT_EQ(e["puerto"], 0);
    EXPECT_TRUE(e["error"].is_null());
    EXPECT_TRUE(e["archivo"].is_null());
    EXPECT_EQ(e["espectadores"], Json::array());
    apoyo::Conexion c(base);
    EXPECT_FALSE(c.conectada());
}

TEST_F(TvWebArranque, empezar_guarda_un_codigo_de_seis_cifras_y_sirve_en_el_primer_puerto) {
    Json e = empezar();
    ASSERT_EQ(codigo.size(), 6u);
    // Together with the length this proves six digits; a code such as 004217 keeps its zeros
    // because it is text.
    EXPECT_EQ(codigo.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(e["activa"], true);
    EXPECT_EQ(e["puerto"], base);
    EXPECT_EQ(e["puerto_cambiado"], false) << "the port asked for was free";
    EXPECT_EQ(e["calidad"], "media");
    EXPECT_EQ(e["sonido"], true);
    // The server runs but no fragment has been published, so there is no picture to give yet.
    EXPECT_EQ(e["lista"], false);
    // No home-network adapter: no link, and the page says why.
    EXPECT_EQ(e["enlace"], "");
    EXPECT_EQ(e["error"], idioma::traducir("El PC no está conectado a la red de casa (ni por cable ni por wifi)."));
    // The adapter appears while the server is running. The next state call works the link out
    // again, without a restart, and the error goes away.
    red->fijar({plataforma::prueba::AdaptadoresFijos::adaptador("wlan0", plataforma::prueba::AdaptadoresFijos::ipv4(192, 168, 1, 35), true)});
    e = llamar("tvvyr_web_estado");
    EXPECT_EQ(e["enlace"], fmt::format("http://192.168.1.35:{}/{}", base, codigo));
    EXPECT_TRUE(e["error"].is_null());
    EXPECT_FALSE(e["qr"].empty());
    // The code is in the settings file, not just in memory.
    EXPECT_NE(texto_archivo(datos / "tvvyr.json").find(R"("codigo_web":")" + codigo + "\""), std::string::npos);

    // The same options again keep the running server and its code.
    Json otra = llamar("tvvyr_web_empezar", {{"reiniciar", false}});
    EXPECT_EQ(otra["codigo"], codigo);
    // Text where a boolean belongs is refused, even with the server running.
    EXPECT_EQ(a->error("tvvyr_web_empezar", {{"reiniciar", "sí"}}).empty(), false);

    // A store the capture fills: a TV that connects now gets a picture.
    auto& c = *(*a)->tv_web().servidor->compartido;
    {
        // `inicio` belongs to the store the server's connections read, so it is replaced under the
        // store's lock.
        std::lock_guard l(c.emision.cerrojo);
        // The smallest MP4 box: a four-byte length of 8, counting itself, and the type "ftyp".
        c.emision.inicio = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0, 0, 0, 8, 'f', 't', 'y', 'p'});
    }
    // With the opening part and one fragment in the store, the state turns "lista" to true.
    replay::fmp4::publicar_trozo(c.emision, tvvyr::web::kFragmentos, {1, 2, 3}, true);
    EXPECT_EQ(llamar("tvvyr_web_estado")["lista"], true);
}

// Each row goes out on its own connection and checks three things: the status, a piece of the
// answer, and whether the connection can be used again.
TEST_F(TvWebArranque, tabla_de_rutas_metodos_y_host) {
    empezar();
    const std::string k = codigo;
    // Must differ from a code that is drawn at random, so the one value it could clash with is
    // swapped for another.
    const std::string otro = k == "000000" ? "111111" : "000000";
    // `contiene` is looked for in the whole answer, head and body; left empty, it isn't checked.
    struct Caso {
        std::string peticion;
        std::string estado;
        bool sigue;  // the connection stays open for the next request
        std::string contiene = "";
    };
    // The address and port a TV would use. Rows that replace it show the rule: a GET with no Host,
    // a host name, or port 99999 gets 400, while OPTIONS with a host name gets 405.
    const std::string h = fmt::format("Host: 127.0.0.1:{}\r\n", base);
    // For the code 123456 the second row asks for c=12%2034+-56: spaces and hyphens are dropped,
    // the first `c` wins over the later one, and the answer redirects to /123456. Empty path
    // segments are skipped too, so //123456//info works. Numbers are strict in another way: +12 is
    // read as 12, -1 is not a number here, and 4294967296 is 2^32, one more than 32 bits hold, so
    // it ends the connection where the readable 7/3 keeps it.
    const std::vector<Caso> casos = {
        {"GET / HTTP/1.1\r\n" + h, "HTTP/1.1 200 OK", false, "<form method=\"get\" action=\"/\">"},
        {"GET /?c=" + k.substr(0, 2) + "%20" + k.substr(2, 2) + "+-" + k.substr(4) + "&c=9 HTTP/1.1\r\n" + h, "HTTP/1.1 303 See Other", false,
         "Location: /" + k + "\r\n"},
        {"GET /?x=1&c=" + otro + " HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false, idioma::traducir("Ese código no es. Míralo en Kestrun, en TVvyr.")},
        {"GET /" + otro + "/info HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false, idioma::traducir("Ese código no es. Míralo en Kestrun, en TVvyr.")},
        {"GET /abc HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false, "Content-Length: 0"},
        {"GET /favicon.ico HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false},
        {"GET //" + k + "//info HTTP/1.1\r\n" + h, "HTTP/1.1 200 OK", true, "Connection: keep-alive"},
        {"GET /" + k + " HTTP/1.1\r\n" + h, "HTTP/1.1 200 OK", false, "<title>Vornelle TVvyr</title>"},
        {"GET /" + k + "/inicio.mp4 HTTP/1.1\r\n" + h, "HTTP/1.1 503 Service Unavailable", true},
        {"GET /" + k + "/mando/pausa HTTP/1.1\r\n" + h, "HTTP/1.1 204 No Content", true},
        {"GET /" + k + "/hevc?si=1 HTTP/1.1\r\n" + h, "HTTP/1.1 204 No Content", true},
        // Above the next fragment's number plus one: gone at once.
        {"GET /" + k + "/trozo/+12 HTTP/1.1\r\n" + h, "HTTP/1.1 410 Gone", true},
        {"GET /" + k + "/trozo/12/corrido HTTP/1.1\r\n" + h, "HTTP/1.1 410 Gone", false, "Connection: close"},
        {"GET /" + k + "/trozo/-1 HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false, "Connection: close"},
        {"GET /" + k + "/hls/4294967296/0.m4s HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false},
        {"GET /" + k + "/hls/7/3.m4s HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", true},
        {"GET /" + k + "/archivo HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false},
        {"GET /" + k + "/info HTTP/1.0\r\n" + h, "HTTP/1.1 200 OK", false, "\"listo\":false"},
        {"GET /" + k + "/info HTTP/1.1\r\nConnection: ClOsE\r\n" + h, "HTTP/1.1 200 OK", false},
        {"OPTIONS /" + k + "/lista.m3u8 HTTP/1.1\r\n" + h, "HTTP/1.1 204 No Content", false, "Access-Control-Allow-Methods: GET, HEAD\r\n"},
        {"OPTIONS /" + k + "/lista.m3u8 HTTP/1.1\r\nHost: mipc.local\r\n", "HTTP/1.1 405 Method Not Allowed", false},
        {"OPTIONS / HTTP/1.1\r\n" + h, "HTTP/1.1 405 Method Not Allowed", false},
        {"POST / HTTP/1.1\r\n" + h, "HTTP/1.1 405 Method Not Allowed", false},
        {"GET / HTTP/1.1\r\nHost: mipc.local:8765\r\n", "HTTP/1.1 400 Bad Request", false},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1:99999\r\n", "HTTP/1.1 400 Bad Request", false},
        {"GET / HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request", false},
        {"GET /../../etc/passwd HTTP/1.1\r\n" + h, "HTTP/1.1 404 Not Found", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.peticion);
        apoyo::Conexion c(base);
        ASSERT_TRUE(c.conectada());
        // Adds the blank line that ends a request's head; the rows hold the header lines alone.
        c.enviar(caso.peticion + "\r\n");
        auto r = c.respuesta();
        ASSERT_TRUE(r);
        EXPECT_EQ(estado_de(r), caso.estado);
        // Holds for errors and redirects too: nothing served may be cached, since the paths carry
        // a code that changes.
        EXPECT_NE(r->find("Cache-Control: no-store\r\n"), std::string::npos);
        if (!caso.contiene.empty()) EXPECT_NE(r->find(caso.contiene), std::string::npos) << *r;
        // A kept connection is proved by a second request on it, not by its header; a closed one
        // by the end of the stream.
        if (caso.sigue) {
            c.enviar("GET /" + k + "/info HTTP/1.1\r\n" + h + "\r\n");
            EXPECT_EQ(estado_de(c.respuesta()), "HTTP/1.1 200 OK");
        } else {
            EXPECT_TRUE(c.cerrada());
        }
    }
}

// The TV's remote keys move and pause the video on the PC, and the TV is told nothing back.
TEST_F(TvWebArranque, las_teclas_del_mando_de_la_tv_mueven_el_video_del_pc) {
    empezar();
    // The order of the keys is the order expected in the list below.
    for (const char* tecla : {"mas", "menos", "pausa"})
        EXPECT_EQ(estado_de(pedir("/" + codigo + "/mando/" + tecla)), "HTTP/1.1 204 No Content") << tecla;
    std::lock_guard g(medios->m);
    // Ten seconds forward and back are 10 × 1,000,000 microseconds with their sign; pause is a
    // toggle, so it carries no value.
    EXPECT_EQ(medios->pedidos, (std::vector<std::string>{"saltar 10000000", "saltar -10000000", "alternar"}));
}

TEST_F(TvWebArranque, head_da_la_cabeza_del_get_sin_cuerpo) {
    empezar();
    // The GET is the model: the HEAD's head must be the same text, byte for byte.
    auto get = pedir("/");
    ASSERT_TRUE(get);
    apoyo::Conexion h(base);
    h.enviar("HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Reads up to the blank line and no further, since Content-Length announces a body that a HEAD
    // never sends.
    auto head = h.cabeza_sola();
    ASSERT_TRUE(head);
    EXPECT_TRUE(h.cerrada()) << "no body follows";
    // The 4 is the length of the "\r\n\r\n" mark, which belongs to the head; what follows it is
    // the body.
    const auto cabeza = get->substr(0, get->find("\r\n\r\n") + 4);
    EXPECT_EQ(*head, cabeza);
    // The length announced is that of the GET's real body, not 0.
    EXPECT_NE(cabeza.find("Content-Length: " + std::to_string(get->size() - cabeza.size())), std::string::npos);
    // A HEAD of a kept route keeps the connection usable.
    apoyo::Conexion c(base);
    c.enviar(fmt::format("HEAD /{}/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", codigo));
    auto kept = c.cabeza_sola();
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("Connection: keep-alive"), std::string::npos);
    // Sent on the same connection: had the HEAD been followed by a body, its bytes would be read
    // here in place of this status line.
    c.enviar(fmt::format("GET /{}/claves HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", codigo));
    EXPECT_EQ(estado_de(c.respuesta()), "HTTP/1.1 204 No Content");
}

// Two counters are at work, one for each address and one for the whole server. The addresses are
// chosen so that each limit is reached without the other getting in the way.
TEST_F(TvWebArranque, diez_codigos_malos_por_direccion_y_treinta_en_total) {
    empezar();
    const std::string malo = codigo == "000000" ? "/111111/info" : "/000000/info";
    // All ten are still answered with the explanation; the block starts with the request after
    // them.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        auto r = pedir(malo, "127.0.0.2");
        EXPECT_EQ(estado_de(r), "HTTP/1.1 404 Not Found");
        EXPECT_NE(r->find(idioma::traducir("Ese código no es. Míralo en Kestrun, en TVvyr.")), std::string::npos);
    }
    // The 11th request of that TV is refused, whatever it asks; a bare 404 stays one.
    auto r = pedir("/", "127.0.0.2");
    EXPECT_EQ(estado_de(r), "HTTP/1.1 403 Forbidden");
    EXPECT_NE(r->find(idioma::traducir("Demasiados códigos que no son. Para y vuelve a empezar en Kestrun.")), std::string::npos);
    // This path gets its plain 404 even from the blocked address, so the block doesn't replace
    // every answer.
    EXPECT_EQ(estado_de(pedir("/abc", "127.0.0.2")), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(estado_de(pedir("/" + codigo + "/info", "127.0.0.3")), "HTTP/1.1 200 OK") << "another TV is still let in";
    // Ten wrong codes from one TV are not announced: the state still shows the missing network,
    // the message it had before.
    EXPECT_EQ(llamar("tvvyr_web_estado")["error"], idioma::traducir("El PC no está conectado a la red de casa (ni por cable ni por wifi)."));

    for (int i = 0; i < 20; ++i) pedir(malo, i < 10 ? "127.0.0.3" : "127.0.0.4");
    // Thirty in all: every TV is refused, the right code too, and the page says why.
    EXPECT_EQ(estado_de(pedir("/" + codigo + "/info", "127.0.0.5")), "HTTP/1.1 403 Forbidden");
    // The total takes the place of the network message, which would otherwise still apply because
    // there is no adapter.
    EXPECT_EQ(llamar("tvvyr_web_estado")["error"],
              idioma::traducir("Se han probado demasiados códigos que no son: la TV no deja entrar a nadie durante 10 minutos, y después pide un "
                                 "código nuevo. Para no esperar, para y vuelve a empezar."));

    // Starting again (a new code) lets TVs in again.
    llamar("tvvyr_web_codigo");
    const std::string nuevo = llamar("tvvyr_web_estado")["codigo"];
    EXPECT_EQ(estado_de(pedir("/" + nuevo + "/info", "127.0.0.5")), "HTTP/1.1 200 OK");
    EXPECT_EQ(estado_de(pedir("/", "127.0.0.2")), "HTTP/1.1 200 OK");
}

// A TV left open on an old code goes on asking by itself; counting those requests would shut it
// out before anyone could type the new one.
TEST_F(TvWebArranque, un_codigo_viejo_da_404_sin_contar) {
    empezar();
    const std::string viejo = codigo;
    Json ajustes = llamar("tvvyr_web_codigo");
    // tvvyr_web_codigo answers the saved settings, so the code comes under "codigo_web" and not
    // under "codigo".
    const std::string nuevo = ajustes["codigo_web"];
    ASSERT_NE(nuevo, viejo);
    EXPECT_EQ(llamar("tvvyr_web_estado")["codigo"], nuevo) << "the running server took the new code";
    EXPECT_NE(texto_archivo(datos / "tvvyr.json").find(nuevo), std::string::npos);
    // Twelve is past the limit of ten: if old codes counted, the eleventh would already get 403.
    for (int i = 0; i < 12; ++i) {
        auto r = pedir("/" + viejo + "/info", "127.0.0.2");
        ASSERT_EQ(estado_de(r), "HTTP/1.1 404 Not Found");
        // The page with the form and its sentence is left for codes that were never valid.
        EXPECT_EQ(r->find("<html"), std::string::npos) << "a bare 404";
    }
    EXPECT_EQ(estado_de(pedir("/", "127.0.0.2")), "HTTP/1.1 200 OK") << "none of them counted";
}

TEST_F(TvWebArranque, una_direccion_echada_sigue_fuera_tras_reiniciar) {
    empezar();
    // One request with the right code is enough to appear as a viewer.
    pedir("/" + codigo + "/info", "127.0.0.7");
    pedir("/" + codigo + "/info", "127.0.0.8");
    Json e = llamar("tvvyr_web_estado");
    ASSERT_EQ(e["viendo"], 2);
    EXPECT_EQ(e["espectadores"][0], (Json{{"ip", "127.0.0.7"}, {"nombre", ""}}));

    // The spaces around the address are dropped before it is compared. The answer is the new
    // state, with the kicked TV already gone from the list.
    e = llamar("tvvyr_web_echar", {{"ip", "  127.0.0.7 "}});
    EXPECT_EQ(e["viendo"], 1);
    EXPECT_EQ(e["espectadores"][0]["ip"], "127.0.0.8");
    llamar("tvvyr_web_echar", {{"ip", "Salón"}});  // a name kicks nobody
    // Unlike too many wrong codes, a kick also covers a path that would get a plain 404.
    for (const char* ruta : {"/", "/abc"}) {
        auto r = pedir(ruta, "127.0.0.7");
        EXPECT_EQ(estado_de(r), "HTTP/1.1 403 Forbidden");
        // The blank line right before it shows that the word is the whole body, so a TV's page can
        // recognise it.
        EXPECT_TRUE(r->ends_with("\r\n\r\nechada"));
    }
    EXPECT_EQ(estado_de(pedir("/", "127.0.0.8")), "HTTP/1.1 200 OK");

    // A new code restarts the running server; the kick must not be lost with the old one.
    llamar("tvvyr_web_codigo");
    auto r = pedir("/", "127.0.0.7");
    EXPECT_TRUE(r && r->ends_with("echada")) << "kicked across a restart";
    llamar("tvvyr_web_parar");
    // The kick is also kept while no server exists, and this start picks it up again.
    empezar();
    r = pedir("/", "127.0.0.7");
    EXPECT_TRUE(r && r->ends_with("echada")) << "and across a stop and start";
}

// Time is moved by hand on the test clock, so the edge of the five seconds is hit exactly and no
// real waiting is needed.
TEST_F(TvWebArranque, los_espectadores_son_los_de_los_ultimos_cinco_segundos) {
    empezar();
    pedir("/" + codigo + "/info", "127.0.0.20");
    maquina.reloj().avanzar(4900ms);
    // Asking for the page counts as viewing, as /info does.
    pedir("/" + codigo, "127.0.0.3");
    Json e = llamar("tvvyr_web_estado");
    ASSERT_EQ(e["viendo"], 2);
    EXPECT_EQ(e["espectadores"][0]["ip"], "127.0.0.3") << "in the addresses' order";
    maquina.reloj().avanzar(100ms);
    e = llamar("tvvyr_web_estado");
    ASSERT_EQ(e["viendo"], 1);
    EXPECT_EQ(e["espectadores"][0]["ip"], "127.0.0.3");
}

// The limit is 32 connections in all and eight for each address, so four addresses are needed to
// fill the server without hitting the smaller limit.
TEST_F(TvWebArranque, la_conexion_33_se_cierra_al_momento) {
    empezar();
    // Four TVs served under the code, each within its share of eight.
    for (int d = 1; d <= 4; ++d)
        ASSERT_EQ(estado_de(pedir("/" + codigo + "/info", fmt::format("127.0.0.{}", d).c_str())), "HTTP/1.1 200 OK");
    // Those connections' slots are given back once the server has seen them close.
    auto& c = *(*a)->tv_web().servidor->compartido;
    // Waits up to 500 × 10 ms = 5 s. A slot still held by one of the connections above would make
    // the server full before the 32 below are open.
    for (int i = 0; i < 500 && c.conexiones.load() != 0; ++i) std::this_thread::sleep_for(10ms);
    // Owns the connections: letting one go out of scope would close it and free its slot.
    std::vector<std::unique_ptr<apoyo::Conexion>> abiertas;
    for (int d = 1; d <= 4; ++d)
        for (std::uint32_t i = 0; i < tvvyr::web::kConexionesPorDireccion; ++i) {
            // 4 addresses × 8 connections = 32, none over its own share.
            abiertas.push_back(std::make_unique<apoyo::Conexion>(base, fmt::format("127.0.0.{}", d).c_str()));
            ASSERT_TRUE(abiertas.back()->conectada());
        }
    // Each of them is served once asked; the server has counted all 32 by then.
    abiertas.back()->enviar(fmt::format("GET /{}/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", codigo));
    ASSERT_TRUE(abiertas.back()->respuesta());
    // A fifth address with no connections of its own, so the total is the one reason left to turn
    // it away.
    apoyo::Conexion otra(base, "127.0.0.5");
    // Connecting still works, because the system completes the connection before the server
    // accepts it; the refusal shows as a close with no answer.
    ASSERT_TRUE(otra.conectada());
    otra.enviar("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(otra.cerrada());
    abiertas.clear();
}

TEST_F(TvWebArranque, puertos_ocupados) {
    // Holds a port by listening on it and returns the descriptor; the port stays taken until that
    // is closed.
    auto ocupar = [](std::uint16_t p) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the address is "any": the port is taken on every interface of the machine.
        sockaddr_in d{};
        d.sin_family = AF_INET;
        d.sin_port = htons(p);
        ::bind(fd, reinterpret_cast<sockaddr*>(&d), sizeof d);
        ::listen(fd, 1);
        return fd;
    };
    std::vector<int> fds{ocupar(base)};
    Json e = empezar();
    // The next port of the block is tried, and the state says that it isn't the one configured.
    EXPECT_EQ(e["puerto"], base + 1);
    EXPECT_EQ(e["puerto_cambiado"], true);
    // Frees base + 1, which the loop below has to occupy in its turn.
    llamar("tvvyr_web_parar");
    // Starts at 1 because base is still held from before; after it the whole block is taken.
    for (int i = 1; i < tvvyr::web::kPuertos; ++i) fds.push_back(ocupar(static_cast<std::uint16_t>(base + i)));
    EXPECT_EQ(a->error("tvvyr_web_empezar"), idioma::traducir("No hay ningún puerto libre para mandar la pantalla (del 8765 al 8769)."));
    for (int fd : fds) ::close(fd);
}

TEST_F(TvWebArranque, parar_y_salir_dejan_de_servir) {
    empezar();
    // Connected but with no request sent, so the stop has to end a connection that is merely
    // waiting.
    apoyo::Conexion abierta(base);
    ASSERT_TRUE(abierta.conectada());
    EXPECT_TRUE(llamar("tvvyr_web_parar").is_null());
    EXPECT_TRUE(abierta.cerrada()) << "an open connection ends with the server";
    // The listening port is closed as well, so a new connection is refused.
    EXPECT_FALSE(apoyo::Conexion(base).conectada());
    EXPECT_EQ(llamar("tvvyr_web_estado")["activa"], false);
    // With the server stopped a new code is only saved.
    Json ajustes = llamar("tvvyr_web_codigo");
    EXPECT_NE(ajustes["codigo_web"], codigo);
    // Making a code must not start a server that was stopped.
    EXPECT_FALSE(apoyo::Conexion(base).conectada());

    empezar();
    apoyo::Conexion otra(base);
    ASSERT_TRUE(otra.conectada());
    // Ends without a stop command first, so the server's shutdown has to come from the
    // application's own destruction. From here on no command can be called in this test.
    a.reset();  // the application's exit
    EXPECT_TRUE(otra.cerrada());
    EXPECT_FALSE(apoyo::Conexion(base).conectada());
}

namespace {

// A recording sent to the TV through the command and its file dialog: rewritten into a private
// copy under the runtime folder, served with ranges, removed by the stop; a cancelled dialog
// changes nothing; a damaged recording answers the sentence and starts nothing; the copies of a
// run that ended are removed at start-up.
TEST_F(TvWebArranque, un_video_grabado_llega_a_la_tv_por_el_dialogo) {
    apoyo::CarpetaTemporal tmp;
    const fs::path runtime = tmp / "run";
    fs::create_directories(runtime);
    // Access for the owner alone, which is what the desktop standard asks of a runtime folder.
    fs::permissions(runtime, fs::perms::owner_all);
    maquina.variable("XDG_RUNTIME_DIR", runtime.string());
    // A copy left by a run that has ended, and one of a program still running (this one's parent).
    const pid_t hijo = ::fork();
    // Leaves at once with _exit, so the copied process runs none of the parent's exit handlers or
    // remaining tests.
    if (hijo == 0) ::_exit(0);
    ::waitpid(hijo, nullptr, 0);
    // The child has ended and been waited for, so its number belongs to no process; left unwaited
    // it would still count as existing.
    const fs::path vieja = runtime / fmt::format("kestrun-tv-{}-AbCdEf", hijo);
    // The parent of this test is certainly running, so its folder must be spared.
    const fs::path viva = runtime / fmt::format("kestrun-tv-{}-AbCdEf", ::getppid());
    for (const auto& d : {vieja, viva}) {
        fs::create_directories(d);
        apoyo::escribir(d / "video.mp4", "x");
    }
    // SetUp() had already started an application before these folders existed; a new start is
    // needed for the clean-up to see them.
    a.reset();
    a.emplace();
    ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    EXPECT_FALSE(fs::exists(vieja)) << "the start-up removes what an ended run left";
    EXPECT_TRUE(fs::exists(viva / "video.mp4"));

    // Cancelled: the state as it is, nothing started.
    auto r = a->llamar("tvvyr_archivo_elegir", Json::object());
    ASSERT_TRUE(r.exito) << r.error;
    // No answer has been queued for the dialog, which counts as the user cancelling it.
    EXPECT_EQ((*nucleo::json::analizar(r.json))["activa"], false);
    // Checked before indexing, and it shows that the file is asked for once.
    ASSERT_EQ(a->shell->dialogos.size(), 1u);
    EXPECT_EQ(a->shell->dialogos[0].titulo, idioma::traducir("Elige el vídeo que quieres ver en la TV"));
    EXPECT_EQ(a->shell->dialogos[0].filtro, idioma::traducir("Vídeo"));
    EXPECT_EQ(a->shell->dialogos[0].extensiones, (std::vector<std::string>{"mp4", "m4v", "webm", "mov", "mkv"}));

    const fs::path clip = tmp / "Partida.mkv";
    // A one-second recording is enough: the container and its streams are what matter here.
    apoyo::ClipGrabado g;
    g.segundos = 1;
    ASSERT_TRUE(apoyo::grabar_clip(clip, g).ok());
    // Answers for the file dialog are queued before the command that opens it.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(clip.string()));
    Json e = llamar("tvvyr_archivo_elegir");
    ASSERT_EQ(e["activa"], true) << e.dump();
    EXPECT_EQ(e["archivo"], "Partida.mkv") << "named as the user chose it, not as its copy";
    fs::path copia;
    {
        // The lock covers the pointer to the server while the path is taken from it. The path is
        // copied, so it can still be checked after the stop has ended the server.
        std::lock_guard l((*a)->tv_web().cerrojo_servidor);
        copia = *(*a)->tv_web().servidor->compartido->archivo;
    }
    // Two levels up because the copy lies in a folder of its own: runtime folder, private folder,
    // video.mp4.
    EXPECT_EQ(copia.parent_path().parent_path(), runtime);
    EXPECT_EQ(copia.filename(), "video.mp4");
    // The mask leaves the permission bits, which must be the owner's and nobody else's.
    EXPECT_EQ(fs::status(copia.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    codigo = e["codigo"];
    auto pagina = pedir("/" + codigo);
    ASSERT_TRUE(pagina);
    EXPECT_NE(pagina->find("/archivo"), std::string::npos);
    {
        apoyo::Conexion c(base);
        // Bytes 0 to 7 are the first eight of the file: a four-byte box length and a four-byte
        // type.
        c.enviar(fmt::format("GET /{}/archivo HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-7\r\n\r\n", codigo));
        auto parte = c.respuesta();
        ASSERT_TRUE(parte);
        EXPECT_EQ(estado_de(parte), "HTTP/1.1 206 Partial Content");
        // The last four of those eight are the type of the first box, which in an MP4 is "ftyp".
        EXPECT_EQ(parte->substr(parte->size() - 4), "ftyp") << "an MP4, not the Matroska file";
    }
    // This part is skipped where ffprobe isn't installed; the checks above don't depend on it.
    if (std::system("command -v ffprobe >/dev/null 2>&1") == 0) {
        const auto orden = fmt::format("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 http://127.0.0.1:{}/{}/archivo", base, codigo);
        std::string s;
        if (FILE* p = ::popen(orden.c_str(), "r")) {
            char b[256];
            while (std::fgets(b, sizeof b, p)) s += b;
            // A status of 0 means ffprobe could read the file over HTTP to the end of its work.
            EXPECT_EQ(::pclose(p), 0);
        }
        // One codec on each line: the video and then the sound, both present in the copy.
        EXPECT_EQ(s, "h264\naac\n");
    }
    llamar("tvvyr_web_parar");
    // The private folder goes with the copy, not just the video inside it.
    EXPECT_FALSE(fs::exists(copia.parent_path())) << "the stop removes the copy";

    // Not a recording: the sentence with the reason, no server.
    apoyo::escribir(tmp / "roto.mkv", "esto no es un mkv");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((tmp / "roto.mkv").string()));
    r = a->llamar("tvvyr_archivo_elegir", Json::object());
    ASSERT_FALSE(r.exito);
    // The reason follows in brackets and depends on the tool's message, so the fixed start is what
    // is compared.
    EXPECT_TRUE(r.error.starts_with(idioma::traducir("No se ha podido preparar ese vídeo para la TV") + " (")) << r.error;
    // Preparing failed before any server was started, so the state is still idle.
    EXPECT_EQ(llamar("tvvyr_web_estado")["activa"], false);
    fs::remove_all(viva);
}

}  // namespace
