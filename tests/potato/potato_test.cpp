// Potato mode's rules that need no process: the store table, the list records, the progress
// steps and the restart marker.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "potato/potato.hpp"
#include "potato/reinicio.hpp"

namespace {

namespace fs = std::filesystem;

// A key outside the table gets the grey #8a93b2 and its own text as the name. For "Steam" with a
// capital that name equals the real one, so only the colour shows that the look-up missed.
TEST(ColorTienda, las_21_tiendas_y_lo_demas_en_gris) {
    struct Caso {
        const char* clave;
        const char* nombre;
        const char* color;
    } casos[] = {
        {"steam", "Steam", "#66c0f4"},          {"epic", "Epic Games", "#e8ecf6"},   {"gog", "GOG", "#b06bff"},
        {"ubisoft", "Ubisoft", "#3d7bff"},      {"ea", "EA", "#ff4d5e"},             {"battlenet", "Battle.net", "#1de9d0"},
        {"rockstar", "Rockstar", "#fcaf17"},    {"xbox", "Xbox", "#2ee6a0"},         {"amazon", "Amazon", "#ff9000"},
        {"sinlauncher", "Sin launcher", "#ffd23f"}, {"playstation", "PlayStation", "#3d8bff"},
        {"nintendo", "Nintendo", "#ff3b4e"},    {"riot", "Riot", "#ff5a5f"},         {"humble", "Humble", "#cc2929"},
        {"itch", "itch.io", "#fa5c5c"},         {"hoyoplay", "HoYoPlay", "#4fc3ff"}, {"wargaming", "Wargaming", "#e8542a"},
        {"ankama", "Ankama", "#9bd83a"},        {"gameforge", "Gameforge", "#ff7a1a"}, {"lutris", "Lutris", "#f5b041"},
        {"emuvyr", "Emuvyr", "#ff3d9a"},
        // Exact and case-sensitive; the library's own keys outside the table keep their name.
        {"Steam", "Steam", "#8a93b2"},          {"sueltos", "sueltos", "#8a93b2"},   {"", "", "#8a93b2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.clave);
        auto t = potato::color_tienda(c.clave);
        EXPECT_EQ(t.nombre, c.nombre);
        EXPECT_EQ(t.color, c.color);
    }
    // Only "sinlauncher" is translated, at each look-up.
    idioma::poner_idioma("en");
    // The loop above expects "Sin launcher", so it has to run before the language is changed.
    EXPECT_EQ(potato::color_tienda("sinlauncher").nombre, "No launcher");
    EXPECT_EQ(potato::color_tienda("epic").nombre, "Epic Games");
}

// The name is derived from the id and every field not set here keeps its default, so a test states
// only what the list depends on.
biblioteca::Juego juego(const std::string& id, bool instalado, std::optional<std::uint64_t> ultima_vez,
                        biblioteca::Tienda t = biblioteca::Tienda::steam) {
    biblioteca::Juego j;
    j.id = id;
    j.nombre = "Juego " + id;
    j.tienda = t;
    j.instalado = instalado;
    j.ultima_vez = ultima_vez;
    return j;
}

TEST(JuegosPotato, solo_los_instalados_en_su_orden_con_la_ultima_vez_mayor) {
    // The last time can come from the game or from this table, and the later one wins: b has 100
    // and 200 and gives 200, c has 300 and 200 and gives 300. d has a time only here and gives 50;
    // e has none in either place and stays empty.
    horas::Mapa horas;
    horas["b"].ultima_vez = 200;
    horas["c"].ultima_vez = 200;
    horas["d"].ultima_vez = 50;
    horas["x"].ultima_vez = 999;  // not installed: never listed
    const std::vector<biblioteca::Juego> lista = {
        juego("b", true, 100), juego("x", false, 1), juego("c", true, 300), juego("d", true, std::nullopt),
        juego("e", true, std::nullopt, biblioteca::Tienda::sinlauncher),
    };
    auto r = potato::juegos_potato(lista, horas);
    // Fatal on a mismatch, because the loop indexes esperado by r's size and r[3] is read
    // afterwards.
    ASSERT_EQ(r.size(), 4u);
    const std::pair<const char*, std::optional<std::uint64_t>> esperado[] = {{"b", 200}, {"c", 300}, {"d", 50}, {"e", std::nullopt}};
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(r[i].id);
        EXPECT_EQ(r[i].id, esperado[i].first);
        EXPECT_EQ(r[i].ultima_vez, esperado[i].second);
    }
    EXPECT_EQ(r[0].tienda, "steam");
    EXPECT_EQ(r[0].tienda_nombre, "Steam");
    EXPECT_EQ(r[3].tienda, "sinlauncher");
    EXPECT_EQ(r[3].color, "#ffd23f");
    EXPECT_TRUE(potato::juegos_potato({juego("x", false, 1)}, horas).empty());
}

// The value is rounded to the nearest fiftieth and doubled, so only even percentages come out.
// 0.333 is 16.65 fiftieths, rounds to 17 and gives 34; 0.25 is 12.5, and the half goes up to 13,
// giving 26; 0.009 is 0.45 and gives 0.
TEST(PorcentajeBench, pasos_de_dos_centesimas_acotados) {
    struct Caso {
        float avance;
        std::int32_t porcentaje;
    } casos[] = {
        {0.0f, 0},   {0.333f, 34}, {0.339f, 34}, {0.25f, 26}, {0.75f, 76}, {0.009f, 0}, {0.5f, 50},
        {1.0f, 100}, {1.7f, 100},  {-0.2f, 0},   {std::nanf(""), 0}, {std::numeric_limits<float>::infinity(), 100},
    };
    // NaN compares false with everything, so bounds alone do not catch it, and converting it to an
    // integer is undefined. It is expected to give 0, while infinity is held at 100.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.avance);
        EXPECT_EQ(potato::porcentaje(c.avance), c.porcentaje);
    }
}

TEST(Reinicio, se_escribe_entera_y_se_lee_una_vez) {
    apoyo::CarpetaTemporal tmp;
    potato::Reinicio r;
    r.inicios = {{"steam:1", 1'750'000'000}};
    r.volver_normal = true;
    r.plus_hasta_cerrar = "potato";
    r.escrito = 1'750'000'100;
    ASSERT_TRUE(potato::escribir_reinicio(tmp.ruta(), r));
    // Comparing the text byte for byte fixes the member names, their order and the compact form,
    // which a round trip alone would not notice.
    EXPECT_EQ(apoyo::leer(tmp / "reinicio.json"),
              R"({"inicios":{"steam:1":1750000000},"volver_normal":true,"plus_hasta_cerrar":"potato","escrito":1750000100})");
    auto leido = potato::tomar_reinicio(tmp.ruta(), 1'750'000'150);
    // Fatal, because the next lines dereference the result.
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->inicios, r.inicios);
    EXPECT_EQ(leido->plus_hasta_cerrar, "potato");
    EXPECT_FALSE(fs::exists(tmp / "reinicio.json")) << "taken once";
    // The same call with the same clock now finds nothing, since the first one removed the file; a
    // marker therefore cannot be applied twice.
    EXPECT_FALSE(potato::tomar_reinicio(tmp.ruta(), 1'750'000'150));
}

TEST(Reinicio, un_archivo_roto_o_ajeno_no_es_ninguna_marca) {
    apoyo::CarpetaTemporal tmp;
    // A complete marker written 10 seconds before the clock used below. The cases built from it
    // fail through what is done to it: cut in half, preceded by a byte-order mark, or padded.
    const std::string entero = R"({"inicios":{},"volver_normal":true,"plus_hasta_cerrar":"normal","escrito":1750000000})";
    // Leading spaces are valid JSON, so the 70 KiB case can be refused only for its size. The
    // third row has the right member names with the wrong types.
    const std::string casos[] = {
        entero.substr(0, entero.size() / 2),                                     // torn halfway
        R"({"volver_normal":true,"escrito":1750000000})",                         // another program's shape
        R"({"inicios":[],"volver_normal":"si","escrito":1750000000})",
        R"({"inicios":{},"volver_normal":true,"escrito":1750000000,"escrito":1})",  // a key twice
        "\xEF\xBB\xBF" + entero,
        std::string(70 * 1024, ' ') + entero,                                    // too large to be one
    };
    for (const auto& c : casos) {
        // Cut to 60 characters so that the padded case does not fill a failure message with
        // spaces.
        SCOPED_TRACE(c.substr(0, 60));
        // Written anew in each round, because taking the marker deletes it even when it is
        // refused.
        apoyo::escribir(tmp / "reinicio.json", c);
        EXPECT_FALSE(potato::tomar_reinicio(tmp.ruta(), 1'750'000'010));
        EXPECT_FALSE(fs::exists(tmp / "reinicio.json")) << "gone all the same";
    }
    // A folder in its place is no marker either.
    fs::create_directories(tmp / "reinicio.json");
    // The folder can be made only because the last round removed the file of the same name. Just
    // the refusal is checked here, not what becomes of the folder.
    EXPECT_FALSE(potato::tomar_reinicio(tmp.ruta(), 1'750'000'010));
}

}  // namespace
