/*
 * Checks leer_appinfo, which turns the bytes of a Steam appinfo file into a table of apps by id.
 * Many inputs come from the AppInfo generator, which writes a file for a chosen format version;
 * where exact bytes matter, they are put together by hand with poner32. Damage is judged at two
 * levels: an entry with bad contents loses only its own app, while a file that is cut short, or
 * whose sizes or offsets lead outside it, gives no table at all.
 */
#include <gtest/gtest.h>

#include <random>

#include "apoyo/crecimiento.hpp"
#include "generador_steam.hpp"
#include "tiendas/appinfo.hpp"

using namespace tiendas;
using namespace generador;

namespace {

// Returns an empty app when the table or the id is missing, so a check fails on a value instead of
// crashing. Tests that must tell a missing app from an empty one use count. The reference points
// into the table, which must outlive it.
const AppSteam& app(const std::optional<TablaApps>& t, std::uint32_t id) {
    static const AppSteam vacia;
    if (!t) return vacia;
    auto it = t->find(id);
    return it == t->end() ? vacia : it->second;
}

}  // namespace

TEST(AppInfo, bytes_escritos_a_mano_en_el_formato_antiguo) {
    std::string d("\x27\x44\x56\x07\x01\x00\x00\x00", 8);
    // The literals are split because a hex escape takes all the hex digits that follow:
    // "\x00appinfo" would swallow the a. Type byte 0 opens a section, 1 is a text and 8 closes,
    // here common, appinfo and then the entry. The explicit length keeps the NULs inside the
    // string.
    std::string items("\x00" "appinfo\x00" "\x00" "common\x00" "\x01" "name\x00" "Viejo\x00" "\x01" "type\x00" "Game\x00"
                      "\x08\x08\x08", 44);
    std::string entrada(40, '\0');
    entrada += items;
    poner32(d, 70);
    // The size counts the 40 header bytes plus the items, but not the id and size fields in front
    // of them.
    poner32(d, static_cast<std::uint32_t>(entrada.size()));
    d += entrada;
    // An id of 0 ends the list of apps.
    poner32(d, 0);
    auto t = leer_appinfo(d);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->size(), 1u);
    EXPECT_EQ(app(t, 70).nombre, "Viejo");
    EXPECT_EQ(app(t, 70).tipo, "Game");
}

TEST(AppInfo, cabecera_y_tabla_de_cadenas_segun_la_version) {
    struct Caso {
        std::uint8_t version;
    } casos[] = {{0x27}, {0x28}, {0x29}};
    for (const auto& c : casos) {
        AppInfo g(c.version);
        g.app(10, app_comun("game", "Diez", {}, {sec("config", {txt("installdir", "Diez Dir")})}));
        g.app(20, app_comun("tool", "Veinte"));
        auto bytes = g.bytes();
        auto t = leer_appinfo(bytes);
        ASSERT_TRUE(t.has_value()) << int(c.version);
        EXPECT_EQ(t->size(), 2u);
        EXPECT_EQ(app(t, 10).nombre, "Diez");
        EXPECT_EQ(app(t, 10).carpeta, "Diez Dir");
        EXPECT_EQ(app(t, 20).tipo, "tool");
        // Read with the wrong layout, the same bytes are not this table.
        std::string otra = bytes;
        otra[0] = static_cast<char>(c.version == 0x27 ? 0x28 : 0x27);
        auto mal = leer_appinfo(otra);
        EXPECT_TRUE(!mal || app(mal, 10).nombre != "Diez") << int(c.version);
    }
}

TEST(AppInfo, imagenes_de_biblioteca_prefieren_ingles_y_la_variante_indicada) {
    // The variant is chosen before the language: for app 1 the capsule takes image2x in German
    // although image has English, and the hero takes image although image2x has English. Within a
    // variant English wins, otherwise the first language listed.
    auto assets = sec("library_assets_full",
                      {sec("library_capsule", {sec("image", {txt("french", "cap_fr.jpg"), txt("english", "cap_en.jpg")}),
                                               sec("image2x", {txt("german", "cap2x_de.jpg"), txt("spanish", "cap2x_es.jpg")})}),
                       sec("library_hero", {sec("image2x", {txt("english", "hero2x.jpg")}),
                                            sec("image", {txt("german", "hero_de.jpg")})}),
                       sec("library_logo", {sec("image", {txt("english", "logo.png")})})});
    auto solo_image = sec("library_assets_full", {sec("library_capsule", {sec("image", {txt("french", "fr.jpg"), txt("english", "en.jpg")})})});
    AppInfo g(0x29);
    g.app(1, app_comun("game", "Uno", {assets}));
    g.app(2, app_comun("game", "Dos", {solo_image}));
    g.app(3, app_comun("game", "Tres"));
    auto t = leer_appinfo(g.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(app(t, 1).capsula, "cap2x_de.jpg");  // image2x first; the first language when no English
    EXPECT_EQ(app(t, 1).heroe, "hero_de.jpg");     // image first for the hero
    EXPECT_EQ(app(t, 2).capsula, "en.jpg");
    EXPECT_EQ(app(t, 2).heroe, std::nullopt);
    EXPECT_EQ(app(t, 3).capsula, std::nullopt);
}

TEST(AppInfo, fecha_de_lanzamiento) {
    // The original date wins over the Steam one even when listed second, unless it is 0. A plus
    // sign is accepted, but a minus sign or trailing letters give no date.
    struct Caso {
        std::vector<Kv> common;
        std::optional<std::uint64_t> fecha;
    } casos[] = {
        {{txt("original_release_date", "0"), txt("steam_release_date", "1600000000")}, 1600000000},
        {{txt("steam_release_date", "5"), txt("original_release_date", "+123")}, 123},
        {{txt("original_release_date", "-5")}, std::nullopt},
        {{txt("original_release_date", "12a")}, std::nullopt},
        {{ent("steam_release_date", 1500000000)}, 1500000000},
        {{txt("steam_release_date", "7"), ent("steam_release_date", 0)}, std::nullopt},  // later value replaces
        {{}, std::nullopt},
    };
    AppInfo g(0x28);
    // Ids start at 1 because 0 ends the list, so case i is app i + 1.
    std::uint32_t id = 1;
    for (const auto& c : casos) g.app(id++, app_comun("game", "x", c.common));
    auto t = leer_appinfo(g.bytes());
    ASSERT_TRUE(t);
    for (std::uint32_t i = 0; i < std::size(casos); ++i) EXPECT_EQ(app(t, i + 1).lanzamiento, casos[i].fecha) << i;
}

TEST(AppInfo, ejecutables_de_lanzamiento) {
    // Names lose their folder, trailing space and capitals: "bin\Game.EXE " becomes game.exe. Only
    // .exe files count, and when an entry repeats the key the last .exe wins: readme.txt does not
    // displace Editor.exe, but b.exe displaces a.exe.
    auto launch = sec("config", {sec("launch", {
        sec("1", {txt("executable", "bin\\Game.EXE "), txt("type", "default")}),
        sec("0", {txt("executable", "launch.bat")}),
        sec("2", {txt("executable", "x64/GAME.exe")}),
        sec("3", {txt("executable", "tools/Editor.exe"), txt("executable", "tools/readme.txt")}),
        sec("4", {txt("executable", "a.exe"), txt("executable", "b.exe")}),
    })});
    AppInfo g(0x29);
    g.app(5, app_comun("game", "x", {}, {launch}));
    auto t = leer_appinfo(g.bytes());
    ASSERT_TRUE(t);
    // By launch entry: 1 → game.exe, 2 → game.exe (repeat dropped), 3 → editor.exe, 4 → b.exe.
    EXPECT_EQ(app(t, 5).exes, (std::vector<std::string>{"game.exe", "editor.exe", "b.exe"}));
}

TEST(AppInfo, reglas_de_guardado_en_la_nube) {
    // A rule applies to Windows when its platforms name it, here in capitals, when they say All,
    // or when there are none; Linux with MacOS does not. Entry 4 has no root and is dropped, so
    // four rules remain.
    auto ufs = sec("ufs", {sec("savefiles", {
        sec("0", {txt("root", "WinMyDocuments"), txt("path", "My Games/X"), sec("platforms", {txt("1", "Linux"), txt("2", "MacOS")})}),
        sec("1", {txt("root", "WinAppDataLocal"), sec("platforms", {txt("1", "WINDOWS")})}),
        sec("2", {txt("root", "gameinstall"), txt("path", "saves"), sec("platforms", {txt("1", "All")})}),
        sec("3", {txt("root", "SteamCloudDocuments")}),
        sec("4", {txt("path", "sin raiz")}),
    })});
    AppInfo g(0x28);
    g.app(9, app_comun("game", "x", {}, {ufs}));
    auto t = leer_appinfo(g.bytes());
    ASSERT_TRUE(t);
    const auto& r = app(t, 9).reglas_nube;
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].raiz, "WinMyDocuments");
    EXPECT_EQ(r[0].ruta, "My Games/X");
    EXPECT_FALSE(r[0].windows);
    EXPECT_TRUE(r[1].windows);
    EXPECT_EQ(r[1].ruta, "");
    EXPECT_TRUE(r[2].windows);
    EXPECT_TRUE(r[3].windows);
}

TEST(AppInfo, app_danada_se_omite_y_la_lectura_sigue) {
    AppInfo g(0x29);
    g.app(1, app_comun("game", "Buena"));
    // An item of type 9 makes this app unreadable, but the size of the entry still tells where the
    // next app starts.
    g.app(2, app_comun("game", "Mala", {Kv{9, "raro", {}, 0, {}}}));
    g.app(3, app_comun("game", "Tercera"));
    // A repeated id replaces the app read earlier.
    g.app(1, app_comun("game", "Buena repetida"));
    auto t = leer_appinfo(g.bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count(2), 0u);
    EXPECT_EQ(app(t, 3).nombre, "Tercera");
    EXPECT_EQ(app(t, 1).nombre, "Buena repetida");
}

TEST(AppInfo, textos_anchos_se_leen_como_utf16) {
    for (std::uint8_t version : {0x27, 0x28, 0x29}) {
        SCOPED_TRACE(int(version));
        AppInfo g(version);
        // The emoji lies outside the 16-bit range, so in UTF-16 it takes a surrogate pair, which
        // must be joined again into four UTF-8 bytes.
        g.app(1, sec("appinfo", {sec("common", {txt("type", "game"), ancho("name", "Ñandú \xF0\x9F\x98\x80")}),
                                 sec("config", {ancho("installdir", "Ñandú"), txt("contenttype", "3")})}));
        g.app(2, app_comun("game", "Después", {ancho("", ""), ancho("nota", "x")}));
        auto t = leer_appinfo(g.bytes());
        ASSERT_TRUE(t);
        EXPECT_EQ(app(t, 1).nombre, "Ñandú \xF0\x9F\x98\x80");
        EXPECT_EQ(app(t, 1).carpeta, "Ñandú");
        EXPECT_EQ(app(t, 1).tipo, "game");
        EXPECT_EQ(app(t, 2).nombre, "Después");
    }

    // A wide text without its two-byte end within the entry: that app alone is left out.
    std::string d("\x27\x44\x56\x07\x01\x00\x00\x00", 8);
    auto entrada = [&](std::uint32_t id, std::string items) {
        std::string e(40, '\0');
        e += items;
        poner32(d, id);
        poner32(d, static_cast<std::uint32_t>(e.size()));
        d += e;
    };
    using namespace std::string_literals;
    entrada(5, "\x00" "appinfo\0" "\x00" "common\0" "\x05" "name\0" "A\0B\0\0"s);  // one NUL byte, not two
    entrada(6, "\x00" "appinfo\0" "\x00" "common\0" "\x01" "name\0" "Seis\0" "\x08\x08\x08"s);
    poner32(d, 0);
    auto t = leer_appinfo(d);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count(5), 0u);
    EXPECT_EQ(app(t, 6).nombre, "Seis");
}

TEST(AppInfo, una_entrada_danada_no_toma_nada_de_la_siguiente) {
    // Entry 5 closes its items but lacks the final end mark. The bytes of entry 6 (its id, size
    // and header) happen to read as harmless items, so a walk that went past the end of entry 5
    // would take entry 6's name for it.
    using namespace std::string_literals;
    std::string d("\x27\x44\x56\x07\x01\x00\x00\x00", 8);
    const std::string items5 = "\x00" "appinfo\0" "\x00" "common\0" "\x01" "type\0" "tool\0" "\x08\x08"s;
    std::string e5(40, '\0');
    e5 += items5;
    poner32(d, 5);
    poner32(d, static_cast<std::uint32_t>(e5.size()));
    d += e5;
    // Id bytes 07 00 01 00: a 64-bit item with an empty key taking the id's last two bytes, the
    // size and two header bytes; the rest of the header is one text item.
    const std::uint32_t id6 = 0x00010007;
    // The 64-bit value is 2 bytes of id, 4 of size and the first 2 here. Then come the type byte,
    // the NUL of the empty key, 35 letters and a NUL, 38 bytes that complete the 40 of the header.
    std::string e6 = "\0\0\x01\0"s + std::string(35, 'x') + "\0"s;
    ASSERT_EQ(e6.size(), 40u);
    e6 += "\x00" "appinfo\0" "\x00" "common\0" "\x01" "name\0" "Vecina\0" "\x08\x08\x08"s;
    poner32(d, id6);
    poner32(d, static_cast<std::uint32_t>(e6.size()));
    d += e6;
    poner32(d, 0);
    auto t = leer_appinfo(d);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count(5), 0u);
    EXPECT_EQ(app(t, id6).nombre, "Vecina");
}

TEST(AppInfo, el_trabajo_crece_en_proporcion_al_archivo) {
    // Entries like the damaged one above, one after another: each must be walked only to its
    // own end, not on to the end of the file.
    using namespace std::string_literals;
    auto preparar = [](std::size_t n) {
        std::string d("\x27\x44\x56\x07\x01\x00\x00\x00", 8);
        auto entrada = [&](std::uint32_t id, const std::string& items) {
            std::string e = "\0\0\x01\0"s + std::string(35, 'x') + "\0"s + items;
            poner32(d, id);
            poner32(d, static_cast<std::uint32_t>(e.size()));
            d += e;
        };
        entrada(0x00010007, "\x00" "appinfo\0" "\x00" "common\0" "\x01" "name\0" "Primera\0" "\x08\x08\x08"s);
        // The counter goes in the upper half of the id, so the low bytes stay 07 00 and the
        // headers go on reading as harmless items: 0x00020007, 0x00030007 and so on.
        for (std::size_t i = 0; i < n; ++i)
            entrada(0x00020007 + static_cast<std::uint32_t>(i << 16),
                    "\x00" "appinfo\0" "\x00" "common\0" "\x01" "type\0" "tool\0" "\x08\x08"s);
        poner32(d, 0);
        return d;
    };
    // A small file first confirms that the 100 damaged entries are dropped and the intact one is
    // kept.
    auto t = leer_appinfo(preparar(100));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->size(), 1u);
    EXPECT_EQ(app(t, 0x00010007).nombre, "Primera");
    // Walking on from each damaged entry to the end of the file would make the work grow with the
    // square of the entry count. The limit is on growth, not on a time in seconds.
    double razon = apoyo::razon_dieciseis_veces(1000, preparar, [](const std::string& d) { (void)leer_appinfo(d); });
    EXPECT_LT(razon, apoyo::kRazonLineal);
}

TEST(AppInfo, archivos_truncados_u_hostiles_no_dan_tabla_ni_fallan) {
    for (std::uint8_t version : {0x27, 0x28, 0x29}) {
        AppInfo g(version);
        g.app(1, app_comun("game", "Uno", {txt("steam_release_date", "1")}));
        g.app(2, app_comun("game", "Dos"));
        const std::string d = g.bytes();
        // The whole file must be readable, or the failures of the cut ones would prove nothing.
        // Even losing just the last byte, after both apps, gives no table rather than a partial
        // one.
        ASSERT_TRUE(leer_appinfo(d));
        for (std::size_t n = 0; n < d.size(); ++n)
            EXPECT_FALSE(leer_appinfo(std::string_view(d).substr(0, n)).has_value()) << int(version) << " " << n;
    }

    AppInfo g(0x29);
    g.app(1, app_comun("game", "Uno"));
    const std::string base = g.bytes();
    // ancho is the number of bytes to overwrite at posicion. A 0 marks the string count, whose
    // place has to be looked up: the 8 bytes at offset 8 give the position of the table, and the
    // count opens it. Position 20 is the size of the first entry, after 16 bytes of file header
    // and 4 of id. An offset equal to the file size leaves no byte to read.
    struct Caso {
        const char* motivo;
        std::size_t posicion;
        std::uint64_t valor;
        int ancho;
    } casos[] = {
        {"desplazamiento de tabla fuera del archivo", 8, ~0ull, 8},
        {"desplazamiento justo al final", 8, base.size(), 8},
        {"cuenta de cadenas enorme", 0, 0, 0},
        {"tamaño de entrada enorme", 20, 0xFFFFFFFFull, 4},
    };
    for (const auto& c : casos) {
        std::string d = base;
        if (c.ancho == 8) std::memcpy(d.data() + c.posicion, &c.valor, 8);
        if (c.ancho == 4) {
            auto v = static_cast<std::uint32_t>(c.valor);
            std::memcpy(d.data() + c.posicion, &v, 4);
        }
        if (c.ancho == 0) {
            std::uint64_t tabla;
            std::memcpy(&tabla, d.data() + 8, 8);
            std::uint32_t enorme = 0xFFFFFFFFu;
            std::memcpy(d.data() + tabla, &enorme, 4);
        }
        EXPECT_FALSE(leer_appinfo(d).has_value()) << c.motivo;
    }

    // Random damage never crashes; whatever comes back is a table or nothing.
    std::mt19937 azar(7);
    for (int i = 0; i < 2000; ++i) {
        // Each round damages a fresh copy in up to four places, so damage does not pile up, and
        // the fixed seed makes a failing round repeatable.
        std::string d = base;
        for (int k = 0; k < 4; ++k) d[azar() % d.size()] = static_cast<char>(azar());
        (void)leer_appinfo(d);
    }
}
