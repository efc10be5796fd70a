// Starting a game: the launch table (Steam through steam.exe or a run link, encoded arguments,
// other links, programs), packaged mode, emulated games, and the running-game questions. Nothing
// is started for real: the fixture machine records processes and opened links.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "vecindad_falsa.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Enlace;
using biblioteca::Ejecutable;
using biblioteca::Juego;
using biblioteca::Tienda;
namespace prueba = plataforma::prueba;

// Member order matters here: steam is built from m, so the machine must be declared first, and
// perfiles is a reference into f, so f must exist before it.
struct Lanzamiento {
    prueba::Maquina m;
    std::shared_ptr<biblioteca::Vecinos> v = std::make_shared<biblioteca::Vecinos>();
    fs::path steam = m.ruta("C:\\Program Files (x86)\\Steam");
    std::shared_ptr<biblioteca::prueba::Vecindad> f = std::make_shared<biblioteca::prueba::Vecindad>();
    std::vector<std::string>& perfiles = f->perfiles;

    // The library and the state are filled in before any test can launch. No steam.exe is written,
    // so a test that wants Steam started as a program has to create that file itself.
    Lanzamiento() {
        v->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        v->estado = std::make_shared<biblioteca::Estado>();
        biblioteca::prueba::poner(*v, f);
        fs::create_directories(steam);
        // The registry holds the Windows spelling of the folder while steam holds the path the
        // fixture maps it to; the table test expects the started program under the mapped path.
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Program Files (x86)\\Steam");
    }
    // Has to run before iniciar, which reads options from this same data folder. The JSON groups
    // entries under "juegos" by game id, so the key must match the id given to juego().
    void opciones(const std::string& json) { apoyo::escribir(*nucleo::carpeta_datos() / "opciones_lanzar.json", json); }
    nucleo::Resultado<void> iniciar(const Juego& j) { return biblioteca::iniciar_juego(*v, nucleo::carpeta_datos(), j); }
    // Keeps just the target of each recorded request, in the order asked, so that a test can
    // compare whole lists and notice a link opened twice.
    std::vector<std::string> abiertos() {
        std::vector<std::string> r;
        for (const auto& p : m.acciones().pedidas()) r.push_back(p.objetivo);
        return r;
    }
};

// The id matters beyond identity: options, profiles and the list of open games are all looked up
// by it. The store defaults to Steam even when the launcher is a program, so tests of loose games
// pass theirs.
Juego juego(std::string id, biblioteca::Lanzador l, Tienda t = Tienda::steam) {
    Juego j;
    j.id = std::move(id);
    j.tienda = t;
    j.nombre = "Juego";
    j.instalado = true;
    j.lanzador = std::move(l);
    return j;
}

TEST(Lanzar, tabla_de_lanzamientos_steam_y_enlaces) {
    struct Caso {
        const char* nombre;
        const char* enlace;
        const char* opciones;  // options of "g"
        bool steam_exe;
        const char* abierto;   // link handed to the opener, or "" when a program started
        std::vector<std::string> argumentos;
    };
    // Options change the route only when the link carries a numeric Steam id and at least one
    // option is active; otherwise the link goes out as it stands. With steam.exe present the
    // arguments become a program's argument list, without it they are encoded into a run link. The
    // text "a b" in quotes is one argument, and its link form keeps the quotes: %22 for each quote
    // and %20 for the space.
    const std::vector<Caso> casos = {
        {"steam con steam.exe", "steam://rungameid/570", R"([{"texto":"-novid","activa":true}])", true, "",
         {"-applaunch", "570", "-novid"}},
        {"steam sin steam.exe", "steam://rungameid/570", R"([{"texto":"-novid","activa":true}])", false,
         "steam://run/570//-novid/", {}},
        {"argumento con espacio codificado", "steam://rungameid/570", R"([{"texto":"\"a b\"","activa":true}])", false,
         "steam://run/570//%22a%20b%22/", {}},
        {"steam sin opciones: el enlace propio", "steam://rungameid/570", "[]", true, "steam://rungameid/570", {}},
        {"570x no es de steam", "steam://rungameid/570x", R"([{"texto":"-novid","activa":true}])", true,
         "steam://rungameid/570x", {}},
        {"sin id", "steam://rungameid/", R"([{"texto":"-novid","activa":true}])", true, "steam://rungameid/", {}},
        {"otro esquema pierde las opciones", "com.epicgames.launcher://apps/x?action=launch",
         R"([{"texto":"-novid","activa":true}])", false, "com.epicgames.launcher://apps/x?action=launch", {}},
        {"opciones inactivas no cuentan", "steam://rungameid/570", R"([{"texto":"-novid","activa":false}])", true,
         "steam://rungameid/570", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new fixture for each row keeps recorded processes, opened links and the steam.exe file
        // of one row out of the next.
        Lanzamiento l;
        if (c.steam_exe) apoyo::escribir(l.steam / "steam.exe", "MZ");
        // For the first row this gives {"juegos":{"g":[{"texto":"-novid","activa":true}]}}, keyed
        // by the same "g" the game is launched with.
        l.opciones(std::string(R"({"juegos":{"g":)") + c.opciones + "}}");
        ASSERT_TRUE(l.iniciar(juego("g", Enlace{c.enlace})));
        const auto iniciados = l.m.procesos().iniciados();
        // Tests the first character: an empty expected link means that a program must have
        // started. Each branch also checks that the other route stayed unused, so a game launched
        // both ways fails.
        if (*c.abierto) {
            EXPECT_EQ(l.abiertos(), std::vector<std::string>{c.abierto});
            EXPECT_TRUE(iniciados.empty());
        } else {
            EXPECT_TRUE(l.abiertos().empty());
            ASSERT_EQ(iniciados.size(), 1u);
            EXPECT_EQ(iniciados[0].programa, l.steam / "steam.exe");
            EXPECT_EQ(iniciados[0].carpeta, l.steam);
            EXPECT_EQ(iniciados[0].argumentos, c.argumentos);
        }
    }
}

TEST(Lanzar, programa_con_sus_argumentos_y_los_extra_sin_shell) {
    Lanzamiento l;
    const fs::path exe = l.m.ruta("D:\\Juegos\\X\\x.exe");
    // Each text is split on spaces, with quotes holding a group together: "-b -c" gives two
    // arguments, while the quoted a b at the end of the second text stays one. The game's own -a
    // comes first and the extras follow in list order.
    l.opciones(R"({"juegos":{"x":[{"texto":"-b -c","activa":true},{"texto":"; rm -rf ~ && \"a b\"","activa":true}]}})");
    ASSERT_TRUE(l.iniciar(juego("x", Ejecutable{exe, exe.parent_path(), {"-a"}}, Tienda::sinlauncher)));
    auto iniciados = l.m.procesos().iniciados();
    ASSERT_EQ(iniciados.size(), 1u);
    EXPECT_EQ(iniciados[0].programa, exe);
    // Shell words stay plain arguments of the game: nothing is interpreted.
    EXPECT_EQ(iniciados[0].argumentos, (std::vector<std::string>{"-a", "-b", "-c", ";", "rm", "-rf", "~", "&&", "a b"}));
    // The profile is asked for by game id, and exactly once for the launch.
    EXPECT_EQ(l.perfiles, std::vector<std::string>{"x"});
}

// What the launch environment says (the frame capture's preload) reaches the started program; a
// link handed to the system's opener starts nothing of ours to give it to.
TEST(Lanzar, el_programa_recibe_el_entorno_de_lanzamiento) {
    Lanzamiento l;
    // The neighbourhood supplies these variables, so the launch has to ask it for them and pass
    // them on unchanged to the process.
    l.f->entorno = {{"LD_PRELOAD", "/opt/k/libgl.so"}};
    const fs::path exe = l.m.ruta("D:\\Juegos\\X\\x.exe");
    ASSERT_TRUE(l.iniciar(juego("x", Ejecutable{exe, exe.parent_path(), {}}, Tienda::sinlauncher)));
    auto iniciados = l.m.procesos().iniciados();
    ASSERT_EQ(iniciados.size(), 1u);
    EXPECT_EQ(iniciados[0].entorno, l.f->entorno);
}

TEST(Lanzar, opciones_danadas_no_impiden_el_inicio) {
    Lanzamiento l;
    // The entry lacks "activa", so it adds no argument. The launch must still succeed, since
    // unusable options are no reason to keep a player out of a game.
    l.opciones(R"({"juegos":{"x":[{"texto":"-b"}]}})");
    const fs::path exe = l.m.ruta("D:\\Juegos\\X\\x.exe");
    ASSERT_TRUE(l.iniciar(juego("x", Ejecutable{exe, exe.parent_path(), {}}, Tienda::sinlauncher)));
    // at(0) throws when nothing was started, so this line also proves that the process was
    // launched.
    EXPECT_TRUE(l.m.procesos().iniciados().at(0).argumentos.empty());
}

TEST(Lanzar, juego_ya_abierto_no_repite_el_perfil) {
    Lanzamiento l;
    // An id in this list marks the game as already open. The launch request still goes through,
    // but the profile is not put in a second time.
    l.v->estado->juegos_abiertos.bloquear()->push_back("g");
    ASSERT_TRUE(l.iniciar(juego("g", Enlace{"steam://rungameid/10"})));
    EXPECT_TRUE(l.perfiles.empty());
    EXPECT_EQ(l.abiertos(), std::vector<std::string>{"steam://rungameid/10"});
}

TEST(Lanzar, fallos_del_sistema_llegan_al_que_llama) {
    Lanzamiento l;
    // Covers the link route first and the program route further down: both must return the
    // system's own message to the caller instead of reporting success.
    l.m.acciones().fallar_con("No hay ningún programa para abrir «x»");
    auto r = l.iniciar(juego("g", Enlace{"steam://rungameid/10"}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ningún programa para abrir «x»");
    l.m.procesos().fallar_al_iniciar("No se pudo iniciar");
    // As on Windows, where a .exe needs nothing in between.
    l.m.entorno().fijar_sistema("windows");
    const fs::path exe = l.m.ruta("D:\\a\\b\\x.exe");
    EXPECT_EQ(l.iniciar(juego("x", Ejecutable{exe, {}, {}})).mensaje(), "No se pudo iniciar");
}

TEST(Lanzar, empaquetado_exige_esquema_registrado) {
    Lanzamiento l;
    // The packaged flag turns on a check of the link's scheme before anything is opened. It needs
    // both the "URL Protocol" value and the shell\open\command key, so the test adds them one at a
    // time and launches after each.
    l.v->en_paquete = true;
    auto r = l.iniciar(juego("g", Enlace{"uplay://launch/5"}));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "No hay ningún programa instalado para abrir este enlace (uplay)");
    l.m.registro("HKCR\\uplay", "URL Protocol", "");
    EXPECT_FALSE(l.iniciar(juego("g", Enlace{"uplay://launch/5"})));  // no shell\open\command yet
    l.m.clave("HKCR\\uplay\\shell\\open\\command");
    EXPECT_TRUE(l.iniciar(juego("g", Enlace{"uplay://launch/5"})));
    // Without a scheme there is nothing to check.
    EXPECT_TRUE(l.iniciar(juego("g", Enlace{":raro"})));
    // Four launches were tried and two opened: the refused ones must never have reached the
    // opener.
    EXPECT_EQ(l.abiertos(), (std::vector<std::string>{"uplay://launch/5", ":raro"}));
}

TEST(Lanzar, un_juego_emulado_lo_arranca_el_area_de_emuladores_sin_perfil_ni_opciones) {
    Lanzamiento l;
    // The store decides the route here, not the launcher: the link "x" and the saved option are
    // present to show that neither leads to a process.
    auto j = juego("emuvyr:nes:0123456789ab", Enlace{"x"}, Tienda::emuvyr);
    l.opciones(R"({"juegos":{"emuvyr:nes:0123456789ab":[{"texto":"-extra","activa":true}]}})");
    ASSERT_TRUE(l.iniciar(j));
    EXPECT_EQ(l.f->emulados_lanzados, (std::vector<std::string>{"emuvyr:nes:0123456789ab"}));
    EXPECT_TRUE(l.m.procesos().iniciados().empty());
    EXPECT_TRUE(l.perfiles.empty());
}

TEST(Lanzar, proceso_vivo_y_juego_en_ejecucion) {
    Lanzamiento l;
    // The recorded process gives both the pid and the mapped path that the questions below are
    // asked with.
    auto p = l.m.proceso(77, "a.exe", "C:\\Emu\\a.exe");
    const std::string ruta = p.ruta->string();
    std::string mayusculas = ruta;
    for (auto& c : mayusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(biblioteca::proceso_vivo(77, ruta));
    // The pid alone is not enough: the path must match too, because systems reuse pids and 77
    // could later belong to another program.
    EXPECT_FALSE(biblioteca::proceso_vivo(77, ruta + "x"));
    EXPECT_FALSE(biblioteca::proceso_vivo(78, ruta));

    Juego j = juego("g", Enlace{"x"});
    // The game's folder is the one holding the live a.exe, which is how "g" counts as running
    // without being in the list of open games.
    j.carpeta = p.ruta->parent_path().string();
    Juego raiz = juego("r", Enlace{"x"});
    // Every absolute path on a Unix-like system lies under "/", so a plain prefix match would
    // report this game as running whenever any process is.
    raiz.carpeta = "/";
    l.v->biblioteca->reemplazar({j, raiz});
    // Each fallback passed to valor_o is the opposite of the expected answer, so a check that
    // failed to complete cannot pass as the right one.
    EXPECT_EQ(biblioteca::juego_en_ejecucion(*l.v, "g").valor_o(false), true);
    EXPECT_EQ(biblioteca::juego_en_ejecucion(*l.v, "r").valor_o(true), false);  // a root folder is never taken as running
    EXPECT_EQ(biblioteca::juego_en_ejecucion(*l.v, "nadie").valor_o(true), false);
    // Being in the list of open games is enough by itself, even for the root folder that the
    // process search refuses to use.
    l.v->estado->juegos_abiertos.bloquear()->push_back("r");
    EXPECT_EQ(biblioteca::juego_en_ejecucion(*l.v, "r").valor_o(false), true);
}

// A check that cannot complete is no "not running": the callers that would write must hold back.
TEST(Lanzar, juego_en_ejecucion_con_un_cerrojo_roto_no_responde) {
    // The answer draws on two locked sources, the library map and the list of open games. Each
    // round poisons one of them, and either alone must turn the answer into an error.
    for (int cual = 0; cual < 2; ++cual) {
        SCOPED_TRACE(cual == 0 ? "library" : "watcher's list");
        Lanzamiento l;
        Juego j = juego("g", Enlace{"x"});
        j.carpeta = (l.m.raiz() / "juego").string();
        l.v->biblioteca->reemplazar({j});
        if (cual == 0) l.v->biblioteca->mapa().bloquear().envenenar();
        else l.v->estado->juegos_abiertos.bloquear().envenenar();
        auto r = biblioteca::juego_en_ejecucion(*l.v, "g");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.mensaje(), "No se puede saber si el juego está abierto");
        if (cual == 1) {
            // Nor is a profile put in at launch.
            ASSERT_TRUE(l.iniciar(j));
            // With the list unreadable nobody can tell whether the game is already open, so the
            // launch goes ahead and the profile is left out.
            EXPECT_TRUE(l.perfiles.empty());
        }
    }
}

TEST(Lanzar, id_de_steam) {
    // The id comes back as text, and only for a rungameid link followed by nothing but digits. An
    // empty id, an inner space, another Steam verb or a program launcher gives no id.
    EXPECT_EQ(biblioteca::id_de_steam(Enlace{"steam://rungameid/570"}), "570");
    EXPECT_FALSE(biblioteca::id_de_steam(Enlace{"steam://rungameid/"}));
    EXPECT_FALSE(biblioteca::id_de_steam(Enlace{"steam://rungameid/5 0"}));
    EXPECT_FALSE(biblioteca::id_de_steam(Enlace{"steam://run/570"}));
    EXPECT_FALSE(biblioteca::id_de_steam(Ejecutable{}));
}

// Off Windows a game that does not start says why in words a player can act on; the system's
// own error stays when there is no better cause.
TEST(Lanzar, un_juego_que_no_arranca_dice_por_que) {
    Lanzamiento l;
    // Every start fails with the same system error, so the rows differ only in the cause found by
    // looking at the file itself.
    l.m.procesos().fallar_al_iniciar("Permission denied");
    const fs::path exe = l.m.ruta("D:\\Juegos\\Viejo\\viejo.exe");
    apoyo::escribir(exe, "MZ");
    const fs::path sin_permiso = l.m.ruta("D:\\Juegos\\Nativo\\juego");
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF is one.
    apoyo::escribir(sin_permiso, "\x7f" "ELF");
    // Replacing the permissions leaves read and write for the owner and no execute bit, which is
    // the cause this row expects to be named.
    fs::permissions(sin_permiso, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const fs::path bueno = l.m.ruta("D:\\Juegos\\Bueno\\juego.sh");
    apoyo::escribir(bueno, "#!/bin/sh\n");
    fs::permissions(bueno, fs::perms::owner_all, fs::perm_options::replace);

    // One row for each cause: a Windows program, a file without execute permission, a file that
    // was never written, and a good script. The last has no cause of its own, so the system's
    // error must come through.
    struct Caso {
        fs::path programa;
        std::string empieza;
    } casos[] = {
        {exe, "Para abrir viejo.exe, que es de Windows, hace falta Proton (de Steam) o Wine"},
        {sin_permiso, "juego no tiene permiso para ejecutarse."},
        {l.m.ruta("D:\\Juegos\\Ido\\ido"), "No se encuentra el archivo del juego"},
        {bueno, "Permission denied"},
    };
    for (const auto& c : casos) {
        auto r = l.iniciar(juego("x", Ejecutable{c.programa, c.programa.parent_path(), {}}, Tienda::sinlauncher));
        ASSERT_FALSE(r) << c.programa;
        // rfind with position 0 can only match at the very start, so this is a prefix check:
        // wording after the expected beginning may change freely.
        EXPECT_EQ(r.mensaje().rfind(c.empieza, 0), 0u) << r.mensaje();
    }
    // On Windows the system's answer is the one given.
    l.m.entorno().fijar_sistema("windows");
    // The same viejo.exe that got the Proton or Wine advice above now gives the raw error, so the
    // system setting alone makes the difference.
    EXPECT_EQ(l.iniciar(juego("x", Ejecutable{exe, exe.parent_path(), {}}, Tienda::sinlauncher)).mensaje(), "Permission denied");
}

}  // namespace
