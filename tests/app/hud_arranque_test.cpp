// The HUD's settings, commands and shortcut through the real start-up: every answer against its
// declaration, the recorder's own line stored in the HUD's file, the refusals in the page's
// language, the temperature watcher running, and the shortcut grabbed on a real X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../plataforma/x11_apoyo.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "app/hilos_fondo.hpp"
#include "configuracion/configuracion.hpp"
#include "hud/ajustes.hpp"
#include "hud/conectar.hpp"
#include "hud/estado.hpp"
#include "hud/lineas.hpp"
#include "hud/superposicion.hpp"
#include "nucleo/reloj.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/teclas_globales.hpp"
#include "puente/formas_comprobar.hpp"

namespace {

namespace fs = std::filesystem;

class HudArranque : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    // A private X server outlives the application: a shortcut keeper that finds its server gone
    // connects again, and must not find another test's server under the same display number.
    std::optional<apoyo_x11::Xvfb> servidor;
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void arrancar() {
        fs::create_directories(*nucleo::carpeta_datos());
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
        plataforma::fijar_teclas_globales(nullptr);
        plataforma::fijar_ventanas_capa(nullptr);
    }
    // A call that succeeds, its answer checked against the command's declaration.
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = a->llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        if (!r.exito) return Json();
        Json j = *nucleo::json::analizar(r.json);
        const auto fallos = puente::formas::comprobar_respuesta(comando, j);
        EXPECT_TRUE(fallos.empty()) << comando << ": " << r.json << "\n" << ::testing::PrintToString(fallos);
        return j;
    }
    hud::Estado& estado() { return *(*a)->hud().estado; }
    bool funciona_hud() {
        const Json e = ok("atajos_estado");
        return e["hud"]["funciona"] == true;
    }
};

TEST_F(HudArranque, los_comandos_responden_lo_declarado_y_el_vigilante_de_temperatura_corre) {
    arrancar();
    const auto hilos = (*a)->hilos().en_marcha();
    EXPECT_NE(std::find(hilos.begin(), hilos.end(), "temperatura"), hilos.end());

    Json e = ok("hud_estado");
    EXPECT_EQ(e["hud"]["elementos"].size(), 10u);
    EXPECT_EQ(e["aviso_temp"], (Json{{"activo", true}, {"gpu", 85}, {"cpu", 95}}));

    estado().cambiado = false;
    e = ok("hud_guardar", {{"hud", {{"tam", 22}}}, {"activo", true}, {"juegos", {"steam:1"}}, {"siempre", true},
                           {"pantalla", "HDMI-1"}});
    EXPECT_EQ(e["juegos"], Json({"steam:1"}));
    EXPECT_TRUE(estado().cambiado.exchange(false));
    e = ok("hud_aviso_temp", {{"aviso", {{"gpu", 200}}}});
    EXPECT_EQ(e["aviso_temp"]["gpu"], 110);
    // The watcher sleeps with no game running; the change wakes it, and it reads it at once.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return !estado().aviso_cambiado.load(); }))
        << "the temperature watcher did not hear the change";
    EXPECT_EQ(ok("hud_probar", {{"hud", {{"tam", 30}}}}), nullptr);
    EXPECT_TRUE(estado().prueba.bloquear()->has_value());
    EXPECT_EQ(ok("hud_probar"), nullptr);
    EXPECT_EQ(ok("hud_fps_propios", {{"fps", 144.5}, {"ms", 6.9}}), nullptr);
    EXPECT_TRUE(hud::bloquear_fps_propios(estado())->has_value());
    e = ok("hud_guardar_nombre", {{"nombre", " Carreras "}, {"hud", {{"horizontal", true}}}});
    EXPECT_EQ(e["guardados"][0]["nombre"], "Carreras");
    e = ok("hud_renombrar", {{"lista", "guardados"}, {"indice", 0}, {"nombre", "Rally"}});
    EXPECT_EQ(e["guardados"][0]["nombre"], "Rally");
    // Drawing inside the game is kept, and a save that does not name it leaves it as it was.
    e = ok("hud_guardar", {{"hud", {{"tam", 24}}}, {"activo", true}, {"siempre", true}, {"enJuego", true}});
    EXPECT_EQ(e["en_juego"], true);
    e = ok("hud_guardar", {{"hud", {{"tam", 24}}}, {"activo", true}, {"siempre", true}});
    EXPECT_EQ(e["en_juego"], true);
    EXPECT_TRUE(hud::leer_config().en_juego);
    e = ok("hud_borrar", {{"lista", "anteriores"}, {"indice", 0}});
    EXPECT_TRUE(e["anteriores"].empty());
    const Json codigo = ok("hud_exportar", {{"hud", e["hud"]}});
    EXPECT_EQ(ok("hud_importar", {{"codigo", codigo}}), e["hud"]);

    // The recorder's switches of "En el juego" are the HUD's own line, and its page reads them back.
    estado().cambiado = false;
    EXPECT_EQ(ok("replay_hud", {{"datos", {"grabando", "escritorio"}}}), nullptr);
    EXPECT_TRUE(estado().cambiado.load());
    EXPECT_EQ(hud::seccion_replay(hud::leer_config().hud.elementos).datos,
              (std::vector<std::string>{"grabando", "escritorio"}));
    EXPECT_EQ(ok("replay_estado")["hud"], Json({"grabando", "escritorio"}));
    EXPECT_EQ(ok("hud_estado")["hud"]["tam"], 24) << "the rest of the settings kept";

    // A game's profile offers the layouts saved by name.
    EXPECT_EQ(ok("perfil_juego", {{"id", "steam:1"}})["huds"], Json({"Rally"}));
}

// The live reading the page polls carries the temperature warning the watcher raised, with every
// key in its order; the recorder's line comes from the recorder's own state.
TEST_F(HudArranque, la_lectura_y_la_linea_del_grabador_por_el_arranque_real) {
    arrancar();
    // The temperature watcher writes the warning on every pass: held still, the one set here stays.
    (*a)->hilos().parar_todos();
    hud::bloquear_estado(estado())->alerta_temp = hud::AlertaTemp{90.5f, std::nullopt};
    const Json l = ok("hud_lectura");
    EXPECT_EQ(nucleo::json::escribir(l["alerta_temp"]), R"({"gpu":90.5,"cpu":null})");
    std::vector<std::string> claves;
    for (auto it = l.begin(); it != l.end(); ++it) claves.push_back(it.key());
    ASSERT_EQ(claves.size(), 37u);
    EXPECT_EQ(claves.front(), "fps");
    EXPECT_EQ(claves[34], "alerta_temp");
    EXPECT_EQ(claves.back(), "bateria_equipo");

    auto& g = (*a)->grabador();
    g.micro_silenciado = true;
    {
        auto aviso = g.aviso.bloquear();
        aviso->texto = "Clip guardado";
        aviso->momento = nucleo::reloj::monotono();
    }
    g.directo_activo = true;
    auto destino = std::make_shared<nucleo::Cerrojo<replay::directo::EstadoDestino>>();
    {
        auto d = destino->bloquear();
        d->nombre = "Twitch";
        d->fase = "directo";
        d->salud = "justa";
        d->desde = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count() - 65'000;
    }
    g.destinos_directo.bloquear()->push_back(destino);
    EXPECT_EQ(hud::textos_replay({"directo", "clip"}, *(*a)->hud().vecinos.grabador),
              "● EN DIRECTO 1:05 · Twitch: subida justa  Micro silenciado  Clip guardado");
    g.directo_activo = false;
}

TEST_F(HudArranque, los_rechazos_de_un_codigo_en_la_lengua_de_la_pagina) {
    arrancar();
    struct Caso {
        const char* idioma;
        const char* codigo;
        const char* frase;
    } casos[] = {
        {"es", "hola", "No es un código de HUD de Vornelle (empieza por VRNQ-HUD-)"},
        {"es", "VRNQ-HUD-", "El código está incompleto o mal copiado"},
        {"en", "vrnq-hud-e30", "Not a Vornelle HUD code (it starts with VRNQ-HUD-)"},
        {"en", "VRNQ-HUD-e30=", "The code is incomplete or was copied wrong"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        idioma::poner_idioma(c.idioma);
        EXPECT_EQ(a->error("hud_importar", {{"codigo", c.codigo}}), c.frase);
    }
}

// The shortcut as a user presses it: Ctrl+Alt+H on a real X server, sent by xdotool, hides and
// shows the HUD while it is wanted (here: switched on to show always, with no game running); a
// shortcut another program holds is reported as not working.
TEST_F(HudArranque, el_atajo_en_un_servidor_x_real) {
    if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xdotool")) GTEST_SKIP() << "no Xvfb/xdotool";
    auto& x = servidor.emplace();
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    const std::string pulsar = "DISPLAY=" + x.nombre() + " xdotool key ctrl+alt+h";

    plataforma::fijar_teclas_globales(plataforma::teclas_x11(x.nombre()));
    // The HUD's overlay, which says when its shortcut is wanted, on the same display.
    plataforma::fijar_ventanas_capa(plataforma::ventanas_capa_x11(x.nombre()));
    arrancar();
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return funciona_hud(); })) << "registered at start";
    ok("hud_guardar", {{"hud", Json::object()}, {"activo", true}, {"siempre", true}});
    // The keeper takes the key once the overlay, at its next passes, wants it: another client can
    // no longer have it.
    auto otro = plataforma::teclas_x11(x.nombre());
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        m.reloj().avanzar(hud::kPasadaOculta);
        auto r = otro->registrar(1, 3, 'H');
        if (r.toma == plataforma::Toma::aceptado) {
            // The probe held the key for a moment: a keeper that tried then found it taken, as
            // it would another program's, and tries again at its next wake.
            otro->soltar(1);
            configuracion::avisar_atajos((*a)->configuracion());
        }
        return r.toma == plataforma::Toma::rechazado;
    }));
    EXPECT_FALSE(estado().oculto.load());
    ASSERT_EQ(std::system(pulsar.c_str()), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado().oculto.load(); })) << "the press hides the HUD";
    ASSERT_EQ(std::system(pulsar.c_str()), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !estado().oculto.load(); })) << "and the next one shows it";

    // Switched off, the key is let go for other programs.
    ok("hud_guardar", {{"hud", Json::object()}, {"activo", false}, {"siempre", false}});
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        m.reloj().avanzar(hud::kPasadaOculta);
        auto r = otro->registrar(1, 3, 'H');
        return r.toma == plataforma::Toma::aceptado;
    }));
    // Another program holds it when the HUD wants it back: the shortcut says it does not work.
    ok("hud_probar", {{"hud", Json::object()}});
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        m.reloj().avanzar(hud::kPasadaOculta);
        return !funciona_hud();
    }));
    otro->soltar(1);
}

}  // namespace
