/*
 * Exercises the disk view from grouping games into libraries and sorting leftovers to measuring
 * folders on several threads. Each test builds drives and folders in a Maquina, describes its
 * games with juego() and passes them on with a Vecinos, which holds the flags of the run and what
 * the neighbouring areas answer. Measures travel between steps through the file named by kArchivo,
 * keyed by the form ruta_comparable gives. The Maquina has to exist before any path or saved
 * measure is used. Tests with threads meet on a mutex and a condition variable, with 30 s limits
 * so that a missed meeting fails instead of hanging.
 */
#include "apoyo/contexto.hpp"
#include "apoyo/capacidades.hpp"
#include "tiendas/carpetas.hpp"
#include "tiendas/diskvyr.hpp"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <fstream>
#include <map>
#include <future>
#include <mutex>
#include <stdexcept>

#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/unidades.hpp"
#include "tiendas/diskvyr_medir.hpp"

namespace {

namespace fs = std::filesystem;
using biblioteca::Juego;
using biblioteca::Tienda;

// Nothing hidden, nothing running, no run under way: what the other areas answer and the page's
// own state unless a test says otherwise.
diskvyr::Vecinos vecinos(std::shared_ptr<apoyo::Actividad> actividad = std::make_shared<apoyo::Actividad>(),
                         std::shared_ptr<apoyo::OcultosFijos> ocultos = std::make_shared<apoyo::OcultosFijos>()) {
    // Each call makes a new Medicion, so two results do not share the running flag unless a test
    // copies it across. The same Actividad fills two places, and changing it changes both answers.
    return {std::make_shared<diskvyr::Medicion>(), nullptr, ocultos, actividad, actividad};
}

// An ofstream does not create missing folders and would fail without a word, so the parents are
// made first.
void escribir(const fs::path& p, std::string_view texto) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
}

// Creates the folder on disk as well as the record, because the disk view looks at real folders. A
// test that needs a game without a folder, or something special at its path, has to avoid this
// helper or prepare the path beforehand.
Juego juego(std::string id, Tienda t, std::string id_tienda, const fs::path& carpeta, std::uint64_t ultima = 0) {
    Juego j;
    j.id = std::move(id);
    j.tienda = t;
    j.id_tienda = std::move(id_tienda);
    j.nombre = j.id;
    j.carpeta = carpeta.string();
    j.instalado = true;
    // Zero leaves the optional empty, so "no last time" is not confused with a time of 0.
    if (ultima) j.ultima_vez = ultima;
    fs::create_directories(carpeta);
    return j;
}

// Returns void because ASSERT_ needs it. A failed ASSERT_ leaves only this helper; the calling
// test goes on.
void guardar_medidas(const diskvyr::Medidas& m) {
    auto ruta = nucleo::ruta_datos(diskvyr::kArchivo);
    ASSERT_TRUE(ruta);
    fs::create_directories(ruta->parent_path());
    ASSERT_TRUE(nucleo::escribir_atomico(*ruta, diskvyr::escribir_medidas(m)));
}

// Both sides are compared in ruta_comparable form, so slashes, case and a final slash make no
// difference. The pointer leads into e and is valid only while e lives; nullptr means that no such
// library was found.
const diskvyr::BibliotecaDisco* biblioteca_de(const diskvyr::EstadoDisco& e, const fs::path& ruta) {
    for (const auto& b : e.bibliotecas)
        if (diskvyr::ruta_comparable(b.ruta) == diskvyr::ruta_comparable(ruta.string())) return &b;
    return nullptr;
}

TEST(Diskvyr, una_carpeta_guardada_resta_las_que_tiene_dentro) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    auto forma = [](const fs::path& p) { return diskvyr::ruta_comparable(p.string()); };
    // The fields are bytes, bytes on disk, files, date and the no-permission mark. For A, 100 - 30
    // = 70: the 10 of y are already within the 30 of x and must not be taken away twice. For B, 10
    // - 50 would wrap around in an unsigned number, so the result stops at 0.
    guardar_medidas({{forma(juegos / "A"), {100, 100, 5, 1, false}},
                     {forma(juegos / "A" / "x"), {30, 20, 2, 1, false}},
                     {forma(juegos / "A" / "x" / "y"), {10, 10, 1, 1, false}},
                     {forma(juegos / "B"), {10, 10, 1, 1, false}},
                     {forma(juegos / "B" / "z"), {50, 50, 9, 1, false}}});
    const auto e = diskvyr::estado(lista, vecinos());
    const auto* b = biblioteca_de(e, juegos);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->juegos.size(), 2u);
    for (const auto& g : b->juegos) {
        ASSERT_TRUE(g.medida) << g.id;
        if (g.id == "manual:a") EXPECT_EQ(g.medida->bytes, 70u) << "only the top-level folder inside is taken away";
        if (g.id == "manual:b") EXPECT_EQ(g.medida->bytes, 0u) << "never below 0";
    }
    EXPECT_TRUE(b->restos.empty()) << "a folder with only its own games is not a whole library";
}

TEST(Diskvyr, una_carpeta_enlazada_a_otra_unidad_cuenta_en_esa_unidad) {
    prueba::Maquina m;
    const fs::path e_unidad = m.agregar_unidad('E');
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    fs::create_directories(comun);
    fs::create_directories(e_unidad / "Juego");
    // The link has to be there before juego() runs. Otherwise create_directories would make a real
    // folder at that path and creating the link would fail.
    fs::create_directory_symlink(e_unidad / "Juego", comun / "Juego");
    Juego j = juego("steam:10", Tienda::steam, "10", comun / "Juego");
    const auto e = diskvyr::estado({j}, vecinos());
    const auto* b = biblioteca_de(e, comun);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->disco, "D:");
    ASSERT_EQ(b->juegos.size(), 1u);
    // The library belongs to the drive its own path is on, while the game is charged to the drive
    // its link leads to. That is also why E: appears in the list of drives although no library
    // lies on it.
    EXPECT_EQ(b->juegos[0].disco, "E:");
    std::vector<std::string> letras;
    for (const auto& d : e.discos) letras.push_back(d.letra);
    EXPECT_EQ(letras, (std::vector<std::string>{"D:", "E:"}));
}

TEST(Diskvyr, que_carpetas_son_bibliotecas) {
    prueba::Maquina m;
    const fs::path c = m.unidad('C'), d = m.unidad('D');
    // An ordinary folder needs two games, as the two MyGames rows show, while a known store layout
    // passes with one or even none. Windows, the user's profile and a vendor's folder in Program
    // Files are refused however many games these rows give them.
    struct Caso {
        fs::path carpeta;
        std::size_t juegos;
        bool esperado;
    } casos[] = {
        {c / "Program Files" / "Vendor", 2, false},
        {c / "Program Files (x86)" / "Steam" / "steamapps" / "common", 1, true},
        {c / "Program Files" / "Epic Games", 1, true},
        {c / "Program Files" / "Games", 2, true},
        {d / "MyGames", 1, false},
        {d / "MyGames", 2, true},
        {c / "Windows", 3, false},
        {m.carpeta(plataforma::Carpeta::perfil), 3, false},
        {d / "SteamLibrary" / "steamapps" / "common", 0, true},
    };
    // Most of these folders are never created: the answer comes from the path and the number of
    // games.
    for (const auto& k : casos) EXPECT_EQ(tiendas::carpetas::es_biblioteca(k.carpeta.string(), k.juegos), k.esperado) << k.carpeta;
}

TEST(Diskvyr, restos_de_una_biblioteca_de_steam_por_tipo) {
    prueba::Maquina m;
    const fs::path steamapps = m.unidad('D') / "SteamLibrary" / "steamapps";
    const fs::path comun = steamapps / "common";
    Juego propio = juego("steam:10", Tienda::steam, "10", comun / "Game");
    escribir(steamapps / "appmanifest_10.acf", "\"AppState\"\n{\n\t\"installdir\"\t\t\"Game\"\n}\n");
    // This manifest differs from the first in its line ends, in the case of its key and in the
    // case of the folder name. It still has to claim the folder DedServer, whose game is not in
    // the list passed to estado.
    escribir(steamapps / "appmanifest_20.acf", "\"AppState\"\r\n{\r\n\t\"InstallDir\"\t\t\"dedserver\"\r\n}\r\n");
    // The hidden game lives one level down, in Oculto/Dentro. The leftover is the top folder,
    // Oculto, and it has to be marked for what lies inside it.
    for (const char* n : {"Steamworks Shared", "Proton 9.0", "DedServer", "Riot Client", "Viejo", "Oculto/Dentro"})
        fs::create_directories(comun / n);
    // Only 730 is expected back. 10 belongs to a game installed in this library, notanumber is no
    // id, and 9999999999 does not fit in 32 bits.
    for (const char* n : {"730", "10", "notanumber", "9999999999"}) fs::create_directories(steamapps / "shadercache" / n);
    // Built by hand because juego() would create a folder and mark it installed. This game is
    // known but has no folder, so it lends its name to the shader cache left behind under 730.
    Juego cs;
    cs.id = "steam:730";
    cs.tienda = Tienda::steam;
    cs.nombre = "Counter-Strike";
    Juego oculto = juego("steam:99", Tienda::steam, "99", comun / "Oculto" / "Dentro");
    auto ocultos = std::make_shared<apoyo::OcultosFijos>();
    ocultos->juegos = {oculto};
    diskvyr::Vecinos v = vecinos(std::make_shared<apoyo::Actividad>(), ocultos);

    const auto e = diskvyr::estado({propio, cs}, v);
    const auto* b = biblioteca_de(e, comun);
    ASSERT_NE(b, nullptr);
    std::vector<std::pair<std::string, std::string>> vistos;
    for (const auto& r : b->restos) vistos.emplace_back(r.nombre, r.tipo.value_or("-"));
    // A dash stands for a leftover without a type. Nothing has been measured here, and the folders
    // come in name order with the shader cache after them.
    const std::vector<std::pair<std::string, std::string>> esperados = {
        {"DedServer", "instalado"}, {"Oculto", "oculto"},          {"Proton 9.0", "steam"},
        {"Riot Client", "launcher"}, {"Steamworks Shared", "steam"}, {"Viejo", "-"},
        {"Counter-Strike", "shadercache"},
    };
    EXPECT_EQ(vistos, esperados);
    ASSERT_EQ(b->juegos.size(), 1u);
    EXPECT_TRUE(b->juegos[0].desinstalar);
}

// What Windows games need to run, and their saves, is never a plain leftover: Steam's compatibility
// tools and runtimes by their names, another launcher's tools by their manifests, Wine prefixes by
// their drive and registry, in a Steam library or in any other.
TEST(Diskvyr, las_herramientas_de_compatibilidad_y_los_prefijos_no_son_restos) {
    prueba::Maquina m;
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    const fs::path juegos = m.unidad('D') / "Juegos";
    Juego en_steam = juego("steam:10", Tienda::steam, "10", comun / "Game");
    // Two games are needed in this folder: with one it would not count as a library, and none of
    // its leftovers would be listed.
    Juego uno = juego("sinlauncher:1", Tienda::sinlauncher, "1", juegos / "Uno");
    Juego dos = juego("sinlauncher:2", Tienda::sinlauncher, "2", juegos / "Dos");
    // Names alone are enough for Steam's own tools, so two of those folders are empty; tools from
    // elsewhere are known by a manifest file. A prefix needs drive_c together with system.reg or
    // dosdevices, and may lie one or two levels down, as in compatdata/4000/pfx. Sin Nada has only
    // drive_c and stays a plain leftover.
    struct Caso {
        fs::path carpeta;
        std::vector<std::string> archivos;  // inside the folder; a name ending in "/" is a folder
        std::string tipo;
    } casos[] = {
        {comun / "Proton 9.0", {"toolmanifest.vdf", "proton"}, "steam"},
        {comun / "Proton - Experimental", {}, "steam"},
        {comun / "Proton Hotfix", {"toolmanifest.vdf"}, "steam"},
        {comun / "SteamLinuxRuntime_sniper", {"toolmanifest.vdf"}, "steam"},
        {comun / "Steam Linux Runtime 3.0 (sniper)", {}, "steam"},
        {comun / "GE-Proton9-20", {"compatibilitytool.vdf"}, "compatibilidad"},
        {comun / "Viejo", {"datos.pak"}, "-"},
        {juegos / "UMU-Proton-9.0", {"toolmanifest.vdf"}, "compatibilidad"},
        {juegos / "Prefixes", {"Juego Viejo/drive_c/", "Juego Viejo/system.reg"}, "prefijo"},
        {juegos / "Lutris Viejo", {"drive_c/", "dosdevices/"}, "prefijo"},
        {juegos / "compatdata", {"4000/pfx/drive_c/", "4000/pfx/system.reg"}, "prefijo"},
        {juegos / "Sin Nada", {"drive_c/"}, "-"},
    };
    for (const auto& c : casos) {
        fs::create_directories(c.carpeta);
        for (const auto& a : c.archivos) {
            if (a.ends_with('/')) fs::create_directories(c.carpeta / a);
            else escribir(c.carpeta / a, "x");
        }
    }
    const auto e = diskvyr::estado({en_steam, uno, dos}, vecinos());
    std::map<std::string, std::string> vistos;
    // Results of both libraries go into one map keyed by the last folder name, so the names in
    // casos must not repeat.
    for (const auto& b : e.bibliotecas)
        for (const auto& r : b.restos) vistos[fs::path(r.ruta).filename().string()] = r.tipo.value_or("-");
    // A folder missing from the leftovers reads as an empty text here, which differs from the dash
    // of a plain leftover, so the two failures can be told apart.
    for (const auto& c : casos) EXPECT_EQ(vistos[c.carpeta.filename().string()], c.tipo) << c.carpeta;
}

TEST(Diskvyr, enlaces_de_desinstalar) {
    // Steam ids must be digits throughout, so 12a gives no link. Epic's link opens the library
    // whatever the id is, Amazon games go to the system's list of apps, and loose or manually
    // added games have no link at all.
    struct Caso {
        Tienda tienda;
        const char* id_tienda;
        std::optional<std::string> esperado;
    } casos[] = {
        {Tienda::steam, "10", "steam://uninstall/10"},
        {Tienda::steam, "12a", std::nullopt},
        {Tienda::gog, "1207", "goggalaxy://openGameView/1207"},
        {Tienda::gog, "", std::nullopt},
        {Tienda::epic, "Fortnite", "com.epicgames.launcher://library"},
        {Tienda::sueltos, "x", std::nullopt},
        {Tienda::manual, "x", std::nullopt},
        {Tienda::amazon, "x", "ms-settings:appsfeatures"},
    };
    for (const auto& k : casos) {
        Juego j;
        j.tienda = k.tienda;
        j.id_tienda = k.id_tienda;
        EXPECT_EQ(diskvyr::enlace_desinstalar(j), k.esperado) << biblioteca::nombre_tienda(k.tienda) << " " << k.id_tienda;
    }
}

TEST(Diskvyr, abrir_solo_dentro_de_una_biblioteca) {
    prueba::Maquina m;
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    std::vector<Juego> lista = {juego("steam:10", Tienda::steam, "10", comun / "Game")};
    escribir(comun / "Game" / "game.exe", "x");
    fs::create_directories(m.unidad('D') / "Otro");

    EXPECT_TRUE(diskvyr::abrir(lista, (comun / "Game" / "game.exe").string()));
    EXPECT_TRUE(diskvyr::abrir(lista, (comun / "Game").string()));
    auto pedidas = m.acciones().pedidas();
    ASSERT_EQ(pedidas.size(), 2u);
    // The file is shown in its folder, while the folder itself is opened; the order of the
    // requests follows the two calls above.
    EXPECT_EQ(pedidas[0].accion, "mostrar");
    EXPECT_EQ(pedidas[1].accion, "abrir");
    // The second path starts inside the library as text, but its four parent steps climb from Game
    // to the root of D: and end in Otro. That folder exists, so the refusal is about where it lies
    // and not about a missing path.
    for (const fs::path& fuera : {m.unidad('D') / "Otro", comun / "Game" / ".." / ".." / ".." / ".." / "Otro"})
        EXPECT_EQ(diskvyr::abrir(lista, fuera.string()).mensaje(), diskvyr::kFueraDeBiblioteca) << fuera;
    // Still the two requests from before: a refused path asks nothing of the system.
    EXPECT_EQ(m.acciones().pedidas().size(), 2u);
}

TEST(Diskvyr, un_archivo_de_medidas_que_no_es_un_objeto_se_aparta) {
    prueba::Maquina m;
    // An array, an entry without its date and an entry with a negative size. One bad entry makes
    // the whole file unusable, and reading it moves it out of the way as well as returning no
    // measures.
    for (const char* texto : {"[]", "{\"d:/a/\":{\"bytes\":1,\"archivos\":1}}", "{\"d:/a/\":{\"bytes\":-1,\"archivos\":1,\"fecha\":1}}"}) {
        auto ruta = *nucleo::ruta_datos(diskvyr::kArchivo);
        escribir(ruta, texto);
        EXPECT_TRUE(diskvyr::leer_medidas().empty()) << texto;
        EXPECT_FALSE(fs::exists(ruta)) << texto << ": set aside";
    }
    // Bytes, files and date are enough. The size on disk falls back to 0, the no-permission mark
    // to false, and an unknown key is ignored instead of spoiling the file.
    auto t = diskvyr::medidas_de_texto("{\"d:/a/\":{\"bytes\":5,\"archivos\":1,\"fecha\":2,\"otro\":1}}");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->at("d:/a/"), (diskvyr::Medida{5, 0, 1, 2, false}));
    EXPECT_EQ(diskvyr::escribir_medida({1, 2, 3, 4, true}), R"({"bytes":1,"en_disco":2,"archivos":3,"fecha":4,"sin_permiso":true})");
}

TEST(DiskvyrRutas, forma_y_unidad) {
    prueba::Maquina m;
    // Lower case reaches accented letters too. The closing slash lets one form be tested as the
    // beginning of another: d:/juegos/ does not match d:/juegos2/.
    EXPECT_EQ(diskvyr::ruta_comparable("D:\\Juegos\\ÁRBOL"), "d:/juegos/árbol/");
    EXPECT_EQ(diskvyr::letra_unidad("d:\\x"), "D:");
    EXPECT_EQ(diskvyr::letra_unidad("d:"), "D:");
    EXPECT_EQ(diskvyr::letra_unidad("\\\\srv\\x"), "");
    // A host path under the folder of a fake drive maps back to its letter. Network paths and
    // paths outside the fake drives have none.
    EXPECT_EQ(diskvyr::letra_unidad((m.unidad('D') / "x").string()), "D:");
    EXPECT_EQ(diskvyr::letra_unidad("/fuera/de/todo"), "");
}

// ---- measuring

TEST(DiskvyrMedir, un_arbol_sin_seguir_enlaces_y_con_huecos) {
    prueba::Maquina m;
    const fs::path raiz = m.unidad('D') / "arbol";
    escribir(raiz / "a.bin", std::string(1000, 'x'));
    escribir(raiz / "sub" / "b.bin", std::string(24, 'y'));
    fs::create_directories(m.unidad('D') / "otro");
    escribir(m.unidad('D') / "otro" / "grande.bin", std::string(5000, 'z'));
    // Following this link would add a fourth file and 5000 bytes, so the exact counts below show
    // that it is not followed.
    fs::create_directory_symlink(m.unidad('D') / "otro", raiz / "enlace");
    {
        std::ofstream f(raiz / "hueco.bin", std::ios::binary);
        // Moving 8 MiB ahead and writing one byte makes a file 8388609 bytes long that takes up
        // little room. The total length is 1000 + 24 + 8388609 = 8389633.
        f.seekp(8 << 20);
        f << 'x';
    }
    std::atomic<bool> parar{false};
    auto r = diskvyr::medir_carpeta(raiz, parar);
    EXPECT_EQ(r.estado, diskvyr::MedidaCarpeta::Estado::normal);
    EXPECT_EQ(r.archivos, 3u);
    EXPECT_EQ(r.bytes, 1000u + 24u + (8u << 20) + 1u);
    EXPECT_LT(r.en_disco, r.bytes) << "the sparse file counts what it holds";

    // A folder that does not exist measures as empty with the normal state, not as an error.
    auto ausente = diskvyr::medir_carpeta(raiz / "no", parar);
    EXPECT_EQ(ausente.archivos, 0u);
    EXPECT_EQ(ausente.estado, diskvyr::MedidaCarpeta::Estado::normal);
    parar = true;
    EXPECT_EQ(diskvyr::medir_carpeta(raiz, parar).estado, diskvyr::MedidaCarpeta::Estado::cancelado);
}

TEST(DiskvyrMedir, una_medicion_guarda_conserva_lo_de_unidades_ausentes_y_avisa_del_fin) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    escribir(juegos / "A" / "x.bin", std::string(300, 'x'));
    // No drive Z: is added, so nothing can tell whether this folder is gone and its measure has to
    // survive. The next path is on D:, which is there, and was never created, so its measure has
    // to go.
    const std::string ausente = "z:/juegos/viejo/";
    const std::string presente = diskvyr::ruta_comparable((m.unidad('D') / "borrado").string());
    guardar_medidas({{ausente, {1, 1, 1, 1, false}}, {presente, {2, 2, 2, 2, false}}});

    std::vector<Json> eventos;
    std::mutex mx;
    // Declared after eventos and mx, so it is destroyed before the things its callback uses. The
    // lock is there because events may come from the measuring threads.
    nucleo::Suscripcion s([&](const std::string& n, const Json& c) {
        std::lock_guard g(mx);
        if (n == "diskvyr") eventos.push_back(c);
    });
    const diskvyr::Vecinos v = vecinos();
    auto r = diskvyr::medir(lista, v);
    ASSERT_TRUE(r) << r.mensaje();
    EXPECT_FALSE(v.medicion->midiendo);
    const auto guardadas = diskvyr::leer_medidas();
    EXPECT_TRUE(guardadas.count(ausente)) << "its drive is not connected";
    EXPECT_FALSE(guardadas.count(presente)) << "its drive is here and the folder is gone";
    const auto forma_a = diskvyr::ruta_comparable((juegos / "A").string());
    ASSERT_TRUE(guardadas.count(forma_a));
    EXPECT_EQ(guardadas.at(forma_a).bytes, 300u);
    EXPECT_EQ(guardadas.at(forma_a).fecha, static_cast<std::uint64_t>(nucleo::reloj::segundos_utc()));
    std::lock_guard g(mx);
    ASSERT_FALSE(eventos.empty());
    EXPECT_EQ(nucleo::json::escribir(eventos.back()), R"({"hechos":2,"total":2,"fin":true})");
}

TEST(DiskvyrMedir, una_segunda_medicion_a_la_vez_se_rechaza) {
    prueba::Maquina m;
    const diskvyr::Vecinos v = vecinos();
    // Setting the flag by hand stands for a run in progress. The refused call must leave it set,
    // or a third call could start beside the first.
    v.medicion->midiendo = true;
    auto r = diskvyr::medir({}, v);
    EXPECT_EQ(r.mensaje(), "Diskvyr ya está midiendo");
    EXPECT_TRUE(v.medicion->midiendo) << "the running run keeps its flag";
}

TEST(DiskvyrMedir, un_hilo_que_falla_deja_la_bandera_libre) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    auto rota = std::make_shared<apoyo::Actividad>();
    // The exception is thrown while the run asks whether a game is being played. Leaving a thread
    // it would end the process, so it has to come back as the message of the result.
    rota->respuesta_juego = []() -> bool { throw std::runtime_error("sesión rota"); };
    diskvyr::Vecinos v = vecinos(rota);
    auto r = diskvyr::medir(lista, v);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sesión rota");
    EXPECT_FALSE(v.medicion->midiendo);
    diskvyr::Vecinos luego = vecinos();
    // Shares the Medicion of the failed run, since that is where the flag lives. With a fresh one
    // the second run would succeed whatever the first had left behind.
    luego.medicion = v.medicion;
    EXPECT_TRUE(diskvyr::medir(lista, luego)) << "a later run is not refused";
}

TEST(DiskvyrMedir, el_contenido_de_una_carpeta_de_mayor_a_menor) {
    prueba::Maquina m;
    const fs::path comun = m.unidad('D') / "SteamLibrary" / "steamapps" / "common";
    const fs::path carpeta = comun / "Game";
    escribir(carpeta / "pequeño.txt", "ab");
    escribir(carpeta / "datos" / "grande.pak", std::string(500, 'x'));
    escribir(carpeta / "igual1", "abc");
    // A link to the whole drive, which also contains this folder. The list has three entries, so
    // the link is neither followed nor shown.
    fs::create_directory_symlink(m.unidad('D'), carpeta / "enlace");
    auto lista = diskvyr::contenido(carpeta.string(), vecinos());
    ASSERT_EQ(lista.size(), 3u);
    // By size: datos with the 500 bytes found inside it, igual1 with 3, pequeño.txt with 2.
    EXPECT_EQ(lista[0].nombre, "datos");
    EXPECT_TRUE(lista[0].carpeta);
    EXPECT_EQ(lista[0].bytes, 500u);
    EXPECT_EQ(lista[2].nombre, "pequeño.txt");
    EXPECT_TRUE(diskvyr::contenido((carpeta / "vacía").string(), vecinos()).empty());
}

// ---- how a run shares out its folders, its pauses, and folders it may not read

using diskvyr::MedidaCarpeta;
using namespace std::chrono_literals;

// Drives as the host answers, except which of them spin, chosen by the test.
class UnidadesElegidas final : public plataforma::Unidades {
public:
    // Takes the system's own answers as its base; all calls except giratorio go there. The letters
    // in giratorias have to be upper case, because only the letter asked about is converted.
    explicit UnidadesElegidas(std::string giratorias)
        : base_(plataforma::unidades_del_sistema()), giratorias_(std::move(giratorias)) {}
    plataforma::TipoUnidad tipo(char letra) const override { return base_->tipo(letra); }
    std::optional<std::string> texto_indirecto(std::string_view r) const override { return base_->texto_indirecto(r); }
    std::optional<plataforma::Espacio> espacio(char letra) const override { return base_->espacio(letra); }
    bool giratorio(char letra) const override {
        // The cast to unsigned char is needed because toupper is undefined for negative values.
        return giratorias_.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letra)))) != std::string::npos;
    }

private:
    std::shared_ptr<plataforma::Unidades> base_;
    std::string giratorias_;
};

// Installs the chosen drives for the length of a scope and puts nullptr back at its end, also when
// an ASSERT_ leaves the test early. Copying is ruled out because the first copy destroyed would
// undo the setting for the others.
class ConGiratorias {
public:
    explicit ConGiratorias(std::string letras) { plataforma::fijar_unidades(std::make_shared<UnidadesElegidas>(std::move(letras))); }
    ~ConGiratorias() { plataforma::fijar_unidades(nullptr); }
    ConGiratorias(const ConGiratorias&) = delete;
    ConGiratorias& operator=(const ConGiratorias&) = delete;
};

// Two games on D: and two on E:, each pair a library folder of its own.
std::vector<Juego> juegos_en_dos_unidades(prueba::Maquina& m) {
    m.agregar_unidad('E');
    std::vector<Juego> lista;
    for (char d : {'D', 'E'})
        for (const char* n : {"A", "B"}) {
            // Gives the ids DA, DB, EA and EB. Two games go into each MyGames because one would
            // not make it a library.
            const std::string id = std::string(1, d) + n;
            lista.push_back(juego("manual:" + id, Tienda::manual, id, m.unidad(d) / "MyGames" / n));
        }
    return lista;
}

TEST(DiskvyrMedir, un_disco_giratorio_se_lee_de_una_carpeta_en_una_y_los_demas_a_la_vez) {
    struct Caso {
        const char* giratorias;
        int max_en_d;  // walks on D: seen at the same moment
    } casos[] = {{"D", 1}, {"", 2}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string("giratorias: ") + caso.giratorias);
        prueba::Maquina m;
        ConGiratorias giratorias(caso.giratorias);
        const auto lista = juegos_en_dos_unidades(m);
        const std::string forma_d = diskvyr::ruta_comparable(m.unidad('D').string());
        const bool d_gira = std::string_view(caso.giratorias).find('D') != std::string_view::npos;

        std::mutex mx;
        std::condition_variable cv;
        // Per drive: walks inside now, walks finished, and the most seen inside at one moment. All
        // three are touched only with mx held while the threads run.
        std::map<char, int> dentro, hechas, maximo;
        int sin_encuentro = 0;
        // Takes the place of the real walk and does no reading; it only notes who is inside and
        // waits for the others, so the result does not depend on how fast the disk is.
        auto recorrido = [&](const fs::path& p, const std::atomic<bool>&, const std::function<bool()>&) {
            const char d = diskvyr::ruta_comparable(p.string()).starts_with(forma_d) ? 'D' : 'E';
            std::unique_lock g(mx);
            maximo[d] = std::max(maximo[d], ++dentro[d]);
            cv.notify_all();
            // On a drive that does not spin, a walk waits for its partner. The first to see two
            // inside leaves and lowers the count to one, so the second needs the test on hechas to
            // get out; without it, it would wait the full 30 s.
            if (d == 'D' && d_gira) {
                // Holds its drive until E: is done: a second reader of D: would start meanwhile.
                if (!cv.wait_for(g, 30s, [&] { return hechas['E'] == 2; })) ++sin_encuentro;
            } else if (!cv.wait_for(g, 30s, [&] { return dentro[d] == 2 || hechas[d] > 0; })) {
                ++sin_encuentro;  // the other folder of this drive never came while this one ran
            }
            // Both counts change under the same lock, so a waiting walk never sees this one gone
            // from the first and not yet in the second.
            --dentro[d];
            ++hechas[d];
            cv.notify_all();
            return MedidaCarpeta{10, 8, 1, MedidaCarpeta::Estado::normal};
        };
        auto r = diskvyr::medir(lista, vecinos(), recorrido);
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_EQ(sin_encuentro, 0);
        EXPECT_EQ(maximo['D'], caso.max_en_d);
        EXPECT_EQ(maximo['E'], 2) << "a drive that does not spin is read by several threads at once";
        EXPECT_EQ(hechas['D'], 2);
        EXPECT_EQ(hechas['E'], 2);
        const auto guardadas = diskvyr::leer_medidas();
        for (const auto& j : lista) {
            auto it = guardadas.find(diskvyr::ruta_comparable(j.carpeta.value_or("")));
            ASSERT_NE(it, guardadas.end()) << j.id;
            EXPECT_EQ(it->second.bytes, 10u) << j.id;
        }
    }
}

TEST(DiskvyrMedir, en_pausa_no_sigue_hasta_que_se_reanuda_o_se_para) {
    prueba::Maquina m;
    const fs::path raiz = m.unidad('D') / "arbol";
    escribir(raiz / "a.bin", "1234");
    escribir(raiz / "sub" / "b.bin", "56");
    struct Caso {
        const char* nombre;
        bool parar;
        MedidaCarpeta::Estado estado;
        std::uint64_t archivos, bytes;
    } casos[] = {
        {"se reanuda", false, MedidaCarpeta::Estado::normal, 2, 6},
        {"se para en la pausa", true, MedidaCarpeta::Estado::cancelado, 0, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        std::mutex mx;
        std::condition_variable cv;
        int miradas = 0;
        bool pausa = true;
        std::atomic<bool> parar{false};
        // Called by the walk to ask whether it should wait. Each look is counted, so the test
        // knows that the walk has come back to ask again.
        std::function<bool()> en_pausa = [&] {
            std::lock_guard g(mx);
            ++miradas;
            cv.notify_all();
            return pausa;
        };
        // The clock is shared by both cases and its total keeps growing, so only the difference is
        // compared.
        const auto dormido_antes = m.reloj().dormido();
        // The async policy is needed: a deferred call would not start until get(), and the looks
        // awaited below would never come.
        auto medida = std::async(std::launch::async, apoyo::en_este_contexto([&] { return diskvyr::medir_carpeta(raiz, parar, en_pausa); }));
        {
            std::unique_lock g(mx);
            EXPECT_TRUE(cv.wait_for(g, 30s, [&] { return miradas >= 3; }));
        }
        EXPECT_EQ(medida.wait_for(0s), std::future_status::timeout) << "the walk waits while paused";
        // Three looks have two waits between them, 2 x 2 s = 4 s, all on the machine's clock and
        // not in real time.
        EXPECT_GE(m.reloj().dormido() - dormido_antes, 4s) << "2 s on the clock between looks";
        if (caso.parar) {
            // The pause stays on here. The walk has to check the stop flag while it waits, or
            // get() below would never return.
            parar = true;
        } else {
            std::lock_guard g(mx);
            pausa = false;
        }
        const auto r = medida.get();
        EXPECT_EQ(r.estado, caso.estado);
        EXPECT_EQ(r.archivos, caso.archivos);
        EXPECT_EQ(r.bytes, caso.bytes);
    }
}

TEST(DiskvyrMedir, mientras_se_juega_la_medicion_avisa_que_espera) {
    struct Caso {
        const char* nombre;
        bool parar;            // stopped while waiting, instead of the game ending
        std::uint64_t bytes_a;  // what diskvyr.json holds for A afterwards
    } casos[] = {{"el juego se cierra", false, 300}, {"se para mientras espera", true, 5}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        prueba::Maquina m;
        const fs::path juegos = m.unidad('D') / "MyGames";
        std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                    juego("manual:b", Tienda::manual, "b", juegos / "B")};
        escribir(juegos / "A" / "x.bin", std::string(300, 'x'));
        const auto forma_a = diskvyr::ruta_comparable((juegos / "A").string());
        // An old measure for A makes the two endings differ: 300 if the folder was walked, 5 if
        // the stop left the saved value alone.
        guardar_medidas({{forma_a, {5, 5, 1, 7, false}}});

        std::mutex mx;
        std::condition_variable cv;
        std::vector<std::string> eventos;
        nucleo::Suscripcion s([&](const std::string& n, const Json& c) {
            if (n != "diskvyr") return;
            std::lock_guard g(mx);
            eventos.push_back(nucleo::json::escribir(c));
            cv.notify_all();
        });
        auto jugando = std::make_shared<apoyo::Actividad>();
        // Set before the run starts, so the first thing the run finds is a game being played.
        jugando->juego = true;
        diskvyr::Vecinos v = vecinos(jugando);
        auto run = std::async(std::launch::async, apoyo::en_este_contexto([&] { return diskvyr::medir(lista, v); }));
        {
            std::unique_lock g(mx);
            EXPECT_TRUE(cv.wait_for(g, 30s, [&] { return !eventos.empty(); }));
            EXPECT_EQ(eventos, (std::vector<std::string>{R"({"hechos":0,"total":2,"esperando":true})"}))
                << "nothing is measured while a game runs";
        }
        EXPECT_EQ(run.wait_for(0s), std::future_status::timeout);
        if (caso.parar) v.medicion->parar_pedido = true;
        else jugando->juego = false;
        auto r = run.get();
        ASSERT_TRUE(r) << r.mensaje();
        EXPECT_FALSE(v.medicion->midiendo);
        std::lock_guard g(mx);
        // At least three events: waiting, no longer waiting, and the end. The last one says 2 of 2
        // in both cases, so a stopped run also closes its count.
        ASSERT_GE(eventos.size(), 3u);
        EXPECT_NE(eventos[eventos.size() - 2].find(R"("esperando":false)"), std::string::npos)
            << "the wait is over before the end: " << eventos[eventos.size() - 2];
        EXPECT_EQ(eventos.back(), R"({"hechos":2,"total":2,"fin":true})");
        EXPECT_EQ(diskvyr::leer_medidas().at(forma_a).bytes, caso.bytes_a);
    }
}

// Measures each path as the user "nobody" in a child process: these tests run as root, whom
// folder permissions do not stop. Run as anyone else, it measures here.
std::optional<std::vector<MedidaCarpeta>> medir_sin_privilegios(const std::vector<std::string>& rutas) {
    const std::atomic<bool> parar{false};
    // Without root there are no rights to give up, and the folder permissions already apply to
    // this process.
    if (::geteuid() != 0) {
        std::vector<MedidaCarpeta> r;
        for (const auto& p : rutas) r.push_back(diskvyr::medir_carpeta(p, parar));
        return r;
    }
    int tubo[2];
    if (::pipe(tubo) != 0) return std::nullopt;
    const pid_t hijo = ::fork();
    if (hijo < 0) return std::nullopt;
    // The child leaves by _exit on each path, so the Maquina it inherited from fork does not run
    // its destructor and remove folders the parent still uses.
    if (hijo == 0) {
        ::close(tubo[0]);
        ::alarm(60);  // a child that hangs dies and fails the test instead of blocking it
        constexpr gid_t grupo = 65534;   // nogroup
        constexpr uid_t usuario = 65534;  // nobody
        // The order matters: groups first, then group, then user, because after giving up the root
        // user the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(grupo, grupo, grupo) != 0 ||
            ::setresuid(usuario, usuario, usuario) != 0)
            ::_exit(2);
        for (const auto& p : rutas) {
            const MedidaCarpeta r = diskvyr::medir_carpeta(p, parar);
            // The struct travels as raw bytes between two copies of the same program, which holds
            // only while MedidaCarpeta has no pointers or owning members.
            if (::write(tubo[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(3);
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    // The parent has closed its own writing end by now. If it were still open, the reads would not
    // see the end of the data when the child exits, and the loop would wait for ever.
    std::vector<MedidaCarpeta> r;
    MedidaCarpeta una;
    while (::read(tubo[0], &una, sizeof una) == static_cast<ssize_t>(sizeof una)) r.push_back(una);
    ::close(tubo[0]);
    int estado = 0;
    // A child that was killed, gave up with a code or sent fewer results than paths gives nullopt,
    // so partial measures do not reach the test.
    if (::waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0 || r.size() != rutas.size())
        return std::nullopt;
    return r;
}

TEST(DiskvyrMedir, lo_que_no_se_puede_leer_se_salta_sin_perder_lo_demas) {
    prueba::Maquina m;
    const fs::path raiz = m.unidad('D') / "arbol";
    escribir(raiz / "a.bin", std::string(1000, 'a'));
    escribir(raiz / "sub" / "b.bin", std::string(24, 'b'));
    escribir(raiz / "negada" / "c.bin", std::string(500, 'c'));
    escribir(raiz / "negada" / "dentro" / "d.bin", std::string(7, 'd'));
    const fs::path cerrada = m.unidad('D') / "cerrada";
    escribir(cerrada / "e.bin", std::string(9, 'e'));
    // The way down to the tree is open to everyone; the two folders are closed to everyone.
    for (fs::path p = raiz; ; p = p.parent_path()) {
        // Group and others may read and enter, but not write. A closed folder anywhere above the
        // tree would make it all look absent to the child.
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
        // Stops at the machine's root; the second test ends the loop at the top of the file
        // system, whose parent is itself.
        if (p == m.raiz() || p == p.parent_path()) break;
    }
    // Closed only after the files are in place. For the whole tree that leaves 1000 + 24 = 1024
    // bytes in 2 files; the 500 and 7 bytes under negada are skipped without changing the state to
    // sin_permiso.
    fs::permissions(raiz / "negada", fs::perms::none);
    fs::permissions(cerrada, fs::perms::none);

    struct Caso {
        fs::path carpeta;
        MedidaCarpeta esperada;
    } casos[] = {
        {raiz, {1024, 1024, 2, MedidaCarpeta::Estado::normal}},
        {cerrada, {0, 0, 0, MedidaCarpeta::Estado::sin_permiso}},
        {raiz / "negada" / "dentro", {0, 0, 0, MedidaCarpeta::Estado::normal}},  // cannot even be reached: absent
    };
    std::vector<std::string> rutas;
    for (const auto& k : casos) rutas.push_back(k.carpeta.string());
    const auto medidas = medir_sin_privilegios(rutas);

    // Permissions come back before the ASSERT_, which may leave the test, so that the folders can
    // still be opened for removal.
    fs::permissions(raiz / "negada", fs::perms::owner_all);
    fs::permissions(cerrada, fs::perms::owner_all);
    ASSERT_TRUE(medidas);
    for (std::size_t i = 0; i < rutas.size(); ++i) {
        SCOPED_TRACE(rutas[i]);
        const auto& r = (*medidas)[i];
        // The size on disk is left out of the comparison, as it depends on how the file system
        // allots its blocks.
        EXPECT_EQ(r.estado, casos[i].esperada.estado);
        EXPECT_EQ(r.archivos, casos[i].esperada.archivos);
        EXPECT_EQ(r.bytes, casos[i].esperada.bytes);
    }
}

TEST(DiskvyrMedir, una_carpeta_sin_permiso_se_guarda_asi_y_las_demas_se_miden) {
    prueba::Maquina m;
    const fs::path juegos = m.unidad('D') / "MyGames";
    std::vector<Juego> lista = {juego("manual:a", Tienda::manual, "a", juegos / "A"),
                                juego("manual:b", Tienda::manual, "b", juegos / "B")};
    escribir(juegos / "B" / "x.bin", std::string(300, 'x'));
    const auto forma_a = diskvyr::ruta_comparable((juegos / "A").string());
    const auto forma_b = diskvyr::ruta_comparable((juegos / "B").string());
    guardar_medidas({{forma_a, {5, 5, 1, 7, false}}});
    // Pretends that A is closed by its path and really walks the rest. Actual permissions would
    // not stop a test run as root.
    auto recorrido = [&](const fs::path& p, const std::atomic<bool>& parar, const std::function<bool()>& pausa) {
        if (diskvyr::ruta_comparable(p.string()) == forma_a) return MedidaCarpeta{0, 0, 0, MedidaCarpeta::Estado::sin_permiso};
        return diskvyr::medir_carpeta(p, parar, pausa);
    };
    auto r = diskvyr::medir(lista, vecinos(), recorrido);
    ASSERT_TRUE(r) << r.mensaje();
    const auto guardadas = diskvyr::leer_medidas();
    const auto ahora = static_cast<std::uint64_t>(nucleo::reloj::segundos_utc());
    // Compares the whole record, so the old 5 bytes, the file count and the date 7 must all be
    // gone.
    EXPECT_EQ(guardadas.at(forma_a), (diskvyr::Medida{0, 0, 0, ahora, true})) << "the old counts give way to the mark";
    EXPECT_EQ(guardadas.at(forma_b).bytes, 300u);
    // Reads the raw text, to show that the mark is written to the file under this very name.
    auto ruta = nucleo::ruta_datos(diskvyr::kArchivo);
    std::ifstream f(*ruta);
    std::string texto((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(texto.find("\"sin_permiso\":true"), std::string::npos) << texto;
}

}  // namespace
