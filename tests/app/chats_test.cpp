// The chat windows on the headless shell, driven through the real application and its commands:
// where the bar and the service views go, which service opens, what is shown when, the window's
// close, the reconnection after a game and the service pages' filters. (chat.json and the pure
// rules are tested with the chat area, tests/replay_directo.)
#include <gtest/gtest.h>

#include <limits>

#include <fstream>
#include <future>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/teamspeak_falso.hpp"
#include "apoyo/temporal.hpp"
#include "app/ventana_principal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "replay/directo/chats.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"

namespace {

namespace fs = std::filesystem;
using plataforma::prueba::MonitoresFalsos;

// Drives the chat commands through the application on a shell that keeps its windows and views as
// plain data, and checks the outcome there, in the events gathered by Oidos and in chat.json. A
// test writes chat.json first if it needs other than the defaults, then calls arrancar, then sends
// commands; in that order the application starts with the file in place. Changes the shell makes
// to a window are queued, so procesar_pendientes has to run before the result is read. The last
// tests cover the live chat's overlay window, whose place is computed from a monitor and a box
// given in fractions.
struct Oidos {
    std::mutex m;
    std::vector<std::pair<std::string, Json>> eventos;
    // Returns copies of the payloads sent under one name, in order of arrival. Many callers take
    // back() of the result, which needs at least one such event to have been heard.
    std::vector<Json> de(const std::string& nombre) {
        // Events can arrive from another thread while a test polls, as in the TeamSpeak one, so
        // reading takes the same lock as the subscriber's append.
        std::lock_guard g(m);
        std::vector<Json> r;
        for (const auto& [n, c] : eventos)
            if (n == nombre) r.push_back(c);
        return r;
    }
};

// Holds what outlives one application, so a test can start several in a row over the same data
// folder, monitors and event list. The event list is not emptied by a restart: tests that count
// events clear it themselves.
class Chats : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    plataforma::prueba::ProteccionInstalada proteccion{std::make_shared<plataforma::prueba::ProteccionFalsa>()};
    std::shared_ptr<MonitoresFalsos> monitores = std::make_shared<MonitoresFalsos>();
    // Optional so that a test can destroy the application and make another, which is how the
    // tables of cases below begin each case afresh.
    std::optional<apoyo::AplicacionPrueba> a;
    Oidos oidos;
    std::optional<nucleo::Suscripcion> sub;
    // Read when the fixture is built, before SetUp changes the language, so TearDown can put the
    // right one back.
    std::string idioma_antes = idioma::codigo_actual();

    // No application is started here, because many tests have to write chat.json or an environment
    // variable before it exists.
    void SetUp() override {
        idioma::poner_idioma("es");  // the sentences are checked in their source language
        // An ofstream does not create folders: without this, escribir_chat would write nothing and
        // the defaults would be tested instead.
        fs::create_directories(*nucleo::carpeta_datos());
        monitores->fijar({MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
    }
    // The subscription and the application go first and the global monitors and language last, so
    // a closing application still finds what it was started with.
    void TearDown() override {
        sub.reset();
        a.reset();
        plataforma::fijar_monitores(nullptr);
        idioma::poner_idioma(idioma_antes);
    }

    fs::path ruta_chat() { return *nucleo::ruta_datos("chat.json"); }
    void escribir_chat(const std::string& texto) {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the function returns.
        std::ofstream(ruta_chat(), std::ios::binary) << texto;
    }
    // The application with window "main" at 1400 × 860.
    void arrancar() {
        // If an application is still there, emplace destroys it. With the subscription already
        // gone, whatever it announces while closing is not recorded.
        sub.reset();
        a.emplace();
        // An ASSERT here leaves arrancar, not the test that called it.
        ASSERT_TRUE(a->aplicacion);
        // The application's own events: the subscription is made where its context is set.
        sub.emplace([this](const std::string& n, const Json& c) {
            // The handler runs wherever the event is sent from, so it appends under the lock.
            std::lock_guard g(oidos.m);
            oidos.eventos.emplace_back(n, c);
        });
        ASSERT_TRUE((*a)->crear_ventana(app::ventana::config_principal()));
    }
    app::ShellSinVentana::Vista vista(const std::string& etiqueta) {
        // What comes back is a copy of the view at this moment: after a command or a resize it has
        // to be asked for again. A missing view is reported by its label and replaced with an
        // empty one, so the test goes on without reading an empty optional.
        auto v = a->shell->vista(etiqueta);
        EXPECT_TRUE(v) << etiqueta;
        return v.value_or(app::ShellSinVentana::Vista{});
    }
    // As the tab's ON switch asks: shown and loaded.
    puente::Respuesta abrir(const std::string& servicio, bool conectar = true) {
        // Both arguments are sent every time. Tests about a null or absent argument call
        // abrir_chats directly.
        return a->llamar("abrir_chats", Json{{"servicio", servicio}, {"conectar", conectar}});
    }
};

// Places are relative to the view's own window, in logical units; the label in the message tells
// which view is wrong.
void esperar_rectangulo(const app::ShellSinVentana::Vista& v, double x, double y, double ancho, double alto) {
    EXPECT_DOUBLE_EQ(v.config.x, x) << v.config.etiqueta;
    EXPECT_DOUBLE_EQ(v.config.y, y) << v.config.etiqueta;
    EXPECT_DOUBLE_EQ(v.config.ancho, ancho) << v.config.etiqueta;
    EXPECT_DOUBLE_EQ(v.config.alto, alto) << v.config.etiqueta;
}

// In its own window the bar takes the top 46 units over the full width, and the service fills the
// rest with a margin of 5 at the left, right and bottom: 1100 - 10 = 1090 wide and 780 - 46 - 5 =
// 729 high.
TEST_F(Chats, ventana_propia_de_1100_por_780_coloca_barra_y_servicio) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    auto r = abrir("discord");
    ASSERT_TRUE(r.exito) << r.error;

    auto v = a->shell->ventana("chats");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->visible);
    EXPECT_FALSE(v->config.decorada);
    EXPECT_EQ(v->config.titulo, "Chat · Vornelle Kestrun");
    EXPECT_EQ(v->config.ancho_minimo, 520);
    EXPECT_EQ(v->config.alto_minimo, 480);
    esperar_rectangulo(vista("chats-fondo"), 0, 0, 1100, 780);
    esperar_rectangulo(vista("chats-barra"), 0, 0, 1100, 46);
    auto chat = vista("chat-discord");
    esperar_rectangulo(chat, 5, 46, 1090, 729);
    EXPECT_EQ(chat.ventana, "chats");
    EXPECT_TRUE(chat.visible);
    EXPECT_TRUE(vista("chats-barra").visible);
    EXPECT_EQ(chat.url, "https://discord.com/app");

    // The whole list is compared, so announcing the active service twice would fail. For the
    // loaded ones just the last announcement counts.
    EXPECT_EQ(oidos.de("chat_activo"), std::vector<Json>{Json("discord")});
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"discord"}));
    auto leido = nucleo::json::analizar(apoyo::leer(ruta_chat()));
    ASSERT_TRUE(leido);
    EXPECT_EQ((*leido)["ultimo_servicio"], "discord");

    // The window resized by the user: everything follows.
    ASSERT_TRUE(a->shell->operar_ventana("chats", "set_size", {{"width", 800}, {"height", 600}, {"logical", true}}));
    // The resize reaches the chats as queued work. Once it has run, 800 by 600 gives a service of
    // 790 by 549, by the same margins.
    a->shell->procesar_pendientes();
    esperar_rectangulo(vista("chat-discord"), 5, 46, 790, 549);
    esperar_rectangulo(vista("chats-barra"), 0, 0, 800, 46);
}

// The chats' window is made by the application, so it comes back where the user left it, and
// the views fill the size it comes back at.
TEST_F(Chats, la_ventana_propia_vuelve_al_sitio_recordado) {
    escribir_chat(R"({"acoplado": false})");
    // Written before the start, with a size other than the usual 1100 by 780, so a window made at
    // its default size could not pass.
    apoyo::escribir(*nucleo::ruta_datos(".window-state.json"),
                    R"({"chats":{"ancho":900,"alto":700,"x":50,"y":60,"maximizada":false}})");
    arrancar();
    ASSERT_TRUE(abrir("steam").exito);
    auto v = a->shell->ventana("chats");
    ASSERT_TRUE(v);
    EXPECT_EQ(std::pair(v->config.ancho, v->config.alto), std::pair(900, 700));
    EXPECT_EQ(std::pair(v->x, v->y), std::pair(50, 60));
    // The views follow the restored size and not the configured one: 900 - 10 = 890 and 700 - 46 -
    // 5 = 649.
    esperar_rectangulo(vista("chats-fondo"), 0, 0, 900, 700);
    esperar_rectangulo(vista("chat-steam"), 5, 46, 890, 649);
}

// An unknown service is treated in two ways: saved as the last one used it is passed over and
// Discord opens, but asked for by name it is refused.
TEST_F(Chats, servicio_elegido_segun_lo_pedido_el_activo_y_el_ultimo) {
    struct Caso {
        const char* archivo;   // chat.json, nullptr: none
        const char* pedido;
        const char* esperado;  // the view made; nullptr: refused
    } casos[] = {
        {nullptr, "", "discord"},
        {R"({"acoplado": false, "ultimo_servicio": "twitch"})", "", "discord"},
        {R"({"acoplado": false, "ultimo_servicio": "steam"})", "", "steam"},
        {R"({"acoplado": false})", "teamspeak", "teamspeak"},
        {R"({"acoplado": false})", "twitch", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido + std::string(" / ") + (c.archivo ? c.archivo : "-"));
        // The first case needs no file at all, and opening a service writes one, so nothing may be
        // left over from the case before.
        fs::remove(ruta_chat());
        if (c.archivo) escribir_chat(c.archivo);
        arrancar();
        auto r = abrir(c.pedido);
        if (!c.esperado) {
            EXPECT_EQ(r.error, "Servicio desconocido");
            // The refusal comes before anything is built: no view and no chats window are left
            // behind.
            EXPECT_TRUE(a->shell->vistas().empty());
            EXPECT_FALSE(a->shell->existe_ventana("chats"));
        } else {
            EXPECT_TRUE(r.exito) << r.error;
            EXPECT_TRUE(a->shell->vista(std::string("chat-") + c.esperado));
            EXPECT_EQ(a->aplicacion->chats().servicio_activo(), c.esperado);
        }
        a.reset();
    }
}

// The sidebar sends `servicio: null` and no `conectar` (the disconnect button sends it false):
// the panel opens on the service used last without loading its page; only `conectar: true`
// loads it.
TEST_F(Chats, servicio_nulo_abre_el_ultimo_y_solo_conectar_verdadero_carga_su_pagina) {
    // The table goes through the ways of not saying yes: absent, null and false all open the panel
    // without loading the page.
    struct Caso {
        Json args;
        bool carga;
    } casos[] = {
        {Json{{"servicio", nullptr}}, false},
        {Json::object(), false},
        {Json{{"servicio", nullptr}, {"conectar", nullptr}}, false},
        {Json{{"servicio", nullptr}, {"conectar", false}}, false},
        {Json{{"servicio", nullptr}, {"conectar", true}}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.dump());
        escribir_chat(R"({"acoplado": false, "ultimo_servicio": "steam"})");
        arrancar();
        {
            std::lock_guard g(oidos.m);
            // Events of the case before are still in the list, and their last "chat_cargados"
            // would answer for this case.
            oidos.eventos.clear();
        }
        auto r = a->llamar("abrir_chats", c.args);
        ASSERT_TRUE(r.exito) << r.error;
        EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "steam");
        EXPECT_TRUE(vista("chats-barra").visible);
        // The service becomes the active one in all the cases; what `conectar` decides is whether
        // its view exists.
        EXPECT_EQ(a->shell->vista("chat-steam").has_value(), c.carga);
        auto cargados = oidos.de("chat_cargados");
        ASSERT_FALSE(cargados.empty());
        // The announcement is made even when nothing is loaded, with an empty list, so the pages
        // are not left with an old one.
        EXPECT_EQ(cargados.back(), c.carga ? Json::array({"steam"}) : Json::array());
        a.reset();
    }
    arrancar();
    // Null stands for an absent argument, but a value of another type is an error. The message is
    // compared whole because it names the argument, the command and both types.
    EXPECT_EQ(a->error("abrir_chats", Json{{"servicio", 3}}),
              "invalid args `servicio` for command `abrir_chats`: invalid type: integer `3`, expected a string");
    EXPECT_EQ(a->error("abrir_chats", Json{{"servicio", "steam"}, {"conectar", "si"}}),
              "invalid args `conectar` for command `abrir_chats`: invalid type: string \"si\", expected a boolean");
}

// Asking for a service without connecting makes it the active one and hides the one shown before,
// which stays loaded: the list still holds Discord while Steam is active.
TEST_F(Chats, sin_conectar_muestra_la_barra_y_oculta_los_chats) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    auto r = abrir("steam", false);
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_FALSE(a->shell->vista("chat-steam"));
    EXPECT_FALSE(vista("chat-discord").visible);
    EXPECT_TRUE(vista("chats-barra").visible);
    EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "steam");
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"discord"}));
}

TEST_F(Chats, abrir_otra_vez_el_ultimo_servicio_no_escribe_chat_json) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("steam").exito);
    ASSERT_TRUE(fs::exists(ruta_chat()));
    // The file is deleted as a probe: if opening the same service wrote the settings again, it
    // would reappear. Opening another service then must bring it back, which shows the probe
    // works.
    fs::remove(ruta_chat());
    ASSERT_TRUE(abrir("steam").exito);
    EXPECT_FALSE(fs::exists(ruta_chat()));
    ASSERT_TRUE(abrir("discord").exito);
    EXPECT_TRUE(fs::exists(ruta_chat()));
}

// Without a chat.json the chats are docked in "main". Until the page reports its area they are
// placed right of the first 244 units, 1400 - 244 = 1156 wide, but kept hidden, since nobody has
// said that the place is free.
TEST_F(Chats, acoplado_sin_zona_coloca_a_244_pero_no_muestra_nada) {
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    auto barra = vista("chats-barra");
    EXPECT_EQ(barra.ventana, "main");
    esperar_rectangulo(barra, 244, 0, 1400 - 244, 46);
    // Docked there is no margin of 5: the service reaches the edges, 860 - 46 = 814 high.
    esperar_rectangulo(vista("chat-discord"), 244, 46, 1400 - 244, 860 - 46);
    EXPECT_FALSE(barra.visible);
    EXPECT_FALSE(vista("chat-discord").visible);
    EXPECT_FALSE(a->shell->existe_ventana("chats"));
    EXPECT_EQ(oidos.de("chat_panel").back(), Json({{"abierto", true}}));

    // The front end reports its area: the views go there and are shown.
    ASSERT_TRUE(a->llamar("chat_zona", {{"x", 300}, {"y", 60}, {"ancho", 1000}, {"alto", 700}}).exito);
    // The reported area is shared out in the same way: the bar takes its top 46, so the service
    // starts at 60 + 46 = 106 and keeps 700 - 46 = 654.
    esperar_rectangulo(vista("chats-barra"), 300, 60, 1000, 46);
    esperar_rectangulo(vista("chat-discord"), 300, 106, 1000, 654);
    EXPECT_TRUE(vista("chats-barra").visible);
    EXPECT_TRUE(vista("chat-discord").visible);

    // Covered by a dialog, then uncovered.
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", true}}).exito);
    // Covering hides the views without unloading them, as they would otherwise be drawn over the
    // dialog.
    EXPECT_FALSE(vista("chat-discord").visible);
    EXPECT_FALSE(vista("chats-barra").visible);
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", false}}).exito);
    EXPECT_TRUE(vista("chat-discord").visible);

    // "main" resized since the area was reported: nothing is shown until the front end reports again.
    ASSERT_TRUE(a->shell->operar_ventana("main", "set_size", {{"width", 1500}, {"height", 900}, {"logical", true}}));
    a->shell->procesar_pendientes();
    // Uncovering showed the views a moment ago. Now it does not, because the area was measured in
    // a window of another size and could put them over the wrong part of the page.
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", false}}).exito);
    EXPECT_FALSE(vista("chat-discord").visible);

    ASSERT_TRUE(a->llamar("chat_cerrar_panel").exito);
    EXPECT_FALSE(a->shell->vista("chats-barra")) << "left with the page";
    EXPECT_EQ(oidos.de("chat_panel").back(), Json({{"abierto", false}}));
}

// A command's answer as the page reads it.
Json valor(const puente::Respuesta& r) {
    // A failed answer is reported and the test goes on. An answer that cannot be parsed gives
    // null, the same as a command that answers null, so a null alone does not tell the two apart.
    EXPECT_TRUE(r.exito) << r.error;
    auto j = nucleo::json::analizar(r.json);
    return j ? *j : Json();
}

// A docked service can be connected without having a view: leaving the page drops the views but
// remembers which services were loaded and which was active, and opening the page again rebuilds
// them from that.
TEST_F(Chats, dejar_la_pagina_acoplada_descarga_los_servicios_y_volver_a_ella_los_carga) {
    arrancar();
    ASSERT_TRUE(a->llamar("chat_zona", {{"x", 244}, {"y", 0}, {"ancho", 1156}, {"alto", 860}}).exito);
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(abrir("steam").exito);
    ASSERT_TRUE(a->shell->vista("chat-discord"));

    // The page is left: each third-party page's view goes, with its web process; to the user
    // they are still connected.
    ASSERT_TRUE(a->llamar("chat_cerrar_panel").exito);
    EXPECT_FALSE(a->shell->vista("chat-discord"));
    EXPECT_FALSE(a->shell->vista("chat-steam"));
    EXPECT_FALSE(a->shell->vista("chats-barra"));
    EXPECT_EQ(oidos.de("chat_panel").back(), Json({{"abierto", false}}));
    // The list names services whose views no longer exist. Taken from the views alone it would be
    // empty here, and the user would see them as disconnected.
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"discord", "steam"}));
    EXPECT_EQ(valor(a->llamar("chat_estado"))["cargados"], Json::array({"discord", "steam"}));

    // The sidebar's entry opens the page again (no service, no `conectar`): both load, and the
    // one in use when the page was left is the one shown.
    oidos.eventos.clear();
    ASSERT_TRUE(a->llamar("abrir_chats", Json{{"servicio", nullptr}}).exito);
    EXPECT_TRUE(vista("chats-barra").visible);
    // Steam was opened last, so it was the active one when the page was left. Discord is loaded
    // again as well, but stays behind it.
    EXPECT_TRUE(vista("chat-steam").visible);
    EXPECT_FALSE(vista("chat-discord").visible);
    EXPECT_EQ(oidos.de("chat_activo").back(), Json("steam"));

    // Left again and disconnected meanwhile: nothing comes back.
    ASSERT_TRUE(a->llamar("chat_cerrar_panel").exito);
    ASSERT_TRUE(a->llamar("chat_desconectar_todo").exito);
    // Disconnecting also forgets the services that are waiting without a view; otherwise opening
    // the page would bring them back.
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array());
    ASSERT_TRUE(a->llamar("abrir_chats", Json{{"servicio", nullptr}}).exito);
    EXPECT_FALSE(a->shell->vista("chat-discord"));
    EXPECT_FALSE(a->shell->vista("chat-steam"));
}

TEST_F(Chats, un_servicio_cerrado_mientras_la_pagina_no_esta_no_vuelve) {
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(abrir("steam").exito);
    ASSERT_TRUE(a->llamar("chat_cerrar_panel").exito);
    // Steam has no view at this point, so closing it has to take it off the list of those waiting
    // to return.
    ASSERT_TRUE(a->llamar("chat_cerrar", Json{{"servicio", "steam"}}).exito);
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"discord"}));
    // Asked for by name from elsewhere (a game's chat button): it loads, after the sleeping one.
    ASSERT_TRUE(abrir("teamspeak").exito);
    // Opening any service wakes the waiting ones too: Discord comes back although TeamSpeak was
    // asked for, and TeamSpeak ends up active.
    EXPECT_TRUE(a->shell->vista("chat-discord"));
    EXPECT_FALSE(a->shell->vista("chat-steam"));
    EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "teamspeak");
}

// The page belongs to the main window. Chats in a window of their own do not depend on it, so the
// same command leaves their views alone.
TEST_F(Chats, en_su_propia_ventana_dejar_la_pagina_no_descarga_nada) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(a->llamar("chat_cerrar_panel").exito);
    EXPECT_TRUE(a->shell->vista("chat-discord"));
}

TEST_F(Chats, acoplado_tras_volver_los_servicios_esperan_a_la_pagina) {
    arrancar();
    auto& chats = a->aplicacion->chats();
    // Marks this thread as the interface's, because the calls below go straight to the chats and
    // not through a command.
    nucleo::MarcaHiloInterfaz marca;
    chats.dejar_pendientes({"steam", "discord"}, "steam");
    // Reconnecting while docked creates no views: the services are announced as loaded and wait
    // for the page, as if it had just been left.
    a->aplicacion->vecindario().chats->reconectar_chats(true);
    EXPECT_FALSE(a->shell->vista("chat-steam"));
    EXPECT_FALSE(a->shell->vista("chat-discord"));
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"discord", "steam"}));
    ASSERT_TRUE(a->llamar("abrir_chats", Json{{"servicio", nullptr}}).exito);
    EXPECT_TRUE(a->shell->vista("chat-discord"));
    EXPECT_TRUE(a->shell->vista("chat-steam"));
    // The service named as active wins, whatever the order in which the list was given.
    EXPECT_EQ(chats.servicio_activo(), "steam");
}

// The area is reported and valid, so the cover alone keeps the views hidden. The order matters:
// covered first and opened afterwards, opening a service must not undo the cover.
TEST_F(Chats, acoplado_y_tapado_abre_el_servicio_sin_mostrar_nada) {
    arrancar();
    ASSERT_TRUE(a->llamar("chat_zona", {{"x", 244}, {"y", 0}, {"ancho", 1156}, {"alto", 860}}).exito);
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", true}}).exito);
    ASSERT_TRUE(abrir("steam").exito);
    EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "steam");
    EXPECT_FALSE(vista("chats-barra").visible);
    EXPECT_FALSE(vista("chat-steam").visible);
}

TEST_F(Chats, estado_integrado_y_activo_siguen_a_lo_abierto) {
    escribir_chat(R"({"silenciados":["steam"],"teamspeak":true,"mantener_al_cerrar":true,"abrir_al_iniciar":false,"acoplado":true,"ts_clave":null,"ultimo_servicio":null})");
    arrancar();
    // With nothing opened the active service is null, although "acoplado" is already true: being
    // docked and being open are told apart.
    EXPECT_EQ(valor(a->llamar("chat_activo")), Json(nullptr));
    EXPECT_EQ(valor(a->llamar("chat_integrado")), Json({{"acoplado", true}, {"abierto", false}}));

    ASSERT_TRUE(abrir("discord").exito);
    EXPECT_EQ(valor(a->llamar("chat_activo")), Json("discord"));
    EXPECT_EQ(valor(a->llamar("chat_integrado")), Json({{"acoplado", true}, {"abierto", true}}));
    auto estado = valor(a->llamar("chat_estado"));
    EXPECT_EQ(estado["cargados"], Json::array({"discord"}));
    // The key is never shown to pages, only whether there is one.
    EXPECT_EQ(estado["ajustes"]["silenciados"], Json::array({"steam"}));
    // The file has no key, so the page gets false, never null or the key itself.
    EXPECT_EQ(estado["ajustes"]["ts_clave"], Json(false));
}

TEST_F(Chats, cambiar_guarda_los_tres_ajustes_y_rechaza_uno_que_falte) {
    arrancar();
    // The arguments come in the page's camel case and are stored under the file's names with
    // underscores, which is why both spellings appear in this test.
    auto r = a->llamar("chat_cambiar", {{"mantenerAlCerrar", false}, {"abrirAlIniciar", true}, {"teamspeak", false}});
    ASSERT_TRUE(r.exito) << r.error;
    auto guardado = nucleo::json::analizar(apoyo::leer(ruta_chat()));
    ASSERT_TRUE(guardado);
    EXPECT_EQ((*guardado)["mantener_al_cerrar"], Json(false));
    EXPECT_EQ((*guardado)["abrir_al_iniciar"], Json(true));
    EXPECT_EQ((*guardado)["teamspeak"], Json(false));
    EXPECT_EQ(oidos.de("chat_ajustes").back()["abrir_al_iniciar"], Json(true));

    // A missing setting changes nothing.
    r = a->llamar("chat_cambiar", {{"mantenerAlCerrar", true}, {"abrirAlIniciar", false}});
    // The two settings that did arrive are not applied on their own: mantener_al_cerrar keeps the
    // false saved above, although the refused call said true.
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(valor(a->llamar("chat_estado"))["ajustes"]["mantener_al_cerrar"], Json(false));
}

// The minimum width follows the monitor: 1124 on both the 1280 and the 1920 wide ones, but 980 on
// the one that is 1000 wide, where 1124 would not fit. A maximised window gets 1130 whatever the
// monitor, here one of 1000.
TEST_F(Chats, ancho_minimo_de_main_segun_el_monitor) {
    struct Caso {
        std::int32_t ancho_monitor;
        bool maximizada;
        int esperado;
    } casos[] = {{1280, false, 1124}, {1000, false, 980}, {1920, false, 1124}, {1000, true, 1130}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ancho_monitor);
        // The monitor is changed before the application starts, so the main window is made on it.
        monitores->fijar({MonitoresFalsos::monitor(0, 0, c.ancho_monitor, 800, 1.0, 0, true)});
        arrancar();
        if (c.maximizada) {
            // Maximised before docking, since chat_acoplar is the step whose minimum width is
            // checked.
            ASSERT_TRUE(a->shell->operar_ventana("main", "toggle_maximize", Json::object()));
        }
        ASSERT_TRUE(a->llamar("chat_acoplar", {{"acoplado", true}}).exito);
        EXPECT_EQ(a->shell->ventana("main")->config.ancho_minimo, c.esperado);
        a.reset();
    }
}

// The setting decides what the close button does. Kept, the window is hidden, the service stays
// loaded and nothing is announced; not kept, the window and its views go and one empty list is
// announced.
TEST_F(Chats, cerrar_la_ventana_de_chats_la_esconde_o_la_cierra_segun_ajustes) {
    for (bool mantener : {true, false}) {
        SCOPED_TRACE(mantener);
        // The doubled braces are literal ones for fmt, and a bool is written as true or false,
        // which is also how JSON spells it.
        escribir_chat(fmt::format(R"({{"acoplado": false, "mantener_al_cerrar": {}}})", mantener));
        arrancar();
        ASSERT_TRUE(abrir("discord").exito);
        // Opening has already announced Discord as loaded; without clearing, neither of the two
        // checks on "chat_cargados" could hold.
        oidos.eventos.clear();
        ASSERT_TRUE(a->shell->operar_ventana("chats", "close", Json::object()));
        if (mantener) {
            ASSERT_TRUE(a->shell->ventana("chats"));
            EXPECT_FALSE(a->shell->ventana("chats")->visible);
            EXPECT_TRUE(a->shell->vista("chat-discord"));
            EXPECT_TRUE(oidos.de("chat_cargados").empty());
        } else {
            EXPECT_FALSE(a->shell->existe_ventana("chats"));
            EXPECT_FALSE(a->shell->vista("chat-discord"));
            EXPECT_EQ(oidos.de("chat_cargados"), std::vector<Json>{Json::array()});
        }
        a.reset();
    }
}

// Disconnecting removes the services and hides the window but does not destroy it: the backdrop
// view is still there, ready for the next opening.
TEST_F(Chats, desconectar_todo_cierra_los_servicios_y_esconde_la_ventana) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(abrir("teamspeak").exito);
    ASSERT_TRUE(a->llamar("chat_desconectar_todo").exito);
    EXPECT_EQ(a->aplicacion->chats().abiertos(), std::vector<std::string>{});
    EXPECT_FALSE(a->shell->ventana("chats")->visible);
    EXPECT_TRUE(a->shell->vista("chats-fondo"));
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array());
}

// Opening a service makes it the active one, so on reconnecting the one that was in use goes last:
// Steam is first in the list given, yet Discord is opened before it.
TEST_F(Chats, reconexion_abre_el_activo_el_ultimo) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    auto& chats = a->aplicacion->chats();
    nucleo::MarcaHiloInterfaz marca;  // the return from potato mode runs this on the event loop
    chats.dejar_pendientes({"steam", "discord"}, "steam");
    a->aplicacion->vecindario().chats->reconectar_chats(true);
    EXPECT_EQ(oidos.de("chat_activo"), (std::vector<Json>{Json("discord"), Json("steam")}));
    EXPECT_EQ(chats.servicio_activo(), "steam");
    ASSERT_TRUE(a->shell->ventana("chats"));
    EXPECT_FALSE(a->shell->ventana("chats")->visible) << "reconnected in the background";
    EXPECT_FALSE(a->shell->ventana("main")->visible) << "main was hidden before and stays so";

    // Emptied by the first reconnection; and nothing happens when the setting says no.
    oidos.eventos.clear();
    // The list was used up by the first call, so this one opens nothing even with true. The next
    // pair checks the other reason, a full list with false, and one empty event list answers for
    // both.
    chats.reconectar(true);
    chats.dejar_pendientes({"teamspeak"}, "teamspeak");
    chats.reconectar(false);
    EXPECT_TRUE(oidos.de("chat_activo").empty());
}

// A service's page is a web site, so its view gets no start-up script, hears no events, and a
// command called from it is not carried out. The application's own pages, TeamSpeak and the bar,
// do get them.
TEST_F(Chats, las_paginas_de_servicios_no_tienen_puente_ni_eventos_ni_salida_local) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(abrir("teamspeak").exito);

    auto discord = vista("chat-discord");
    EXPECT_TRUE(discord.guion_inicial.empty());
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(discord.eventos.empty()) << "heard " << discord.eventos.front().first;
    EXPECT_FALSE(a->shell->llamar(**a, "chat-discord", R"({"cmd":"chat_cerrar_panel","args":{}})"));

    // The application's own TeamSpeak page and the bar do have both.
    auto ts = vista("chat-teamspeak");
    EXPECT_NE(ts.guion_inicial.find("window.__VISTA__ = \"teamspeak\""), std::string::npos);
    EXPECT_FALSE(ts.eventos.empty());
    EXPECT_NE(vista("chats-barra").guion_inicial.find("\"barra-chats\""), std::string::npos);
    // The third argument is the view the command comes from: the same command that was turned away
    // from the Discord view is answered for the bar.
    auto r = a->llamar("chat_cerrar_panel", Json::object(), "chats-barra");
    EXPECT_TRUE(r.exito) << r.error;

    struct Caso {
        const char* url;
        bool va;
    } casos[] = {
        {"https://discord.com/channels/1", true},
        {"https://cdn.discordapp.com/x.png", true},
        {"about:blank", true},
        {"http://127.0.0.1:8080/", false},
        {"http://127.1.2.3/", false},
        {"http://localhost/", false},
        {"http://LOCALHOST./", false},
        {"http://x.localhost/", false},
        {"http://[::1]:80/", false},
        {"http://user@localhost/", false},
        {"file:///etc/passwd", false},
        {"kestrun://localhost/index.html", false},
        {"ipc://localhost/", false},
        {"asset://localhost/x", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        // The rule is checked by itself and again through the view, which shows that the view
        // really asks it. The local names are tried in several spellings: capitals, a final dot, a
        // subdomain, a user part, another loopback number and the IPv6 form.
        EXPECT_EQ(chats::navegacion_permitida(c.url), c.va);
        EXPECT_EQ(a->shell->navegar_vista("chat-discord", c.url), c.va);
    }

    // A page's new window never opens: web addresses go to the browser, others nowhere.
    EXPECT_FALSE(a->shell->navegar_vista("chat-discord", "https://example.org/invitacion", true));
    // Both attempts are refused as new windows, so the return value does not tell them apart: the
    // list of addresses handed to the browser does.
    EXPECT_FALSE(a->shell->navegar_vista("chat-discord", "mailto:a@b.c", true));
    EXPECT_EQ(a->shell->direcciones, std::vector<std::string>{"https://example.org/invitacion"});
}

// Accepted links need an http or https scheme in any case, the two slashes and a host. Spaces and
// line breaks are refused too, so what reaches the browser is a single address.
TEST_F(Chats, enlaces_de_un_chat_solo_http_al_navegador) {
    arrancar();
    struct Caso {
        const char* url;
        bool va;
    } casos[] = {
        {"https://example.org/a?b=c", true},
        {"HTTP://example.org", true},
        {"mailto:a@b.c", false},
        {"https://", false},
        {"http:example.org", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--x", false},
        {"", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        auto r = a->llamar("chat_abrir_enlace", {{"url", c.url}});
        EXPECT_EQ(r.exito, c.va) << r.error;
        if (!c.va) {
            EXPECT_EQ(r.error, "Enlace no permitido");
        }
    }
    // The accepted addresses are handed over as they came, the capital letters of the scheme
    // included, and the refused ones leave no trace.
    EXPECT_EQ(a->shell->direcciones, (std::vector<std::string>{"https://example.org/a?b=c", "HTTP://example.org"}));
}

// Docking does not reload by hand: the service that was open turns up in the other window, the
// setting is saved and the pages are told. Going back hides the chats window instead of destroying
// it.
TEST_F(Chats, acoplar_y_desacoplar_llevan_los_servicios_de_una_ventana_a_otra) {
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_EQ(vista("chat-discord").ventana, "main");
    ASSERT_TRUE(a->llamar("chat_acoplar", {{"acoplado", false}}).exito);
    EXPECT_EQ(vista("chat-discord").ventana, "chats");
    EXPECT_EQ(vista("chats-barra").ventana, "chats");
    EXPECT_TRUE(a->shell->ventana("chats")->visible);
    EXPECT_FALSE(a->aplicacion->chats().leer_ajustes().acoplado);
    EXPECT_EQ(oidos.de("chat_acoplado").back(), Json(false));

    ASSERT_TRUE(a->llamar("chat_acoplar", {{"acoplado", true}}).exito);
    EXPECT_EQ(vista("chat-discord").ventana, "main");
    // No area has been reported in this test, so the moved view has nowhere to be shown yet.
    EXPECT_FALSE(vista("chat-discord").visible) << "the docked panel opens with the front end's chat page";
    EXPECT_FALSE(a->shell->ventana("chats")->visible);
}

TEST_F(Chats, silenciados_abren_sin_sonido) {
    escribir_chat(R"({"acoplado": false, "silenciados": ["steam"]})");
    arrancar();
    ASSERT_TRUE(abrir("steam").exito);
    ASSERT_TRUE(abrir("discord").exito);
    // Muted as soon as it is made, without a command; Discord, which is not in the list, shows
    // that the setting is taken per service.
    EXPECT_TRUE(vista("chat-steam").silenciada);
    EXPECT_FALSE(vista("chat-discord").silenciada);
}

TEST_F(Chats, cerrar_un_servicio_lo_descarga_y_anuncia_los_que_quedan) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(abrir("steam").exito);
    auto r = a->llamar("chat_cerrar", Json{{"servicio", "discord"}});
    ASSERT_TRUE(r.exito) << r.error;
    // Success without a value is the JSON word null, not an empty text.
    EXPECT_EQ(r.json, "null");
    EXPECT_FALSE(a->shell->vista("chat-discord"));
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"steam"}));
    EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "steam") << "the active service stays";
    // One that is not loaded still tells the pages what is.
    const auto antes = oidos.de("chat_cargados").size();
    ASSERT_TRUE(a->llamar("chat_cerrar", Json{{"servicio", "discord"}}).exito);
    // The new announcement is identical to the one before, so only the count shows that it was
    // made.
    EXPECT_EQ(oidos.de("chat_cargados").size(), antes + 1);
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"steam"}));
    // A missing service is an error and does not mean all of them.
    EXPECT_FALSE(a->llamar("chat_cerrar", Json::object()).exito);
}

TEST_F(Chats, silenciar_guarda_la_lista_y_calla_la_vista_abierta) {
    escribir_chat(R"({"acoplado": false, "silenciados": ["steam"]})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    // Sent twice to show that muting again does not add a second entry.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(a->llamar("chat_silenciar", Json{{"servicio", "discord"}, {"silencio", true}}).exito);
    EXPECT_TRUE(vista("chat-discord").silenciada);
    auto estado = valor(a->llamar("chat_estado"));
    // The service already muted in the file keeps its place, and the new one is added after it.
    EXPECT_EQ(estado["ajustes"]["silenciados"], Json::array({"steam", "discord"})) << "once, at the end";
    EXPECT_EQ(oidos.de("chat_ajustes").back()["silenciados"], Json::array({"steam", "discord"}));
    ASSERT_TRUE(a->llamar("chat_silenciar", Json{{"servicio", "discord"}, {"silencio", false}}).exito);
    EXPECT_FALSE(vista("chat-discord").silenciada);
    // Turning the sound on removes this service alone; Steam stays muted.
    EXPECT_EQ(valor(a->llamar("chat_estado"))["ajustes"]["silenciados"], Json::array({"steam"}));
    EXPECT_FALSE(a->llamar("chat_silenciar", Json{{"servicio", "discord"}, {"silencio", "no"}}).exito);
}

// The TeamSpeak commands through the real start-up, with the client's ClientQuery on loopback.
TEST_F(Chats, teamspeak_por_sus_comandos) {
    apoyo::TeamSpeakFalso::Estado e;
    e.claves = {"CLAVE"};
    e.usuarios = {{"Luis", "2", true, false}};
    apoyo::TeamSpeakFalso ts(e);
    // The fake client listens on a port of its own, and the application learns of it from the
    // environment, so this comes before the start.
    maquina.variable("KESTRUN_TS_PUERTO", std::to_string(ts.puerto()));
    arrancar();
    // Before ts_iniciar there is no state at all, which is null and differs from the "desactivado"
    // reported at the end.
    EXPECT_TRUE(valor(a->llamar("ts_estado")).is_null());
    EXPECT_EQ(a->llamar("ts_enviar", Json{{"texto", "hola"}}).error, "TeamSpeak no está conectado");

    auto r = a->llamar("ts_iniciar", Json{{"clave", "  CLAVE  "}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    // The command answers before the link is up, so the connection is known from the first event
    // and not from its result.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !oidos.de("teamspeak").empty(); }));
    auto estado = valor(a->llamar("ts_estado"));
    // The command and the event must carry the same state, as a page may learn it by either way.
    EXPECT_EQ(estado, oidos.de("teamspeak").back());
    // The key was given with spaces around it and the fake knows it without them, so being
    // connected shows that they do not matter.
    EXPECT_EQ(estado["estado"], "conectado");
    EXPECT_EQ(estado["usuarios"][0]["nombre"], "Ana");
    ASSERT_TRUE(a->llamar("ts_micro", Json{{"silenciado", true}}).exito);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return oidos.de("teamspeak").back()["micro_silenciado"] == true; }));
    ASSERT_TRUE(a->llamar("ts_cascos", Json{{"silenciados", true}}).exito);
    // The microphone was checked by the event that comes back; the headphones are checked in the
    // fake client itself, where the order has to arrive.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return ts.estado().cascos; }));
    auto enviado = a->llamar("ts_enviar", Json{{"texto", "buenas"}});
    ASSERT_TRUE(enviado.exito) << enviado.error;
    EXPECT_FALSE(a->llamar("ts_micro", Json::object()).exito);

    // Switched off in the chat options: the link ends and the pages are told.
    ASSERT_TRUE(a->llamar("chat_cambiar", Json{{"mantenerAlCerrar", true}, {"abrirAlIniciar", false}, {"teamspeak", false}}).exito);
    // No waiting here: the state is announced by the time the command that switches it off has
    // answered.
    EXPECT_EQ(oidos.de("teamspeak").back()["estado"], "desactivado");
    EXPECT_EQ(a->llamar("ts_micro", Json{{"silenciado", false}}).error, "TeamSpeak no está conectado");
}

// Signing out clears the stored data of the service's origins. With the service's view open it
// goes through that view, which is first taken to a blank page; without one it goes through
// "main", which is not navigated.
TEST_F(Chats, cerrar_sesion_borra_los_origenes_del_servicio) {
    arrancar();
    // TeamSpeak keeps no web sign-in, and an unknown id is refused the same way: nothing is touched.
    for (const char* s : {"teamspeak", "twitch"})
        EXPECT_EQ(a->llamar("chat_cerrar_sesion", Json{{"servicio", s}}).error, "Servicio desconocido") << s;
    // Checked before any valid call, so an entry here could only come from the two refused ones.
    EXPECT_TRUE(a->shell->origenes_borrados.empty());

    // Steam without its view: its five origins through the main window, nothing navigated.
    const auto dormido = maquina.reloj().dormido();
    auto r = a->llamar("chat_cerrar_sesion", Json{{"servicio", "steam"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "null");
    const std::vector<std::pair<std::string, std::string>> steam = {
        {"main", "https://steamcommunity.com"}, {"main", "https://store.steampowered.com"},
        {"main", "https://login.steampowered.com"}, {"main", "https://help.steampowered.com"},
        {"main", "https://checkout.steampowered.com"}};
    // The list is compared whole, so the order of the origins and the view each one went through
    // are checked as well.
    EXPECT_EQ(a->shell->origenes_borrados, steam);
    // With no view to blank there is no pause: the clock's total of time slept has not moved.
    EXPECT_EQ(maquina.reloj().dormido(), dormido);

    // Discord with its view open: blank, 400 ms, its two origins through that view, its page again.
    a->shell->origenes_borrados.clear();
    ASSERT_TRUE(abrir("discord").exito);
    r = a->llamar("chat_cerrar_sesion", Json{{"servicio", "discord"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(a->shell->origenes_borrados,
              (std::vector<std::pair<std::string, std::string>>{{"chat-discord", "https://discord.com"},
                                                                {"chat-discord", "https://www.discord.com"}}));
    // The difference from the total noted at the start is the pause alone, since the Steam part
    // added nothing.
    EXPECT_EQ(maquina.reloj().dormido() - dormido, std::chrono::milliseconds(400));
    // The blank page comes first so that the service's page is not running while its data is
    // cleared, and the page is loaded again at the end.
    EXPECT_EQ(vista("chat-discord").navegaciones, (std::vector<std::string>{"about:blank", "https://discord.com/app"}));

    // A clearing that fails stops there and leaves the view blank.
    a->shell->origenes_borrados.clear();
    a->shell->fallo_borrado = "sin datos";
    EXPECT_EQ(a->llamar("chat_cerrar_sesion", Json{{"servicio", "discord"}}).error, "sin datos");
    // One entry where Discord has two origins: the second is not tried after the first has failed.
    EXPECT_EQ(a->shell->origenes_borrados.size(), 1u);
    // The page is not loaded again over data that has been cleared only in part.
    EXPECT_EQ(vista("chat-discord").url, "about:blank");
}

// The service's page kept elsewhere (the environment points it there): its own origin, port
// included, is cleared after the service's, and the page comes back from there.
TEST_F(Chats, cerrar_sesion_borra_tambien_el_origen_de_su_pagina) {
    // Set before the start, with capitals in the host, a port and a query, to show what is kept of
    // each: the origin cleared has the host in lower case and the port but no path, while the page
    // is loaded exactly as written.
    maquina.variable("KESTRUN_DIRECCION_DISCORD", "https://PTB.discord.com:8443/Canal/discord?x=1");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    auto r = a->llamar("chat_cerrar_sesion", Json{{"servicio", "discord"}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(a->shell->origenes_borrados,
              (std::vector<std::pair<std::string, std::string>>{{"chat-discord", "https://discord.com"},
                                                                {"chat-discord", "https://www.discord.com"},
                                                                {"chat-discord", "https://ptb.discord.com:8443"}}));
    EXPECT_EQ(vista("chat-discord").navegaciones.back(), "https://PTB.discord.com:8443/Canal/discord?x=1");
}

// An origin is the scheme and host in lower case plus the port if one is written, even the usual
// 80. The user part, path, query and fragment are dropped. Without a scheme or a host the result
// is empty, so such an address adds nothing to clear.
TEST(OrigenDe, esquema_y_anfitrion_con_su_puerto) {
    const std::pair<const char*, const char*> casos[] = {
        {"https://discord.com/app", "https://discord.com"},
        {"HTTP://User@Example.ORG:8080/a?b#c", "http://example.org:8080"},
        {"http://[::1]:80/x", "http://[::1]:80"},
        {"https://steamcommunity.com", "https://steamcommunity.com"},
        {"about:blank", ""},
        {"https:///sin-anfitrion", ""},
        {"://nada", ""},
        {"discord.com", ""},
    };
    for (auto [url, origen] : casos) EXPECT_EQ(chats::origen_de(url), origen) << url;
}

TEST_F(Chats, cerrar_sesion_sin_pagina_alguna) {
    // Made without arrancar, so there is not even a "main" window. Signing out falls back on that
    // window when the service has no view, and with neither it has to answer with an error.
    a.emplace();
    // No window at all: straight to the dispatcher, the test's thread running the main loop's queue.
    auto r = std::async(std::launch::async, [&] { return a->despachar("chat_cerrar_sesion", Json{{"servicio", "discord"}}); });
    while (r.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) a->shell->procesar_pendientes();
    // The loop above has already seen the result ready, so get() does not block while work is
    // still queued for this thread.
    EXPECT_EQ(r.get().error, "Sin página");
}

// Asking again for a window that exists brings it back instead of making a second one: it is no
// longer minimised and has the focus.
TEST_F(Chats, opciones_del_chat_en_su_ventana_sin_marco) {
    arrancar();
    auto r = a->llamar("abrir_opciones_chat");
    ASSERT_TRUE(r.exito) << r.error;
    auto v = a->shell->ventana("opciones-chat");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->config.vista, "opciones-chats");
    EXPECT_EQ(v->config.titulo, "Opciones del chat · Vornelle Kestrun");
    EXPECT_EQ(v->config.ancho, 1000);
    EXPECT_EQ(v->config.alto, 600);
    EXPECT_EQ(v->config.ancho_minimo, 860);
    EXPECT_EQ(v->config.alto_minimo, 480);
    EXPECT_FALSE(v->config.decorada);
    // Minimised, it comes back to the front.
    ASSERT_TRUE(a->shell->operar_ventana("opciones-chat", "minimize", Json::object()));
    ASSERT_TRUE(a->llamar("abrir_opciones_chat").exito);
    EXPECT_FALSE(a->shell->ventana("opciones-chat")->minimizada);
    EXPECT_TRUE(a->shell->ventana("opciones-chat")->enfocada);
}

TEST(VentanaChatDirecto, en_el_monitor_capturado_o_el_de_0_0) {
    using M = MonitoresFalsos;
    // Three monitors side by side: one left of the origin, with negative positions, one at 0,0
    // with a scale of 2, and one to its right. The scale makes pixels and logical units differ on
    // the middle one.
    const std::vector<plataforma::Monitor> lista = {M::monitor(-1280, 0, 1280, 1024, 1.0, 0, false),
                                                    M::monitor(0, 0, 2560, 1440, 2.0, 0, true),
                                                    M::monitor(2560, 0, 1920, 1080, 1.0, 0, false)};
    // The monitor is found by a key made from its whole area. A key that matches none, or 0, gives
    // the monitor at 0,0, and with no monitors at all there is no answer.
    EXPECT_EQ(chats::monitor_del_chat(lista, replay::clave_monitor({2560, 0, 1920, 1080}))->area.x, 2560);
    EXPECT_EQ(chats::monitor_del_chat(lista, replay::clave_monitor({-1280, 0, 1280, 1024}))->area.x, -1280);
    EXPECT_EQ(chats::monitor_del_chat(lista, replay::clave_monitor({5000, 0, 10, 10}))->area.x, 0) << "gone: the one at 0,0";
    EXPECT_EQ(chats::monitor_del_chat(lista, 0)->area.x, 0);
    EXPECT_FALSE(chats::monitor_del_chat({}, 0));

    // The window is the chat box, an overlay, at its place on the monitor in logical units.
    replay::ajustes::Chat caja;
    // The box is in fractions of the monitor. On the middle one, 0.5 of 2560 is 1280 pixels, which
    // at a scale of 2 is 640; in the same way y is 0.25 × 1440 / 2 = 180, the width 0.3 × 2560 / 2
    // = 384 and the height 0.5 × 1440 / 2 = 360.
    caja.x = 0.5f;
    caja.y = 0.25f;
    caja.ancho = 0.3f;
    caja.alto = 0.5f;
    const auto c = chats::ventana_directo(lista[1], caja);
    EXPECT_EQ(c.etiqueta, "replay-chat");
    EXPECT_EQ(c.vista, "chat-directo");
    EXPECT_EQ(c.titulo, "Vornelle Kestrun · Chat");
    EXPECT_TRUE(c.superpuesta);
    EXPECT_FALSE(c.decorada);
    EXPECT_EQ(c.x, 640);
    EXPECT_EQ(c.y, 180);
    EXPECT_EQ(c.ancho, 384) << "logical units";
    EXPECT_EQ(c.alto, 360);
    const auto izquierda = chats::ventana_directo(lista[0], caja);
    // The monitor's own position is added: -1280 + 0.5 × 1280 = -640.
    EXPECT_EQ(izquierda.x, -640);
    EXPECT_EQ(izquierda.ancho, 384);
    // A box that runs off the monitor is cut at its edge, never placed off it.
    caja.x = 0.9f;
    caja.ancho = 0.5f;
    // NaN is neither below nor above any limit, so comparing it with the edges would not correct
    // it; it has to be replaced by the default.
    caja.y = std::numeric_limits<float>::quiet_NaN();
    const auto borde = chats::ventana_directo(lista[2], caja);
    // 0.9 of 1920 is 1728, counted from the monitor's left edge at 2560. That leaves 1920 - 1728 =
    // 192 units, so the width is cut to this and not the 960 that was asked for.
    EXPECT_EQ(borde.x, 2560 + 1728);
    EXPECT_EQ(borde.ancho, 192);
    // This is 0.35 of the monitor's 1080, used in place of the value that is not a number.
    EXPECT_EQ(borde.y, 378) << "the default place";
}

// The window exists while two things hold: the scenes ask for the chat on screen, and a game is
// open. The test turns each of them off in turn and waits for the window to go.
TEST_F(Chats, la_ventana_del_chat_en_directo_sigue_al_ajuste_de_las_escenas) {
    monitores->fijar({MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true),
                      MonitoresFalsos::monitor(1920, 0, 1280, 720, 1.0, 0, false)});
    arrancar();
    (*a)->grabador().monitor_reclamado = replay::clave_monitor({1920, 0, 1280, 720});
    // Starts from the default scenes and changes a few fields, so the command gets a complete
    // object and the chat's size stays the default one.
    Json escenas = Json(replay::ajustes::Escenas{});
    escenas["version"] = 2;
    escenas["chat"]["en_pantalla"] = true;
    ASSERT_TRUE(a->llamar("replay_directo_escenas", {{"escenas", escenas}}).exito);
    // No game runs: the chat would only cover the program's own window, and none is made.
    a->shell->procesar_pendientes();
    EXPECT_FALSE(a->shell->ventana("replay-chat").has_value());
    // A game starts: the recorder's control thread (not running in this headless application;
    // the real program's walk goes through it) marks it and synchronises the connections.
    const auto juego = [&](bool abierto) {
        (*a)->grabador().juego_abierto = abierto;
        // The flag is set before synchronising, because that call acts on the recorder's state as
        // it finds it.
        replay::sincronizar_conexiones((*a)->grabador());
    };
    juego(true);
    escenas["chat"]["x"] = 0.5;  // a second change while the first window is on its way
    ASSERT_TRUE(a->llamar("replay_directo_escenas", {{"escenas", escenas}}).exito);
    auto hecha = [&] {
        // Windows are made by work queued for this thread, so the condition has to run the queue
        // itself; waiting without it would never see the window.
        a->shell->procesar_pendientes();
        return a->shell->ventana("replay-chat").has_value();
    };
    ASSERT_TRUE(apoyo::esperar_hasta(hecha));
    // Read once it exists, as a copy: the later checks ask the shell again instead of using this
    // one.
    auto v = *a->shell->ventana("replay-chat");
    EXPECT_TRUE(v.config.superpuesta);
    // The claimed monitor is the second one, 720 high, and 0.4 × 720 = 288; on the first the
    // height would have been 432.
    EXPECT_EQ(v.config.alto, 288) << "the box's height: 0.4 of the monitor";
    EXPECT_EQ(v.config.vista, "chat-directo");
    auto ventanas = a->shell->ventanas();
    // Two requests were made before the window appeared, the game's and the scenes' change, and
    // they must end in a single window.
    EXPECT_EQ(std::count(ventanas.begin(), ventanas.end(), "replay-chat"), 1);
    // The box moved in the scenes: the window follows it.
    escenas["chat"]["x"] = 0.25;
    ASSERT_TRUE(a->llamar("replay_directo_escenas", {{"escenas", escenas}}).exito);
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        a->shell->procesar_pendientes();
        // The second monitor starts at 1920 and is 1280 wide, so 0.25 puts the window 320 units
        // into it. Polled, because the move is queued too.
        return a->shell->ventana("replay-chat")->x == 1920 + 320;
    }));

    // The game ends: the window goes; the next game brings it back.
    juego(false);
    // Nothing in the scenes has changed here, so the window goes because of the game alone.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        a->shell->procesar_pendientes();
        return !a->shell->ventana("replay-chat").has_value();
    }));
    juego(true);
    // No new scenes are sent: the setting is remembered while no game is open and is enough to
    // make the window again.
    ASSERT_TRUE(apoyo::esperar_hasta(hecha));

    // The game is still open this time, so the window goes because of the setting alone.
    escenas["chat"]["en_pantalla"] = false;
    ASSERT_TRUE(a->llamar("replay_directo_escenas", {{"escenas", escenas}}).exito);
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        a->shell->procesar_pendientes();
        return !a->shell->ventana("replay-chat").has_value();
    }));
}

}  // namespace
