/*
 * Exercises the headless shell and the application on top of it, from messages sent by pages to
 * window placement, start-up and version ordering. The bridge tests share a fixture that opens
 * four views and sends JSON text through the shell, then check both the answer and the state left
 * in the windows. The placement and start-up tests build their own application over a fixture
 * machine, whose data folder holds the window state file. Work posted to the shell runs when its
 * queue is processed or inside its loop, so tests drain the queue or post a closure before they
 * look at the result. The last tests cover pure functions for the context, versions and icons.
 */
#include "app/shell.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "app/entrada.hpp"
#include "app/shell_sin_ventana.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

using app::ConfigVentana;
using app::ShellSinVentana;

// Builds a window with a fixed size of 900 by 700. Placement tests rely on these numbers: a window
// that still measures 900 took nothing from the state file. Without a remote address the window
// counts as one of the application's own views.
ConfigVentana ventana(std::string etiqueta, std::optional<std::string> remota = std::nullopt) {
    ConfigVentana c;
    c.etiqueta = std::move(etiqueta);
    c.url_remota = std::move(remota);
    c.titulo = "t";
    c.ancho = 900;
    c.alto = 700;
    return c;
}

// A headless application with the main window, the chat bar, a per-chat view and a third-party page.
class Puente : public ::testing::Test {
protected:
    // The data folder is created before the windows, and a failed ASSERT here makes GoogleTest
    // skip the test body, so tests can dereference the four windows without checking that they
    // exist.
    void SetUp() override {
        ASSERT_TRUE(a.aplicacion);
        std::filesystem::create_directories(*nucleo::carpeta_datos());
        for (auto c : {ventana("main"), ventana("chats-barra"), ventana("chat-abc"), ventana("chat-web", "https://chat.example/")})
            ASSERT_TRUE(aplicacion.crear_ventana(c));
    }
    // Sends the message as text, as a page would, and requires an answer. ASSERT cannot be used in
    // a function that returns a value, so a missing answer is recorded as a failure and a default
    // reply is returned to let the test go on.
    puente::Respuesta llamar(const std::string& vista, const Json& mensaje, const std::string& manejador = "kestrun") {
        auto r = shell.llamar(aplicacion, vista, nucleo::json::escribir(mensaje), manejador);
        EXPECT_TRUE(r) << "sin respuesta";
        return r.value_or(puente::Respuesta{});
    }
    // Declaration order matters. The fixture machine is built before the application and destroyed
    // after it, and the two references below are bound to objects owned by the application, so
    // they must come after it.
    prueba::Maquina maquina;
    apoyo::AplicacionPrueba a;
    ShellSinVentana& shell = *a.shell;
    app::Aplicacion& aplicacion = *a;
};

// Runs one table of view, command and expected outcome. The same command can pass for one view and
// be refused for another: minimize is allowed to "main" and "chats-barra" but not to "chat-abc".
TEST_F(Puente, cada_llamada_sigue_la_tabla_de_permisos) {
    const std::string acl_show = "Command plugin:window|show not allowed by ACL";
    struct Caso {
        const char* vista;
        const char* cmd;
        bool exito;
        std::string json_o_error;
    };
    // The last column is the JSON result when the call succeeds and the error text when it fails.
    // An unknown command reports "not found", which is a different error from a command the view
    // may not use.
    const Caso casos[] = {
        {"main", "plugin:window|minimize", true, "null"},
        {"chats-barra", "plugin:window|minimize", true, "null"},
        {"chat-abc", "plugin:window|minimize", false, "Command plugin:window|minimize not allowed by ACL"},
        {"main", "plugin:window|show", true, "null"},
        {"chats-barra", "plugin:window|show", false, acl_show},
        {"chats-barra", "plugin:window|set_focus", false, "Command plugin:window|set_focus not allowed by ACL"},
        {"main", "plugin:window|is_maximized", true, "false"},
        {"main", "plugin:opener|open_url", false, "Command plugin:opener|open_url not allowed by ACL"},
        {"main", "plugin:dialog|open", false, "Command plugin:dialog|open not allowed by ACL"},
        {"main", "plugin:updater|check", false, "Command plugin:updater|check not allowed by ACL"},
        {"main", "plugin:autostart|enable", false, "Command plugin:autostart|enable not allowed by ACL"},
        {"main", "plugin:app|version", true, "\"26.11.3-beta.8\""},
        {"main", "test_bienvenida", true, "null"},
        {"chat-abc", "test_bienvenida", true, "null"},
        {"main", "no_existe", false, "Command no_existe not found"},
    };
    for (const auto& c : casos) {
        auto r = llamar(c.vista, {{"cmd", c.cmd}, {"args", Json::object()}});
        EXPECT_EQ(r.exito, c.exito) << c.vista << " " << c.cmd;
        EXPECT_EQ(r.exito ? r.json : r.error, c.json_o_error) << c.vista << " " << c.cmd;
    }
    // The replies alone would not show that a refused call had no effect, so the windows are
    // checked too. "main" is still minimized although a later row called show on it, so show does
    // not undo a minimize here.
    EXPECT_TRUE(shell.ventana("main")->minimizada);
    EXPECT_TRUE(shell.ventana("chats-barra")->minimizada);
    EXPECT_FALSE(shell.ventana("chat-abc")->minimizada);
}

TEST_F(Puente, una_pagina_ajena_no_tiene_puente_ni_comandos) {
    // The third-party view has no handler at all.
    EXPECT_FALSE(shell.llamar(aplicacion, "chat-web", R"({"cmd":"test_bienvenida"})"));
    // An application view that navigated away may not reach application commands either.
    std::optional<puente::Respuesta> r;
    // Calls the application directly in order to choose the page address: the view is still
    // labelled "main" but its page is on another origin. The reply must arrive before the call
    // returns, because it is read on the next line.
    aplicacion.atender({"main", "main", "https://otro.example/"}, R"({"cmd":"test_bienvenida","args":{}})",
                       [&](puente::Respuesta x) { r = x; });
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->exito);
    EXPECT_EQ(r->error, "Command test_bienvenida not allowed by ACL");
    // A look-alike of the application's origin is not the application.
    EXPECT_FALSE(app::Aplicacion::pagina_propia("kestrun://localhost.evil/index.html"));
    EXPECT_TRUE(app::Aplicacion::pagina_propia("kestrun://localhost/index.html"));
}

TEST_F(Puente, un_mensaje_de_32_mib_se_rechaza_con_el_error_de_argumentos) {
    // 32u << 20 is 33,554,432 bytes, well above the 4,194,304 limit. The size quoted in the error
    // is that of the whole message, including the JSON around the long text, hence mensaje.size()
    // below.
    std::string enorme(32u << 20, 'a');
    const std::string mensaje = R"({"cmd":"fallo_interfaz","args":{"mensaje":")" + enorme +
                                R"(","donde":"x","pila":"y"}})";
    auto r = shell.llamar(aplicacion, "main", mensaje);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->exito);
    EXPECT_EQ(r->error, "invalid args `args` for command `fallo_interfaz`: the message takes " +
                            std::to_string(mensaje.size()) + " bytes, more than the 4194304 any command accepts");
    // A message of ordinary size still goes through.
    auto bien = shell.llamar(aplicacion, "main", R"({"cmd":"fallo_interfaz","args":{"mensaje":"m","donde":"d","pila":"p"}})");
    ASSERT_TRUE(bien);
    EXPECT_TRUE(bien->exito) << bien->error;
}

TEST_F(Puente, mensajes_mal_formados_reciben_un_error) {
    // In order: text that is not JSON, an array instead of an object, a command that is not a
    // string, a missing command, and a repeated key. The repeated key must be refused rather than
    // resolved by picking one of the two names.
    for (const char* m : {"no es json", "[]", R"({"cmd": 3})", R"({"args": {}})", R"({"cmd":"a","cmd":"b"})"}) {
        auto r = shell.llamar(aplicacion, "main", m);
        ASSERT_TRUE(r) << m;
        EXPECT_FALSE(r->exito) << m;
        EXPECT_FALSE(r->error.empty()) << m;
    }
}

// 100,000 nested arrays against a limit of 256. The unknown command, the application command and
// the window command all get the same nesting error, so depth is judged before the command name
// has any say; otherwise "no_existe" would report "not found".
TEST_F(Puente, un_mensaje_demasiado_hondo_recibe_un_error) {
    std::string args;
    for (int i = 0; i < 100000; ++i) args += "[";
    args += std::string(100000, ']');
    for (const char* cmd : {"no_existe", "test_bienvenida", "plugin:window|minimize"}) {
        auto r = shell.llamar(aplicacion, "main", std::string(R"({"cmd":")") + cmd + R"(","args":)" + args + "}");
        ASSERT_TRUE(r) << cmd;
        EXPECT_FALSE(r->exito) << cmd;
        EXPECT_EQ(r->error, "invalid message from the page: nesting deeper than 256 levels") << cmd;
    }
    EXPECT_FALSE(shell.ventana("main")->minimizada);
}

TEST_F(Puente, las_operaciones_de_ventana_de_la_pagina) {
    // Window operations go to a second handler, "kestrun_ventana", with the operation under "op"
    // instead of "cmd".
    auto op = [&](const char* vista, const char* nombre, Json args = Json::object()) {
        return llamar(vista, {{"op", nombre}, {"args", args}}, "kestrun_ventana");
    };
    EXPECT_EQ(op("main", "maximizada").json, "false");
    EXPECT_TRUE(op("main", "alternar_maximizar").exito);
    EXPECT_EQ(op("main", "maximizada").json, "true");
    EXPECT_TRUE(op("main", "pantalla_completa", {{"activa", true}}).exito);
    EXPECT_TRUE(shell.ventana("main")->pantalla_completa);
    // The same permission table applies: a per-chat view may not minimise itself.
    auto r = op("chat-abc", "minimizar");
    // The refusal names the plugin command, not "minimizar": the short operation is mapped to its
    // plugin name before the permission table is consulted.
    EXPECT_EQ(r.error, "Command plugin:window|minimize not allowed by ACL");
    EXPECT_FALSE(op("main", "volar").exito);
    // Closing "main" with nobody listening ends the application, as the window system does.
    EXPECT_FALSE(shell.salida());
    // The exit code has no value until something ends the application, so the empty check before
    // this call proves that the 0 below comes from the close.
    EXPECT_TRUE(op("main", "cerrar").exito);
    EXPECT_EQ(shell.salida(), 0);
}

TEST_F(Puente, los_eventos_llegan_solo_a_las_vistas_propias) {
    // A broadcast is only looked for after the shell's queue has run. Each of the application's
    // views must hold exactly one event, while the third-party page gets none.
    nucleo::emitir("juegos_cambiados", Json{{"n", 3}});
    shell.procesar_pendientes();
    for (const char* v : {"main", "chats-barra", "chat-abc"}) {
        auto e = shell.ventana(v)->eventos;
        ASSERT_EQ(e.size(), 1u) << v;
        EXPECT_EQ(e[0].first, "juegos_cambiados");
        EXPECT_EQ(e[0].second, (Json{{"n", 3}}));
    }
    EXPECT_TRUE(shell.ventana("chat-web")->eventos.empty());
    // A page's emit_to reaches only the view it names.
    auto r = llamar("main", {{"cmd", "plugin:event|emit_to"},
                             {"args", {{"target", "chats-barra"}, {"event", "x"}, {"payload", 1}}}});
    EXPECT_TRUE(r.exito);
    // Two events here are the earlier broadcast plus the addressed one. "main" stays at one, so
    // the sender does not receive its own emit_to.
    EXPECT_EQ(shell.ventana("chats-barra")->eventos.size(), 2u);
    EXPECT_EQ(shell.ventana("main")->eventos.size(), 1u);
}

TEST(Shell, el_guion_inicial_publica_tienda_y_vista) {
    apoyo::AplicacionPrueba normal;
    std::string g = normal->guion_inicial(std::nullopt);
    EXPECT_NE(g.find("window.__TIENDA_MS__ = false;"), std::string::npos);
    EXPECT_NE(g.find("window.__KESTRUN__"), std::string::npos);
    EXPECT_EQ(g.find("__VISTA__"), std::string::npos);
    // The view name cannot end the statement it is written into.
    g = normal->guion_inicial(std::string("chats\";alert(1);//\n"));
    // The expected text is a raw string, so its backslashes are literal: the quote in the name
    // must come out as \" and the line break as the two characters \n. Unescaped, the quote would
    // close the string and the rest would run as script.
    EXPECT_NE(g.find(R"(window.__VISTA__ = "chats\";alert(1);//\n";)"), std::string::npos) << g;
    apoyo::AplicacionPrueba::Config de_tienda;
    de_tienda.tienda_ms = true;
    apoyo::AplicacionPrueba tienda(de_tienda);
    EXPECT_NE(tienda->guion_inicial(std::nullopt).find("window.__TIENDA_MS__ = true;"), std::string::npos);
}

TEST(Shell, las_ventanas_recuerdan_su_sitio_salvo_opciones_chat) {
    prueba::Maquina maquina;
    auto archivo = maquina.carpeta(plataforma::Carpeta::appdata) / "com.vornelle.kestrun" / ".window-state.json";
    std::filesystem::create_directories(archivo.parent_path());
    // Written before the application is built, so the saved placement is already there when
    // windows are created. The three entries stand for a window that is restored, one that is left
    // out of restoring, and one that is not open in this run.
    apoyo::escribir(archivo, R"({"main":{"ancho":1200,"alto":500,"x":40,"y":30,"maximizada":true},)"
                             R"("opciones-chat":{"ancho":300,"alto":300,"x":1,"y":1,"maximizada":false},)"
                             R"("antigua":{"ancho":10,"alto":10,"x":0,"y":0,"maximizada":false}})");
    apoyo::AplicacionPrueba ap;
    ShellSinVentana& shell = *ap.shell;
    app::Aplicacion& a = *ap;
    ConfigVentana principal = ventana("main");
    // The stored height of 500 is below this minimum, so the window opens at 600, and 600 is also
    // what gets saved afterwards.
    principal.alto_minimo = 600;
    ASSERT_TRUE(a.crear_ventana(principal));
    ASSERT_TRUE(a.crear_ventana(ventana("opciones-chat")));
    auto m = *shell.ventana("main");
    EXPECT_EQ(m.config.ancho, 1200);
    EXPECT_EQ(m.config.alto, 600);  // never below the minimum
    EXPECT_EQ(m.x, 40);
    EXPECT_TRUE(m.maximizada);
    auto o = *shell.ventana("opciones-chat");
    // The stored entry says 300 wide at x 1, yet the window keeps its own 900 and has no position:
    // saved placements are not applied to this label.
    EXPECT_EQ(o.config.ancho, 900);
    EXPECT_FALSE(o.config.x.has_value());

    ASSERT_TRUE(a.guardar_estados());
    auto guardado = *nucleo::json::analizar(apoyo::leer(archivo));
    EXPECT_EQ(guardado["main"]["alto"], 600);
    EXPECT_EQ(guardado["opciones-chat"]["ancho"], 300);  // left as it was
    EXPECT_TRUE(guardado.contains("antigua"));           // windows not open keep their entry

    // A placement that cannot be stored is reported and the stored one stays.
    const std::string antes = apoyo::leer(archivo);
    (void)shell.operar_ventana("main", "set_position", Json{{"x", 77}, {"y", 66}});
    // Makes the rename step fail with an I/O error. The window was moved first, so the file would
    // change if the save went through.
    plataforma::prueba::fijar_renombrar(
        [](const std::filesystem::path&, const std::filesystem::path&) { return std::make_error_code(std::errc::io_error); });
    auto r = a.guardar_estados();
    // The normal rename is put back before the assertions. A failing ASSERT leaves the test at
    // once and would otherwise leave the broken rename in place for the tests that follow.
    plataforma::prueba::fijar_renombrar(nullptr);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No se pudo guardar «.window-state.json»: el disco dio un error al escribir.");
    EXPECT_EQ(apoyo::leer(archivo), antes);
}

// Unreadable state must not stop the window from opening or be overwritten. The window gets its
// default size, the broken text survives under another name, and the next save writes valid JSON.
TEST(Shell, un_archivo_de_estados_danado_se_aparta_y_no_se_pierde) {
    prueba::Maquina maquina;
    auto carpeta = maquina.carpeta(plataforma::Carpeta::appdata) / "com.vornelle.kestrun";
    std::filesystem::create_directories(carpeta);
    apoyo::escribir(carpeta / ".window-state.json", "{ roto");
    apoyo::AplicacionPrueba ap;
    ShellSinVentana& shell = *ap.shell;
    app::Aplicacion& a = *ap;
    ASSERT_TRUE(a.crear_ventana(ventana("main")));
    EXPECT_EQ(shell.ventana("main")->config.ancho, 900);
    ASSERT_TRUE(a.guardar_estados());
    bool apartado = false;
    // rfind with position 0 matches only at the start of the name, so this is a prefix test;
    // whatever follows the prefix is left unchecked.
    for (const auto& n : apoyo::entradas(carpeta))
        if (n.rfind(".window-state.json.dañado-", 0) == 0) {
            apartado = true;
            EXPECT_EQ(apoyo::leer(carpeta / n), "{ roto");
        }
    EXPECT_TRUE(apartado);
    EXPECT_TRUE(nucleo::json::analizar(apoyo::leer(carpeta / ".window-state.json")));
}

// Both shells are given the same instance name, which is what makes the second start find the
// first. The first runs its loop on a thread of its own while the second starts on the test's
// thread.
TEST(Shell, un_segundo_arranque_trae_al_primero_y_no_abre_nada) {
    prueba::Maquina maquina;
    auto una = std::make_shared<ShellSinVentana>("misma-carpeta");
    ShellSinVentana& primera = *una;
    int codigo = -1;
    std::thread t([&] { codigo = app::arrancar_escritorio(una, {"kestrun", "--minimizado"}, nullptr); });
    // Its loop runs only once it holds the instance and has its window.
    std::promise<void> en_marcha;
    primera.en_hilo_principal([&] { en_marcha.set_value(); });
    // On a timeout the first instance is told to exit and its thread is joined before failing,
    // because destroying a std::thread that is still joinable terminates the whole test program.
    if (en_marcha.get_future().wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        primera.salir(1);
        t.join();
        FAIL() << "la primera instancia no arrancó";
    }
    // Started with "--minimizado", the first instance keeps its window hidden. This is the
    // baseline that makes the visible window seen later attributable to the second start.
    EXPECT_FALSE(primera.ventana("main").value_or(ShellSinVentana::Ventana{}).visible);

    auto segunda = std::make_shared<ShellSinVentana>("misma-carpeta");
    // The second start returns 0 without entering a loop of its own, and its shell has created no
    // windows.
    EXPECT_EQ(app::arrancar_escritorio(segunda, {"kestrun"}, nullptr), 0);
    EXPECT_TRUE(segunda->ventanas().empty());

    // Checked on the first instance's own loop, after the raise it was sent.
    std::promise<std::pair<bool, bool>> visto;
    // The state is copied into the promise before asking the loop to exit, so the test sees the
    // window as it was while the application still ran. The second value is false when there is no
    // window, since m is tested before it is dereferenced.
    primera.en_hilo_principal([&] {
        auto m = primera.ventana("main");
        visto.set_value({m.has_value(), m && m->visible && m->enfocada});
        primera.salir(0);
    });
    auto f = visto.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    t.join();
    auto [existe, al_frente] = f.get();
    EXPECT_TRUE(existe);
    EXPECT_TRUE(al_frente);
    // codigo is written by the other thread and has no lock; reading it is valid only after the
    // join above.
    EXPECT_EQ(codigo, 0);
    // The placement was remembered when the loop ended.
    EXPECT_TRUE(std::filesystem::exists(maquina.carpeta(plataforma::Carpeta::appdata) / "com.vornelle.kestrun" /
                                        ".window-state.json"));
}

TEST(Contexto, configuracion_y_version) {
    auto ctx = app::generar_contexto(app::tabla_embebida());
    EXPECT_EQ(ctx.configuracion.politica.size(), 11u);
    EXPECT_EQ(ctx.configuracion.identificador, "com.vornelle.kestrun");
    auto plugins = app::ajustes_plugins(ctx.configuracion);
    ASSERT_EQ(plugins.size(), 1u);
    const auto& u = plugins["updater"];
    std::vector<std::string> claves;
    for (auto it = u.begin(); it != u.end(); ++it) claves.push_back(it.key());
    EXPECT_EQ(claves, (std::vector<std::string>{"endpoints", "pubkey", "requireSignedVersion", "windows"}));
    EXPECT_EQ(u["pubkey"].get<std::string>().size(), 152u);
    EXPECT_EQ(u["endpoints"].size(), 2u);
    EXPECT_EQ(u["windows"]["installMode"], "passive");
    EXPECT_EQ(ctx.paquete.version.texto(), "26.11.3-beta.8");
    EXPECT_EQ(ctx.paquete.version.previa, "beta.8");

    using V = app::VersionSemantica;
    struct Caso {
        const char* menor;
        const char* mayor;
    };
    // Each left version must sort below the right one. Numeric parts compare as numbers, so beta.8
    // comes before beta.10 and 26.9.9 before 26.11.0. A pre-release precedes its release, a
    // shorter pre-release precedes a longer one with the same start, and a numeric identifier
    // precedes a word.
    const Caso casos[] = {
        {"26.11.3-beta.8", "26.11.3"},       {"26.11.3-beta.8", "26.11.3-beta.10"},
        {"26.11.3-alpha", "26.11.3-beta"},   {"26.11.3-beta", "26.11.3-beta.1"},
        {"26.11.3-1", "26.11.3-alpha"},      {"26.9.9", "26.11.0"},
        {"26.11.3", "26.11.4-beta.1"},
    };
    for (const auto& c : casos) EXPECT_LT(*V::analizar(c.menor), *V::analizar(c.mayor)) << c.menor << " < " << c.mayor;
    // Text after the plus sign takes no part in equality.
    EXPECT_EQ(*V::analizar("1.2.3+a"), *V::analizar("1.2.3+b"));
    // Rejected forms include missing or extra numbers, leading zeros in the core or in a numeric
    // pre-release, a dash with nothing after it, and letters in place of numbers.
    for (const char* malo : {"1.2", "01.2.3", "1.2.3-", "1.2.3-01", "a.b.c", "1.2.3.4", ""})
        EXPECT_FALSE(V::analizar(malo)) << malo;
}

TEST(Contexto, icono_desde_mapas_de_bits) {
    // Zero and negative sizes fall back to 32, while a positive size is kept.
    EXPECT_EQ(app::lado_icono(0), 32);
    EXPECT_EQ(app::lado_icono(-4), 32);
    EXPECT_EQ(app::lado_icono(48), 48);
    // Two pixels in B G R A without any alpha: alpha comes from the mask.
    std::vector<std::uint8_t> color = {1, 2, 3, 0, 4, 5, 6, 0};
    // The mask also has four bytes per pixel. A mask value of 0 gives alpha 255 and 255 gives
    // alpha 0, and the colour order is swapped: 1, 2, 3 becomes 3, 2, 1, 255 and 4, 5, 6 becomes
    // 6, 5, 4, 0.
    std::vector<std::uint8_t> mascara = {0, 0, 0, 0, 255, 255, 255, 0};
    auto i = app::icono_de_mapas(2, 1, color, &mascara);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->rgba, (std::vector<std::uint8_t>{3, 2, 1, 255, 6, 5, 4, 0}));
    // Any alpha at all: the icon keeps its own.
    std::vector<std::uint8_t> con_alfa = {1, 2, 3, 0, 4, 5, 6, 9};
    // A single non-zero alpha, the 9 of the second pixel, is enough to ignore the mask for the
    // whole icon. The first pixel therefore keeps its alpha of 0, although the mask would have
    // made it opaque.
    EXPECT_EQ(app::icono_de_mapas(2, 1, con_alfa, &mascara)->rgba, (std::vector<std::uint8_t>{3, 2, 1, 0, 6, 5, 4, 9}));
    // No colour pixels (a monochrome icon) or a short read: no icon.
    EXPECT_FALSE(app::icono_de_mapas(2, 1, {}, &mascara));
    // A 2 by 2 icon needs 16 colour bytes and only 8 are given, so the size check must refuse it
    // instead of reading past the end.
    EXPECT_FALSE(app::icono_de_mapas(2, 2, color, &mascara));
}

}  // namespace
