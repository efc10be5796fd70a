// The library page's commands through the real start-up: a game without a launcher added by a
// scripted dialog, hidden and given back across listings; the hiding marks and the hidden list;
// games and folders added by hand; pending paths; and the open commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;

// The id has the form "steam:10", the one the page's commands receive.
Juego juego_de(Tienda t, const std::string& id_tienda, const std::string& nombre) {
    Juego j;
    j.tienda = t;
    j.id_tienda = id_tienda;
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + id_tienda;
    j.nombre = nombre;
    return j;
}

// The machine is declared first, so it exists when the data folder is asked for. The language is
// process-wide and is noted here before the start-up changes it.
class Pagina : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void SetUp() override {
        fs::create_directories(datos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        // The start-up takes the machine's language; the sentences here are the source texts.
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // The application goes first, while the machine is still there, and the language is put
        // back once nothing of this test uses it.
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }

    // A failed command is reported and gives a null Json, so the calling test goes on to its own
    // checks.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // Keeps the order of the listing, so comparing with a vector checks order as well as content.
    std::vector<std::string> ids_listados(const Json& lista) {
        std::vector<std::string> r;
        for (const auto& j : lista) r.push_back(j["id"]);
        return r;
    }
    // Queues the answer to one dialog. With nothing queued, a dialog behaves as cancelled.
    void elegira(const fs::path& ruta) { a->shell->respuestas_dialogo.push_back(std::optional<std::string>(ruta.string())); }
    // Reads a file of the data folder from disk, so a check made with it proves that the change
    // was saved. The file must exist and be valid JSON.
    Json archivo(const char* nombre) { return *nucleo::json::analizar(apoyo::leer(datos / nombre)); }
};

// The sentence names the file alone, without its folder.
std::string no_es_un_programa(const std::string& nombre) {
    return "«" + nombre +
           "» no es un programa: elige el archivo que abre el juego (un programa, un script, una AppImage, un acceso "
           "directo .desktop o un .exe de Windows).";
}

TEST_F(Pagina, juego_sin_launcher_por_dialogo_se_oculta_y_se_devuelve) {
    const fs::path exe = m.ruta("C:\\Mis juegos\\Hollow\\hollow.exe");
    apoyo::escribir(exe, "MZ");
    // The id is worked out from the path, so the test knows it before the game is added.
    const std::string id = biblioteca::id_sin_launcher(exe.string());

    elegira(exe);
    EXPECT_EQ(ok("sueltos_anadir_juego"), Json(true));
    ASSERT_EQ(a->shell->dialogos.size(), 1u);
    // Off Windows a game may be any program: every file is listed.
    EXPECT_EQ(a->shell->dialogos[0].titulo, "Elige el archivo que abre el juego");
    EXPECT_TRUE(a->shell->dialogos[0].extensiones.empty());
    EXPECT_FALSE(a->shell->dialogos[0].carpeta);
    EXPECT_EQ(ids_listados(ok("listar_juegos")), std::vector<std::string>{id});

    // `esJuego` true hides something that is a game; false says that it is not one. Both take it
    // out of the library.
    EXPECT_EQ(ok("clasificar_quitar", {{"id", id}, {"esJuego", true}}), Json(nullptr));
    // Gone from the library in memory straight away, without waiting for a new scan.
    EXPECT_TRUE((*a)->biblioteca().copia()->empty());
    // The name comes from the folder, "Hollow", and not from hollow.exe.
    EXPECT_EQ(ok("clasificar_ocultos"),
              Json::parse(R"([{"id":")" + id + R"(","nombre":"Hollow","tienda":"sinlauncher","es_juego":true}])"));
    // The mark keeps the name and the store, so the hidden list can show a game that is no longer
    // in the library.
    EXPECT_EQ(archivo("clasificados.json")["marcas"][id],
              Json::parse(R"({"es_juego":true,"nombre":"Hollow","tienda":"sinlauncher","id_tienda":"","enviada":false})"));
    // A new scan finds the program again, and the mark keeps it out.
    EXPECT_TRUE(ids_listados(ok("listar_juegos")).empty());

    EXPECT_EQ(ok("clasificar_devolver", {{"id", id}}), Json(nullptr));
    EXPECT_EQ(ok("clasificar_ocultos"), Json::array());
    EXPECT_EQ(ids_listados(ok("listar_juegos")), std::vector<std::string>{id});
    // The mark is gone and `mostrar` stays empty: that list is for entries the library itself had
    // set aside as not being games.
    EXPECT_EQ(archivo("clasificados.json"), Json::parse(R"({"marcas":{},"mostrar":[]})"));
}

// A desktop entry, the usual Linux shortcut of a game, is added by its Name and starts what its
// Exec line says, in its Path, with the field codes taken out; an entry that starts nothing says why.
TEST_F(Pagina, un_acceso_directo_de_escritorio_se_anade_y_arranca_como_dice) {
    const fs::path carpeta = m.raiz() / "home/jugador/GOG Games/Hollow Knight";
    apoyo::escribir(carpeta / "start.sh", "#!/bin/sh\n");
    const fs::path entrada = m.raiz() / "home/jugador/.local/share/applications/gog_hollow.desktop";
    // The program is quoted in Exec because its folder has spaces, and %U is a field code that
    // must not reach the game.
    apoyo::escribir(entrada, "[Desktop Entry]\nType=Application\nName=Hollow Knight\nIcon=hollow_knight\n"
                             "Exec=\"" + (carpeta / "start.sh").string() + "\" --ventana %U\nPath=" + carpeta.string() + "\n");
    // The id belongs to the shortcut's path, not to the program it starts.
    const std::string id = biblioteca::id_sin_launcher(entrada.string());
    elegira(entrada);
    EXPECT_EQ(ok("sueltos_anadir_juego"), Json(true));
    const Json lista = ok("listar_juegos");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["id"], id);
    EXPECT_EQ(lista[0]["nombre"], "Hollow Knight");
    // What is saved is the shortcut itself, and launching it ends in the program its Exec line
    // names.
    EXPECT_EQ(archivo("sin_launcher.json")["juegos"][0]["exe"], entrada.string());

    // Counted beforehand, so processes started earlier do not disturb the check.
    const auto antes = m.procesos().iniciados().size();
    ok("lanzar_juego", {{"id", id}});
    const auto iniciados = m.procesos().iniciados();
    ASSERT_EQ(iniciados.size(), antes + 1);
    EXPECT_EQ(iniciados.back().programa, carpeta / "start.sh");
    // %U is dropped and the real argument stays.
    EXPECT_EQ(iniciados.back().argumentos, std::vector<std::string>{"--ventana"});
    EXPECT_EQ(iniciados.back().carpeta, carpeta);

    const fs::path enlace = m.raiz() / "home/jugador/Escritorio/web.desktop";
    apoyo::escribir(enlace, "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n");
    elegira(enlace);
    EXPECT_EQ(a->error("sueltos_anadir_juego"), "Ese acceso directo no abre un programa (es un enlace o una carpeta).");
    // The refused link left the saved list as it was, with the first game alone.
    EXPECT_EQ(archivo("sin_launcher.json")["juegos"].size(), 1u);
}

// A scan tells the page how far it has gone: one step per store source, in order, ending with
// every step done, before the listing answers.
TEST_F(Pagina, listar_juegos_avisa_del_avance_del_escaneo) {
    // Guards the list of steps, since the listener runs on whichever thread reports the step.
    std::mutex cerrojo;
    std::vector<Json> avances;
    // Declared after the mutex and the vector, so it is destroyed before them and cannot write to
    // something already gone.
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(cerrojo);
        if (n == "biblioteca_progreso") avances.push_back(c);
    });
    ok("listar_juegos");
    // Taken after the command has ended. Held during it, the listener would block on this same
    // mutex.
    std::lock_guard g(cerrojo);
    ASSERT_FALSE(avances.empty());
    // The first event sets the total; the loop requires the others to repeat it.
    const Json total = avances.front()["total"];
    ASSERT_TRUE(total.is_number_unsigned()) << avances.front();
    std::uint64_t antes = 0;
    for (const auto& a : avances) {
        EXPECT_EQ(a["total"], total) << a;
        // The count may stay the same between two events but must not go back.
        EXPECT_GE(a["hechas"].get<std::uint64_t>(), antes) << a;
        antes = a["hechas"].get<std::uint64_t>();
    }
    EXPECT_EQ(avances.back()["hechas"], total);
    EXPECT_GT(avances.size(), 1u) << "more than the last step";
}

TEST_F(Pagina, anadir_a_mano_un_juego_oculto_lo_devuelve) {
    const fs::path exe = m.ruta("C:\\Mis juegos\\Celeste\\celeste.exe");
    apoyo::escribir(exe, "MZ");
    const std::string id = biblioteca::id_sin_launcher(exe.string());
    elegira(exe);
    ok("sueltos_anadir_juego");
    // Hiding looks the game up in the library, so a listing has to put it there first.
    ok("listar_juegos");
    ok("clasificar_quitar", {{"id", id}, {"esJuego", false}});
    EXPECT_TRUE(ids_listados(ok("listar_juegos")).empty());

    // Added again: the mark goes, and sin_launcher.json keeps one entry for the path.
    elegira(exe);
    // Adding by hand counts as changing one's mind: the mark that said it was not a game is
    // removed as well.
    EXPECT_EQ(ok("sueltos_anadir_juego"), Json(true));
    EXPECT_EQ(ok("clasificar_ocultos"), Json::array());
    EXPECT_EQ(ids_listados(ok("listar_juegos")), std::vector<std::string>{id});
    // Added twice, the same path is saved once.
    EXPECT_EQ(archivo("sin_launcher.json")["juegos"].size(), 1u);
    EXPECT_FALSE(archivo("sin_launcher.json")["juegos"][0].contains("tienda"));
}

TEST_F(Pagina, dialogo_cancelado_o_archivo_que_no_es_un_exe) {
    // Nothing is queued, so both dialogs are cancelled. That gives false instead of an error, and
    // no file is created.
    EXPECT_EQ(ok("sueltos_anadir_juego"), Json(false));
    EXPECT_EQ(ok("sueltos_anadir_carpeta"), Json(false));
    EXPECT_FALSE(fs::exists(datos / "sin_launcher.json"));

    const fs::path txt = m.ruta("C:\\Mis juegos\\Hollow\\leeme.txt");
    apoyo::escribir(txt, "hola");
    elegira(txt);
    EXPECT_EQ(a->error("sueltos_anadir_juego"), no_es_un_programa("leeme.txt"));
    // A dialog that fails is not a cancelled one: its message reaches the page unchanged.
    a->shell->respuestas_dialogo.push_back(nucleo::fallo("the selected location is not a file path"));
    EXPECT_EQ(a->error("sueltos_anadir_juego"), "the selected location is not a file path");
}

// Debian installs its games where it installs every program: one in /usr/games is taken, and
// named by itself rather than by the folder all of them share.
TEST_F(Pagina, un_programa_de_usr_games_se_anade) {
    // A path of the real system, not of the test machine, so the program has to be installed where
    // the tests run.
    const fs::path programa = "/usr/games/mgba";
    ASSERT_TRUE(fs::is_regular_file(programa)) << "installed by the project's dependencies";
    elegira(programa);
    EXPECT_EQ(ok("sueltos_anadir_juego"), Json(true));
    const Json lista = ok("listar_juegos");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["id"], biblioteca::id_sin_launcher(programa.string()));
    // The name comes from the file; taken from the folder, as in the other tests, it would be
    // "games".
    EXPECT_EQ(lista[0]["nombre"], "mgba");
}

// What is refused says why.
TEST_F(Pagina, lo_que_no_es_un_juego_dice_por_que) {
    // A folder for three refusals: setup.sh exists and is refused by its name, notas.txt is not a
    // program, and falta.sh is never written.
    const fs::path carpeta = m.raiz() / "home/jugador/Juegos/Faro";
    apoyo::escribir(carpeta / "setup.sh", "#!/bin/sh\n");
    apoyo::escribir(carpeta / "notas.txt", "hola");
    struct Caso {
        fs::path ruta;
        std::string error;
    };
    // In the last case the two ".." lead from /usr/bin up to the root, so the path is
    // /proc/self/status. It must be judged by where it leads and not by how it begins.
    const Caso casos[] = {
        {carpeta / "falta.sh", "No se encuentra el archivo «falta.sh»"},
        {carpeta / "setup.sh",
         "«setup.sh» parece un instalador, un desinstalador o un actualizador, no el juego: elige el archivo que abre el juego."},
        {carpeta / "notas.txt", no_es_un_programa("notas.txt")},
        {"/usr/bin/../../proc/self/status", "«status» es parte del sistema, no un juego."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ruta.string());
        elegira(c.ruta);
        EXPECT_EQ(a->error("sueltos_anadir_juego"), c.error);
    }
    // Not one of the refusals created the file of added games.
    EXPECT_FALSE(fs::exists(datos / "sin_launcher.json"));
}

TEST_F(Pagina, carpeta_por_dialogo_sale_de_quitadas) {
    const fs::path carpeta = m.ruta("D:\\Juegos");
    fs::create_directories(carpeta);
    // Removing a folder that was never added still notes it in `quitadas`.
    ok("sueltos_quitar_carpeta", {{"ruta", carpeta.string()}});
    ASSERT_EQ(archivo("sin_launcher.json")["quitadas"], Json::array({carpeta.string()}));

    elegira(carpeta);
    EXPECT_EQ(ok("sueltos_anadir_carpeta"), Json(true));
    EXPECT_TRUE(a->shell->dialogos.back().carpeta);
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Carpeta con juegos sin launcher (una subcarpeta por juego)");
    const Json s = archivo("sin_launcher.json");
    // Adding the folder by hand takes it out of `quitadas` and puts it in `carpetas`, so it is
    // never in both.
    EXPECT_EQ(s["quitadas"], Json::array());
    EXPECT_EQ(s["carpetas"], Json::array({carpeta.string()}));

    // This folder is never created, so choosing it is an error and not a cancel.
    elegira(m.ruta("D:\\No existe"));
    EXPECT_EQ(a->error("sueltos_anadir_carpeta"), "Esa carpeta no existe");
}

TEST_F(Pagina, rutas_pendientes) {
    const fs::path txt = m.ruta("C:\\Mis juegos\\Uno\\uno.txt");
    apoyo::escribir(txt, "x");
    biblioteca::AjustesSueltos s;
    // One path exists but is not a program and the other does not exist, which gives a case to
    // refuse and one to drop.
    s.pendientes = {txt.string(), "C:\\Otro\\otro.exe"};
    ASSERT_TRUE(biblioteca::guardar_sueltos((*a)->estado_biblioteca().sueltos, datos, s));

    // Not pending: nothing changes.
    EXPECT_EQ(ok("sueltos_pendiente", {{"ruta", "C:\\Nada\\nada.exe"}, {"anadir", true}}), Json(nullptr));
    // Not an executable: refused, and it stays pending.
    EXPECT_EQ(a->error("sueltos_pendiente", {{"ruta", txt.string()}, {"anadir", true}}), no_es_un_programa("uno.txt"));
    // Neither the unknown path nor the refused one changed the list: both entries are still
    // pending.
    EXPECT_EQ(archivo("sin_launcher.json")["pendientes"].size(), 2u);
    // Dropped (letter case ignored): it leaves the list and nothing is added.
    EXPECT_EQ(ok("sueltos_pendiente", {{"ruta", "c:\\otro\\OTRO.exe"}, {"anadir", false}}), Json(nullptr));
    const Json f = archivo("sin_launcher.json");
    // The path left is the refused one; the other matched although the letter case differed.
    EXPECT_EQ(f["pendientes"], Json::array({txt.string()}));
    EXPECT_EQ(f["juegos"], Json::array());
}

// The game is placed both in the library and in the list of installed hidden games, to see what
// hiding does to each.
TEST_F(Pagina, quitar_juego_de_tienda_marca_y_lista_de_instalados) {
    Juego j = juego_de(Tienda::steam, "10", "Portal");
    j.instalado = true;
    j.carpeta = m.ruta("C:\\Steam\\steamapps\\common\\Portal").string();
    (*a)->biblioteca().reemplazar({j, juego_de(Tienda::gog, "5", "Otro")});
    *(*a)->estado_biblioteca().ocultos_instalados.bloquear() = {j};

    EXPECT_EQ(ok("clasificar_quitar", {{"id", "steam:10"}, {"esJuego", false}}), Json(nullptr));
    // The game was already in this list, so hiding it does not add it a second time.
    EXPECT_EQ((*a)->estado_biblioteca().ocultos_instalados.bloquear()->size(), 1u);
    // The GOG game is what remains.
    EXPECT_EQ((*a)->biblioteca().copia()->size(), 1u);
    const Json marca = Json::parse(R"({"es_juego":false,"nombre":"Portal","tienda":"steam","id_tienda":"10","enviada":false})");
    EXPECT_EQ(archivo("clasificados.json")["marcas"]["steam:10"], marca);

    // Gone from the library: a second answer is refused and the mark stays as it was.
    EXPECT_EQ(a->error("clasificar_quitar", {{"id", "steam:10"}, {"esJuego", true}}), "No se encuentra el juego steam:10");
    // Still `es_juego` false, although the refused call said true.
    EXPECT_EQ(archivo("clasificados.json")["marcas"]["steam:10"], marca);
    EXPECT_EQ(a->error("lanzar_juego", {{"id", "steam:10"}}), "No se encuentra el juego steam:10");
}

// The set of entries judged not to be games is filled by hand with steam:99, so the same command
// can be compared on an id inside it and on one outside.
TEST_F(Pagina, devolver_un_no_juego_lo_muestra_y_uno_cualquiera_solo_quita_la_marca) {
    *(*a)->estado_biblioteca().no_juego.bloquear() = biblioteca::Claves{"steam:99"};
    EXPECT_EQ(ok("clasificar_devolver", {{"id", "steam:1"}}), Json(nullptr));
    // steam:1 is not in the set and had no mark, so the file is saved with both parts empty.
    EXPECT_EQ(archivo("clasificados.json"), Json::parse(R"({"marcas":{},"mostrar":[]})"));
    EXPECT_EQ(ok("clasificar_devolver", {{"id", "steam:99"}}), Json(nullptr));
    // steam:99 is in the set, so removing a mark is not enough: it is noted in `mostrar` as
    // something to show.
    EXPECT_EQ(archivo("clasificados.json")["mostrar"], Json::array({"steam:99"}));
}

// steam:5 reaches the hidden list twice, from the scan as not a game and from its mark as a game.
// It comes out once, with the mark's value.
TEST_F(Pagina, ocultos_ordenados_y_sin_repetir) {
    (*a)->biblioteca().reemplazar({juego_de(Tienda::steam, "5", "beta")});
    *(*a)->estado_biblioteca().ocultos_no_juego.bloquear() = {{"steam:5", "beta", "steam", false},
                                                           {"steam:6", "Alpha", "steam", false}};
    ok("clasificar_quitar", {{"id", "steam:5"}, {"esJuego", true}});
    // Sorted by name, Alpha before beta, which is the reverse of the order of their ids.
    EXPECT_EQ(ok("clasificar_ocultos"), Json::parse(R"([{"id":"steam:6","nombre":"Alpha","tienda":"steam","es_juego":false},
                                                        {"id":"steam:5","nombre":"beta","tienda":"steam","es_juego":true}])"));
}

TEST_F(Pagina, un_archivo_de_marcas_danado_se_aparta) {
    // Valid JSON, but the mark lacks its name and store, and that is enough to treat the file as
    // damaged.
    apoyo::escribir(datos / "clasificados.json", R"({"marcas":{"steam:1":{"es_juego":true}}})");
    EXPECT_EQ(ok("clasificar_ocultos"), Json::array());
    bool apartado = false;
    // Matched by its beginning, so the test does not depend on what follows in the name given to
    // the file set aside.
    for (const auto& e : fs::directory_iterator(datos))
        apartado |= e.path().filename().string().starts_with("clasificados.json.dañado");
    EXPECT_TRUE(apartado);
}

TEST_F(Pagina, abrir_descargas_por_nombre_exacto) {
    // Built from LOCALAPPDATA through the machine's path translation, so it is the place where the
    // command looks. The file is not written until after the table.
    const fs::path ankama = *plataforma::ruta_local(*plataforma::entorno()->variable("LOCALAPPDATA")) / "Programs" /
                            "Ankama Launcher" / "Ankama Launcher.exe";
    struct Caso {
        const char* tienda;
        const char* error;
        const char* abierto;
    };
    // A null third field means that nothing may be opened. "Steam" with a capital is refused
    // because the names match exactly, and "gog" because it has no link here. Ankama fails for now
    // because its program does not exist yet.
    const Caso casos[] = {
        {"steam", "", "steam://open/downloads"},
        {"epic", "", "com.epicgames.launcher://library"},
        {"Steam", "Enlace no permitido", nullptr},
        {"gog", "Enlace no permitido", nullptr},
        {"", "Enlace no permitido", nullptr},
        {"ankama", "No se encuentra el Ankama Launcher", nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tienda);
        // The count before each case shows whether that case opened something, whatever the
        // earlier ones did.
        const auto antes = m.acciones().pedidas().size();
        auto r = a->llamar("abrir_descargas", {{"tienda", c.tienda}});
        EXPECT_EQ(r.error, c.error);
        const auto pedidas = m.acciones().pedidas();
        if (c.abierto) {
            ASSERT_EQ(pedidas.size(), antes + 1);
            EXPECT_EQ(pedidas.back().objetivo, c.abierto);
        } else {
            EXPECT_EQ(pedidas.size(), antes);
        }
    }
    apoyo::escribir(ankama, "MZ");
    EXPECT_EQ(ok("abrir_descargas", {{"tienda", "ankama"}}), Json(nullptr));
    // Ankama is started as a program, while steam and epic went out as links, so it is the one
    // process on record.
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    // Compares the files themselves and not the text of their paths, which may be written
    // differently.
    EXPECT_TRUE(fs::equivalent(m.procesos().iniciados()[0].programa, ankama));
    EXPECT_TRUE(m.procesos().iniciados()[0].argumentos.empty());
}

// Four games cover the possible folders: one that exists, a path that is a file, one that is gone
// and none at all. The paths are kept in Windows form, as a store would give them.
TEST_F(Pagina, abrir_carpeta_solo_una_carpeta_que_existe) {
    const fs::path carpeta = m.ruta("C:\\Juegos\\Portal");
    fs::create_directories(carpeta);
    apoyo::escribir(m.ruta("C:\\Juegos\\juego.exe"), "MZ");
    Juego con = juego_de(Tienda::steam, "1", "Con carpeta");
    con.carpeta = "C:\\Juegos\\Portal";
    Juego archivo = juego_de(Tienda::steam, "2", "Un archivo");
    archivo.carpeta = "C:\\Juegos\\juego.exe";
    Juego ida = juego_de(Tienda::steam, "3", "Ida");
    ida.carpeta = "C:\\Juegos\\Borrado";
    (*a)->biblioteca().reemplazar({con, archivo, ida, juego_de(Tienda::epic, "4", "Sin carpeta")});

    EXPECT_EQ(a->error("abrir_carpeta", {{"id", "epic:4"}}), "Este juego no tiene carpeta conocida");
    // A file in place of the folder gets the same answer as a missing one, with the path as the
    // library has it.
    EXPECT_EQ(a->error("abrir_carpeta", {{"id", "steam:2"}}), "La carpeta del juego ya no existe: C:\\Juegos\\juego.exe");
    EXPECT_EQ(a->error("abrir_carpeta", {{"id", "steam:3"}}), "La carpeta del juego ya no existe: C:\\Juegos\\Borrado");
    EXPECT_EQ(a->error("abrir_carpeta", {{"id", "steam:9"}}), "No se encuentra el juego steam:9");
    // The four refusals asked the system to open nothing.
    EXPECT_TRUE(m.acciones().pedidas().empty());

    EXPECT_EQ(ok("abrir_carpeta", {{"id", "steam:1"}}), Json(nullptr));
    ASSERT_EQ(m.acciones().pedidas().size(), 1u);
    // What is opened is a file URI of the real folder, with the path translated and its links
    // resolved.
    EXPECT_EQ(m.acciones().pedidas()[0].objetivo, plataforma::uri_de_archivo(fs::canonical(carpeta)));

    // From here the system's own failure is the answer, word for word.
    m.acciones().fallar_con("no hay gestor de archivos");
    EXPECT_EQ(a->error("abrir_carpeta", {{"id", "steam:1"}}), "no hay gestor de archivos");
}

TEST_F(Pagina, portada_propia_por_dialogo) {
    // No image is queued, so the dialog is cancelled: the answer is null without an error, and the
    // covers folder is not created.
    EXPECT_EQ(ok("portada_propia_elegir", {{"id", "steam:1"}}), Json(nullptr));
    EXPECT_FALSE(fs::exists(datos / "portadas_propias"));
    ASSERT_FALSE(a->shell->dialogos.empty());
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Elige una imagen para la portada");
    EXPECT_EQ(a->shell->dialogos.back().filtro, "Imagen");
    EXPECT_EQ(a->shell->dialogos.back().extensiones, (std::vector<std::string>{"png", "jpg", "jpeg", "webp"}));

    EXPECT_EQ(ok("portadas_propias"), Json::object());
    // Removing a cover that was never set is accepted, and leaves an empty index on disk.
    EXPECT_EQ(ok("portada_propia_quitar", {{"id", "steam:1"}}), Json(nullptr));
    EXPECT_EQ(apoyo::leer(datos / "portadas_propias" / "indice.json"), "{}");
}

}  // namespace
