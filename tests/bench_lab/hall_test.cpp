/*
 * Checks how the hall's answer is built from two sources, the SQLite database in the data folder
 * and a live copy behind CopiaDelHall. Tests write the database over a direct connection, set what
 * the fake copy returns, and compare the JSON that leer_hall gives; version_meta, leer_filas and
 * aplicar_copia are also called alone. The expected answers fix the precedence: over a complete
 * database the copy wins only when its generado is later as text, and with no database it can fill
 * the answer by itself. The database has to be written before respuesta() is called.
 */
#include "bench/lab/hall.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace bench::comunidad {
namespace {

namespace fs = std::filesystem;
namespace json = nucleo::json;

// The published database as the test writes it.
class BdPublicada {
public:
    // sqlite3_open creates a missing file but not a missing folder, so the parent folder must
    // exist; ruta_bd() sees to that for the usual path.
    explicit BdPublicada(const fs::path& ruta) {
        EXPECT_EQ(sqlite3_open(ruta.c_str(), &bd_), SQLITE_OK);
    }
    ~BdPublicada() { sqlite3_close(bd_); }
    // One call may hold several statements split by semicolons; sqlite3_exec stops at the first
    // that fails. The error text is allocated by SQLite, so sqlite3_free releases it, and a null
    // pointer there does nothing.
    void sql(const std::string& texto) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(bd_, texto.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    // The handle is only lent: it is valid while this object lives, and the destructor closes it.
    sqlite3* get() const { return bd_; }

private:
    sqlite3* bd_ = nullptr;
};

// Stands in for the live copy. An empty valor means there is no copy, and lecturas lets a test
// prove whether the copy was asked at all, which the answer alone cannot show.
class CopiaFija final : public CopiaDelHall {
public:
    std::optional<Json> valor;
    int lecturas = 0;
    std::optional<Json> leer() override {
        ++lecturas;
        return valor;
    }
};

class HallFama : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    CopiaFija copia;

    // The folder is made here because neither SQLite nor ofstream creates one. The path is
    // dereferenced, so carpeta_datos() must have a value.
    fs::path ruta_bd() {
        fs::create_directories(*nucleo::carpeta_datos());
        return *nucleo::carpeta_datos() / "VornelleKestrun.db";
    }
    // A database with the hall: meta, two benchmark rows and one lab row.
    void publicar(const std::string& generado = "2024-05-01T00:00:00Z") {
        // Beto at position 2 goes in before Ana at position 1, so an answer in the right order
        // must come from sorting on position and not from insertion order. generado is pasted into
        // the SQL and so must hold no single quote. The connection closes on return, before the
        // hall is read.
        BdPublicada bd(ruta_bd());
        bd.sql("CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
               "INSERT INTO meta VALUES('bench_cpu_version','4'),('bench_gpu_version','2'),('lab_version','+3'),"
               "('generated_at','" + generado + "');"
               "CREATE TABLE bench_runs(position INTEGER, nickname TEXT, score REAL);"
               "INSERT INTO bench_runs VALUES(2,'Beto',900.5),(1,'Ana',1000.0);"
               "CREATE TABLE lab_runs(position INTEGER, nickname TEXT);"
               "INSERT INTO lab_runs VALUES(1,'Cris');");
    }
    Json respuesta() { return Json(leer_hall(copia)); }
};

// A version counts only when stored as text made of digits after at most one plus sign, and when
// it fits 32 bits: 4294967295 passes and 4294967296 does not. The number 7 and the blob X'37',
// whose one byte is the digit 7, are refused for their storage class.
TEST_F(HallFama, version_de_meta) {
    struct Caso {
        const char* valor;  // SQL literal
        std::optional<std::uint32_t> esperado;
    };
    const Caso casos[] = {
        {"'+7'", 7u},        {"'7'", 7u},   {"'7 '", std::nullopt},  {"' 7'", std::nullopt},
        {"'-7'", std::nullopt}, {"7", std::nullopt}, {"7.0", std::nullopt}, {"''", std::nullopt},
        {"'+'", std::nullopt},  {"'4294967295'", 4294967295u}, {"'4294967296'", std::nullopt},
        {"'++7'", std::nullopt}, {"NULL", std::nullopt}, {"X'37'", std::nullopt},
    };
    BdPublicada bd(ruta_bd());
    // value has no declared type, so SQLite converts nothing and each literal keeps its own class;
    // a TEXT column would turn 7 into '7' and hide that case.
    bd.sql("CREATE TABLE meta(key TEXT, value)");
    for (const auto& c : casos) {
        // This table has no primary key, so without the DELETE the rows of earlier cases would
        // pile up.
        bd.sql("DELETE FROM meta; INSERT INTO meta VALUES('bench_cpu_version'," + std::string(c.valor) + ")");
        EXPECT_EQ(version_meta(bd.get(), Version::cpu), c.esperado) << c.valor;
        EXPECT_EQ(version_meta(bd.get(), Version::gpu), std::nullopt) << "another key: no row";
    }
    // A database with no meta table gives the same empty result as a missing row.
    BdPublicada sin_meta(m.raiz() / "vacia.db");
    EXPECT_EQ(version_meta(sin_meta.get(), Version::lab), std::nullopt);
}

TEST_F(HallFama, filas_a_json_por_clase_de_columna) {
    BdPublicada bd(ruta_bd());
    bd.sql("CREATE TABLE bench_runs(position INTEGER, t, n)");
    struct Caso {
        const char* valor;  // SQL literal of column t
        const char* esperado;
    };
    // Text becomes JSON only when it starts with a bracket or brace and parses whole; a leading
    // space, '{x' or trailing text leaves it a string. 9e999 overflows to infinity, which JSON
    // cannot write, so it becomes null. In the last two cases the invalid byte FF turns into the
    // replacement character EF BF BD, and the array still parses after that.
    const Caso casos[] = {
        {"'[1,2]'", "[1,2]"},
        {"' [1,2]'", R"(" [1,2]")"},
        {"'{x'", R"("{x")"},
        {"'{\"a\":{\"b\":null}}'", R"({"a":{"b":null}})"},
        {"'7'", R"("7")"},
        {"''", R"("")"},
        {"'[1,2] x'", R"("[1,2] x")"},
        {"9e999", "null"},
        {"-9e999", "null"},
        {"-42", "-42"},
        {"2.5", "2.5"},
        {"X'00FF'", "null"},
        {"NULL", "null"},
        {"CAST(X'41FF42' AS TEXT)", "\"A\xEF\xBF\xBD" "B\""},
        {"CAST(X'5B22FF225D' AS TEXT)", "[\"\xEF\xBF\xBD\"]"},
    };
    int posicion = 0;
    // Positions run from 1 in table order, so row i of the result belongs to casos[i].
    for (const auto& c : casos)
        bd.sql("INSERT INTO bench_runs VALUES(" + std::to_string(++posicion) + ", " + c.valor + ", 1)");
    const Json filas = leer_filas(bd.get(), Lista::bench);
    // A fatal check, since the loop below indexes the rows by case.
    ASSERT_EQ(filas.size(), std::size(casos));
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        EXPECT_EQ(json::escribir(filas[i]["t"]), casos[i].esperado) << casos[i].valor;
        EXPECT_EQ(json::escribir(filas[i]), "{\"position\":" + std::to_string(i + 1) + ",\"t\":" +
                                                 casos[i].esperado + ",\"n\":1}")
            << "one member per column, in column order";
    }
    EXPECT_EQ(leer_filas(bd.get(), Lista::lab), Json::array()) << "a failed query is an empty list";
}

TEST_F(HallFama, con_base_publicada_siete_miembros_en_orden) {
    publicar();
    const Json j = respuesta();
    // Comparing the whole text pins the order of the members as well as their values, and shows
    // that a REAL column keeps its decimal: 1000.0, not 1000.
    EXPECT_EQ(json::escribir(j),
              R"({"ve":true,"hay":true,"version_cpu":4,"version_gpu":2,)"
              R"("filas":[{"position":1,"nickname":"Ana","score":1000.0},{"position":2,"nickname":"Beto","score":900.5}],)"
              R"("lab":[{"position":1,"nickname":"Cris"}],"version_lab":3})");
    EXPECT_EQ(copia.lecturas, 1);
}

TEST_F(HallFama, sin_base_ni_copia) {
    const Json j = respuesta();
    EXPECT_EQ(json::escribir(j),
              R"({"ve":true,"hay":false,"version_cpu":null,"version_gpu":null,"filas":[],"lab":[],"version_lab":null})");
    // Two empty lists do not count as a hall, so hay stays false; the single lab row set next is
    // enough to turn it true.
    copia.valor = Json{{"generado", "2024"}, {"filas", Json::array()}, {"lab", Json::array()}};
    EXPECT_EQ(respuesta()["hay"], false) << "an empty live copy";
    copia.valor = Json{{"generado", "2024"}, {"lab", Json::array({{{"a", 1}}})}, {"version_lab", 5}};
    const Json con_copia = respuesta();
    EXPECT_EQ(con_copia["hay"], true);
    EXPECT_EQ(con_copia["version_lab"], 5);
    EXPECT_EQ(con_copia["ve"], true);
}

TEST_F(HallFama, base_antigua_sin_tablas_del_hall) {
    {
        BdPublicada bd(ruta_bd());
        bd.sql("CREATE TABLE meta(key TEXT, value); INSERT INTO meta VALUES('bench_cpu_version','4')");
    }
    // The year 9999 would win any comparison of dates, so the 4 and the empty list below can only
    // mean that the copy was left out. The block above closes its connection before the read.
    copia.valor = Json{{"generado", "9999"}, {"filas", Json::array({1})}};
    const Json j = respuesta();
    EXPECT_EQ(j["hay"], false);
    EXPECT_EQ(j["version_cpu"], 4);
    EXPECT_EQ(j["filas"], Json::array());
    EXPECT_EQ(copia.lecturas, 0) << "the live copy is not consulted";
}

TEST_F(HallFama, base_que_no_es_sqlite) {
    // The file exists but is no database; the call must still return a plain answer with hay
    // false.
    std::ofstream(ruta_bd()) << "esto no es una base de datos";
    const Json j = respuesta();
    EXPECT_EQ(j["ve"], true);
    EXPECT_EQ(j["hay"], false);
}

TEST_F(HallFama, la_copia_en_directo_gana_solo_si_es_mas_nueva) {
    publicar("2024-05-01T00:00:00Z");
    const Json filas_copia = Json::array({{{"nickname", "Nuevo"}}});
    struct Caso {
        const char* nombre;
        Json copia;
        bool gana;
    };
    // Dates are compared as text, so "2024-05-01" sorts before "2024-05-01T00:00:00Z" because it
    // is a prefix of it, and a tie keeps the database. A generado that is missing or is a number
    // never wins. A winning copy replaces just the members it carries, so lab and version_gpu keep
    // the database's values.
    const Caso casos[] = {
        {"más nueva", {{"generado", "2024-05-02T00:00:00Z"}, {"filas", filas_copia}, {"version_cpu", 9}}, true},
        {"igual", {{"generado", "2024-05-01T00:00:00Z"}, {"filas", filas_copia}, {"version_cpu", 9}}, false},
        {"prefijo, más corta", {{"generado", "2024-05-01"}, {"filas", filas_copia}, {"version_cpu", 9}}, false},
        {"más vieja", {{"generado", "2024-04-30T00:00:00Z"}, {"filas", filas_copia}, {"version_cpu", 9}}, false},
        {"sin generado", {{"filas", filas_copia}, {"version_cpu", 9}}, false},
        {"generado no es texto", {{"generado", 20250101}, {"filas", filas_copia}, {"version_cpu", 9}}, false},
        {"no es un objeto", Json::array({1, 2}), false},
    };
    for (const auto& c : casos) {
        copia.valor = c.copia;
        const Json j = respuesta();
        EXPECT_EQ(j["version_cpu"], c.gana ? 9 : 4) << c.nombre;
        EXPECT_EQ(j["filas"][0]["nickname"], c.gana ? "Nuevo" : "Ana") << c.nombre;
        EXPECT_EQ(j["lab"][0]["nickname"], "Cris") << c.nombre << ": a list the copy lacks stays";
        EXPECT_EQ(j["version_gpu"], 2) << c.nombre;
    }
}

TEST_F(HallFama, versiones_de_la_copia_solo_enteras_sin_signo) {
    struct Caso {
        Json valor;
        Json esperado;
    };
    // The date "b" sorts after "a", so the copy wins in every case and only the type of the
    // version decides. An expected 2 means the starting value was kept: 7.0 is refused for being a
    // floating number, 4294967296 for passing 32 bits, while 0 is a valid version.
    for (const auto& c : {Caso{-1, 2}, Caso{2.5, 2}, Caso{7.0, 2}, Caso{"7", 2}, Caso{nullptr, 2}, Caso{0, 0},
                          Caso{4294967296ull, 2}, Caso{4294967295ull, 4294967295ull}}) {
        bench::comunidad::Hall h;
        h.version_gpu = 2;
        aplicar_copia(Json{{"generado", "b"}, {"version_gpu", c.valor}, {"filas", "no"}}, "a", h);
        EXPECT_EQ(Json(h)["version_gpu"], c.esperado) << c.valor;
        EXPECT_EQ(h.filas, Json::array()) << "a list of another type leaves the answer's";
    }
}

}  // namespace
}  // namespace bench::comunidad
