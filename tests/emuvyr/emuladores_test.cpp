// Known emulators: executable names, the naming test, version resources (good and damaged), the
// search over a fixture machine, and the emulator and core chosen for a system.
#include "emuvyr/conocidos.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/emuladores.hpp"
#include "pe_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_emuladores_emuvyr {

namespace fs = std::filesystem;

// Lookup gives a null pointer for a name that matches no row. Turning that into an empty string
// lets the table below write "" for "not an emulator" and compare text instead of pointers.
std::string id_de(const char* nombre) {
    const auto* e = emuvyr::emulador_por_exe(nombre);
    return e ? std::string(e->id) : "";
}

TEST(EmuladoresConocidos, nombres_de_ejecutable) {
    // Only the last path component counts, case is ignored, and the name may end in `.exe` or have
    // no extension. Another ending breaks the match even after a known name:
    // `duckstation-qt-x64.bat` and `retroarch.exe.bak` give no row. Build suffixes such as
    // `-x64-ReleaseLTCG` are accepted. The empty name must also come back as "no row".
    const std::pair<const char*, const char*> casos[] = {
        {"C:/x/duckstation-qt-x64-ReleaseLTCG.exe", "duckstation"},
        {"duckstation-qt-x64.bat", ""},
        {"DuckStation.exe", "duckstation"},
        {"PCSX2-QT.EXE", "pcsx2"},
        {"pcsx2-avx2.exe", "pcsx2"},
        {"Dolphin.exe", "dolphin"},
        {"dolphin-emu", "dolphin"},  // this host's program names
        {"retroarch", "retroarch"},
        {"mgba-qt", "mgba"},
        {"retroarch.exe.bak", ""},
        {"cemu", "cemu"},
        {"notepad.exe", ""},
        {"", ""},
    };
    for (const auto& [nombre, id] : casos) EXPECT_EQ(id_de(nombre), id) << nombre;
    // The size of the table is pinned, so adding or removing a row means changing this number too.
    EXPECT_EQ(emuvyr::emuladores_conocidos().size(), 11u);
    // Addresses are compared, not contents: lookup by id has to return the table's own row, and
    // `retroarch` has to stay at index 0.
    EXPECT_EQ(emuvyr::emulador_por_id("retroarch"), &emuvyr::emuladores_conocidos()[0]);
    // Ids match exactly, unlike executable names, where case is ignored.
    EXPECT_EQ(emuvyr::emulador_por_id("RetroArch"), nullptr);
    // A row may have no web entry, so `web` has to be tested before it is used.
    EXPECT_FALSE(emuvyr::emulador_por_id("ryujinx")->web);
}

TEST(EmuladoresConocidos, prueba_de_nombre) {
    // The emulator's name must stand as a word of its own in the text. A space, a hyphen or the
    // end of the text may follow it, so "PCSX2 1.7.0" and "RetroArch-Win64" pass, while the extra
    // letter in "PCSX2x" makes it fail. A general word such as "Emulators" names no row.
    const std::pair<const char*, bool> casos[] = {
        {"PCSX2 1.7.0", true}, {"Dolphin Emulator", true}, {"mgba-qt", true}, {"Emulators", false},
        {"RetroArch-Win64", true}, {"melonDS", true}, {"PCSX2x", false}, {"", false},
    };
    for (const auto& [texto, nombra] : casos) EXPECT_EQ(emuvyr::nombra_emulador(texto), nombra) << texto;
}

TEST(VersionPe, textos_en_el_orden_de_las_traducciones_y_los_pares_usuales) {
    pe_prueba::Version v;
    // The low half is the language and the high half the code page, but a table's key is written
    // language first, so this value selects the table "0C0A04E4".
    v.traducciones = {0x04E40C0A};  // Spanish, code page 1252
    // The declared translation is read first although it is stored second: RetroArch, Emulador,
    // retroarch.exe. Within it ProductName precedes FileDescription, whatever the stored order.
    // Then comes "040904B0", whose repeated RetroArch and blank InternalName are dropped, leaving
    // Libretro, and then "000004B0" with Neutral. "041104B0" is neither declared nor one of the
    // usual pairs, so its text must not appear.
    v.tablas = {
        {"040904B0", {{"ProductName", "RetroArch"}, {"CompanyName", "Libretro"}, {"InternalName", " "}}},
        {"0C0A04E4", {{"FileDescription", "Emulador"}, {"ProductName", "RetroArch"}, {"OriginalFilename", "retroarch.exe"}}},
        {"000004B0", {{"CompanyName", "Neutral"}}},
        {"041104B0", {{"ProductName", "No listed"}}},
    };
    // Only the first three parts reach the version text: 1, 19, 2, 7 becomes "1.19.2".
    v.fija = std::array<std::uint16_t, 4>{1, 19, 2, 7};
    const auto bytes = pe_prueba::exe(v);
    EXPECT_EQ(emuvyr::textos_version_de(bytes),
              (std::vector<std::string>{"RetroArch", "Emulador", "retroarch.exe", "Libretro", "Neutral"}));
    EXPECT_EQ(emuvyr::numero_version_de(bytes), "1.19.2");
}

TEST(VersionPe, sin_recurso_o_version_cero_no_hay_nada) {
    EXPECT_TRUE(emuvyr::textos_version_de(pe_prueba::exe(std::nullopt)).empty());
    // A missing resource and a resource without the fixed numbers end the same way, with no
    // version. The texts alone are not searched for one.
    EXPECT_FALSE(emuvyr::numero_version_de(pe_prueba::exe(std::nullopt)));
    EXPECT_FALSE(emuvyr::numero_version_de(pe_prueba::con_textos({{"ProductName", "Cemu"}})));
    EXPECT_FALSE(emuvyr::numero_version_de(pe_prueba::con_textos({{"ProductName", "Cemu"}}, std::array<std::uint16_t, 4>{0, 0, 0, 9})));
    EXPECT_EQ(emuvyr::numero_version_de(pe_prueba::con_textos({}, std::array<std::uint16_t, 4>{0, 0, 3, 0})), "0.0.3");
    // The literal is split because a hex escape takes every hex digit that follows: written
    // together, the E of ELF would become part of the escape.
    EXPECT_TRUE(emuvyr::textos_version_de("\x7f" "ELF").empty());
}

TEST(VersionPe, un_recurso_danado_no_da_textos_ni_lee_fuera) {
    const std::string bueno = pe_prueba::con_textos({{"ProductName", "Dolphin"}}, std::array<std::uint16_t, 4>{5, 0, 1, 0});
    // The undamaged file must give its text first. Without this check the cases below could pass
    // simply because the base file was unreadable.
    ASSERT_EQ(emuvyr::textos_version_de(bueno), std::vector<std::string>{"Dolphin"});
    const std::size_t r = pe_prueba::kPosRecursos;
    // One case overwrites the number at `pos` with `valor` and leaves the rest of the file as it
    // was, so each bounds check is reached on its own.
    struct Caso {
        const char* que;
        std::size_t pos;
        std::uint32_t valor;
    };
    // Positions follow the layout of the test file. The resource tree has three directories of 16
    // + 8 bytes, so the data entry starts at r + 72, its size is at r + 76, and the version block
    // starts 16 bytes after the entry, at r + 88. The PE header is at 0x40, and its section table
    // begins after 24 bytes of headers and a 240-byte optional header. A change to the generator's
    // layout moves these numbers.
    const Caso casos[] = {
        {"entry count past the section", r + 14, 0xFFFF},
        {"type directory outside", r + 20, 0x80FFFFF0u},
        {"data address below the section", r + 72, 0x10},
        {"data size past the section", r + 76, 0xFFFFFF},
        {"block length past its data", r + 88, 0xFFFF},
        {"no section", 0x40 + 6, 0},
        {"resource section beyond the file", 0x40 + 24 + 240 + 20, 0x7FFFFFF0},
        {"header offset beyond the file", 0x3C, 0xFFFFFFF0u},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        // A fresh copy for each case keeps one damage from hiding the next.
        std::string b = bueno;
        pe_prueba::poner32(b, c.pos, c.valor);
        EXPECT_TRUE(emuvyr::textos_version_de(b).empty());
        EXPECT_FALSE(emuvyr::numero_version_de(b));
    }
    // Cuts of 0, 7, 14 and so on, short of the full length, try truncation at many points of the
    // headers, the tree and the block. A partial file must give nothing, not the texts read so
    // far.
    for (std::size_t corte = 0; corte < bueno.size(); corte += 7) EXPECT_TRUE(emuvyr::textos_version_de(bueno.substr(0, corte)).empty()) << corte;
}

// The last argument asks for the strict test. With no texts the lenient form accepts the file on
// its name alone and the strict one refuses it. Texts that name something else are refused even by
// the lenient form. One matching text is enough: "RetroArch 1.19" passes although "Libretro" comes
// before it.
TEST(VersionPe, la_prueba_estricta_exige_un_texto_que_nombre_la_fila) {
    const auto& ra = *emuvyr::emulador_por_id("retroarch");
    EXPECT_TRUE(emuvyr::version_encaja(ra, {}, false));
    EXPECT_FALSE(emuvyr::version_encaja(ra, {}, true));
    EXPECT_FALSE(emuvyr::version_encaja(ra, {"OBS Studio"}, false));
    EXPECT_TRUE(emuvyr::version_encaja(ra, {"Libretro", "RetroArch 1.19"}, true));
    EXPECT_FALSE(emuvyr::version_encaja(ra, {"Dolphin"}, true));  // another emulator's texts
}

// A fixture machine whose host program and libretro folders are its own.
class Busqueda : public ::testing::Test {
protected:
    // The host folders are replaced by ones inside the fixture machine. Otherwise a search would
    // also look in the real program folders, and its result would depend on what the computer
    // running the tests has installed.
    void SetUp() override {
        fs::create_directories(m.carpeta(plataforma::Carpeta::programfiles));
        emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{m.raiz() / "usr/bin"}, m.raiz() / "usr/lib/libretro", {}});
    }
    // The replacement outlives the fixture object, so it is cleared here. If it stayed, later
    // tests would search folders belonging to a machine that is gone.
    void TearDown() override { emuvyr::fijar_carpetas_anfitrion(std::nullopt); }

    // Returning the path lets a test create the file in the same expression that records it, as
    // the tables below do. Passing `{}` writes an empty file, which has a matching name but no
    // version texts.
    fs::path exe(const fs::path& p, const std::string& bytes) {
        apoyo::escribir(p, bytes);
        return p;
    }
    static std::string con(const char* producto) { return pe_prueba::con_textos({{"ProductName", producto}}); }
    static std::string elf() { return "\x7f" "ELF host program"; }

    // Paths are made relative to the machine's root and use forward slashes, so expectations do
    // not depend on where the machine was created. The order of the list is kept; tests that do
    // not care about it sort the result themselves.
    std::vector<std::string> ejes(const std::vector<emuvyr::EmuladorInstalado>& l) {
        std::vector<std::string> out;
        for (const auto& e : l) out.push_back(fs::relative(fs::path(e.exe), m.raiz()).generic_string());
        return out;
    }

    // GoogleTest builds a new fixture object for every test, so each one starts with its own
    // machine. Being a member, it exists before SetUp and is still there during TearDown.
    plataforma::prueba::Maquina m;
};

TEST_F(Busqueda, carpetas_de_programas_unidades_y_preferido_por_carpeta) {
    const fs::path pf = m.carpeta(plataforma::Carpeta::programfiles);
    const fs::path c = m.unidad('C'), d = m.unidad('D');
    // Two programs of the same emulator in one folder give a single entry. Here the `-qt` build
    // wins over the plain name, and the Duck folder below repeats this with files that have no
    // version texts.
    exe(pf / "PCSX2/pcsx2.exe", con("PCSX2"));
    exe(pf / "PCSX2/pcsx2-qt.exe", con("PCSX2"));
    exe(pf / "Duck/duckstation.exe", {});
    exe(pf / "Duck/duckstation-qt-x64-ReleaseLTCG.exe", {});
    exe(pf / "Otra/retroarch.exe", con("OBS Studio"));           // another tool's name
    exe(pf / "Temp/cemu.exe", {});                                 // never entered
    exe(pf / "x/steamapps/ryujinx.exe", {});                      // never entered
    exe(pf / "a/b/rpcs3.exe", {});                                 // depth 2 reaches a/b
    exe(pf / "a/b/c/melonds.exe", {});                             // too deep
    exe(d / "RetroArch-Win64/retroarch.exe", con("RetroArch"));
    // An empty file is enough, because cores are recognised by file name. This one is what gives
    // the entry its `snes` system, checked at the end.
    exe(d / "RetroArch-Win64/cores/snes9x_libretro.dll", "");
    exe(d / "RetroArch-Win64/x/y/azahar.exe", {});                 // depth 1 below a named root folder
    // Two levels below a root folder with a recognised name, this one is still found, and its
    // missing version texts do not matter.
    exe(c / "Emulators/Nintendo/Dolphin-x64/Dolphin.exe", {});
    exe(c / "Juegos/Cemu/cemu.exe", {});
    exe(m.raiz() / "usr/bin/mgba-qt", elf());
    // The bytes are the same as those of `mgba-qt`, so only the name with its `.sh` ending keeps
    // this one out.
    exe(m.raiz() / "usr/bin/mgba-qt.sh", elf());
    fs::create_directories(d / "Lejos/Cemu");
    // `Lejos` is not a folder the drive search enters, so the link made next is the only way to
    // reach this file. If links were followed, a second cemu.exe would show up in the list.
    exe(d / "Lejos/Cemu/cemu.exe", {});
    fs::create_directory_symlink(d / "Lejos", pf / "Enlace");      // links are never followed

    // Passing true forces a new search instead of returning a stored list.
    const auto r = emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), true);
    auto nombres = ejes(r);
    // The order in which folders are visited is not part of this test, so both lists are compared
    // sorted.
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{
                           "C/Emulators/Nintendo/Dolphin-x64/Dolphin.exe",
                           "C/Juegos/Cemu/cemu.exe",
                           "C/Program Files/Duck/duckstation-qt-x64-ReleaseLTCG.exe",
                           "C/Program Files/PCSX2/pcsx2-qt.exe",
                           "C/Program Files/a/b/rpcs3.exe",
                           "D/RetroArch-Win64/retroarch.exe",
                           "usr/bin/mgba-qt",
                       }));
    for (const auto& e : r) {
        EXPECT_FALSE(e.a_mano);
        // These conditions would pass silently if the entry were absent; the full list compared
        // above guarantees that both are there.
        if (e.id == "retroarch") EXPECT_EQ(e.consolas, std::vector<std::string>{"snes"});
        if (e.id == "mgba") EXPECT_EQ(e.consolas, (std::vector<std::string>{"gba", "gbc", "gb"}));
    }
    // A forced search also stores its result, and the stored copy has to equal what the caller
    // received.
    EXPECT_EQ(emuvyr::busqueda_guardada(apoyo::estado_emuvyr()), r);
}

TEST_F(Busqueda, entradas_de_desinstalacion_en_ambas_vistas_y_del_usuario) {
    // On this drive the programs sit under `Apps`, which the drive search does not enter:
    // rpcs3.exe stays out of the result. The other three can therefore only come from the registry
    // entries.
    const fs::path e = m.agregar_unidad('E');
    exe(e / "Apps/Melon/melonDS.exe", {});
    exe(e / "Apps/Lime/sub/lime3ds.exe", {});
    exe(e / "Apps/Ryu/ryujinx.exe", {});
    exe(e / "Apps/Notas/rpcs3.exe", {});
    // The raw string needs its J delimiter because "Lime3DS (Azahar)" contains a closing
    // parenthesis followed by a quote, which would end a plain one. Spaces and quotes around
    // values are removed. The lime entry has no InstallLocation, so the folder of its icon is
    // searched, even though azahar.exe is missing and the program lies one level down. The last
    // entry is skipped because its DisplayName names no emulator, although its folder holds a
    // matching file.
    m.registro_json(R"J({
      "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\melon": {"DisplayName": " melonDS ", "InstallLocation": "\"E:\\Apps\\Melon\""},
      "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\lime": {"DisplayName": "Lime3DS (Azahar)", "DisplayIcon": "\"E:\\Apps\\Lime\\azahar.exe\",0"},
      "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ryu": {"DisplayName": "Ryujinx", "InstallLocation": "E:\\Apps\\Ryu"},
      "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\notas": {"DisplayName": "Notepad", "InstallLocation": "E:\\Apps\\Notas"}
    })J");
    auto nombres = ejes(emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), true));
    std::sort(nombres.begin(), nombres.end());
    EXPECT_EQ(nombres, (std::vector<std::string>{"E/Apps/Lime/sub/lime3ds.exe", "E/Apps/Melon/melonDS.exe", "E/Apps/Ryu/ryujinx.exe"}));
}

TEST_F(Busqueda, los_propios_del_usuario_y_los_aprendidos) {
    const fs::path otro = m.raiz() / "otro";
    const auto cemu = exe(otro / "cemu.exe", {});
    const auto sin_textos = exe(otro / "a/retroarch.exe", {});
    const auto con_textos = exe(otro / "b/retroarch.exe", con("RetroArch"));
    const auto falta = otro / "no/ppssppwindows64.exe";
    // The lambda is called on the spot, so the settings are saved whole in one call, before the
    // first search can store a list.
    emuvyr::guardar_ajustes(apoyo::estado_emuvyr(), [&] {
        emuvyr::Ajustes a;
        // The user's own entries need a known file name and an existing file, but no version
        // texts: cemu.exe stays, the missing file and notas.exe are left out.
        a.emuladores = {cemu.string(), falta.string(), (otro / "notas.exe").string()};
        // Learned entries must pass the strict test, so the copy without texts is dropped.
        // cemu.exe is also in the user's list and must appear only once, as the user's.
        a.aprendidos = {sin_textos.string(), con_textos.string(), cemu.string()};
        return a;
    }());
    const auto r = emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), false);
    // The user's entries come before the learned ones, and here the order is checked. The
    // assertion stops the test if the size is wrong, since the next lines index the list.
    ASSERT_EQ(ejes(r), (std::vector<std::string>{"otro/cemu.exe", "otro/b/retroarch.exe"}));
    EXPECT_TRUE(r[0].a_mano);
    EXPECT_FALSE(r[1].a_mano);
    EXPECT_TRUE(r[1].consolas.empty());  // no cores
    EXPECT_EQ(emuvyr::leer_ajustes(apoyo::estado_emuvyr()).emuladores.size(), 3u);  // a missing file stays in the settings

    // Unforced: the cached list, until the settings change.
    exe(m.carpeta(plataforma::Carpeta::programfiles) / "Dolphin/Dolphin.exe", {});
    EXPECT_EQ(emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), false), r);
    (void)emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [](emuvyr::Ajustes&) {});
    // The change above alters nothing, yet saving it makes the stored list stale. The new search
    // keeps the two earlier entries and adds the Dolphin.exe written in between, which makes
    // three.
    EXPECT_EQ(emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), false).size(), 3u);
}

// The places Linux players keep emulators: the system's program folders (links included), the
// home's bin, AppImages by name in ~/Applications and ~/AppImages (one folder down), Flatpak's
// launchers of the system and of the user, a copy unpacked in Downloads.
TEST_F(Busqueda, donde_se_instalan_los_emuladores_en_este_sistema) {
    const fs::path casa = m.carpeta(plataforma::Carpeta::perfil);
    const fs::path sistema_flatpak = m.raiz() / "var/lib/flatpak/exports/bin";
    const fs::path usuario_flatpak = m.carpeta(plataforma::Carpeta::localappdata) / "flatpak/exports/bin";
    // This replaces the folders from SetUp: the only program folder is now `usr/games`, and the
    // Flatpak folder of the system goes in the third field.
    emuvyr::fijar_carpetas_anfitrion(emuvyr::CarpetasAnfitrion{{m.raiz() / "usr/games"}, m.raiz() / "usr/lib/libretro", {sistema_flatpak}});
    // The arguments go target first, then link, as in `create_symlink`. The link's path is
    // returned because the search has to report the link, not the file it points to.
    auto enlace = [&](const fs::path& destino, const fs::path& enlace) {
        fs::create_directories(enlace.parent_path());
        fs::create_symlink(destino, enlace);
        return enlace;
    };
    struct Caso {
        const char* que;
        fs::path ruta;
        std::optional<std::string> id;
    };
    // Building the table also creates the files, so the machine is complete before the search
    // runs. A case without an id is a file that exists but must not be reported. The fifth row is
    // used again by its index at the end of the test, so new rows belong after it.
    const Caso casos[] = {
        {"a package's program", exe(m.raiz() / "usr/games/dolphin-emu", elf()), "dolphin"},
        {"a link in a program folder", enlace(exe(m.raiz() / "usr/share/mgba/mgba-qt", elf()), m.raiz() / "usr/games/mgba-qt"), "mgba"},
        {"the home's bin", exe(casa / ".local/bin/pcsx2-qt", elf()), "pcsx2"},
        {"an AppImage by name", exe(casa / "Applications/DuckStation-x64.AppImage", elf()), "duckstation"},
        {"an AppImage in its own folder", exe(casa / "Applications/RetroArch/RetroArch-Linux-x86_64.AppImage", elf()), "retroarch"},
        {"an AppImage named in capitals", exe(casa / "AppImages/AZAHAR.APPIMAGE", elf()), "azahar"},
        {"an AppImage too deep", exe(casa / "AppImages/a/b/rpcs3.AppImage", elf()), std::nullopt},
        {"another program's AppImage", exe(casa / "Applications/Notas-1.0.AppImage", elf()), std::nullopt},
        {"an AppImage's update file", exe(casa / "Applications/DuckStation-x64.AppImage.zsync", ""), std::nullopt},
        {"the system's Flatpak", enlace(exe(m.raiz() / "var/lib/flatpak/app/net.kuribo64.melonDS/current/active/export/bin/net.kuribo64.melonDS", "#!/bin/sh\n"),
                                        sistema_flatpak / "net.kuribo64.melonDS"),
         "melonds"},
        {"the user's Flatpak", enlace(exe(casa / ".local/share/flatpak/app/info.cemu.Cemu/current/active/export/bin/info.cemu.Cemu", "#!/bin/sh\n"),
                                      usuario_flatpak / "info.cemu.Cemu"),
         "cemu"},
        {"unpacked in Downloads", exe(casa / "Downloads/ryujinx/publish/Ryujinx", elf()), "ryujinx"},
    };
    // A linked folder is still never entered.
    fs::create_directory_symlink(m.raiz() / "usr/share", casa / "Applications/compartido");
    // This file can only be reached through the linked folder made above. Following that link
    // would add a tenth entry and break the count below.
    exe(m.raiz() / "usr/share/ppsspp/PPSSPP-x86_64.AppImage", elf());

    const auto r = emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), true);
    for (const auto& c : casos) {
        const auto e = std::find_if(r.begin(), r.end(), [&](const emuvyr::EmuladorInstalado& x) { return fs::path(x.exe) == c.ruta; });
        EXPECT_EQ(e == r.end() ? std::nullopt : std::optional<std::string>(e->id), c.id) << c.que;
    }
    // Nine of the twelve cases expect an id. The count catches entries that no case looks for,
    // such as the target of a link reported in addition to the link.
    EXPECT_EQ(r.size(), 9u) << ::testing::PrintToString(ejes(r));

    // A RetroArch AppImage opens the systems of the cores its updater put in its configuration.
    exe(m.carpeta(plataforma::Carpeta::appdata) / "retroarch/cores/snes9x_libretro.so", "");
    EXPECT_EQ(emuvyr::consolas_de_retroarch(casos[4].ruta.string()), std::vector<std::string>{"snes"});
}

// The folders of the PATH are searched as they are, each once; a relative entry is nobody's.
TEST_F(Busqueda, las_carpetas_del_path) {
    const fs::path a = m.raiz() / "opt/emus/bin", b = m.raiz() / "juegos/bin";
    // Traced through: the first folder is kept, the empty entry between the two colons and the
    // relative `bin` are dropped, the second folder keeps its trailing slash, and the repeated
    // first folder is dropped. `b / ""` is how a path with that trailing slash is written.
    EXPECT_EQ(emuvyr::carpetas_de_path(a.string() + "::bin:" + b.string() + "/:" + a.string()),
              (std::vector<fs::path>{a, b / ""}));
    // The host's own folders come first; the PATH's are searched too.
    emuvyr::fijar_carpetas_anfitrion(std::nullopt);
    m.variable("PATH", a.string() + ":" + b.string());
    const auto duck = exe(a / "duckstation-qt", elf());
    const auto r = emuvyr::buscar_emuladores(apoyo::estado_emuvyr(), true);
    // With the replacement cleared, the real folders of the computer are searched as well and may
    // hold emulators of their own. The test therefore asks only that this one be present, not for
    // an exact list.
    EXPECT_TRUE(std::any_of(r.begin(), r.end(), [&](const emuvyr::EmuladorInstalado& e) { return fs::path(e.exe) == duck; }));
    const auto programas = emuvyr::carpetas_anfitrion().programas;
    EXPECT_EQ(programas.front(), fs::path("/usr/bin"));
    // The two folders of the PATH must be the last ones, in their own order.
    EXPECT_EQ(std::vector<fs::path>(programas.end() - 2, programas.end()), (std::vector<fs::path>{a, b}));
}

TEST_F(Busqueda, nucleos_del_programa_del_anfitrion) {
    const auto ra = exe(m.raiz() / "usr/bin/retroarch", elf());
    exe(m.raiz() / "usr/lib/libretro/nestopia_libretro.so", "");
    exe(m.raiz() / "usr/lib/libretro/gambatte_libretro.so", "");
    // Removing the `_libretro.so` ending leaves no core name here, so the file must not count as a
    // core.
    exe(m.raiz() / "usr/lib/libretro/_libretro.so", "");
    auto nucleos = emuvyr::nucleos_instalados(ra);
    std::sort(nucleos.begin(), nucleos.end());
    EXPECT_EQ(nucleos, (std::vector<std::string>{"gambatte", "nestopia"}));
    // The systems come in a fixed order, whatever order the folder lists its files in: nestopia
    // gives `nes`, and gambatte gives `gb` and `gbc`.
    EXPECT_EQ(emuvyr::consolas_de_retroarch(ra.string()), (std::vector<std::string>{"nes", "gb", "gbc"}));
    // A Windows build only loads its own folder's cores.
    EXPECT_TRUE(emuvyr::nucleos_instalados(m.raiz() / "w/retroarch.exe").empty());
}

TEST_F(Busqueda, aprender_de_los_programas_en_marcha) {
    const fs::path otro = m.raiz() / "otro";
    const auto con_textos = exe(otro / "b/retroarch.exe", con("RetroArch"));
    // A running program is learned only if its version texts name the emulator; a matching file
    // name alone is not enough, so this one is left out.
    const auto sin_textos = exe(otro / "a/cemu.exe", {});
    // The ordinary search already finds this one, so learning it would only repeat it.
    const auto instalado = exe(m.carpeta(plataforma::Carpeta::programfiles) / "Dolphin/Dolphin.exe", con("Dolphin"));
    // The texts are right but the name does not end as a program's should, so it is ignored
    // although it lies beside a real one.
    const auto al_lado = exe(m.carpeta(plataforma::Carpeta::programfiles) / "Dolphin/dolphin.exe.old", con("Dolphin"));
    (void)emuvyr::cambiar_ajustes(apoyo::estado_emuvyr(), [](emuvyr::Ajustes& a) { a.carpetas = {"/juegos"}; });
    auto proceso = [](plataforma::Pid pid, fs::path ruta) {
        plataforma::Proceso p;
        p.pid = pid;
        p.ruta = std::move(ruta);
        return p;
    };
    // The caller keeps this set between calls. It holds the pids already examined, and each call
    // also removes those no longer in the process list.
    std::set<plataforma::Pid> vistos;
    const std::vector<plataforma::Proceso> procesos = {proceso(1, sin_textos), proceso(2, instalado), proceso(3, con_textos), proceso(4, al_lado)};
    EXPECT_TRUE(emuvyr::aprender_de(apoyo::estado_emuvyr(), procesos, vistos));
    const auto a = emuvyr::leer_ajustes(apoyo::estado_emuvyr());
    EXPECT_EQ(a.aprendidos, std::vector<std::string>{con_textos.string()});
    EXPECT_EQ(a.carpetas, std::vector<std::string>{"/juegos"});  // the user's own change is kept
    // The two entries are the installed Dolphin.exe and the newly learned retroarch.exe.
    EXPECT_EQ(emuvyr::busqueda_guardada(apoyo::estado_emuvyr())->size(), 2u);          // searched again with the new entry

    // Seen processes are not examined again; a pid that went away and came back is.
    fs::remove(con_textos);
    EXPECT_FALSE(emuvyr::aprender_de(apoyo::estado_emuvyr(), procesos, vistos));
    exe(con_textos, con("RetroArch"));
    // An empty process list means every pid has ended, so the set empties, and the next call
    // examines the same pids as new ones.
    EXPECT_FALSE(emuvyr::aprender_de(apoyo::estado_emuvyr(), {}, vistos));
    EXPECT_TRUE(vistos.empty());
    EXPECT_FALSE(emuvyr::aprender_de(apoyo::estado_emuvyr(), procesos, vistos));  // already learned
    // Examining the same program again must not store its path twice.
    EXPECT_EQ(emuvyr::leer_ajustes(apoyo::estado_emuvyr()).aprendidos.size(), 1u);
}

// The braces fill the fields by position, so this line depends on the order in which they are
// declared. The default path need not exist: the tests that leave it out choose by id and systems
// alone.
emuvyr::EmuladorInstalado inst(std::string id, std::vector<std::string> consolas, std::string exe = "/x") {
    return {std::move(exe), std::move(consolas), std::nullopt, std::move(id), "", false};
}

TEST(Eleccion, emulador_por_consola) {
    // Both serve `gc_wii` and retroarch comes first, so choosing dolphin shows a preference for
    // the standalone emulator and not for the first entry.
    const std::vector<emuvyr::EmuladorInstalado> ambos = {inst("retroarch", {"gc_wii", "snes"}), inst("dolphin", {"gc_wii"})};
    struct Caso {
        const char* que;
        const char* sistema;
        std::map<std::string, std::string> elegidos;
        std::optional<std::string> esperado;
    };
    // A user's choice counts only if that emulator is installed and serves the system. Otherwise
    // the choice is ignored, not treated as an error: cemu is not in the list and falls back to
    // dolphin, while dolphin does not serve `snes` and falls back to retroarch.
    const Caso casos[] = {
        {"standalone first", "gc_wii", {}, "dolphin"},
        {"the user's choice", "gc_wii", {{"gc_wii", "retroarch"}}, "retroarch"},
        {"a choice not installed", "gc_wii", {{"gc_wii", "cemu"}}, "dolphin"},
        {"a choice that does not serve it", "snes", {{"snes", "dolphin"}}, "retroarch"},
        {"only retroarch", "snes", {}, "retroarch"},
        {"nobody", "psp", {}, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        emuvyr::Ajustes a;
        a.elegidos = c.elegidos;
        const auto e = emuvyr::emulador_para_consola(c.sistema, a, ambos);
        EXPECT_EQ(e ? std::optional<std::string>(e->id) : std::nullopt, c.esperado);
    }
}

TEST(Eleccion, nucleo_por_consola) {
    apoyo::CarpetaTemporal t;
    const fs::path ra = t.ruta() / "retroarch.exe";
    apoyo::escribir(ra, "");
    auto poner = [&](const char* n) { apoyo::escribir(t.ruta() / "cores" / (std::string(n) + "_libretro.dll"), ""); };
    poner("snes9x");
    poner("bsnes");
    const auto r = inst("retroarch", {"snes"}, ra.string());
    // Without a choice the map stays empty, which is different from storing an empty core name.
    auto elegido = [&](const char* sistema, std::optional<std::string> eleccion) {
        emuvyr::Ajustes a;
        if (eleccion) a.nucleos[sistema] = *eleccion;
        return emuvyr::nucleo_elegido(r, sistema, a);
    };
    // Both cores are installed, so this fixes which one is the default for the system.
    EXPECT_EQ(elegido("snes", std::nullopt), "snes9x");
    EXPECT_EQ(elegido("snes", "bsnes"), "bsnes");
    EXPECT_EQ(elegido("ps2", std::nullopt), std::nullopt);
    fs::remove(t.ruta() / "cores/bsnes_libretro.dll");
    // The setting still names the core just deleted, so the default is used in its place.
    EXPECT_EQ(elegido("snes", "bsnes"), "snes9x");
    // The path is that of the folder with cores, but the id is another emulator's. The id decides,
    // so no cores are offered.
    EXPECT_TRUE(emuvyr::nucleos_de_consola(inst("dolphin", {"gc_wii"}, ra.string()), "snes").empty());
}

}  // namespace prueba_emuladores_emuvyr
