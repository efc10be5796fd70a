// WebSocket frames both ways and the opening handshake against a TLS server on loopback.
#include "replay/directo/websocket.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "apoyo/esperar.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "tls_prueba.hpp"

namespace {

using replay::chat::leer_trama;
using replay::chat::trama_cliente;

// The step of 7 shares no factor with 256, so the bytes run 3, 10, 17 and repeat only after 256 of
// them. Shifted or wrongly unmasked data therefore shows up in a comparison. The same n gives the
// same bytes, so tests can call it again instead of keeping a copy.
std::vector<std::uint8_t> carga(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
}

// A server frame: unmasked unless a key is given.
std::vector<std::uint8_t> trama_servidor(std::uint8_t opcode, const std::vector<std::uint8_t>& datos,
                                         std::optional<std::array<std::uint8_t, 4>> clave = std::nullopt) {
    auto t = trama_cliente(opcode, datos);  // same length forms
    // What trama_cliente returns is header, four key bytes, then masked payload. For 125 bytes of
    // data that is 131 in total, so cab is 2.
    const std::size_t cab = t.size() - datos.size() - 4;
    std::vector<std::uint8_t> r(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(cab));
    if (!clave) {
        // The copied header still has the mask bit set in its second byte. Clearing it leaves the
        // length alone: 0xFD becomes 0x7D, still 125.
        r[1] &= 0x7F;
        r.insert(r.end(), datos.begin(), datos.end());
        return r;
    }
    // Here the mask bit stays set, so the key has to sit right after the length and the payload is
    // XORed with it in steps of four.
    r.insert(r.end(), clave->begin(), clave->end());
    for (std::size_t i = 0; i < datos.size(); ++i) r.push_back(datos[i] ^ (*clave)[i % 4]);
    return r;
}

TEST(TramaWebSocket, formas_de_largo_de_lo_que_escribe_el_cliente) {
    struct Caso {
        std::size_t largo;
        std::vector<std::uint8_t> cabecera;
    };
    // The sizes sit on both sides of each change of length form. Up to 125 the length is in the
    // second byte; 126 there announces two big-endian bytes, and 127 announces eight. With the
    // mask bit added these markers read 0xFE and 0xFF.
    const Caso casos[] = {
        {0, {0x81, 0x80}},
        {125, {0x81, 0x80 | 125}},
        {126, {0x81, 0xFE, 0x00, 126}},
        {65535, {0x81, 0xFE, 0xFF, 0xFF}},
        {65536, {0x81, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.largo);
        const auto datos = carga(c.largo);
        const auto t = trama_cliente(1, datos);
        ASSERT_EQ(t.size(), c.cabecera.size() + 4 + c.largo);
        EXPECT_TRUE(std::equal(c.cabecera.begin(), c.cabecera.end(), t.begin()));
        // Masked with the key that follows the length; reading it back unmasks it.
        auto leida = leer_trama(t);
        // The result has two layers: the outer one fails on a broken frame, the inner one is empty
        // while bytes are missing. Both must hold before the frame is touched.
        ASSERT_TRUE(leida && *leida);
        EXPECT_EQ((*leida)->datos, datos);
        EXPECT_EQ((*leida)->opcode, 1);
        EXPECT_EQ((*leida)->total, t.size());
    }
    // A fresh key per frame.
    EXPECT_NE(trama_cliente(9, carga(8)), trama_cliente(9, carga(8)));
}

TEST(TramaWebSocket, lectura_de_tramas_del_servidor) {
    const auto a = carga(125);
    const auto b = carga(65536);
    {
        const auto t = trama_servidor(1, a);
        auto r = leer_trama(t);
        ASSERT_TRUE(r && *r);
        EXPECT_EQ((*r)->datos, a);
    }
    {
        // A masked frame is read correctly in this direction too, here with the eight-byte length
        // form.
        const auto t = trama_servidor(2, b, std::array<std::uint8_t, 4>{1, 2, 3, 4});
        auto r = leer_trama(t);
        ASSERT_TRUE(r && *r);
        EXPECT_EQ((*r)->datos, b);
        EXPECT_EQ((*r)->opcode, 2);
    }
    // Two frames in one read: one after the other once the first is taken off.
    auto dos = trama_servidor(1, carga(126));
    const auto segunda = trama_servidor(10, carga(3));
    dos.insert(dos.end(), segunda.begin(), segunda.end());
    auto r1 = leer_trama(dos);
    ASSERT_TRUE(r1 && *r1);
    EXPECT_EQ((*r1)->datos, carga(126));
    // total covers header and payload, 4 + 126 = 130 here, so skipping that many bytes lands on
    // the first byte of the second frame.
    auto r2 = leer_trama(std::span(dos).subspan((*r1)->total));
    ASSERT_TRUE(r2 && *r2);
    EXPECT_EQ((*r2)->opcode, 10);
    EXPECT_EQ((*r2)->total, segunda.size());
    // Every cut short of the end is incomplete.
    const auto entera = trama_servidor(1, carga(300), std::array<std::uint8_t, 4>{9, 9, 9, 9});
    // The whole frame is 4 + 4 + 300 = 308 bytes. The cuts leave nothing, half of the fixed
    // header, half of the extended length, part of the key, and everything but the last payload
    // byte. Each must be a success with no frame, meaning "wait for more", and not an error.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}, entera.size() - 1}) {
        auto r = leer_trama(std::span(entera).first(n));
        ASSERT_TRUE(r) << n;
        EXPECT_FALSE(*r) << n;
    }
}

TEST(TramaWebSocket, un_largo_declarado_excesivo_corta) {
    struct Caso {
        std::vector<std::uint8_t> cabecera;
        bool corta;
    };
    const Caso casos[] = {
        {{0x81, 127, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x00}, false},  // 16 MiB exactly: waits
        {{0x81, 127, 0, 0, 0, 0, 0x01, 0x00, 0x00, 0x01}, true},
        {{0x81, 127, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {{0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, true},  // would overflow
    };
    for (const auto& c : casos) {
        // No payload follows these headers, so the refusal has to come from the declared length
        // alone, before anything is buffered for it.
        auto r = leer_trama(c.cabecera);
        if (c.corta) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.mensaje(), "Se ha cortado");
        } else {
            ASSERT_TRUE(r);
            EXPECT_FALSE(*r);
        }
    }
}

TEST(AbrirWebSocket, regla_del_host) {
    // In order: an explicit port, two wrong schemes, the domain followed by another one, the bare
    // domain without a subdomain, an underscore in a label, and a host that ends in the right
    // letters but lacks the dot before them.
    const char* rechazadas[] = {
        "wss://eventsub.twitch.test:443/ws", "ws://eventsub.twitch.test/ws", "https://eventsub.twitch.test/ws",
        "wss://twitch.test.otro.test/ws",    "wss://twitch.test/ws",         "wss://eventsub_x.twitch.test/ws",
        "wss://eventsubtwitch.test/ws",
    };
    for (const auto* url : rechazadas) {
        auto r = replay::chat::abrir_websocket(url, "twitch.test", [] { return true; });
        ASSERT_FALSE(r) << url;
        EXPECT_EQ(r.mensaje(), "Se ha cortado") << url;
    }
}

// The certificate is issued for the one host the tests connect to, by the same authority whose pem
// is given to confianza.
struct Mundo {
    Mundo() : cert(prueba_tls::autoridad().emitir({"eventsub.twitch.test"}, "ws")) {}
    std::pair<std::string, std::string> cert;
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};
};

TEST(AbrirWebSocket, acuerdo_y_bytes_que_siguen_a_la_cabecera) {
    Mundo m;
    std::string peticion;
    prueba_tls::ServidorTls servidor(m.cert.first, m.cert.second, [&](SSL* s) {
        // Stored before the reply goes out. The client returns only after that reply, so the test
        // thread can read peticion afterwards.
        peticion = prueba_tls::leer_hasta(s, "\r\n\r\n");
        // A complete text frame travels right behind the response head. The client may read both
        // at once and must hand over the surplus in pendiente, or the first message would be lost.
        prueba_tls::escribir(s, prueba_tls::abrir_websocket(peticion, "\x81\x02hi"));
        prueba_tls::leer_hasta(s, "nunca");
    });
    auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", servidor.puerto(), "/ws?a=1", [] { return true; },
                                              "Origin: https://kick.test\r\n");
    ASSERT_TRUE(w) << w.mensaje();
    EXPECT_EQ(std::string(w->pendiente.begin(), w->pendiente.end()), "\x81\x02hi");
    EXPECT_EQ(w->espera, 30u);
    EXPECT_EQ(w->contador, 0u);
    // 19 is the length of "Sec-WebSocket-Key: " with its space, so clave_en points at the value.
    const auto clave_en = peticion.find("Sec-WebSocket-Key: ") + 19;
    const auto clave = peticion.substr(clave_en, peticion.find("\r\n", clave_en) - clave_en);
    // Sixteen bytes in base64 take 24 characters, the last two being padding.
    EXPECT_EQ(clave.size(), 24u);
    EXPECT_EQ(clave.substr(22), "==");
    EXPECT_EQ(peticion, "GET /ws?a=1 HTTP/1.1\r\nHost: eventsub.twitch.test\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: " + clave + "\r\nSec-WebSocket-Version: 13\r\nOrigin: https://kick.test\r\n\r\n");
    w->conexion->apagar();
}

TEST(AbrirWebSocket, respuestas_que_no_abren) {
    Mundo m;
    struct Caso {
        std::string respuesta;
        std::string error;
        bool sigue_abierta = false;  // the server keeps the connection after its bytes
    };
    const std::string sin_aceptar = "No se pudo conectar con el servidor (Sec-WebSocket-Accept).";
    const Caso casos[] = {
        {"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"HTTP/1.0 101 Switching Protocols\r\n\r\n", "HTTP/1.0 101 Switching Protocols"},
        {"HTTP/1.1 101", "Se ha cortado"},  // then the server closes
        // The server's own line reaches the user as one line of text, whatever it holds.
        {"HTTP/1.1 403 \x1b[31mProhibido\x07\xc2\x9b" "2J\xe2\x80\xae\r\n\r\n", "HTTP/1.1 403  [31mProhibido  2J "},
        {"HTTP/1.1 500 " + std::string(300, 'x') + "\r\n\r\n", "HTTP/1.1 500 " + std::string(187, 'x') + "…"},
        // A 101 that is not the answer to this request.
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n", sin_aceptar},
        {"HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n", sin_aceptar},
        // A head that never ends is not read past 16 KiB.
        {"HTTP/1.1 101 Switching Protocols\r\nX: " + std::string(20000, 'y'), "Se ha cortado", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.error);
        prueba_tls::ServidorTls servidor(m.cert.first, m.cert.second, [&](SSL* s) {
            prueba_tls::leer_hasta(s, "\r\n\r\n");
            prueba_tls::escribir(s, c.respuesta);
            // A closed connection gives the same "Se ha cortado", so the endless head is tested
            // with the connection held open: the size limit is then what ends the reading.
            if (c.sigue_abierta) prueba_tls::leer_hasta(s, "nunca");
        });
        auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", servidor.puerto(), "/", [] { return true; });
        ASSERT_FALSE(w);
        EXPECT_EQ(w.mensaje(), c.error);
    }
}

// A reconnect address comes from the network: its path goes into the request line only when it
// cannot make another line of it, and nothing is sent otherwise.
TEST(AbrirWebSocket, una_ruta_que_romperia_la_peticion_no_se_pide) {
    Mundo m;
    // Atomic because the handler runs outside the test thread.
    std::atomic<int> sesiones{0};
    prueba_tls::ServidorTls servidor(m.cert.first, m.cert.second, [&](SSL*) { ++sesiones; });
    for (const std::string& ruta : {std::string("/ws HTTP/1.1\r\nX-Otra: 1\r\n\r\nGET /"), std::string("/ws\n"), std::string("/a b"),
                                   std::string("ws"), std::string(""), std::string("/\xc3\xa9")}) {
        auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", servidor.puerto(), ruta, [] { return true; });
        ASSERT_FALSE(w) << ruta;
        EXPECT_EQ(w.mensaje(), "Se ha cortado");
    }
    EXPECT_EQ(sesiones, 0);
    EXPECT_EQ(replay::chat::clave_aceptada("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") << "RFC 6455's own example";
}

TEST(AbrirWebSocket, sin_cabecera_completa_a_los_15_segundos) {
    Mundo m;
    nucleo::reloj::RelojFalso reloj;
    std::atomic<bool> pedida{false};
    std::atomic<bool> fin{false};
    prueba_tls::ServidorTls servidor(m.cert.first, m.cert.second, [&](SSL* s) {
        prueba_tls::leer_hasta(s, "\r\n\r\n");
        prueba_tls::escribir(s, "HTTP/1.1 101 Switching");
        pedida = true;
        apoyo::esperar_hasta([&] { return fin.load(); });
    });
    // The call below blocks the test thread, so the clock is moved from another one. It waits for
    // pedida so that the 16 seconds pass while the client is waiting for the rest of the head, not
    // while it is still connecting.
    std::thread reloj_avanza([&] {
        apoyo::esperar_hasta([&] { return pedida.load(); });
        reloj->avanzar(std::chrono::seconds(16));
    });
    auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", servidor.puerto(), "/", [] { return true; });
    // Release the handler and join before any ASSERT. A failed ASSERT returns at once, and
    // destroying a thread that is still joinable ends the process.
    fin = true;
    reloj_avanza.join();
    ASSERT_FALSE(w);
    EXPECT_EQ(w.mensaje(), "No se pudo conectar con el servidor (eventsub.twitch.test).");
}

}  // namespace
