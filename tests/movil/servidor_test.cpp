// The phone server over raw loopback sockets: sizes, time, connection caps, Host, keep-alive, and
// a phone that pairs, signs and opens the sealed answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "apoyo/conexion_cruda.hpp"
#include "apoyo/telefono_prueba.hpp"
#include "maquina.hpp"
#include "movil/servidor.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/web/red_local.hpp"

using namespace prueba_movil;

namespace {

using apoyo::Conexion;
using apoyo::puertos_libres;

std::string estado_de(const std::string& respuesta) { return respuesta.substr(9, respuesta.find("\r\n") - 9); }
std::string cuerpo_de(const std::string& respuesta) { return respuesta.substr(respuesta.find("\r\n\r\n") + 4); }

class ServidorMovil : public Maquina {
protected:
    movil::Estado movil_;
    std::uint16_t base = 0;
    // The time each request may take: short, so the slow-peer tests end soon.
    std::chrono::milliseconds limite = 400ms;

    void SetUp() override {
        Maquina::SetUp();
        base = puertos_libres(movil::kPuertos);
        ASSERT_NE(base, 0);
        movil_.opciones.primer_puerto = base;
        movil_.opciones.limite_peticion = limite;
        auto r = movil::arrancar_web(movil_);
        ASSERT_TRUE(r) << r.mensaje();
    }
    void TearDown() override {
        movil::parar_servidor(movil_);
        Maquina::TearDown();
    }
    std::uint16_t puerto() { return *movil::puerto(movil_); }
    static std::string get(std::string_view objetivo, std::string_view host = "127.0.0.1:8770", std::string_view extra = "") {
        return fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\n{}\r\n", objetivo, host, extra);
    }
};

// For tests whose connections wait between requests while others act.
class ServidorPaciente : public ServidorMovil {
protected:
    ServidorPaciente() { limite = 5s; }
};

}  // namespace

TEST_F(ServidorMovil, cabezas_exactas_y_rutas) {
    Conexion c(puerto());
    c.enviar(get("/api/hora"));
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    std::string cuerpo = fmt::format(R"({{"ms":{}}})", movil::ahora_ms());
    EXPECT_EQ(*r, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(cuerpo.size()) +
                      "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n"
                      "Keep-Alive: timeout=4\r\n\r\n" + cuerpo);
    struct Caso {
        std::string peticion;
        std::string estado;
    } casos[] = {
        {get("/api/hora", "evil.example"), "400 Bad Request"},
        {get("/api/hora", "localhost:8770"), "400 Bad Request"},
        {"GET /api/hora HTTP/1.1\r\n\r\n", "400 Bad Request"},
        {get("/api/hora", "[::1]:8771"), "200 OK"},
        {get("/index.html"), "404 Not Found"},
        {"HEAD /api/hora HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "404 Not Found"},
        {get("/API/hora"), "404 Not Found"},
        {get("/Remotevyr.apk"), "404 Not Found"},
        {get("/api/estado"), "401 Unauthorized"},
        {"POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}", "401 Unauthorized"},
    };
    for (const auto& caso : casos) {
        c.enviar(caso.peticion);
        auto a = c.respuesta();
        ASSERT_TRUE(a) << caso.peticion;
        EXPECT_EQ(estado_de(*a), caso.estado) << caso.peticion;
        EXPECT_NE(a->find("\r\nCache-Control: no-store\r\n"), std::string::npos);
    }
}

TEST_F(ServidorMovil, tamanos_de_cabeza_y_cuerpo) {
    auto cabeza_de = [](std::size_t total) {
        std::string inicio = "GET /api/hora HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Relleno: ";
        return inicio + std::string(total - inicio.size() - 4, 'a') + "\r\n\r\n";
    };
    {
        Conexion c(puerto());
        c.enviar(cabeza_de(8192));
        EXPECT_TRUE(c.respuesta());
    }
    {
        Conexion c(puerto());
        c.enviar(cabeza_de(8193));
        EXPECT_TRUE(c.cerrada());
    }
    auto post = [](std::size_t largo, std::size_t enviado) {
        return "POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(largo) + "\r\n\r\n" +
               std::string(enviado, 'x');
    };
    {
        Conexion c(puerto());
        c.enviar(post(24576, 24576));
        auto r = c.respuesta();
        ASSERT_TRUE(r);
        EXPECT_EQ(estado_de(*r), "401 Unauthorized");
    }
    for (auto peticion : {post(24577, 0), post(99999999999999999, 0),
                          std::string("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")}) {
        Conexion c(puerto());
        c.enviar(peticion);
        EXPECT_TRUE(c.cerrada()) << peticion.substr(0, 80);
    }
}

TEST_F(ServidorMovil, sigue_viva_y_contesta_lo_encadenado_en_orden) {
    Conexion c(puerto());
    c.enviar(get("/api/hora"));
    ASSERT_TRUE(c.respuesta());
    c.enviar(get("/api/hora"));
    ASSERT_TRUE(c.respuesta());  // the same connection serves a second request
    // Requests sent in one go, one with a body: each is answered, in the order sent.
    c.enviar(get("/nada") + "POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}" +
             get("/api/hora") + get("/API"));
    for (const char* estado : {"404 Not Found", "401 Unauthorized", "200 OK", "404 Not Found"}) {
        auto r = c.respuesta();
        ASSERT_TRUE(r) << estado;
        EXPECT_EQ(estado_de(*r), estado);
    }
    EXPECT_FALSE(c.respuesta(100ms));
    // A request whose head is over the bound behind a good one: the first is answered, then the
    // connection closes without a word.
    c.enviar(get("/api/hora") + "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Relleno: " + std::string(9000, 'a') + "\r\n\r\n");
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(estado_de(*r), "200 OK");
    EXPECT_TRUE(c.cerrada());
}

TEST_F(ServidorMovil, un_par_lento_se_corta) {
    Conexion c(puerto());
    c.enviar("GET /api/hora HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_TRUE(c.cerrada(3s));
    Conexion ociosa(puerto());
    EXPECT_TRUE(ociosa.cerrada(3s));
}

TEST_F(ServidorPaciente, topes_de_conexiones) {
    auto esperar_total = [&](std::size_t n) {
        for (int i = 0; i < 500 && movil_.conexiones_total.load() != n; ++i) std::this_thread::sleep_for(2ms);
        return movil_.conexiones_total.load() == n;
    };
    std::vector<std::unique_ptr<Conexion>> abiertas;
    for (int i = 0; i < 6; ++i) abiertas.push_back(std::make_unique<Conexion>(puerto(), "127.0.0.2"));
    ASSERT_TRUE(esperar_total(6));
    Conexion septima(puerto(), "127.0.0.2");
    EXPECT_TRUE(septima.cerrada());
    for (int i = 0; i < 10; ++i) abiertas.push_back(std::make_unique<Conexion>(puerto(), i < 5 ? "127.0.0.3" : "127.0.0.4"));
    ASSERT_TRUE(esperar_total(16));
    // All slots taken: a newcomer from an address holding fewer puts out the oldest connection of
    // the address holding the most, and is served.
    Conexion decimoseptima(puerto(), "127.0.0.5");
    EXPECT_TRUE(abiertas[0]->cerrada());
    decimoseptima.enviar(get("/api/hora"));
    EXPECT_TRUE(decimoseptima.respuesta());
    abiertas[1]->enviar(get("/api/hora"));
    EXPECT_TRUE(abiertas[1]->respuesta());
    // An address already holding as many as any other gets no slot.
    Conexion otra(puerto(), "127.0.0.3");
    EXPECT_TRUE(otra.cerrada());
    abiertas[6]->enviar(get("/api/hora"));
    EXPECT_TRUE(abiertas[6]->respuesta());
}

// A connection that never proves itself lives a bounded time, however busy it keeps; one that
// carried a paired phone's credential stays as long as it is used.
TEST_F(ServidorPaciente, sin_probar_vive_un_tiempo_y_probada_se_queda) {
    apoyo::TelefonoPrueba telefono(puerto(), movil::nuevo_codigo(movil_.vinculo, false));
    ASSERT_TRUE(telefono.vinculado());
    EXPECT_EQ(telefono.pedir("GET", "/api/chat").first, "200 OK");
    Conexion vecino(puerto(), "127.0.0.2");
    vecino.enviar(get("/api/hora"));
    ASSERT_TRUE(vecino.respuesta());
    reloj->avanzar(movil::kVidaSinProbar - 1ms);
    vecino.enviar(get("/api/hora"));
    ASSERT_TRUE(vecino.respuesta());
    reloj->avanzar(1ms);
    EXPECT_TRUE(vecino.cerrada());
    reloj->avanzar(1h);
    EXPECT_EQ(telefono.pedir("GET", "/api/chat").first, "200 OK");
}

// Ten wrong codes from an address hold back pairing from it, not the phone already paired there.
TEST_F(ServidorPaciente, el_bloqueo_por_codigos_no_toca_al_movil_ya_vinculado) {
    apoyo::TelefonoPrueba telefono(puerto(), movil::nuevo_codigo(movil_.vinculo, false));
    ASSERT_TRUE(telefono.vinculado());
    EXPECT_EQ(telefono.pedir("GET", "/api/estado").first, "200 OK");
    const std::string codigo = movil::nuevo_codigo(movil_.vinculo, false);
    Conexion adivino(puerto(), "127.0.0.9");
    auto proponer = [&](const std::string& prueba) {
        std::string cuerpo = nucleo::json::escribir(Json{{"prueba", prueba}, {"nombre", "X"}});
        adivino.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                   "Content-Length: {}\r\n\r\n{}", cuerpo.size(), cuerpo));
        auto r = adivino.respuesta();
        return r ? estado_de(*r) : std::string("sin respuesta");
    };
    for (int i = 0; i < 10; ++i) ASSERT_EQ(proponer(std::string(64, 'a' + i % 6)), "401 Unauthorized");
    EXPECT_EQ(proponer(movil::prueba_de(codigo)), "403 Forbidden");
    for (const char* ruta : {"/api/estado", "/api/juegos", "/api/chat"})
        EXPECT_EQ(telefono.pedir("GET", ruta).first, "200 OK") << ruta;
    EXPECT_EQ(telefono.orden(R"({"orden":"nada"})").first, "400 Bad Request");
    // What does not prove itself from there still gets the block's answer.
    adivino.enviar(get("/api/estado", "127.0.0.1", "x-vornelle: abc.1.n.m\r\n"));
    auto r = adivino.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(estado_de(*r), "403 Forbidden");
    EXPECT_EQ(cuerpo_de(*r), R"({"error":"Demasiados intentos. Crea un QR nuevo en Kestrun."})");
}

// A wrong proof counts whatever type the request names: without one, the tenth still blocks.
TEST_F(ServidorPaciente, cada_prueba_mala_cuenta_sin_tipo_o_con_otro) {
    const std::string codigo = movil::nuevo_codigo(movil_.vinculo, false);
    Conexion c(puerto(), "127.0.0.7");
    auto proponer = [&](const std::string& tipo, const std::string& prueba) {
        std::string cuerpo = nucleo::json::escribir(Json{{"prueba", prueba}});
        c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\n{}Content-Length: {}\r\n\r\n{}", tipo,
                             cuerpo.size(), cuerpo));
        auto r = c.respuesta();
        return r ? estado_de(*r) : std::string("sin respuesta");
    };
    const auto antes = reloj->dormido();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(proponer(i % 2 ? "" : "Content-Type: text/plain\r\n", std::string(64, 'b')), "401 Unauthorized") << i;
    EXPECT_EQ(reloj->dormido() - antes, 5000ms);  // each one waited
    EXPECT_EQ(proponer("", movil::prueba_de(codigo)), "403 Forbidden");
}

TEST_F(ServidorMovil, puertos_y_parada) {
    EXPECT_EQ(puerto(), base);
    EXPECT_TRUE(movil::arrancar_web(movil_));  // a second start keeps the first port
    EXPECT_EQ(puerto(), base);
    Conexion abierta(puerto());
    abierta.enviar(get("/api/hora"));
    ASSERT_TRUE(abierta.respuesta());
    movil::parar_servidor(movil_);
    EXPECT_FALSE(movil::puerto(movil_));
    abierta.enviar(get("/api/hora"));
    EXPECT_TRUE(abierta.cerrada());
    EXPECT_EQ(movil_.conexiones_total.load(), 0u);

    // The first port taken by another program: the next one is used.
    int ocupado = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(base);
    ASSERT_EQ(::bind(ocupado, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(ocupado, 1), 0);
    ASSERT_TRUE(movil::arrancar_web(movil_));
    EXPECT_EQ(puerto(), base + 1);
    movil::parar_servidor(movil_);
    ::close(ocupado);

    movil_.opciones.puertos = 0;
    auto r = movil::arrancar_web(movil_);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ningún puerto libre para el móvil (del 8770 al 8774).");
}

// A phone as the page is: it pairs from the QR's code, then signs requests and opens the answers.
TEST_F(ServidorMovil, un_movil_vincula_firma_y_abre_las_respuestas) {
    std::string codigo = movil::nuevo_codigo(movil_.vinculo, false);
    Conexion c(puerto(), "127.0.0.9");
    Json pide = Json::object();
    pide["prueba"] = movil::prueba_de(codigo);
    pide["nombre"] = "Prueba";
    std::string cuerpo = nucleo::json::escribir(pide);
    c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: {}\r\n\r\n{}", cuerpo.size(), cuerpo));
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    ASSERT_EQ(estado_de(*r), "200 OK") << *r;
    EXPECT_EQ(cuerpo_de(*r), R"({"ok":true})");

    const std::string llave = movil::llave_de(codigo), id = movil::id_de(codigo);
    auto firmar = [&](std::string metodo, std::string objetivo, std::string nonce, std::string cuerpo) {
        std::string ts = std::to_string(movil::ahora_ms());
        return id + "." + ts + "." + nonce + "." + movil::marca_peticion(llave, metodo, objetivo, ts, nonce, cuerpo);
    };
    c.enviar(get("/api/chat?x=1", "127.0.0.1", "x-vornelle: " + firmar("GET", "/api/chat?x=1", "0011223344556677", "") + "\r\n"));
    r = c.respuesta();
    ASSERT_TRUE(r);
    ASSERT_EQ(estado_de(*r), "200 OK");
    std::string sellado = cuerpo_de(*r);
    auto marca = tvvyr::web::cabecera(r->substr(0, r->find("\r\n\r\n") + 2), "x-vornelle-r");
    ASSERT_TRUE(marca);
    EXPECT_EQ(*marca, movil::marca_respuesta(llave, "0011223344556677", "200 OK", sellado));
    movil::flujo(llave, 'r', "0011223344556677", sellado);
    EXPECT_EQ(sellado, R"({"lista":[]})");
    EXPECT_EQ(movil_.vistos.count(id), 1u);

    // An order: the body travels sealed and the mark covers the sealed bytes.
    std::string orden = R"({"orden":"clip"})";
    movil::flujo(llave, 'q', "8899aabbccddeeff", orden);
    c.enviar(fmt::format("POST /api/orden HTTP/1.1\r\nHost: 127.0.0.1\r\nx-vornelle: {}\r\nContent-Length: {}\r\n\r\n{}",
                         firmar("POST", "/api/orden", "8899aabbccddeeff", orden), orden.size(), orden));
    r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(estado_de(*r), "400 Bad Request");
    EXPECT_NE(r->find("Content-Type: application/octet-stream\r\n"), std::string::npos);

    // The same credential again is a replay: refused and counted.
    std::string repetida = firmar("GET", "/api/estado", "fedcba9876543210", "");
    c.enviar(get("/api/estado", "127.0.0.1", "x-vornelle: " + repetida + "\r\n"));
    ASSERT_TRUE(c.respuesta());
    c.enviar(get("/api/estado", "127.0.0.1", "x-vornelle: " + repetida + "\r\n"));
    r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(estado_de(*r), "401 Unauthorized");
    EXPECT_EQ(cuerpo_de(*r), R"({"error":""})");
}
