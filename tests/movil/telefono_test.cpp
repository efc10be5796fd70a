// The phone page as the server hands it out: texts in the PC's language put in the template,
// the security policy, and the page mark for the companion app.
#include <fmt/format.h>

#include "apoyo/conexion_cruda.hpp"
#include "idioma/idioma.hpp"
#include "maquina.hpp"
#include "movil/servidor.hpp"
#include "movil/telefono.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/web/red_local.hpp"

using namespace prueba_movil;

namespace {

// Reads the phone page both straight from pagina_telefono and through a running server, and holds
// one against the other. The direct test parses the JSON object that the page's script assigns to
// T and compares its keys with the table kTextos. The served test uses one connection throughout:
// it fetches the page without a credential, pairs a phone, then asks again with a right mark and
// with a wrong one.
Json textos_de(const std::string& pagina) {
    // 10 is the length of "const T = ", so the cut starts at the object itself.
    auto desde = pagina.find("const T = ") + 10;
    // A text may hold a semicolon, but JSON writes a line break inside a string as an escape, so
    // the first semicolon before a real line break ends the object.
    return Json::parse(pagina.substr(desde, pagina.find(";\n", desde) - desde));
}

TEST(PaginaTelefono, lleva_cada_texto_en_su_orden_y_nada_que_cierre_el_guion) {
    auto t = textos_de(movil::pagina_telefono(true));
    // The object has two keys beyond the table. A wrong size stops the test before the loop could
    // walk past the end.
    ASSERT_EQ(t.size(), movil::kTextosTelefono + 2);
    std::size_t i = 0;
    // The comparison goes by position, so the parsed object has to keep the order in which the
    // keys were written.
    for (auto it = t.begin(); i < movil::kTextosTelefono; ++it, ++i) EXPECT_EQ(it.key(), movil::kTextos[i].first);
    EXPECT_EQ(t["sinprevia"], idioma::traducir("Todavía no hay imagen."));
    EXPECT_EQ(t["versionapk"], "");  // no app package in this build: the page offers no download
    EXPECT_EQ(t["tienda"], true);
    EXPECT_EQ(textos_de(movil::pagina_telefono(false))["tienda"], false);
    std::string pagina = movil::pagina_telefono(false);
    // The placeholder must be gone once the texts are in.
    EXPECT_EQ(pagina.find("__TEXTOS__"), std::string::npos);
    // A sentence that held "</script>" must not end the script early.
    EXPECT_EQ(movil::textos_telefono(false).find('<'), std::string::npos);
    // The policy also stands inside the page, besides the header that the served test checks.
    EXPECT_NE(pagina.find(fmt::format("content=\"{}\"", movil::kPoliticaTelefono)), std::string::npos);
}

class PaginaServida : public Maquina {
protected:
    movil::Estado movil_;
    void SetUp() override {
        Maquina::SetUp();
        movil_.opciones.primer_puerto = apoyo::puertos_libres(movil::kPuertos);
        // A failed assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_NE(movil_.opciones.primer_puerto, 0);
        ASSERT_TRUE(movil::arrancar_web(movil_));
    }
    void TearDown() override {
        // The server stops before the base undoes its setup, the reverse of the starting order.
        movil::parar_servidor(movil_);
        Maquina::TearDown();
    }
};

TEST_F(PaginaServida, la_pagina_su_politica_su_marca_y_sin_paquete_de_la_app) {
    apoyo::Conexion c(*movil::puerto(movil_), "127.0.0.9");
    c.enviar("GET / HTTP/1.1\r\nHost: 192.168.1.5:8770\r\n\r\n");
    auto r = c.respuesta();
    ASSERT_TRUE(r);
    // The head keeps the line end of its last header, hence 2; the body starts after the whole
    // 4-byte separator.
    std::string cabeza = r->substr(0, r->find("\r\n\r\n") + 2), cuerpo = r->substr(r->find("\r\n\r\n") + 4);
    EXPECT_EQ(r->substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(tvvyr::web::cabecera(cabeza, "content-type"), std::optional<std::string_view>("text/html; charset=utf-8"));
    EXPECT_EQ(tvvyr::web::cabecera(cabeza, "content-security-policy"), std::optional<std::string_view>(movil::kPoliticaTelefono));
    EXPECT_FALSE(tvvyr::web::cabecera(cabeza, "x-vornelle-pagina"));
    EXPECT_EQ(cuerpo, movil::pagina_telefono(false));

    c.enviar("GET /Remotevyr.apk HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    r = c.respuesta();
    ASSERT_TRUE(r);
    // "HTTP/1.1 " takes 9 characters, so the status code is at 9 to 11.
    EXPECT_EQ(r->substr(9, 3), "404");

    // The app asks with a credential: the page comes with its mark; a bad credential gets none.
    std::string codigo = movil::nuevo_codigo(movil_.vinculo, true);
    std::string pide = nucleo::json::escribir(Json{{"prueba", movil::prueba_de(codigo)}, {"nombre", "App"}});
    c.enviar(fmt::format("POST /api/vincular HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                         "Content-Length: {}\r\n\r\n{}", pide.size(), pide));
    ASSERT_TRUE(c.respuesta());
    const std::string llave = movil::llave_de(codigo), id = movil::id_de(codigo), ts = std::to_string(movil::ahora_ms());
    // The credential is id, time, nonce and mark joined by dots. A GET has no body, so the mark is
    // taken over an empty one.
    c.enviar(fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Vornelle: {}.{}.{}.{}\r\n\r\n", id, ts, "aa00",
                         movil::marca_peticion(llave, "GET", "/", ts, "aa00", "")));
    r = c.respuesta();
    ASSERT_TRUE(r);
    cabeza = r->substr(0, r->find("\r\n\r\n") + 2);
    cuerpo = r->substr(r->find("\r\n\r\n") + 4);
    // The mark is worked out again from the body received and the nonce of this request, so it
    // ties the page to both.
    EXPECT_EQ(tvvyr::web::cabecera(cabeza, "x-vornelle-pagina"),
              std::optional<std::string_view>(movil::marca_pagina(llave, "aa00", cuerpo)));
    // The nonce is new, so the refusal comes from the wrong mark and not from a repeated nonce.
    // The same page without a credential was answered with 200.
    c.enviar(fmt::format("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Vornelle: {}.{}.{}.{}\r\n\r\n", id, ts, "aa01", std::string(64, '0')));
    r = c.respuesta();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->substr(9, 3), "401");
}

}  // namespace
