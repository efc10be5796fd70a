// Clips over loopback HTTP: only requests under this run's token reach the handler, with their
// byte ranges; everything else gets its status and nothing is served.
#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <atomic>

#include "apoyo/aplicacion.hpp"
#include "app/clips_local.hpp"
#include "app/recursos.hpp"
#include "nucleo/http.hpp"

namespace {

using app::clips_local::Servidor;
namespace esquemas = app::esquemas;

const std::string kClip = "0123456789abcdefghij";

struct Servido {
    std::atomic<int> llamadas{0};
    std::unique_ptr<Servidor> servidor;
    std::mutex m;
    std::vector<esquemas::Peticion> peticiones;

    Servido() {
        auto s = Servidor::abrir([this](esquemas::Peticion p, esquemas::Responder r) {
            ++llamadas;
            {
                std::lock_guard g(m);
                peticiones.push_back(p);
            }
            r(p.ruta == "/c/clip.webm" ? esquemas::responder_bytes(p, kClip, "video/webm") : esquemas::no_encontrado());
        });
        EXPECT_TRUE(s) << s.mensaje();
        if (s) servidor = std::move(*s);
    }
};

nucleo::http::Respuesta pedir(const std::string& url, std::vector<std::pair<std::string, std::string>> cabeceras = {},
                              std::string metodo = "GET") {
    nucleo::http::Peticion p;
    p.url = url;
    p.metodo = std::move(metodo);
    p.cabeceras = std::move(cabeceras);
    p.tiempo_total = std::chrono::seconds(10);
    auto r = nucleo::http::enviar(p);
    EXPECT_TRUE(r) << url << ": " << (r ? "" : r.mensaje());
    return r ? *r : nucleo::http::Respuesta{};
}

// Sends raw bytes and reads the whole answer (the server always closes).
std::string crudo(std::uint16_t puerto, const std::string& datos) {
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), puerto});
    asio::write(s, asio::buffer(datos));
    std::string r;
    std::error_code ec;
    asio::read(s, asio::dynamic_buffer(r), ec);
    return r;
}

TEST(ClipsLocal, con_el_token_sirve_rangos_como_el_esquema) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::string base = s.servidor->base();
    EXPECT_EQ(base.rfind("http://127.0.0.1:" + std::to_string(s.servidor->puerto()) + "/", 0), 0u) << base;
    EXPECT_EQ(s.servidor->origen(), "http://127.0.0.1:" + std::to_string(s.servidor->puerto()));

    auto r = pedir(base + "/c/clip.webm?t=1", {{"Range", "bytes=5-9"}});
    EXPECT_EQ(r.estado, 206);
    EXPECT_EQ(r.cuerpo, "56789");
    EXPECT_EQ(r.cabeceras["content-range"], "bytes 5-9/20");
    EXPECT_EQ(r.cabeceras["accept-ranges"], "bytes");
    EXPECT_EQ(r.cabeceras["content-type"], "video/webm");
    EXPECT_EQ(pedir(base + "/c/clip.webm").cuerpo, kClip);
    EXPECT_EQ(pedir(base + "/c/clip.webm", {{"Range", "bytes=20-"}}).estado, 416);
    EXPECT_EQ(pedir(base + "/otro.webm").estado, 404);

    std::lock_guard g(s.m);
    ASSERT_FALSE(s.peticiones.empty());
    EXPECT_EQ(s.peticiones[0].webview, "main");
    EXPECT_EQ(s.peticiones[0].ruta, "/c/clip.webm");
    EXPECT_EQ(s.peticiones[0].consulta, "t=1");
}

TEST(ClipsLocal, sin_el_token_de_esta_ejecucion_no_llega_nada_al_manejador) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::string base = s.servidor->base();
    const std::string token = base.substr(base.rfind('/') + 1);
    ASSERT_EQ(token.size(), 32u);
    std::string otro = token;
    otro[0] = otro[0] == 'a' ? 'b' : 'a';
    const std::string origen = s.servidor->origen();
    for (const std::string& url : {origen + "/c/clip.webm", origen + "/" + otro + "/c/clip.webm",
                                   origen + "/" + token.substr(0, 31) + "/c/clip.webm", origen + "/" + token,
                                   origen + "/" + token + "x/c/clip.webm", origen + "//" + token + "/c/clip.webm"}) {
        EXPECT_EQ(pedir(url).estado, 404) << url;
    }
    EXPECT_EQ(s.llamadas.load(), 0);

    // Another run, another token.
    Servido t;
    ASSERT_TRUE(t.servidor);
    EXPECT_NE(t.servidor->base().substr(t.servidor->base().rfind('/')), "/" + token);
}

TEST(ClipsLocal, metodos_cuerpos_y_cabeceras_que_no_se_atienden) {
    Servido s;
    ASSERT_TRUE(s.servidor);
    const std::string base = s.servidor->base();
    const std::string ruta = base.substr(s.servidor->origen().size()) + "/c/clip.webm";
    EXPECT_EQ(pedir(base + "/c/clip.webm", {}, "DELETE").estado, 405);
    auto cabeza = crudo(s.servidor->puerto(), "HEAD " + ruta + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(cabeza.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << cabeza;
    EXPECT_NE(cabeza.find("Content-Length: 20\r\n"), std::string::npos) << cabeza;
    EXPECT_EQ(cabeza.substr(cabeza.size() - 4), "\r\n\r\n") << "no body for HEAD";

    auto con_cuerpo = crudo(s.servidor->puerto(), "GET " + ruta + " HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(con_cuerpo.rfind("HTTP/1.1 400", 0), 0u) << con_cuerpo;
    EXPECT_EQ(crudo(s.servidor->puerto(), "basura\r\n\r\n").rfind("HTTP/1.1 400", 0), 0u);

    // A head past the bound is refused, and the server goes on serving.
    auto larga = crudo(s.servidor->puerto(),
                       "GET " + ruta + " HTTP/1.1\r\nX: " + std::string(app::clips_local::kMaxCabecera, 'a') + "\r\n\r\n");
    EXPECT_EQ(larga.rfind("HTTP/1.1 431", 0), 0u) << larga.substr(0, 40);
    EXPECT_EQ(pedir(base + "/c/clip.webm").estado, 200);
    EXPECT_EQ(s.llamadas.load(), 2);
}

TEST(ClipsLocal, la_respuesta_no_deja_pasar_saltos_de_linea_en_cabeceras) {
    esquemas::Respuesta r;
    r.estado = 206;
    r.cabeceras = {{"Content-Type", "video/webm"}, {"X-Malo", "a\r\nSet-Cookie: x=1"}, {"Mal\nNombre", "v"},
                   {"Connection", "keep-alive"}};
    r.cuerpo = "xyz";
    EXPECT_EQ(app::clips_local::escribir_respuesta(r, false),
              "HTTP/1.1 206 Partial Content\r\nContent-Type: video/webm\r\nContent-Length: 3\r\n"
              "Connection: close\r\n\r\nxyz");
}

TEST(ClipsLocal, solo_la_ventana_principal_conoce_la_direccion) {
    {
        apoyo::AplicacionPrueba::Config sin_servidor;
        sin_servidor.servidor_clips = false;
        apoyo::AplicacionPrueba sin(sin_servidor);
        EXPECT_EQ(sin->guion_inicial(std::nullopt, "main").find("clips"), std::string::npos) << "no server, nothing said";
    }
    apoyo::AplicacionPrueba::Config con_servidor;
    con_servidor.servidor_clips = true;
    apoyo::AplicacionPrueba a(con_servidor);
    ASSERT_TRUE(a.aplicacion);
    // The page's media policy names the server's origin; the main window's script carries its
    // address, quoted as a string.
    const std::string media = a->contexto().configuracion.politica["media-src"];
    const auto inicio = media.find("http://127.0.0.1:");
    ASSERT_NE(inicio, std::string::npos) << media;
    const std::string origen = media.substr(inicio, media.find(' ', inicio) - inicio);
    auto principal = a->guion_inicial(std::nullopt, "main");
    const std::string prefijo = "window.__KESTRUN__.clips = \"" + origen + "/";
    const auto donde = principal.find(prefijo);
    ASSERT_NE(donde, std::string::npos) << principal;
    const auto fin = principal.find("\";\n", donde + prefijo.size());
    ASSERT_NE(fin, std::string::npos) << principal;
    EXPECT_EQ(fin - donde - prefijo.size(), 32u) << "the run's token: " << principal.substr(donde);
    EXPECT_EQ(a->guion_inicial(std::nullopt, "chats-barra").find("clips"), std::string::npos);
}

}  // namespace
