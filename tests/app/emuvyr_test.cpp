// The emulator area's folder commands through the real start-up and the shell's folder picker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <cstdlib>

#include "apoyo/aplicacion.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/recorrido.hpp"
#include "emuvyr/conocidos.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/json.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Members are built in declaration order, so m has to stay first: juegos takes its path from
// m.raiz(). The application is optional because a test may have to lay out files before it starts,
// and may destroy it and start it again on the same folders.
class CarpetasEmuvyr : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    fs::path datos = *nucleo::carpeta_datos();
    fs::path juegos = m.raiz() / "Juegos de consola";
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    // Creates both folders, builds the application and prepares it with a bare command line. The
    // language is set last, so the Spanish texts compared below hold whatever the preparation
    // chose. ASSERT_TRUE returns from this function only, so the test that called it still goes on
    // after a failed start.
    void arrancar() {
        fs::create_directories(datos);
        fs::create_directories(juegos);
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        // The application goes before the language is put back and before m is destroyed, since it
        // works on that machine's folders. The language belongs to the whole process, and leaving
        // it changed would reach the tests that run next.
        a.reset();
        idioma::poner_idioma(idioma_antes);
    }
    // A failed command is recorded with its name and error, and the caller gets a null Json and
    // goes on. That null equals the Json(nullptr) which many commands answer, so it is the
    // expectation in here that catches the failure.
    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }
    // Reads the file again at each call, so the checks see what was saved and not what the
    // application holds in memory. It needs the file to be there and to hold valid JSON, because
    // the result is dereferenced unchecked.
    Json en_archivo() { return *nucleo::json::analizar(apoyo::leer(datos / "emuvyr.json")); }
};

TEST_F(CarpetasEmuvyr, anadir_y_quitar_con_el_dialogo_del_shell) {
    arrancar();
    // The answer is queued before the command, because the picker is asked while the command runs.
    // After it, dialogos.back() is the request just made, with its title and whether it asked for
    // a folder.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(juegos.string()));
    EXPECT_EQ(ok("emuvyr_anadir_carpeta"), Json(true));
    ASSERT_FALSE(a->shell->dialogos.empty());
    EXPECT_TRUE(a->shell->dialogos.back().carpeta);
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Carpeta con tus juegos de consola");
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));

    // The same folder under other ASCII letter case is there already.
    std::string otra = juegos.string();
    // Changes only the bytes from a to z, so 'j' (106) becomes 'J' (74) and the bytes of accented
    // letters stay as they are.
    std::transform(otra.begin(), otra.end(), otra.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    // Where the file system tells case apart this is a second, real folder. It has to exist, or
    // the command would refuse it as missing and never reach the comparison with the folders
    // already listed.
    fs::create_directories(otra);
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(otra));
    EXPECT_EQ(ok("emuvyr_anadir_carpeta"), Json(true));
    // The answer was true, yet the list keeps one entry in its first spelling.
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));

    // Closed without a choice, or a picker that fails: nothing changes.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>());
    EXPECT_EQ(ok("emuvyr_anadir_carpeta"), Json(false));
    // Three endings are kept apart: an empty choice answers false, a picker failure passes its own
    // text on as the error, and a chosen path that does not exist gives a translated error.
    a->shell->respuestas_dialogo.push_back(nucleo::fallo("el diálogo no se abrió"));
    EXPECT_EQ(a->error("emuvyr_anadir_carpeta"), "el diálogo no se abrió");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((m.raiz() / "no existe").string()));
    EXPECT_EQ(a->error("emuvyr_anadir_carpeta"), "No se encuentra la carpeta");
    // The language changes while the application runs, and the next error and dialog title follow
    // it, so those texts must be looked up at each call and not kept from the start.
    idioma::poner_idioma("en");
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((m.raiz() / "no existe").string()));
    EXPECT_EQ(a->error("emuvyr_anadir_carpeta"), "The folder cannot be found");
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Folder with your console games");
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));

    // Removing ignores ASCII letter case; a trailing separator is another text.
    EXPECT_EQ(ok("emuvyr_quitar_carpeta", {{"ruta", juegos.string() + "/"}}), Json(nullptr));
    EXPECT_EQ(en_archivo()["carpetas"], Json::array({juegos.string()}));
    // The upper-case spelling removes the entry that was stored in the original case.
    EXPECT_EQ(ok("emuvyr_quitar_carpeta", {{"ruta", otra}}), Json(nullptr));
    EXPECT_EQ(en_archivo()["carpetas"], Json::array());
    // Without its ruta argument the command fails, which is different from a ruta that matches
    // nothing.
    EXPECT_FALSE(a->llamar("emuvyr_quitar_carpeta", Json::object()).exito);
    EXPECT_TRUE(fs::is_directory(juegos));  // only the settings change
}

TEST_F(CarpetasEmuvyr, un_emuvyr_json_danado_se_aparta_al_primer_comando) {
    fs::create_directories(datos);
    // This text is well-formed JSON, so it is set aside for its content and not for its syntax. It
    // is written before the start, as a file left by an earlier run would be.
    apoyo::escribir(datos / "emuvyr.json", R"({"carpetas":["/viejo"],"auto":{"x":{"cada":15}}})");
    arrancar();
    EXPECT_EQ(ok("emuvyr_quitar_carpeta", {{"ruta", "/otro"}}), Json(nullptr));
    const auto nombres = apoyo::entradas(datos);
    // Only the beginning of the new name is checked, since the rest of it is not fixed by this
    // test.
    EXPECT_TRUE(std::any_of(nombres.begin(), nombres.end(), [](const std::string& n) { return n.starts_with("emuvyr.json.dañado-"); }));
    const Json escrito = en_archivo();
    // The old "/viejo" is not carried over: the new file starts from empty settings.
    EXPECT_EQ(escrito["carpetas"], Json::array());
    std::vector<std::string> claves;
    for (auto it = escrito.begin(); it != escrito.end(); ++it) claves.push_back(it.key());
    // The command dealt with folders only, yet the file is written with all six keys in this
    // order. The order is not alphabetical, so it is the one in which the keys were put in.
    EXPECT_EQ(claves, (std::vector<std::string>{"carpetas", "emuladores", "aprendidos", "elegidos", "auto", "nucleos"}));
}

// The area's state and the emulator commands on a fixture machine.
class EmuladoresEmuvyr : public CarpetasEmuvyr {
protected:
    void SetUp() override {
        // Points the search for installed emulators at folders inside the fixture machine, so a
        // RetroArch or mGBA installed on the real host cannot enter the results. The override
        // outlives the test object, hence the reset in TearDown.
        emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{m.raiz() / "usr/bin"}, m.raiz() / "usr/lib/libretro", {}});
    }
    void TearDown() override {
        // nullopt lifts the override, so later tests such as the Debian one look in the host's
        // real folders again.
        emuvyr::fijar_carpetas_anfitrion(std::nullopt);
        // This override replaces the base one, so it has to be called by hand. Without it the
        // language would stay changed and the application would last until the members are
        // destroyed.
        CarpetasEmuvyr::TearDown();
    }
    // Returns a copy of the console's entry, or null when the state does not list it. The
    // comparisons made on a null entry then fail instead of finding a wrong console.
    Json consola(const Json& estado, const std::string& id) {
        for (const auto& c : estado["consolas"])
            if (c["id"] == id) return c;
        return Json();
    }
};

TEST_F(EmuladoresEmuvyr, estado_con_cartuchos_un_iso_y_un_rom_comprimido) {
    apoyo::escribir(juegos / "Super Mario World (USA).sfc", "x");
    apoyo::escribir(juegos / "gba/Zelda.gba", "x");
    std::string gc(4096, '\0');
    // Neither the name nor the folder of Disco.iso tells its console, so the one game counted
    // under gc_wii below has to come from these bytes inside the image.
    gc.replace(28, 4, "\xC2\x33\x9F\x3D");
    apoyo::escribir(juegos / "Disco.iso", gc);
    apoyo::escribir(m.raiz() / "zip/Sonic.md", "x");
    // Needs the zip program on the host. The cd makes the archive hold plain "Sonic.md" with no
    // folders, and the quotes keep paths with blanks such as "Juegos de consola" whole. The loose
    // ROM lies outside the games folder, so only the archive is counted.
    ASSERT_EQ(std::system(("cd '" + (m.raiz() / "zip").string() + "' && zip -q '" + (juegos / "Sonic.zip").string() + "' Sonic.md").c_str()), 0);
    // The literal is split on purpose: a hex escape takes every hex digit after it, so in
    // "\x7fELF" the E would become part of the number. The result is the four bytes that open an
    // ELF program.
    apoyo::escribir(m.raiz() / "usr/bin/retroarch", "\x7f" "ELF");
    // Empty files are enough here: the core names snes9x and bsnes come from the file names,
    // without their "_libretro.so" ending.
    apoyo::escribir(m.raiz() / "usr/lib/libretro/snes9x_libretro.so", "");
    apoyo::escribir(m.raiz() / "usr/lib/libretro/bsnes_libretro.so", "");
    apoyo::escribir(m.raiz() / "usr/bin/mgba", "\x7f" "ELF");
    fs::create_directories(datos);
    // A third folder was renamed away since it was added.
    const std::string perdida = (m.raiz() / "Juegos viejos").string();
    // The second folder lies inside the first, so Zelda.gba is reached twice in one walk. The
    // paths are pasted into the JSON unescaped, which works only while they hold no quotes or
    // backslashes.
    apoyo::escribir(datos / "emuvyr.json", R"({"carpetas":[")" + juegos.string() + R"(", ")" + (juegos / "gba").string() + R"(", ")" +
                                               perdida + R"("]})");
    arrancar();

    const Json e = ok("emuvyr_estado", {{"buscar", true}});
    std::vector<std::string> claves;
    for (const auto& [k, _] : e.items()) claves.push_back(k);
    EXPECT_EQ(claves, (std::vector<std::string>{"carpetas", "instalados", "consolas", "conocidos", "sin_emulador", "juegos_sin_emulador", "perdidas",
                                                   "desaparecidos"}));
    EXPECT_EQ(e["perdidas"], Json::array({perdida}));
    // One folder: its listing order is the file system's.
    ASSERT_EQ(e["instalados"].size(), 2u);
    // Either emulator may come first in the listing, so the test finds out which one did and uses
    // the other index for the second.
    const bool ra_primero = e["instalados"][0]["id"] == "retroarch";
    const Json& ra = e["instalados"][ra_primero ? 0 : 1];
    EXPECT_EQ(ra["id"], "retroarch");
    // RetroArch's consoles follow the cores present: both installed cores are for the SNES, so
    // that is its whole list.
    EXPECT_EQ(ra["consolas"], Json::array({"snes"}));
    EXPECT_EQ(ra["version"], Json(nullptr));
    EXPECT_EQ(e["instalados"][ra_primero ? 1 : 0]["id"], "mgba");
    std::vector<std::string> miembros;
    const Json snes = consola(e, "snes");
    for (const auto& [k, _] : snes.items()) miembros.push_back(k);
    // The order of the keys is checked as well as their names, so adding or moving a member of the
    // answer means changing this list.
    EXPECT_EQ(miembros, (std::vector<std::string>{"id", "nombre", "juegos", "emulador", "posibles", "nucleos", "nucleos_hay", "nucleo"}));
    EXPECT_EQ(consola(e, "snes")["juegos"], 1);
    EXPECT_EQ(consola(e, "snes")["emulador"], "retroarch");
    EXPECT_EQ(consola(e, "snes")["nucleos_hay"], Json::array({"snes9x", "bsnes"}));
    // With nothing chosen yet, the core used is the first of "nucleos_hay", and the order there is
    // not alphabetical.
    EXPECT_EQ(consola(e, "snes")["nucleo"], "snes9x");
    EXPECT_EQ(consola(e, "gba")["juegos"], 1);  // reached through both folders, counted once
    EXPECT_EQ(consola(e, "gba")["emulador"], "mgba");
    // mGBA runs this console by itself and no GBA core is installed, so there is no core to name.
    EXPECT_EQ(consola(e, "gba")["nucleo"], Json(nullptr));
    EXPECT_EQ(consola(e, "gc_wii")["juegos"], 1);
    EXPECT_EQ(consola(e, "megadrive")["juegos"], 1);
    EXPECT_EQ(e["sin_emulador"], 2);  // the disc and the Mega Drive game
    // Both are listed too, by path and console, for the page to show beside the playable ones.
    std::set<std::pair<std::string, std::string>> sin;
    // Only the file name is kept, because the folder above it changes with the machine's root, and
    // a set is used so that the order of the list does not matter.
    for (const auto& s : e["juegos_sin_emulador"]) sin.emplace(fs::path(s["ruta"].get<std::string>()).filename().string(), s["consola"]);
    EXPECT_EQ(sin, (std::set<std::pair<std::string, std::string>>{{"Disco.iso", "gc_wii"}, {"Sonic.zip", "megadrive"}}));
    // These three lines fix the size and order of the table of known emulators: adding an entry or
    // moving the first or last one means updating them. The last entry has no web page.
    ASSERT_EQ(e["conocidos"].size(), 11u);
    EXPECT_EQ(e["conocidos"][0]["consolas"].size(), 15u);
    EXPECT_EQ(e["conocidos"][10]["web"], Json(nullptr));

    // Choices change emuvyr.json; refusals answer "?".
    EXPECT_EQ(ok("emuvyr_elegir_nucleo", {{"consola", "snes"}, {"nucleo", "bsnes"}}), Json(nullptr));
    // RetroArch has no GBA core on this machine, yet the choice is accepted and stored: what is
    // installed does not limit what can be chosen.
    EXPECT_EQ(ok("emuvyr_elegir", {{"consola", "gba"}, {"emulador", "retroarch"}}), Json(nullptr));
    EXPECT_EQ(en_archivo()["nucleos"], Json({{"snes", "bsnes"}}));
    EXPECT_EQ(en_archivo()["elegidos"], Json({{"gba", "retroarch"}}));
    EXPECT_EQ(consola(ok("emuvyr_estado", {{"buscar", false}}), "snes")["nucleo"], "bsnes");
    // Some rows are one step from a valid request. "retroarch" is a valid emulator and only the
    // capitals spoil it; snes9x is a core for snes but not for wiiu. The last row passes an
    // address where an id belongs, so a caller cannot have a page of its own opened.
    const std::pair<const char*, Json> rechazos[] = {
        {"emuvyr_elegir", {{"consola", "dreamcast"}, {"emulador", "retroarch"}}},
        {"emuvyr_elegir", {{"consola", "snes"}, {"emulador", "RetroArch"}}},
        {"emuvyr_elegir_nucleo", {{"consola", "snes"}, {"nucleo", "mgba"}}},
        {"emuvyr_elegir_nucleo", {{"consola", "wiiu"}, {"nucleo", "snes9x"}}},
        {"emuvyr_web", {{"id", "ryujinx"}}},
        {"emuvyr_web", {{"id", "https://example.com"}}},
    };
    for (const auto& [comando, args] : rechazos) EXPECT_EQ(a->error(comando, args), "?") << comando << args.dump();
    // After all the refusals the choice made before them is still the only one on file.
    EXPECT_EQ(en_archivo()["elegidos"], Json({{"gba", "retroarch"}}));

    EXPECT_EQ(ok("emuvyr_web", {{"id", "dolphin"}}), Json(nullptr));
    // The machine records the request and no browser opens. One entry in total also shows that the
    // two refused emuvyr_web calls above opened nothing.
    ASSERT_EQ(m.acciones().pedidas().size(), 1u);
    EXPECT_EQ(m.acciones().pedidas()[0].objetivo, "https://dolphin-emu.org/download/");
}

TEST_F(EmuladoresEmuvyr, anadir_y_quitar_un_emulador_con_el_dialogo) {
    const fs::path cemu = m.raiz() / "Cemu/Cemu.exe";
    // The file is empty, so Cemu is recognised by its name and not by its content.
    apoyo::escribir(cemu, "");
    apoyo::escribir(m.raiz() / "notas.exe", "");
    arrancar();
    // notas.exe exists, so the refusal is about which program it is and not about a missing file.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>((m.raiz() / "notas.exe").string()));
    EXPECT_EQ(a->error("emuvyr_anadir_emulador"), "Ese programa no es un emulador que Emuvyr conozca");
    EXPECT_EQ(a->shell->dialogos.back().titulo, "Elige el ejecutable (.exe) del emulador");
    EXPECT_EQ(a->shell->dialogos.back().filtro, "Emulador");
    EXPECT_EQ(a->shell->dialogos.back().extensiones, std::vector<std::string>{"exe"});
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>());
    EXPECT_EQ(ok("emuvyr_anadir_emulador"), Json(false));
    // Neither the start, the refused program nor the closed dialog has written settings: the file
    // first appears with a real change.
    EXPECT_FALSE(fs::exists(datos / "emuvyr.json"));
    // Adding the same program twice answers true both times and leaves one entry, as adding a
    // folder again does.
    for (int i = 0; i < 2; ++i) {
        a->shell->respuestas_dialogo.push_back(std::optional<std::string>(cemu.string()));
        EXPECT_EQ(ok("emuvyr_anadir_emulador"), Json(true));
    }
    EXPECT_EQ(en_archivo()["emuladores"], Json::array({cemu.string()}));
    // Even with "buscar" false, a program added by hand shows at once and is marked "a_mano".
    const Json e = ok("emuvyr_estado", {{"buscar", false}});
    ASSERT_EQ(e["instalados"].size(), 1u);
    EXPECT_EQ(e["instalados"][0]["a_mano"], true);
    // No games folder was added in this test, so a console is listed even when it has no games.
    EXPECT_EQ(consola(e, "wiiu")["emulador"], "cemu");
    EXPECT_EQ(ok("emuvyr_quitar_emulador", {{"exe", cemu.string()}}), Json(nullptr));
    EXPECT_EQ(en_archivo()["emuladores"], Json::array());
    // Removing an emulator forgets its path and leaves the program itself on disk.
    EXPECT_TRUE(fs::exists(cemu));
    EXPECT_TRUE(ok("emuvyr_estado", {{"buscar", false}})["instalados"].empty());
}

// Emulators installed from Debian by the dependency script, found where the host keeps them.
TEST_F(CarpetasEmuvyr, emuladores_instalados_de_debian) {
    // This test uses the base fixture, without the override of the host folders, so it reads the
    // real system. It needs RetroArch in /usr/bin and mGBA installed there.
    arrancar();
    const Json e = ok("emuvyr_estado", {{"buscar", true}});
    Json ra, mgba;
    for (const auto& i : e["instalados"]) {
        // The path is compared too, so that only the packaged RetroArch is taken if the host has
        // another one.
        if (i["id"] == "retroarch" && i["exe"] == "/usr/bin/retroarch") ra = i;
        if (i["id"] == "mgba") mgba = i;
    }
    ASSERT_FALSE(ra.is_null()) << e["instalados"].dump();
    // As on the fixture machine, these consoles depend on the cores present, here the host's own:
    // installing another core can change the list.
    EXPECT_EQ(ra["consolas"], Json::array({"nes", "gb", "gbc"}));
    EXPECT_EQ(ra["a_mano"], false);
    ASSERT_FALSE(mgba.is_null()) << e["instalados"].dump();
    EXPECT_EQ(mgba["consolas"], Json::array({"gba", "gbc", "gb"}));
}

bool hilo_vivo(const std::string& nombre) {
    // Linux lists each thread of the process as a folder here, with its name in "comm" followed by
    // a line break, which is stripped before comparing. The kernel keeps at most 15 characters of
    // a name. "emuvyr-aprender" has exactly 15, while a longer one would be stored cut short and
    // would not match.
    for (const auto& t : fs::directory_iterator("/proc/self/task")) {
        std::string comm = apoyo::leer(t.path() / "comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == nombre) return true;
    }
    return false;
}

TEST_F(CarpetasEmuvyr, el_estado_arranca_el_aprendizaje_una_vez) {
    arrancar();
    // Starting the application does not create this thread; asking for the state does.
    EXPECT_FALSE(hilo_vivo("emuvyr-aprender"));
    (void)ok("emuvyr_estado", {{"buscar", false}});
    (void)ok("emuvyr_estado", {{"buscar", false}});
    EXPECT_TRUE(hilo_vivo("emuvyr-aprender"));
    a.reset();
    // Checked right after the application is destroyed, so the thread must have ended by the time
    // reset returns, not merely have been told to stop.
    EXPECT_FALSE(hilo_vivo("emuvyr-aprender"));
}

// The names databases through the application: the walk's games named from a loopback DAT host,
// the event once, the names answered, and no request again within the month.
TEST_F(CarpetasEmuvyr, los_nombres_oficiales_desde_las_bases_de_juegos) {
    apoyo::ServidorHttp bases;
    const std::string ruta = "/libretro/libretro-database/master/metadat/no-intro/";
    // The blanks of the file name are percent-encoded, as the request will carry them. The entry's
    // checksum is not the one of "abc", the content of the game below, so the game can get this
    // name only by its title, with the article, the letter case and the region set aside.
    bases.responder("GET", ruta + "Nintendo%20-%20Nintendo%20Entertainment%20System.dat",
                    200, "clrmamepro (\n\tname \"Nintendo - Nintendo Entertainment System\"\n)\n\n"
                         "game (\n\tname \"Legend of Hero, The (USA)\"\n\trom ( name \"x.nes\" size 3 crc 00000001 )\n)\n", "text/plain");
    // Two regions of the same title, and the file on disk is from a third one: "Puzzle (Germany)"
    // has to settle on one of them, and the test expects the European entry.
    bases.responder("GET", ruta + "Nintendo%20-%20Game%20Boy.dat", 200,
                    "clrmamepro (\n\tname \"Nintendo - Game Boy\"\n)\n\ngame (\n\tname \"Puzzle (Europe)\"\n)\n"
                    "game (\n\tname \"Puzzle (USA)\"\n)\n", "text/plain");
    // Sends the downloads to the local server, and has to come before the application starts
    // asking.
    m.variable("KESTRUN_EMUVYR_BASES", bases.base());
    // The application's clock at the real time, so the files just downloaded are days young.
    m.reloj().avanzar(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - nucleo::reloj::ahora()));
    // Three ways to a console: the folder name "nes", the extension .gb, and a 3DS game for which
    // the server has no file.
    apoyo::escribir(juegos / "nes" / "legend of hero.nes", "abc");
    apoyo::escribir(juegos / "Puzzle (Germany).gb", "def");
    apoyo::escribir(juegos / "3DS" / "Sin base.3ds", "ghi");
    arrancar();
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(juegos.string()));
    ASSERT_EQ(ok("emuvyr_anadir_carpeta"), Json(true));

    // Walks the configured folders, hands the games to the names service, waits for it and returns
    // the list with the number of events seen. It reads the application through a at each call, so
    // it also serves for the second start.
    auto pasada = [&] {
        std::vector<emuvyr::nombres::RefJuego> lista;
        // Each id ends in the game's position as twelve hex digits: the first NES game found gets
        // "emuvyr:nes:000000000000". The position keeps two games of one console from sharing an
        // id.
        for (const auto& carpeta : emuvyr::leer_ajustes((*a)->emuvyr()).carpetas)
            for (const auto& j : emuvyr::juegos_en_carpeta((*a)->emuvyr(), carpeta))
                lista.push_back({fmt::format("emuvyr:{}:{:012x}", j.sistema, lista.size()), j.ruta});
        // Atomic because the event can arrive on a thread other than the test's.
        std::atomic<int> avisos{0};
        // Subscribed before the work starts, so an early event is not lost. It is declared after
        // avisos, so it is destroyed first and its callback cannot reach a counter that is gone.
        nucleo::Suscripcion s([&](const std::string& n, const Json& c) {
            if (n == "emuvyr_nombres" && c.is_null()) ++avisos;
        });
        EXPECT_TRUE(emuvyr::nombres::arrancar_nombres((*a)->emuvyr(), lista));
        EXPECT_TRUE(emuvyr::nombres::esperar_nombres((*a)->emuvyr(), std::chrono::seconds(120)));
        return std::make_pair(lista, avisos.load());
    };
    const auto [lista, avisos] = pasada();
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(avisos, 1);
    // Two requests for three games: the 3DS one caused no download.
    EXPECT_EQ(bases.cuantas(), 2u);
    const Json guardado = *nucleo::json::analizar(apoyo::leer(datos / "emuvyr_nombres.json"));
    EXPECT_EQ(guardado.size(), 2u);
    std::map<std::string, std::optional<std::string>> nombres;
    // The order of the walk is not fixed, so names are looked up by id and then filed under the
    // path.
    for (const auto& r : lista) nombres[r.ruta] = emuvyr::nombres::base_nombres((*a)->emuvyr(), r.id);
    EXPECT_EQ(nombres[(juegos / "nes" / "legend of hero.nes").string()], "Legend of Hero, The (USA)");
    EXPECT_EQ(nombres[(juegos / "Puzzle (Germany).gb").string()], "Puzzle (Europe)");
    EXPECT_EQ(nombres[(juegos / "3DS" / "Sin base.3ds").string()], std::nullopt);

    // Another start of the program a day later asks for nothing.
    a.reset();
    // The application is gone before the clock moves, so the second run has only the files on disk
    // to work from. After 24 hours they still count as fresh, and the server's total stays at two
    // requests for both runs.
    m.reloj().avanzar(std::chrono::hours(24));
    arrancar();
    const auto segunda = pasada();
    // The event is sent once even when nothing had to be downloaded.
    EXPECT_EQ(segunda.second, 1);
    EXPECT_EQ(bases.cuantas(), 2u);
    // Stops the application while the local server, a variable of this test, is still alive;
    // TearDown would come after the server's end.
    a.reset();
}

// The controller set-up through the real start-up: portable PCSX2 and Dolphin found in the
// program folder, their INI files written, refused while open and undone.
TEST_F(EmuladoresEmuvyr, mando_configurado_y_deshecho_con_los_emuladores_encontrados) {
    const fs::path pf = m.carpeta(plataforma::Carpeta::programfiles);
    apoyo::escribir(pf / "PCSX2/pcsx2-qt.exe", "");
    // The portable marker next to each program makes it keep its settings in its own folder, which
    // is why the INI paths below lie under PCSX2 and Dolphin.
    apoyo::escribir(pf / "PCSX2/portable.ini", "");
    apoyo::escribir(pf / "Dolphin/Dolphin.exe", "");
    apoyo::escribir(pf / "Dolphin/portable.txt", "");
    apoyo::escribir(m.raiz() / "usr/bin/retroarch", "\x7f" "ELF");
    const fs::path ini = pf / "PCSX2/inis/PCSX2.ini";
    const fs::path gc = pf / "Dolphin/User/Config/GCPadNew.ini";
    // The settings a player already has: Windows line ends, an unrelated section and one binding
    // of their own, all of which must survive both the set-up and the undo.
    apoyo::escribir(ini, "[UI]\r\nTheme = dark\r\n[Pad1]\r\nCross = Keyboard/X\r\n");
    arrancar();
    (void)ok("emuvyr_estado", {{"buscar", true}});

    // Reduces the answer to id and situation, so the order of the emulators does not matter and
    // each comparison also fails on an extra or missing one.
    auto situaciones = [](const Json& l) {
        std::map<std::string, std::string> s;
        for (const auto& e : l) s[e["id"].get<std::string>()] = e["situacion"].get<std::string>();
        return s;
    };
    // Without "accion" the command only reports. Dolphin has no Config folder yet, so it has to be
    // opened first; creating that folder on the next line is what lets it be configured.
    EXPECT_EQ(situaciones(ok("emuvyr_mando")), (std::map<std::string, std::string>{
                                                   {"pcsx2", "puede"}, {"dolphin", "abrir_antes"}, {"retroarch", "solo"}}));
    fs::create_directories(gc.parent_path());
    const Json hecho = ok("emuvyr_mando", {{"accion", "configurar"}});
    EXPECT_EQ(situaciones(hecho), (std::map<std::string, std::string>{
                                      {"pcsx2", "hecho"}, {"dolphin", "hecho"}, {"retroarch", "solo"}}));
    const std::string configurado = apoyo::leer(ini);
    // The section is merged and not replaced: Type goes in at its head, the player's Cross stays,
    // and the keys it lacked, from Up on, follow.
    EXPECT_NE(configurado.find("[Pad1]\r\nType = DualShock2\r\nCross = Keyboard/X\r\nUp = SDL-0/DPadUp\r\n"), std::string::npos);
    // SDL input has to be switched on as well, in a section the file did not have, so it is added
    // at the end with the file's own line ends.
    EXPECT_TRUE(configurado.ends_with("\r\n[InputSources]\r\nSDL = true\r\n")) << configurado;
    EXPECT_TRUE(apoyo::leer(gc).starts_with("[GCPad1]\nDevice = XInput/0/Gamepad\n"));

    // An open PCSX2 stops the undo with its name.
    m.procesos().agregar(plataforma::Proceso{77, 1, "pcsx2-qt.exe", pf / "PCSX2/pcsx2-qt.exe", "", 1});
    EXPECT_EQ(a->error("emuvyr_mando", {{"accion", "deshacer"}}), "Cierra PCSX2 antes");
    // The refusal comes before any writing: the file is still the configured one, byte for byte.
    EXPECT_EQ(apoyo::leer(ini), configurado);
    m.procesos().finalizar(77);
    // Dolphin is now "puede" and not "abrir_antes" as at the start, because its Config folder
    // stays after the undo.
    EXPECT_EQ(situaciones(ok("emuvyr_mando", {{"accion", "deshacer"}})),
              (std::map<std::string, std::string>{{"pcsx2", "puede"}, {"dolphin", "puede"}, {"retroarch", "solo"}}));
    // The undo gives the exact original text back, with the added keys and the added section gone.
    EXPECT_EQ(apoyo::leer(ini), "[UI]\r\nTheme = dark\r\n[Pad1]\r\nCross = Keyboard/X\r\n");
    // This file did not exist before the set-up, so undoing deletes it instead of leaving it
    // empty.
    EXPECT_FALSE(fs::exists(gc));
    // An action that is not text must give an error; the wording is left open.
    EXPECT_NE(a->error("emuvyr_mando", {{"accion", 3}}), "");
}

// Pads as a fixture's system names them.
class PadDeLaMaquina final : public plataforma::Mandos {
public:
    std::vector<plataforma::EstadoMando> estados() override { return {}; }
    // One pad known only by its name, with no further data. That name has to reach Dolphin's
    // Device line exactly as it is here.
    std::vector<plataforma::MandoConectado> conectados() override { return {{"PS4 Controller", std::nullopt}}; }
};

// Emulators as a Linux player installs them, through the real start-up: DuckStation's AppImage and
// Dolphin's Flatpak are found, and the pad is set up in the folders those builds read.
TEST_F(EmuladoresEmuvyr, mando_en_los_emuladores_de_este_sistema) {
    const fs::path casa = m.carpeta(plataforma::Carpeta::perfil);
    const fs::path duck = casa / "Applications" / "DuckStation-x64.AppImage";
    // Flatpak puts a launcher named after the application id in this folder for each user's
    // installation. It is a shell script, hence the different content from the AppImage.
    const fs::path dolphin = m.carpeta(plataforma::Carpeta::localappdata) / "flatpak/exports/bin/org.DolphinEmu.dolphin-emu";
    apoyo::escribir(duck, "\x7f" "ELF");
    apoyo::escribir(dolphin, "#!/bin/sh\n");
    const fs::path ajustes_duck = m.carpeta(plataforma::Carpeta::localappdata) / "duckstation/settings.ini";
    apoyo::escribir(ajustes_duck, "[Pad1]\nCross = Keyboard/X\n");
    // A Flatpak program sees its own configuration folder under .var/app and its id, so writing to
    // the user's common configuration folder would have no effect on it.
    const fs::path gc = casa / ".var/app/org.DolphinEmu.dolphin-emu/config/dolphin-emu/GCPadNew.ini";
    // The folder has to be there already, or Dolphin would be reported as one to open first.
    fs::create_directories(gc.parent_path());
    plataforma::fijar_mandos(std::make_shared<PadDeLaMaquina>());
    // The pads are set for the whole process, so they are taken away by a destructor, which also
    // runs when an ASSERT leaves the test early.
    struct Quitar {
        ~Quitar() { plataforma::fijar_mandos(nullptr); }
    } quitar;
    arrancar();

    const Json e = ok("emuvyr_estado", {{"buscar", true}});
    std::map<std::string, std::string> exes;
    for (const auto& i : e["instalados"]) exes[i["id"].get<std::string>()] = i["exe"].get<std::string>();
    // A missing emulator makes operator[] create an empty text, so the comparison fails and the
    // test goes on.
    EXPECT_EQ(exes["duckstation"], duck.string());
    EXPECT_EQ(exes["dolphin"], dolphin.string());
    const Json l = ok("emuvyr_mando", {{"accion", "configurar"}});
    for (const auto& x : l)
        if (x["id"] == "dolphin") {
            EXPECT_EQ(x["situacion"], "hecho");
            // With a pad named by the system the input is SDL and the device carries the name; the
            // portable Dolphin of the test above, which sets no pads, got XInput.
            EXPECT_EQ(x["entrada"], "sdl");
            EXPECT_EQ(x["dispositivo"], "PS4 Controller");
        }
    EXPECT_TRUE(apoyo::leer(gc).starts_with("[GCPad1]\nDevice = SDL/0/PS4 Controller\nButtons/A = `Button S`\n")) << apoyo::leer(gc);
    EXPECT_NE(apoyo::leer(ajustes_duck).find("Cross = Keyboard/X\nUp = SDL-0/DPadUp\n"), std::string::npos);
}

// Regions of the library's emulated games: from the file name's tags, or null.
TEST_F(EmuladoresEmuvyr, regiones_de_los_juegos_emulados_de_la_biblioteca) {
    apoyo::escribir(juegos / "Super Mario World (USA).sfc", "x");
    // Two tags: the region is taken from "(Europe)", and the languages in "(En,Fr)" must not
    // disturb it.
    apoyo::escribir(juegos / "Tetris (Europe) (En,Fr).gb", "y");
    apoyo::escribir(juegos / "Sin region.sfc", "z");
    apoyo::escribir(m.raiz() / "usr/bin/retroarch", "\x7f" "ELF");
    // One core for each console in the folder, so that RetroArch can run both the .sfc and the .gb
    // games.
    for (const char* n : {"snes9x", "gambatte"}) apoyo::escribir(m.raiz() / "usr/lib/libretro" / (std::string(n) + "_libretro.so"), "");
    fs::create_directories(datos);
    apoyo::escribir(datos / "emuvyr.json", R"({"carpetas":[")" + juegos.string() + R"("]})");
    arrancar();
    std::map<std::string, std::string> por_archivo;
    // The regions are keyed by the library's own id, so this first maps each file name to its id;
    // "id_tienda" holds the game's path.
    for (const auto& j : ok("listar_juegos"))
        if (j["tienda"] == "emuvyr") por_archivo[fs::path(j["id_tienda"].get<std::string>()).filename().string()] = j["id"];
    ASSERT_EQ(por_archivo.size(), 3u);
    const Json r = ok("emuvyr_regiones");
    EXPECT_EQ(r.size(), 3u);
    EXPECT_EQ(r[por_archivo["Super Mario World (USA).sfc"]], "usa");
    EXPECT_EQ(r[por_archivo["Tetris (Europe) (En,Fr).gb"]], "eur");
    // A game with no region tag still has its entry, with null; the size of 3 above counts it.
    EXPECT_EQ(r[por_archivo["Sin region.sfc"]], Json(nullptr));
}

// A console folder renamed inside the games folder (as a player tidies it) keeps its game: a scan
// finds it as the same game, and Play starts it from its new place.
TEST_F(EmuladoresEmuvyr, una_carpeta_renombrada_conserva_su_juego_y_se_juega_desde_su_sitio_nuevo) {
    apoyo::escribir(juegos / "nes/Prueba (USA).nes", "NES\x1a" + std::string(16400, '\0'));
    apoyo::escribir(m.raiz() / "usr/bin/retroarch", "\x7f" "ELF");
    apoyo::escribir(m.raiz() / "usr/lib/libretro/nestopia_libretro.so", "");
    fs::create_directories(datos);
    apoyo::escribir(datos / "emuvyr.json", R"({"carpetas":[")" + juegos.string() + R"("]})");
    // Every start is answered with this process id and recorded, so no program really runs.
    m.procesos().al_iniciar([](const plataforma::Orden&) -> std::optional<plataforma::Pid> { return 4242; });
    arrancar();
    auto emulados = [&] {
        std::vector<Json> r;
        for (const auto& j : ok("listar_juegos"))
            if (j["tienda"] == "emuvyr") r.push_back(j);
        return r;
    };
    // The library has to list the game before the rename, so that there is an old place and an id
    // to keep.
    const auto antes = emulados();
    ASSERT_EQ(antes.size(), 1u);
    const std::string id = antes[0]["id"];

    fs::rename(juegos / "nes", juegos / "Nintendo NES");
    const fs::path nuevo = juegos / "Nintendo NES/Prueba (USA).nes";
    // Played before any refresh: started from the new place.
    ok("lanzar_juego", {{"id", id}});
    ASSERT_EQ(m.procesos().iniciados().size(), 1u);
    const auto args = m.procesos().iniciados()[0].argumentos;
    // The whole argument list is searched, since the game's position in it depends on how the
    // emulator is called.
    EXPECT_NE(std::find(args.begin(), args.end(), nuevo.string()), args.end()) << ::testing::PrintToString(args);
    // And the library lists it there, under the same id.
    const auto despues = emulados();
    ASSERT_EQ(despues.size(), 1u);
    // The id is the same as before the rename, so whatever is kept under it stays with the game;
    // only the path in "id_tienda" changes.
    EXPECT_EQ(despues[0]["id"], id);
    EXPECT_EQ(despues[0]["id_tienda"], nuevo.string());
}

}  // namespace
