// Where contributions go: the descriptor's sources and checks, and the two transports, against
// an https script service with the test's own authority and an http backend on loopback.
#include "contribuir/servidor.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "apoyo/servidor_http.hpp"
#include "apoyo/servidor_https.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

using contribuir::Servidor;
using R = apoyo::ServidorHttps::Respuesta;

// Runs the contribution code against two loopback servers: web speaks https and plays both the
// descriptor sites and the script, while backend speaks http and plays the database API. SetUp
// points the configuration variables at them; a test then scripts the answers, sets the remote
// configuration through remoto, makes the call and checks both its result and the requests the
// servers recorded. For a send, an empty optional means that the batch was accepted and a text is
// the reason it was not.
class ServidorContribuciones : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    plataforma::prueba::AutoridadDePrueba autoridad{prueba_tls::autoridad().pem};
    apoyo::ServidorHttps web;
    apoyo::ServidorHttp backend;
    supabase::Estado envio;
    std::mutex m;
    // The diagnostic callback appends here and diagnosticos copies it, both under m, so a line
    // arriving from another thread cannot race with the reading.
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        // These hosts are matched exactly. The space after the comma has to be dropped when the
        // list is split, or script.ejemplo.test in the descriptor cases would be refused.
        maquina.variable("KESTRUN_CONTRIBUCIONES_HOSTS", "localhost, script.ejemplo.test");
        // Admits hosts below this domain, even several levels down, such as a.b.vornelle.test.
        maquina.variable("KESTRUN_CONTRIBUCIONES_DOMINIOS", "vornelle.test");
        maquina.variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        maquina.variable("KESTRUN_BACKEND_CLAVE", "publica");
        // The callback holds a pointer to the fixture, so TearDown has to put the previous capture
        // back before these members are destroyed.
        anterior = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(m);
            lineas.push_back(l);
        });
    }
    void TearDown() override { nucleo::capturar_diag(anterior); }

    // Replaces the whole remote configuration while holding its lock, so nothing from an earlier
    // call survives. The text must be valid JSON, because the parsed value is dereferenced without
    // a check.
    void remoto(const char* texto) { *envio.remoto.bloquear() = *nucleo::json::analizar(texto); }
    // Sends one fixed batch. The script's address is passed in, whereas the backend's comes from
    // the variables set in SetUp, and the switches in envio decide which of the two is used.
    std::optional<std::string> enviar() {
        return contribuir::enviar_lote(envio, web.url("/exec"), Json{{"id", "u"}, {"installation", "h"}});
    }
    std::vector<std::string> diagnosticos() {
        std::lock_guard g(m);
        return lineas;
    }
};

Json jd(const char* texto) { return *nucleo::json::analizar(texto); }

}  // namespace

// A descriptor stands or falls by its url: a string, https once trimmed, with an allowed host. The
// three flags can't invalidate it; one that is missing or not a boolean takes its default, false
// for hardware and partidas and true for bench.
TEST_F(ServidorContribuciones, comprobacion_del_descriptor) {
    struct Caso {
        const char* documento;
        std::optional<Servidor> esperado;
    };
    // In the third row "true" is a text and 1 a number, so hardware stays false and bench stays
    // true, and the extra key is ignored. LOCALHOST:8443 passes because case and port don't count
    // when matching, yet the url is returned as written. The refused hosts show that neither a
    // shared ending without a dot (malvornelle.test), nor a shared beginning
    // (localhost.ajeno.test), nor a name in the query is enough.
    const Caso casos[] = {
        {R"({"url":"  https://localhost/exec \n","hardware":true,"partidas":true,"bench":false})",
         Servidor{"https://localhost/exec", true, true, false}},
        {R"({"url":"https://script.ejemplo.test/x"})", Servidor{"https://script.ejemplo.test/x", false, false, true}},
        {R"({"url":"https://a.b.vornelle.test/x","hardware":"true","bench":1,"otra":5})",
         Servidor{"https://a.b.vornelle.test/x", false, false, true}},
        {R"({"url":"https://LOCALHOST:8443/x"})", Servidor{"https://LOCALHOST:8443/x", false, false, true}},
        {R"({"url":"http://localhost/exec"})", std::nullopt},
        {R"({"url":"https://vornelle.test/x"})", std::nullopt},     // the domain itself is no subdomain
        {R"({"url":"https://malvornelle.test/x"})", std::nullopt},
        {R"({"url":"https://localhost.ajeno.test/x"})", std::nullopt},
        {R"({"url":"https://ajeno.test/?h=localhost"})", std::nullopt},
        {R"({"url":"localhost/exec"})", std::nullopt},
        {R"({"url":""})", std::nullopt},
        {R"({"url":5})", std::nullopt},
        {R"({"hardware":true})", std::nullopt},
        {R"(["https://localhost/exec",true,true,true])", std::nullopt},
        {R"("https://localhost/exec")", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.documento);
        EXPECT_EQ(contribuir::comprobar_servidor(jd(c.documento)), c.esperado);
    }
}

// A remote address is returned trimmed and with exactly one slash at its end, so that a file name
// can be appended. Plain http, other schemes, relative paths and values that are not texts give no
// address.
TEST_F(ServidorContribuciones, direcciones_de_la_configuracion_remota) {
    struct Caso {
        const char* remoto;
        std::optional<std::string> esperada;
    };
    const Caso casos[] = {
        {R"({"direcciones":{"contribuciones":" https://a.ejemplo.test/c "}})", "https://a.ejemplo.test/c/"},
        {R"({"direcciones":{"contribuciones":"https://a.ejemplo.test/c/"}})", "https://a.ejemplo.test/c/"},
        {R"({"direcciones":{"contribuciones":"http://a.ejemplo.test/c"}})", std::nullopt},
        {R"({"direcciones":{"contribuciones":"ftp://a.ejemplo.test/c"}})", std::nullopt},
        {R"({"direcciones":{"contribuciones":"/c"}})", std::nullopt},
        {R"({"direcciones":{"contribuciones":["https://a.ejemplo.test/"]}})", std::nullopt},
        {R"({"direcciones":{}})", std::nullopt},
        {R"({"direcciones":"https://a.ejemplo.test/"})", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.remoto);
        remoto(c.remoto);
        EXPECT_EQ(contribuir::direcciones_remotas(envio, "contribuciones"), c.esperada);
    }
}

// Descriptor sources are tried in a fixed order: site, repository, remote address, then the
// built-in one. A source that fails to deliver passes the turn on, but one that delivers JSON ends
// the search, whatever that JSON says.
TEST_F(ServidorContribuciones, el_primer_sitio_que_responde_decide) {
    maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/sitio/contribuciones/servidor.json"));
    maquina.variable("KESTRUN_CONTRIBUCIONES_REPOSITORIO", web.url("/repo/main/contribuciones/servidor.json"));
    maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", web.url("/de_serie"));
    // This is a base address: servidor.json is appended to it, so the request arrives at
    // /remoto/servidor.json.
    remoto(("{\"direcciones\":{\"contribuciones\":\"" + web.url("/remoto") + "\"}}").c_str());
    const std::string propio = R"({"url":")" + web.url("/exec") + R"(","hardware":true})";

    // The web site answers: its descriptor, nothing else asked.
    web.poner("GET", "/sitio/contribuciones/servidor.json", R{200, propio});
    EXPECT_EQ(contribuir::leer_servidor(envio), (Servidor{web.url("/exec"), true, false, true}));
    // A single request shows that the later sources are not contacted once the site has answered.
    EXPECT_EQ(web.peticiones().size(), 1u);

    // The web site fails (404, then a body that is not JSON): the repository's, then the remote one.
    web.poner("GET", "/sitio/contribuciones/servidor.json", R{404, "no"});
    web.poner("GET", "/repo/main/contribuciones/servidor.json", R{200, "<html>"});
    web.poner("GET", "/remoto/servidor.json", R{200, R"({"url":")" + web.url("/remoto_exec") + R"("})"});
    EXPECT_EQ(contribuir::leer_servidor(envio), (Servidor{web.url("/remoto_exec"), false, false, true}));

    // The first to answer with JSON decides, even when it fails the checks: no descriptor at all.
    web.poner("GET", "/repo/main/contribuciones/servidor.json", R{200, R"({"url":"http://localhost/exec"})"});
    // Going on to /remoto/servidor.json would have found a valid descriptor, so the empty result
    // shows that a refused one stops the search instead of passing it on.
    EXPECT_EQ(contribuir::leer_servidor(envio), std::nullopt);
    web.poner("GET", "/repo/main/contribuciones/servidor.json", R{200, R"({"url":"https://ajeno.test/exec"})"});
    EXPECT_EQ(contribuir::leer_servidor(envio), std::nullopt);

    // None answers (a dropped connection, a server error, no remote address): the built-in one.
    web.poner("GET", "/repo/main/contribuciones/servidor.json", R{200, "", "", true});
    // The body is valid JSON, so it is the status 500 alone that keeps this from counting as an
    // answer.
    web.poner("GET", "/remoto/servidor.json", R{500, "{}"});
    // Clears the recorded requests, so the list checked below belongs to the next call only.
    web.olvidar();
    // The built-in address comes with all three flags on, unlike a descriptor holding just a url,
    // which gives false, false, true.
    EXPECT_EQ(contribuir::leer_servidor(envio), (Servidor{web.url("/de_serie"), true, true, true}));
    std::vector<std::string> pedidas;
    for (const auto& p : web.peticiones()) pedidas.push_back(p.camino);
    // Each source is asked once, in order and without retries. /de_serie is missing from the list
    // because the built-in address is the server itself, not a place to fetch a descriptor from.
    EXPECT_EQ(pedidas, (std::vector<std::string>{"/sitio/contribuciones/servidor.json",
                                                 "/repo/main/contribuciones/servidor.json", "/remoto/servidor.json"}));
}

TEST_F(ServidorContribuciones, sin_direcciones_ni_descriptor_de_serie_no_hay_servidor) {
    maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", "");
    EXPECT_EQ(contribuir::leer_servidor(envio), std::nullopt);
    // A built-in address over http, or on a host not allowed, is refused like any other.
    maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", "http://localhost/exec");
    EXPECT_EQ(contribuir::leer_servidor(envio), std::nullopt);
    EXPECT_TRUE(web.peticiones().empty());
}

// The script's verdict is in its body. A boolean true in ok means accepted, even beside an error;
// otherwise a text in error is returned as the reason, and anything else counts as an invalid
// answer.
TEST_F(ServidorContribuciones, respuestas_del_script) {
    struct Caso {
        const char* cuerpo;
        std::optional<std::string> fallo;
    };
    const Caso casos[] = {
        {R"({"ok":true})", std::nullopt},
        {R"({"ok":true,"error":"x"})", std::nullopt},
        {R"({"ok":false,"error":"demasiado grande"})", "demasiado grande"},
        {R"({"error":"id no válido"})", "id no válido"},
        {R"({"ok":"true"})", "respuesta no válida"},
        {R"({"error":3})", "respuesta no válida"},
        {R"([{"ok":true}])", "respuesta no válida"},
        {"null", "respuesta no válida"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuerpo);
        EXPECT_EQ(contribuir::respuesta_script(c.cuerpo), c.fallo);
    }
    // A body that doesn't parse gets the same message plus a detail after the colon. Only the
    // beginning is compared, so the wording of the detail may change.
    auto roto = contribuir::respuesta_script("<html>");
    ASSERT_TRUE(roto);
    EXPECT_TRUE(roto->starts_with("respuesta no válida: ")) << *roto;
}

// 201 is a new row and 409 a conflict with an existing one; 23505 is PostgreSQL's code for a
// unique violation. Counting both as accepted lets a batch be sent again without the repeat being
// reported as a failure.
TEST_F(ServidorContribuciones, el_backend_acepta_con_201_y_con_409) {
    remoto(R"({"envios":{"apps_script":false}})");
    backend.responder("POST", "/rest/v1/envios", 201, "");
    EXPECT_EQ(enviar(), std::nullopt);
    // Must be an ASSERT: the next line reads the first request and would index an empty list if
    // none had arrived.
    ASSERT_EQ(backend.cuantas(), 1u);
    const auto fila = *nucleo::json::analizar(backend.peticiones()[0].cuerpo);
    EXPECT_EQ(fila["id"], "u");
    EXPECT_EQ(fila["instalacion"], "h");
    // The row carries the batch as a text holding compact JSON, not as a nested object, with its
    // id and installation repeated in columns of their own.
    EXPECT_EQ(fila["contenido"], R"({"id":"u","installation":"h"})");
    backend.responder("POST", "/rest/v1/envios", 409, R"({"code":"23505"})");
    EXPECT_EQ(enviar(), std::nullopt);
    EXPECT_TRUE(web.peticiones().empty());  // the script was switched off
}

// A 429 becomes the fixed word "limite" and its message is dropped. Other failures give the status
// and the start of the body, cut at 200 characters: of the 300 sent here, 200 come back.
TEST_F(ServidorContribuciones, fallos_del_backend_con_el_script_apagado) {
    remoto(R"({"envios":{"supabase":true,"apps_script":false}})");
    backend.responder("POST", "/rest/v1/envios", 429, R"({"message":"demasiados envíos"})");
    EXPECT_EQ(enviar(), "limite");
    backend.responder("POST", "/rest/v1/envios", 500, std::string(300, 'x'));
    EXPECT_EQ(enviar(), "respuesta 500: " + std::string(200, 'x'));
    EXPECT_TRUE(web.peticiones().empty());
}

// After 301, 302 or 303 the script's answer is fetched with a GET from Location, which must be an
// absolute https address. Without a redirect the body decides and the status doesn't, so a 500
// with ok true is accepted. After one the status matters too: a 404 counts as accepted, while a
// 500 fails even if its body says ok. A 307 is not followed, and its own body is judged.
TEST_F(ServidorContribuciones, el_script_y_sus_redirecciones) {
    remoto(R"({"envios":{"supabase":false}})");
    struct Caso {
        const char* nombre;
        R post;
        std::optional<R> get;  // the follow-up GET of /vuelta, when there is one
        std::optional<std::string> fallo;
        std::size_t peticiones;
    };
    // Extra headers are given as raw text, so each line needs its own ending.
    const std::string vuelta = "Location: " + web.url("/vuelta") + "\r\n";
    const Caso casos[] = {
        {"ok", R{200, R"({"ok":true})"}, std::nullopt, std::nullopt, 1},
        {"ok con 500", R{500, R"({"ok":true})"}, std::nullopt, std::nullopt, 1},
        {"error del script", R{200, R"({"error":"versión no admitida"})"}, std::nullopt, "versión no admitida", 1},
        {"302 y 404", R{302, "", vuelta}, R{404, "no"}, std::nullopt, 2},
        {"303 y ok", R{303, "", vuelta}, R{200, R"({"ok":true})"}, std::nullopt, 2},
        {"301 y error", R{301, "", vuelta}, R{200, R"({"error":"petición no válida"})"}, "petición no válida", 2},
        {"302 y 500", R{302, "", vuelta}, R{500, R"({"ok":true})"}, "respuesta 500", 2},
        {"302 sin destino", R{302, ""}, std::nullopt, "redirección sin destino", 1},
        {"302 a http", R{302, "", "Location: http://localhost:1/vuelta\r\n"}, std::nullopt, "redirección no segura", 1},
        {"302 relativa", R{302, "", "Location: /vuelta\r\n"}, std::nullopt, "redirección no segura", 1},
        {"307 no se sigue", R{307, R"({"ok":true})", vuelta}, std::nullopt, std::nullopt, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        web.olvidar();
        web.poner("POST", "/exec", c.post);
        // Cases without a follow-up get an answer that would stand out if it were fetched by
        // mistake; the request count below would catch that too.
        web.poner("GET", "/vuelta", c.get.value_or(R{599, "nunca"}));
        EXPECT_EQ(enviar(), c.fallo);
        const auto pedidas = web.peticiones();
        ASSERT_EQ(pedidas.size(), c.peticiones);
        EXPECT_EQ(pedidas[0].metodo, "POST");
        EXPECT_EQ(pedidas[0].cuerpo, R"({"id":"u","installation":"h"})");
        // The redirect is followed with a GET, so the batch is not posted a second time.
        if (c.peticiones == 2) EXPECT_EQ(pedidas[1].metodo, "GET");
    }
    EXPECT_EQ(backend.cuantas(), 0u);
}

// A connection cut during the POST or during the follow-up GET is reported with the prefix "red:
// ". Having received the redirect is therefore not enough for success, although a 404 at its
// target would be.
TEST_F(ServidorContribuciones, conexion_cortada_es_un_fallo_de_red) {
    remoto(R"({"envios":{"supabase":false}})");
    web.poner("POST", "/exec", R{200, "", "", true});
    auto f = enviar();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->starts_with("red: ")) << *f;
    web.poner("POST", "/exec", R{302, "", "Location: " + web.url("/vuelta") + "\r\n"});
    web.poner("GET", "/vuelta", R{200, "", "", true});
    f = enviar();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->starts_with("red: ")) << *f;
}

// Switching both transports off doesn't stop sending: the script is used regardless, so a batch
// has at least one way out.
TEST_F(ServidorContribuciones, con_los_dos_interruptores_apagados_el_script_va_igual) {
    remoto(R"({"envios":{"supabase":false,"apps_script":false}})");
    web.poner("POST", "/exec", R{200, R"({"ok":true})"});
    EXPECT_EQ(enviar(), std::nullopt);
    EXPECT_EQ(web.peticiones().size(), 1u);
    EXPECT_EQ(backend.cuantas(), 0u);
}

TEST_F(ServidorContribuciones, basta_con_que_uno_acepte) {
    // Switches missing or not booleans count as on: both transports run.
    remoto(R"({"envios":{"supabase":"no"}})");
    backend.responder("POST", "/rest/v1/envios", 500, "caido");
    web.poner("POST", "/exec", R{200, R"({"ok":true})"});
    EXPECT_EQ(enviar(), std::nullopt);
    backend.responder("POST", "/rest/v1/envios", 201, "");
    web.poner("POST", "/exec", R{200, R"({"error":"id no válido"})"});
    EXPECT_EQ(enviar(), std::nullopt);
    // Two sends leave two requests on each server. In the second one the backend had already
    // accepted, and the script was still asked.
    EXPECT_EQ(backend.cuantas(), 2u);
    EXPECT_EQ(web.peticiones().size(), 2u);
}

// With no remote configuration set, both transports run. The caller gets only the script's reason,
// so the backend's would be lost if it weren't written to the diagnostics.
TEST_F(ServidorContribuciones, los_dos_fallan_se_da_el_del_script_y_se_anota_el_del_backend) {
    backend.responder("POST", "/rest/v1/envios", 500, "caido");
    web.poner("POST", "/exec", R{200, R"({"error":"instalación no válida"})"});
    EXPECT_EQ(enviar(), "instalación no válida");
    bool anotado = false;
    for (const auto& l : diagnosticos()) anotado = anotado || l.find("[contribuir] supabase: respuesta 500: caido") != std::string::npos;
    EXPECT_TRUE(anotado);
}

// Every answer read is capped: a descriptor or a verdict past 8 MiB is not taken.
TEST_F(ServidorContribuciones, respuestas_enormes_no_se_leen) {
    maquina.variable("KESTRUN_CONTRIBUCIONES_SITIO", web.url("/sitio.json"));
    maquina.variable("KESTRUN_SERVIDOR_CONTRIBUCIONES", web.url("/de_serie"));
    // The padding is 9 x 1,048,576 = 9,437,184 bytes, past the limit of 8,388,608. It sits in a
    // key that is otherwise ignored, so size is the only reason to refuse this descriptor.
    const std::string enorme = R"({"url":")" + web.url("/exec") + R"(","x":")" + std::string(9u << 20, 'a') + "\"}";
    web.poner("GET", "/sitio.json", R{200, enorme});
    // An oversized answer counts as none, and the search goes on to the built-in address. Had it
    // been read, the result would be /exec with false, false, true.
    EXPECT_EQ(contribuir::leer_servidor(envio), (Servidor{web.url("/de_serie"), true, true, true}));
    remoto(R"({"envios":{"supabase":false}})");
    web.poner("POST", "/exec", R{200, R"({"ok":true,"x":")" + std::string(9u << 20, 'a') + "\"}"});
    auto f = enviar();
    ASSERT_TRUE(f);
    // An oversized verdict is reported as a network failure and not as an invalid answer, since
    // its body is never judged.
    EXPECT_TRUE(f->starts_with("red: ")) << *f;
}
