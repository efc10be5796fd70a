// What the native side says to a page, through the real start-up: the commands' refusals on an
// English page carry no Spanish source text (every command's own row is walked in
// aplicacion_test.cpp; these take error paths that row does not), and a stored state's sentence
// (the live chat's status) is said again in the new language after the user switches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/kick_falso.hpp"
#include "apoyo/sin_traducir.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"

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
    Json ok(const std::string& comando) {
        auto r = a->llamar(comando);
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

// The live chat's status keeps its reason's template: read after a switch of language, it is said
// in the new one, with nothing left of the one it was first read in.
TEST_F(IdiomaPaginas, el_estado_del_chat_se_dice_en_el_idioma_de_cada_lectura) {
    maquina.entorno().fijar_variable("KESTRUN_KICK_WEB", "http://127.0.0.1:" + std::to_string(apoyo::puerto_libre()));
    auto& g = (*a)->grabador();
    replay::directo::Escenas e;
    e.propias.push_back({"juego", false, {{"pantalla", true}}, {}});
    e.chat_kick = "luna";
    e.chat_en_pantalla = true;
    *g.escenas_directo.bloquear() = e;
    replay::chat::sincronizar_chats(g);

    const auto error_chat = [&]() -> Json {
        const Json estado = ok("replay_directo_estado");
        for (const auto& c : estado["chat"])
            if (c["plataforma"] == "kick") return c["error"];
        return nullptr;
    };
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return error_chat().is_string(); }, 20s));
    const auto& c = idioma::catalogo();
    const std::string motivo = "No hay conexión con el servidor";
    EXPECT_EQ(error_chat(), c.traducir(motivo, "en"));

    cambiar("de");
    EXPECT_EQ(error_chat(), c.traducir(motivo, "de"));
    EXPECT_NE(error_chat(), c.traducir(motivo, "en"));
    // The window over the game says the same, in the same language.
    const Json conexiones = ok("replay_directo_chat")["conexiones"];
    ASSERT_EQ(conexiones.size(), 1u) << conexiones;
    EXPECT_EQ(conexiones[0]["error"], c.traducir(motivo, "de"));
    cambiar("ja");
    EXPECT_EQ(error_chat(), c.traducir(motivo, "ja"));

    // Nothing wanted any more: the connection's thread ends at its next look.
    *g.escenas_directo.bloquear() = std::nullopt;
    EXPECT_TRUE(apoyo::esperar_hasta([&] {
        if (maquina.reloj().esperando() > 0) maquina.reloj().avanzar(250ms);
        return replay::chat::chats_en_marcha(g).empty();
    }, 20s));
}

}  // namespace
