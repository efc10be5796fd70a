// The chat windows on the headless shell, driven through the real application and its commands:
// where the bar and the service views go, which service opens, what is shown when, the window's
// close, the reconnection after a game, the service pages' filters and chat.json.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "app/chats.hpp"
#include "app/ventana_principal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"

namespace {

namespace fs = std::filesystem;
using app::chats::Zona;
using plataforma::prueba::MonitoresFalsos;

struct Oidos {
    std::mutex m;
    std::vector<std::pair<std::string, Json>> eventos;
    std::vector<Json> de(const std::string& nombre) {
        std::lock_guard g(m);
        std::vector<Json> r;
        for (const auto& [n, c] : eventos)
            if (n == nombre) r.push_back(c);
        return r;
    }
};

class Chats : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    plataforma::prueba::ProteccionInstalada proteccion{std::make_shared<plataforma::prueba::ProteccionFalsa>()};
    std::shared_ptr<MonitoresFalsos> monitores = std::make_shared<MonitoresFalsos>();
    std::optional<apoyo::AplicacionPrueba> a;
    Oidos oidos;
    std::optional<nucleo::Suscripcion> sub;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        idioma::poner_idioma("es");  // the sentences are checked in their source language
        fs::create_directories(*nucleo::carpeta_datos());
        monitores->fijar({MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
    }
    void TearDown() override {
        sub.reset();
        a.reset();
        plataforma::fijar_monitores(nullptr);
        idioma::poner_idioma(idioma_antes);
    }

    fs::path ruta_chat() { return *nucleo::ruta_datos("chat.json"); }
    void escribir_chat(const std::string& texto) {
        std::ofstream(ruta_chat(), std::ios::binary) << texto;
    }
    // The application with window "main" at 1400 × 860.
    void arrancar() {
        sub.reset();
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        // The application's own events: the subscription is made where its context is set.
        sub.emplace([this](const std::string& n, const Json& c) {
            std::lock_guard g(oidos.m);
            oidos.eventos.emplace_back(n, c);
        });
        ASSERT_TRUE((*a)->crear_ventana(app::ventana::config_principal()));
    }
    app::ShellSinVentana::Vista vista(const std::string& etiqueta) {
        auto v = a->shell->vista(etiqueta);
        EXPECT_TRUE(v) << etiqueta;
        return v.value_or(app::ShellSinVentana::Vista{});
    }
    puente::Respuesta abrir(const std::string& servicio, std::optional<bool> conectar = std::nullopt) {
        Json args{{"servicio", servicio}};
        if (conectar) args["conectar"] = *conectar;
        return a->llamar("abrir_chats", args);
    }
};

void esperar_rectangulo(const app::ShellSinVentana::Vista& v, double x, double y, double ancho, double alto) {
    EXPECT_DOUBLE_EQ(v.config.x, x) << v.config.etiqueta;
    EXPECT_DOUBLE_EQ(v.config.y, y) << v.config.etiqueta;
    EXPECT_DOUBLE_EQ(v.config.ancho, ancho) << v.config.etiqueta;
    EXPECT_DOUBLE_EQ(v.config.alto, alto) << v.config.etiqueta;
}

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

    EXPECT_EQ(oidos.de("chat_activo"), std::vector<Json>{Json("discord")});
    EXPECT_EQ(oidos.de("chat_cargados").back(), Json::array({"discord"}));
    auto leido = nucleo::json::analizar(apoyo::leer(ruta_chat()));
    ASSERT_TRUE(leido);
    EXPECT_EQ((*leido)["ultimo_servicio"], "discord");

    // The window resized by the user: everything follows.
    ASSERT_TRUE(a->shell->operar_ventana("chats", "set_size", {{"width", 800}, {"height", 600}, {"logical", true}}));
    a->shell->procesar_pendientes();
    esperar_rectangulo(vista("chat-discord"), 5, 46, 790, 549);
    esperar_rectangulo(vista("chats-barra"), 0, 0, 800, 46);
}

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
        fs::remove(ruta_chat());
        if (c.archivo) escribir_chat(c.archivo);
        arrancar();
        auto r = abrir(c.pedido);
        if (!c.esperado) {
            EXPECT_EQ(r.error, "Servicio desconocido");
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

// The sidebar sends `servicio: null` (and the disconnect button leaves it null with `conectar`
// false): both open the service used last, as an empty name does.
TEST_F(Chats, servicio_nulo_u_omitido_abre_el_ultimo_y_un_tipo_erroneo_se_rechaza) {
    escribir_chat(R"({"acoplado": false, "ultimo_servicio": "steam"})");
    arrancar();
    auto r = a->llamar("abrir_chats", Json{{"servicio", nullptr}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(a->shell->vista("chat-steam"));
    EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "steam");
    r = a->llamar("abrir_chats", Json::object());
    EXPECT_TRUE(r.exito) << r.error;
    r = a->llamar("abrir_chats", Json{{"servicio", nullptr}, {"conectar", false}});
    EXPECT_TRUE(r.exito) << r.error;
    EXPECT_EQ(a->error("abrir_chats", Json{{"servicio", 3}}),
              "invalid args `servicio` for command `abrir_chats`: invalid type: integer `3`, expected a string");
}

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
    fs::remove(ruta_chat());
    ASSERT_TRUE(abrir("steam").exito);
    EXPECT_FALSE(fs::exists(ruta_chat()));
    ASSERT_TRUE(abrir("discord").exito);
    EXPECT_TRUE(fs::exists(ruta_chat()));
}

TEST_F(Chats, acoplado_sin_zona_coloca_a_244_pero_no_muestra_nada) {
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    auto barra = vista("chats-barra");
    EXPECT_EQ(barra.ventana, "main");
    esperar_rectangulo(barra, 244, 0, 1400 - 244, 46);
    esperar_rectangulo(vista("chat-discord"), 244, 46, 1400 - 244, 860 - 46);
    EXPECT_FALSE(barra.visible);
    EXPECT_FALSE(vista("chat-discord").visible);
    EXPECT_FALSE(a->shell->existe_ventana("chats"));
    EXPECT_EQ(oidos.de("chat_panel").back(), Json({{"abierto", true}}));

    // The front end reports its area: the views go there and are shown.
    ASSERT_TRUE(a->llamar("chat_zona", {{"x", 300}, {"y", 60}, {"ancho", 1000}, {"alto", 700}}).exito);
    esperar_rectangulo(vista("chats-barra"), 300, 60, 1000, 46);
    esperar_rectangulo(vista("chat-discord"), 300, 106, 1000, 654);
    EXPECT_TRUE(vista("chats-barra").visible);
    EXPECT_TRUE(vista("chat-discord").visible);

    // Covered by a dialog, then uncovered.
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", true}}).exito);
    EXPECT_FALSE(vista("chat-discord").visible);
    EXPECT_FALSE(vista("chats-barra").visible);
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", false}}).exito);
    EXPECT_TRUE(vista("chat-discord").visible);

    // "main" resized since the area was reported: nothing is shown until the front end reports again.
    ASSERT_TRUE(a->shell->operar_ventana("main", "set_size", {{"width", 1500}, {"height", 900}, {"logical", true}}));
    a->shell->procesar_pendientes();
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", false}}).exito);
    EXPECT_FALSE(vista("chat-discord").visible);

    ASSERT_TRUE(a->llamar("chat_cerrar_panel").exito);
    EXPECT_FALSE(vista("chats-barra").visible);
    EXPECT_EQ(oidos.de("chat_panel").back(), Json({{"abierto", false}}));
}

TEST_F(Chats, acoplado_y_tapado_abre_el_servicio_sin_mostrar_nada) {
    arrancar();
    ASSERT_TRUE(a->llamar("chat_zona", {{"x", 244}, {"y", 0}, {"ancho", 1156}, {"alto", 860}}).exito);
    ASSERT_TRUE(a->llamar("chat_tapar", {{"tapado", true}}).exito);
    ASSERT_TRUE(abrir("steam").exito);
    EXPECT_EQ(a->aplicacion->chats().servicio_activo(), "steam");
    EXPECT_FALSE(vista("chats-barra").visible);
    EXPECT_FALSE(vista("chat-steam").visible);
}

TEST_F(Chats, ancho_minimo_de_main_segun_el_monitor) {
    struct Caso {
        std::int32_t ancho_monitor;
        bool maximizada;
        int esperado;
    } casos[] = {{1280, false, 1124}, {1000, false, 980}, {1920, false, 1124}, {1000, true, 1130}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ancho_monitor);
        monitores->fijar({MonitoresFalsos::monitor(0, 0, c.ancho_monitor, 800, 1.0, 0, true)});
        arrancar();
        if (c.maximizada) {
            ASSERT_TRUE(a->shell->operar_ventana("main", "toggle_maximize", Json::object()));
        }
        ASSERT_TRUE(a->llamar("chat_acoplar", {{"acoplado", true}}).exito);
        EXPECT_EQ(a->shell->ventana("main")->config.ancho_minimo, c.esperado);
        a.reset();
    }
    EXPECT_DOUBLE_EQ(app::chats::ancho_minimo_principal(std::nullopt), 1124);
}

TEST_F(Chats, cerrar_la_ventana_de_chats_la_esconde_o_la_cierra_segun_ajustes) {
    for (bool mantener : {true, false}) {
        SCOPED_TRACE(mantener);
        escribir_chat(fmt::format(R"({{"acoplado": false, "mantener_al_cerrar": {}}})", mantener));
        arrancar();
        ASSERT_TRUE(abrir("discord").exito);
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

TEST_F(Chats, reconexion_abre_el_activo_el_ultimo) {
    EXPECT_EQ(app::chats::orden_reconexion({"steam", "discord"}, "steam"),
              (std::vector<std::string>{"discord", "steam"}));
    EXPECT_EQ(app::chats::orden_reconexion({"steam", "teamspeak", "discord"}, "teamspeak"),
              (std::vector<std::string>{"steam", "discord", "teamspeak"}));

    escribir_chat(R"({"acoplado": false})");
    arrancar();
    auto& chats = a->aplicacion->chats();
    nucleo::MarcaHiloInterfaz marca;  // the return from potato mode runs this on the event loop
    chats.dejar_pendientes({"steam", "discord"}, "steam");
    ASSERT_TRUE(a->aplicacion->vecindario().potato.reconectar_chats);
    a->aplicacion->vecindario().potato.reconectar_chats(**a, true);
    EXPECT_EQ(oidos.de("chat_activo"), (std::vector<Json>{Json("discord"), Json("steam")}));
    EXPECT_EQ(chats.servicio_activo(), "steam");
    ASSERT_TRUE(a->shell->ventana("chats"));
    EXPECT_FALSE(a->shell->ventana("chats")->visible) << "reconnected in the background";
    EXPECT_FALSE(a->shell->ventana("main")->visible) << "main was hidden before and stays so";

    // Emptied by the first reconnection; and nothing happens when the setting says no.
    oidos.eventos.clear();
    chats.reconectar(true);
    chats.dejar_pendientes({"teamspeak"}, "teamspeak");
    chats.reconectar(false);
    EXPECT_TRUE(oidos.de("chat_activo").empty());
}

TEST_F(Chats, las_paginas_de_servicios_no_tienen_puente_ni_eventos_ni_salida_local) {
    escribir_chat(R"({"acoplado": false})");
    arrancar();
    ASSERT_TRUE(abrir("discord").exito);
    ASSERT_TRUE(abrir("teamspeak").exito);

    auto discord = vista("chat-discord");
    EXPECT_TRUE(discord.guion_inicial.empty());
    EXPECT_TRUE(discord.eventos.empty()) << "heard " << discord.eventos.front().first;
    EXPECT_FALSE(a->shell->llamar(**a, "chat-discord", R"({"cmd":"chat_cerrar_panel","args":{}})"));

    // The application's own TeamSpeak page and the bar do have both.
    auto ts = vista("chat-teamspeak");
    EXPECT_NE(ts.guion_inicial.find("window.__VISTA__ = \"teamspeak\""), std::string::npos);
    EXPECT_FALSE(ts.eventos.empty());
    EXPECT_NE(vista("chats-barra").guion_inicial.find("\"barra-chats\""), std::string::npos);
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
        EXPECT_EQ(app::chats::navegacion_permitida(c.url), c.va);
        EXPECT_EQ(a->shell->navegar_vista("chat-discord", c.url), c.va);
    }

    // A page's new window never opens: web addresses go to the browser, others nowhere.
    EXPECT_FALSE(a->shell->navegar_vista("chat-discord", "https://example.org/invitacion", true));
    EXPECT_FALSE(a->shell->navegar_vista("chat-discord", "mailto:a@b.c", true));
    EXPECT_EQ(a->shell->direcciones, std::vector<std::string>{"https://example.org/invitacion"});
}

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
    EXPECT_EQ(a->shell->direcciones, (std::vector<std::string>{"https://example.org/a?b=c", "HTTP://example.org"}));
}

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
    EXPECT_FALSE(vista("chat-discord").visible) << "the docked panel opens with the front end's chat page";
    EXPECT_FALSE(a->shell->ventana("chats")->visible);
}

TEST_F(Chats, silenciados_abren_sin_sonido) {
    escribir_chat(R"({"acoplado": false, "silenciados": ["steam"]})");
    arrancar();
    ASSERT_TRUE(abrir("steam").exito);
    ASSERT_TRUE(abrir("discord").exito);
    EXPECT_TRUE(vista("chat-steam").silenciada);
    EXPECT_FALSE(vista("chat-discord").silenciada);
}

// ---- chat.json ----------------------------------------------------------------------------------

TEST_F(Chats, lectura_de_chat_json) {
    arrancar();
    struct Caso {
        const char* texto;
        bool danado;
        bool acoplado;
        std::optional<std::string> ultimo;
    } casos[] = {
        {R"({"acoplado": false})", false, false, std::nullopt},
        {R"({"acoplado": false, "acoplado": true})", true, true, std::nullopt},
        {R"({"otra": 1, "ultimo_servicio": "steam"})", false, true, "steam"},
        {R"({"ts_clave": null, "ultimo_servicio": null})", false, true, std::nullopt},
        {R"({"acoplado": false} x)", true, true, std::nullopt},
        {"{\"acoplado\": false}\n  \t", false, false, std::nullopt},
        {R"([["discord"], true, true, false, false, null, "steam"])", false, false, "steam"},
        {R"({"teamspeak": "si"})", true, true, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto carpeta = ruta_chat().parent_path();
        for (const auto& e : fs::directory_iterator(carpeta))
            if (e.path().filename().string().starts_with("chat.json")) fs::remove(e.path());
        escribir_chat(c.texto);
        app::chats::Chats chats(**a);
        auto aj = chats.leer_ajustes();
        EXPECT_EQ(aj.acoplado, c.acoplado);
        EXPECT_EQ(aj.ultimo_servicio, c.ultimo);
        EXPECT_TRUE(aj.mantener_al_cerrar);
        EXPECT_TRUE(aj.teamspeak);
        EXPECT_FALSE(aj.abrir_al_iniciar);
        EXPECT_FALSE(aj.ts_clave);
        EXPECT_EQ(fs::exists(ruta_chat()), !c.danado) << "a damaged file is set aside";
        if (c.danado) {
            bool apartado = false;
            for (const auto& e : fs::directory_iterator(carpeta))
                apartado |= e.path().filename().string().starts_with("chat.json.dañado-");
            EXPECT_TRUE(apartado);
        }
    }
    nucleo::tomar_danados();
}

TEST_F(Chats, guardar_escribe_en_orden_y_la_clave_sellada_nunca_en_claro) {
    escribir_chat(R"({"desconocida": 1, "acoplado": false})");
    arrancar();
    auto& chats = a->aplicacion->chats();
    auto aj = chats.leer_ajustes();
    aj.ts_clave = "ABCD-clave-secreta";
    aj.silenciados = {"discord"};
    chats.guardar_ajustes(aj);

    std::string texto = apoyo::leer(ruta_chat());
    EXPECT_EQ(texto.find("ABCD-clave-secreta"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("desconocida"), std::string::npos);
    auto j = nucleo::json::analizar(texto);
    ASSERT_TRUE(j);
    std::vector<std::string> claves;
    for (auto it = j->begin(); it != j->end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"silenciados", "teamspeak", "mantener_al_cerrar", "abrir_al_iniciar",
                                                "acoplado", "ts_clave", "ultimo_servicio"}));
    EXPECT_TRUE((*j)["ts_clave"].is_string());
    EXPECT_NE(texto.find("\n  \"teamspeak\": true,\n"), std::string::npos) << texto;

    // Pages learn only that a key is set.
    auto evento = oidos.de("chat_ajustes");
    ASSERT_FALSE(evento.empty());
    EXPECT_EQ(nucleo::json::escribir(evento.back()),
              R"({"silenciados":["discord"],"teamspeak":true,"mantener_al_cerrar":true,"abrir_al_iniciar":false,)"
              R"("acoplado":false,"ts_clave":true,"ultimo_servicio":null})");

    // A new process reads the key back; another account cannot.
    app::chats::Chats otra(**a);
    EXPECT_EQ(otra.leer_ajustes().ts_clave, "ABCD-clave-secreta");

    // A key that cannot be sealed is not written at all.
    proteccion->fallar_con("sin protección");
    chats.guardar_ajustes(aj);
    proteccion->fallar_con(std::nullopt);
    EXPECT_TRUE(nucleo::json::analizar(apoyo::leer(ruta_chat()))->at("ts_clave").is_null());
    EXPECT_EQ(chats.leer_ajustes().ts_clave, "ABCD-clave-secreta") << "it holds for this run";
    chats.guardar_ajustes(aj);
    {
        plataforma::prueba::ProteccionInstalada ajena{std::make_shared<plataforma::prueba::ProteccionFalsa>("otro")};
        app::chats::Chats de_otro(**a);
        auto leida = de_otro.leer_ajustes();
        EXPECT_FALSE(leida.ts_clave);
        EXPECT_EQ(leida.silenciados, std::vector<std::string>{"discord"});
    }

}

TEST_F(Chats, tras_guardar_se_lee_la_copia_aunque_el_archivo_no_se_escribiera) {
    arrancar();
    auto& chats = a->aplicacion->chats();
    auto aj = chats.leer_ajustes();
    fs::remove_all(ruta_chat().parent_path());
    std::ofstream(ruta_chat().parent_path().string()) << "no es una carpeta";
    aj.abrir_al_iniciar = true;
    chats.guardar_ajustes(aj);
    EXPECT_TRUE(chats.leer_ajustes().abrir_al_iniciar);
    fs::remove(ruta_chat().parent_path());
}

TEST(ChatsReglas, zonas_de_barra_y_servicio) {
    auto b = app::chats::zona_barra({0, 0, 1100, 780});
    EXPECT_DOUBLE_EQ(b.ancho, 1100);
    EXPECT_DOUBLE_EQ(b.alto, 46);
    auto s = app::chats::zona_servicio({0, 0, 1100, 780}, 5);
    EXPECT_DOUBLE_EQ(s.x, 5);
    EXPECT_DOUBLE_EQ(s.y, 46);
    EXPECT_DOUBLE_EQ(s.ancho, 1090);
    EXPECT_DOUBLE_EQ(s.alto, 729);
    auto diminuta = app::chats::zona_servicio({0, 0, 4, 30}, 5);
    EXPECT_DOUBLE_EQ(diminuta.ancho, 1);
    EXPECT_DOUBLE_EQ(diminuta.alto, 1);
}

}  // namespace
