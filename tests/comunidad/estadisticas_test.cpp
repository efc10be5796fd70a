// The community's hardware statistics read from a fixture rules database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "apoyo/temporal.hpp"
#include "comunidad/estadisticas.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;

// A rules database with the three tables the statistics read, filled by `sql`.
void base(const fs::path& carpeta, const std::string& sql) {
    // The file is created in the given folder, so call this once per folder: a second run would
    // stop at the first CREATE TABLE.
    sqlite3* bd = nullptr;
    // A failed ASSERT leaves this helper only; the test that called it carries on.
    ASSERT_EQ(sqlite3_open((carpeta / "VornelleKestrun.db").string().c_str(), &bd), SQLITE_OK);
    // The value columns have no declared type, so SQLite keeps each value as it was written: '40'
    // stays text and 40 stays an integer. The tests rely on this to store values of the wrong
    // kind.
    const std::string todo =
        "CREATE TABLE hardware_stats(category, value, installations, percent, position);"
        "CREATE TABLE hardware_rows(data, position);"
        "CREATE TABLE meta(key TEXT PRIMARY KEY, value);" + sql;
    char* error = nullptr;
    // Execution stops at the first statement that fails, and the message is printed with the
    // failure.
    EXPECT_EQ(sqlite3_exec(bd, todo.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // Freeing a null pointer does nothing, so the successful path needs no check.
    sqlite3_free(error);
    sqlite3_close(bd);
}

class Estadisticas : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with its own
    // folder and no database.
    apoyo::CarpetaTemporal carpeta;
    Json leer() { return comunidad::estadisticas_hw(carpeta.ruta()); }
};

TEST_F(Estadisticas, sin_base_sin_carpeta_o_sin_categorias_no_hay_datos) {
    const Json sin = Json{{"estado", "sin_datos"}};
    // Three stages lead to the same answer: no folder at all, a folder without a database, and a
    // database without one usable category.
    EXPECT_EQ(comunidad::estadisticas_hw(std::nullopt), sin);
    EXPECT_EQ(leer(), sin);
    // Rows and meta are filled in on purpose: they do not make up for missing categories.
    base(carpeta.ruta(),
         "INSERT INTO hardware_rows VALUES('[1]', 1);"
         "INSERT INTO meta VALUES('hw_installations', '40');"
         "INSERT INTO hardware_stats VALUES('gpu', 'X', NULL, 1, 1);");  // its one row does not convert
    EXPECT_EQ(leer(), sin);
}

TEST_F(Estadisticas, categorias_en_orden_filas_y_meta) {
    // Rows are inserted out of order so that sorting by position shows: RX 6600 must come before
    // RTX 4070. The categories differ in case and stay separate, with "GPU" ahead of "cpu" and
    // "gpu".
    base(carpeta.ruta(),
         "INSERT INTO hardware_stats VALUES('gpu', 'RTX 4070', 30, 60.5, 2);"
         "INSERT INTO hardware_stats VALUES('cpu', 'Ryzen 7', 12, 25, 1);"
         "INSERT INTO hardware_stats VALUES('gpu', 'RX 6600', 20, 39.5, 1);"
         "INSERT INTO hardware_stats VALUES('GPU', 'mayúsculas', 1, 'mucho', 1);"  // text percent: left out
         "INSERT INTO hardware_stats VALUES('GPU', 'otra', 1, 1e999, 2);"          // infinity: null
         "INSERT INTO hardware_stats VALUES('cpu', 'negativo', -3, 1, 2);"          // no count below zero
         "INSERT INTO hardware_rows VALUES('{\"b\":1,\"a\":2}', 2);"
         "INSERT INTO hardware_rows VALUES('no es json', 3);"
         "INSERT INTO hardware_rows VALUES('[3, \"x\"]', 1);"
         "INSERT INTO hardware_rows VALUES('null', 4);"
         "INSERT INTO hardware_rows VALUES(7, 5);"  // not text
         "INSERT INTO meta VALUES('hw_columns', '[\"GPU\", \"CPU\"]  ');"
         "INSERT INTO meta VALUES('hw_installations', '+40');"
         "INSERT INTO meta VALUES('hw_days', '-5');"
         "INSERT INTO meta VALUES('generated_at', '2026-12-01T10:20:30Z');");
    // The percentage 25 was stored as an integer and is written as 25.0. Among the rows, the text
    // that is not JSON and the number 7 are skipped, but a JSON null is kept as a row. The date is
    // cut to its first ten characters, and nothing in the database sets the permissions.
    EXPECT_EQ(nucleo::json::escribir(leer()),
              R"({"estado":"ok","datos":{"equipos":40,"dias":-5,"actualizado":"2026-12-01",)"
              R"("categorias":{"GPU":[{"valor":"otra","equipos":1,"porcentaje":null}],)"
              R"("cpu":[{"valor":"Ryzen 7","equipos":12,"porcentaje":25.0}],)"
              R"("gpu":[{"valor":"RX 6600","equipos":20,"porcentaje":39.5},{"valor":"RTX 4070","equipos":30,"porcentaje":60.5}]},)"
              R"("columnas":["GPU","CPU"],"filas":[[3,"x"],{"b":1,"a":2},null],)"
              R"("permisos":{"hardware":true,"perifericos":true,"sistema":true,"juegos":true}}})");
}

TEST_F(Estadisticas, meta_ausente_o_mala_da_los_valores_por_defecto) {
    // The one valid category is needed for "datos" to exist. Every meta value is wrong in its own
    // way: a column that is not text, a number of the wrong storage type, a leading space and a
    // date that is too short.
    base(carpeta.ruta(),
         "INSERT INTO hardware_stats VALUES('ram', '16 GB', 5, 50.0, 1);"
         "INSERT INTO meta VALUES('hw_columns', '[\"a\", 1]');"
         "INSERT INTO meta VALUES('hw_installations', 40);"  // an integer, not text
         "INSERT INTO meta VALUES('hw_days', ' 30');"
         "INSERT INTO meta VALUES('generated_at', '2026-12');");
    const Json d = leer()["datos"];
    EXPECT_EQ(d["equipos"], 0);
    // A bad number of days falls back to 180, while a bad number of installations falls back to 0.
    EXPECT_EQ(d["dias"], 180);
    EXPECT_EQ(d["actualizado"], "");
    // One bad element empties the whole list; "a" is not kept.
    EXPECT_EQ(d["columnas"], Json::array());
    EXPECT_EQ(d["filas"], Json::array());
}

TEST(LectoresMeta, enteros_fechas_y_columnas) {
    struct Caso {
        const char* texto;
        std::optional<std::int64_t> valor;
    };
    // One sign is allowed and spaces are not, not even at the end. The last values step over the
    // 64-bit limits: a number one past the maximum gives nothing instead of being clamped or
    // wrapped.
    const Caso enteros[] = {{"30", 30}, {"+30", 30}, {"-5", -5}, {"", {}}, {"+", {}}, {" 30", {}}, {"30 ", {}},
                            {"3.5", {}}, {"++3", {}}, {"9223372036854775807", INT64_MAX},
                            {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", {}}, {"99999999999999999999", {}}};
    for (const auto& c : enteros) EXPECT_EQ(comunidad::entero_decimal(c.texto), c.valor) << c.texto;
    EXPECT_EQ(comunidad::fecha_de("2026-12-01"), "2026-12-01");
    EXPECT_EQ(comunidad::fecha_de("2026-12-01 10:00"), "2026-12-01");
    // Nine bytes come before the two-byte character, so a cut after ten would split it and the
    // date is refused. In the next line the character starts right after the cut, so the date
    // stands.
    EXPECT_EQ(comunidad::fecha_de("2026-12-0\xC3\xA9"), "");  // byte 10 inside a character
    EXPECT_EQ(comunidad::fecha_de("2026-12-01\xC3\xA9"), "2026-12-01");
    // Spaces and line breaks around the list are accepted, but other text after it makes the whole
    // value invalid.
    EXPECT_EQ(comunidad::columnas_de("[\"a\"] x"), Json::array());
    EXPECT_EQ(comunidad::columnas_de("{\"a\":1}"), Json::array());
    EXPECT_EQ(comunidad::columnas_de(" [\"a\",\"b\"] \n"), Json::parse(R"(["a","b"])"));
}

}  // namespace
