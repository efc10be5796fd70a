/*
 * Checks how a Wine prefix is chosen from a process's environment, how its drive letters are read,
 * and how paths are turned from Windows form to host form and back. The first test needs only
 * variables held in memory; the path tests build a throwaway prefix on disk. They read the drive
 * table with unidades and hand it to ruta_de_programa or ruta_en_prefijo, so a link has to be
 * removed before the table is read for its absence to count. The last tests go from an installed
 * path back to its prefix and recognise the loaders by name.
 */
#include "plataforma/wine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "apoyo/temporal.hpp"

namespace {

using namespace plataforma;
namespace w = plataforma::wine;
using namespace std::string_literals;

// The lambda keeps its own copy of the map, so it outlives the argument it was made from. A name
// that is absent gives nullopt, which differs from a name that is set to a blank value.
BuscarVariable variables(std::map<std::string, std::string> m) {
    return [m](std::string_view n) -> std::optional<std::string> {
        auto it = m.find(std::string(n));
        if (it == m.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Wine, el_prefijo_sale_del_entorno_del_proceso) {
    struct Caso {
        const char* que;
        std::map<std::string, std::string> variables;
        fs::path esperado;
    };
    // The rows fix the precedence: an absolute WINEPREFIX first, then Proton's folder with "pfx"
    // added, then ".wine" in the home. With "/p" and "/c" both set the answer is "/p"; a relative
    // "prefijo" falls through to "/home/u/.wine".
    const Caso casos[] = {
        {"WINEPREFIX", {{"WINEPREFIX", "/home/u/Games/x/"}}, "/home/u/Games/x/"},
        {"Proton's compatibility data", {{"STEAM_COMPAT_DATA_PATH", "/home/u/.steam/steamapps/compatdata/10"}},
         "/home/u/.steam/steamapps/compatdata/10/pfx"},
        {"WINEPREFIX before Proton's", {{"WINEPREFIX", "/p"}, {"STEAM_COMPAT_DATA_PATH", "/c"}}, "/p"},
        {"neither: the default in the home", {{"PATH", "/usr/bin"}}, "/home/u/.wine"},
        {"a relative prefix is not taken", {{"WINEPREFIX", "prefijo"}}, "/home/u/.wine"},
        {"an empty one neither", {{"WINEPREFIX", ""}, {"STEAM_COMPAT_DATA_PATH", "/c/"}}, "/c/pfx"},
    };
    for (const auto& c : casos) EXPECT_EQ(w::prefijo(variables(c.variables), "/home/u"), c.esperado) << c.que;
    // The s suffix keeps the zero bytes between the entries; as a plain C string the block would
    // end after "A=1" and the Proton variable would never be seen.
    EXPECT_EQ(w::prefijo(w::variables_de_bloque("A=1\0STEAM_COMPAT_DATA_PATH=/c\0B=2\0"s), "/h"), "/c/pfx");
    EXPECT_EQ(w::prefijo(w::variables_de_bloque(""), "/h"), "/h/.wine");
}

// A prefix as Wine makes it: drive_c, and links in dosdevices.
struct Prefijo {
    apoyo::CarpetaTemporal t;
    // Must stay declared after t: members are initialised in declaration order, and this path is
    // built from the folder.
    fs::path pfx = t / "compatdata" / "10" / "pfx";
    Prefijo() {
        fs::create_directories(pfx / "dosdevices");
        fs::create_directories(pfx / "drive_c" / "Program Files" / "X");
        apoyo::escribir(pfx / "system.reg", "WINE REGISTRY Version 2\n");
        // A relative target counts from dosdevices, so this one leads to pfx/drive_c. The table is
        // expected to give that path without any ".." left in it.
        fs::create_symlink("../drive_c", pfx / "dosdevices" / "c:");
        fs::create_symlink("/", pfx / "dosdevices" / "z:");
        // The link has a capital letter, unlike c: and z:, and its target is never created: a
        // drive counts whichever case its name has and even when its folder is absent.
        fs::create_symlink((t / "disco").string(), pfx / "dosdevices" / "D:");
        // Two colons name a raw device and com1 a serial port. Neither is a drive, so both must
        // stay out of the table.
        fs::create_symlink("/dev/sda1", pfx / "dosdevices" / "d::");
        fs::create_symlink("/", pfx / "dosdevices" / "com1");
    }
};

TEST(Wine, unidades_y_rutas_de_un_prefijo) {
    Prefijo p;
    const auto u = w::unidades(p.pfx, {{'Q', "/no/se/usa"}});
    // Comparing the whole map also proves that nothing extra came in, neither the device links nor
    // Q. Letters are reported as capitals.
    EXPECT_EQ(u, (std::map<char, fs::path>{{'C', p.pfx / "drive_c"}, {'D', p.t / "disco"}, {'Z', "/"}}));

    struct Caso {
        const char* windows;
        std::optional<fs::path> local;
    };
    // In the D: row the first ".." cancels Juego and the second would climb above the drive's
    // root, where it has no effect, so the result is disco/x.exe. "C:x.exe" is relative to a
    // current folder on C: that nobody knows, hence no path.
    const Caso casos[] = {
        {"Z:\\home\\u\\Games\\x.exe", fs::path("/home/u/Games/x.exe")},
        {"C:\\Program Files\\X\\x.exe", p.pfx / "drive_c" / "Program Files" / "X" / "x.exe"},
        {"c:/Program Files/X/x.exe", p.pfx / "drive_c" / "Program Files" / "X" / "x.exe"},
        {"D:\\Juego\\..\\..\\x.exe", p.t / "disco" / "x.exe"},
        {"E:\\x.exe", std::nullopt},                  // no link for E:
        {"Q:\\x.exe", std::nullopt},                  // the host's table does not count beside a prefix
        {"\\\\servidor\\recurso\\x.exe", std::nullopt},  // outside every drive
        {"x.exe", std::nullopt},
        {"/home/u/Games/../Games/x.exe", fs::path("/home/u/Games/x.exe")},  // a host path, before Wine writes its own
        {"C:x.exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(w::ruta_de_programa(c.windows, u), c.local) << c.windows;
}

TEST(Wine, de_la_ruta_del_equipo_a_la_de_windows) {
    Prefijo p;
    const auto u = w::unidades(p.pfx, {});
    struct Caso {
        fs::path local;
        std::optional<std::string> windows;
    };
    // Z: is "/" and so contains every absolute path; the drive with the deeper root has to win. A
    // file under drive_c is therefore C:\..., and only what no other drive holds becomes Z:\...
    const Caso casos[] = {
        {p.pfx / "drive_c" / "Program Files" / "X" / "x.exe", "C:\\Program Files\\X\\x.exe"},
        {"/home/u/Games/x.exe", "Z:\\home\\u\\Games\\x.exe"},
        {p.t / "disco" / "a" / "b.exe", "D:\\a\\b.exe"},
        {"relativa/x.exe", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(w::ruta_en_prefijo(c.local, u), c.windows) << c.local;
    // Without Z: the rest of the host lies outside every drive.
    fs::remove(p.pfx / "dosdevices" / "z:");
    EXPECT_EQ(w::ruta_en_prefijo("/home/u/x.exe", w::unidades(p.pfx, {})), std::nullopt);
}

TEST(Wine, un_enlace_que_falta) {
    Prefijo p;
    // C: is Wine's drive_c even without its link; another missing letter maps nowhere.
    fs::remove(p.pfx / "dosdevices" / "c:");
    fs::remove(p.pfx / "dosdevices" / "z:");
    const auto u = w::unidades(p.pfx, {});
    EXPECT_EQ(w::ruta_de_programa("C:\\Program Files\\X\\x.exe", u), p.pfx / "drive_c" / "Program Files" / "X" / "x.exe");
    EXPECT_EQ(w::ruta_de_programa("Z:\\home\\u\\x.exe", u), std::nullopt);
    // No dosdevices at all (a prefix not made yet): the host's table, with Wine's own C: and Z:.
    fs::remove_all(p.pfx / "dosdevices");
    // The host's entry for Z replaces the default "/", while C, which the host's table does not
    // name, comes from the prefix.
    EXPECT_EQ(w::unidades(p.pfx, {{'D', "/media/d"}, {'Z', "/otra"}}),
              (std::map<char, fs::path>{{'C', p.pfx / "drive_c"}, {'D', "/media/d"}, {'Z', "/otra"}}));
}

TEST(Wine, prefijo_de_una_ruta_instalada_dentro) {
    Prefijo p;
    // Made on disk so that the refusal below comes from what the folder lacks beside drive_c, not
    // from a path that does not exist.
    fs::create_directories(p.t / "suelto" / "drive_c" / "Juego");
    struct Caso {
        fs::path ruta;
        std::optional<fs::path> prefijo;
    };
    // The answer is the folder that holds drive_c, and drive_c itself already counts as inside.
    // dosdevices belongs to the prefix but is not under drive_c, so it gives nothing.
    const Caso casos[] = {
        {p.pfx / "drive_c" / "Program Files" / "X" / "x.exe", p.pfx},
        {p.pfx / "drive_c", p.pfx},
        {p.pfx / "dosdevices", std::nullopt},
        {p.t / "suelto" / "drive_c" / "Juego", std::nullopt},  // a folder named so, not made by Wine
        {"/usr/bin/true", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(w::prefijo_de_ruta(c.ruta), c.prefijo) << c.ruta;
}

TEST(Wine, cargadores) {
    for (const char* n : {"wine", "wine64", "wine-preloader", "wine64-preloader"}) EXPECT_TRUE(w::es_cargador(n)) << n;
    // Names are compared whole: "winecfg" and "wine64-preloader.exe" begin like a loader and are
    // still refused.
    for (const char* n : {"winecfg", "wine64-preloader.exe", "", "wineserver"}) EXPECT_FALSE(w::es_cargador(n)) << n;
}

}  // namespace
