// The marks' side the contributions read: the record a mark becomes, the public database's
// agreement asked with the key bound, and the sent marks saved.
#include "biblioteca/juegos/clasificados.hpp"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "savevyr/bd/base.hpp"

namespace {

namespace fs = std::filesystem;
using clasificados::Marca;

// Calls that pass only the flag share the store id "1", whatever key they are listed under.
Marca marca(bool es_juego, std::string id_tienda = "1") { return Marca{es_juego, "Juego", "steam", std::move(id_tienda), false}; }

void crear_bd(const fs::path& archivo, const char* sql) {
    sqlite3* bd = nullptr;
    // ASSERT leaves only this helper, so the calling test goes on. The SQL below uses EXPECT
    // instead, which lets a failed statement still reach the close.
    ASSERT_EQ(sqlite3_open(archivo.c_str(), &bd), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(bd, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(bd);
}

}  // namespace

TEST(Clasificados, registro_de_una_marca_y_la_que_no_tiene_id_de_tienda) {
    EXPECT_EQ(nucleo::json::escribir(*clasificados::registro_marca(marca(true))),
              R"({"juego":"Juego","launcher":"steam","id_tienda":"1","en_bd":false,"estado":"marcado_juego"})");
    EXPECT_EQ((*clasificados::registro_marca(marca(false)))["estado"], "marcado_no_juego");
    // An empty store id gives no record at all, even for a mark that says game.
    EXPECT_FALSE(clasificados::registro_marca(marca(true, "")));
}

TEST(Clasificados, la_base_publica_dice_si_ya_lo_sabe) {
    apoyo::CarpetaTemporal datos;
    // The key decides the lookup, not the mark's own id: all five marks carry store id "1".
    // Against the rows below, steam:1 agrees (game, game), steam:2 does not (game, not_game),
    // steam:3 agrees (not a game, not_game) and steam:9 has no row.
    const std::vector<std::pair<std::string, Marca>> marcas = {
        {"steam:1", marca(true)},  {"steam:2", marca(true)},  {"steam:3", marca(false)},
        {"steam:9", marca(false)}, {"steam:1' OR '1'='1", marca(true)},
    };
    EXPECT_TRUE(clasificados::acordadas(datos.ruta(), marcas).empty()) << "no database";
    crear_bd(datos / savevyr::bd_vornelle::kArchivoBd, R"(
        CREATE TABLE games(id TEXT, name TEXT, kind TEXT, normalized_name TEXT);
        CREATE TABLE game_store_ids(game_id TEXT, store TEXT, store_game_id TEXT);
        INSERT INTO games VALUES('a', 'A', 'game', 'a'), ('b', 'B', 'not_game', 'b'), ('c', 'C', 'not_game', 'c');
        INSERT INTO game_store_ids VALUES('a', 'steam', '1'), ('b', 'steam', '2'), ('c', 'steam', '3');)");
    // A key is a value of the query, never part of its text.
    EXPECT_EQ(clasificados::acordadas(datos.ruta(), marcas), (std::vector<std::string>{"steam:1", "steam:3"}));
    EXPECT_TRUE(clasificados::acordadas(std::nullopt, marcas).empty());
}

TEST(Clasificados, marcar_enviadas_guarda_y_salta_lo_que_no_esta) {
    apoyo::CarpetaTemporal datos;
    clasificados::Copia copia;
    {
        // The inner block ends the life of what bloquear returned before marcar_enviadas works on
        // the same copy.
        auto g = clasificados::bloquear(copia, datos.ruta());
        (*g)->marcas = {{"steam:1", marca(true)}, {"steam:2", marca(false)}};
    }
    // steam:7 has no mark and is passed over, while steam:2 beside it is still marked.
    clasificados::marcar_enviadas(copia, datos.ruta(), {"steam:2", "steam:7"});
    const auto sin = clasificados::sin_enviar(copia, datos.ruta());
    ASSERT_EQ(sin.size(), 1u);
    EXPECT_EQ(sin[0].first, "steam:1");
    // Read from the file and not from the copy in memory, which shows that the change was saved.
    EXPECT_EQ(clasificados::leer(datos / clasificados::kArchivo).marcas.at("steam:2").enviada, true);
}
