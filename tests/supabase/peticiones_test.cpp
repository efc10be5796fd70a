// Suggestions, the language request and the aim-trainer ticket, through their commands.
#include <atomic>
#include <thread>

#include "maquina.hpp"
#include "version.hpp"

using namespace prueba_supabase;

namespace {

// Drives the suggestion, language and ticket commands against the loopback backend, which answers
// a suggestion with 201 unless a test sets another reply. Tests act through valor and error, or
// call the module directly, then check what the backend received, what the state in propio kept
// and which diagnostics were captured. Sending starts off, so a test that needs the installation
// identifier or a ticket calls consentir first.
class Peticiones : public Comandos {
protected:
    void SetUp() override {
        Comandos::SetUp();
        servidor.responder("POST", "/rest/v1/sugerencias", 201, "");
    }
    // at throws when fewer than i + 1 suggestions arrived, so a request that was never sent fails
    // the test instead of reading past the end.
    Json sugerencia(std::size_t i = 0) { return cuerpo(recibidas("sugerencias").at(i)); }
    Json args(std::string tipo, std::string texto, std::string contacto = "", std::string idioma = "es") {
        return {{"tipo", tipo}, {"texto", texto}, {"contacto", contacto}, {"idioma", idioma}};
    }
};

// n counts copies of the piece, not bytes: repetir("é", 5000) is 5000 characters but 10000 bytes
// of UTF-8.
std::string repetir(std::string_view s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

}  // namespace

TEST_F(Peticiones, la_sugerencia_lleva_su_fila_en_orden) {
    consentir();
    // Text and contact lose their outer spaces, and the 17 characters of the language are cut to
    // 10: "pt-BR-extr".
    EXPECT_EQ(valor("sugerencia_enviar", args("problema", "  no arranca  ", " yo@correo ", "pt-BR-extra-largo")), "null");
    auto j = sugerencia();
    // Comparing the written text, not single fields, also pins the order of the row's fields.
    EXPECT_EQ(nucleo::json::escribir(j),
              R"({"instalacion":")" + supabase::instalacion(*propio) +
                  R"(","version":")" + kVersionAplicacion + R"(","tipo":"problema","texto":"no arranca","contacto":"yo@correo","idioma":"pt-BR-extr"})");
    EXPECT_EQ(recibidas("sugerencias")[0].cabecera("Prefer"), "return=minimal");
}

TEST_F(Peticiones, tipos_limites_y_contacto_vacio) {
    struct Caso {
        std::string tipo, texto, contacto;
        std::string tipo_enviado, texto_enviado;
        Json contacto_enviado;
    };
    // Types match by exact case, so "Problema" falls back to "sugerencia"; a blank contact becomes
    // null. Limits count characters, not bytes: 5000 "é" are cut to 4000, which still take 8000
    // bytes.
    const Caso casos[] = {
        {"Problema", "hola", "", "sugerencia", "hola", nullptr},
        {"", "abc", "   ", "sugerencia", "abc", nullptr},
        {"problema", repetir("é", 5000), repetir("c", 250), "problema", repetir("é", 4000), repetir("c", 200)},
    };
    // The server keeps the requests of earlier cases, so i moves on by one per case; this holds
    // because each case sends exactly one.
    std::size_t i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(valor("sugerencia_enviar", args(c.tipo, c.texto, c.contacto)), "null");
        auto j = sugerencia(i++);
        EXPECT_EQ(j["tipo"], c.tipo_enviado);
        EXPECT_EQ(j["texto"], c.texto_enviado);
        EXPECT_EQ(j["contacto"], c.contacto_enviado);
    }
}

TEST_F(Peticiones, un_texto_corto_no_sale) {
    // The length is measured after trimming: "  ab  " counts as 2, while the 3 of "abc" are enough
    // in the test above.
    EXPECT_EQ(error("sugerencia_enviar", args("sugerencia", "  ab  ")), "texto corto");
    EXPECT_EQ(servidor.cuantas(), 0u);
    EXPECT_NE(error("sugerencia_enviar", {{"tipo", "x"}, {"texto", "abc"}}).find("contacto"), std::string::npos);
}

TEST_F(Peticiones, sin_consentimiento_la_sugerencia_sale_sin_identificador) {
    EXPECT_EQ(valor("sugerencia_enviar", args("sugerencia", "me gusta")), "null");
    // Without consent the field is still sent, but empty, and no contribuir.json appears on disk.
    EXPECT_EQ(sugerencia()["instalacion"], "");
    EXPECT_FALSE(fs::exists(archivo("contribuir.json")));
}

TEST_F(Peticiones, los_errores_del_servidor_llegan_tal_cual) {
    servidor.responder("POST", "/rest/v1/sugerencias", 429, "demasiados envíos");
    // A 429 becomes the fixed word "limite" and its body is dropped; the 403 below keeps both
    // status and body.
    EXPECT_EQ(error("sugerencia_enviar", args("sugerencia", "hola")), "limite");
    servidor.responder("POST", "/rest/v1/sugerencias", 403, "no");
    EXPECT_EQ(error("sugerencia_enviar", args("sugerencia", "hola")), "respuesta 403: no");
}

TEST_F(Peticiones, el_idioma_se_pide_una_vez) {
    EXPECT_EQ(valor("idioma_pedido"), R"("")");
    // Trimming leaves 6 + 100 characters, cut to 70: "otro: " and 64 times "x". The sentence put
    // before it in the sent text doesn't count towards the limit.
    EXPECT_EQ(valor("idioma_pedir", {{"pedido", "  otro: " + repetir("x", 100)}, {"idioma", "en"}}), "null");
    auto j = sugerencia();
    const std::string guardado = "otro: " + repetir("x", 64);
    EXPECT_EQ(j["texto"], "Idioma pedido en la bienvenida: " + guardado);
    EXPECT_EQ(j["tipo"], "sugerencia");
    EXPECT_EQ(j["contacto"], nullptr);
    EXPECT_EQ(j["idioma"], "en");
    EXPECT_EQ(valor("idioma_pedido"), "\"" + guardado + "\"");
    EXPECT_EQ(nucleo::json::analizar(apoyo::leer(archivo("contribuir.json")))->at("idioma_pedido"), guardado);

    // The refusal holds for a different language too, and comes before anything is sent: the count
    // below stays at 1.
    EXPECT_EQ(error("idioma_pedir", {{"pedido", "eu"}, {"idioma", "es"}}), "ya pedido");
    EXPECT_EQ(recibidas("sugerencias").size(), 1u);
    EXPECT_EQ(valor("idioma_pedido"), "\"" + guardado + "\"");
}

TEST_F(Peticiones, un_409_cuenta_como_pedido_y_otro_fallo_no_guarda_nada) {
    servidor.responder("POST", "/rest/v1/sugerencias", 500, "caído");
    EXPECT_EQ(error("idioma_pedir", {{"pedido", "eu"}, {"idioma", "es"}}), "respuesta 500: caído");
    // A failed request must leave nothing stored, or the retry below would be refused as "ya
    // pedido".
    EXPECT_EQ(supabase::idioma_pedido(*propio), "");
    // One character is too short here but the two of "eu" pass, a lower minimum than for
    // suggestions.
    EXPECT_EQ(error("idioma_pedir", {{"pedido", " e "}, {"idioma", "es"}}), "texto corto");
    servidor.responder("POST", "/rest/v1/sugerencias", 409, "duplicado");
    EXPECT_EQ(valor("idioma_pedir", {{"pedido", "eu"}, {"idioma", "es"}}), "null");
    EXPECT_EQ(supabase::idioma_pedido(*propio), "eu");
}

TEST_F(Peticiones, dos_peticiones_a_la_vez_solo_envian_una) {
    std::atomic<bool> soltar{false};
    // Holds the first request unanswered until soltar is set; the bound keeps a failed test from
    // blocking the server forever.
    servidor.ruta("POST", "/rest/v1/sugerencias", [&](const apoyo::PeticionRecibida&) {
        apoyo::esperar_hasta([&] { return soltar.load(); }, kEspera);
        return apoyo::RespuestaFalsa{201, {}, ""};
    });
    nucleo::Resultado<void> primera = nucleo::hecho();
    std::thread t(apoyo::en_este_contexto([&] { primera = supabase::pedir_idioma(*propio, "eu", "es"); }));
    // Without this wait the second call could reach the backend first and the two would swap
    // roles.
    ASSERT_TRUE(servidor.esperar_peticiones(1));
    // Must run before soltar is set: the refusal has to come from the request still in flight, not
    // from a stored one.
    auto segunda = supabase::pedir_idioma(*propio, "gl", "es");
    soltar = true;
    // primera is written by the thread without a lock, so it may only be read after this join.
    t.join();
    EXPECT_TRUE(primera);
    ASSERT_FALSE(segunda);
    EXPECT_EQ(segunda.mensaje(), "ya pedido");
    EXPECT_EQ(servidor.cuantas(), 1u);
    EXPECT_EQ(supabase::idioma_pedido(*propio), "eu");
}

// ---- aim-trainer ticket ----------------------------------------------------------------------

TEST_F(Peticiones, el_ticket_se_pide_por_el_procedimiento_remoto) {
    consentir();
    servidor.responder("POST", "/rest/v1/rpc/aimvyr_ticket", 200, R"("tk-123")");
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}, {"duracion", 60}}), R"("tk-123")");
    // A missing duracion is sent as 0, not left out.
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "reaccion"}}), R"("tk-123")");
    auto p = recibidas("rpc/aimvyr_ticket");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].cuerpo, R"({"p_modo":"flick","p_duracion":60})");
    EXPECT_EQ(p[1].cuerpo, R"({"p_modo":"reaccion","p_duracion":0})");
    EXPECT_EQ(p[0].cabecera("apikey"), kClave);
    // Unlike a suggestion, this call must not ask for a minimal reply, since the body is the
    // ticket itself.
    EXPECT_EQ(p[0].cabecera("Prefer"), "");
    EXPECT_EQ(p[0].cabecera("Content-Type"), "application/json");
}

TEST_F(Peticiones, sin_ticket_sin_preguntar) {
    servidor.responder("POST", "/rest/v1/rpc/aimvyr_ticket", 200, R"("tk")");
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), "null");  // sending is off
    consentir();
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "Flick"}}), "null");
    aimvyr->resultados = false;
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), "null");
    // None of the three refusals reached the backend; the last call shows that the same request
    // does give a ticket once the switch is back on.
    EXPECT_EQ(servidor.cuantas(), 0u);
    aimvyr->resultados = true;
    EXPECT_EQ(valor("aimvyr_ticket", {{"modo", "flick"}}), R"("tk")");
}

TEST_F(Peticiones, una_respuesta_inservible_no_da_ticket_y_se_anota) {
    consentir();
    struct Caso {
        int estado;
        std::string cuerpo;
        std::string linea;
    };
    // Only a 200 whose body is a JSON string gives a ticket; the 401 carries a valid string and is
    // still refused.
    const Caso casos[] = {
        {200, "42", "[aimvyr] ticket: respuesta no válida"},
        {200, R"({"ticket":"x"})", "[aimvyr] ticket: respuesta no válida"},
        {200, "no json", "[aimvyr] ticket: respuesta no válida"},
        {401, R"("tk")", "[aimvyr] ticket: respuesta 401"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        {
            // Three cases expect the same line, so each starts from an empty list for the count of
            // 1 to be its own. The lock is the one the capture callback takes.
            std::lock_guard g(m_lineas);
            lineas.clear();
        }
        servidor.responder("POST", "/rest/v1/rpc/aimvyr_ticket", c.estado, c.cuerpo);
        EXPECT_EQ(supabase::ticket_aimvyr(true, "micro", 30), std::nullopt);
        EXPECT_EQ(lineas_con(c.linea).size(), 1u);
    }
}
