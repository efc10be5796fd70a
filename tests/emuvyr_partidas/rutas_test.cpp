// Where each emulator keeps a game's saves, cards and states, on fixture machines: Windows
// installations on drive C:, portable folders, and programs of the host's program folders that
// keep their data in the XDG folders.
#include "emuvyr/partidas/rutas.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/partidas/datos.hpp"
#include "emuvyr/partidas/lectura.hpp"
#include "emuvyr/imagenes.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_rutas_partidas {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;
using plataforma::Carpeta;

// The paths are cut lexically, without touching the disk, and keep their order, so a comparison
// with a list of strings checks the order of the result as well as its members.
std::vector<std::string> textos(const std::vector<fs::path>& l, const fs::path& raiz) {
    std::vector<std::string> r;
    for (const auto& x : l) r.push_back(x.lexically_relative(raiz).generic_string());
    return r;
}

// Each test lays out programs, settings and saves as real files under the machine's root, asks
// rutas_partida for one game and compares its lists. A file that must stay out of the result is
// put on disk too, so that its absence comes from the rule and not from a missing file.
class Rutas : public ::testing::Test {
protected:
    // An emulator program file in a folder of drive C:.
    fs::path emulador(const std::string& carpeta, const std::string& exe) {
        // The program's own folder matters as much as its name: portable markers, settings files
        // and relative folders in the tests below are placed against exe.parent_path().
        const fs::path e = m.unidad('C') / "Emus" / carpeta / exe;
        apoyo::escribir(e, "MZ");
        return e;
    }
    // Returning the path lets a test create a file and name it in one expression. The default
    // content "x" serves where only existence counts; as a disc image it gives no serial.
    fs::path archivo(const fs::path& ruta, std::string_view datos = "x") {
        apoyo::escribir(ruta, datos);
        return ruta;
    }
    // Builds the library entry the rules start from: the launcher gives the emulator, id_tienda
    // the full path of the game file, and nombre the title, which per-title memory cards are
    // matched against.
    static biblioteca::Juego juego(const fs::path& exe, const fs::path& juego, std::string nombre = "Juego") {
        biblioteca::Juego j;
        j.id = "emuvyr:prueba:" + juego.filename().string();
        j.tienda = biblioteca::Tienda::emuvyr;
        j.id_tienda = juego.string();
        j.nombre = std::move(nombre);
        j.instalado = true;
        j.lanzador = biblioteca::Ejecutable{exe, exe.parent_path(), {}};
        return j;
    }
    // Drive C: is the folder "C" under the machine's root, so results on it read as "C/...".
    std::vector<std::string> rel(const std::vector<fs::path>& l) const { return textos(l, m.raiz()); }
    fs::path juegos() const { return m.unidad('C') / "Juegos"; }
    // The serial reaches the rules through the image itself. With "SLUS_203.12" the file says
    // "BOOT2 = cdrom0:\SLUS_203.12;1", and the tests expect it matched as SLUS-20312: underscore
    // to hyphen, dot dropped.
    fs::path iso_ps2(const std::string& nombre, const std::string& serie_cnf) {
        return prueba_emuvyr::hacer_iso(juegos() / nombre, {{"SYSTEM.CNF", "BOOT2 = cdrom0:\\" + serie_cnf + ";1\r\n"}});
    }

    // GoogleTest constructs the fixture anew for each test, so every test starts with a machine
    // object of its own.
    prueba::Maquina m;
};

TEST_F(Rutas, sin_reglas_enlace_o_desconocido_dan_cuatro_listas_vacias) {
    const fs::path rom = archivo(juegos() / "j.iso");
    std::vector<biblioteca::Juego> casos = {juego(emulador("RPCS3", "rpcs3.exe"), rom), juego(emulador("Azahar", "azahar.exe"), rom),
                                            juego(emulador("Ryujinx", "Ryujinx.exe"), rom),
                                            juego(emulador("Otro", "otro.exe"), rom)};
    // The program is one that has rules, as later tests show, so here the empty lists come from
    // the launcher being a link instead of an executable.
    auto enlace = juego(emulador("RetroArch", "retroarch.exe"), rom);
    enlace.lanzador = biblioteca::Enlace{"retroarch://jugar"};
    casos.push_back(enlace);
    for (const auto& j : casos) {
        const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, j);
        // An empty permitidas matters as much as empty propias: for these games no place at all is
        // allowed.
        EXPECT_TRUE(r.propias.empty() && r.compartidas.empty() && r.permitidas.empty() && r.estados.empty()) << j.id;
    }
}

TEST_F(Rutas, pcsx2_ranuras_tarjetas_de_carpeta_y_estados) {
    const fs::path exe = emulador("PCSX2", "pcsx2-qt.exe");
    const fs::path docs = m.carpeta(Carpeta::perfil) / "Documents" / "PCSX2";
    // Slot 1 names a card but is switched off, with the value in capitals; slot 2 is on and names
    // none, which leaves it to the default Mcd002.ps2.
    archivo(docs / "inis" / "PCSX2.ini",
            "[MemoryCards]\nSlot1_Enable = FALSE\nSlot1_Filename = Mcd001.ps2\nSlot2_Enable = true\n");
    // Present on disk on purpose: its absence from the result can then only come from
    // Slot1_Enable.
    archivo(docs / "memcards" / "Mcd001.ps2");
    archivo(docs / "memcards" / "Mcd002.ps2");
    archivo(docs / "sstates" / "SLUS-20312 (ABCD1234).00.p2s");
    // The ".backup" ending after ".p2s" must still count as a state of the game.
    archivo(docs / "sstates" / "SLUS-20312 (ABCD1234).01.p2s.backup");
    // A state of another serial with the same code in brackets, so a match on anything but the
    // serial would let it in.
    archivo(docs / "sstates" / "SLUS-99999 (ABCD1234).00.p2s");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, iso_ps2("Juego.iso", "SLUS_203.12")));
    const std::string d = "C/Users/jugador/Documents/PCSX2/";
    EXPECT_EQ(rel(r.compartidas), (std::vector<std::string>{d + "memcards/Mcd002.ps2"}));  // slot 1 off, slot 2 by default
    EXPECT_EQ(rel(r.propias), (std::vector<std::string>{d + "sstates/SLUS-20312 (ABCD1234).00.p2s",
                                                        d + "sstates/SLUS-20312 (ABCD1234).01.p2s.backup"}));
    // No card is the game's own here, so its own files and its states are the same list.
    EXPECT_EQ(r.estados, r.propias);
    EXPECT_EQ(rel(r.permitidas), (std::vector<std::string>{d + "memcards", d + "sstates"}));
}

TEST_F(Rutas, pcsx2_tarjeta_de_carpeta_con_y_sin_serie) {
    const fs::path exe = emulador("PCSX2", "pcsx2-qt.exe");
    // An empty marker is enough: its presence moves the settings, cards and states into the
    // emulator's folder.
    archivo(exe.parent_path() / "portable.ini", "");
    archivo(exe.parent_path() / "inis" / "PCSX2.ini", "[MemoryCards]\nSlot1_Filename = Carpeta.ps2\nSlot2_Filename =\n");
    // This card is a directory with a file's name. Each game keeps a folder in it, so the card can
    // be split by game, unlike a card that is one file.
    const fs::path tarjeta = exe.parent_path() / "memcards" / "Carpeta.ps2";
    // The serial SLUS-20312 stands inside the folder name, after "BA" and before a free ending, so
    // the match cannot ask for equal names.
    archivo(tarjeta / "BASLUS-20312GAME" / "datos");
    archivo(tarjeta / "BESLES-50000OTRO" / "datos");
    const auto con = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, iso_ps2("Con.iso", "SLUS_203.12")));
    // The result is the game's folder within the card, not the files in it, and the other game's
    // folder stays out.
    EXPECT_EQ(con.propias, (std::vector<fs::path>{tarjeta / "BASLUS-20312GAME"}));
    EXPECT_TRUE(con.compartidas.empty());
    // With a known serial the card is an allowed place; the second half of the test expects the
    // opposite for the same card.
    EXPECT_NE(std::find(con.permitidas.begin(), con.permitidas.end(), tarjeta), con.permitidas.end());
    // Without a readable serial the whole card is shared and nothing of it is the game's own.
    const auto sin = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, prueba_emuvyr::hacer_iso(juegos() / "Sin.iso", {{"OTRO.TXT", "x"}})));
    EXPECT_TRUE(sin.propias.empty());
    EXPECT_EQ(sin.compartidas, (std::vector<fs::path>{tarjeta}));
    // A card that is shared as a whole is listed as shared but is not an allowed folder, since it
    // holds other games' saves that cannot be told apart.
    EXPECT_EQ(std::find(sin.permitidas.begin(), sin.permitidas.end(), tarjeta), sin.permitidas.end());
}

TEST_F(Rutas, valores_con_letra_de_unidad_pasan_por_la_tabla_de_unidades) {
    // Settings written by the Windows build name drive folders; D: has no host folder here.
    const fs::path exe = emulador("DuckStation", "duckstation-qt.exe");
    archivo(exe.parent_path() / "portable.txt");
    // Both cards are shared but lie on different drives. The one on C: turns into a host path; the
    // one on D: has no host path and must drop out without spoiling the rest.
    archivo(exe.parent_path() / "settings.ini",
            "[MemoryCards]\nDirectory = C:\\Tarjetas\nCard1Type = Shared\nCard1Path = C:\\Otras\\comun.mcd\n"
            "Card2Type = Shared\nCard2Path = D:\\comun.mcd\n[Folders]\nSaveStates = C:\\Estados\n");
    archivo(m.unidad('C') / "Otras" / "comun.mcd");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, archivo(juegos() / "x.iso")));
    EXPECT_EQ(rel(r.compartidas), (std::vector<std::string>{"C/Otras/comun.mcd"}));
    // Neither folder was created, so allowed folders do not depend on existing. "Otras" is missing
    // from the list: a shared card outside the cards folder does not make its own folder allowed.
    EXPECT_EQ(rel(r.permitidas), (std::vector<std::string>{"C/Estados", "C/Tarjetas"}));
}

TEST_F(Rutas, duckstation_tarjetas_por_titulo_o_serie_y_compartidas) {
    const fs::path exe = emulador("DuckStation", "duckstation-qt-x64-ReleaseLTCG.exe");
    // No %LOCALAPPDATA%/DuckStation: Documents.
    const fs::path datos = m.carpeta(Carpeta::perfil) / "Documents" / "DuckStation";
    // Slot 1 is shared without a path, which leads to the default shared_card_1.mcd. Slot 2 takes
    // its card from the title.
    archivo(datos / "settings.ini", "[MemoryCards]\nCard1Type = Shared\nCard2Type = PerGameTitle\n");
    // Slot 1 is set to the shared card, yet this file with the suffix "_1" is expected as the
    // game's own: cards are matched by file name, whatever the type of the slot.
    archivo(datos / "memcards" / "Crash Team Racing_1.mcd");
    // Named by serial and without a slot number; it must be found beside the card named by title.
    archivo(datos / "memcards" / "SCUS-94426.mcd");
    archivo(datos / "memcards" / "shared_card_1.mcd");
    archivo(datos / "memcards" / "Otro juego_1.mcd");
    archivo(datos / "savestates" / "SCUS-94426_1.sav");
    archivo(datos / "savestates" / "SCUS-94426_resume.sav");
    // The line here starts with "BOOT" and not "BOOT2", and SCUS_944.26 must match files named
    // SCUS-94426.
    const fs::path iso = prueba_emuvyr::hacer_iso(juegos() / "ctr.iso", {{"SYSTEM.CNF", "BOOT = cdrom:\\SCUS_944.26;1\n"}});
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, iso, "Crash Team Racing"));
    const std::string d = "C/Users/jugador/Documents/DuckStation/";
    EXPECT_EQ(rel(r.propias), (std::vector<std::string>{d + "memcards/Crash Team Racing_1.mcd", d + "memcards/SCUS-94426.mcd",
                                                        d + "savestates/SCUS-94426_1.sav", d + "savestates/SCUS-94426_resume.sav"}));
    EXPECT_EQ(rel(r.compartidas), (std::vector<std::string>{d + "memcards/shared_card_1.mcd"}));
    EXPECT_EQ(rel(r.estados), (std::vector<std::string>{d + "savestates/SCUS-94426_1.sav", d + "savestates/SCUS-94426_resume.sav"}));
    EXPECT_EQ(rel(r.permitidas), (std::vector<std::string>{d + "memcards", d + "savestates"}));
    // %LOCALAPPDATA%/DuckStation, once it exists, wins over Documents.
    const fs::path local = m.carpeta(Carpeta::localappdata) / "DuckStation";
    // The bare folder is enough to change the answer; it needs no settings file. It is created
    // after the checks above because they rely on it not being there.
    fs::create_directories(local);
    EXPECT_EQ(p::carpeta_duckstation(exe), local);
}

TEST_F(Rutas, dolphin_wii_con_el_id_tal_como_se_lee_y_gamecube) {
    const fs::path exe = emulador("Dolphin", "Dolphin.exe");
    const fs::path usuario = m.raiz() / "DolphinUsuario";
    fs::create_directories(usuario);
    // The user folder comes from the registry and lies outside drive C:, so it cannot be confused
    // with the default in Documents.
    m.registro("HKCU\\Software\\Dolphin Emulator", "UserConfigPath", usuario.string());
    // Fatal on purpose: every path below is compared relative to this folder, so a wrong one would
    // make the later failures misleading.
    ASSERT_EQ(p::carpeta_dolphin(exe), usuario);
    // Makes the start of a disc image: the id at offset 0, then the console's magic word, at
    // offset 24 for Wii or 28 for GameCube. The other offset stays zero, so one image never passes
    // for both.
    auto cabecera = [](std::string_view id, bool wii) {
        std::string b(0x400, '\0');
        b.replace(0, id.size(), id);
        if (wii) b.replace(24, 4, "\x5D\x1C\x9E\xA3");
        else b.replace(28, 4, "\xC2\x33\x9F\x3D");
        return b;
    };
    const fs::path wii = archivo(juegos() / "mario.iso", cabecera("RMCP01", true));
    // The folder name is the first four characters of the id written as hexadecimal ASCII: R is
    // 52, M is 4d, C is 43 and P is 50, giving 524d4350. The final "01" plays no part.
    archivo(usuario / "Wii" / "title" / "00010000" / "524d4350" / "data" / "banner.bin");
    archivo(usuario / "StateSaves" / "RMCP01.s01");
    // Belongs to the GameCube game below: it must be left out for RMCP01 and found for GALE01.
    archivo(usuario / "StateSaves" / "GALE01.s01");
    const auto rw = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, wii));
    // The save is the title's folder as a whole, not its "data" folder or the file in it.
    EXPECT_EQ(textos(rw.propias, usuario), (std::vector<std::string>{"StateSaves/RMCP01.s01", "Wii/title/00010000/524d4350"}));
    EXPECT_EQ(textos(rw.estados, usuario), (std::vector<std::string>{"StateSaves/RMCP01.s01"}));
    EXPECT_EQ(textos(rw.permitidas, usuario), (std::vector<std::string>{"StateSaves", "Wii/title/00010000/524d4350"}));

    const fs::path gc = archivo(juegos() / "melee.iso", cabecera("GALE01", false));
    // A raw card holds the saves of many games in one file, so it can only ever be a shared path.
    // It stays on disk for both settings of SlotA.
    archivo(usuario / "GC" / "MemoryCardA.USA.raw");
    archivo(usuario / "GC" / "USA" / "Card A" / "01-GALE-SuperSmashBros0110290334.gci");
    // Slot A a folder card (not "1") and GCI files found: the raw cards are not the game's.
    archivo(usuario / "Config" / "Dolphin.ini", "[Core]\nSlotA = 8\n");
    const auto r1 = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, gc));
    EXPECT_EQ(textos(r1.propias, usuario),
              (std::vector<std::string>{"GC/USA/Card A/01-GALE-SuperSmashBros0110290334.gci", "StateSaves/GALE01.s01"}));
    EXPECT_TRUE(r1.compartidas.empty());
    // The same files with slot A as a raw card: now the raw card is reported as shared, although
    // the GCI file is still there.
    archivo(usuario / "Config" / "Dolphin.ini", "[Core]\nSlotA = 1\n");
    EXPECT_EQ(textos(p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, gc)).compartidas, usuario), (std::vector<std::string>{"GC/MemoryCardA.USA.raw"}));
    // At offsets 24 and 28 this file has the letter z, so it carries neither magic word, and
    // without a recognised disc no folder is allowed.
    EXPECT_TRUE(p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, archivo(juegos() / "nada.iso", std::string(100, 'z')))).permitidas.empty());
}

TEST_F(Rutas, ppsspp_por_serie_y_cemu_por_title_id) {
    const fs::path psp_exe = emulador("PPSSPP", "PPSSPPWindows64.exe");
    const fs::path memstick = psp_exe.parent_path() / "memstick";
    // PSP saves are folders, so the expected own path is the folder ULUS10041DATA00 and not this
    // file.
    archivo(memstick / "PSP" / "SAVEDATA" / "ULUS10041DATA00" / "PARAM.SFO");
    archivo(memstick / "PSP" / "SAVEDATA" / "ULES00000DATA00" / "PARAM.SFO");
    archivo(memstick / "PSP" / "PPSSPP_STATE" / "ULUS10041_1.00_0.ppst");
    // The serial is the text before the first bar. The image writes ULUS-10041 with a hyphen,
    // while save folders and states carry ULUS10041 without it.
    const fs::path umd = prueba_emuvyr::hacer_iso(juegos() / "psp.iso", {{"UMD_DATA.BIN", "ULUS-10041|0001|G"}}, "PSP GAME");
    const auto rp = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(psp_exe, umd));
    EXPECT_EQ(textos(rp.propias, memstick / "PSP"), (std::vector<std::string>{"PPSSPP_STATE/ULUS10041_1.00_0.ppst", "SAVEDATA/ULUS10041DATA00"}));
    EXPECT_EQ(textos(rp.estados, memstick / "PSP"), (std::vector<std::string>{"PPSSPP_STATE/ULUS10041_1.00_0.ppst"}));

    const fs::path cemu = emulador("Cemu", "Cemu.exe");
    const fs::path rpx = archivo(juegos() / "Zelda" / "code" / "U-King.rpx");
    // The title id is found from the program file: from "code" up to the game's folder and down
    // into "meta". It splits into two halves of eight digits, 00050000 and 10101C00, and the
    // second is in lower case in the save path.
    archivo(juegos() / "Zelda" / "meta" / "meta.xml", "<menu><title_id type=\"hexBinary\">0005000010101C00</title_id></menu>");
    const fs::path mlc = m.raiz() / "mlc";
    // The spaces around the path are deliberate: they must be trimmed, or the folder would not be
    // found.
    archivo(cemu.parent_path() / "settings.xml", "<content><mlc_path> " + mlc.string() + " </mlc_path></content>");
    const fs::path guardado = mlc / "usr" / "save" / "00050000" / "10101c00";
    const auto r0 = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(cemu, rpx));
    EXPECT_TRUE(r0.propias.empty());
    // Before the first save the folder does not exist, so it is not among the game's own paths,
    // but it is already allowed.
    EXPECT_EQ(r0.permitidas, (std::vector<fs::path>{guardado}));
    // Empty, and still the game's own from here on: existence decides, not content.
    fs::create_directories(guardado);
    const auto r1 = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(cemu, rpx));
    EXPECT_EQ(r1.propias, (std::vector<fs::path>{guardado}));
    EXPECT_TRUE(r1.estados.empty());
}

TEST_F(Rutas, mgba_sin_ajustes_once_candidatos_y_melonds_con_carpeta) {
    const fs::path exe = emulador("mGBA", "mGBA.exe");
    const fs::path rom = archivo(juegos() / "GBA" / "Metroid Fusion.gba");
    archivo(juegos() / "GBA" / "metroid fusion.sav");
    archivo(juegos() / "GBA" / "Metroid Fusion.ss1");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, rom));
    // Without a settings file everything lies beside the game, and what is allowed is a list of
    // eleven exact file paths. The folder itself is not among them, since other games may share
    // it.
    EXPECT_EQ(r.permitidas.size(), 11u);
    for (const auto& x : r.permitidas) EXPECT_EQ(x.parent_path(), rom.parent_path()) << x;
    // A candidate is found whatever the letters the emulator wrote it with.
    EXPECT_EQ(textos(r.propias, rom.parent_path()), (std::vector<std::string>{"metroid fusion.sav", "Metroid Fusion.ss1"}));
    EXPECT_EQ(textos(r.estados, rom.parent_path()), (std::vector<std::string>{"Metroid Fusion.ss1"}));

    const fs::path melon = emulador("melonDS", "melonDS.exe");
    // Saves go to a folder relative to the emulator's own, while the empty state path means beside
    // the game. One result therefore has to combine two places.
    archivo(melon.parent_path() / "melonDS.toml", "[Instance0]\nSaveFilePath = \"partidas\"\nSavestatePath = \"\"\n");
    const fs::path nds = archivo(juegos() / "NDS" / "Juego.nds");
    archivo(melon.parent_path() / "partidas" / "juego.sav");
    archivo(juegos() / "NDS" / "juego.ml3");
    const auto rm = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(melon, nds));
    EXPECT_EQ(rm.propias, (std::vector<fs::path>{melon.parent_path() / "partidas" / "juego.sav", juegos() / "NDS" / "juego.ml3"}));
    EXPECT_EQ(rm.estados, (std::vector<fs::path>{juegos() / "NDS" / "juego.ml3"}));
    EXPECT_EQ(rm.permitidas.size(), 9u);
}

TEST_F(Rutas, retroarch_carpetas_por_defecto_junto_al_juego_y_relativas) {
    const fs::path exe = emulador("RetroArch", "retroarch.exe");
    const fs::path carpeta = exe.parent_path();
    const fs::path rom = archivo(juegos() / "SNES" / "Zelda.sfc");
    archivo(juegos() / "SNES" / "zelda.srm");
    archivo(juegos() / "SNES" / "zelda.state.auto");
    // Starts with the game's name but is another game's save: the name before the extension must
    // match in full, not just as a prefix.
    archivo(juegos() / "SNES" / "zelda2.srm");
    // One level down, in a folder named after a core, which the search must reach.
    archivo(carpeta / "saves" / "snes9x" / "zelda.srm");
    archivo(carpeta / "saves" / "a" / "b" / "c" / "zelda.srm");  // three levels down: not searched
    archivo(carpeta / "states" / "zelda.state1");

    // One configuration and what it must give. The files on disk are the same for all cases, so
    // differences in the result come from the configuration alone.
    struct Caso {
        std::string cfg;
        std::vector<std::string> propias;        // relative to the drive
        std::size_t candidatos_en_contenido;     // of the 14
        std::vector<std::string> carpetas;       // permitted folders, relative to the drive
    };
    const std::string j = "Juegos/SNES/";
    const std::string e = "Emus/RetroArch/";
    const Caso casos[] = {
        // No keys: the emulator folder's "saves" and "states", two levels deep.
        {"", {e + "saves/snes9x/zelda.srm", e + "states/zelda.state1"}, 0, {e + "saves", e + "states"}},
        // "default": beside the game, the fourteen candidates and never the folder itself.
        {"savefile_directory = \"default\"\nsavestate_directory = \"default\"\n", {j + "zelda.srm", j + "zelda.state.auto"}, 14, {}},
        {"savefile_directory = \":\\saves\"\nsavestate_directory = \"\"\n",
         {e + "saves/snes9x/zelda.srm", j + "zelda.srm", j + "zelda.state.auto"}, 14, {e + "saves"}},
        // The switch wins over the folder it names.
        {"savestate_directory = \"C:\\Otro\"\nsavestates_in_content_dir = \"true\"\n",
         {e + "saves/snes9x/zelda.srm", j + "zelda.srm", j + "zelda.state.auto"}, 14, {e + "saves"}},
    };
    for (const auto& c : casos) {
        // Replaces the configuration of the case before, so each case is read afresh from disk.
        archivo(carpeta / "retroarch.cfg", c.cfg);
        const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, rom));
        // In the third case only states go beside the game, yet zelda.srm there is expected too:
        // as soon as either kind lies beside the game, all fourteen candidates are looked for. The
        // colon in ":\saves" stands for the emulator's folder.
        EXPECT_EQ(textos(r.propias, m.unidad('C')), c.propias) << c.cfg;
        std::size_t en_contenido = 0;
        std::vector<std::string> carpetas;
        for (const auto& x : r.permitidas) {
            // Allowed paths are of two kinds, told apart by their parent: candidates lie directly
            // in the game's folder, everything else is a whole folder. With both kinds of save
            // beside the game the count stays 14 and does not double.
            if (x.parent_path() == rom.parent_path()) ++en_contenido;
            else carpetas.push_back(x.lexically_relative(m.unidad('C')).generic_string());
            EXPECT_NE(x, rom.parent_path()) << c.cfg;
        }
        EXPECT_EQ(en_contenido, c.candidatos_en_contenido) << c.cfg;
        EXPECT_EQ(carpetas, c.carpetas) << c.cfg;
    }
}

TEST_F(Rutas, retroarch_instalado_en_el_anfitrion_lee_su_carpeta_xdg) {
    const fs::path config = m.carpeta(Carpeta::appdata) / "retroarch";  // $XDG_CONFIG_HOME here
    ASSERT_EQ(p::xdg_config() / "retroarch", config);
    // States have no key here, so they fall back to "states" in the configuration folder, while
    // "~" must become the player's home.
    archivo(config / "retroarch.cfg", "savefile_directory = \"~/partidas-ra\"\n");
    const fs::path rom = archivo(juegos() / "NES" / "Mario.nes");
    archivo(p::casa() / "partidas-ra" / "mario.srm");
    archivo(config / "states" / "mario.state1");
    // This program is not created on the fixture machine: its path alone marks it as installed on
    // the host and selects the XDG folder.
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego("/usr/bin/retroarch", rom));
    EXPECT_EQ(r.propias, (std::vector<fs::path>{config / "states" / "mario.state1", p::casa() / "partidas-ra" / "mario.srm"}));
    EXPECT_EQ(r.permitidas, (std::vector<fs::path>{config / "states", p::casa() / "partidas-ra"}));
    // A portable RetroArch (its own retroarch.cfg) still reads its own folder, wherever it lies.
    const fs::path portable = emulador("RetroArch", "retroarch");
    // Being there is what counts. Since it is empty, saves and states take their default folders
    // beside the program, and both are allowed although neither exists.
    archivo(portable.parent_path() / "retroarch.cfg", "");
    const auto rp = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(portable, rom));
    EXPECT_EQ(rp.permitidas, (std::vector<fs::path>{portable.parent_path() / "saves", portable.parent_path() / "states"}));
}

// Every way a Linux player installs an emulator, and the folders that build keeps its settings,
// saves and states in: a portable marker first (where the build honours one), a Flatpak's own
// ~/.var/app/<id>, an AppImage's portable folders, else the XDG folders; a Windows build keeps
// the Windows rules wherever it lies.
TEST_F(Rutas, carpetas_de_cada_forma_de_instalar_en_este_sistema) {
    const fs::path casa = m.carpeta(Carpeta::perfil);
    const fs::path config = m.carpeta(Carpeta::appdata), datos = m.carpeta(Carpeta::localappdata);  // the XDG folders here
    ASSERT_EQ(p::xdg_config(), config);
    // The literal is split because a hexadecimal escape takes every hexadecimal digit that
    // follows: joined, the E of "ELF" would be read as part of the escape.
    auto programa = [&](const fs::path& ruta) { return archivo(ruta, "\x7f" "ELF"); };
    // A Flatpak is started through a file named after its application id, and that same id names
    // its folder under ~/.var/app.
    const fs::path flatpak = datos / "flatpak" / "exports" / "bin", apps = casa / ".var" / "app";
    const fs::path descargas = casa / "Downloads";

    const fs::path pcsx2_paquete = programa(m.raiz() / "usr" / "bin" / "pcsx2-qt");
    const fs::path pcsx2_suelto = programa(descargas / "pcsx2" / "pcsx2-qt");
    const fs::path pcsx2_portable = programa(descargas / "pcsx2-portable" / "pcsx2-qt");
    archivo(pcsx2_portable.parent_path() / "portable.txt");
    const fs::path pcsx2_appimage = programa(casa / "Applications" / "pcsx2-v2.2.0-linux-appimage-x64-Qt.AppImage");
    archivo(pcsx2_appimage.parent_path() / "portable.txt");  // not read by the program inside the image
    const fs::path pcsx2_flatpak = programa(flatpak / "net.pcsx2.PCSX2");
    // Shares its folder with the portable.txt written above, so its expected XDG folder also shows
    // that the marker is not honoured for this image.
    const fs::path duck_appimage = programa(casa / "Applications" / "DuckStation-x64.AppImage");
    const fs::path duck_propia = programa(casa / "AppImages" / "duckstation" / "DuckStation-x64.AppImage");
    // The portable home is a folder beside the image, named as the whole file name plus ".home",
    // extension included.
    fs::create_directories(duck_propia.string() + ".home");
    const fs::path duck_flatpak = programa(flatpak / "org.duckstation.DuckStation");
    const fs::path dolphin_paquete = programa(m.raiz() / "usr" / "games" / "dolphin-emu");
    const fs::path dolphin_flatpak = programa(flatpak / "org.DolphinEmu.dolphin-emu");
    const fs::path dolphin_portable = programa(descargas / "dolphin" / "dolphin-emu");
    archivo(dolphin_portable.parent_path() / "portable.txt");
    const fs::path ppsspp_flatpak = programa(flatpak / "org.ppsspp.PPSSPP");
    const fs::path cemu_appimage = programa(casa / "Applications" / "Cemu-2.4-x86_64.AppImage");
    // Moves the configuration only. The mlc folder belongs to the data, so it is still expected
    // under the XDG data folder.
    fs::create_directories(cemu_appimage.string() + ".config");
    const fs::path pcsx2_windows = emulador("PCSX2", "pcsx2-qt.exe");

    using Carpeta = fs::path (*)(const fs::path&);
    // The alias just above hides the platform's Carpeta for the rest of the test, so the machine's
    // folders have to be fetched before it, as casa, config and datos are.
    struct Caso {
        const char* que;
        Carpeta carpeta;
        fs::path exe;
        fs::path esperada;
    };
    const Caso casos[] = {
        {"PCSX2 from the packages", p::carpeta_pcsx2, pcsx2_paquete, config / "PCSX2"},
        {"PCSX2 unpacked in Downloads", p::carpeta_pcsx2, pcsx2_suelto, config / "PCSX2"},
        {"PCSX2 with its portable marker", p::carpeta_pcsx2, pcsx2_portable, pcsx2_portable.parent_path()},
        {"PCSX2 AppImage", p::carpeta_pcsx2, pcsx2_appimage, config / "PCSX2"},
        {"PCSX2 Flatpak", p::carpeta_pcsx2, pcsx2_flatpak, apps / "net.pcsx2.PCSX2" / "config" / "PCSX2"},
        {"PCSX2 for Windows", p::carpeta_pcsx2, pcsx2_windows, casa / "Documents" / "PCSX2"},
        {"DuckStation AppImage", p::carpeta_duckstation, duck_appimage, datos / "duckstation"},
        {"DuckStation AppImage with its .home", p::carpeta_duckstation, duck_propia,
         fs::path(duck_propia.string() + ".home") / ".local" / "share" / "duckstation"},
        {"DuckStation Flatpak", p::carpeta_duckstation, duck_flatpak, apps / "org.duckstation.DuckStation" / "data" / "duckstation"},
        {"Dolphin from the packages", p::carpeta_dolphin, dolphin_paquete, datos / "dolphin-emu"},
        {"Dolphin Flatpak", p::carpeta_dolphin, dolphin_flatpak, apps / "org.DolphinEmu.dolphin-emu" / "data" / "dolphin-emu"},
        {"Dolphin with its portable marker", p::carpeta_dolphin, dolphin_portable, dolphin_portable.parent_path() / "User"},
        {"PPSSPP Flatpak", p::carpeta_ppsspp, ppsspp_flatpak, apps / "org.ppsspp.PPSSPP" / "config" / "ppsspp"},
        {"Cemu AppImage with its .config", p::mlc_cemu, cemu_appimage, datos / "Cemu" / "mlc01"},
    };
    // Every program and marker exists before the first row runs, so the rows do not depend on
    // their order.
    for (const auto& c : casos) EXPECT_EQ(c.carpeta(c.exe), c.esperada) << c.que;

    // Dolphin's configuration goes with the layout its user folder has.
    EXPECT_EQ(p::ini_dolphin(dolphin_paquete, p::carpeta_dolphin(dolphin_paquete)), config / "dolphin-emu" / "Dolphin.ini");
    EXPECT_EQ(p::ini_dolphin(dolphin_flatpak, p::carpeta_dolphin(dolphin_flatpak)),
              apps / "org.DolphinEmu.dolphin-emu" / "config" / "dolphin-emu" / "Dolphin.ini");
    EXPECT_EQ(p::ini_dolphin(dolphin_portable, p::carpeta_dolphin(dolphin_portable)),
              dolphin_portable.parent_path() / "User" / "Config" / "Dolphin.ini");
    // Its old home folder, while it is there, wins over the XDG folders; the Flatpak never sees it.
    fs::create_directories(casa / ".dolphin-emu");
    // The same program gave the XDG data folder in the table above, so the answer follows what is
    // on disk at the time of the call.
    EXPECT_EQ(p::carpeta_dolphin(dolphin_paquete), casa / ".dolphin-emu");
    EXPECT_EQ(p::ini_dolphin(dolphin_paquete, casa / ".dolphin-emu"), casa / ".dolphin-emu" / "Config" / "Dolphin.ini");
    EXPECT_EQ(p::carpeta_dolphin(dolphin_flatpak), apps / "org.DolphinEmu.dolphin-emu" / "data" / "dolphin-emu");

    // The saves and states follow: a Flatpak PCSX2's states, an AppImage mGBA's configured saves.
    const fs::path sstates = apps / "net.pcsx2.PCSX2" / "config" / "PCSX2" / "sstates";
    archivo(sstates / "SLUS-20312 (ABCD1234).00.p2s");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(pcsx2_flatpak, iso_ps2("Juego.iso", "SLUS_203.12")));
    EXPECT_EQ(r.estados, (std::vector<fs::path>{sstates / "SLUS-20312 (ABCD1234).00.p2s"}));
    // The extension is in lower case here, unlike the other images, and must be recognised all the
    // same.
    const fs::path mgba = programa(casa / "Applications" / "mGBA-0.10.3-appimage-x64.appimage");
    // The folder beside the image takes the place of the XDG configuration folder, so the
    // emulator's usual "mgba/config.ini" is looked for inside it.
    archivo(fs::path(mgba.string() + ".config") / "mgba" / "config.ini",
            "[ports.qt]\nsavegamePath = " + (m.raiz() / "gba-saves").string() + "\n");
    const fs::path rom = archivo(juegos() / "a.gba");
    archivo(m.raiz() / "gba-saves" / "a.sav");
    EXPECT_EQ(p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(mgba, rom)).propias,
              (std::vector<fs::path>{m.raiz() / "gba-saves" / "a.sav"}));
}

TEST_F(Rutas, mayusculas_un_solo_listado_y_compartida_antes_que_propia) {
    // Two paths that differ only in letter case (and a file found as own and shared) stay once.
    const fs::path exe = emulador("DuckStation", "duckstation-qt.exe");
    archivo(exe.parent_path() / "portable.txt");
    // The card path is relative to the cards folder, giving tarjetas/juego_1.mcd. That name also
    // fits the per-title pattern for "Juego", so the one file qualifies both as shared and as own.
    archivo(exe.parent_path() / "settings.ini",
            "[MemoryCards]\nDirectory = tarjetas\nCard1Type = Shared\nCard1Path = juego_1.mcd\n"
            "[Folders]\nSaveStates = Tarjetas\n");
    archivo(exe.parent_path() / "tarjetas" / "juego_1.mcd");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, archivo(juegos() / "juego.cue"), "Juego"));
    // Shared wins: a card that other games use must not be handled as if it belonged to this one.
    EXPECT_TRUE(r.propias.empty());
    EXPECT_EQ(r.compartidas, (std::vector<fs::path>{exe.parent_path() / "tarjetas" / "juego_1.mcd"}));
    EXPECT_EQ(r.permitidas.size(), 1u);  // "Tarjetas" and "tarjetas" once
}

TEST_F(Rutas, solo_los_archivos_que_existen_al_final_son_estados) {
    // A folder card's game folder named like a state is the game's own but no state file.
    const fs::path exe = emulador("PCSX2", "pcsx2-qt.exe");
    archivo(exe.parent_path() / "portable.txt");
    archivo(exe.parent_path() / "inis" / "PCSX2.ini", "[MemoryCards]\nSlot1_Filename = Carpeta.ps2\n");
    const fs::path tarjeta = exe.parent_path() / "memcards" / "Carpeta.ps2";
    // The folder carries the serial and ends in ".p2s" like a state, so neither the name nor the
    // extension can tell the two apart; only being a regular file does.
    archivo(tarjeta / "BASLUS-20312.p2s" / "datos");
    const fs::path estado = archivo(exe.parent_path() / "sstates" / "SLUS-20312 (1).00.p2s");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, iso_ps2("Juego.iso", "SLUS_203.12")));
    EXPECT_EQ(r.propias, (std::vector<fs::path>{tarjeta / "BASLUS-20312.p2s", estado}));
    EXPECT_EQ(r.estados, (std::vector<fs::path>{estado}));
}

TEST_F(Rutas, una_carpeta_de_ajustes_protegida_no_se_permite_ni_se_busca) {
    const fs::path exe = emulador("RetroArch", "retroarch.exe");
    const fs::path rom = archivo(juegos() / "Juego.nes");
    const fs::path casa = m.carpeta(Carpeta::perfil);
    // Would match the game if the home folder were searched, so an empty result for it shows that
    // the search was skipped too.
    archivo(casa / "juego.srm");
    // Under "/" too, but also in the states folder that stays allowed.
    const fs::path estado = archivo(exe.parent_path() / "states" / "juego.state1");
    // Four ways to name a folder that is too wide: the host's root, the root of drive C:, the home
    // folder, and a relative path. From C/Emus/RetroArch, "..\.." climbs to C, so the check has to
    // work on the resolved folder and not on the text.
    for (const std::string& valor : {std::string("/"), std::string("C:\\"), casa.string(), std::string("..\\..")}) {
        archivo(exe.parent_path() / "retroarch.cfg", "savefile_directory = \"" + valor + "\"\n");
        const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(exe, rom));
        // Only the refused folder drops out; it is not replaced by the default "saves", and the
        // states folder is unaffected.
        EXPECT_EQ(r.permitidas, (std::vector<fs::path>{exe.parent_path() / "states"})) << valor;
        EXPECT_EQ(r.propias, (std::vector<fs::path>{estado})) << valor;
    }
    // PCSX2 whose cards folder is the home folder: the folder and the cards in it go.
    const fs::path pcsx2 = emulador("PCSX2", "pcsx2-qt.exe");
    archivo(pcsx2.parent_path() / "portable.txt");
    archivo(pcsx2.parent_path() / "inis" / "PCSX2.ini", "[Folders]\nMemoryCards = " + casa.string() + "\n");
    // The default card of slot 1, which would be reported as shared if its folder were accepted.
    archivo(casa / "Mcd001.ps2");
    const auto r = p::rutas_partida(apoyo::estado_emuvyr().identificadores, juego(pcsx2, archivo(juegos() / "x.iso")));
    EXPECT_TRUE(r.compartidas.empty());
    EXPECT_EQ(r.permitidas, (std::vector<fs::path>{pcsx2.parent_path() / "sstates"}));
}

}  // namespace prueba_rutas_partidas
