// What the native side says to a page, through the real start-up: the commands' refusals on an
// English page carry no Spanish source text (every command's own row is walked in
// aplicacion_test.cpp; these take error paths that row does not), and a stored state's sentence
// (the live chats' and alerts' status) is said again in the new language after the user switches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/sin_traducir.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "movil/sello.hpp"
#include "movil/servidor.hpp"
#include "movil/vinculo.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "replay/directo/alertas_vivo.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/camaras_escena.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay_directo/tls_prueba.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using apoyo::fuentes_sin_traducir;

class IdiomaPaginas : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        cambiar("en");
    }
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    void cambiar(const char* codigo) { ASSERT_TRUE(a->llamar("idioma_cambiar", {{"idioma", codigo}}).exito) << codigo; }
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
};

TEST(FuentesSinTraducir, ve_la_frase_de_la_tarjeta_de_kick_y_deja_la_inglesa) {
    const auto vistas = fuentes_sin_traducir("No se pudo conectar con Kick: No hay conexión con el servidor");
    for (const char* fuente : {"No hay conexión con el servidor", "No se pudo conectar con Kick: {e}"})
        EXPECT_NE(std::find(vistas.begin(), vistas.end(), fuente), vistas.end()) << fuente;
    EXPECT_TRUE(fuentes_sin_traducir("Could not connect to Kick: No connection to the server").empty());
    EXPECT_TRUE(fuentes_sin_traducir("Connection refused").empty()) << "a library's own words are not ours to translate";
}

// Each refusal as an English page receives it: the row's arguments take the command down one of
// its error paths.
TEST_F(IdiomaPaginas, las_negativas_de_los_comandos_llegan_sin_texto_en_espanol) {
    struct Caso {
        const char* comando;
        Json argumentos;
    };
    const Json lejos = {{"id", "x"}, {"nombre", "X"}, {"modelo", ""}, {"ip", "10.1.1.1"}, {"puerto", 8009}};
    const Json sin_ip = {{"id", "x"}, {"nombre", "X"}, {"modelo", ""}, {"ip", "no es una ip"}, {"puerto", 8009}};
    const std::vector<Caso> casos = {
        {"replay_directo_kick_entrar", Json::object()},
        {"replay_directo_kick_abrir", Json::object()},
        {"replay_directo_twitch_entrar", Json::object()},
        {"replay_directo_twitch_abrir", Json::object()},
        {"lanzar_juego", {{"id", "steam:no-esta"}}},
        {"hud_importar", {{"codigo", "no es un codigo"}}},
        {"mirilla_importar", {{"codigo", "no es un codigo"}}},
        {"tvvyr_cast_enviar", {{"equipo", lejos}, {"reciente", true}}},
        {"tvvyr_cast_enviar", {{"equipo", sin_ip}, {"reciente", true}}},
        {"sistema_energia", {{"accion", "bailar"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.comando) + " " + c.argumentos.dump());
        const auto r = a->llamar(c.comando, c.argumentos);
        ASSERT_FALSE(r.exito) << r.json;
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(fuentes_sin_traducir(r.error), std::vector<std::string>{}) << r.error;
    }
}

// Every status the live page reads keeps its reason's template: read after a switch of language,
// it is said in the new one, with nothing left of the one it was first read in. The chats and the
// alerts are brought down their error paths at once: Kick's chat finds no server, Twitch's chat a
// certificate made out to another name, and neither platform's alerts an account.
TEST_F(IdiomaPaginas, los_estados_del_directo_se_dicen_en_el_idioma_de_cada_lectura) {
    std::signal(SIGPIPE, SIG_IGN);
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};
    const auto cert = prueba_tls::autoridad().emitir({"otro.test"}, "otro");
    prueba_tls::ServidorTls irc(cert.first, cert.second, [](SSL*) {});
    maquina.entorno().fijar_variable("KESTRUN_KICK_WEB", "http://127.0.0.1:" + std::to_string(apoyo::puerto_libre()));
    maquina.entorno().fijar_variable("KESTRUN_TWITCH_IRC", "irc.twitch.test:" + std::to_string(irc.puerto()));
    auto& g = (*a)->grabador();
    replay::directo::Escenas e;
    e.propias.push_back({"juego", false, {{"pantalla", true}, {"alertas", true}}, {}});
    e.chat_kick = "luna";
    e.chat_twitch = "ana";
    e.chat_en_pantalla = true;
    *g.escenas_directo.bloquear() = e;
    for (const char* plataforma : {"twitch", "kick"}) {
        auto s = std::make_shared<replay::directo::SalidaDirecto>();
        s->plataforma = plataforma;
        g.salidas_directo.bloquear()->push_back(s);
    }
    g.directo_activo = true;
    replay::chat::sincronizar_chats(g);
    replay::alertas::lanzar_alertas(g);

    struct Caso {
        const char* lista;  // "chat" or "alertas" of the live status
        const char* plataforma;
        const char* motivo;  // the source sentence its error is
    };
    const Caso casos[] = {
        {"chat", "kick", "No hay conexión con el servidor"},
        {"chat", "twitch", "la dirección no coincide con el nombre del certificado del servidor"},
        {"alertas", "kick", "Inicia sesión con Kick para ver sus alertas."},
        {"alertas", "twitch", "Inicia sesión con Twitch para ver sus alertas."},
    };
    const auto error_de = [&](const Json& estado, const Caso& c) -> Json {
        for (const auto& x : estado[c.lista])
            if (x["plataforma"] == c.plataforma) return x["error"];
        return nullptr;
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        const Json estado = ok("replay_directo_estado");
        return std::all_of(std::begin(casos), std::end(casos), [&](const Caso& c) { return error_de(estado, c).is_string(); });
    }, 20s)) << ok("replay_directo_estado");
    const auto& cat = idioma::catalogo();
    for (const char* codigo : {"en", "de", "ja"}) {
        cambiar(codigo);
        const Json estado = ok("replay_directo_estado");
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(codigo) + " " + c.lista + " " + c.plataforma);
            const Json error = error_de(estado, c);
            EXPECT_EQ(error, cat.traducir(c.motivo, codigo));
            if (std::string_view(codigo) != "en") EXPECT_NE(error, cat.traducir(c.motivo, "en"));
            EXPECT_EQ(fuentes_sin_traducir(error.is_string() ? error.get<std::string>() : ""), std::vector<std::string>{});
        }
        // The window over the game says the chats' the same, in the same language.
        const Json conexiones = ok("replay_directo_chat")["conexiones"];
        ASSERT_EQ(conexiones.size(), 2u) << conexiones;
        for (const auto& x : conexiones)
            for (const auto& c : casos)
                if (std::string_view(c.lista) == "chat" && x["plataforma"] == c.plataforma)
                    EXPECT_EQ(x["error"], cat.traducir(c.motivo, codigo)) << codigo << " " << c.plataforma;
    }

    // Nothing wanted any more: each connection's thread ends at its next look.
    g.directo_activo = false;
    *g.escenas_directo.bloquear() = std::nullopt;
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        if (maquina.reloj().esperando() > 0) maquina.reloj().avanzar(250ms);
        return replay::chat::chats_en_marcha(g).empty() && replay::alertas::alertas_en_marcha(g).empty();
    }, 20s));
}

// A stream's destination that could not connect keeps its sentence and the reason inside it (here
// a certificate made out to another name): the live page reads both in the language of each reading.
TEST_F(IdiomaPaginas, el_motivo_de_un_destino_parado_se_dice_en_el_idioma_de_cada_lectura) {
    std::signal(SIGPIPE, SIG_IGN);
    plataforma::prueba::NombresLocales nombres;
    plataforma::prueba::AutoridadDePrueba confianza{prueba_tls::autoridad().pem};
    const auto cert = prueba_tls::autoridad().emitir({"otro.test"}, "otro");
    prueba_tls::ServidorTls servidor(cert.first, cert.second, [](SSL*) {});
    ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", "rtmps://rtmps.test:" + std::to_string(servidor.puerto()) + "/app"},
                                  {"clave", "clave"}, {"mbps", 4.0}, {"formato", nullptr}, {"resolucion", nullptr}, {"fps", nullptr}});
    ok("replay_directo_elegir", {{"plataformas", {"otro"}}});
    a->llamar("replay_directo_empezar", {{"plataformas", {"otro"}}});
    const auto error_destino = [&]() -> Json {
        const Json destinos = ok("replay_directo_estado")["destinos"];
        return destinos.empty() ? Json(nullptr) : destinos[0]["error"];
    };
    // Each failed attempt waits on the clock before the next; the third one stops the destination.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (maquina.reloj().esperando() > 0) maquina.reloj().avanzar(1s);
        return error_destino().is_string();
    }, 30s)) << ok("replay_directo_estado");
    const auto& cat = idioma::catalogo();
    for (const char* codigo : {"en", "de", "ja"}) {
        cambiar(codigo);
        const std::string esperado = idioma::rellenar(cat.traducir("No se pudo conectar con el servidor ({error}).", codigo),
                                                      {{"error", cat.traducir("la dirección no coincide con el nombre del certificado del servidor", codigo)}});
        const Json error = error_destino();
        EXPECT_EQ(error, esperado) << codigo;
        EXPECT_EQ(fuentes_sin_traducir(error.is_string() ? error.get<std::string>() : ""), std::vector<std::string>{}) << codigo;
    }
}

// A sentence a state keeps until a page reads it, made while the page was in German: read after a
// switch, it is said in the language of that reading. Each row brings its state down its real path
// (a ninth phone paired, a scene camera the system does not list or that offers nothing readable)
// and reads it through the command its page calls.
TEST_F(IdiomaPaginas, los_avisos_guardados_se_dicen_en_el_idioma_de_cada_lectura) {
    auto camaras = std::make_shared<plataforma::prueba::CamarasFalsas>();
    auto sin_formato = std::make_shared<plataforma::prueba::GuionCamara>();
    camaras->lista.push_back({"/dev/video-sin-formato", "Cámara"});
    camaras->guiones["/dev/video-sin-formato"] = sin_formato;
    plataforma::fijar_camaras(camaras);
    struct Quitar {
        ~Quitar() { plataforma::fijar_camaras(nullptr); }
    } quitar;
    auto& g = (*a)->grabador();
    const auto error_camara = [&](const char* id) -> Json {
        const Json estado = ok("replay_directo_estado");
        for (const auto& par : estado["camara_errores"])
            if (par[0] == id) return par[1];
        return nullptr;
    };
    const auto& cat = idioma::catalogo();
    const auto con_detalle = [&](const char* detalle, const std::string& codigo) {
        return idioma::rellenar(cat.traducir("{frase} ({detalle})", codigo),
                                {{"frase", cat.traducir("No se puede encender la cámara: puede que otro programa la esté usando", codigo)},
                                 {"detalle", cat.traducir(detalle, codigo)}});
    };

    struct Caso {
        const char* nombre;
        std::function<void()> poner;   // made while the page is in German
        std::function<Json()> leer;    // as the page reads it
        std::function<std::string(const std::string& codigo)> esperado;
        std::vector<const char*> propias;  // our sentences inside it: each has its row in every table
    };
    const std::vector<Caso> casos = {
        {"the ninth phone's notice",
         [&] {
             auto& e = (*a)->movil().vinculo;
             e.arranque = movil::ahora_ms() - 1000;
             for (int i = 0; i < 9; ++i) {
                 const std::string codigo = movil::nuevo_codigo(e, false);
                 Json j = {{"prueba", movil::prueba_de(codigo)}, {"anterior", ""}, {"nombre", "M" + std::to_string(i)}};
                 ASSERT_EQ(movil::vincular(e, "192.168.1." + std::to_string(10 + i), nucleo::json::escribir(j)).estado, "200 OK");
             }
         },
         [&] { return ok("movil_estado")["aviso"]; },
         [&](const std::string& codigo) {
             return idioma::rellenar(
                 cat.traducir("Había {max} móviles vinculados y se ha quitado el más antiguo («{nombre}»). Quita tú los que no uses.", codigo),
                 {{"max", "8"}, {"nombre", "M0"}});
         },
         {}},
        {"a camera the system does not list",
         [&] {
             (void)replay::escena::pedir_camara(*g.camaras, "/dev/video-no-listada");
             ASSERT_TRUE(apoyo::esperar_hasta([&] { return error_camara("/dev/video-no-listada").is_string(); }, 20s));
         },
         [&] { return error_camara("/dev/video-no-listada"); },
         [&](const std::string& codigo) { return con_detalle("no está en la lista de cámaras", codigo); },
         {"no está en la lista de cámaras"}},
        {"a camera with no readable format",
         [&] {
             (void)replay::escena::pedir_camara(*g.camaras, "/dev/video-sin-formato");
             ASSERT_TRUE(apoyo::esperar_hasta([&] { return error_camara("/dev/video-sin-formato").is_string(); }, 20s));
         },
         [&] { return error_camara("/dev/video-sin-formato"); },
         [&](const std::string& codigo) { return con_detalle("ningún formato que se pueda leer", codigo); },
         {"ningún formato que se pueda leer"}},
    };
    cambiar("de");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.poner();
        ASSERT_EQ(c.leer(), c.esperado("de"));
    }
    for (const char* codigo : {"en", "ja"}) {
        cambiar(codigo);
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(codigo) + " " + c.nombre);
            const Json leido = c.leer();
            const std::string texto = leido.is_string() ? leido.get<std::string>() : "";
            EXPECT_EQ(leido, c.esperado(codigo));
            EXPECT_NE(leido, c.esperado("de"));
            for (const char* propia : c.propias) {
                const std::string dicha = cat.traducir(propia, codigo);
                EXPECT_NE(dicha, propia) << "no row for it";
                EXPECT_NE(texto.find(dicha), std::string::npos) << texto;
            }
            if (std::string_view(codigo) == "en")
                EXPECT_EQ(fuentes_sin_traducir(texto), std::vector<std::string>{});
        }
    }
}

}  // namespace
