// The community table of the rules database.
#include "apoyo_bd.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/comunidad.hpp"
#include "savevyr/bd/reglas.hpp"

using namespace prueba_bd;
namespace bdv = savevyr::bd_vornelle;

namespace {

// Three games that the tests give figures to as they need. g2 is inserted before g1, so a result
// in id order can't come from insertion order. g3 has a store id and nothing else, and g1 alone
// has a name hint.
constexpr const char* kBase = R"(
CREATE TABLE meta(key TEXT, value TEXT);
CREATE TABLE games(id TEXT, name TEXT, kind TEXT);
CREATE TABLE game_hints(game_id TEXT, kind TEXT, value TEXT, normalized TEXT);
CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
CREATE TABLE cpu_caps(game_id TEXT, cpu TEXT, installations INTEGER, fps_avg REAL);
CREATE TABLE game_memory(game_id TEXT, ram_used_gb REAL, vram_used_gb REAL);
INSERT INTO games VALUES('g2', 'Segundo', 'game'), ('g1', 'Primero', 'game'), ('g3', 'Solo Tienda', 'game');
INSERT INTO game_store_ids VALUES('g1', 'steam', '10'), ('g1', 'epic', 'abc'), ('g3', 'steam', '30');
INSERT INTO game_hints VALUES('g1', 'name', 'First One', 'firstone');
)";

// The same table as the next one but without ray_tracing, to check that loading copes with the
// column missing.
constexpr const char* kFpsSinRt = R"(
CREATE TABLE fps_groups(game_id TEXT, gpu TEXT, resolution TEXT, quality TEXT, frame_generation INTEGER,
                        upscaler TEXT, installations INTEGER, fps_avg REAL, fps_1low REAL);
)";
constexpr const char* kFpsConRt = R"(
CREATE TABLE fps_groups(game_id TEXT, gpu TEXT, resolution TEXT, quality TEXT, frame_generation INTEGER,
                        upscaler TEXT, installations INTEGER, fps_avg REAL, fps_1low REAL, ray_tracing INTEGER);
)";

class Comunidad : public MaquinaBd {
protected:
    // Writes the database where the loader looks for it, in the machine's data folder, then loads
    // it into the fixture's tables. Each call replaces the whole file, so `sql` must hold the full
    // schema the test needs.
    void cargar(const std::string& sql) {
        crear_bd(datos() / bdv::kArchivoBd, sql);
        bdv::cargar_reglas(*tablas, datos());
    }
    // Copies the table out while the reader callback runs, so tests can index it freely
    // afterwards. An absent table arrives as null: that fails the test and gives an empty vector,
    // which the size checks then stop on.
    std::vector<bdv::JuegoComunidad> tabla() {
        return tablas->comunidad.leer([](const std::vector<bdv::JuegoComunidad>* t) {
            EXPECT_NE(t, nullptr);
            return t ? *t : std::vector<bdv::JuegoComunidad>{};
        });
    }
};

}  // namespace

TEST_F(Comunidad, claves_y_cifras_de_cada_juego) {
    cargar(std::string(kBase) + kFpsConRt + R"(
        INSERT INTO fps_groups VALUES('g1', 'RTX 4070', '1440p', 'alta', 1, 'dlss', 12, 88.5, 61, 1),
                                     ('g1', 'RX 7600', '1080p', 'media', 0, NULL, 3, 70, 50, 0);
        INSERT INTO cpu_caps VALUES('g2', 'Ryzen 5 5600', 7, 140);
        INSERT INTO game_memory VALUES('g2', 9.5, NULL);)");
    auto t = tabla();
    // g1 has frame rates, and g2 has processor and memory figures; g3 has none of these, so two of
    // the three games remain.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "Primero") << "sorted by the database's game id";
    // Store keys come first in the order of their rows, then the hint's normalized text, then the
    // game's own name in lower case.
    EXPECT_EQ(t[0].claves, (std::vector<std::string>{"steam:10", "epic:abc", "nombre:firstone", "nombre:primero"}));
    ASSERT_EQ(t[0].fps.size(), 2u);
    EXPECT_EQ(t[0].fps[0].gpu, "RTX 4070");
    EXPECT_EQ(t[0].fps[0].upscaler, "dlss");
    EXPECT_TRUE(t[0].fps[0].ray_tracing);
    EXPECT_TRUE(t[0].fps[0].frame_generation);
    EXPECT_EQ(t[0].fps[0].installations, 12u);
    EXPECT_FLOAT_EQ(t[0].fps[0].fps_1low, 61.0f);
    // A NULL upscaler stays apart from an empty name: it loads as no value. A missing memory
    // figure does the same below.
    EXPECT_EQ(t[0].fps[1].upscaler, std::nullopt);
    EXPECT_FALSE(t[0].fps[1].ray_tracing);
    EXPECT_EQ(t[0].ram_used_gb, std::nullopt);

    EXPECT_EQ(t[1].name, "Segundo");
    ASSERT_EQ(t[1].cpu.size(), 1u);
    EXPECT_EQ(t[1].cpu[0].cpu, "Ryzen 5 5600");
    EXPECT_EQ(t[1].ram_used_gb, 9.5f);
    EXPECT_EQ(t[1].vram_used_gb, std::nullopt);

    ASSERT_TRUE(bdv::comunidad_de(*tablas, "nombre:firstone"));
    EXPECT_EQ(bdv::comunidad_de(*tablas, "nombre:firstone")->name, "Primero");
    EXPECT_FALSE(bdv::comunidad_de(*tablas, "steam:30")) << "a game with store ids only has no record";
}

// The group is still loaded when the column is missing; only its flag falls back to false.
TEST_F(Comunidad, sin_columna_de_trazado_de_rayos_todo_grupo_va_sin_el) {
    cargar(std::string(kBase) + kFpsSinRt + "INSERT INTO fps_groups VALUES('g1', 'GTX', '1080p', 'baja', 0, NULL, 1, 60, 40);");
    auto t = tabla();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].fps.size(), 1u);
    EXPECT_FALSE(t[0].fps[0].ray_tracing);
}

TEST_F(Comunidad, una_fila_ilegible_no_crea_grupo_pero_el_juego_queda) {
    // The count must fit 32 unsigned bits: -1 and 4294967296 fall just outside, while 4294967295
    // is the largest that fits. X'00' is a blob, which SQLite keeps as a blob even in a TEXT
    // column, so it can't be read as a gpu name. Of g2's three rows only 'C' is left, and g1 loses
    // its only row yet keeps its record.
    cargar(std::string(kBase) + kFpsConRt + R"(
        INSERT INTO fps_groups VALUES('g1', 'A', '1080p', 'baja', 0, NULL, -1, 60, 40, 0),
                                     ('g2', 'B', '1080p', 'baja', 0, NULL, 4294967296, 60, 40, 0),
                                     ('g2', 'C', '1080p', 'baja', 0, NULL, 4294967295, 60, 40, 0),
                                     ('g2', X'00', '1080p', 'baja', 0, NULL, 1, 60, 40, 0);)");
    auto t = tabla();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "Primero");
    EXPECT_TRUE(t[0].fps.empty());
    ASSERT_EQ(t[1].fps.size(), 1u);
    EXPECT_EQ(t[1].fps[0].installations, 4294967295u);
}

// Only games and game_memory exist here. The memory figures still load, while the key list is
// expected to be empty, without even a key made from 'Uno'.
TEST_F(Comunidad, una_tabla_que_falta_no_impide_las_demas) {
    cargar(R"(
        CREATE TABLE games(id TEXT, name TEXT, kind TEXT);
        CREATE TABLE game_memory(game_id TEXT, ram_used_gb REAL, vram_used_gb REAL);
        INSERT INTO games VALUES('g1', 'Uno', 'game');
        INSERT INTO game_memory VALUES('g1', 4, 2.5);)");
    auto t = tabla();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].vram_used_gb, 2.5f);
    EXPECT_EQ(t[0].claves, (std::vector<std::string>{}));
}

TEST_F(Comunidad, sin_archivo_la_tabla_queda_ausente) {
    cargar(std::string(kBase) + "INSERT INTO game_memory VALUES('g1', 1, 1);");
    // Proves the record was there first, so its absence after the reload is due to the removed
    // file.
    ASSERT_TRUE(bdv::comunidad_de(*tablas, "steam:10"));
    std::error_code ec;
    fs::remove(datos() / bdv::kArchivoBd, ec);
    bdv::cargar_reglas(*tablas, datos());
    EXPECT_FALSE(bdv::comunidad_de(*tablas, "steam:10"));
    // The reload must leave null, not an empty vector, so this reads the table directly; tabla()
    // would fail on null.
    EXPECT_TRUE(tablas->comunidad.leer([](const auto* t) { return t == nullptr; }));
}
