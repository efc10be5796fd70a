// The outside pages' proxy: requests reach public places only, whatever the name they use, and
// bytes pass untouched both ways once a place is allowed.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/escucha.hpp"
#include "apoyo/servidor_http.hpp"
#include "app/proxy_externo.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/destinos_abiertos.hpp"

namespace {

using app::proxy_externo::Proxy;
using nucleo::Descriptor;
namespace proxy_externo = app::proxy_externo;

const std::string k403 = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// ---- reading a page's request -----------------------------------------------------------------

TEST(ProxyExterno, lee_connect_y_peticiones_en_forma_absoluta) {
    struct Caso {
        std::string texto;
        std::string host;  // "" when refused with 400
        std::uint16_t puerto = 0;
        bool tunel = false;
        std::string cabeza;  // for absolute form
    };
    const Caso casos[] = {
        {"CONNECT chat.Ejemplo.com:443 HTTP/1.1\r\nHost: chat.ejemplo.com:443\r\n\r\n", "chat.ejemplo.com", 443, true, ""},
        {"CONNECT [2001:db8::1]:8443 HTTP/1.1\r\n\r\n", "2001:db8::1", 8443, true, ""},
        {"CONNECT 10.0.0.1:443 HTTP/1.1\r\n\r\n", "10.0.0.1", 443, true, ""},
        {"GET http://Ejemplo.com/a/b?c=1#frag HTTP/1.1\r\nHost: otro\r\nAccept: */*\r\nProxy-Connection: keep-alive\r\n"
         "Proxy-Authorization: Basic eDp5\r\nConnection: keep-alive\r\nKeep-Alive: 5\r\n\r\n",
         "ejemplo.com", 80, false,
         "GET /a/b?c=1 HTTP/1.1\r\nHost: ejemplo.com\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        {"POST http://ejemplo.com:8080?x HTTP/1.1\r\nContent-Length: 3\r\n\r\n", "ejemplo.com", 8080, false,
         "POST /?x HTTP/1.1\r\nHost: ejemplo.com:8080\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"},
        {"GET http://[::1]:81 HTTP/1.1\r\n\r\n", "::1", 81, false, "GET / HTTP/1.1\r\nHost: [::1]:81\r\nConnection: close\r\n\r\n"},
        {"GET http://ws.ejemplo.com/s HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", "ws.ejemplo.com", 80,
         false, "GET /s HTTP/1.1\r\nHost: ws.ejemplo.com\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"},
        // refused
        {"CONNECT ejemplo.com HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"CONNECT ejemplo.com:0 HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"CONNECT ejemplo.com:65536 HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"CONNECT ejemplo.com:44a HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"CONNECT [fe80::1%eth0]:443 HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"CONNECT [ejemplo]:443 HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"CONNECT ej/emplo.com:443 HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"GET https://ejemplo.com/ HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"GET /relativa HTTP/1.1\r\nHost: ejemplo.com\r\n\r\n", "", 0, false, ""},
        {"GET http://usuario@ejemplo.com/ HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"GET http:///x HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"GET http://ejemplo.com/ HTTP/1.1\r\nMal Nombre: x\r\n\r\n", "", 0, false, ""},
        {"GET http://ejemplo.com/ HTTP/1.1\r\nX: a\rb\r\n\r\n", "", 0, false, ""},
        {"G(T http://ejemplo.com/ HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"GET http://ejemplo.com/\x01 HTTP/1.1\r\n\r\n", "", 0, false, ""},
        {"GET http://ejemplo.com/ HTTP/2\r\n\r\n", "", 0, false, ""},
        {"basura\r\n\r\n", "", 0, false, ""},
    };
    for (const auto& c : casos) {
        auto l = proxy_externo::leer_peticion(c.texto);
        if (c.host.empty()) {
            EXPECT_FALSE(l.peticion) << c.texto;
            EXPECT_EQ(l.estado, 400) << c.texto;
            continue;
        }
        ASSERT_TRUE(l.peticion) << c.texto;
        EXPECT_EQ(l.peticion->host, c.host) << c.texto;
        EXPECT_EQ(l.peticion->puerto, c.puerto) << c.texto;
        EXPECT_EQ(l.peticion->tunel, c.tunel) << c.texto;
        EXPECT_EQ(l.peticion->cabeza, c.cabeza) << c.texto;
    }
}

// ---- over loopback ----------------------------------------------------------------------------

Descriptor conectar(std::uint16_t puerto) { return apoyo::conectar_a_loopback(puerto); }

// Reads until the peer closes or `hasta` shows up; bounded on each wait.
std::string leer(int fd, std::string_view hasta = {}) {
    std::string r;
    char b[4096];
    while (hasta.empty() || r.find(hasta) == std::string::npos) {
        pollfd f{fd, POLLIN, 0};
        if (::poll(&f, 1, 10'000) <= 0) break;
        auto n = ::recv(fd, b, sizeof b, 0);
        if (n <= 0) break;
        r.append(b, static_cast<std::size_t>(n));
    }
    return r;
}

bool enviar(int fd, std::string_view datos) { return nucleo::escribir_todo(fd, datos); }

asio::ip::tcp::endpoint local(std::uint16_t puerto) { return {asio::ip::make_address_v4("127.0.0.1"), puerto}; }

// A proxy that may reach `permitido` (a fake on this machine standing for an outside service);
// `secreto` is a service of this machine, which nothing through the proxy may reach.
struct Banco {
    apoyo::ServidorHttp permitido;
    apoyo::ServidorHttp secreto;
    std::optional<plataforma::prueba::AbrirDestinos> abiertos;
    std::unique_ptr<Proxy> proxy;

    Banco() {
        permitido.responder("GET", "/hola", 200, "hola", "text/plain");
        permitido.ruta("POST", "/eco", [](const apoyo::PeticionRecibida& p) {
            return apoyo::RespuestaFalsa{200, {}, "eco:" + p.cuerpo};
        });
        secreto.responder("GET", "/secreto", 200, "secreto", "text/plain");
        abiertos.emplace(std::vector{local(permitido.puerto())});
        auto p = Proxy::abrir();
        EXPECT_TRUE(p) << p.mensaje();
        if (p) proxy = std::move(*p);
    }

    std::string pedir(const std::string& datos) {
        Descriptor d = conectar(proxy->puerto());
        EXPECT_TRUE(d.valido());
        EXPECT_TRUE(enviar(d.get(), datos));
        return leer(d.get());
    }
};

TEST(ProxyExterno, un_tunel_hacia_un_sitio_permitido_pasa_los_bytes_en_ambos_sentidos) {
    Banco b;
    ASSERT_TRUE(b.proxy);
    EXPECT_EQ(b.proxy->direccion(), "http://127.0.0.1:" + std::to_string(b.proxy->puerto()));
    Descriptor d = conectar(b.proxy->puerto());
    ASSERT_TRUE(d.valido());
    ASSERT_TRUE(enviar(d.get(), fmt::format("CONNECT 127.0.0.1:{} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b.permitido.puerto())));
    EXPECT_EQ(leer(d.get(), "\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
    // Inside the tunnel the proxy reads nothing: a request with a body, and its answer, which
    // still comes back after the page has finished sending.
    ASSERT_TRUE(enviar(d.get(), "POST /eco HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nabcde"));
    ASSERT_EQ(::shutdown(d.get(), SHUT_WR), 0);
    auto r = leer(d.get());
    EXPECT_EQ(r.rfind("HTTP/1.1 200", 0), 0u) << r;
    EXPECT_TRUE(r.ends_with("eco:abcde")) << r;
    ASSERT_EQ(b.permitido.cuantas(), 1u);
    EXPECT_EQ(b.permitido.peticiones()[0].cuerpo, "abcde");
}

TEST(ProxyExterno, una_peticion_en_forma_absoluta_llega_en_forma_de_origen_y_vuelve_su_respuesta) {
    Banco b;
    ASSERT_TRUE(b.proxy);
    auto r = b.pedir(fmt::format("GET http://127.0.0.1:{}/hola?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Proxy-Authorization: Basic eDp5\r\nConnection: keep-alive\r\n\r\n",
                                 b.permitido.puerto()));
    EXPECT_EQ(r.rfind("HTTP/1.1 200", 0), 0u) << r;
    EXPECT_TRUE(r.ends_with("hola")) << r;
    ASSERT_EQ(b.permitido.cuantas(), 1u);
    auto p = b.permitido.peticiones()[0];
    EXPECT_EQ(p.objetivo, "/hola?a=1");
    EXPECT_EQ(p.cabecera("Host"), fmt::format("127.0.0.1:{}", b.permitido.puerto()));
    EXPECT_EQ(p.cabecera("Proxy-Authorization"), "");
    EXPECT_EQ(p.cabecera("Connection"), "close");
}

// Every way of naming this machine, or the place it listens on, gets the same plain 403, and
// the service there hears nothing.
TEST(ProxyExterno, nombres_y_direcciones_de_este_equipo_se_rechazan_con_un_403_sin_detalles) {
    Banco b;
    ASSERT_TRUE(b.proxy);
    const auto s = b.secreto.puerto();
    const std::string destinos[] = {
        fmt::format("localhost:{}", s),         fmt::format("LocalHost:{}", s),
        fmt::format("127.0.0.1:{}", s),         fmt::format("127.1:{}", s),
        fmt::format("2130706433:{}", s),        fmt::format("0x7f000001:{}", s),
        fmt::format("0.0.0.0:{}", s),           fmt::format("[::1]:{}", s),
        fmt::format("[::ffff:127.0.0.1]:{}", s), fmt::format("[::ffff:7f00:1]:{}", s),
        fmt::format("10.255.255.1:{}", s),      fmt::format("169.254.169.254:{}", s),
        fmt::format("100.64.0.1:{}", s),        fmt::format("[64:ff9b::7f00:1]:{}", s),
        // the allowed place under a name: the exception is for the exact address
        fmt::format("localhost:{}", b.permitido.puerto()),
    };
    for (const auto& d : destinos) {
        EXPECT_EQ(b.pedir(fmt::format("CONNECT {} HTTP/1.1\r\n\r\n", d)), k403) << d;
        EXPECT_EQ(b.pedir(fmt::format("GET http://{}/secreto HTTP/1.1\r\n\r\n", d)), k403) << d;
    }
    EXPECT_EQ(b.secreto.cuantas(), 0u);
    EXPECT_EQ(b.permitido.cuantas(), 0u);
}

TEST(ProxyExterno, cabeceras_demasiado_largas_o_malformadas_se_rechazan_sin_conectar) {
    Banco b;
    ASSERT_TRUE(b.proxy);
    const std::string larga = fmt::format("GET http://127.0.0.1:{}/hola HTTP/1.1\r\nX: {}\r\n\r\n", b.permitido.puerto(),
                                          std::string(proxy_externo::kMaxCabecera, 'a'));
    EXPECT_EQ(b.pedir(larga).rfind("HTTP/1.1 431 ", 0), 0u);
    EXPECT_EQ(b.pedir("hola\r\n\r\n").rfind("HTTP/1.1 400 ", 0), 0u);
    EXPECT_EQ(b.pedir(fmt::format("GET https://127.0.0.1:{}/hola HTTP/1.1\r\n\r\n", b.permitido.puerto()))
                  .rfind("HTTP/1.1 400 ", 0),
              0u);
    EXPECT_EQ(b.permitido.cuantas(), 0u);
}

TEST(ProxyExterno, un_sitio_permitido_que_no_escucha_se_contesta_502) {
    apoyo::ServidorHttp s;
    std::uint16_t libre = 0;
    {
        apoyo::ServidorHttp cerrado;
        libre = cerrado.puerto();
    }
    plataforma::prueba::AbrirDestinos abiertos({local(libre)});
    auto p = Proxy::abrir();
    ASSERT_TRUE(p) << p.mensaje();
    Descriptor d = conectar((*p)->puerto());
    ASSERT_TRUE(enviar(d.get(), fmt::format("CONNECT 127.0.0.1:{} HTTP/1.1\r\n\r\n", libre)));
    EXPECT_EQ(leer(d.get()).rfind("HTTP/1.1 502 ", 0), 0u);
}

TEST(ProxyExterno, un_monton_de_conexiones_calladas_no_impide_una_peticion) {
    Banco b;
    ASSERT_TRUE(b.proxy);
    std::vector<Descriptor> calladas;
    for (std::size_t i = 0; i < proxy_externo::kMaxConexiones + 8; ++i) {
        calladas.push_back(conectar(b.proxy->puerto()));
        ASSERT_TRUE(calladas.back().valido());
    }
    auto r = b.pedir(fmt::format("GET http://127.0.0.1:{}/hola HTTP/1.1\r\n\r\n", b.permitido.puerto()));
    EXPECT_EQ(r.rfind("HTTP/1.1 200", 0), 0u) << r;
    EXPECT_TRUE(r.ends_with("hola")) << r;
}

TEST(ProxyExterno, una_conexion_callada_se_cierra_tras_la_inactividad) {
    nucleo::reloj::RelojFalso reloj;
    Banco b;
    ASSERT_TRUE(b.proxy);
    Descriptor callada = conectar(b.proxy->puerto());
    ASSERT_TRUE(callada.valido());
    ASSERT_TRUE(enviar(callada.get(), "CONNECT 127.0.0.1"));  // half a head, then nothing
    auto cortada = [&] {
        pollfd f{callada.get(), POLLRDHUP, 0};
        return ::poll(&f, 1, 0) > 0 && (f.revents & (POLLHUP | POLLERR | POLLRDHUP));
    };
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!cortada() && std::chrono::steady_clock::now() < limite) {
        reloj->avanzar(proxy_externo::kInactividadInicio + std::chrono::seconds(1));
        pollfd f{callada.get(), POLLRDHUP, 0};
        ::poll(&f, 1, 300);
    }
    EXPECT_TRUE(cortada());
}

TEST(ProxyExterno, cerrar_el_proxy_con_un_tunel_abierto_es_limpio) {
    Banco b;
    ASSERT_TRUE(b.proxy);
    Descriptor d = conectar(b.proxy->puerto());
    ASSERT_TRUE(enviar(d.get(), fmt::format("CONNECT 127.0.0.1:{} HTTP/1.1\r\n\r\n", b.permitido.puerto())));
    EXPECT_EQ(leer(d.get(), "\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
    b.proxy.reset();
    char c;
    pollfd f{d.get(), POLLIN, 0};
    ASSERT_GT(::poll(&f, 1, 10'000), 0);
    EXPECT_LE(::recv(d.get(), &c, 1, 0), 0);
}

}  // namespace
