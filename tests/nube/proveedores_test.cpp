// The provider layer against the fake services: renewal, the token request, failure sentences,
// markers and encodings.
#include "idioma/idioma.hpp"
#include "maquina.hpp"
#include "nucleo/http.hpp"

namespace prueba_nube {
namespace {

namespace pv = nube::proveedores;
using Proveedores = Maquina;

// A GET of the fake's account route, authorised with the session.
nucleo::Resultado<nucleo::http::Respuesta> pedir(pv::Sesion& s, const std::string& url) {
    // The request starts from cliente() and gets its credential from autorizar, which may first
    // renew the token and so change s. Tests that look at s after this call see the session as the
    // renewal left it.
    auto p = pv::cliente();
    p.url = url;
    // A failed authorisation returns before anything is sent to url, which lets a test tell a
    // session that could not be authorised from a request the server refused.
    if (auto a = pv::autorizar(p, s); !a) return a.error();
    return pv::enviar(p, s.token.proveedor);
}

// Renewal is watched from both ends: the session and its callback on this side, the fake's request
// log and current token on the other. The bound is inclusive: a token with 120 s left is renewed,
// one with 121 s is used as it is.
TEST_F(Proveedores, el_token_se_renueva_cuando_caduca_en_menos_de_120_segundos) {
    struct Caso {
        const char* nombre;
        // The sentinel exists because 0 already means "expires now" here; a stored expiry of 0 has
        // to be written as such, not as an offset added to the clock.
        std::int64_t caduca;  // relative to now; INT64_MIN: 0
        bool renueva;
    };
    const Caso casos[] = {
        {"a 119 s", 119, true}, {"a 120 s", 120, true}, {"a 121 s", 121, false},
        {"ya caducado", -5, true}, {"caduca 0", INT64_MIN, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The counts below are exact, so requests left over from the previous case would break
        // them.
        nube.servidor.olvidar_peticiones();
        // An earlier case may have replaced the fake's token. Putting "viejo" back gives the cases
        // that do not renew a token the fake still accepts.
        nube.cuenta("onedrive", "viejo", "renovar-viejo");
        pv::Sesion s;
        s.token = token(Proveedor::onedrive, "viejo", "renovar-viejo",
                        c.caduca == INT64_MIN ? 0 : static_cast<std::uint64_t>(ahora() + c.caduca));
        int renovaciones = 0;
        // s is captured by reference, so the comparison reads the session as it stands at the
        // moment of the call, not as it was when the callback was set.
        s.al_renovar = [&](const pv::Sesion& r) {
            ++renovaciones;
            EXPECT_EQ(r.token.acceso, s.token.acceso) << "called once the session holds the new token";
        };
        auto r = pedir(s, nube.servidor.url("/v1.0/me"));
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(renovaciones, c.renueva ? 1 : 0);
        auto tokens = nube.peticiones("/common/oauth2/v2.0/token");
        EXPECT_EQ(tokens.size(), c.renueva ? 1u : 0u);
        auto me = nube.peticiones("/v1.0/me");
        ASSERT_EQ(me.size(), 1u);
        // The header is compared with the token the fake holds now. After a renewal that is the
        // new one, so a request that renewed but still went out with "viejo" fails here.
        EXPECT_EQ(me[0].cabecera("Authorization"), "Bearer " + nube.accesos("onedrive")[0]);
        EXPECT_EQ(nube.accesos("onedrive")[0] != "viejo", c.renueva);
        if (c.renueva) {
            EXPECT_EQ(s.token.acceso, nube.accesos("onedrive")[0]);
            EXPECT_EQ(s.token.caduca, static_cast<std::uint64_t>(ahora() + 3600));
        }
    }
}

// The body is compared as a whole string, so the order counts: the caller's fields come first, as
// given, and then the provider's own. The refresh token holds "/" and "+" on purpose: in a form
// body a bare "+" reads as a space, so "r/1+2" has to travel as "r%2F1%2B2".
TEST_F(Proveedores, la_peticion_de_token_lleva_los_campos_del_proveedor_en_orden) {
    struct Caso {
        Proveedor p;
        const char* nombre;
        const char* camino;
        // Begins with "&" because it is appended straight after the caller's two fields.
        std::string cola;
    };
    // The rows differ in what follows client_id: Google adds a client_secret, OneDrive a scope
    // whose spaces become %20, and Dropbox nothing.
    const Caso casos[] = {
        {Proveedor::google, "google", "/token",
         "&client_id=123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.example&client_secret=secreto-google-de-prueba"},
        {Proveedor::onedrive, "onedrive", "/common/oauth2/v2.0/token",
         "&client_id=00000000-1111-2222-3333-444444444444&scope=offline_access%20User.Read%20Files.ReadWrite.AppFolder"},
        {Proveedor::dropbox, "dropbox", "/oauth2/token", "&client_id=clavedropbox123"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.camino);
        nube.cuenta(c.nombre, "a", "r/1+2");
        auto t = pv::pedir_token(c.p, {{"grant_type", "refresh_token"}, {"refresh_token", "r/1+2"}}, "r/1+2");
        ASSERT_TRUE(t) << t.mensaje();
        // The log is not cleared between cases, so the check takes the latest request on the path.
        auto ps = nube.peticiones(c.camino);
        ASSERT_FALSE(ps.empty());
        EXPECT_EQ(ps.back().cuerpo, "grant_type=refresh_token&refresh_token=r%2F1%2B2" + c.cola);
        EXPECT_EQ(ps.back().cabecera("Content-Type"), "application/x-www-form-urlencoded");
        // The client identifies itself with the body fields alone; no bearer token goes along with
        // a token request.
        EXPECT_EQ(ps.back().cabecera("Authorization"), "");
        // The token carries its provider, which later calls such as pedir read back from the
        // session.
        EXPECT_EQ(t->proveedor, c.p);
    }
}

// An answer may lack fields or carry odd ones and still be usable. Without a refresh token the one
// passed in is kept, and an expires_in that is missing, negative, fractional or text gives a
// lifetime of 3600 s. For instance 600 gives now + 600, but 600.5 and "600" give now + 3600.
TEST_F(Proveedores, respuestas_de_renovacion) {
    struct Caso {
        const char* nombre;
        bool con_renovar;
        // Held as Json so that a case can send a value of the wrong type; nullopt leaves the field
        // out of the answer.
        std::optional<Json> expira_en;
        // A prefix, since the fake's new tokens have a varying tail; "viejo" stands for the token
        // that was passed in.
        std::string renovar;
        std::uint64_t dura;
    };
    const Caso casos[] = {
        {"completa", true, Json(600), "dropbox-renovar-", 600},
        {"sin refresh_token", false, Json(600), "viejo", 600},
        {"sin expires_in", true, std::nullopt, "dropbox-renovar-", 3600},
        {"expires_in negativo", true, Json(-5), "dropbox-renovar-", 3600},
        {"expires_in decimal", true, Json(600.5), "dropbox-renovar-", 3600},
        {"expires_in en texto", true, Json("600"), "dropbox-renovar-", 3600},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The account is set again for each case so that "viejo" is accepted even after a renewal
        // that replaced it.
        nube.cuenta("dropbox", "a", "viejo");
        nube.renovacion("dropbox", c.con_renovar, c.expira_en);
        // The last argument is the refresh token to keep when the answer brings none, which is
        // what the second case relies on.
        auto t = pv::pedir_token(Proveedor::dropbox, {{"grant_type", "refresh_token"}, {"refresh_token", "viejo"}}, "viejo");
        ASSERT_TRUE(t) << t.mensaje();
        EXPECT_EQ(t->renovar.rfind(c.renovar, 0), 0u) << t->renovar;
        EXPECT_EQ(t->caduca, static_cast<std::uint64_t>(ahora()) + c.dura);
    }
}

// The same HTTP 400 is read in two ways. While renewing it means the session is over, so the user
// is told to reconnect and the expired mark is set; in a first exchange there is no session to
// lose, so the status and body are reported as they came.
TEST_F(Proveedores, un_400_es_sesion_caducada_al_renovar_y_error_corriente_en_el_primer_canje) {
    nube.cuenta("google", "a", "bueno");
    nube.revocar("google");
    (void)pv::tomar_caducada();
    // The mark was taken just above so that one left by an earlier call cannot satisfy the check
    // that follows this renewal.
    auto renovar = pv::pedir_token(Proveedor::google, {{"grant_type", "refresh_token"}, {"refresh_token", "bueno"}}, "bueno");
    ASSERT_FALSE(renovar);
    EXPECT_EQ(renovar.mensaje(), "La sesión de Google Drive ha caducado. Vuelve a conectar la cuenta.");
    // Taking the mark also uses it up, which the false expected after the failed exchange below
    // depends on.
    EXPECT_TRUE(pv::tomar_caducada());

    auto canje = pv::pedir_token(Proveedor::google, {{"grant_type", "authorization_code"}, {"code", "malo"}}, "");
    ASSERT_FALSE(canje);
    EXPECT_EQ(canje.mensaje(), R"(Google Drive respondió con un error (HTTP 400): {"error":"invalid_grant"})");
    EXPECT_FALSE(pv::tomar_caducada());

    nube.codigo("google", "bueno");
    nube.renovacion("google", false, Json(100));
    // With an empty last argument and an answer without a refresh token there is nothing to fall
    // back on, so the new token's renovar stays empty.
    auto primero = pv::pedir_token(Proveedor::google, {{"grant_type", "authorization_code"}, {"code", "bueno"}}, "");
    ASSERT_TRUE(primero) << primero.mensaje();
    EXPECT_EQ(primero->renovar, "") << "a first exchange without a refresh token leaves none";
}

TEST_F(Proveedores, sin_token_de_renovacion_la_sesion_caduca_sin_preguntar) {
    pv::Sesion s;
    // An expiry of 0 forces a renewal and the empty refresh token makes it impossible, so
    // authorising fails on its own.
    s.token = token(Proveedor::dropbox, "a", "", 0);
    (void)pv::tomar_caducada();
    auto r = pedir(s, nube.servidor.url("/2/users/get_space_usage"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "La sesión de Dropbox ha caducado. Vuelve a conectar la cuenta.");
    EXPECT_TRUE(pv::tomar_caducada());
    // The whole log is empty: neither the token route nor the account route was contacted.
    EXPECT_TRUE(nube.peticiones().empty());
}

// A status of 200 is not enough. An answer without access_token, with one that is not a string, or
// whose root is an array gives the same sentence.
TEST_F(Proveedores, respuestas_del_servidor_de_tokens_sin_token) {
    struct Caso {
        const char* cuerpo;
        std::string esperado;
    };
    const Caso casos[] = {
        {R"({"token_type":"bearer"})", "OneDrive no devolvió un token."},
        {R"({"access_token":5})", "OneDrive no devolvió un token."},
        {R"([1])", "OneDrive no devolvió un token."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        // The planted answer replaces the fake's own for the next token request, so each case
        // plants its own.
        nube.fallar("POST", "/common/oauth2/v2.0/token", {200, {{"Content-Type", "application/json"}}, c.cuerpo});
        auto t = pv::pedir_token(Proveedor::onedrive, {{"grant_type", "refresh_token"}, {"refresh_token", "x"}}, "x");
        ASSERT_FALSE(t);
        EXPECT_EQ(t.mensaje(), c.esperado);
    }
    nube.fallar("POST", "/common/oauth2/v2.0/token", {200, {{"Content-Type", "text/html"}}, "<html>"});
    auto t = pv::pedir_token(Proveedor::onedrive, {{"grant_type", "refresh_token"}, {"refresh_token", "x"}}, "x");
    ASSERT_FALSE(t);
    // For a body that is not JSON the wording is left open; the failure only has to say something.
    EXPECT_FALSE(t.mensaje().empty());
}

TEST_F(Proveedores, sin_id_de_cliente_o_sin_direccion_no_se_pide_nada) {
    for (const char* variable : {"KESTRUN_NUBE_DROPBOX_ID", "KESTRUN_NUBE_DROPBOX_TOKEN", "KESTRUN_NUBE_DROPBOX_API"}) {
        SCOPED_TRACE(variable);
        fijar_variables({{variable, ""}});
        // The check comes before any traffic: an empty client id, token address or API address
        // each ends in the same sentence, and the log stays empty.
        auto t = pv::pedir_token(Proveedor::dropbox, {{"grant_type", "authorization_code"}, {"code", "c"}}, "");
        ASSERT_FALSE(t);
        EXPECT_EQ(t.mensaje(), "Esta versión de Kestrun no tiene la conexión con Dropbox configurada.");
        EXPECT_TRUE(nube.peticiones().empty());
    }
}

TEST_F(Proveedores, frases_de_un_estado_de_error) {
    const std::string mil(1000, 'x');
    std::string multibyte;
    // Each "ñ" takes two bytes in UTF-8, so the text is 400 characters but 800 bytes.
    for (int i = 0; i < 400; ++i) multibyte += "ñ";
    struct Caso {
        const char* nombre;
        int codigo;
        std::string cuerpo;
        std::string esperado;
        // Whether the call must leave the unauthorised mark, which is separate from the sentence
        // chosen.
        bool no_autorizado;
    };
    // A full account is recognised by status 507 or by a case-sensitive text in the body, whatever
    // the status, and its sentence wins over the general one. The general one quotes the body
    // untrimmed, cut to 300 characters: for the "ñ" text that is 600 bytes, where a cut at 300
    // bytes would show half as many. A 401 sets the mark even when its body speaks of quota.
    const std::vector<Caso> casos = {
        {"cuota excedida en un 403", 403, R"({"error":{"reason":"storageQuotaExceeded"}})",
         "Tu Google Drive está lleno: libera espacio en él para seguir subiendo copias.", false},
        {"507 sin cuerpo", 507, "", "Tu Google Drive está lleno: libera espacio en él para seguir subiendo copias.", false},
        {"insufficient_space", 409, "path/insufficient_space/", "Tu Google Drive está lleno: libera espacio en él para seguir subiendo copias.", false},
        {"mayúsculas distintas no cuentan", 403, "QUOTAEXCEEDED",
         "Google Drive respondió con un error (HTTP 403): QUOTAEXCEEDED", false},
        {"cuerpo de 1000 caracteres", 500, mil, "Google Drive respondió con un error (HTTP 500): " + mil.substr(0, 300), false},
        {"cortado en caracteres, no bytes", 500, multibyte,
         "Google Drive respondió con un error (HTTP 500): " + multibyte.substr(0, 600), false},
        {"cuerpo sin recortar", 502, "  hola \n", "Google Drive respondió con un error (HTTP 502):   hola \n", false},
        {"401", 401, "", "Google Drive respondió con un error (HTTP 401): ", true},
        {"401 con cuota", 401, "quotaExceeded", "Tu Google Drive está lleno: libera espacio en él para seguir subiendo copias.", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        (void)pv::tomar_no_autorizado();
        // The mark is cleared first in every case, so what is taken afterwards comes from this
        // call.
        EXPECT_EQ(pv::error_de_estado("Google Drive", c.codigo, c.cuerpo), c.esperado);
        EXPECT_EQ(pv::tomar_no_autorizado(), c.no_autorizado);
    }
}

TEST_F(Proveedores, las_frases_se_traducen_antes_de_rellenarse) {
    idioma::poner_idioma("de");
    // The body looks like a placeholder of the sentence. It has to come out literally, which fails
    // if filled text is searched for placeholders again.
    EXPECT_EQ(pv::error_de_estado("OneDrive", 500, "{nombre}"),
              "OneDrive hat mit einem Fehler geantwortet (HTTP 500): {nombre}");
    EXPECT_EQ(pv::error_de_estado("Dropbox", 507, ""),
              "Dein Dropbox ist voll: Gib dort Speicherplatz frei, um weiter Sicherungen hochzuladen.");
    // No account is linked in this test, so con_sesion fails without a session to hand to the
    // callback; its sentence is translated as well.
    EXPECT_EQ(nube::con_sesion(*propio, nube::Ranura::principal, [](pv::Sesion&) { return nucleo::hecho(); }).mensaje(),
              "Es ist keine Cloud verbunden");
    // The language is global state, and other tests compare Spanish sentences. The checks above
    // are EXPECT, so a mismatch in one of them does not skip this line.
    idioma::poner_idioma("es");
}

TEST_F(Proveedores, un_401_de_cualquier_peticion_marca_no_autorizado) {
    nube.cuenta("onedrive", "bueno", "r");
    pv::Sesion s;
    // The expiry is an hour away, so no renewal steps in and the wrong token really reaches the
    // account route, where the fake knows only "bueno".
    s.token = token(Proveedor::onedrive, "malo", "r", static_cast<std::uint64_t>(ahora() + 3600));
    (void)pv::tomar_no_autorizado();
    auto r = pedir(s, nube.servidor.url("/v1.0/me"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje().rfind("OneDrive respondió con un error (HTTP 401): ", 0), 0u) << r.mensaje();
    EXPECT_TRUE(pv::tomar_no_autorizado());
}

TEST_F(Proveedores, un_fallo_de_transporte_nombra_al_proveedor) {
    std::string url;
    {
        // The server lives only inside this block: its address stays well formed, but nothing
        // listens there by the time it is used.
        apoyo::ServidorHttp cerrado;
        url = cerrado.url("/v1.0/me");
    }
    pv::Sesion s;
    s.token = token(Proveedor::onedrive, "a", "r", static_cast<std::uint64_t>(ahora() + 3600));
    auto r = pedir(s, url);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje().rfind("No se pudo conectar con OneDrive: ", 0), 0u) << r.mensaje();
    // The transport's own detail must follow the colon; its wording is not fixed because it
    // depends on the library and system.
    EXPECT_GT(r.mensaje().size(), std::string("No se pudo conectar con OneDrive: ").size());
}

TEST_F(Proveedores, la_autorizacion_nunca_llega_a_una_redireccion_hacia_otro_servidor) {
    apoyo::ServidorHttp otro;
    otro.responder("GET", "/destino", 200, "{}");
    nube.servidor.redirigir("GET", "/v1.0/me/drive/items/x/content", otro.url("/destino"));
    nube.cuenta("onedrive", "acceso", "r");
    pv::Sesion s;
    s.token = token(Proveedor::onedrive, "acceso", "r", static_cast<std::uint64_t>(ahora() + 3600));
    // Both values of cliente's argument have to end in a failure, and neither may show the bearer
    // token to the second server.
    for (bool redirigir : {true, false}) {
        SCOPED_TRACE(redirigir);
        auto p = pv::cliente(redirigir);
        p.url = nube.servidor.url("/v1.0/me/drive/items/x/content");
        ASSERT_TRUE(pv::autorizar(p, s));
        auto r = pv::enviar(p, Proveedor::onedrive);
        EXPECT_FALSE(r);
        auto origen = nube.peticiones("/v1.0/me/drive/items/x/content");
        ASSERT_FALSE(origen.empty());
        // The first server did get the credential, so its absence at the second one is not merely
        // the result of never having sent it.
        EXPECT_EQ(origen.back().cabecera("Authorization"), "Bearer acceso");
        for (const auto& q : otro.peticiones()) EXPECT_EQ(q.cabecera("Authorization"), "");
    }
    EXPECT_TRUE(otro.peticiones().empty()) << "a loopback target on another port is refused outright";
}

TEST_F(Proveedores, codificacion_de_rutas) {
    struct Caso {
        std::string nombre;
        std::string esperado;
    };
    // Encoding works on the UTF-8 bytes of each piece and leaves the slashes alone, doubled and
    // trailing ones included: "Año 1.zip" becomes "A%C3%B1o%201.zip". Parentheses, "-", "_", "."
    // and "~" pass through, while brackets, "+", "&" and ":" are escaped. An empty name gives the
    // folder without a trailing slash.
    const Caso casos[] = {
        {"", "Kestrun"},
        {"sincronizacion.json", "Kestrun/sincronizacion.json"},
        {"Mis juegos/Año 1.zip", "Kestrun/Mis%20juegos/A%C3%B1o%201.zip"},
        {"a//b/", "Kestrun/a//b/"},
        {"(x)-y_z.~[1]+&:", "Kestrun/(x)-y_z.~%5B1%5D%2B%26%3A"},
    };
    for (const auto& c : casos) EXPECT_EQ(pv::ruta_codificada(c.nombre), c.esperado) << c.nombre;
    EXPECT_EQ(pv::carpeta_app(""), "Kestrun");
    EXPECT_EQ(pv::carpeta_app("Clips/a.mp4"), "Kestrun/Clips/a.mp4");
}

TEST_F(Proveedores, json_para_cabecera_escapa_todo_lo_que_no_es_ascii) {
    struct Caso {
        Json valor;
        std::string esperado;
    };
    // Characters beyond U+FFFF need two escapes: U+1F3AE less 0x10000 is 0xF3AE, whose upper ten
    // bits give d83c and lower ten dfae. "path" staying ahead of "mode" also shows that keys keep
    // the order they were written in.
    const Caso casos[] = {
        {Json{{"path", "/Kestrun/Año"}}, R"({"path":"/Kestrun/A\u00f1o"})"},
        {Json{{"path", "/Kestrun/🎮.zip"}, {"mode", "add"}}, R"({"path":"/Kestrun/\ud83c\udfae.zip","mode":"add"})"},
        {Json{{"a", "comillas \" y \\"}}, R"({"a":"comillas \" y \\"})"},
        {Json{{"n", 5}, {"b", true}}, R"({"n":5,"b":true})"},
    };
    for (const auto& c : casos) EXPECT_EQ(pv::json_para_cabecera(c.valor), c.esperado);
}

}  // namespace
}  // namespace prueba_nube
