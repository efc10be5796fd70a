// The loopback server both local servers stand on: the token in the path, the request head's
// bound, and the cap on connections that a pile of silent ones cannot wear out.
#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <memory>
#include <string>
#include <vector>

#include "plataforma/servidor_local.hpp"

namespace {

namespace sl = plataforma::servidor_local;
using asio::ip::tcp;

// The remainder keeps its leading slash, so a bare "/" after the token still counts as a path
// while nothing at all does not.
TEST(ServidorLocal, solo_el_token_entero_como_primer_segmento_abre_la_ruta) {
    const std::string token = "0123456789abcdef";
    struct Caso {
        std::string ruta;
        std::optional<std::string> resto;
    };
    const std::vector<Caso> casos = {
        {"/0123456789abcdef/clip.mp4", "/clip.mp4"},
        {"/0123456789abcdef/", "/"},
        {"/0123456789abcdef", std::nullopt},            // nothing after it
        {"/0123456789abcdef0/clip.mp4", std::nullopt},  // a longer token
        {"/0123456789abcde/clip.mp4", std::nullopt},    // a shorter one
        {"/0123456789abcdeF/clip.mp4", std::nullopt},   // one character off
        {"0123456789abcdef/clip.mp4/", std::nullopt},   // no leading slash
        {"/clip.mp4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        auto r = sl::tras_el_token(c.ruta, token);
        // The result is copied into an optional string so that both sides have one type and "no
        // match" compares as nullopt.
        EXPECT_EQ(r ? std::optional<std::string>(std::string(*r)) : std::nullopt, c.resto) << c.ruta;
    }
    // A server whose token could not be made opens nothing.
    EXPECT_FALSE(sl::tras_el_token("//clip.mp4", ""));
    EXPECT_EQ(sl::token_nuevo().size(), 32u);
    EXPECT_NE(sl::token_nuevo(), sl::token_nuevo());
}

TEST(ServidorLocal, lee_cabeceras_http_1_y_rechaza_lo_demas) {
    // The Range value has two spaces before it and one after; all are trimmed, giving "bytes=0-1".
    auto c = sl::leer_cabecera("GET /a?b=1 HTTP/1.1\r\nHost: x\r\nRange:  bytes=0-1 \r\n\r\n");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->metodo, "GET");
    EXPECT_EQ(c->objetivo, "/a?b=1");
    ASSERT_EQ(c->cabeceras.size(), 2u);
    EXPECT_EQ(c->cabeceras[1], (std::pair<std::string, std::string>{"Range", "bytes=0-1"}));
    // In order: another major version, no version, two spaces after the method, a line without a
    // colon, an empty header name, and a head without its closing blank line.
    for (const char* malo : {"GET /a HTTP/2\r\n\r\n", "GET /a\r\n\r\n", "GET  /a HTTP/1.1\r\n\r\n",
                             "GET /a HTTP/1.1\r\nsin dos puntos\r\n\r\n", "GET /a HTTP/1.1\r\n: vacio\r\n\r\n",
                             "GET /a HTTP/1.1"})
        EXPECT_FALSE(sl::leer_cabecera(malo)) << malo;
    EXPECT_EQ(sl::respuesta_vacia(404), "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// Answers every head with its method, as a 200.
class Eco final : public sl::Conexion {
public:
    using sl::Conexion::Conexion;

protected:
    // A head that does not parse is also answered with a 200, with "?" as its body, so a test can
    // tell from the last bytes what was received.
    void al_recibir(std::string cabecera) override {
        auto c = sl::leer_cabecera(cabecera);
        const std::string cuerpo = c ? c->metodo : "?";
        contestar_y_cerrar("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cuerpo.size()) +
                           "\r\nConnection: close\r\n\r\n" + cuerpo);
    }
};

// A server that cannot open is recorded as a failure and comes back as null, so callers assert the
// pointer before using it.
std::unique_ptr<sl::Servidor> abrir_eco(sl::Limites limites) {
    auto s = sl::Servidor::abrir("prueba", limites, [](sl::Servidor& s, tcp::socket c) -> std::shared_ptr<sl::Conexion> {
        return std::make_shared<Eco>(s, std::move(c));
    });
    EXPECT_TRUE(s) << s.mensaje();
    return s ? std::move(*s) : nullptr;
}

// Reads until the other side closes; the end of the stream arrives in ec and is not looked at. It
// returns only because the server closes after answering.
std::string leer_todo(tcp::socket& s) {
    std::string r;
    std::error_code ec;
    asio::read(s, asio::dynamic_buffer(r), ec);
    return r;
}

TEST(ServidorLocal, una_cabecera_demasiado_larga_se_contesta_431) {
    // The first limit is the size of the head in bytes, the second the number of connections.
    auto s = abrir_eco({64, 4, std::chrono::seconds(15)});
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->origen().starts_with("http://127.0.0.1:"));
    asio::io_context io;
    // The first request is 18 bytes, under the limit of 64; the second is 103, its header value
    // alone being longer than the limit.
    for (const std::string& pedido : {std::string("PUT / HTTP/1.1\r\n\r\n"),
                                      "GET / HTTP/1.1\r\nX: " + std::string(80, 'a') + "\r\n\r\n"}) {
        tcp::socket c(io);
        c.connect({asio::ip::make_address_v4("127.0.0.1"), s->puerto()});
        asio::write(c, asio::buffer(pedido));
        const auto r = leer_todo(c);
        if (pedido.size() < 64) EXPECT_TRUE(r.starts_with("HTTP/1.1 200 OK") && r.ends_with("PUT")) << r;
        else EXPECT_EQ(r, sl::respuesta_vacia(431));
    }
}

TEST(ServidorLocal, con_el_cupo_lleno_de_conexiones_calladas_una_nueva_se_atiende) {
    auto s = abrir_eco({1024, 3, std::chrono::seconds(15)});
    ASSERT_TRUE(s);
    asio::io_context io;
    const tcp::endpoint punto{asio::ip::make_address_v4("127.0.0.1"), s->puerto()};
    // Twice the cap in connections that never send a head: each new one pushes out the oldest.
    std::vector<tcp::socket> calladas;
    // The cap is three, so these six overrun it by three before the connection that matters
    // arrives.
    for (int i = 0; i < 6; ++i) {
        calladas.emplace_back(io);
        calladas.back().connect(punto);
    }
    tcp::socket c(io);
    c.connect(punto);
    asio::write(c, asio::buffer(std::string("HEAD / HTTP/1.1\r\n\r\n")));
    EXPECT_TRUE(leer_todo(c).ends_with("HEAD"));
    // The oldest silent ones were cut.
    char b;
    std::error_code ec;
    // Nothing was sent on this connection in either direction, so the read can end only once the
    // server has cut it.
    calladas.front().read_some(asio::buffer(&b, 1), ec);
    EXPECT_TRUE(ec) << "la conexión más vieja sigue abierta";
}

TEST(ServidorLocal, cerrar_el_servidor_corta_las_conexiones_abiertas) {
    auto s = abrir_eco({1024, 8, std::chrono::seconds(15)});
    ASSERT_TRUE(s);
    asio::io_context io;
    tcp::socket c(io);
    c.connect({asio::ip::make_address_v4("127.0.0.1"), s->puerto()});
    // Without the blank line the server is still waiting for the rest when it is destroyed, which
    // is the state under test.
    asio::write(c, asio::buffer(std::string("GET / HTTP/1.1\r\n")));  // a head not finished
    s.reset();
    char b;
    std::error_code ec;
    c.read_some(asio::buffer(&b, 1), ec);
    EXPECT_TRUE(ec);
}

}  // namespace
