// The TV server's pieces: the request head and route rules, the access code and its form page,
// the wrong-code table's bound, and the state document of a running server.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <thread>

#include "apoyo/conexion_cruda.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/codigo.hpp"
#include "tvvyr/web/qr.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/servidor.hpp"

namespace {

namespace tw = tvvyr::web;
using namespace std::chrono_literals;

// Each row feeds raw bytes to leer_cabeza and checks the four fields it returns, so a change in
// one parsing rule fails under the row that shows it, named by SCOPED_TRACE.
TEST(CabezaTv, metodo_objetivo_host_y_si_se_mantiene) {
    struct Caso {
        std::string bytes;
        std::string metodo, objetivo;
        // Expected keep-alive: HTTP/1.1 keeps the connection by default, while HTTP/1.0, a request
        // line without a version, "Connection: close" in whatever case, or an announced body gives
        // false.
        bool mantener;
        // nullopt means that no Host header was read. Header names match without regard to case
        // and the value is trimmed: "HOST:  [fe80::1] " gives "[fe80::1]".
        std::optional<std::string> host;
    };
    const Caso casos[] = {
        {"GET /123456/info HTTP/1.1\r\nHost: 192.168.1.10:8765\r\n\r\n", "GET", "/123456/info", true, "192.168.1.10:8765"},
        {"GET / HTTP/1.0\r\nHost: 1.2.3.4\r\n\r\n", "GET", "/", false, "1.2.3.4"},
        {"GET / HTTP/1.1\r\nconnection: CLOSE\r\nHOST:  [fe80::1] \r\n\r\n", "GET", "/", false, "[fe80::1]"},
        {"GET / HTTP/1.1\r\nConnection: keep-alive\r\n\r\n", "GET", "/", true, std::nullopt},
        {"  HEAD\t/x  HTTP/1.1\r\n\r\n", "HEAD", "/x", true, std::nullopt},
        {"GET / HTTP/1.1", "GET", "/", true, std::nullopt},  // a head cut at its size limit
        {"GET /\r\nHost: 1.2.3.4\r\n\r\n", "GET", "/", false, "1.2.3.4"},
        {"", "", "", false, std::nullopt},
        // The request line's own words are never a header.
        {"Host: 1.2.3.4 HTTP/1.1\r\n\r\n", "Host:", "1.2.3.4", true, std::nullopt},
        // A body is never read: after one, the connection's next bytes are not a head.
        {"GET / HTTP/1.1\r\nContent-Length: 12\r\n\r\n", "GET", "/", false, std::nullopt},
        {"GET / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "GET", "/", true, std::nullopt},
        {"GET / HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", "GET", "/", false, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        auto k = tw::leer_cabeza(c.bytes);
        EXPECT_EQ(k.metodo, c.metodo);
        EXPECT_EQ(k.objetivo, c.objetivo);
        EXPECT_EQ(k.mantener, c.mantener);
        EXPECT_EQ(k.host, c.host);
    }
}

// Runs clasificar over request targets with the code fixed at 123456. It decides from the text
// alone, so no server is started here.
TEST(RutasTv, tabla_de_rutas_con_el_codigo_123456) {
    using R = tw::Ruta;
    struct Caso {
        const char* objetivo;
        R ruta;
        // True appears only beside del_codigo, and not for each of those: /archivo, /directo.mp4
        // and /trozo/5/corrido are valid under the code yet still end their connection.
        bool mantener;
    };
    // The form's code is cleaned before it is compared: "12+34+56" and "12%2034-56" both become
    // 123456, and the first "c" wins over a later one. The path is not decoded, so "/%31%32..."
    // does not exist. A first segment of digits alone is a wrong code, even "/0", while one with a
    // letter is merely unknown. Numbers are bounded by their type: 18446744073709551615 (2^64-1)
    // passes for a piece and one more fails; 4294967295 (2^32-1) is the last stream number.
    const Caso casos[] = {
        {"/", R::pagina, false},
        {"/?x=1", R::pagina, false},
        {"/?c=12+34+56", R::redirigir, false},
        {"/?a=1&c=12%2034-56&c=1", R::redirigir, false},
        {"/?c=654321", R::codigo_malo, false},
        {"/?c=", R::codigo_malo, false},
        {"/?cc=123456", R::pagina, false},
        {"/favicon.ico", R::favicon, false},
        {"/123456", R::reproductor, false},
        {"//123456//", R::reproductor, false},
        {"/123456?cast=1", R::reproductor, false},
        {"/123456/info", R::del_codigo, true},
        {"/123456/inicio.mp4", R::del_codigo, true},
        {"/123456/imagen.mp4", R::del_codigo, true},
        {"/123456/trozo/0", R::del_codigo, true},
        {"/123456/imagen/+18446744073709551615", R::del_codigo, true},
        {"/123456/sonido/18446744073709551616", R::otra_del_codigo, false},
        {"/123456/trozo/x", R::otra_del_codigo, false},
        {"/123456/trozo/-1", R::otra_del_codigo, false},
        {"/123456/trozo/5/corrido", R::del_codigo, false},
        {"/123456/hevc?si=1", R::del_codigo, true},
        {"/123456/av1", R::del_codigo, true},
        {"/123456/claves", R::del_codigo, true},
        {"/123456/mando/mas", R::del_codigo, true},
        {"/123456/mando/subir", R::otra_del_codigo, false},
        {"/123456/archivo", R::del_codigo, false},
        {"/123456/directo.mp4", R::del_codigo, false},
        {"/123456/lista.m3u8", R::del_codigo, true},
        {"/123456/medios.m3u8", R::del_codigo, true},
        {"/123456/hls/4294967295/inicio.mp4", R::del_codigo, true},
        {"/123456/hls/4294967296/inicio.mp4", R::otra_del_codigo, false},
        {"/123456/hls/7/12.m4s", R::del_codigo, true},
        {"/123456/hls/7/.m4s", R::otra_del_codigo, false},
        {"/123456/nada", R::otra_del_codigo, false},
        {"/123456/info/mas", R::otra_del_codigo, false},
        {"/654321/info", R::codigo_malo, false},
        {"/0", R::codigo_malo, false},
        {"/abc", R::no_existe, false},
        {"/12a456", R::no_existe, false},
        {"/%31%32%33%34%35%36", R::no_existe, false},
        {"/../123456", R::no_existe, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.objetivo);
        auto d = tw::clasificar(c.objetivo, "123456");
        EXPECT_EQ(d.ruta, c.ruta);
        EXPECT_EQ(d.mantener, c.mantener);
    }
    // es_cast takes the query without its "?" and compares a whole key and a whole value. The two
    // cases below would both pass a plain search for "cast=1".
    EXPECT_TRUE(tw::es_cast("a=2&cast=1"));
    EXPECT_FALSE(tw::es_cast("cast=10"));
    EXPECT_FALSE(tw::es_cast("xcast=1"));
}

// The answers are compared as whole strings, so header order, the blank line and each line ending
// are part of what is fixed here.
TEST(RespuestaTv, cabeza_exacta_y_head_sin_cuerpo) {
    EXPECT_EQ(tw::respuesta("200 OK", "text/plain", "hola", true),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\nCache-Control: no-store\r\n"
              "Connection: keep-alive\r\n\r\nhola");
    // Extra headers bring their own line ending and go in just before Connection. The last
    // argument drops the body for a HEAD request, but Content-Length still tells the 6 bytes of
    // "echada".
    EXPECT_EQ(tw::respuesta("403 Forbidden", "text/plain", "echada", false, "X-A: 1\r\n", true),
              "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain\r\nContent-Length: 6\r\nCache-Control: no-store\r\n"
              "X-A: 1\r\nConnection: close\r\n\r\n");
}

TEST(CodigoTv, seis_cifras_repartidas) {
    // A set keeps one copy of each code, so its size counts the distinct ones. With a million
    // possible codes, 2000 fair draws are expected to repeat only about twice.
    std::set<std::string> vistos;
    std::array<int, 10> primeras{};
    for (int i = 0; i < 2000; ++i) {
        auto c = tw::nuevo_codigo();
        // Fatal on purpose, like the check after it: the tally below indexes the array with c[0] -
        // '0', which stays within 0 to 9 only for a non-empty code made of digits.
        ASSERT_EQ(c.size(), 6u) << c;
        ASSERT_EQ(c.find_first_not_of("0123456789"), std::string::npos) << c;
        vistos.insert(c);
        ++primeras[static_cast<std::size_t>(c[0] - '0')];
    }
    // Far from any bound a fair source could miss: codes differ, leading zeros appear.
    EXPECT_GT(vistos.size(), 1950u);
    // A fair source gives about 200 codes for each first digit, with a spread near 13, so 100 is
    // out of reach by chance. A number printed without padding would leave the zero count empty.
    for (int n : primeras) EXPECT_GT(n, 100);
}

TEST(CodigoTv, la_pagina_escapa_lo_que_muestra_y_no_lleva_script) {
    // The apostrophe comes out unchanged; only the angle brackets, the ampersand and the double
    // quote are replaced.
    EXPECT_EQ(tw::escapar_html(R"(<a href="x">&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;");
    auto p = tw::pagina_codigo(std::string("<script>alert(1)</script> & \"más\""));
    // The search leaves out the closing bracket, so a script tag with attributes would be caught
    // as well, whether it came from the message or from the page's own markup.
    EXPECT_EQ(p.find("<script"), std::string::npos);
    EXPECT_NE(p.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;más&quot;"), std::string::npos);
    EXPECT_NE(p.find(R"(<input name="c" inputmode="numeric" maxlength="6" autofocus>)"), std::string::npos);
    // Compared literally, so it holds only while the page is produced in Spanish.
    EXPECT_NE(p.find("Escribe el código que sale en Kestrun, en TVvyr"), std::string::npos);
    // The colour stands for the message line here, so this text has to follow the page if that
    // colour is changed.
    EXPECT_EQ(tw::pagina_codigo(std::nullopt).find("#ff5470"), std::string::npos) << "no message, no red line";
}

TEST(CodigoTv, opciones_desde_ajustes) {
    prueba::Maquina maquina;
    tvvyr::Ajustes a;
    a.codigo_web = "12345";  // not six characters: a new one is made and saved
    a.sonido_web = "pc";
    a.monitor_web = "juego";
    // The settings go in by reference: a replaced code is written back into `a` too, which is why
    // the next checks look for the same code in the options, in `a` and in the settings read
    // again.
    auto o = tw::opciones_desde_ajustes(a);
    EXPECT_EQ(o.codigo.size(), 6u);
    EXPECT_EQ(a.codigo_web, o.codigo);
    EXPECT_EQ(tvvyr::leer_ajustes().codigo_web, o.codigo);
    // Nothing above sets calidad_web, so this is the quality that untouched settings give.
    EXPECT_EQ(o.calidad, "media");
    EXPECT_EQ(o.sonido, "pc");
    EXPECT_EQ(o.monitor, "juego");
    EXPECT_FALSE(o.archivo);
    // Six characters with leading zeros are a valid code and must survive as text; a trip through
    // a number would leave "42".
    a.codigo_web = "000042";
    a.calidad_web = "alta";
    // An empty sound setting falls back to "tv", whereas "pc" above was passed on as it stood.
    a.sonido_web = "";
    o = tw::opciones_desde_ajustes(a);
    EXPECT_EQ(o.codigo, "000042");
    EXPECT_EQ(o.calidad, "alta");
    EXPECT_EQ(o.sonido, "tv");
}

using plataforma::prueba::AdaptadoresFijos;

// Fixture for tests that start a server on this machine's ports, with an invented list of network
// adapters. SetUp prepares the adapters and the first port, and each test then calls empezar
// itself with the options it needs. Members are destroyed after TearDown in reverse order, so the
// server's state goes before the adapters and the machine.
class ServidorTv : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    // Shared with the platform layer: the test keeps its own handle, so red->fijar can change the
    // network while a server is running.
    std::shared_ptr<AdaptadoresFijos> red = std::make_shared<AdaptadoresFijos>();
    tw::Estado e;
    // First of kPuertos ports found free together; 0 means that none were found, and the fatal
    // check in SetUp then keeps the test body from running.
    std::uint16_t base = apoyo::puertos_libres(tw::kPuertos);
    void SetUp() override {
        ASSERT_NE(base, 0);
        plataforma::fijar_adaptadores(red);
        // Has to be set before empezar, so that the server tries the ports found free here and the
        // tests know where to connect.
        e.primer_puerto = base;
    }
    // The adapter source outlives a single test, so the fake is taken out again before the next
    // one runs.
    void TearDown() override { plataforma::fijar_adaptadores(nullptr); }
    tw::Opciones opciones(std::string sonido = "tv") { return {"123456", "alta", sonido, "", std::nullopt}; }
};

TEST_F(ServidorTv, el_estado_lleva_las_direcciones_el_qr_y_las_opciones) {
    // A Wi-Fi adapter with a gateway goes before a host-only one without.
    red->fijar({AdaptadoresFijos::adaptador("vboxnet0", AdaptadoresFijos::ipv4(10, 0, 0, 5), false),
                AdaptadoresFijos::adaptador("wlan0", AdaptadoresFijos::ipv4(192, 168, 1, 35), true)});
    // empezar hands back the state document's data in its result, so the first check needs no
    // separate call to estado.
    auto r = tw::empezar(e, opciones());
    ASSERT_TRUE(r.ok()) << r.mensaje();
    Json j = tw::escribir_estado(*r);
    const std::string p = std::to_string(base);
    EXPECT_EQ(j["qr"], Json(tw::codigo_qr("http://192.168.1.35:" + p + "/123456")));
    // Two empty codes would also compare equal above; the size shows that a real matrix was made.
    EXPECT_GT(j["qr"].size(), 20u);
    // The matrix was checked by itself; a short mark takes its place so that the rest can be
    // compared as one exact text, key order included.
    j["qr"] = "…";
    EXPECT_EQ(j.dump(), fmt::format(R"({{"activa":true,"direccion":"http://192.168.1.35:{0}","codigo":"123456",)"
                                    R"("enlace":"http://192.168.1.35:{0}/123456","otras":["http://10.0.0.5:{0}/123456"],)"
                                    R"("qr":"…","viendo":0,"espectadores":[],"puerto":{0},)"
                                    R"("puerto_cambiado":false,"lista":false,"error":null,"codificador":"","calidad":"alta",)"
                                    R"("sonido":true,"mbps":0.0,"justa":false,"wifi_24":false,"hevc":false,"av1":false,"archivo":null}})",
                                    p));
    // Refers into the stream now running. The second start below may replace that object, so from
    // there on the test reads e.servidor->compartido afresh and keeps only the number it copied
    // out.
    auto& c = *e.servidor->compartido;
    // Stored in bits per second and shown in megabits: 2'500'000 becomes 2.5.
    c.bitrate.store(2'500'000);
    {
        // The emission is shared with the server's threads, so it is changed under its lock. The
        // block ends before estado is called, since estado reads that same error.
        std::lock_guard l(c.emision.cerrojo);
        c.emision.error = nucleo::fallo("sin codificador");
        c.emision.acabada = true;
    }
    // With no adapters there is no address to offer: the link becomes empty and the QR is the one
    // codigo_qr gives for an empty text.
    red->fijar({});
    j = tw::escribir_estado(tw::estado(e));
    EXPECT_EQ(j["mbps"], 2.5);
    EXPECT_EQ(j["error"], "sin codificador") << "the store's error goes before the missing network";
    EXPECT_EQ(j["activa"], false);
    EXPECT_EQ(j["enlace"], "");
    EXPECT_EQ(j["qr"], Json(tw::codigo_qr("")));
    // An ended stream is started again even with the same options, under a new stream number.
    const auto numero = c.numero.load();
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    // A new number is the proof of a restart; had empezar kept the ended stream, it would still be
    // the old one.
    EXPECT_NE(e.servidor->compartido->numero.load(), numero);
    EXPECT_EQ(tw::estado(e).activa, true);
}

TEST_F(ServidorTv, sonido_pc_exacto) {
    // Only the exact lower-case "pc" turns the sound off for the TV; "PC" and "juego" leave it on.
    // The server is not stopped between rounds, so this also shows that new options take effect on
    // a running one.
    for (auto [modo, sonido] : {std::pair{"pc", false}, {"PC", true}, {"juego", true}}) {
        ASSERT_TRUE(tw::empezar(e, opciones(modo)).ok());
        EXPECT_EQ(tw::estado(e).sonido, sonido) << modo;
    }
}

TEST_F(ServidorTv, echar_por_direccion) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    auto& c = *e.servidor->compartido;
    // Viewers are entered directly, without connections, so the addresses need not exist on this
    // machine.
    tw::marcar_espectador(c, "192.168.1.77");
    tw::marcar_espectador(c, "10.0.0.2");
    (*c.soporta_hevc.bloquear())["192.168.1.77"] = true;
    tw::echar_direccion(e, "Salón");
    // Not a valid address, though it begins with a real viewer's: matching by prefix would throw
    // out 192.168.1.77. Both viewers must still be there afterwards.
    tw::echar_direccion(e, "192.168.1.777");
    EXPECT_EQ(tw::estado(e).viendo, 2u);
    // Blanks, tabs and line ends around the address are dropped before it is looked up.
    tw::echar_direccion(e, " \t192.168.1.77\n");
    auto d = tw::estado(e);
    ASSERT_EQ(d.viendo, 1u);
    EXPECT_EQ(d.espectadores[0].ip, "10.0.0.2");
    EXPECT_TRUE(tw::esta_echada(c, "192.168.1.77"));
    // Throwing a viewer out also forgets what its device said it could decode.
    EXPECT_TRUE(c.soporta_hevc.bloquear()->empty());
    // An address with no entry counts as unable, so one unknown viewer is enough to rule a format
    // out for the group; with no viewers the answer is yes.
    EXPECT_FALSE(tw::pueden_todas({"192.168.1.77"}, c.soporta_hevc));
    EXPECT_TRUE(tw::pueden_todas({}, c.soporta_hevc));
    (*c.soporta_av1.bloquear())["10.0.0.2"] = true;
    EXPECT_TRUE(tw::pueden_todas({"10.0.0.2"}, c.soporta_av1));
    EXPECT_FALSE(tw::pueden_todas({"10.0.0.2", "10.0.0.3"}, c.soporta_av1));
    EXPECT_TRUE(tw::misma_direccion(e, " 10.0.0.9 ", "10.0.0.9"));
    EXPECT_FALSE(tw::misma_direccion(e, "10.0.0.8", "10.0.0.9"));
}

TEST_F(ServidorTv, ultima_visita_es_la_mas_reciente) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    auto& c = *e.servidor->compartido;
    // Empty, not a time of zero, while nobody has visited.
    EXPECT_FALSE(tw::ultima_visita(c));
    tw::marcar_espectador(c, "10.0.0.2");
    maquina.reloj().avanzar(3s);
    // The later visitor has the address that sorts first, so taking the last entry of a sorted
    // table would give the older visit and fail.
    tw::marcar_espectador(c, "10.0.0.1");
    // Exact equality is possible because the test's clock moves only when told to, and nothing
    // advances it after the second visit.
    EXPECT_EQ(tw::ultima_visita(c), nucleo::reloj::monotono());
}

// A flood of made-up sources cannot grow the wrong-code table past its bound, nor free a TV
// that has used its ten tries.
TEST_F(ServidorTv, la_tabla_de_codigos_malos_tiene_tope) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    auto pedir = [&](const std::string& desde) {
        // Each request comes from a loopback address of its own choosing, which the server counts
        // as a separate device.
        apoyo::Conexion c(base, desde.c_str());
        c.enviar("GET /654321 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return c.respuesta();
    };
    // Waiting for each answer before the next request keeps the count certain: ten wrong codes
    // from one address, all of them handled.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(pedir("127.1.0.1"));
    for (int i = 0; i < static_cast<int>(tw::kMaximoIntentos) + 50; ++i)
        ASSERT_TRUE(pedir(fmt::format("127.2.{}.{}", i / 250, i % 250 + 1))) << i;
    auto& c = *e.servidor->compartido;
    // The server still runs and its connections write to this table, so it is read under its own
    // lock.
    std::lock_guard g(c.cerrojo_intentos);
    EXPECT_EQ(c.intentos.size(), tw::kMaximoIntentos);
    // Had the flood pushed this address out, at() would throw and the test would fail; the count
    // must also be intact.
    EXPECT_EQ(c.intentos.at("127.1.0.1"), 10u);
}

}  // namespace

namespace {

// A head is read only whole: one that does not end within the 8192-byte bound is refused, one
// that ends exactly at it is served.
TEST_F(ServidorTv, una_cabeza_que_no_acaba_dentro_del_tope_se_rechaza) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    struct Caso {
        std::size_t largo;  // the head's bytes, its blank line included
        bool fin;           // whether the blank line is sent at all
        const char* estado;
    };
    // The bound is tried from both sides, 8192 and 8193 bytes, then well past it. The last row
    // fills the bound without a blank line: the server has to answer then, not wait for more.
    const Caso casos[] = {
        {tw::kMaximoCabeza, true, "HTTP/1.1 200 OK"},
        {tw::kMaximoCabeza + 1, true, "HTTP/1.1 431 Request Header Fields Too Large"},
        {tw::kMaximoCabeza + 9 * 1024, true, "HTTP/1.1 431 Request Header Fields Too Large"},
        {tw::kMaximoCabeza, false, "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(fmt::format("{} bytes, blank line {}", caso.largo, caso.fin));
        std::string cabeza = "GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Relleno: ";
        // Pads the last header so that the total comes out exact: for 8192 bytes with an end, 8188
        // here plus the 4 of the blank line.
        cabeza.resize(caso.largo - (caso.fin ? 4 : 0), 'a');
        if (caso.fin) cabeza += "\r\n\r\n";
        apoyo::Conexion c(base);
        c.enviar(cabeza);
        auto r = c.respuesta();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->substr(0, r->find("\r\n")), caso.estado);
        // After a refusal the rest of the input cannot be split into requests, so the connection
        // must end as well.
        if (std::string_view(caso.estado).find("431") != std::string_view::npos) EXPECT_TRUE(c.cerrada());
    }
}

// Requests sent together in one packet are answered one after the other, in their order.
TEST_F(ServidorTv, peticiones_seguidas_se_contestan_en_orden) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    apoyo::Conexion c(base);
    // One call sends the four requests together, so the server has to keep the bytes left over
    // after each head and read the next request from them.
    c.enviar("GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
             "HEAD /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
             "GET /123456/nada HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
             "GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    auto primera = c.respuesta();
    ASSERT_TRUE(primera);
    EXPECT_TRUE(primera->starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json")) << *primera;
    EXPECT_NE(primera->find("Connection: keep-alive"), std::string::npos);
    // A HEAD answer announces a length but brings no body. Only its head is read, or the start of
    // the third answer would be taken for its content.
    auto segunda = c.cabeza_sola();
    ASSERT_TRUE(segunda);
    EXPECT_TRUE(segunda->starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json")) << *segunda;
    auto tercera = c.respuesta();
    ASSERT_TRUE(tercera);
    EXPECT_TRUE(tercera->starts_with("HTTP/1.1 404 Not Found")) << *tercera;
    // That answer closed the connection: the request after it is not answered.
    EXPECT_TRUE(c.cerrada());
}

// What follows a head that announces a body is that body, never a request of its own.
TEST_F(ServidorTv, un_cuerpo_no_se_toma_por_peticion) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    // A complete request in itself: a server that ignored the announced body would answer it with
    // a second 200, which the closing check below would expose.
    const std::string otra = "GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const std::string& cabecera : {fmt::format("Content-Length: {}", otra.size()), std::string("Transfer-Encoding: chunked")}) {
        SCOPED_TRACE(cabecera);
        apoyo::Conexion c(base);
        c.enviar("GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cabecera + "\r\n\r\n" + otra);
        auto r = c.respuesta();
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->starts_with("HTTP/1.1 200 OK")) << *r;
        EXPECT_NE(r->find("Connection: close"), std::string::npos) << *r;
        EXPECT_TRUE(c.cerrada());
    }
}

// One device on the home network opening connection after connection with heads it never ends
// keeps only its own share; a TV that comes with the code is answered meanwhile.
TEST_F(ServidorTv, una_direccion_no_se_queda_con_las_plazas_de_la_tv) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    // Holding the objects keeps their connections open until the end of the test, and with them
    // the places they occupy.
    std::vector<std::unique_ptr<apoyo::Conexion>> abuso;
    // Must stay above kConexionesPorDireccion: the last check subtracts that share from 40 to know
    // how many were turned away.
    for (int i = 0; i < 40; ++i) {
        abuso.push_back(std::make_unique<apoyo::Conexion>(base, "127.0.0.5"));
        // Stops in the middle of a header name, so the head never ends and the connection goes on
        // holding its place.
        abuso.back()->enviar("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-");
    }
    apoyo::Conexion tv(base, "127.0.0.9");
    tv.enviar("GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    auto r = tv.respuesta(3s);
    ASSERT_TRUE(r) << "the TV was refused while one address held its connections";
    EXPECT_TRUE(r->starts_with("HTTP/1.1 200 OK")) << *r;
    // The abuser's connections past its share were closed at once, without a word.
    std::size_t cerradas = 0;
    // The short wait is spent on each connection that is still open; those already closed can
    // answer sooner.
    for (auto& a : abuso) cerradas += a->cerrada(50ms) ? 1 : 0;
    EXPECT_EQ(cerradas, 40 - tw::kConexionesPorDireccion);
}

// Many devices that never showed the code fill only their part of the slots: a TV that was served
// under the code gets in, a new device does not.
TEST_F(ServidorTv, los_que_tienen_el_codigo_pasan_primero) {
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    {
        // This first visit under the code is what marks the address as a viewer. "Connection:
        // close" and the end of the block give its place back before the crowd arrives.
        apoyo::Conexion tv(base, "127.0.0.9");
        tv.enviar("GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(tv.respuesta());
    }
    std::vector<std::unique_ptr<apoyo::Conexion>> abuso;
    // Five addresses each take exactly their own share, so the limit per address turns none of
    // them away and what fills up is the part for devices without the code.
    for (int d = 1; d <= 5; ++d)
        for (std::uint32_t i = 0; i < tw::kConexionesPorDireccion; ++i) {
            abuso.push_back(std::make_unique<apoyo::Conexion>(base, fmt::format("127.0.1.{}", d).c_str()));
            abuso.back()->enviar("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-");
        }
    // Connects before the returning TV does, so order of arrival cannot explain why the TV is let
    // in and this one is not.
    apoyo::Conexion nueva(base, "127.0.0.10");
    apoyo::Conexion tv(base, "127.0.0.9");
    tv.enviar("GET /123456/info HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    auto r = tv.respuesta(3s);
    ASSERT_TRUE(r) << "the viewer was refused while devices without the code held the slots";
    EXPECT_TRUE(r->starts_with("HTTP/1.1 200 OK")) << *r;
    nueva.enviar("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(nueva.cerrada());
}

// Thirty wrong codes close the TV to everyone for a while; then it opens again under a new code,
// saved and shown in the state, which every TV must type: the guesses spent are worth nothing.
TEST_F(ServidorTv, el_cierre_por_codigos_acaba_con_un_codigo_nuevo) {
    {
        // Held across reading, changing and saving, so that another writer's change is not lost in
        // between. The saved code is made to match the one the server starts with.
        std::lock_guard g(tvvyr::cerrojo_ajustes());
        auto a = tvvyr::leer_ajustes();
        a.codigo_web = "123456";
        tvvyr::guardar_ajustes(a);
    }
    // Without an adapter the state would report the missing network and have no link, and the
    // later checks on both would fail.
    red->fijar({AdaptadoresFijos::adaptador("wlan0", AdaptadoresFijos::ipv4(192, 168, 1, 35), true)});
    ASSERT_TRUE(tw::empezar(e, opciones()).ok());
    auto pedir = [&](const std::string& desde, const std::string& ruta) {
        apoyo::Conexion c(base, desde.c_str());
        c.enviar(fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", ruta));
        auto r = c.respuesta();
        return r ? r->substr(0, r->find("\r\n")) : std::string("sin respuesta");
    };
    // Three addresses with ten tries each make thirty, with none going past its own ten. Even the
    // thirtieth gets the ordinary 404; the closing shows from the next request on.
    for (int d = 1; d <= 3; ++d)
        for (int i = 0; i < 10; ++i) ASSERT_EQ(pedir(fmt::format("127.0.2.{}", d), "/654321/info"), "HTTP/1.1 404 Not Found");
    // The right code from an address that never guessed is refused too: the closing is for the
    // whole server, not per device.
    EXPECT_EQ(pedir("127.0.0.9", "/123456/info"), "HTTP/1.1 403 Forbidden");
    EXPECT_EQ(tw::estado(e).error,
              idioma::traducir("Se han probado demasiados códigos que no son: la TV no deja entrar a nadie durante 10 minutos, y después pide un "
                                 "código nuevo. Para no esperar, para y vuelve a empezar."));
    // Stops five seconds short of the end; the further advance below reaches it exactly, so both
    // sides of the limit are tried without waiting for real.
    maquina.reloj().avanzar(tw::kCierrePorCodigos - 5s);
    EXPECT_EQ(pedir("127.0.0.9", "/123456/info"), "HTTP/1.1 403 Forbidden") << "still closed before its time";
    EXPECT_EQ(tw::estado(e).codigo, "123456");

    maquina.reloj().avanzar(5s);
    std::string nuevo = "123456";
    // The new code does not come at the instant the test's clock jumps, so the state is polled in
    // real time, 500 rounds of 10 ms or about five seconds at most.
    for (int i = 0; i < 500 && nuevo == "123456"; ++i) {
        nuevo = tw::estado(e).codigo;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(nuevo, "123456") << "the closing did not end";
    EXPECT_EQ(nuevo.size(), 6u);
    EXPECT_EQ(tvvyr::leer_ajustes().codigo_web, nuevo);
    const auto d = tw::estado(e);
    EXPECT_EQ(d.error, std::nullopt);
    // The last seven characters are the slash and the six digits, so the link, and not just the
    // code field, carries the new code.
    EXPECT_EQ(d.enlace.substr(d.enlace.size() - 7), "/" + nuevo);
    EXPECT_EQ(pedir("127.0.0.9", "/" + nuevo + "/info"), "HTTP/1.1 200 OK");
    // The old code tells a TV still on it that the code changed, and costs it no try; the
    // guessers start again from nothing against the new one.
    EXPECT_EQ(pedir("127.0.2.1", "/123456/info"), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(pedir("127.0.2.1", "/654321/info"), "HTTP/1.1 404 Not Found");
    // This address had spent its ten tries before the closing. Being served now shows that its
    // count was cleared.
    EXPECT_EQ(pedir("127.0.2.1", "/" + nuevo + "/info"), "HTTP/1.1 200 OK");
    // A start with the settings keeps this server: its code is the saved one.
    auto a = tvvyr::leer_ajustes();
    auto o = tw::opciones_desde_ajustes(a);
    // The running server was started with "alta", which the saved settings do not hold; without
    // this line the options would differ and the server might not be kept.
    o.calidad = "alta";
    // Only the pointer's value is kept, for comparison: the same shared object after the second
    // start means that nothing was rebuilt.
    const auto antes = e.servidor->compartido.get();
    ASSERT_TRUE(tw::empezar(e, o).ok());
    EXPECT_EQ(e.servidor->compartido.get(), antes);
}

}  // namespace
