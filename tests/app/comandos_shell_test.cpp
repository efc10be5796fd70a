// The shell's small commands through the dispatcher, on a temporary data folder.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "app/comandos_shell.hpp"
#include "puente/despachador.hpp"
#include "configuracion/configuracion.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/prueba/acciones_grabadas.hpp"
#include "plataforma/prueba/renombrador_falso.hpp"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and a running application, and speaks to it through llamar() as
// the page would, so what is checked is the answer text and the files left in datos.
class ComandosShell : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal tmp;
    // Known only in SetUp(), once APPDATA points at tmp; the tests write and read the
    // application's files here.
    fs::path datos;
    // The fixture keeps its own pointer, so a test can read what was asked of the system, or make
    // the next request fail, after the object has been handed to the platform layer.
    std::shared_ptr<plataforma::prueba::AccionesGrabadas> acciones =
        std::make_shared<plataforma::prueba::AccionesGrabadas>();
    // Optional so that a test can end one run and begin another, with other settings if it needs
    // them.
    std::optional<apoyo::AplicacionPrueba> a;

    // The order matters: APPDATA has to be set before carpeta_datos() is asked, and the folder,
    // the language and the recorded actions have to be in place before the application starts.
    void SetUp() override {
        ::setenv("APPDATA", tmp.ruta().c_str(), 1);
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        idioma::poner_idioma("es");
        plataforma::fijar_acciones(acciones);
        arrancar();
    }
    // The application started (again: a new run, which reads its files afresh), with the page
    // that calls these commands.
    void arrancar() {
        a.reset();
        a.emplace();
        // A fatal assertion returns from the function it is in, which is why this helper returns
        // void; within SetUp() a failure here also keeps the test body from running.
        ASSERT_TRUE(a->aplicacion);
        app::ConfigVentana principal;
        principal.etiqueta = "main";
        ASSERT_TRUE((*a)->crear_ventana(principal));
    }
    // The application ends first, while the actions and the APPDATA it ran with are still in
    // place.
    void TearDown() override {
        a.reset();
        plataforma::fijar_acciones(nullptr);
        nucleo::tomar_danados();
        ::unsetenv("APPDATA");
    }

    // Asked of the current application on each call, since arrancar() puts another one in its
    // place.
    app::Vecindario& vecindario() { return (*a)->vecindario(); }
    // The answer carries its result as JSON text, which is why the tests compare with strings such
    // as "0" or "null" or parse it first.
    puente::Respuesta llamar(const std::string& comando, Json args = Json::object()) {
        return a->llamar(comando, std::move(args));
    }
};

TEST_F(ComandosShell, borrar_caches_cuenta_los_que_borra) {
    // None of the caches has been written yet, and a missing file is neither an error nor counted.
    EXPECT_EQ(llamar("test_borrar_caches").json, "0");
    for (const char* n : app::comandos_shell::kCaches) apoyo::escribir(datos / n, "x");
    // The control: a file of the user's that must survive and has no part in the count of nine.
    apoyo::escribir(datos / "general.json", "{}");
    // SQLite keeps its write-ahead log beside the database, under the same name plus "-wal";
    // deleting the .db alone would leave it behind for the next database of that name.
    apoyo::escribir(datos / "VornelleKestrun.db-wal", "diario");
    EXPECT_EQ(llamar("test_borrar_caches").json, "9");
    for (const char* n : app::comandos_shell::kCaches) EXPECT_FALSE(fs::exists(datos / n)) << n;
    EXPECT_TRUE(fs::exists(datos / "general.json")) << "only the caches go";
    EXPECT_FALSE(fs::exists(datos / "VornelleKestrun.db-wal")) << "no journal left for a new database";
}

// A database kept open on the rules database's file: whether the file was still there when it
// was closed.
struct BaseDeReglasAbierta final : app::comandos_shell::BaseAbierta {
    fs::path archivo;
    // Empty until cerrar_base() runs, so the check tells three cases apart: never closed (empty),
    // closed after the deletion (false) and closed in time (true).
    std::optional<bool> existia_al_cerrar;
    explicit BaseDeReglasAbierta(fs::path a) : archivo(std::move(a)) {}
    // Closes nothing: it only notes whether the file is on disk at the moment of the call.
    void cerrar_base() override { existia_al_cerrar = fs::exists(archivo); }
};

TEST_F(ComandosShell, borrar_caches_cierra_antes_la_base_abierta) {
    apoyo::escribir(datos / "VornelleKestrun.db", "sqlite");
    auto base = std::make_shared<BaseDeReglasAbierta>(datos / "VornelleKestrun.db");
    // The test holds on to base as well, because it reads existia_al_cerrar after the command has
    // finished.
    vecindario().bases_abiertas.push_back(base);
    EXPECT_EQ(llamar("test_borrar_caches").json, "1");
    EXPECT_EQ(base->existia_al_cerrar, true) << "closed before its file was deleted";
}

TEST_F(ComandosShell, ultimo_envio_sin_enviar_y_enviado) {
    auto r = llamar("test_ultimo_envio");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Todavía no se ha enviado nada");
    idioma::poner_idioma("en");
    EXPECT_EQ(llamar("test_ultimo_envio").error, "Nothing has been sent yet");
    idioma::poner_idioma("es");
    // Neither refusal got as far as asking the system to show a file.
    EXPECT_TRUE(acciones->pedidas().empty());

    apoyo::escribir(datos / "ultimo_envio.json", "{}");
    auto ok = llamar("test_ultimo_envio");
    EXPECT_TRUE(ok.exito);
    EXPECT_EQ(ok.json, "null");
    // Exactly one request in all: the two refused calls added none.
    ASSERT_EQ(acciones->pedidas().size(), 1u);
    EXPECT_EQ(acciones->pedidas()[0].accion, "mostrar");
    EXPECT_EQ(fs::path(acciones->pedidas()[0].objetivo), datos / "ultimo_envio.json");

    // The system's own sentence has to reach the page unchanged.
    acciones->fallar_con("el gestor de archivos no responde");
    EXPECT_EQ(llamar("test_ultimo_envio").error, "el gestor de archivos no responde");
}

TEST_F(ComandosShell, bienvenida_otra_vez) {
    apoyo::escribir(datos / "general.json", R"({"bandeja":false,"bienvenida":true})");
    EXPECT_EQ(llamar("test_bienvenida").json, "null");
    auto j = nucleo::json::analizar(apoyo::leer(datos / "general.json"));
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["bienvenida"], false);
    EXPECT_EQ((*j)["bandeja"], false) << "the rest of the record is kept";

    // A write that fails is told to the page, in its language, and the file stays as it was.
    nucleo::reloj::RelojFalso reloj;
    // Back to true, so that the refused write would show: had it gone through, the file would say
    // false.
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true})");
    arrancar();
    // Every rename now fails with permission_denied, the cause that the French sentence below has
    // to give.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); });
    idioma::poner_idioma("fr");
    auto r = llamar("test_bienvenida");
    // Put back before the checks, so that nothing later in the process renames through the failing
    // function.
    plataforma::prueba::fijar_renombrar(nullptr);
    idioma::poner_idioma("es");
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Impossible d'enregistrer « general.json » : vous n'avez pas l'autorisation d'écrire dans son dossier.");
    EXPECT_EQ(apoyo::leer(datos / "general.json"), R"({"bienvenida":true})");
}

TEST_F(ComandosShell, metricas_todas_activas_sin_archivo) {
    // Compared as text, so the order of the keys counts too.
    EXPECT_EQ(llamar("metricas_estado").json,
              R"({"rutas":true,"hardware":true,"pantallas":true,"perifericos":true,"red":true,"pais":true,"partidas":true,"bench":true,"aimvyr":true})");
    // Written while the application runs, so the answer must come from the file at each call. Of
    // the nine switches, the two set to false come back false, the seven absent ones count as on,
    // and the unknown "otra" is not passed on.
    apoyo::escribir(datos / "metricas.json", R"({"aimvyr":false,"red":false,"otra":1})");
    EXPECT_EQ(llamar("metricas_estado").json,
              R"({"rutas":true,"hardware":true,"pantallas":true,"perifericos":true,"red":false,"pais":true,"partidas":true,"bench":true,"aimvyr":false})");
}

// A fake of the report module, lent to the application: informe.json's record in memory, writes
// counted.
struct InformeEnMemoria final : app::comandos_shell::Informe {
    Json datos = Json{{"partida", true}, {"semanal", false}, {"ultimo_resumen", 0}, {"jugadas", Json::array()}};
    int escrituras = 0;
    // Counts the times the lock was asked for. There is no real lock: con_cerrojo() runs the
    // function at once, on the caller's thread.
    int en_cerrojo = 0;
    // Stays in force for every guardar() until the test resets it.
    std::optional<std::string> fallo_al_guardar;  // the disk refuses the next writes with this
    void con_cerrojo(const std::function<void()>& f) override {
        ++en_cerrojo;
        f();
    }
    nucleo::Resultado<Json> leer() override { return datos; }
    std::optional<std::string> serializar(const Json& j) override { return nucleo::json::escribir(j); }
    nucleo::Resultado<void> guardar(const Json& j) override {
        // Refused before datos or escrituras is touched, as a disk that keeps the old file would
        // do.
        if (fallo_al_guardar) return nucleo::fallo(*fallo_al_guardar);
        datos = j;
        ++escrituras;
        return nucleo::hecho();
    }
    // The switches come from the stored record and the week is always empty, so a test can compare
    // the whole answer as fixed text.
    Json estado() override { return Json{{"partida", datos["partida"]}, {"semanal", datos["semanal"]}, {"semana", Json::object()}}; }
};
// Lends the fake to the running application by taking the place of its report, and returns it so
// that the test can look inside.
std::shared_ptr<InformeEnMemoria> prestar_informe(app::Vecindario& v) {
    auto i = std::make_shared<InformeEnMemoria>();
    v.informe = i;
    return i;
}

TEST_F(ComandosShell, informe_cambiar_escribe_solo_si_cambia_y_empieza_la_semana) {
    // With the fake clock, time moves only through avanzar(), so the second the command stores and
    // the second the check reads are the same.
    nucleo::reloj::RelojFalso reloj;
    // The returned pointer is dropped at the end of this statement; inf stays valid for as long as
    // v.informe holds the object.
    auto& inf = *prestar_informe(vecindario());

    // The values the fake starts with, so there is nothing to store.
    auto r = llamar("informe_cambiar", Json{{"partida", true}, {"semanal", false}});
    EXPECT_TRUE(r.exito);
    EXPECT_EQ(inf.escrituras, 0) << "same values: informe.json is not rewritten";
    EXPECT_EQ(r.json, R"({"partida":true,"semanal":false,"semana":{}})");

    // The weekly switch goes from off to on, which moves ultimo_resumen from 0 to the present
    // second.
    llamar("informe_cambiar", Json{{"partida", false}, {"semanal", true}});
    EXPECT_EQ(inf.escrituras, 1);
    EXPECT_EQ(inf.datos["ultimo_resumen"], nucleo::reloj::segundos_utc()) << "switched on: the week starts now";

    reloj->avanzar(std::chrono::hours(5));
    // Only partida changes, which is enough for a second write. The clock is 5 hours on, so a week
    // wrongly begun again would be 18000 seconds later than the value expected below.
    llamar("informe_cambiar", Json{{"partida", true}, {"semanal", true}});
    EXPECT_EQ(inf.escrituras, 2);
    EXPECT_EQ(inf.datos["ultimo_resumen"], nucleo::reloj::segundos_utc() - 5 * 3600) << "already on: unchanged";

    llamar("informe_cambiar", Json{{"partida", true}, {"semanal", false}});
    EXPECT_EQ(inf.datos["ultimo_resumen"], nucleo::reloj::segundos_utc() - 5 * 3600) << "switching off keeps it";
    // Four calls, four times in the lock, including the first one, which wrote nothing.
    EXPECT_EQ(inf.en_cerrojo, 4);
}

// A change the disk does not take is told to the page, and the switches stay as they were.
TEST_F(ComandosShell, informe_cambiar_que_no_se_guarda_lo_dice_y_deja_lo_que_habia) {
    auto& inf = *prestar_informe(vecindario());
    inf.fallo_al_guardar = "el disco está lleno";
    auto r = llamar("informe_cambiar", Json{{"partida", false}, {"semanal", true}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "el disco está lleno");
    EXPECT_EQ(inf.datos["partida"], true);
    EXPECT_EQ(inf.datos["semanal"], false);
    inf.fallo_al_guardar.reset();
    // These are the values still stored, so the answer shows whether anything of the refused
    // change was left behind.
    EXPECT_EQ(llamar("informe_cambiar", Json{{"partida", true}, {"semanal", false}}).json, R"({"partida":true,"semanal":false,"semana":{}})")
        << "the record read back is the one stored";
}

// The same through the report module itself, and for the sharing switches: the real file is kept.
TEST_F(ComandosShell, informe_y_metricas_que_el_disco_no_toma_se_rechazan_y_el_archivo_queda) {
    apoyo::escribir(datos / "metricas.json", R"({"aimvyr":false})");
    // No rename succeeds from here on, so neither file can be replaced; the cause given is a full
    // disk.
    plataforma::prueba::fijar_renombrar(
        [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::no_space_on_device); });
    auto informe = llamar("informe_cambiar", Json{{"partida", false}, {"semanal", true}});
    // Asks for aimvyr on while the file says off, so the last check of the test can tell the old
    // record from the refused one.
    auto metricas = llamar("metricas_cambiar",
                           Json{{"metricas", {{"rutas", false}, {"hardware", true}, {"pantallas", true}, {"perifericos", true}, {"red", true},
                                              {"pais", true}, {"partidas", true}, {"bench", true}, {"aimvyr", true}}}});
    plataforma::prueba::fijar_renombrar(nullptr);
    EXPECT_FALSE(informe.exito);
    EXPECT_NE(informe.error.find("informe.json"), std::string::npos) << informe.error;
    EXPECT_FALSE(metricas.exito);
    EXPECT_NE(metricas.error.find("metricas.json"), std::string::npos) << metricas.error;
    EXPECT_EQ(apoyo::leer(datos / "metricas.json"), R"({"aimvyr":false})");
    // There was no report file before, and a failed first save must not leave one.
    EXPECT_FALSE(fs::exists(datos / "informe.json"));
    EXPECT_EQ(Json::parse(llamar("metricas_estado").json)["aimvyr"], false);
}

TEST_F(ComandosShell, informe_cambiar_sin_semanal_se_rechaza_sin_tocar_nada) {
    auto& inf = *prestar_informe(vecindario());
    auto r = llamar("informe_cambiar", Json{{"partida", false}});
    EXPECT_FALSE(r.exito);
    EXPECT_NE(r.error.find(puente::texto_falta_clave("informe_cambiar", "semanal")), std::string::npos) << r.error;
    // The key is present but holds text where a boolean belongs, which is refused just like a
    // missing key.
    auto tipo = llamar("informe_cambiar", Json{{"partida", false}, {"semanal", "si"}});
    EXPECT_FALSE(tipo.exito);
    // The arguments are checked before the report is reached: the lock was never asked for.
    EXPECT_EQ(inf.en_cerrojo, 0);
    EXPECT_EQ(inf.escrituras, 0);
}

// No fake is lent here, so the report the application itself set up answers. What the week holds
// is not fixed, only that it is an object.
TEST_F(ComandosShell, informe_cambiar_lo_atiende_el_modulo_del_informe) {
    auto r = llamar("informe_cambiar", Json{{"partida", true}, {"semanal", true}});
    ASSERT_TRUE(r.exito) << r.error;
    const Json estado = Json::parse(r.json);
    EXPECT_EQ(estado["partida"], true);
    EXPECT_TRUE(estado["semana"].is_object());
}

// The page learns the system and the areas it offers from the native side, never from the user
// agent: on Linux the compatibility tools and not the pages made for Windows; the store build
// leaves out the community fixes and the emulators.
TEST_F(ComandosShell, sistema_info_dice_el_sistema_y_las_areas_que_ofrece) {
    auto r = llamar("sistema_info");
    ASSERT_TRUE(r.exito) << r.error;
    auto info = Json::parse(r.json);
    EXPECT_EQ(info["sistema"], "linux");
    EXPECT_EQ(info["areas"], app::comandos_shell::info_sistema("linux", false)["areas"]);

    struct Caso {
        const char* sistema;
        bool tienda;
        std::vector<std::string> areas;
    };
    // Both systems offer the same thirteen areas, and the store build the same list without "fix"
    // and "emu", which leaves eleven. The order is part of what is compared.
    const Caso casos[] = {
        {"linux", false, {"savevyr", "loot", "shop", "social", "fix", "replay", "bench", "aim", "disk", "emu", "tv", "remote", "playvyr"}},
        {"linux", true, {"savevyr", "loot", "shop", "social", "replay", "bench", "aim", "disk", "tv", "remote", "playvyr"}},
        {"windows", false,
         {"savevyr", "loot", "shop", "social", "fix", "replay", "bench", "aim", "disk", "emu", "tv", "remote", "playvyr"}},
        {"windows", true, {"savevyr", "loot", "shop", "social", "replay", "bench", "aim", "disk", "tv", "remote", "playvyr"}},
    };
    for (const auto& c : casos) {
        auto j = app::comandos_shell::info_sistema(c.sistema, c.tienda);
        EXPECT_EQ(j["sistema"], c.sistema);
        EXPECT_EQ(j["areas"].get<std::vector<std::string>>(), c.areas) << c.sistema << (c.tienda ? " tienda" : "");
    }

    // The store installation answers its own list through the real start-up.
    a.reset();
    apoyo::AplicacionPrueba::Config tienda;
    // The application is built by hand because arrancar() starts it with the default settings,
    // which are not those of the store.
    tienda.tienda_ms = true;
    a.emplace(std::move(tienda));
    app::ConfigVentana principal;
    principal.etiqueta = "main";
    ASSERT_TRUE((*a)->crear_ventana(principal));
    r = llamar("sistema_info");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(Json::parse(r.json)["areas"], app::comandos_shell::info_sistema("linux", true)["areas"]);
}

// The page draws its first view from what the start script says of the system, without asking:
// it has to be what the command answers, for the normal and the store build alike.
TEST_F(ComandosShell, el_guion_inicial_dice_lo_mismo_que_sistema_info) {
    // Cuts out the JSON between the assignment and the first ";\n" after it: from
    // "window.__KESTRUN__.sistema = {...};\n" it takes "{...}". A script without the assignment
    // gives null, which cannot equal the command's object.
    auto escrito = [](const std::string& guion) -> Json {
        constexpr std::string_view kInicio = "window.__KESTRUN__.sistema = ";
        auto i = guion.find(kInicio);
        if (i == std::string::npos) return nullptr;
        i += kInicio.size();
        auto fin = guion.find(";\n", i);
        // With exceptions off, text that is not JSON gives a discarded value, so the comparison
        // fails with the script printed instead of the test ending in a throw.
        return Json::parse(guion.substr(i, fin - i), nullptr, false);
    };
    for (bool tienda : {false, true}) {
        a.reset();
        apoyo::AplicacionPrueba::Config config;
        config.tienda_ms = tienda;
        a.emplace(std::move(config));
        app::ConfigVentana principal;
        principal.etiqueta = "main";
        ASSERT_TRUE((*a)->crear_ventana(principal));
        auto r = llamar("sistema_info");
        ASSERT_TRUE(r.exito) << r.error;
        const std::string guion = (*a)->guion_inicial(std::nullopt, "main");
        EXPECT_EQ(escrito(guion), Json::parse(r.json)) << (tienda ? "tienda: " : "") << guion;
        // Only a page of the application runs it: the whole script stays behind the origin check.
        EXPECT_LT(guion.find("if ("), guion.find("window.__KESTRUN__.sistema"));
    }
}

// The host's own opener failing: its sentence reaches the page in the page's language, with the
// folder it could not open, like every other text.
TEST_F(ComandosShell, el_fallo_del_abridor_llega_en_el_idioma_de_la_pagina) {
    // Stands in for the system's opener: a small script, rewritten for each case, that does
    // nothing but exit with the code under test.
    const fs::path abridor = tmp.ruta() / "abridor";
    struct Caso {
        int salida;
        const char* idioma;
        std::string esperado;
    };
    const std::string carpeta = datos.string();
    // Code 4 has to read as no program for the folder, 2 as a folder that does not exist, and 1 as
    // a plain failure to open. The folder does exist in every case, so the sentence depends on the
    // exit code alone.
    const Caso casos[] = {
        {4, "es", "No hay ningún programa para abrir «" + carpeta + "»"},
        {4, "en", "There is no program to open “" + carpeta + "”"},
        {2, "de", "„" + carpeta + "“ existiert nicht"},
        {1, "pl", "Nie udało się otworzyć „" + carpeta + "”"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        apoyo::escribir(abridor, fmt::format("#!/bin/sh\nexit {}\n", c.salida));
        // Without the execute permission the script could not be run, and its exit code would
        // never be seen.
        fs::permissions(abridor, fs::perms::owner_all);
        // Real system actions take the place of the recorded ones, with only the opener's path
        // changed; TearDown() removes them.
        plataforma::fijar_acciones(plataforma::acciones_del_sistema({.abrir = abridor}));
        idioma::poner_idioma(c.idioma);
        auto r = llamar("abrir_datos");
        idioma::poner_idioma("es");
        EXPECT_FALSE(r.exito);
        EXPECT_EQ(r.error, c.esperado);
    }
}

}  // namespace
