// The REST client and the remote configuration, against a loopback fake of the backend.
#include "maquina.hpp"
#include "supabase/uso.hpp"

using namespace prueba_supabase;

namespace {

// The fixture adds nothing to Maquina and only names the suite. Tests set an answer on the fake
// server, call the client, then look at both the result and the requests that arrived.
class Cliente : public Maquina {};

}  // namespace

TEST_F(Cliente, insertar_envia_la_clave_las_cabeceras_y_el_cuerpo_compacto_en_orden) {
    servidor.responder("POST", "/rest/v1/fallos", 201, "");
    Json registro = Json::object();
    // The keys go in out of alphabetical order on purpose. The body must come out as zeta, alfa,
    // medio, which a sorted map would not give.
    registro["zeta"] = 1;
    registro["alfa"] = "á";
    registro["medio"] = Json::array({1, 2.5});
    ASSERT_TRUE(supabase::insertar("fallos", registro));

    auto p = recibidas("fallos");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].metodo, "POST");
    EXPECT_EQ(p[0].cabecera("apikey"), kClave);
    EXPECT_EQ(p[0].cabecera("Prefer"), "return=minimal");
    EXPECT_EQ(p[0].cabecera("Content-Type"), "application/json");
    // The key travels in the apikey header alone, and nothing may be sent as a bearer credential.
    EXPECT_EQ(p[0].cabecera("Authorization"), "");
    EXPECT_EQ(p[0].cuerpo, R"({"zeta":1,"alfa":"á","medio":[1,2.5]})");
}

TEST_F(Cliente, los_rechazos_dan_sus_textos) {
    struct Caso {
        int estado;
        std::string cuerpo;
        std::string esperado;
    };
    std::string largo;
    for (int i = 0; i < 250; ++i) largo += "ñx";  // 500 characters, 750 bytes
    // The quoted body is cut at 200 characters, not bytes. Each "ñx" is 2 characters in 3 bytes,
    // so the right result holds 300 bytes, while a cut at 200 bytes would keep only 133
    // characters.
    std::string primeros200;
    for (int i = 0; i < 100; ++i) primeros200 += "ñx";
    // The phrase "demasiados envíos" anywhere in the body turns the error into "limite", whatever
    // the status: here it comes with a 400 and with a 503. Other rejections keep the status and
    // the start of the body, even an empty one.
    const Caso casos[] = {
        {500, largo, "respuesta 500: " + primeros200},
        {400, R"({"message":"demasiados envíos"})", "limite"},
        {503, "... demasiados envíos ...", "limite"},
        {404, "", "respuesta 404: "},
        {409, "ya existe", "respuesta 409: ya existe"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        servidor.responder("POST", "/rest/v1/t", c.estado, c.cuerpo, "text/plain");
        auto r = supabase::insertar("t", Json::object());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), c.esperado);
    }
}

TEST_F(Cliente, sin_respuesta_el_error_empieza_por_red) {
    servidor.ruta("POST", "/rest/v1/t", [](const apoyo::PeticionRecibida&) {
        apoyo::RespuestaFalsa r;
        r.cortar = true;
        return r;
    });
    auto r = supabase::insertar("t", Json::object());
    ASSERT_FALSE(r);
    // Searching backwards from position 0 makes this a test for a prefix. What follows "red: " is
    // left open.
    EXPECT_EQ(r.mensaje().rfind("red: ", 0), 0u) << r.mensaje();
}

TEST_F(Cliente, sin_direccion_configurada_no_sale_nada) {
    // An empty address is reported with the same prefix as a lost connection, so callers handle
    // both alike, and the server must see no request.
    fijar_variables({{"KESTRUN_BACKEND_URL", ""}});
    auto r = supabase::insertar("t", Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje().rfind("red: ", 0), 0u);
    EXPECT_EQ(servidor.cuantas(), 0u);
}

TEST_F(Cliente, enviar_envio_envuelve_el_registro) {
    servidor.responder("POST", "/rest/v1/envios", 201, "");
    // The envelope takes its instalacion from the record's "installation". The record's own
    // "instalacion" is a decoy that may appear only inside contenido.
    Json a = Json::parse(R"({"id":"x1","installation":"abc","instalacion":"no","n":1})");
    // An id or installation that isn't a string becomes an empty one instead of an error, and a
    // record that isn't an object gives both empty. The record is still sent.
    Json b = Json::parse(R"({"id":7,"installation":false})");
    ASSERT_TRUE(supabase::enviar_envio(a));
    ASSERT_TRUE(supabase::enviar_envio(b));
    ASSERT_TRUE(supabase::enviar_envio(Json::array({1})));
    auto p = recibidas("envios");
    ASSERT_EQ(p.size(), 3u);
    // contenido is the whole record written as JSON text inside a string, hence the escaped
    // quotes. It keeps the fields the envelope doesn't use.
    EXPECT_EQ(p[0].cuerpo, R"({"id":"x1","instalacion":"abc","contenido":"{\"id\":\"x1\",\"installation\":\"abc\",\"instalacion\":\"no\",\"n\":1}"})");
    EXPECT_EQ(p[1].cuerpo, R"({"id":"","instalacion":"","contenido":"{\"id\":7,\"installation\":false}"})");
    EXPECT_EQ(p[2].cuerpo, R"({"id":"","instalacion":"","contenido":"[1]"})");
}

TEST_F(Cliente, enviar_envio_cuenta_un_409_como_enviado_y_nada_mas) {
    // A 409 means the row is already there, so sending it again counts as success. The exception
    // belongs to enviar_envio: a plain insertar still reports "respuesta 409".
    servidor.responder("POST", "/rest/v1/envios", 409, "duplicate key");
    EXPECT_TRUE(supabase::enviar_envio(Json::object()));
    servidor.responder("POST", "/rest/v1/envios", 400, "mal");
    auto r = supabase::enviar_envio(Json::object());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "respuesta 400: mal");
}

TEST_F(Cliente, leer_publico_codifica_los_valores_de_la_consulta) {
    servidor.responder("GET", "/rest/v1/publico", 200, R"([{"datos":{"a":1}},{"datos":2}])");
    auto r = supabase::leer_publico("ajustes", "datos");
    // There are two levels to check: the outer result says whether the read worked, the inner one
    // whether a row was found. With several rows, the first is given.
    ASSERT_TRUE(r);
    ASSERT_TRUE(*r);
    EXPECT_EQ(nucleo::json::escribir(**r), R"({"datos":{"a":1}})");

    // Without encoding, the & in this key would end the value and add a second filter to the
    // query. Encoded, it stays inside the one value, while the "eq." operator is left as it is.
    ASSERT_TRUE(supabase::leer_publico("a&clave=neq.x", "datos,otra"));
    auto p = recibidas("publico");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].consulta, "select=datos&clave=eq.ajustes");
    EXPECT_EQ(p[0].cabecera("apikey"), kClave);
    EXPECT_EQ(p[1].consulta, "select=datos%2Cotra&clave=eq.a%26clave%3Dneq.x");
}

TEST_F(Cliente, leer_publico_sin_filas_o_con_respuesta_rara) {
    // An empty list is a successful read without a row. The answers after it are errors: an object
    // instead of a list, broken JSON, and a 500 whose body would have been a valid empty list.
    servidor.responder("GET", "/rest/v1/publico", 200, "[]");
    auto vacio = supabase::leer_publico("ajustes", "datos");
    ASSERT_TRUE(vacio);
    EXPECT_FALSE(*vacio);
    servidor.responder("GET", "/rest/v1/publico", 200, R"({"no":"lista"})");
    EXPECT_FALSE(supabase::leer_publico("ajustes", "datos"));
    servidor.responder("GET", "/rest/v1/publico", 200, "[no json");
    EXPECT_FALSE(supabase::leer_publico("ajustes", "datos"));
    servidor.responder("GET", "/rest/v1/publico", 500, "[]");
    EXPECT_FALSE(supabase::leer_publico("ajustes", "datos"));
}

TEST_F(Cliente, leer_datos_publico_da_el_miembro_datos_tal_cual) {
    struct Caso {
        const char* cuerpo;
        std::optional<const char*> esperado;  // none: no row
        bool error = false;
    } casos[] = {
        {R"([{"datos":[1,"dos"]}])", "[1,\"dos\"]"},
        {R"([{"datos":7}])", "7"},
        {R"([{"datos":"texto"}])", "\"texto\""},
        {R"([{"datos":null}])", "null"},
        {R"([{"otro":1}])", "null"},  // a row without datos is JSON null, not none
        {R"([5])", "null"},
        {"[]", std::nullopt},
        {R"({"no":"lista"})", std::nullopt, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        servidor.responder("GET", "/rest/v1/publico", 200, c.cuerpo);
        auto r = supabase::leer_datos_publico("gratis");
        ASSERT_EQ(static_cast<bool>(r), !c.error);
        // A failed read holds no value, so the checks below must not look inside it.
        if (c.error) continue;
        ASSERT_EQ(r->has_value(), c.esperado.has_value());
        if (c.esperado) EXPECT_EQ(nucleo::json::escribir(**r), *c.esperado);
    }
    EXPECT_EQ(recibidas("publico").back().consulta, "select=datos&clave=eq.gratis");
}

TEST_F(Cliente, valor_remoto_y_el_interruptor_de_envios) {
    struct Caso {
        const char* documento;  // nullptr: no document
        bool permitido;
    };
    // Only the literal false under envios.supabase stops sending. The string "false", a list,
    // another key, a document of the wrong shape or none at all leave it on, so a badly written
    // document can't switch it off by accident.
    const Caso casos[] = {
        {nullptr, true},
        {R"({"envios":{"supabase":false}})", false},
        {R"({"envios":{"supabase":true}})", true},
        {R"({"envios":{"supabase":"false"}})", true},
        {R"({"envios":[false]})", true},
        {R"({"envios":{"apps_script":false}})", true},
        {"[1,2]", true},
        {"null", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.documento ? c.documento : "(ninguno)");
        otra_ejecucion();
        if (c.documento) {
            apoyo::escribir(archivo("ajustes_remotos.json"), c.documento);
            supabase::cargar_ajustes_remotos(*propio);
        }
        EXPECT_EQ(uso::envios_permitidos(*propio, "supabase"), c.permitido);
    }
    otra_ejecucion();
    apoyo::escribir(archivo("ajustes_remotos.json"), "[1]");
    supabase::cargar_ajustes_remotos(*propio);
    // A key can't be looked up in a list, so the answer is nothing, whereas an empty path gives
    // the whole document, whatever its type.
    EXPECT_FALSE(supabase::valor_remoto(*propio, {"aviso"}));
    EXPECT_EQ(nucleo::json::escribir(*supabase::valor_remoto(*propio, {})), "[1]");
}

TEST_F(Cliente, el_documento_remoto_se_refresca_y_se_guarda) {
    servidor.responder("GET", "/rest/v1/publico", 200, R"([{"datos":{"aviso":{"texto":"hola"},"envios":{"supabase":false}}}])");
    supabase::refrescar_ajustes_remotos(*propio);
    // The file holds the value of datos alone, without the row around it, in the order the server
    // sent it.
    EXPECT_EQ(apoyo::leer(archivo("ajustes_remotos.json")), R"({"aviso":{"texto":"hola"},"envios":{"supabase":false}})");
    EXPECT_EQ(nucleo::json::escribir(*supabase::valor_remoto(*propio, {"aviso", "texto"})), R"("hola")");

    // A failed read keeps both the document and its file.
    servidor.responder("GET", "/rest/v1/publico", 500, "");
    supabase::refrescar_ajustes_remotos(*propio);
    EXPECT_TRUE(supabase::valor_remoto(*propio, {"aviso"}));

    // A row without "datos" leaves a null document: every lookup gives nothing.
    servidor.responder("GET", "/rest/v1/publico", 200, R"([{"otra":1}])");
    supabase::refrescar_ajustes_remotos(*propio);
    EXPECT_EQ(apoyo::leer(archivo("ajustes_remotos.json")), "null");
    EXPECT_FALSE(supabase::valor_remoto(*propio, {"aviso"}));
    // The first document had sending switched off. Once it is replaced by null that setting is
    // gone and the default, permitted, applies again.
    EXPECT_TRUE(uso::envios_permitidos(*propio, "supabase"));
}

TEST_F(Cliente, una_respuesta_demasiado_honda_se_rechaza_y_el_documento_sigue) {
    servidor.responder("GET", "/rest/v1/publico", 200, R"([{"datos":{"v":1}}])");
    supabase::refrescar_ajustes_remotos(*propio);
    // About 100 KB of nesting: writing or copying it would exhaust the stack.
    std::string hondo = "[{\"datos\":";
    for (int i = 0; i < 50000; ++i) hondo += "{\"a\":";
    // The 50000 braces close the nested objects, and "}]" then closes the row and the list. The
    // text is valid JSON, so depth is the only reason to refuse it.
    hondo += "1" + std::string(50000, '}') + "}]";
    servidor.responder("GET", "/rest/v1/publico", 200, hondo);
    supabase::refrescar_ajustes_remotos(*propio);
    // The refusal has to come before anything is replaced: both the file and the document in
    // memory still hold the earlier value.
    EXPECT_EQ(apoyo::leer(archivo("ajustes_remotos.json")), R"({"v":1})");
    EXPECT_EQ(nucleo::json::escribir(*supabase::valor_remoto(*propio, {"v"})), "1");
    EXPECT_EQ(lineas_con("ajustes remotos: nesting deeper than").size(), 1u);
}

TEST_F(Cliente, el_hilo_de_ajustes_remotos_lee_a_los_10_segundos_y_cada_6_horas) {
    servidor.responder("GET", "/rest/v1/publico", 200, R"([{"datos":{"v":1}}])");
    auto hilo = supabase::arrancar_ajustes_remotos(propio);
    // The clock may move only once the thread is waiting on it. If it moved earlier, the thread
    // would count its 10 seconds from the later time and the checks below would be off.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->esperando() == 1; }, kEspera));
    reloj->avanzar(9s);
    EXPECT_EQ(servidor.cuantas(), 0u);
    reloj->avanzar(1s);
    ASSERT_TRUE(servidor.esperar_peticiones(1));
    // The request reaches the server before its answer is stored, so seeing it isn't enough. The
    // document must be in place and the thread waiting again before the 6 hours are measured.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return reloj->esperando() == 1 && supabase::valor_remoto(*propio, {"v"}); }, kEspera));
    // One second short of the interval there is still only the first request. The next second
    // brings the second one.
    reloj->avanzar(std::chrono::hours(6) - 1s);
    EXPECT_EQ(servidor.cuantas(), 1u);
    reloj->avanzar(1s);
    ASSERT_TRUE(servidor.esperar_peticiones(2));
    hilo.parar();
}

TEST_F(Cliente, un_archivo_remoto_danado_no_da_documento) {
    apoyo::escribir(archivo("ajustes_remotos.json"), "{roto");
    supabase::cargar_ajustes_remotos(*propio);
    // An empty path would give back any document that had loaded, so nothing here means none did.
    EXPECT_FALSE(supabase::valor_remoto(*propio, {}));
}
