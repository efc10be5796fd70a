/*
 * Builds the hall answer from two sources: leer_hall opens the local database, reads versions and
 * both lists into a Hall, and then lets the live copy overwrite them when its date is later. The
 * merge has to come last, because the reads from the database assign the same fields. Each row
 * becomes a JSON object through fila_a_objeto, with embedded JSON text expanded. Missing or
 * unreadable values end up as absent versions, nulls or empty lists rather than errors.
 */
#include "bench/lab/hall.hpp"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "nucleo/datos.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/base.hpp"

namespace bench::comunidad {

namespace {

namespace json = nucleo::json;

constexpr std::string_view kSqlVersion = "SELECT value FROM meta WHERE key = ?1";
// Only prepared by leer_hall and never stepped, so an existing table with no rows still counts as
// a hall.
constexpr std::string_view kSqlHayHall = "SELECT 1 FROM bench_runs LIMIT 1";
constexpr std::string_view kSqlFilasBench = "SELECT * FROM bench_runs ORDER BY position";
constexpr std::string_view kSqlFilasLab = "SELECT * FROM lab_runs ORDER BY position";
constexpr std::string_view kSqlFecha = "SELECT value FROM meta WHERE key = 'generated_at'";

using savevyr::bd_vornelle::Consulta;

std::string_view clave_de(Version v) {
    switch (v) {
        case Version::cpu: return "bench_cpu_version";
        case Version::gpu: return "bench_gpu_version";
        case Version::lab: return "lab_version";
    }
    return "";
}

// The text is requested before its length: sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then counts the converted UTF-8. The bytes are copied because SQLite's
// pointer does not outlive the next step.
std::string texto_columna(sqlite3_stmt* s, int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    const int n = sqlite3_column_bytes(s, i);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

// "+7" gives 7, while "-7", "7 " and "++7" fail the digit check. "4294967295" still fits;
// "4294967296" makes from_chars report a range error, so there is no version.
std::optional<std::uint32_t> leer_version(std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint32_t v = 0;
    auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || fin != t.data() + t.size()) return std::nullopt;
    return v;
}

std::optional<std::uint32_t> version_de_copia(const Json& j) {
    // A whole number that fits; 7.0 is a float and -1 has a sign, whatever they would convert to.
    if (!j.is_number_integer() || (!j.is_number_unsigned() && j.get<std::int64_t>() < 0)) return std::nullopt;
    const auto v = j.get<std::uint64_t>();
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

std::string fecha_de_bd(sqlite3* bd) {
    Consulta c(bd, kSqlFecha);
    if (!c.fila()) return {};
    return c.texto(0).value_or("");
}

}  // namespace

void to_json(Json& j, const Hall& h) {
    j = Json::object();
    json::anadir_nueva(j, "ve", h.ve);
    json::anadir_nueva(j, "hay", h.hay);
    json::anadir_nueva(j, "version_cpu", h.version_cpu);
    json::anadir_nueva(j, "version_gpu", h.version_gpu);
    json::anadir_nueva(j, "filas", h.filas);
    json::anadir_nueva(j, "lab", h.lab);
    json::anadir_nueva(j, "version_lab", h.version_lab);
}

std::optional<std::uint32_t> version_meta(sqlite3* bd, Version v) {
    Consulta c(bd, kSqlVersion);
    if (!c.enlazar(1, clave_de(v)) || !c.fila()) return std::nullopt;
    auto texto = c.texto(0);
    if (!texto) return std::nullopt;
    return leer_version(*texto);
}

Json texto_de_columna(std::string_view texto) {
    // Invalid UTF-8 is replaced first, so both the parser and the plain text result work on the
    // repaired string.
    std::string t = nucleo::utf8::con_sustitucion(texto);
    // Only objects and arrays are expanded: a stored "42" stays a string, and so does "[abc",
    // which does not parse.
    if (!t.empty() && (t.front() == '{' || t.front() == '[')) {
        if (auto j = json::analizar(t)) return std::move(*j);
    }
    return t;
}

Json fila_a_objeto(const std::vector<std::string>& columnas, sqlite3_stmt* fila) {
    Json j = Json::object();
    json::Indice miembros(j);
    for (int i = 0; i < static_cast<int>(columnas.size()); ++i) {
        // Starts as null, so nulls, blobs and non-finite numbers, which JSON cannot express, still
        // get a member and the row keeps its columns.
        Json v = nullptr;
        switch (sqlite3_column_type(fila, i)) {
            case SQLITE_INTEGER: v = static_cast<std::int64_t>(sqlite3_column_int64(fila, i)); break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(fila, i);
                if (std::isfinite(d)) v = d;
                break;
            }
            case SQLITE_TEXT: v = texto_de_columna(texto_columna(fila, i)); break;
            default: break;  // null and blob
        }
        miembros[columnas[static_cast<std::size_t>(i)]] = std::move(v);
    }
    return j;
}

Json leer_filas(sqlite3* bd, Lista l) {
    Json filas = Json::array();
    Consulta c(bd, l == Lista::bench ? kSqlFilasBench : kSqlFilasLab);
    // A table that is missing for one list gives an empty array here without affecting the other
    // list.
    if (!c.preparada()) return filas;
    std::vector<std::string> columnas;
    const int n = sqlite3_column_count(c.sentencia());
    for (int i = 0; i < n; ++i) {
        const char* nombre = sqlite3_column_name(c.sentencia(), i);
        columnas.push_back(nucleo::utf8::con_sustitucion(nombre ? nombre : ""));
    }
    while (c.fila()) filas.push_back(fila_a_objeto(columnas, c.sentencia()));
    return filas;
}

// The comparison is strict, so equal dates keep the database's data. After that each field is
// replaced on its own: a newer copy with a valid `filas` but no `lab` array changes the first list
// and keeps the database's second one.
void aplicar_copia(const Json& copia, std::string_view fecha_bd, Hall& h) {
    if (!copia.is_object()) return;
    auto gen = copia.find("generado");
    if (gen == copia.end() || !gen->is_string()) return;
    // Both dates are the same ISO form, so byte order is time order.
    if (!(gen->get_ref<const std::string&>() > fecha_bd)) return;
    const auto version = [&](const char* clave, std::optional<std::uint32_t>& destino) {
        if (auto it = copia.find(clave); it != copia.end())
            if (auto v = version_de_copia(*it)) destino = v;
    };
    version("version_cpu", h.version_cpu);
    version("version_gpu", h.version_gpu);
    version("version_lab", h.version_lab);
    if (auto it = copia.find("filas"); it != copia.end() && it->is_array()) h.filas = *it;
    if (auto it = copia.find("lab"); it != copia.end() && it->is_array()) h.lab = *it;
}

void mezclar_hall_directo(CopiaDelHall& copia, sqlite3* bd, Hall& h) {
    auto directo = copia.leer();
    if (!directo) return;
    // Without a database the date is empty, and a copy with any non-empty `generado` sorts after
    // it.
    aplicar_copia(*directo, bd ? fecha_de_bd(bd) : std::string(), h);
}

Hall leer_hall(CopiaDelHall& copia) {
    Hall h;
    auto carpeta = nucleo::carpeta_datos();
    savevyr::bd_vornelle::Conexion bd = carpeta ? savevyr::bd_vornelle::abrir_bd(*carpeta) : nullptr;
    if (!bd) {
        mezclar_hall_directo(copia, nullptr, h);
        // With no tables to look for, `hay` depends on whether the live copy brought rows.
        h.hay = !h.filas.empty() || !h.lab.empty();
        return h;
    }
    h.version_cpu = version_meta(bd.get(), Version::cpu);
    h.version_gpu = version_meta(bd.get(), Version::gpu);
    h.version_lab = version_meta(bd.get(), Version::lab);
    // An older database has no hall: prepared only to learn whether the table exists.
    if (!Consulta(bd.get(), kSqlHayHall).preparada()) return h;
    h.hay = true;
    h.filas = leer_filas(bd.get(), Lista::bench);
    h.lab = leer_filas(bd.get(), Lista::lab);
    mezclar_hall_directo(copia, bd.get(), h);
    return h;
}

}  // namespace bench::comunidad
