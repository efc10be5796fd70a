/*
 * Drives the HTTP client against throwaway servers on loopback and checks both ends: the result
 * the caller gets and the requests the server recorded. A typical test registers its routes, calls
 * http::enviar or http::descargar, and then reads the answer, the files on disk or the server's
 * count. Starting at a loopback address is allowed; it is redirects to another internal host that
 * are refused. Cancelling everything acts on the current Contexto, so calls moved to another
 * thread are wrapped in apoyo::en_este_contexto, and tests that cancel everything open an Ambito
 * of their own.
 */
#include "nucleo/http.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <fmt/core.h>

#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"

using namespace std::chrono_literals;
using apoyo::PeticionRecibida;
using apoyo::RespuestaFalsa;
namespace http = nucleo::http;

namespace {

// These sentences are compared whole in several tests, so a change of wording in the client has to
// be made here as well.
const std::string kSinConexion = "No hay conexión con el servidor";
const std::string kRedireccionProhibida = "La redirección lleva a una dirección no permitida";
const std::string kDescargaDistinta = "La descarga no coincide con la esperada";

// Only the address is set and the rest keeps its defaults. The first test sees GET arrive at the
// server, so that default method is part of what is checked. Tests that need something else change
// the returned request.
http::Peticion get(std::string url) {
    http::Peticion p;
    p.url = std::move(url);
    return p;
}

// A closed port on loopback: a server that was there and is gone.
std::string url_cerrada() {
    // The address is built while the server is alive; destroying it on return is what closes the
    // port.
    apoyo::ServidorHttp s;
    return s.url("/nada");
}

// One chunk with its size in hexadecimal, then the zero-size chunk that ends the body: 10,000
// bytes are announced as 2710. The text must not be empty, because its own chunk would then have
// size zero and already end the body.
std::string trozos(std::string_view cuerpo) {
    return fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", cuerpo.size(), cuerpo);
}

}  // namespace

// ---- requests -------------------------------------------------------------------------------

TEST(Http, get_envia_cabeceras_y_devuelve_la_respuesta) {
    apoyo::ServidorHttp s;
    s.ruta("GET", "/juegos", [](const PeticionRecibida&) {
        return RespuestaFalsa{200, {{"Content-Type", "application/json"}, {"X-Cuenta", "3"}}, R"({"n":3})"};
    });
    // The route is registered as /juegos; the query is not part of the match, but the server still
    // records it.
    auto p = get(s.url("/juegos?pagina=2"));
    p.cabeceras = {{"X-Prueba", "sí"}, {"Authorization", "Bearer abc"}};
    auto r = http::enviar(p);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->estado, 200);
    EXPECT_EQ(r->cuerpo, R"({"n":3})");
    // The server sends these names with capitals and they have to be found in lower case, since
    // header names do not depend on case.
    EXPECT_EQ(r->cabeceras["content-type"], "application/json");
    EXPECT_EQ(r->cabeceras["x-cuenta"], "3");

    auto ps = s.peticiones();
    // Asserted and not just expected, because the lines below index the first element.
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].metodo, "GET");
    EXPECT_EQ(ps[0].objetivo, "/juegos?pagina=2");
    EXPECT_EQ(ps[0].consulta, "pagina=2");
    EXPECT_EQ(ps[0].cabecera("x-prueba"), "sí");
    EXPECT_EQ(ps[0].cabecera("Authorization"), "Bearer abc");
    // A header that was not sent reads as an empty string, so this holds when no Expect header
    // went out.
    EXPECT_EQ(ps[0].cabecera("expect"), "");
}

TEST(Http, cada_galleta_por_separado) {
    // Joined into one header, cookies with an expiry date could not be told apart again.
    apoyo::ServidorHttp s;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    // Seventy is six more than the 64 the list holds: c0 to c63 are kept and c64 to c69 are
    // dropped. The date carries a comma of its own, which is what makes a joined header ambiguous.
    for (int i = 0; i < 70; ++i)
        cabeceras.emplace_back("Set-Cookie", "c" + std::to_string(i) + "=v; expires=Wed, 21 Oct 2037 07:28:00 GMT");
    s.ruta("GET", "/g", [cabeceras](const PeticionRecibida&) { return RespuestaFalsa{200, cabeceras, "{}"}; });
    auto r = http::enviar(get(s.url("/g")));
    ASSERT_TRUE(r) << r.mensaje();
    // A bounded list, in arrival order.
    ASSERT_EQ(r->galletas.size(), 64u);
    EXPECT_EQ(r->galletas[0], "c0=v; expires=Wed, 21 Oct 2037 07:28:00 GMT");
    EXPECT_EQ(r->galletas[63], "c63=v; expires=Wed, 21 Oct 2037 07:28:00 GMT");
    // There is no such route, so the answer is a 404. It is still a response, and its cookie list
    // is empty instead of holding those of the request before.
    EXPECT_TRUE(http::enviar(get(s.url("/nada")))->galletas.empty());
}

TEST(Http, enviar_json_pone_tipo_y_acepta) {
    apoyo::ServidorHttp s;
    // Sending the body back lets one call check the text in both directions.
    s.ruta("POST", "/eco", [](const PeticionRecibida& p) {
        return RespuestaFalsa{201, {{"Content-Type", "application/json"}}, p.cuerpo};
    });
    // Letters outside ASCII, a fraction and an integer, so a change of encoding or of number
    // format on the way would show in the comparison of text.
    Json cuerpo = {{"juego", "Ñandú «2»"}, {"horas", 1.5}, {"n", 1}};
    auto r = http::enviar_json("POST", s.url("/eco"), cuerpo);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->estado, 201);
    EXPECT_EQ(r->cuerpo, nucleo::json::escribir(cuerpo));

    auto ps = s.peticiones();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].metodo, "POST");
    EXPECT_EQ(ps[0].cuerpo, nucleo::json::escribir(cuerpo));
    EXPECT_EQ(ps[0].cabecera("content-type"), "application/json");
    EXPECT_EQ(ps[0].cabecera("accept"), "application/json");
}

TEST(Http, enviar_json_respeta_el_tipo_dado_y_otros_metodos) {
    apoyo::ServidorHttp s;
    // Any method and any path match here, and the body of the answer is the method as the server
    // saw it.
    s.prefijo("*", "/", [](const PeticionRecibida& p) { return RespuestaFalsa{200, {}, p.metodo}; });
    // The caller's type has to win over the application/json that enviar_json sets by itself, even
    // though its name is written in lower case.
    auto r = http::enviar_json("PATCH", s.url("/x"), Json{{"a", 1}},
                               {{"content-type", "application/merge-patch+json"}});
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->cuerpo, "PATCH");
    auto ps = s.peticiones();
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].cabecera("content-type"), "application/merge-patch+json");
    EXPECT_EQ(ps[0].cuerpo, R"({"a":1})");

    for (const char* metodo : {"DELETE", "PUT", "HEAD"}) {
        SCOPED_TRACE(metodo);
        http::Peticion p = get(s.url("/y"));
        p.metodo = metodo;
        auto r2 = http::enviar(p);
        ASSERT_TRUE(r2) << r2.mensaje();
        EXPECT_EQ(s.peticiones().back().metodo, metodo);
        // The handler returns the method as the body for HEAD as well, but an answer to HEAD
        // carries no body. The client must neither wait for one nor report one.
        EXPECT_EQ(r2->cuerpo, std::string_view(metodo) == "HEAD" ? "" : metodo);
    }
}

// A call fails only when there is no usable answer. A 500 or a 404 arrives as a normal result with
// its body, so callers have to look at the status themselves.
TEST(Http, un_estado_de_error_es_una_respuesta) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/roto", 500, R"({"error":"x"})");
    auto r = http::enviar(get(s.url("/roto")));
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(r->estado, 500);
    EXPECT_EQ(r->cuerpo, R"({"error":"x"})");

    auto no = http::enviar(get(s.url("/sin-ruta")));
    ASSERT_TRUE(no);
    EXPECT_EQ(no->estado, 404);
}

// The one trim of header names and values, shared by the client and the local servers.
TEST(Http, recortar_cabecera) {
    // The two ends are trimmed differently: blanks and tabs go from both, carriage returns and
    // line feeds only from the end. So " bytes=0-5\r\n" loses one byte in front and two behind,
    // and a blank inside the value stays.
    struct Caso {
        std::string_view entrada, esperado;
    } casos[] = {
        {" \tvalor \t", "valor"},
        {" bytes=0-5\r\n", "bytes=0-5"},
        {"a b", "a b"},
        {"\r\nvalor", "\r\nvalor"},  // a line's end is only dropped after the value
        {"  \r\n", ""},
        {"", ""},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // no Unicode blanks in HTTP
    };
    for (const auto& c : casos) EXPECT_EQ(http::recortar(c.entrada), c.esperado) << c.entrada;
}

// Each way of failing has to come out as the sentence meant for the user. Different causes may
// share one: a closed port and a connection dropped before the answer both read as no connection.
// A bad method or header names the culprit.
TEST(Http, fallos_de_transporte) {
    apoyo::ServidorHttp s;
    s.estancar("GET", "/lento", 30s);
    s.ruta("GET", "/corta", [](const PeticionRecibida&) {
        RespuestaFalsa r;
        r.cortar = true;
        return r;
    });
    struct Caso {
        const char* que;
        http::Peticion p;
        std::string mensaje;
    };
    auto lento = get(s.url("/lento"));
    // Far below the thirty seconds the route stalls, so the time limit is what ends the call.
    lento.tiempo_total = 200ms;
    auto rara = get("ftp://127.0.0.1/x");
    auto mala = get("no es una url");
    auto metodo = get(s.url("/x"));
    // Copied as it is into the request line, this would make "GET /otra HTTP/1.1" the whole first
    // line and push the real path into a header called X.
    metodo.metodo = "GET /otra HTTP/1.1\r\nX:";
    auto cabecera = get(s.url("/x"));
    // The line break would end this header and start a second Host header of the sender's
    // choosing.
    cabecera.cabeceras = {{"X-Inyectada", "a\r\nHost: otro"}};
    const Caso casos[] = {
        {"sin servidor", get(url_cerrada()), kSinConexion},
        {"servidor que cuelga", get(s.url("/corta")), kSinConexion},
        {"tiempo agotado", lento, "El servidor tardó demasiado en responder"},
        {"esquema no http", rara, "La dirección no es válida"},
        {"texto que no es url", mala, "La dirección no es válida"},
        {"método con saltos de línea", metodo, "El método «GET /otra HTTP/1.1\r\nX:» no es válido"},
        {"cabecera con saltos de línea", cabecera, "La cabecera «X-Inyectada» no es válida"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        auto r = http::enviar(c.p);
        ASSERT_FALSE(r) << "estado " << r->estado;
        EXPECT_EQ(r.mensaje(), c.mensaje);
    }
    // Neither injected request line nor header reached the server.
    for (const auto& p : s.peticiones()) {
        EXPECT_EQ(p.cabecera("host").find("otro"), std::string::npos);
        EXPECT_NE(p.camino, "/otra");
    }
}

TEST(Http, el_limite_de_tamano_corta_la_respuesta) {
    apoyo::ServidorHttp s;
    const std::string grande(10'000, 'x');
    s.responder("GET", "/con-largo", 200, grande, "text/plain");
    // With a declared length the excess can be known before the body. A chunked answer announces
    // no total, so the limit has to be applied to the bytes as they arrive.
    s.ruta("GET", "/a-trozos", [&](const PeticionRecibida&) {
        return RespuestaFalsa{200, {{"Transfer-Encoding", "chunked"}}, trozos(grande)};
    });
    for (const char* camino : {"/con-largo", "/a-trozos"}) {
        SCOPED_TRACE(camino);
        auto p = get(s.url(camino));
        p.tamano_maximo = 1000;
        auto r = http::enviar(p);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "La respuesta es demasiado grande");

        // The limit is inclusive: 10,000 bytes pass with a limit of 10,000.
        p.tamano_maximo = grande.size();
        auto justo = http::enviar(p);
        ASSERT_TRUE(justo) << justo.mensaje();
        EXPECT_EQ(justo->cuerpo, grande);
    }
}

// Only letters, digits and - . _ ~ stay as they are. Everything else is escaped byte by byte, so
// ñ, which is C3 B1 in UTF-8, becomes two escapes. A blank becomes %20 and not a plus sign.
TEST(Http, codificar) {
    struct Caso {
        std::string entrada;
        std::string esperado;
    };
    const Caso casos[] = {
        {"", ""},
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b", "a%20b"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"/?#[]@!$'()*,;:", "%2F%3F%23%5B%5D%40%21%24%27%28%29%2A%2C%3B%3A"},
        {"%", "%25"},
        {"ñ", "%C3%B1"},
        {"«Zelda»", "%C2%ABZelda%C2%BB"},
        {std::string("a\0b", 3), "a%00b"},
    };
    for (const auto& c : casos) EXPECT_EQ(http::codificar(c.entrada), c.esperado) << "entrada: " << c.entrada;

    // A path keeps its separators and nothing else extra.
    EXPECT_EQ(http::codificar("/home/jugador/Mis partidas/ñ?.sav", "/"), "/home/jugador/Mis%20partidas/%C3%B1%3F.sav");
    // A zero byte is escaped even when there is a list of characters to keep. Looking it up with
    // strchr would match the end of that list and let it through.
    EXPECT_EQ(http::codificar(std::string("a\0/b", 4), "/"), "a%00/b");
}

// Decoding is strict and runs once from left to right. "%%41" fails because the first sign is
// followed by "%4", which is not two digits; reading it as "%A" would hide broken input. A plus
// sign stays a plus sign, and an escape cut short at the end is refused.
TEST(Http, decodificar) {
    struct Caso {
        std::string entrada;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"", ""},
        {"abc", "abc"},
        {"a%20b", "a b"},
        {"%C3%b1", "ñ"},  // either case of hexadecimal digits
        {"a+b", "a+b"},
        {"%2F..%2Fx", "/../x"},
        {"%00", std::string(1, '\0')},
        {"%", std::nullopt},
        {"%2", std::nullopt},
        {"a%2", std::nullopt},
        {"%g0", std::nullopt},
        {"%0g", std::nullopt},
        {"%%41", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(http::decodificar(c.entrada), c.esperado) << "entrada: " << c.entrada;
    // Includes a percent sign, a plus and the separators of a query, which would come back changed
    // if either direction missed one.
    const std::string todo = "/home/jugador/Mis partidas/ñ?&=+%.sav";
    EXPECT_EQ(http::decodificar(http::codificar(todo)), todo);
}

TEST(Http, la_consulta_codificada_llega_intacta) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/buscar", 200, "{}");
    // Only the value is encoded, so the question mark and "q=" keep their meaning, while the &
    // inside the value becomes %26 and does not start a second parameter.
    auto r = http::enviar(get(s.url("/buscar?q=" + http::codificar("Ñu & co/2"))));
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(s.peticiones().at(0).consulta, "q=%C3%91u%20%26%20co%2F2");
}

// ---- redirects ------------------------------------------------------------------------------

TEST(Http, sigue_redirecciones_al_mismo_servidor) {
    apoyo::ServidorHttp s;
    // A relative target is resolved against the address that was asked for, and it may bring its
    // own query.
    s.redirigir("GET", "/viejo", "/nuevo?x=1", 301);
    s.redirigir("GET", "/absoluta", s.url("/nuevo"), 302);
    s.responder("GET", "/nuevo", 200, "aquí");
    for (const char* camino : {"/viejo", "/absoluta"}) {
        SCOPED_TRACE(camino);
        // The record is emptied in each round, so the count of two below is one request for the
        // redirect and one for its target.
        s.olvidar_peticiones();
        auto r = http::enviar(get(s.url(camino)));
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(r->estado, 200);
        EXPECT_EQ(r->cuerpo, "aquí");
        EXPECT_EQ(s.cuantas(), 2u);
    }
}

// After 302 or 303 a POST goes on as a GET without a body; after 307 or 308 both method and body
// are repeated. The target answers with the method it received, which is how the test sees the
// change.
TEST(Http, metodo_tras_una_redireccion) {
    apoyo::ServidorHttp s;
    s.redirigir("POST", "/303", "/destino", 303);
    s.redirigir("POST", "/302", "/destino", 302);
    s.redirigir("POST", "/307", "/destino", 307);
    s.redirigir("POST", "/308", "/destino", 308);
    s.ruta("*", "/destino", [](const PeticionRecibida& p) { return RespuestaFalsa{200, {}, p.metodo}; });
    struct Caso {
        const char* camino;
        std::string metodo;
        std::string cuerpo;
    };
    const Caso casos[] = {
        {"/303", "GET", ""},
        {"/302", "GET", ""},
        {"/307", "POST", R"({"a":1})"},
        {"/308", "POST", R"({"a":1})"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.camino);
        s.olvidar_peticiones();
        auto r = http::enviar_json("POST", s.url(c.camino), Json{{"a", 1}});
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(r->cuerpo, c.metodo);
        auto ps = s.peticiones();
        ASSERT_EQ(ps.size(), 2u);
        EXPECT_EQ(ps[1].cuerpo, c.cuerpo);
        // The content type has to go together with the body: it is absent after 302 and 303 and
        // still there after 307 and 308.
        EXPECT_EQ(ps[1].cabecera("content-type").empty(), c.cuerpo.empty());
    }
}

TEST(Http, una_redireccion_a_loopback_o_privada_se_rechaza) {
    apoyo::ServidorHttp s;
    apoyo::ServidorHttp otro;  // a second loopback service the redirect must not reach
    otro.responder("GET", "/secreto", 200, "secreto");
    auto puerto = otro.puerto();
    // The server itself is on loopback, so following a redirect within it must depend on the host
    // as well as on the port. The numeric spellings catch a check that only understands dotted
    // addresses, and the last two targets are refused although neither is an internal http
    // address.
    const std::string destinos[] = {
        otro.url("/secreto"),
        fmt::format("http://localhost:{}/secreto", s.puerto()),  // same port, but another host
        fmt::format("http://2130706433:{}/secreto", puerto),     // 127.0.0.1 written as one number
        fmt::format("http://127.1:{}/secreto", puerto),
        fmt::format("http://0x7f000001:{}/secreto", puerto),
        fmt::format("http://[::1]:{}/secreto", puerto),
        fmt::format("http://[::ffff:127.0.0.1]:{}/secreto", puerto),
        "http://10.1.2.3/secreto",
        "http://192.168.0.1/secreto",
        "http://172.16.5.5/secreto",
        "http://169.254.169.254/latest/meta-data",
        "http://0.0.0.0/secreto",
        "file:///etc/passwd",
        "gopher://ejemplo.com/",
    };
    for (const auto& destino : destinos) {
        SCOPED_TRACE(destino);
        s.redirigir("GET", "/salta", destino, 302);
        auto r = http::enviar(get(s.url("/salta")));
        ASSERT_FALSE(r) << "estado " << r->estado;
        EXPECT_EQ(r.mensaje(), kRedireccionProhibida);
    }
    // The refusal alone would not show that the target was left untouched; the count of the second
    // server does.
    EXPECT_EQ(otro.cuantas(), 0u);
}

TEST(Http, un_nombre_que_resuelve_a_una_direccion_privada_se_rechaza) {
    // The machine's own name looks like any public host name but resolves (through the hosts
    // file) to loopback or to a private address, which is exactly what the lookup must catch.
    char nombre[256] = {};
    // One byte less than the buffer, which starts as zeros, so the name is terminated even if it
    // is cut short.
    if (gethostname(nombre, sizeof nombre - 1) != 0 || std::string_view(nombre).empty())
        GTEST_SKIP() << "sin nombre de equipo";
    addrinfo pista{};
    // Without a socket type the lookup may list the same address once for each type. The family is
    // left open, so both IPv4 and IPv6 entries can come back.
    pista.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (getaddrinfo(nombre, nullptr, &pista, &lista) != 0) GTEST_SKIP() << "el nombre del equipo no resuelve";
    bool privada = false;
    char texto[INET6_ADDRSTRLEN] = {};
    for (auto* a = lista; a; a = a->ai_next) {
        // The family decides which structure the address is, and inet_ntop needs the address field
        // inside it, not the structure as a whole.
        void* dir = a->ai_family == AF_INET ? static_cast<void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                                            : static_cast<void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
        inet_ntop(a->ai_family, dir, texto, sizeof texto);
        // One internal address among several is enough, because a connection could end up using
        // that one.
        privada = privada || http::direccion_privada(texto);
    }
    freeaddrinfo(lista);
    // With only public addresses the refusal would not be due, so the test has nothing to check on
    // such a machine.
    if (!privada) GTEST_SKIP() << "el nombre del equipo resuelve a una dirección pública";

    apoyo::ServidorHttp s;
    apoyo::ServidorHttp otro;
    otro.responder("GET", "/secreto", 200, "secreto");
    s.redirigir("GET", "/salta", fmt::format("http://{}:{}/secreto", nombre, otro.puerto()), 302);
    auto r = http::enviar(get(s.url("/salta")));
    ASSERT_FALSE(r) << "estado " << r->estado;
    EXPECT_EQ(r.mensaje(), kRedireccionProhibida);
    EXPECT_EQ(otro.cuantas(), 0u);
}

TEST(Http, limite_de_redirecciones) {
    apoyo::ServidorHttp s;
    s.redirigir("GET", "/bucle", "/bucle", 302);
    auto p = get(s.url("/bucle"));
    // The first request plus three followed redirects make the four requests counted below; the
    // fourth redirect is the one that fails.
    p.redirecciones = 3;
    auto r = http::enviar(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Demasiadas redirecciones");
    EXPECT_EQ(s.cuantas(), 4u);

    // With no redirects allowed the caller sees the redirect itself.
    p.redirecciones = 0;
    auto propia = http::enviar(p);
    ASSERT_TRUE(propia) << propia.mensaje();
    EXPECT_EQ(propia->estado, 302);
    EXPECT_EQ(propia->cabeceras["location"], "/bucle");
}

// This check takes any host, not just a numeric address as interna_texto does. Names under
// localhost count as private in any case and with a final dot, and so do an empty host and the
// short or single-number spellings of loopback. An ordinary name such as ejemplo.com does not.
TEST(Http, direccion_privada) {
    struct Caso {
        const char* host;
        bool privada;
    };
    const Caso casos[] = {
        {"127.0.0.1", true},       {"127.255.0.9", true},        {"10.0.0.1", true},
        {"172.16.0.1", true},      {"172.31.255.255", true},     {"172.32.0.1", false},
        {"172.15.255.255", false}, {"192.168.1.1", true},        {"192.169.1.1", false},
        {"169.254.1.1", true},     {"0.0.0.0", true},            {"8.8.8.8", false},
        {"1.1.1.1", false},        {"::1", true},                {"[::1]", true},
        {"::", true},              {"fc00::1", true},            {"fdff::1", true},
        {"fe80::1", true},         {"febf::1", true},            {"fec0::1", false},
        {"2001:db8::1", false},    {"::ffff:127.0.0.1", true},   {"::ffff:8.8.8.8", false},
        {"localhost", true},       {"LOCALHOST", true},          {"localhost.", true},
        {"api.localhost", true},   {"2130706433", true},         {"127.1", true},
        {"0x7f000001", true},      {"ejemplo.com", false},       {"", true},
        {"100.64.0.1", true},      {"224.0.0.1", true},          {"64:ff9b::7f00:1", true},
    };
    for (const auto& c : casos) EXPECT_EQ(http::direccion_privada(c.host), c.privada) << c.host;
}

// ---- downloads ------------------------------------------------------------------------------

TEST(Http, descarga_correcta_queda_en_su_sitio) {
    apoyo::ServidorHttp s;
    const std::string datos(100'000, 'k');
    s.responder("GET", "/archivo.bin", 200, datos, "application/octet-stream");
    // The download starts at a redirect, so the size, the digest and the progress must describe
    // the final answer and not the 302 before it.
    s.redirigir("GET", "/ultima", "/archivo.bin", 302);
    apoyo::CarpetaTemporal t;
    auto destino = t / "sub" / "archivo.bin";
    // Left under the very name the download uses for its partial file. Appending to it would spoil
    // both the size and the digest.
    apoyo::escribir(t / "sub" / "archivo.bin.tmp", "restos de un intento anterior");

    std::string visto_en_tmp;
    std::uint64_t ultimo = 0, total = 0;
    http::Descarga d;
    d.url = s.url("/ultima");
    d.destino = destino;
    d.tamano_exacto = datos.size();
    d.sha256 = http::sha256(datos);
    // Runs on the complete temporary file before it takes its final name. Returning nullopt
    // accepts it; a returned sentence rejects the download and becomes its error.
    d.comprobar = [&](const std::filesystem::path& tmp) -> std::optional<std::string> {
        visto_en_tmp = apoyo::leer(tmp);
        return std::nullopt;
    };
    d.progreso = [&](std::uint64_t recibido, std::uint64_t de) {
        ultimo = recibido;
        total = de;
    };
    auto r = http::descargar(d);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(apoyo::leer(destino), datos);
    EXPECT_EQ(visto_en_tmp, datos);
    // The temporary file was renamed and not copied, or was removed afterwards: nothing but the
    // result may remain.
    EXPECT_EQ(apoyo::entradas(t / "sub"), std::vector<std::string>{"archivo.bin"});
    EXPECT_EQ(ultimo, datos.size());
    EXPECT_EQ(total, datos.size());
}

TEST(Http, el_sha_acepta_mayusculas) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/a", 200, "abc", "text/plain");
    apoyo::CarpetaTemporal t;
    http::Descarga d;
    d.url = s.url("/a");
    d.destino = t / "a";
    // The digest of "abc" in capitals. http::sha256 writes lower case, so the comparison has to
    // ignore case or a right download would be refused.
    d.sha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    auto r = http::descargar(d);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_EQ(apoyo::leer(t / "a"), "abc");
}

// A new file must not replace the old one until every check has passed. The cases fail at
// different moments, before connecting, during the body and after it, and all must leave the
// folder as it was.
TEST(Http, una_descarga_fallida_no_deja_nada_y_conserva_el_destino) {
    apoyo::ServidorHttp s;
    const std::string datos(5000, 'n');
    s.responder("GET", "/archivo", 200, datos, "application/octet-stream");
    s.responder("GET", "/falta", 404, "no", "text/plain");
    s.ruta("GET", "/incompleto", [](const PeticionRecibida&) {
        // Announces 9000 bytes and delivers 100, so the body ends before its declared length.
        return RespuestaFalsa{200, {{"Content-Length", "9000"}}, std::string(100, 'i')};
    });
    s.ruta("GET", "/a-trozos", [&](const PeticionRecibida&) {
        return RespuestaFalsa{200, {{"Transfer-Encoding", "chunked"}}, trozos(datos)};
    });
    s.redirigir("GET", "/fuera", "http://10.0.0.7/archivo", 302);

    struct Caso {
        const char* que;
        // Applied to a Descarga that would succeed, so each case differs from a good download only
        // in what it changes here.
        std::function<void(http::Descarga&)> preparar;
        std::string mensaje;
    };
    const Caso casos[] = {
        {"sha distinto", [](auto& d) { d.sha256 = http::sha256("otra cosa"); }, kDescargaDistinta},
        {"tamaño exacto mayor", [&](auto& d) { d.tamano_exacto = datos.size() + 1; }, kDescargaDistinta},
        {"tamaño exacto menor", [&](auto& d) { d.tamano_exacto = datos.size() - 1; }, kDescargaDistinta},
        {"supera el límite", [](auto& d) { d.tamano_maximo = 1000; }, "La descarga supera el tamaño permitido"},
        {"supera el límite a trozos",
         [&](auto& d) {
             // Keeps the address up to its last slash and puts another path after it, so
             // ".../archivo" becomes ".../a-trozos". This needs the address to be set before
             // preparar runs.
             d.url = d.url.substr(0, d.url.rfind('/')) + "/a-trozos";
             d.tamano_maximo = 1000;
         },
         "La descarga supera el tamaño permitido"},
        {"comprobación rechazada", [](auto& d) { d.comprobar = [](const auto&) { return std::optional<std::string>("La firma no es válida"); }; },
         "La firma no es válida"},
        {"comprobación que lanza",
         [](auto& d) { d.comprobar = [](const auto&) -> std::optional<std::string> { throw std::runtime_error("x"); }; },
         kDescargaDistinta},
        {"progreso que lanza", [](auto& d) { d.progreso = [](auto, auto) { throw std::runtime_error("x"); }; },
         "La transferencia se interrumpió"},
        {"estado 404", [](auto& d) { d.url = d.url.substr(0, d.url.rfind('/')) + "/falta"; },
         "El servidor respondió a la descarga con el estado 404"},
        {"cuerpo incompleto", [](auto& d) { d.url = d.url.substr(0, d.url.rfind('/')) + "/incompleto"; },
         "La respuesta del servidor llegó incompleta"},
        {"redirección privada", [](auto& d) { d.url = d.url.substr(0, d.url.rfind('/')) + "/fuera"; },
         kRedireccionProhibida},
        {"sin servidor", [](auto& d) { d.url = url_cerrada(); }, kSinConexion},
    };
    // Callbacks that throw are among the cases: the exception must not leave descargar. One from
    // comprobar counts as a mismatch, one from progreso as an interrupted transfer.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        apoyo::CarpetaTemporal t;
        auto destino = t / "juego.zip";
        apoyo::escribir(destino, "versión anterior");
        http::Descarga d;
        d.url = s.url("/archivo");
        d.destino = destino;
        c.preparar(d);
        auto r = http::descargar(d);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.mensaje);
        EXPECT_EQ(apoyo::leer(destino), "versión anterior");
        // A list with just the old file also shows that no temporary file stayed behind.
        EXPECT_EQ(apoyo::entradas(t.ruta()), std::vector<std::string>{"juego.zip"});
    }
}

TEST(Http, descarga_sin_destino_previo_que_falla_no_crea_nada) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/x", 200, "contenido", "text/plain");
    apoyo::CarpetaTemporal t;
    http::Descarga d;
    d.url = s.url("/x");
    d.destino = t / "nuevo.bin";
    // A wrong digest is only known once the whole body has arrived, so at that point there is a
    // partial file to clean up.
    d.sha256 = http::sha256("otro");
    ASSERT_FALSE(http::descargar(d));
    EXPECT_TRUE(apoyo::entradas(t.ruta()).empty());
}

TEST(Http, dos_descargas_al_mismo_destino_no_se_pisan) {
    apoyo::ServidorHttp s;
    std::promise<void> soltar;
    // A shared future can be copied, which lets the handler be stored as a copyable function; a
    // plain future could only be moved.
    auto soltada = soltar.get_future().share();
    s.ruta("GET", "/lento", [soltada](const PeticionRecibida&) {
        soltada.wait_for(10s);  // holds the first download in flight until the second has tried
        return RespuestaFalsa{200, {}, "primera"};
    });
    apoyo::CarpetaTemporal t;
    http::Descarga d;
    d.url = s.url("/lento");
    d.destino = t / "a.bin";
    std::optional<nucleo::Resultado<void>> primera;
    std::thread hilo(apoyo::en_este_contexto([&] { primera.emplace(http::descargar(d)); }));
    // The second call must start while the first is in flight. Waiting until the server has the
    // first request fixes that order without a sleep.
    ASSERT_TRUE(s.esperar_peticiones(1));
    auto segunda = http::descargar(d);
    // Released before the join; otherwise the join would sit through the handler's ten seconds.
    soltar.set_value();
    hilo.join();
    ASSERT_FALSE(segunda);
    EXPECT_EQ(segunda.mensaje(), "Ya se está descargando «a.bin»");
    // Written by the other thread, and read only after the join, so no lock is needed.
    ASSERT_TRUE(*primera) << primera->mensaje();
    EXPECT_EQ(apoyo::leer(t / "a.bin"), "primera");
}

TEST(Http, sha256_de_bytes_y_de_archivo) {
    EXPECT_EQ(http::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(http::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    apoyo::CarpetaTemporal t;
    std::string grande(200'000, 'q');
    apoyo::escribir(t / "f", grande);
    // The file version has to agree with the one over memory for a size that may take more than
    // one read.
    EXPECT_EQ(http::sha256_archivo(t / "f"), http::sha256(grande));
    // A file that cannot be read gives no digest at all. The digest of empty data would pass it
    // off as an empty file.
    EXPECT_EQ(http::sha256_archivo(t / "no-existe"), std::nullopt);
}

// ---- the fake server itself -----------------------------------------------------------------

TEST(ServidorHttp, rutas_exactas_prefijos_y_metodos) {
    // An exact route wins over a prefix and the longer prefix over the shorter: /api/juegos/8
    // reaches the second handler although /api/ matches too. A route for GET does not answer a
    // POST, and what nothing matches gets a 404.
    apoyo::ServidorHttp s;
    s.prefijo("GET", "/api/", [](const PeticionRecibida&) { return RespuestaFalsa{200, {}, "prefijo corto"}; });
    s.prefijo("GET", "/api/juegos/", [](const PeticionRecibida& p) {
        return RespuestaFalsa{200, {}, "prefijo largo " + p.camino};
    });
    s.responder("GET", "/api/juegos/7", 200, "exacta");
    s.responder("*", "/todo", 200, "cualquiera");
    struct Caso {
        const char* metodo;
        const char* objetivo;
        int estado;
        std::string cuerpo;
    };
    const Caso casos[] = {
        {"GET", "/api/juegos/7", 200, "exacta"},
        {"GET", "/api/juegos/7?x=1", 200, "exacta"},
        {"GET", "/api/juegos/8", 200, "prefijo largo /api/juegos/8"},
        {"GET", "/api/otro", 200, "prefijo corto"},
        {"POST", "/api/otro", 404, "no encontrado"},
        {"DELETE", "/todo", 200, "cualquiera"},
        {"GET", "/", 404, "no encontrado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.objetivo);
        auto p = get(s.url(c.objetivo));
        p.metodo = c.metodo;
        auto r = http::enviar(p);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(r->estado, c.estado);
        EXPECT_EQ(r->cuerpo, c.cuerpo);
    }
}

TEST(ServidorHttp, rechaza_peticiones_demasiado_grandes) {
    apoyo::ServidorHttp s;
    // The limit is inclusive: a body of 1000 bytes is served and one of 1001 is refused.
    s.fijar_tamano_maximo(1000);
    s.ruta("POST", "/subir", [](const PeticionRecibida& p) {
        return RespuestaFalsa{200, {}, std::to_string(p.cuerpo.size())};
    });
    auto p = get(s.url("/subir"));
    p.metodo = "POST";
    p.cuerpo = std::string(1000, 'a');
    auto cabe = http::enviar(p);
    ASSERT_TRUE(cabe) << cabe.mensaje();
    EXPECT_EQ(cabe->cuerpo, "1000");

    p.cuerpo = std::string(1001, 'a');
    auto grande = http::enviar(p);
    // The refusal is itself an answer, so the client reports success with status 413 and not a
    // broken connection.
    ASSERT_TRUE(grande) << grande.mensaje();
    EXPECT_EQ(grande->estado, 413);
    EXPECT_EQ(s.cuantas(), 1u);  // only the request that fit was recorded
}

TEST(ServidorHttp, una_demora_termina_al_destruir_el_servidor) {
    // Held in an optional so that the test can destroy the server while a request is still waiting
    // on it.
    std::optional<apoyo::ServidorHttp> s;
    s.emplace();
    s->estancar("GET", "/colgado", 50s);
    auto p = get(s->url("/colgado"));
    std::optional<nucleo::Resultado<http::Respuesta>> r;
    std::thread cliente(apoyo::en_este_contexto([&] { r.emplace(http::enviar(p)); }));
    // Without this the server could be gone before the client connected, and the test would pass
    // without a delay to interrupt.
    ASSERT_TRUE(s->esperar_peticiones(1));
    s.reset();  // must not wait out the fifty seconds
    cliente.join();
    ASSERT_FALSE(*r);
    EXPECT_EQ(r->mensaje(), kSinConexion);
}

// ---- cancellation ---------------------------------------------------------------------------

namespace {

// A sentence of its own, so a cancelled transfer can be told from one that failed to connect.
const std::string kCancelada = "La transferencia fue cancelada";

// Runs `llamada` on its own thread; `parar` is called once the server has the request.
template <class R>
std::optional<R> cancelar_en_vuelo(apoyo::ServidorHttp& s, std::function<R()> llamada,
                                   const std::function<void()>& parar) {
    // A future from std::async waits for its thread when it is destroyed, so even the early
    // returns below do not leave the call running behind the caller's back.
    auto futuro = std::async(std::launch::async, apoyo::en_este_contexto(std::move(llamada)));
    // The empty optional means the call was never seen or did not end in time. A call that did
    // end, even with a failure, comes back as a value, so callers test the outer and the inner
    // result in turn.
    if (!s.esperar_peticiones(1)) return std::nullopt;
    parar();
    // The server holds the answer for fifty seconds and the request's own limit is longer:
    // only the cancellation can end the call within this bound.
    if (futuro.wait_for(20s) != std::future_status::ready) return std::nullopt;
    return futuro.get();
}

}  // namespace

TEST(HttpCancelar, una_transferencia_estancada_termina_al_cancelarla) {
    struct Caso {
        const char* que;
        bool global;  // cancelar_todo, or the request's own stop token
        bool descarga;
    };
    const Caso casos[] = {
        {"petición, su señal de parada", false, false},
        {"petición, cancelar todo", true, false},
        {"descarga, su señal de parada", false, true},
        {"descarga, cancelar todo", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // Each case in a running state of its own: one that cancels everything ends with it.
        nucleo::Ambito caso(nucleo::Contexto::crear());
        apoyo::ServidorHttp s;
        s.estancar("GET", "/colgado", 50s);
        // Its token is handed to the transfer in every case, but it is only triggered when the
        // case is not global. A global case therefore shows that cancelling everything works while
        // the request's own signal stays quiet.
        std::stop_source fuente;
        auto parar = [&] {
            if (c.global)
                http::cancelar_todo();
            else
                fuente.request_stop();
        };
        apoyo::CarpetaTemporal t;
        auto destino = t / "juego.zip";
        apoyo::escribir(destino, "versión anterior");

        std::optional<nucleo::Fallo> fallo;
        if (c.descarga) {
            http::Descarga d;
            d.url = s.url("/colgado");
            d.destino = destino;
            d.parada = fuente.get_token();
            // The lambda takes a copy of the download, so the thread does not depend on this local
            // variable.
            auto r = cancelar_en_vuelo<nucleo::Resultado<void>>(s, [d] { return http::descargar(d); }, parar);
            ASSERT_TRUE(r) << "the download did not end";
            ASSERT_FALSE(*r);
            fallo = r->error();
        } else {
            auto p = get(s.url("/colgado"));
            // Longer than the fifty seconds of the stalled route and the twenty the helper waits,
            // so running out of time cannot be mistaken for a cancellation.
            p.tiempo_total = 120s;
            p.parada = fuente.get_token();
            auto r = cancelar_en_vuelo<nucleo::Resultado<http::Respuesta>>(s, [p] { return http::enviar(p); }, parar);
            ASSERT_TRUE(r) << "the request did not end";
            ASSERT_FALSE(*r) << "estado " << (*r)->estado;
            fallo = r->error();
        }
        // Both the sentence and the predicate are checked, since a caller may rely on either to
        // keep quiet about a stop the user asked for.
        EXPECT_EQ(fallo->mensaje, kCancelada);
        EXPECT_TRUE(http::es_cancelacion(*fallo));
        EXPECT_EQ(apoyo::leer(destino), "versión anterior");
        EXPECT_EQ(apoyo::entradas(t.ruta()), std::vector<std::string>{"juego.zip"});
    }
}

TEST(HttpCancelar, una_descarga_a_medias_no_deja_su_tmp) {
    apoyo::ServidorHttp s;
    // Part of the body, then nothing more on an open connection.
    s.ruta("GET", "/a-medias", [](const PeticionRecibida&) {
        // Announces 100,000 bytes but sends 4000 and then holds the connection, so the client has
        // data on disk and keeps waiting for more.
        RespuestaFalsa r{200, {{"Content-Length", "100000"}}, std::string(4000, 'p')};
        r.retener = 50s;
        return r;
    });
    struct Caso {
        const char* que;
        bool global;
    };
    for (auto c : {Caso{"su señal de parada", false}, Caso{"cancelar todo", true}}) {
        SCOPED_TRACE(c.que);
        nucleo::Ambito caso(nucleo::Contexto::crear());
        // The server is shared by both rounds, unlike the folder, the stop source and the context,
        // so its record is emptied by hand.
        s.olvidar_peticiones();
        apoyo::CarpetaTemporal t;
        std::stop_source fuente;
        std::promise<void> empezada;
        std::once_flag una;
        http::Descarga d;
        d.url = s.url("/a-medias");
        d.destino = t / "clip.mp4";
        d.parada = fuente.get_token();
        // Progress may be reported many times, but a promise accepts a value only once and throws
        // the second time; the once_flag lets just the first report through.
        d.progreso = [&](std::uint64_t, std::uint64_t) { std::call_once(una, [&] { empezada.set_value(); }); };
        auto futuro = std::async(std::launch::async, apoyo::en_este_contexto([&] { return http::descargar(d); }));
        // Cancelling before any data arrived would not test the clean-up, so the test waits for
        // the first report, when the partial file has to exist already.
        ASSERT_EQ(empezada.get_future().wait_for(20s), std::future_status::ready);
        EXPECT_EQ(apoyo::entradas(t.ruta()), std::vector<std::string>{"clip.mp4.tmp"});  // the part is on disk
        if (c.global)
            http::cancelar_todo();
        else
            fuente.request_stop();
        ASSERT_EQ(futuro.wait_for(20s), std::future_status::ready);
        auto r = futuro.get();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), kCancelada);
        // There was no earlier file at the destination, so an empty folder means that neither the
        // part nor a truncated result was left.
        EXPECT_TRUE(apoyo::entradas(t.ruta()).empty());
    }
}

TEST(HttpCancelar, tras_cancelar_todo_fallan_sin_conectar_y_otra_aplicacion_sigue) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/x", 200, "{}");
    apoyo::CarpetaTemporal t;
    http::Descarga d;
    d.url = s.url("/x");
    d.destino = t / "x.json";

    {
        // The cancelled state belongs to this context and has no way back within it: later calls
        // fail at once. Leaving the block returns to the outer context, where the same requests
        // work again.
        nucleo::Ambito cerrandose(nucleo::Contexto::crear());  // an application that is closing
        http::cancelar_todo();
        http::cancelar_todo();  // twice is the same as once
        EXPECT_TRUE(http::todo_cancelado());
        auto r = http::enviar(get(s.url("/x")));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), kCancelada);
        auto j = http::enviar_json("POST", s.url("/x"), Json::object());
        ASSERT_FALSE(j);
        EXPECT_EQ(j.mensaje(), kCancelada);
        auto dr = http::descargar(d);
        ASSERT_FALSE(dr);
        EXPECT_EQ(dr.mensaje(), kCancelada);
        // The download is refused before it creates its temporary file, not cleaned up afterwards.
        EXPECT_TRUE(apoyo::entradas(t.ruta()).empty());
        EXPECT_EQ(s.cuantas(), 0u);  // nothing reached the server
    }

    EXPECT_FALSE(http::todo_cancelado());
    auto otra = http::enviar(get(s.url("/x")));
    ASSERT_TRUE(otra) << otra.mensaje();
    EXPECT_EQ(otra->estado, 200);
    ASSERT_TRUE(http::descargar(d));
    EXPECT_EQ(apoyo::leer(t / "x.json"), "{}");
}

TEST(HttpCancelar, una_senal_ya_dada_solo_para_su_peticion) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/x", 200, "{}");
    std::stop_source fuente;
    // Stopped before the request is even sent. The client has to look at the token before
    // connecting, which is why the server counts nothing below.
    fuente.request_stop();
    auto parada = get(s.url("/x"));
    parada.parada = fuente.get_token();
    auto r = http::enviar(parada);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), kCancelada);
    EXPECT_EQ(s.cuantas(), 0u);

    // The stop concerns the request that carries the token; a request without it still goes
    // through in the same context.
    auto libre = http::enviar(get(s.url("/x")));
    ASSERT_TRUE(libre) << libre.mensaje();
    EXPECT_EQ(libre->estado, 200);
    // Not every failure of the network is a cancellation: one built with the no-connection
    // sentence has to be told apart.
    EXPECT_FALSE(http::es_cancelacion(nucleo::fallo(kSinConexion)));
}

// ---- the interface thread -------------------------------------------------------------------

TEST(HttpHiloInterfaz, la_red_no_se_usa_en_el_hilo_de_la_interfaz) {
    apoyo::ServidorHttp s;
    s.responder("GET", "/x", 200, "{}");
    apoyo::CarpetaTemporal t;
    std::mutex m;
    std::vector<std::string> lineas;
    // The sink takes the lock because the messages come from the thread started below. The
    // previous sink is kept so that it can be put back at the end.
    auto anterior = nucleo::capturar_diag([&](const std::string& l) {
        std::lock_guard g(m);
        lineas.push_back(l);
    });
    struct Caso {
        const char* que;
        std::function<std::string()> llamar;  // the failure's sentence, "" on success
    };
    const Caso casos[] = {
        {"enviar",
         [&] {
             auto r = http::enviar(get(s.url("/x?clave=secreta")));
             return r ? std::string() : r.mensaje();
         }},
        {"descargar",
         [&] {
             http::Descarga d;
             d.url = s.url("/x?clave=secreta");
             d.destino = t / "x.json";
             auto r = http::descargar(d);
             return r ? std::string() : r.mensaje();
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        {
            // Locked only inside this block. Still holding the mutex during the join would block
            // the sink on the other thread, and neither would go on.
            std::lock_guard g(m);
            lineas.clear();
        }
        std::string en_interfaz, fuera;
        // The mark is set on a spare thread and lifted when its block ends, so the same call runs
        // twice there, first refused and then allowed. That shows the refusal depends on the mark
        // and not on the request.
        std::thread hilo(apoyo::en_este_contexto([&] {
            {
                nucleo::MarcaHiloInterfaz marca;
                EXPECT_TRUE(nucleo::en_hilo_interfaz());
                en_interfaz = c.llamar();
            }
            EXPECT_FALSE(nucleo::en_hilo_interfaz());
            fuera = c.llamar();
        }));
        hilo.join();
        EXPECT_EQ(en_interfaz, "No se puede usar la red desde el hilo de la interfaz");
        EXPECT_EQ(fuera, "");
        EXPECT_EQ(s.cuantas(), 1u);  // only the call made off the interface thread
        s.olvidar_peticiones();
        std::lock_guard g(m);
        // One line for the refused call and none for the one that worked. It names the host, so
        // the culprit can be found, but leaves out the query, which may carry keys such as the
        // "clave" sent here.
        ASSERT_EQ(lineas.size(), 1u);
        EXPECT_NE(lineas[0].find("[http]"), std::string::npos) << lineas[0];
        EXPECT_NE(lineas[0].find("hilo de la interfaz"), std::string::npos) << lineas[0];
        EXPECT_NE(lineas[0].find("127.0.0.1"), std::string::npos) << lineas[0];
        EXPECT_EQ(lineas[0].find("secreta"), std::string::npos) << lineas[0];
    }
    // The sink refers to local variables of this test, so it must not stay installed after they
    // are gone.
    nucleo::capturar_diag(anterior);
    // The mark belongs to the thread that set it.
    EXPECT_FALSE(nucleo::en_hilo_interfaz());
}

// A request with no overall limit still ends when the answer stops arriving.
TEST(Http, una_respuesta_que_se_detiene_se_corta_por_falta_de_datos) {
    apoyo::ServidorHttp s;
    s.ruta("GET", "/detenida", [](const PeticionRecibida&) {
        // The answer begins normally and then stalls with 96,000 bytes still due, so neither the
        // connection nor the headers reveal the problem.
        RespuestaFalsa r{200, {{"Content-Length", "100000"}}, std::string(4000, 'p')};
        r.retener = 50s;
        return r;
    });
    http::Peticion p;
    p.url = s.url("/detenida");
    // A day is as good as no overall limit here; what remains to end the call is the one second
    // without data set below.
    p.tiempo_total = std::chrono::hours{24};
    p.tiempo_sin_datos = 1s;
    auto futuro = std::async(std::launch::async, apoyo::en_este_contexto([&] { return http::enviar(p); }));
    // Thirty seconds leaves room for a slow machine and still falls short of the fifty the server
    // holds the connection, so an end within it cannot come from the server closing.
    ASSERT_EQ(futuro.wait_for(30s), std::future_status::ready) << "cut long before the server lets go";
    auto r = futuro.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "El servidor tardó demasiado en responder");
}
