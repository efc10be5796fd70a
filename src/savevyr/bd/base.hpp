#pragma once
// The rules database file as every reader opens it: read-only, defensive, with no triggers or
// views, one connection per unit of work on one thread. Statements are prepared with bound
// parameters only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace savevyr::bd_vornelle {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoBd = "VornelleKestrun.db";

struct CerrarConexion {
    void operator()(sqlite3* c) const;
};
using Conexion = std::unique_ptr<sqlite3, CerrarConexion>;

// Opens a database file for reading only; nothing (and the reason in `error`) when it cannot.
Conexion abrir_lectura(const fs::path& archivo, std::string* error = nullptr);

// "VornelleKestrun.db" of `carpeta`; nothing when the file is missing or cannot be opened.
Conexion abrir_bd(const fs::path& carpeta);

// One prepared statement. A statement that did not prepare yields no rows.
class Consulta {
public:
    Consulta(sqlite3* bd, std::string_view sql);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    bool preparada() const { return c_ != nullptr; }
    // The statement itself, for readers that take every column as it comes (null when not prepared).
    sqlite3_stmt* sentencia() const { return c_; }
    // Binds a text to parameter `i` (from 1).
    bool enlazar(int i, std::string_view texto);
    // Next row: true while there is one. A step error ends the rows and is remembered.
    bool fila();
    bool fallo() const { return fallo_; }
    std::string error() const;

    bool es_texto(int i) const;
    bool es_nulo(int i) const;
    // Column `i` as text: only a text value counts.
    std::optional<std::string> texto(int i) const;
    // An integer value, or a real one that holds a whole number in range.
    std::optional<std::int64_t> entero(int i) const;
    // A real or integer value.
    std::optional<double> real(int i) const;

private:
    sqlite3* bd_;
    sqlite3_stmt* c_ = nullptr;
    bool fallo_ = false;
};

// The value of meta 'version' read as text; nothing (and the reason in `error`) when the file is
// not a database, has no meta table or no such text row.
std::optional<std::string> version_interna(sqlite3* bd, std::string* error = nullptr);

}  // namespace savevyr::bd_vornelle
