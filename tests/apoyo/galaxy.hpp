/*
 * Builds a SQLite file holding the tables a test needs and fills it row by row. The constructor
 * creates the schema and the piece types; the row helpers then go through `insertar` or `sql` on
 * the one open connection. `cerrar` ends that connection, so it comes after the last insertion;
 * otherwise the destructor does it.
 */
#pragma once
// A GOG Galaxy database written by a test, with the tables and columns the reader uses.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace apoyo {

class Galaxy {
public:
    explicit Galaxy(const std::filesystem::path& ruta) : bd_(nullptr, &sqlite3_close) {
        // SQLite creates the database file but not its parent folders.
        std::filesystem::create_directories(ruta.parent_path());
        sqlite3* b = nullptr;
        EXPECT_EQ(sqlite3_open(ruta.c_str(), &b), SQLITE_OK);
        // sqlite3_open normally yields a handle even when it fails, and that handle must be closed
        // too, so ownership is taken whatever the result.
        bd_.reset(b);
        sql("CREATE TABLE GamePieceTypes (id INTEGER PRIMARY KEY, type TEXT);"
            "CREATE TABLE GameTimes (releaseKey TEXT, minutesInGame INTEGER);"
            "CREATE TABLE LastPlayedDates (gameReleaseKey TEXT, lastPlayedDate TEXT);"
            "CREATE TABLE LibraryReleases (releaseKey TEXT);"
            "CREATE TABLE GamePieces (releaseKey TEXT, gamePieceTypeId INTEGER, value TEXT);"
            "INSERT INTO GamePieceTypes VALUES (1, 'title'), (2, 'originalTitle'), (3, 'originalImages');");
    }
    void sql(const std::string& s) { ASSERT_EQ(sqlite3_exec(bd_.get(), s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << s; }
    // One value per column, in table order; nullopt becomes NULL. Three values produce "VALUES
    // (?,?,?)", and binding them lets quotes in JSON text pass unescaped. The table name cannot be
    // bound, so it is joined to the text.
    void insertar(const char* tabla, std::vector<std::optional<std::string>> valores) {
        std::string s = std::string("INSERT INTO ") + tabla + " VALUES (";
        for (std::size_t i = 0; i < valores.size(); ++i) s += std::string(i ? "," : "") + "?";
        s += ")";
        sqlite3_stmt* c = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(bd_.get(), s.c_str(), -1, &c, nullptr), SQLITE_OK);
        for (std::size_t i = 0; i < valores.size(); ++i) {
            // Parameters count from 1, hence i + 1.
            if (valores[i]) sqlite3_bind_text(c, static_cast<int>(i + 1), valores[i]->c_str(), -1, SQLITE_TRANSIENT);
            else sqlite3_bind_null(c, static_cast<int>(i + 1));
        }
        EXPECT_EQ(sqlite3_step(c), SQLITE_DONE);
        // sqlite3_close refuses to close while a statement is still open.
        sqlite3_finalize(c);
    }
    // A game of the library: its release key ("gog_100", "psn_4") and title piece (JSON text).
    void juego(const std::string& clave, const std::string& titulo, std::string imagenes = "") {
        insertar("LibraryReleases", {clave});
        // "1" is the title type and "3" below the images type; the INTEGER column converts the
        // bound text to a number.
        insertar("GamePieces", {clave, "1", titulo});
        if (!imagenes.empty()) insertar("GamePieces", {clave, "3", imagenes});
    }
    void minutos(const std::string& clave, long long m) { sql("INSERT INTO GameTimes VALUES ('" + clave + "', " + std::to_string(m) + ")"); }
    void fecha(const std::string& clave, const std::string& f) { insertar("LastPlayedDates", {clave, f}); }
    void cerrar() { bd_.reset(); }

private:
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> bd_;
};

// A title piece as Galaxy stores it.
inline std::string titulo_galaxy(const std::string& t) { return "{\"title\": \"" + t + "\"}"; }

}  // namespace apoyo
