/*
 * Opens an SQLite file for reading, limits what its schema may do, and steps through prepared
 * statements with typed column reads. abrir_bd checks that the file exists and hands over to
 * abrir_lectura, whose connection then feeds Consulta. Consulta only borrows that connection, so
 * the connection must stay open while the statement is in use. Callers prepare, bind, then call
 * fila before reading columns; SQLite failures show as false or an empty result.
 */
#include "savevyr/bd/base.hpp"

#include <sqlite3.h>

#include <cmath>
#include <system_error>

namespace savevyr::bd_vornelle {

// If a statement is still open, the v2 close puts off the release until that statement is
// finalised.
void CerrarConexion::operator()(sqlite3* c) const { sqlite3_close_v2(c); }

Conexion abrir_lectura(const fs::path& archivo, std::string* error) {
    sqlite3* crudo = nullptr;
    int rc = sqlite3_open_v2(archivo.c_str(), &crudo, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is owned before rc is checked;
    // the error return then still closes it.
    Conexion c(crudo);
    if (rc != SQLITE_OK) {
        if (error) *error = crudo ? sqlite3_errmsg(crudo) : sqlite3_errstr(rc);
        return nullptr;
    }
    // The file comes from outside: its schema must not run code or hide queries behind views,
    // and a crafted file must not be able to corrupt memory through the schema's shadow tables.
    int hecho = 0;
    // The chain stops at the first refused setting, so a connection with only some of the limits
    // is never returned.
    bool ok = sqlite3_db_config(crudo, SQLITE_DBCONFIG_DEFENSIVE, 1, &hecho) == SQLITE_OK &&
              sqlite3_db_config(crudo, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &hecho) == SQLITE_OK &&
              sqlite3_db_config(crudo, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &hecho) == SQLITE_OK &&
              sqlite3_db_config(crudo, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &hecho) == SQLITE_OK &&
              sqlite3_db_config(crudo, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &hecho) == SQLITE_OK;
    if (!ok) {
        if (error) *error = sqlite3_errmsg(crudo);
        return nullptr;
    }
    return c;
}

Conexion abrir_bd(const fs::path& carpeta) {
    fs::path ruta = carpeta / kArchivoBd;
    std::error_code ec;
    if (!fs::exists(fs::status(ruta, ec)) || ec) return nullptr;
    return abrir_lectura(ruta);
}

Consulta::Consulta(sqlite3* bd, std::string_view sql) : bd_(bd) {
    if (!bd_) return;
    if (sqlite3_prepare_v2(bd_, sql.data(), static_cast<int>(sql.size()), &c_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(c_);
        c_ = nullptr;
    }
}

Consulta::~Consulta() { sqlite3_finalize(c_); }

bool Consulta::enlazar(int i, std::string_view texto) {
    if (!c_) return false;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view may die before the first
    // step.
    return sqlite3_bind_text(c_, i, texto.data(), static_cast<int>(texto.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Consulta::fila() {
    if (!c_ || fallo_) return false;
    int rc = sqlite3_step(c_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE is the normal end; any other code sets the flag, and later calls then return
    // false without stepping again.
    if (rc != SQLITE_DONE) fallo_ = true;
    return false;
}

std::string Consulta::error() const { return bd_ ? sqlite3_errmsg(bd_) : "sin base de datos"; }

bool Consulta::es_texto(int i) const { return c_ && sqlite3_column_type(c_, i) == SQLITE_TEXT; }
bool Consulta::es_nulo(int i) const { return !c_ || sqlite3_column_type(c_, i) == SQLITE_NULL; }

std::optional<std::string> Consulta::texto(int i) const {
    if (!es_texto(i)) return std::nullopt;
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(c_, i));
    // The length comes from SQLite, so a text with embedded zero bytes is kept whole.
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(c_, i)));
}

std::optional<std::int64_t> Consulta::entero(int i) const {
    if (!c_) return std::nullopt;
    switch (sqlite3_column_type(c_, i)) {
        case SQLITE_INTEGER: return sqlite3_column_int64(c_, i);
        case SQLITE_FLOAT: {
            double d = sqlite3_column_double(c_, i);
            // 3.0 reads as 3 and 3.5 as nothing. The bounds sit just inside the 64-bit range, so
            // the cast below cannot overflow.
            if (!std::isfinite(d) || d != std::floor(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        default: return std::nullopt;
    }
}

std::optional<double> Consulta::real(int i) const {
    if (!c_) return std::nullopt;
    auto t = sqlite3_column_type(c_, i);
    if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_double(c_, i);
}

std::optional<std::string> version_interna(sqlite3* bd, std::string* error) {
    Consulta c(bd, "SELECT value FROM meta WHERE key = 'version'");
    auto decir = [&](std::string e) {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    if (!c.preparada()) return decir(bd ? sqlite3_errmsg(bd) : "sin base de datos");
    if (!c.fila()) return decir(c.fallo() ? c.error() : "falta la versión en meta");
    auto v = c.texto(0);
    if (!v) return decir("la versión de meta no es texto");
    return v;
}

}  // namespace savevyr::bd_vornelle
