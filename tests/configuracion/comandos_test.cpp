// The general commands through the dispatcher, as the front end calls them.
#include <fmt/core.h>

#include "apoyo/despacho.hpp"
#include "biblioteca/biblioteca.hpp"
#include "entorno_prueba.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/energia_falsa.hpp"
#include "vecindad.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace prueba_configuracion {
namespace {

// The answer's value; fails the test when the command was rejected.
Json valor_de(const std::string& comando, const puente::Respuesta& r) {
    // EXPECT and not ASSERT: googletest's ASSERT macros return without a value, which a function
    // returning Json cannot do. The call goes on and hands back whatever the answer holds.
    EXPECT_TRUE(r.exito) << comando << ": " << r.error;
    auto j = nucleo::json::analizar(r.json);
    // Text that does not parse becomes a marker string, so the caller's comparison fails instead
    // of an empty result being dereferenced.
    return j ? *j : Json("sin analizar");
}

// These commands on a dispatcher of their own, which works in the running state of the thread
// that builds it.
class Registrados : protected apoyo::Despacho {
public:
    // Registers the commands on this object's own dispatcher. The base is inherited as protected,
    // so the two using declarations below are what lets a test call through it.
    explicit Registrados(const configuracion::Vecinos& v) {
        configuracion::registrar_comandos(d, std::make_shared<const configuracion::Vecinos>(v));
    }
    using apoyo::Despacho::error;
    using apoyo::Despacho::llamar;
};

// Joins the fake system of Base with a dispatcher that has the commands registered. Tests act
// through `valor` and `error`, then look at the file, at `propio` or at the fakes to see what the
// command did.
class Comandos : public Base, protected apoyo::Despacho {
protected:
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    // What the neighbour areas answer these commands; a test fills the entries it needs.
    std::shared_ptr<Respuestas> vecinos = std::make_shared<Respuestas>();
    // The settings state the application would hand these commands.
    std::shared_ptr<configuracion::Estado> propio = std::make_shared<configuracion::Estado>();

    void SetUp() override {
        Base::SetUp();
        // Must follow Base::SetUp(), which runs first to prepare the environment. `vecinos` is
        // shared and not copied by value, so a test can fill in an answer after this registration
        // and the commands still see it.
        configuracion::registrar_comandos(d, std::make_shared<const configuracion::Vecinos>(Vecindad::vecinos(vecinos, bib, propio, envio)));
    }

    // A fresh run of the program with these commands, for one case of a table: nothing the
    // cases before it cached is kept.
    struct Ejecucion {
        // Declared first on purpose: members are built in declaration order, so the new context is
        // in force when the states and the dispatcher below are created, and it is the last of
        // them to be destroyed.
        nucleo::Ambito ambito{nucleo::Contexto::crear()};
        std::shared_ptr<configuracion::Estado> estado = std::make_shared<configuracion::Estado>();
        std::shared_ptr<supabase::Estado> envio = std::make_shared<supabase::Estado>();
        Registrados comandos;
        // The neighbours' answers and the library are shared with the test, while the settings
        // state and the sending state belong to this run. Both are declared before `comandos`, so
        // they already exist when its initialiser uses them.
        Ejecucion(std::shared_ptr<Respuestas> r, std::shared_ptr<biblioteca::Biblioteca> b)
            : comandos(Vecindad::vecinos(std::move(r), std::move(b), estado, envio)) {}
    };
    std::unique_ptr<Ejecucion> otra_ejecucion() { return std::make_unique<Ejecucion>(vecinos, bib); }

    Json valor(const std::string& comando, Json argumentos = Json::object()) {
        return valor_de(comando, llamar(comando, std::move(argumentos)));
    }

    // Reads the file itself, past the state in memory. The two can differ: after a failed write
    // `propio` has the new value and the file the old one.
    configuracion::Ajustes en_disco() { return configuracion::leer_ajustes(general()); }
};

// With no file the answer is made of defaults, and asking must not create one. `con_windows` is no
// stored setting; it comes from the fake system, which is why it is switched on here.
TEST_F(Comandos, general_estado_en_una_instalacion_nueva) {
    arranque->activa = true;
    Json esperado = nucleo::json::analizar(R"({"bandeja":true,"con_windows":true,"bienvenida":false,
        "potato_al_iniciar":false,"potato_plus":false,"discord":true,"potato_al_jugar":false,
        "cerrar_ventana_al_jugar":true,"cerrar_chat_al_jugar":true,"reconectar_chat":false,
        "plus_extras":["horas","copias","hud","mirilla","replay","discord"],"plus_al_jugar":false,
        "actualizar_solo":true})").valor_o(Json());
    // Written text is compared, so the order of the keys counts as well as their values. Parsing
    // the literal first removes its line breaks and indentation.
    EXPECT_EQ(nucleo::json::escribir(valor("general_estado")), nucleo::json::escribir(esperado));
    EXPECT_FALSE(fs::exists(general()));
}

// Every stored value the opposite of its default: each key must come from its own field, and
// what only the file keeps stays out.
TEST_F(Comandos, general_estado_refleja_cada_ajuste_guardado) {
    arranque->activa = false;
    // `idioma` and `plus_extras_elegido` are in the file but must be missing from the answer,
    // while `con_windows` is in the answer and not in the file. The extras come back in the stored
    // order, "replay" before "hud", without being sorted.
    apoyo::escribir(general(), R"({"bandeja":false,"bienvenida":true,"potato_al_iniciar":true,
        "potato_plus":true,"discord":false,"potato_al_jugar":true,"cerrar_ventana_al_jugar":false,
        "cerrar_chat_al_jugar":false,"reconectar_chat":true,"idioma":"fr","plus_extras":["replay","hud"],
        "plus_extras_elegido":true,"plus_al_jugar":true,"actualizar_solo":false})");
    EXPECT_EQ(nucleo::json::escribir(valor("general_estado")),
              R"({"bandeja":false,"con_windows":false,"bienvenida":true,"potato_al_iniciar":true,)"
              R"("potato_plus":true,"discord":false,"potato_al_jugar":true,"cerrar_ventana_al_jugar":false,)"
              R"("cerrar_chat_al_jugar":false,"reconectar_chat":true,"plus_extras":["replay","hud"],)"
              R"("plus_al_jugar":true,"actualizar_solo":false})");
}

TEST_F(Comandos, general_cambiar_guarda_la_bandeja_y_registra_el_inicio) {
    EXPECT_TRUE(valor("general_cambiar", {{"bandeja", false}, {"conWindows", true}}).is_null());
    EXPECT_FALSE(en_disco().bandeja);
    EXPECT_TRUE(arranque->activa);
    auto estado = valor("general_estado");
    EXPECT_EQ(estado["con_windows"], true);
    EXPECT_EQ(estado["bandeja"], false);

    // The entry is on at this point, so asking for false really leads to a deactivation, whose
    // failure text becomes the command's answer.
    arranque->fallo_desactivar = "no se puede borrar";
    EXPECT_EQ(error("general_cambiar", {{"bandeja", true}, {"conWindows", false}}), "no se puede borrar");
}

// The arguments are checked before anything takes effect. Several cases pair a valid `bandeja` or
// `cual` with a bad second argument, so a command that applied values as it read them would leave
// a file or a start-up call behind.
TEST_F(Comandos, argumentos_erroneos_dan_el_texto_del_puente_y_nada_cambia) {
    struct Caso {
        const char* comando;
        Json argumentos;
        const char* clave;
    } casos[] = {
        {"general_cambiar", {{"bandeja", false}}, "conWindows"},
        {"general_cambiar", {{"bandeja", false}, {"conWindows", "si"}}, "conWindows"},
        {"general_cambiar", {{"bandeja", 1}, {"conWindows", true}}, "bandeja"},
        {"potato_plus_extras", {{"extras", {"hud", 3}}}, "extras"},
        {"potato_plus_extras", Json::object(), "extras"},
        {"potato_al_jugar", {{"cerrarVentana", true}, {"cerrarChat", true}, {"plus", "no"}}, "plus"},
        {"idioma_cambiar", {{"idioma", nullptr}}, "idioma"},
        {"bienvenida_terminar", {{"conWindows", true}}, "contribuir"},
        {"atajos_cambiar", {{"cual", "hud"}, {"atajo", {{"mods", 3}}}}, "atajo"},
        {"atajos_cambiar", {{"cual", "hud"}, {"atajo", {3, 72, 1}}}, "atajo"},
        {"atajos_cambiar", {{"cual", "otro"}}, "cual"},
    };
    for (const auto& c : casos) {
        auto e = error(c.comando, c.argumentos);
        // The page gets a message that names both the argument, in backquotes, and the command.
        EXPECT_NE(e.find(std::string("`") + c.clave + "`"), std::string::npos) << c.comando << ": " << e;
        EXPECT_NE(e.find(c.comando), std::string::npos) << e;
    }
    EXPECT_FALSE(fs::exists(general()));
    EXPECT_FALSE(fs::exists(datos() / "atajos.json"));
    EXPECT_TRUE(arranque->llamadas.empty());
}

// The request acts as a set: "otra" is unknown and dropped, the second "horas" is ignored, and the
// rest follow the program's own order. So discord, horas, otra, horas is stored as horas, discord.
TEST_F(Comandos, potato_plus_extras_guarda_solo_los_conocidos_en_su_orden) {
    EXPECT_TRUE(valor("potato_plus_extras", {{"extras", {"discord", "horas", "otra", "horas"}}}).is_null());
    EXPECT_EQ(en_disco().plus_extras, (std::vector<std::string>{"horas", "discord"}));
    EXPECT_TRUE(en_disco().plus_extras_elegido);
    EXPECT_EQ(valor("general_estado")["plus_extras"], Json({"horas", "discord"}));

    // An empty list is a valid choice and has to stay empty; it must not turn back into the
    // default extras.
    valor("potato_plus_extras", {{"extras", Json::array()}});
    EXPECT_EQ(valor("general_estado")["plus_extras"], Json::array());
}

TEST_F(Comandos, potato_al_iniciar_y_al_jugar) {
    valor("potato_al_iniciar", {{"activo", true}, {"plus", true}});
    EXPECT_TRUE(en_disco().potato_plus);
    // Without `plus` the stored one stays.
    valor("potato_al_iniciar", {{"activo", true}});
    EXPECT_TRUE(en_disco().potato_plus);
    valor("potato_al_iniciar", {{"activo", true}, {"plus", nullptr}});
    EXPECT_TRUE(en_disco().potato_plus);
    // Switching the start in potato mode off clears the plus variant too.
    valor("potato_al_iniciar", {{"activo", false}, {"plus", true}});
    EXPECT_FALSE(en_disco().potato_al_iniciar);
    EXPECT_FALSE(en_disco().potato_plus);

    // `plus` and `reconectar` are optional here. The second call leaves them out and both keep the
    // true stored by the first, while the two required values are replaced.
    valor("potato_al_jugar", {{"cerrarVentana", false}, {"cerrarChat", false}, {"plus", true}, {"reconectar", true}});
    valor("potato_al_jugar", {{"cerrarVentana", true}, {"cerrarChat", false}});
    auto a = en_disco();
    EXPECT_TRUE(a.cerrar_ventana_al_jugar);
    EXPECT_FALSE(a.cerrar_chat_al_jugar);
    EXPECT_TRUE(a.plus_al_jugar);
    EXPECT_TRUE(a.reconectar_chat);
}

TEST_F(Comandos, discord_cambiar_despierta_al_vigilante_tras_guardar) {
    // Starts as true so that the test also fails if the watcher is never woken. The callback reads
    // the settings at the moment of the call, so waking it before the change would show the old
    // value.
    bool visto_en_disco = true;
    vecinos->despertar_vigilante = [&] { visto_en_disco = configuracion::leer_general(*propio).discord; };
    valor("discord_cambiar", {{"activo", false}});
    EXPECT_FALSE(visto_en_disco);
    EXPECT_FALSE(en_disco().discord);
}

// The language saved is the one that ends up in force, not the one asked for: "xx" is unknown,
// falls back to "en", and "en" is what reaches the file.
TEST_F(Comandos, idioma_cambiar_guarda_el_idioma_en_vigor_una_sola_vez) {
    int menus = 0;
    vecinos->actualizar_menu_bandeja = [&] { ++menus; };
    valor("idioma_cambiar", {{"idioma", "xx"}});
    EXPECT_EQ(idioma::codigo_actual(), "en");
    EXPECT_EQ(en_disco().idioma, "en");
    EXPECT_EQ(menus, 1);

    // Same language again: nothing is written and the menu is left alone.
    fs::remove(general());
    valor("idioma_cambiar", {{"idioma", "en"}});
    EXPECT_FALSE(fs::exists(general()));
    EXPECT_EQ(menus, 1);

    valor("idioma_cambiar", {{"idioma", "de"}});
    EXPECT_EQ(en_disco().idioma, "de");
    EXPECT_EQ(menus, 2);
}

TEST_F(Comandos, actualizacion_auto_y_configuracion_interfaz) {
    valor("actualizacion_auto", {{"si", false}});
    EXPECT_FALSE(en_disco().actualizar_solo);

    // The interface settings are opaque to this command: a bare string is accepted just like an
    // object, and it is stored as compact JSON with the keys in the order given.
    valor("configuracion_interfaz", {{"ajustes", "hola"}});
    EXPECT_EQ(apoyo::leer(datos() / "interfaz.json"), "\"hola\"");
    valor("configuracion_interfaz", {{"ajustes", {{"tema", "oscuro"}, {"menuOculto", {"a"}}, {"zoom", 1.5}}}});
    EXPECT_EQ(apoyo::leer(datos() / "interfaz.json"), R"({"tema":"oscuro","menuOculto":["a"],"zoom":1.5})");
}

TEST_F(Comandos, bienvenida_terminar) {
    // One element for each background pass that is started, holding the number of games it
    // received.
    std::vector<std::size_t> pasadas;
    vecinos->contribuir_en_segundo_plano = [&](std::vector<biblioteca::Juego> j) {
        pasadas.push_back(j.size());
    };
    biblioteca::Juego juego;
    juego.id = "steam:10";
    // A library of one game gives the pass a size to check: the expected list is {1}, which also
    // proves that the first call, with `contribuir` false, started none.
    bib->reemplazar({juego});

    EXPECT_TRUE(valor("bienvenida_terminar", {{"conWindows", true}, {"contribuir", false}}).is_null());
    EXPECT_FALSE(supabase::estado_envio(*envio).activado);
    EXPECT_TRUE(pasadas.empty());
    EXPECT_TRUE(en_disco().bienvenida);
    EXPECT_TRUE(en_disco().bandeja);
    EXPECT_TRUE(arranque->activa);

    valor("bienvenida_terminar", {{"conWindows", false}, {"contribuir", true}});
    EXPECT_TRUE(supabase::estado_envio(*envio).activado);
    EXPECT_EQ(pasadas, std::vector<std::size_t>{1});
    EXPECT_FALSE(arranque->activa);
}

// Shows the order inside the command: the contribution switch is set first, then the library is
// read for the pass, and the welcome flag and start-up come after. A library that cannot be read
// stops it halfway, with the first step already done.
TEST_F(Comandos, bienvenida_terminar_con_la_biblioteca_envenenada) {
    // The games are kept behind a lock that can be marked as poisoned; from then on taking it
    // fails with the text expected below.
    bib->mapa().bloquear().envenenar();
    EXPECT_EQ(error("bienvenida_terminar", {{"conWindows", true}, {"contribuir", true}}),
              "poisoned lock: another task failed inside");
    // The switch stays set; the welcome is not marked done and start-up is untouched.
    EXPECT_TRUE(supabase::estado_envio(*envio).activado);
    EXPECT_FALSE(configuracion::leer_general(*propio).bienvenida);
    EXPECT_TRUE(arranque->llamadas.empty());
}

// ---- hotkeys ----

TEST_F(Comandos, atajos_cambiar_valida_y_describe) {
    nucleo::reloj::RelojFalso reloj;
    // The accepted rows show how `mods` adds up: 1 is Alt, 2 is Ctrl and 4 is Mayús, so 6 with key
    // 116 reads "Ctrl+Mayús+F5". Shift alone (4) is refused, as is 10, which contains 8. Key 123
    // is F12 and the last function key allowed, so 124 fails. The pair form {6, 116} means the
    // same as the object form.
    struct Caso {
        const char* cual;
        Json atajo;
        const char* error;  // nullptr: accepted
        const char* texto;
    } casos[] = {
        {"hud", nullptr, nullptr, "Ctrl+Alt+H"},
        {"mirilla", nullptr, nullptr, "Ctrl+Alt+X"},
        {"hud", {{"mods", 2}, {"tecla", 123}}, nullptr, "Ctrl+F12"},
        {"hud", {{"mods", 7}, {"tecla", 65}}, nullptr, "Ctrl+Alt+Mayús+A"},
        {"hud", {6, 116}, nullptr, "Ctrl+Mayús+F5"},
        {"hud", {{"mods", 1}, {"tecla", 48}, {"extra", true}}, nullptr, "Alt+0"},
        {"hud", {{"mods", 4}, {"tecla", 65}}, "Ese atajo no vale: usa Ctrl o Alt con una letra, un número o F1-F12.", nullptr},
        {"hud", {{"mods", 10}, {"tecla", 65}}, "Ese atajo no vale: usa Ctrl o Alt con una letra, un número o F1-F12.", nullptr},
        {"hud", {{"mods", 3}, {"tecla", 32}}, "Ese atajo no vale: usa Ctrl o Alt con una letra, un número o F1-F12.", nullptr},
        {"hud", {{"mods", 3}, {"tecla", 124}}, "Ese atajo no vale: usa Ctrl o Alt con una letra, un número o F1-F12.", nullptr},
        {"hud", {{"mods", 0}, {"tecla", 65}}, "Ese atajo no vale: usa Ctrl o Alt con una letra, un número o F1-F12.", nullptr},
        {"hud", {3, 88}, "Ese atajo ya es el del otro (HUD o mirilla).", nullptr},
    };
    for (const auto& c : casos) {
        // A new run is needed because the hotkeys are cached once read; removing the file alone
        // would leave the previous case's combination in memory.
        auto ejecucion = otra_ejecucion();
        fs::remove(datos() / "atajos.json");
        Json args = {{"cual", c.cual}};
        // A null in the table means that the argument is left out altogether, which asks for the
        // default of that hotkey.
        if (!c.atajo.is_null()) args["atajo"] = c.atajo;
        auto r = ejecucion->comandos.llamar("atajos_cambiar", args);
        if (c.error) {
            EXPECT_FALSE(r.exito) << c.atajo;
            EXPECT_EQ(r.error, c.error) << c.atajo;
            // A refused combination is turned down before saving, so the file removed above does
            // not come back.
            EXPECT_FALSE(fs::exists(datos() / "atajos.json"));
            continue;
        }
        ASSERT_TRUE(r.exito) << c.atajo << ": " << r.error;
        auto j = *nucleo::json::analizar(r.json);
        EXPECT_EQ(j[c.cual]["texto"], c.texto) << c.atajo;
        // No overlay thread registered it within the wait.
        EXPECT_TRUE(j[c.cual]["funciona"].is_null());
        // The answer describes both hotkeys with the HUD first, also when the crosshair was the
        // one changed.
        EXPECT_EQ(j.begin().key(), "hud");
    }
}

// The clash check looks at the other hotkey's current value, not at its default and not at the
// hotkey being changed. The steps build on each other, so their order matters.
TEST_F(Comandos, atajos_cambiar_guarda_y_compara_solo_con_el_otro) {
    nucleo::reloj::RelojFalso reloj;
    // Its own current value is accepted.
    EXPECT_TRUE(llamar("atajos_cambiar", {{"cual", "hud"}, {"atajo", {{"mods", 3}, {"tecla", 72}}}}).exito);
    valor("atajos_cambiar", {{"cual", "hud"}, {"atajo", {{"mods", 6}, {"tecla", 72}}}});
    // Both hotkeys are written even though one was changed, and this file is indented, unlike the
    // compact interface settings.
    EXPECT_EQ(apoyo::leer(datos() / "atajos.json"),
              "{\n  \"hud\": {\n    \"mods\": 6,\n    \"tecla\": 72\n  },\n  \"mirilla\": {\n    \"mods\": 3,\n"
              "    \"tecla\": 88\n  }\n}");
    // Ctrl+Alt+H for the crosshair while the HUD uses Ctrl+Shift+H.
    EXPECT_TRUE(llamar("atajos_cambiar", {{"cual", "mirilla"}, {"atajo", {{"mods", 3}, {"tecla", 72}}}}).exito);
    // The crosshair's default while the HUD holds it.
    valor("atajos_cambiar", {{"cual", "hud"}, {"atajo", {{"mods", 3}, {"tecla", 88}}}});
    // Without `atajo` the crosshair asks for its default, 3 with 88. The HUD took that in the
    // previous step, so even a return to the default is refused.
    EXPECT_EQ(error("atajos_cambiar", {{"cual", "mirilla"}}), "Ese atajo ya es el del otro (HUD o mirilla).");
}

// `funciona` has three values: null while nobody has reported, true when the registration was
// accepted and false when it was rejected. The crosshair is marked as rejected beforehand and has
// to keep that while the HUD changes.
TEST_F(Comandos, atajos_registrados_por_el_hilo_del_overlay) {
    configuracion::marcar_registro_atajo(*propio, configuracion::CualAtajo::mirilla, configuracion::Registro::rechazado);
    // Lets the helper thread leave its loop if the command never moves the counter; without it
    // join() would wait for ever.
    std::atomic<bool> parar{false};
    // Read before the thread starts. Taken inside the thread, it could already include the
    // command's change, and the loop would wait for a second one that never comes.
    auto antes = configuracion::contador_cambios_atajos(*propio);
    // Stands in for the overlay's thread: registers again once the counter moves.
    std::thread hilo(apoyo::en_este_contexto([&] {
        while (!parar && configuracion::contador_cambios_atajos(*propio) == antes) std::this_thread::yield();
        configuracion::marcar_registro_atajo(*propio, configuracion::CualAtajo::hud, configuracion::Registro::aceptado);
    }));
    // The command raises the counter and waits for the registration, so the mark made by the
    // thread has to arrive during this call. This test creates no fake clock, unlike the other
    // hotkey tests here, since a real thread needs real time.
    auto j = valor("atajos_cambiar", {{"cual", "hud"}, {"atajo", {{"mods", 2}, {"tecla", 49}}}});
    parar = true;
    hilo.join();
    EXPECT_EQ(j["hud"]["funciona"], true);
    EXPECT_EQ(j["mirilla"]["funciona"], false);
}

// A hotkey that is missing or not valid falls back to its own default, and the other one is kept.
// If the two then coincide, both go back to their defaults. The third case needs both rules: the
// absent crosshair becomes 3 with 88, which equals the stored HUD, so the HUD returns to
// Ctrl+Alt+H.
TEST_F(Comandos, atajos_json_invalido_o_repetido_da_los_defectos) {
    nucleo::reloj::RelojFalso reloj;
    struct Caso {
        const char* texto;
        const char* hud;
        const char* mirilla;
    } casos[] = {
        {R"({"hud":{"mods":3,"tecla":88},"mirilla":{"mods":3,"tecla":88}})", "Ctrl+Alt+H", "Ctrl+Alt+X"},
        {R"({"hud":{"mods":2,"tecla":49}})", "Ctrl+1", "Ctrl+Alt+X"},
        {R"({"hud":{"mods":3,"tecla":88}})", "Ctrl+Alt+H", "Ctrl+Alt+X"},
        {R"({"hud":{"mods":2}})", "Ctrl+Alt+H", "Ctrl+Alt+X"},
        {R"({"hud":{"mods":8,"tecla":65}})", "Ctrl+Alt+H", "Ctrl+Alt+X"},
    };
    for (const auto& c : casos) {
        auto ejecucion = otra_ejecucion();
        apoyo::escribir(datos() / "atajos.json", c.texto);
        // Asks the state directly and not through a command, so it is the reading of the file that
        // is tested.
        auto j = configuracion::estado_atajos(*ejecucion->estado);
        EXPECT_EQ(j["hud"]["texto"], c.hud) << c.texto;
        EXPECT_EQ(j["mirilla"]["texto"], c.mirilla) << c.texto;
    }
}

// ---- power ----

TEST_F(Comandos, energia) {
    nucleo::reloj::RelojFalso reloj;
    auto energia = std::make_shared<plataforma::prueba::EnergiaFalsa>();
    plataforma::fijar_energia(energia);

    // No capabilities have been given to the fake yet, and the answer is a plain false instead of
    // an error.
    EXPECT_EQ(valor("puede_suspender"), false);  // capabilities cannot be read
    energia->capacidades_fijas = plataforma::CapacidadesEnergia{true, true, false};
    EXPECT_EQ(valor("puede_suspender"), true);
    EXPECT_EQ(valor("puede_hibernar"), false);  // no hibernation file
    energia->capacidades_fijas->archivo_hibernacion = true;
    EXPECT_EQ(valor("puede_hibernar"), true);

    // Action names are compared exactly, capital letters included, and an unknown one never
    // reaches the power service.
    EXPECT_EQ(error("sistema_energia", {{"accion", "Apagar"}}), "acción desconocida: Apagar");
    EXPECT_TRUE(energia->acciones.empty());

    // Suspending and hibernating replace the system's text with a sentence of their own; shutting
    // down passes it on as it is.
    energia->fallo_accion = "refused";
    EXPECT_EQ(error("sistema_energia", {{"accion", "suspender"}}), "Este PC no deja suspenderse");
    EXPECT_EQ(error("sistema_energia", {{"accion", "hibernar"}}), "Este PC no deja hibernar");
    EXPECT_EQ(error("sistema_energia", {{"accion", "apagar"}}), "refused");
    energia->fallo_accion.reset();
    // Cleared so that the list compared at the end can hold nothing but the restart.
    energia->acciones.clear();

    std::vector<std::string> pasos;
    auto& v = *vecinos;
    // The two callbacks write to one list, which fixes their order: the stress test is stopped
    // before the windows are saved.
    v.parar_estres = [&] { pasos.push_back("estres"); };
    v.guardar_ventanas = [&] { pasos.push_back("ventanas"); };
    EXPECT_TRUE(valor("sistema_energia", {{"accion", "reiniciar"}}).is_null());
    EXPECT_EQ(pasos, (std::vector<std::string>{"estres", "ventanas"}));
    EXPECT_EQ(energia->acciones, std::vector<std::string>{"reiniciar"});
}

TEST_F(Comandos, apagar_espera_a_las_copias_como_mucho_diez_segundos) {
    nucleo::reloj::RelojFalso reloj;
    auto energia = std::make_shared<plataforma::prueba::EnergiaFalsa>();
    plataforma::fijar_energia(energia);
    // The copies never finish here, so the wait can end only through its limit. The fake clock
    // must show exactly ten seconds slept, and the shutdown goes ahead all the same.
    vecinos->copias_en_marcha = [] { return true; };
    EXPECT_EQ(valor("copias_en_marcha"), true);
    EXPECT_TRUE(valor("sistema_energia", {{"accion", "apagar"}}).is_null());
    EXPECT_EQ(reloj->dormido(), std::chrono::seconds(10));
    EXPECT_EQ(energia->acciones, std::vector<std::string>{"apagar"});

    // "cerrar" does not wait for copies.
    int codigo = -1;
    vecinos->terminar_aplicacion = [&](int c) { codigo = c; };
    // Copies are still reported as running, so an unchanged sleep total shows that closing skips
    // the wait and not that there was nothing to wait for.
    auto antes = reloj->dormido();
    valor("sistema_energia", {{"accion", "cerrar"}});
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(reloj->dormido(), antes);
}

// ---- luck box ----

TEST_F(Comandos, caja_de_la_suerte) {
    EXPECT_TRUE(valor("caja_dia").is_null());
    Json dia = {{"dia", "2025-06-15"}, {"usadas", 2}, {"retos", Json::array()}, {"ayer", nullptr}};
    // The page's object is stored as it came, nulls and empty lists included, and both the file
    // and the next answer give the same text.
    valor("caja_dia_guardar", {{"dia", dia}});
    EXPECT_EQ(nucleo::json::escribir(valor("caja_dia")), nucleo::json::escribir(dia));
    EXPECT_EQ(apoyo::leer(datos() / "caja_suerte.json"), nucleo::json::escribir(dia));
    EXPECT_TRUE(valor("caja_memoria").is_null());

    // A damaged file reads as null and is set aside, not lost.
    apoyo::escribir(datos() / "caja_memoria.json", "{roto");
    EXPECT_TRUE(valor("caja_memoria").is_null());
    EXPECT_EQ(valor("datos_danados"), Json({"caja_memoria.json"}));
    // The two entries are the intact caja_suerte.json and the damaged file under its new name;
    // nothing is left under caja_memoria.json.
    EXPECT_EQ(apoyo::entradas(datos()).size(), 2u);
}

// ---- writes that fail ----

// Every command that writes a data file answers the write's sentence, in the page's language,
// and leaves the file as it was; the change that the command made in memory stands.
TEST_F(Comandos, una_escritura_fallida_llega_a_la_pagina_y_el_archivo_anterior_queda) {
    nucleo::reloj::RelojFalso reloj;
    struct Caso {
        const char* comando;
        Json argumentos;
        const char* archivo;
    };
    // Each row names the file whose write is the first to fail. For the welcome that is
    // contribuir.json, because the contribution switch is saved before the general settings.
    const Caso casos[] = {
        {"general_cambiar", {{"bandeja", false}, {"conWindows", false}}, "general.json"},
        {"discord_cambiar", {{"activo", false}}, "general.json"},
        {"potato_al_iniciar", {{"activo", true}}, "general.json"},
        {"potato_al_jugar", {{"cerrarVentana", false}, {"cerrarChat", false}}, "general.json"},
        {"potato_plus_extras", {{"extras", {"hud"}}}, "general.json"},
        {"actualizacion_auto", {{"si", false}}, "general.json"},
        {"bienvenida_terminar", {{"conWindows", false}, {"contribuir", false}}, "contribuir.json"},
        {"configuracion_interfaz", {{"ajustes", {{"tema", "claro"}}}}, "interfaz.json"},
        {"caja_dia_guardar", {{"dia", 1}}, "caja_suerte.json"},
        {"caja_memoria_guardar", {{"memoria", 2}}, "caja_memoria.json"},
        {"atajos_cambiar", {{"cual", "hud"}, {"atajo", {{"mods", 2}, {"tecla", 49}}}}, "atajos.json"},
    };
    // Valid earlier contents for each file, so that an overwritten or emptied one can be told
    // apart from one left alone.
    const std::vector<std::pair<std::string, std::string>> anteriores = {
        {"general.json", "{}"}, {"contribuir.json", "{}"}, {"interfaz.json", "{\"tema\":\"oscuro\"}"},
        {"caja_suerte.json", "0"}, {"caja_memoria.json", "0"}, {"atajos.json", "{}"}};
    for (const auto& [nombre, contenido] : anteriores) apoyo::escribir(datos() / nombre, contenido);
    // The new content takes its place through a rename, so failing that step makes the save fail
    // while the old file is still whole. The error code picks the sentence: this one gives "the
    // disk is full", whereas an I/O error gives a different one.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    for (const auto& c : casos) {
        idioma::poner_idioma("en");
        EXPECT_EQ(error(c.comando, c.argumentos), fmt::format("“{}” could not be saved: the disk is full.", c.archivo))
            << c.comando;
        // All the files are compared after each command, not just the one it writes, which would
        // also reveal a command that touches a second file.
        for (const auto& [nombre, contenido] : anteriores)
            EXPECT_EQ(apoyo::leer(datos() / nombre), contenido) << c.comando << " " << nombre;
    }
    // A new language is in force before the answer, which comes in it.
    EXPECT_EQ(error("idioma_cambiar", {{"idioma", "fr"}}), "Impossible d'enregistrer « general.json » : le disque est plein.");
    EXPECT_EQ(apoyo::leer(general()), "{}");
    // As many entries as before the loop means that the failed writes removed what they had
    // prepared.
    EXPECT_EQ(apoyo::entradas(datos()).size(), anteriores.size());  // no temporary left
    // What the commands changed holds for the rest of the run.
    EXPECT_FALSE(configuracion::leer_general(*propio).discord);
    EXPECT_EQ(configuracion::leer_atajos(*propio).hud, (configuracion::Atajo{2, 49}));
}

// With the data folder's place taken by a file, nothing can be written below it.
TEST_F(Comandos, sin_carpeta_donde_escribir_la_frase_lo_dice) {
    // The folder cannot be created because a file has its name. That is reported with a reason of
    // its own, apart from the disk errors, and the file in the way must not be replaced.
    apoyo::escribir(datos(), "no soy una carpeta");
    EXPECT_EQ(error("caja_dia_guardar", {{"dia", 1}}), "No se pudo guardar «caja_suerte.json»: no se pudo crear su carpeta.");
    EXPECT_EQ(error("discord_cambiar", {{"activo", false}}), "No se pudo guardar «general.json»: no se pudo crear su carpeta.");
    EXPECT_EQ(apoyo::leer(datos()), "no soy una carpeta");
}

TEST_F(Comandos, caja_de_la_suerte_demasiado_honda_se_aparta_y_se_puede_guardar_otra) {
    // Well-formed JSON, but nested 100000 levels deep. A parser that recurses once for each level
    // could exhaust the stack, so such depth has to be treated as damage and answered with null.
    const std::string hondo = std::string(100000, '[') + std::string(100000, ']');
    apoyo::escribir(datos() / "caja_suerte.json", hondo);
    EXPECT_TRUE(valor("caja_dia").is_null());
    EXPECT_EQ(valor("datos_danados"), Json({"caja_suerte.json"}));
    Json dia = {{"dia", "2025-06-15"}, {"usadas", 0}};
    // The file set aside no longer has the original name, so a new day can be saved there without
    // touching it.
    valor("caja_dia_guardar", {{"dia", dia}});
    EXPECT_EQ(apoyo::leer(datos() / "caja_suerte.json"), nucleo::json::escribir(dia));
    // Counts the copies set aside: exactly one must exist, with the whole original text, since the
    // user's data is to be kept even when it cannot be read.
    std::size_t apartados = 0;
    for (const auto& e : apoyo::entradas(datos()))
        if (e.starts_with("caja_suerte.json.dañado-")) {
            ++apartados;
            EXPECT_EQ(apoyo::leer(datos() / e), hondo);
        }
    EXPECT_EQ(apartados, 1u);
}

// ---- other general commands ----

TEST(AbrirWeb, solo_las_direcciones_permitidas) {
    const auto& p = configuracion::prefijos_web();
    // An ASSERT because the lines below index the list up to p[4]; with fewer entries they would
    // read past its end.
    ASSERT_EQ(p.size(), 5u);
    std::string sitio = p[0], donar = p[1];
    struct Caso {
        std::string url;
        bool permitida;
    } casos[] = {
        {sitio, true},
        {sitio + "privacidad", true},
        {sitio.substr(0, 8) + "KESTRUN" + sitio.substr(15), false},
        {"HTTPS://" + sitio.substr(8), false},
        {donar, true},
        {donar + "?ref=app", true},
        {donar + "#arriba", true},
        {donar + "/pagina", true},
        {donar + "x", false},
        {p[4], true},
        {p[4] + "?x", true},
        {"https://evil.example/" + sitio, false},
        {"", false},
        {"file:///etc/passwd", false},
    };
    for (const auto& c : casos) EXPECT_EQ(configuracion::web_permitida(c.url), c.permitida) << c.url;
}

TEST_F(Comandos, abrir_web_y_abrir_datos_pasan_por_el_abridor) {
    auto acciones = std::make_shared<plataforma::prueba::AccionesGrabadas>();
    plataforma::fijar_acciones(acciones);
    const std::string pagina = configuracion::prefijos_web()[0] + "privacidad";

    EXPECT_EQ(error("abrir_web", {{"url", "https://evil.example/"}}), "Enlace no permitido");
    // A refused address is stopped before the opener, so nothing is recorded.
    EXPECT_TRUE(acciones->pedidas().empty());
    EXPECT_TRUE(valor("abrir_web", {{"url", pagina}}).is_null());
    EXPECT_TRUE(valor("abrir_datos").is_null());
    EXPECT_EQ(acciones->pedidas(), (std::vector<plataforma::prueba::AccionPedida>{
                                       {"abrir", pagina}, {"abrir", datos().string()}}));
    // The data folder exists after `abrir_datos` although this test wrote no file in it; the
    // opener needs a folder that is there.
    EXPECT_TRUE(fs::is_directory(datos()));

    acciones->fallar_con("xdg-open no está");
    EXPECT_EQ(error("abrir_web", {{"url", pagina}}), "xdg-open no está");
    EXPECT_EQ(error("abrir_datos"), "xdg-open no está");

    // Replaces the environment with one that has no variables set, so no data folder can be worked
    // out. The opener's failure is cleared next, because its text would otherwise hide the one
    // under test.
    plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>());
    acciones->fallar_con(std::nullopt);
    EXPECT_EQ(error("abrir_datos"), "No encuentro la carpeta de datos");
}

// Names are noted without their folder, sorted and given once however often they were noted.
// Reading hands the list over: the second call gets an empty array, so the page reports each
// damaged file once.
TEST_F(Comandos, datos_danados_ordenados_sin_repetir_y_vacia_la_lista) {
    for (const char* n : {"b.json", "a.json", "b.json"}) nucleo::anotar_danado(datos() / n);
    EXPECT_EQ(valor("datos_danados"), Json({"a.json", "b.json"}));
    EXPECT_EQ(valor("datos_danados"), Json::array());
}

TEST_F(Comandos, fallo_pantalla_filtra_y_anota_un_paso_por_cambio) {
    // The space, the slash, the "ñ" and the "!" are dropped, and letters, digits, "_" and "-"
    // stay, which leaves "biblioteca_2-x".
    valor("fallo_pantalla", {{"pantalla", "bibli oteca/ñ!_2-x"}});
    EXPECT_EQ(configuracion::pantalla_actual(*propio), "biblioteca_2-x");
    // This is what the first name became after filtering. The comparison is made with the filtered
    // name, so it counts as the same screen and adds no step.
    valor("fallo_pantalla", {{"pantalla", "biblioteca_2-x"}});
    auto pasos = nucleo::pasos_recientes();
    auto veces = [&](const std::string& s) {
        std::size_t n = 0;
        for (auto i = pasos.find(s); i != std::string::npos; i = pasos.find(s, i + 1)) ++n;
        return n;
    };
    EXPECT_EQ(veces("pantalla cambiada"), 1u);

    // Names are cut to 40 characters, so a long one cannot fill the record.
    valor("fallo_pantalla", {{"pantalla", std::string(60, 'a')}});
    EXPECT_EQ(configuracion::pantalla_actual(*propio), std::string(40, 'a'));
}

TEST_F(Comandos, aviso_remoto) {
    nucleo::reloj::RelojFalso reloj;
    // Both dates come from the fake clock, so the day cannot change between building the table and
    // running its cases.
    const std::string hoy = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d");
    const std::string ayer =
        nucleo::reloj::hora_local(nucleo::reloj::ahora() - std::chrono::hours(24), "%Y-%m-%d");
    // The text is looked for in the requested language, then in "en", then in "es", skipping an
    // empty one; with no usable text the answer is null. `hasta` is the last valid day: today
    // still shows, yesterday does not. A colour must be "#" and six hexadecimal digits in either
    // case; with five digits, no "#" or a "g", the notice keeps its text and takes the default
    // colour.
    struct Caso {
        Json aviso;
        const char* idioma;
        Json esperado;
    } casos[] = {
        {nullptr, "es", nullptr},
        {"texto", "es", nullptr},
        {{{"es", "Hola"}}, "de", {{"texto", "Hola"}, {"color", "#ffd23f"}}},
        {{{"es", "Hola"}, {"en", "Hi"}}, "de", {{"texto", "Hi"}, {"color", "#ffd23f"}}},
        {{{"de", ""}, {"es", "Hola"}}, "de", {{"texto", "Hola"}, {"color", "#ffd23f"}}},
        {{{"en", 5}}, "en", nullptr},
        {{{"es", "Hola"}, {"hasta", hoy}}, "es", {{"texto", "Hola"}, {"color", "#ffd23f"}}},
        {{{"es", "Hola"}, {"hasta", ayer}}, "es", nullptr},
        {{{"es", "Hola"}, {"color", "#A1b2C3"}}, "es", {{"texto", "Hola"}, {"color", "#A1b2C3"}}},
        {{{"es", "Hola"}, {"color", "#a1b2c"}}, "es", {{"texto", "Hola"}, {"color", "#ffd23f"}}},
        {{{"es", "Hola"}, {"color", "1a1b2c3"}}, "es", {{"texto", "Hola"}, {"color", "#ffd23f"}}},
        {{{"es", "Hola"}, {"color", "#a1b2cg"}}, "es", {{"texto", "Hola"}, {"color", "#ffd23f"}}},
    };
    for (const auto& c : casos) {
        // The remote settings are kept in the sending state, so each case gets its own; otherwise
        // the first case, which loads nothing, would be the only one sure of its input.
        auto ejecucion = otra_ejecucion();
        // The remote configuration as the backend client keeps it.
        if (!c.aviso.is_null()) {
            apoyo::escribir(datos() / "ajustes_remotos.json", nucleo::json::escribir(Json{{"aviso", c.aviso}}));
            // Writing the file is not enough: the command answers from what has been loaded into
            // this run's state.
            supabase::cargar_ajustes_remotos(*ejecucion->envio);
        }
        auto r = ejecucion->comandos.llamar("aviso_remoto", {{"idioma", c.idioma}});
        EXPECT_EQ(nucleo::json::escribir(valor_de("aviso_remoto", r)), nucleo::json::escribir(c.esperado)) << c.aviso;
    }
}

TEST_F(Comandos, un_rechazo_del_area_vecina_llega_a_la_pagina) {
    // No answer has been filled in for these two, and the neighbour's refusal must reach the page
    // with the name of the command in it.
    for (const char* c : {"potato_entrar", "reiniciar_kestrun"}) {
        auto e = error(c);
        EXPECT_NE(e.find(c), std::string::npos) << e;
    }
    // Filled in after the commands were registered; the next call already uses it, and the failure
    // text passes through unchanged.
    vecinos->entrar_potato = [] { return nucleo::Resultado<void>(nucleo::fallo("sin proceso nuevo")); };
    EXPECT_EQ(error("potato_entrar"), "sin proceso nuevo");
    vecinos->descubiertos_pendientes = [] { return Json::array({Json{{"exe", "a.exe"}}}); };
    EXPECT_EQ(valor("descubiertos_pendientes"), Json::array({Json{{"exe", "a.exe"}}}));
}

// ---- cameras ----

TEST_F(Comandos, camaras_de_un_arbol_de_dispositivos) {
    // A webcam with its metadata node, a virtual camera and a device without a name.
    auto sys = tmp.ruta() / "raiz/sys/class/video4linux";
    apoyo::escribir(sys / "video10/name", "Cámara virtual\n");
    apoyo::escribir(sys / "video10/index", "0\n");
    apoyo::escribir(sys / "video0/name", "HD Webcam\n");
    apoyo::escribir(sys / "video0/index", "0\n");
    apoyo::escribir(sys / "video1/name", "HD Webcam\n");
    apoyo::escribir(sys / "video1/index", "1\n");
    apoyo::escribir(sys / "video2/index", "0\n");
    fs::create_directories(sys / "v4l-subdev0");
    plataforma::fijar_camaras(plataforma::camaras_v4l2(tmp.ruta() / "raiz"));

    EXPECT_EQ(nucleo::json::escribir(valor("replay_directo_camaras")),
              R"([{"id":"/dev/video0","nombre":"HD Webcam"},{"id":"/dev/video2","nombre":"/dev/video2"},)"
              R"({"id":"/dev/video10","nombre":"Cámara virtual"}])");

    // Plugged in between two calls: the next answer has one more.
    apoyo::escribir(sys / "video3/name", "Otra\n");
    EXPECT_EQ(valor("replay_directo_camaras").size(), 4u);
}

TEST_F(Comandos, camaras_sin_dispositivos_o_con_textos_invalidos) {
    // A root that does not exist means no cameras, and so does a listing that fails below: the
    // page gets an empty array in both cases and never an error.
    plataforma::fijar_camaras(plataforma::camaras_v4l2(tmp.ruta() / "vacia"));
    EXPECT_EQ(valor("replay_directo_camaras"), Json::array());

    auto falsas = std::make_shared<plataforma::prueba::CamarasFalsas>();
    plataforma::fijar_camaras(falsas);
    falsas->fallo_lista = "enumeración rota";
    EXPECT_EQ(valor("replay_directo_camaras"), Json::array());

    falsas->fallo_lista.reset();
    // The bytes ED A0 80 encode a surrogate, which is not valid UTF-8 and could not be written as
    // JSON. A camera with no id or a broken one is dropped, since it could not be selected later.
    // A missing or broken name is replaced by the id. Two cameras called "Igual" both stay,
    // because the id tells them apart.
    falsas->lista = {
        {std::nullopt, "sin enlace"},
        {"a", "Igual"},
        {"b\xED\xA0\x80", "enlace inválido"},
        {"c", "nombre \xED\xA0\x80 inválido"},
        {"d", "Igual"},
        {"e", std::nullopt},
    };
    EXPECT_EQ(nucleo::json::escribir(valor("replay_directo_camaras")),
              R"([{"id":"a","nombre":"Igual"},{"id":"c","nombre":"c"},{"id":"d","nombre":"Igual"},)"
              R"({"id":"e","nombre":"e"}])");
}

}  // namespace
}  // namespace prueba_configuracion
