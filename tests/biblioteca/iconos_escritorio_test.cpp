// A Linux program's icon through the desktop entries: what an entry says, which entry and which
// icon file win, and the icons the game list gets from them.
#include "biblioteca/juegos/iconos_escritorio.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include "apoyo/temporal.hpp"
#include "biblioteca/icono_pe.hpp"
#include "biblioteca/juegos/iconos.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;
namespace esc = iconos::escritorio;
namespace pe = biblioteca::icono_pe;

// A one-colour PNG of the given side.
std::string png(std::uint32_t lado, std::uint8_t rojo) {
    pe::Imagen img{lado, lado, {}};
    // Four bytes per pixel, red first and fully opaque, so the first byte of the decoded pixels
    // tells which file was chosen.
    for (std::uint32_t i = 0; i < lado * lado; ++i) img.rgba.insert(img.rgba.end(), {rojo, 0, 0, 255});
    return *pe::codificar_png(img);
}

// The red of a data address's first pixel, and its side.
std::pair<std::uint32_t, std::uint8_t> leer(const std::string& direccion) {
    const std::string prefijo = "data:image/png;base64,";
    EXPECT_TRUE(direccion.starts_with(prefijo));
    std::string b64 = direccion.substr(prefijo.size());
    // Base64 turns four characters into three bytes, so a buffer as long as the text is enough.
    // The decoder reports the real length in n, and the resize cuts off the rest.
    std::string bytes(b64.size(), '\0');
    std::size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), b64.data(), b64.size(), nullptr, &n,
                      nullptr, sodium_base64_VARIANT_ORIGINAL);
    bytes.resize(n);
    auto img = pe::leer_png(bytes);
    // Bytes that are no PNG give side 0, which matches none of the expected pairs.
    if (!img) return {0, 0};
    // The side goes first in the pair and the red second.
    return {img->ancho, img->rgba[0]};
}

TEST(IconosEscritorio, lo_que_dice_una_entrada) {
    // When hay is false the remaining fields are not compared.
    struct Caso {
        const char* texto;
        bool hay;
        std::string programa, icono;
        std::optional<std::uint32_t> app;
    };
    // The program is the first real word of Exec: quotes and backslashes keep spaces inside it,
    // env and its assignments are skipped, and ./bin/g is resolved against Path. An app id must be
    // all digits and fit 32 bits, so 57x and 99999999999 give none while the entry itself stays
    // valid. An Exec of just %U leaves an empty program but keeps the icon. A missing or empty
    // Icon, or Hidden=true, discards the entry.
    const Caso casos[] = {
        {"[Desktop Entry]\nExec=/opt/juego/juego --full %U\nIcon=juego\n", true, "/opt/juego/juego", "juego", {}},
        {"[Desktop Entry]\r\nExec = \"/home/a/Mis Juegos/run.sh\" -x\r\nIcon = /home/a/i.png\r\n", true, "/home/a/Mis Juegos/run.sh",
         "/home/a/i.png", {}},
        {"[Desktop Entry]\nExec=/home/a/Mis\\ Juegos/x\nIcon=x\n", true, "/home/a/Mis Juegos/x", "x", {}},
        {"[Desktop Entry]\nExec=env WINEPREFIX=/p DXVK_HUD=1 /opt/g/bin/g\nIcon=g\n", true, "/opt/g/bin/g", "g", {}},
        {"[Desktop Entry]\nPath=/opt/g\nExec=./bin/g\nIcon=g\n", true, "/opt/g/bin/g", "g", {}},
        {"[Desktop Entry]\nExec=steam steam://rungameid/570\nIcon=steam_icon_570\n", true, "steam", "steam_icon_570", 570u},
        {"[Desktop Entry]\nExec=steam steam://rungameid/99999999999\nIcon=s\n", true, "steam", "s", {}},
        {"[Desktop Entry]\nExec=steam steam://rungameid/57x\nIcon=s\n", true, "steam", "s", {}},
        {"[Desktop Entry]\nExec=%U\nIcon=s\n", true, "", "s", {}},
        // Only the first [Desktop Entry] group counts, never an action's.
        {"[Desktop Entry]\nExec=/a\nIcon=a\n[Desktop Action x]\nExec=/b\nIcon=b\n[Desktop Entry]\nExec=/c\n", true, "/a", "a", {}},
        {"[Desktop Entry]\nExec=/a\n", false, "", "", {}},
        {"[Desktop Entry]\nExec=/a\nIcon=\n", false, "", "", {}},
        {"[Desktop Entry]\nExec=/a\nIcon=a\nHidden=true\n", false, "", "", {}},
        {"Exec=/a\nIcon=a\n", false, "", "", {}},
        {"[Otro]\nExec=/a\nIcon=a\n", false, "", "", {}},
        {"", false, "", "", {}},
    };
    for (const auto& c : casos) {
        // Adds the entry's text to any failure, since the loop gives all cases the same source
        // position.
        SCOPED_TRACE(c.texto);
        auto e = esc::leer_entrada(c.texto);
        ASSERT_EQ(e.has_value(), c.hay);
        if (!e) continue;
        EXPECT_EQ(e->programa, c.programa);
        EXPECT_EQ(e->icono, c.icono);
        EXPECT_EQ(e->app_steam, c.app);
    }
}

// Two data folders under one temporary root. Their order in carpetas is their precedence, the
// user's own first.
class EscritorioCarpetas : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal t;
    // The paths are built from t and the list from the paths, so these members depend on their
    // declaration order.
    fs::path propia = t.ruta() / "local";
    fs::path sistema = t.ruta() / "usr";
    std::vector<fs::path> carpetas{propia, sistema};

    void icono_tema(const fs::path& datos, const std::string& lado, const std::string& nombre, std::uint8_t rojo) {
        // Each image is 8 pixels wide whatever the folder says, so the size that decides is the
        // folder's name; the red value tells the files apart.
        apoyo::escribir(datos / "icons" / "hicolor" / lado / "apps" / (nombre + ".png"), png(8, rojo));
    }
};

TEST_F(EscritorioCarpetas, el_tema_prefiere_128_luego_el_menor_mayor_luego_el_mayor) {
    const auto rojo = [&](const std::string& nombre) -> int {
        auto p = esc::archivo_icono(nombre, carpetas);
        // A red is between 0 and 255, so -1 cannot be mistaken for a found icon.
        return p ? pe::leer_png(apoyo::leer(*p))->rgba[0] : -1;
    };
    // For "a" the exact 128 wins. For "b" there is none, so of 256 and 512, both larger, the
    // smaller wins over the 64. For "c" all the sizes are below 128 and the largest, 48, wins; the
    // scalable folder is passed over even though it holds a PNG.
    icono_tema(sistema, "64x64", "a", 1);
    icono_tema(sistema, "128x128", "a", 2);
    icono_tema(sistema, "256x256", "a", 3);
    icono_tema(sistema, "64x64", "b", 4);
    icono_tema(sistema, "512x512", "b", 5);
    icono_tema(sistema, "256x256", "b", 6);
    icono_tema(sistema, "32x32", "c", 7);
    icono_tema(sistema, "48x48", "c", 8);
    icono_tema(sistema, "scalable", "c", 9);
    apoyo::escribir(sistema / "pixmaps" / "d.png", png(8, 10));
    // The user's own data folder comes before the system's.
    icono_tema(propia, "16x16", "e", 11);
    // The order of the folders counts before the size: the user's 16x16 beats the system's exact
    // 128x128.
    icono_tema(sistema, "128x128", "e", 12);
    EXPECT_EQ(rojo("a"), 2);
    EXPECT_EQ(rojo("b"), 6);
    EXPECT_EQ(rojo("c"), 8);
    EXPECT_EQ(rojo("d"), 10);
    // The name may carry its extension and still finds the same file in pixmaps.
    EXPECT_EQ(rojo("d.png"), 10);
    EXPECT_EQ(rojo("e"), 11);
    EXPECT_EQ(rojo("f"), -1);
    // A name that is empty or just dots gives no icon.
    EXPECT_EQ(rojo(".."), -1);
    EXPECT_EQ(rojo(""), -1);
    // A path names its file; a relative path or another format names nothing.
    apoyo::escribir(t.ruta() / "propio.png", png(8, 13));
    apoyo::escribir(t.ruta() / "propio.svg", "<svg/>");
    EXPECT_EQ(rojo((t.ruta() / "propio.png").string()), 13);
    EXPECT_EQ(rojo((t.ruta() / "propio.svg").string()), -1);
    EXPECT_EQ(rojo("icons/propio.png"), -1);
}

TEST_F(EscritorioCarpetas, indice_de_programas_y_apps_de_steam) {
    const fs::path juego = t.ruta() / "juegos" / "Juego" / "juego.x86_64";
    // The literal is split because the E would otherwise be read as one more hexadecimal digit of
    // the escape.
    apoyo::escribir(juego, "\x7f" "ELF");
    // The user's entry names the program through this link and the system's names it directly, so
    // both lead to one canonical path and compete for the same key.
    fs::create_symlink(juego.parent_path(), t.ruta() / "enlace");
    apoyo::escribir(propia / "applications" / "juego.desktop", "[Desktop Entry]\nExec=" + (t.ruta() / "enlace" / "juego.x86_64").string() + "\nIcon=juego\n");
    apoyo::escribir(sistema / "applications" / "juego.desktop", "[Desktop Entry]\nExec=" + juego.string() + "\nIcon=otro\n");
    // Two folders deep, to show that the search goes down into subfolders.
    apoyo::escribir(propia / "applications" / "a" / "b" / "steam.desktop", "[Desktop Entry]\nExec=steam steam://rungameid/570\nIcon=steam_icon_570\n");
    // Past the size limit an entry is not read at all.
    apoyo::escribir(sistema / "applications" / "enorme.desktop",
                    "[Desktop Entry]\nExec=/opt/enorme\nIcon=enorme\n#" + std::string(esc::kMaxEntrada, 'x'));
    auto indice = esc::indexar(carpetas);
    // The key is the path with its links resolved. Both entries reach it, and the user's "juego"
    // is kept over the system's "otro".
    EXPECT_EQ(indice.por_programa.at(fs::weakly_canonical(juego).string()), "juego");
    EXPECT_EQ(indice.por_app_steam.at(570), "steam_icon_570");
    // The filler sits on a line starting with #, so apart from its size the entry would be a good
    // one.
    EXPECT_FALSE(indice.por_programa.contains("/opt/enorme"));

    icono_tema(propia, "128x128", "juego", 20);
    icono_tema(propia, "48x48", "steam_icon_570", 21);
    const auto rojo = [&](const fs::path& p, std::optional<std::uint32_t> app) -> int {
        auto f = esc::icono_de(indice, p, app, carpetas);
        return f ? pe::leer_png(apoyo::leer(*f))->rgba[0] : -1;
    };
    EXPECT_EQ(rojo(juego, std::nullopt), 20);
    // The link has to be followed before the dots are applied: enlace leads to juegos/Juego, its
    // parent is juegos, and Juego below that holds the program. Removing "enlace/.." from the text
    // alone would give a path that does not exist.
    EXPECT_EQ(rojo(t.ruta() / "enlace" / ".." / "Juego" / "juego.x86_64", std::nullopt), 20);
    // No entry names this program, so the icon comes from the app id; 730 has no entry either and
    // gives nothing.
    EXPECT_EQ(rojo(t.ruta() / "juegos" / "Otro" / "otro", 570), 21);
    EXPECT_EQ(rojo(t.ruta() / "juegos" / "Otro" / "otro", 730), -1);
    // A program's own entry comes before its Steam app's.
    EXPECT_EQ(rojo(juego, 570), 20);
}

// Through the game list's icons: a native program and a native Steam game get the desktop's
// icon at 128 × 128, read anew each time, so a changed entry shows.
TEST(IconosEscritorioJuegos, los_programas_de_linux_llevan_el_icono_de_su_entrada) {
    prueba::Maquina maquina;
    const fs::path datos = maquina.raiz() / "escritorio";
    maquina.variable("XDG_DATA_HOME", datos.string());
    // Points at a folder that is never created, so entries installed on the computer running the
    // test cannot take part.
    maquina.variable("XDG_DATA_DIRS", (maquina.raiz() / "sin_datos").string());
    const fs::path programa = maquina.raiz() / "juegos" / "Nativo" / "nativo";
    apoyo::escribir(programa, "\x7f" "ELF");
    // Exec is quoted so that a space in the temporary path would not cut the program short.
    apoyo::escribir(datos / "applications" / "nativo.desktop", "[Desktop Entry]\nExec=\"" + programa.string() + "\"\nIcon=nativo\n");
    apoyo::escribir(datos / "icons" / "hicolor" / "256x256" / "apps" / "nativo.png", png(256, 30));
    apoyo::escribir(datos / "applications" / "steam_app_570.desktop",
                    "[Desktop Entry]\nExec=steam steam://rungameid/570\nIcon=steam_icon_570\n");
    apoyo::escribir(datos / "icons" / "hicolor" / "32x32" / "apps" / "steam_icon_570.png", png(32, 40));
    // The Steam games are given by their folder, not by a program, so only the app id in the key
    // can lead to an entry.
    const fs::path dota = maquina.raiz() / "Steam" / "common" / "dota 2 beta";
    fs::create_directories(dota);

    auto r = iconos::iconos_de({{"sueltos:1", programa}, {"steam:570", dota}, {"steam:730", dota}});
    // 730 shares the folder of 570 but has no entry of its own, so it is left out of the result
    // and not returned empty.
    ASSERT_EQ(r.size(), 2u);
    // One source is 256 wide and the other 32, so one is shrunk and the other enlarged to 128.
    // With a single flat colour the red comes through unchanged.
    EXPECT_EQ(leer(r.at("sueltos:1")), (std::pair<std::uint32_t, std::uint8_t>{128, 30}));
    EXPECT_EQ(leer(r.at("steam:570")), (std::pair<std::uint32_t, std::uint8_t>{128, 40}));

    // Same path, new contents: an icon remembered from the call above would still give 30.
    apoyo::escribir(datos / "icons" / "hicolor" / "256x256" / "apps" / "nativo.png", png(256, 31));
    EXPECT_EQ(leer(iconos::iconos_de({{"sueltos:1", programa}}).at("sueltos:1")).second, 31);
    // Nothing was kept for them, nor marked as without an icon.
    std::error_code ec;
    // The order inside the condition matters: is_empty runs first and sets ec when the folder does
    // not exist. Either outcome, empty or never created, means that nothing was stored.
    EXPECT_TRUE(fs::is_empty(*nucleo::carpeta_datos() / iconos::kCarpeta, ec) || ec);
    // An icon that is no PNG gives none.
    apoyo::escribir(datos / "icons" / "hicolor" / "256x256" / "apps" / "nativo.png", "no es un png");
    // The entry and the file are both found, but the contents do not decode, so the game is
    // missing from the result.
    EXPECT_TRUE(iconos::iconos_de({{"sueltos:1", programa}}).empty());
}

}  // namespace
