/*
 * Builds the hardware statistics the page draws from the local database. The categories decide the
 * outcome: without a single valid row the answer is "sin_datos", whereas missing columns, rows or
 * totals fall back to empty or default values. The small parsers at the top turn stored text into
 * numbers, dates and column lists, and give an empty result for text they can't use.
 */
#include "comunidad/estadisticas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "nucleo/json.hpp"
#include "savevyr/bd/base.hpp"

namespace comunidad {

namespace bd = savevyr::bd_vornelle;

// Takes an optional sign and then digits only: "+7" gives 7, while "", "-" and "12a" give nothing.
// A number that doesn't fit in 64 bits gives nothing either.
std::optional<std::int64_t> entero_decimal(std::string_view t) {
    bool negativo = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    // Accumulated as a negative number so that the lowest value parses too.
    std::int64_t v = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        const int d = c - '0';
        // Checked before multiplying, as signed overflow is undefined. With v at
        // -922337203685477580, a digit 8 still fits and gives exactly the minimum, while a 9 is
        // refused.
        if (v < (kMin + d) / 10) return std::nullopt;
        v = v * 10 - d;
    }
    if (!negativo) {
        // The minimum has no positive counterpart, so negating it would overflow.
        if (v == kMin) return std::nullopt;
        return -v;
    }
    return v;
}

// Keeps the first 10 bytes, the date part of a timestamp that starts with year, month and day. The
// text is not checked to be a date; shorter text gives "".
std::string fecha_de(std::string_view t) {
    if (t.size() < 10) return "";
    // Byte 10 must not continue a multi-byte character.
    if (t.size() > 10 && (static_cast<unsigned char>(t[10]) & 0xC0) == 0x80) return "";
    return std::string(t.substr(0, 10));
}

// All or nothing: a single element that is not a string empties the whole list, so the names never
// shift against their columns.
Json columnas_de(std::string_view t) {
    auto v = nucleo::json::analizar(t);
    if (!v || !v->is_array()) return Json::array();
    for (const auto& e : *v)
        if (!e.is_string()) return Json::array();
    return std::move(*v);
}

namespace {

// A query that can't be prepared, a missing key and a null value all come back as nothing, so
// callers need a single fallback.
std::optional<std::string> meta(sqlite3* c, std::string_view clave) {
    bd::Consulta q(c, "SELECT value FROM meta WHERE key = ?1");
    if (!q.preparada() || !q.enlazar(1, clave) || !q.fila()) return std::nullopt;
    return q.texto(0);
}

Json permisos() {
    Json p = Json::object();
    for (const char* s : {"hardware", "perifericos", "sistema", "juegos"}) p[s] = true;
    return p;
}

Json sin_datos() { return Json{{"estado", "sin_datos"}}; }

}  // namespace

Json estadisticas_hw(const std::optional<std::filesystem::path>& carpeta) {
    if (!carpeta) return sin_datos();
    bd::Conexion c = bd::abrir_bd(*carpeta);
    if (!c) return sin_datos();

    // Categories keep the order of their first row; the query sorts them by name.
    std::vector<std::pair<std::string, Json>> categorias;
    {
        bd::Consulta q(c.get(), "SELECT category, value, installations, percent FROM hardware_stats ORDER BY category, position");
        // The limit counts rows read, including those left out below, so it also bounds the work
        // on a table full of malformed rows.
        for (std::size_t n = 0; n < kFilasEstadisticas && q.fila(); ++n) {
            auto categoria = q.texto(0);
            auto valor = q.texto(1);
            auto equipos = q.entero(2);
            auto porcentaje = q.real(3);
            // A count below zero is no count: the row is left out with the malformed ones.
            if (!categoria || !valor || !equipos || *equipos < 0 || !porcentaje) continue;
            Json e = Json::object();
            e["valor"] = std::move(*valor);
            e["equipos"] = *equipos;
            // JSON has no infinity or NaN, so such a percentage is sent as null and the row stays.
            e["porcentaje"] = std::isfinite(*porcentaje) ? Json(*porcentaje) : Json(nullptr);
            if (categorias.empty() || categorias.back().first != *categoria) {
                // Sorted rows bring each category once; a search guards a collation that does not.
                auto it = std::find_if(categorias.begin(), categorias.end(), [&](const auto& p) { return p.first == *categoria; });
                if (it == categorias.end()) {
                    categorias.emplace_back(*categoria, Json::array());
                } else {
                    it->second.push_back(std::move(e));
                    continue;
                }
            }
            categorias.back().second.push_back(std::move(e));
        }
    }
    // Checked before the rest is read, since the other tables alone don't make an answer.
    if (categorias.empty()) return sin_datos();

    Json columnas = Json::array();
    if (auto t = meta(c.get(), "hw_columns")) columnas = columnas_de(*t);

    Json filas = Json::array();
    {
        bd::Consulta q(c.get(), "SELECT data FROM hardware_rows ORDER BY position");
        for (std::size_t n = 0; n < kFilasEstadisticas && q.fila(); ++n) {
            auto t = q.texto(0);
            if (!t) continue;
            // A row that is null or can't be parsed is skipped without affecting the others.
            auto v = nucleo::json::analizar(*t);
            if (v) filas.push_back(std::move(*v));
        }
    }

    std::int64_t equipos = 0;
    if (auto t = meta(c.get(), "hw_installations"))
        if (auto v = entero_decimal(*t)) equipos = *v;
    // The default holds when the key is missing or its text is not a whole number: "90" gives 90,
    // "90d" leaves 180.
    std::int64_t dias = 180;
    if (auto t = meta(c.get(), "hw_days"))
        if (auto v = entero_decimal(*t)) dias = *v;
    std::string actualizado;
    if (auto t = meta(c.get(), "generated_at")) actualizado = fecha_de(*t);

    Json cats = Json::object();
    for (auto& [nombre, entradas] : categorias) cats[nombre] = std::move(entradas);
    Json datos = Json::object();
    datos["equipos"] = equipos;
    datos["dias"] = dias;
    datos["actualizado"] = std::move(actualizado);
    datos["categorias"] = std::move(cats);
    datos["columnas"] = std::move(columnas);
    datos["filas"] = std::move(filas);
    datos["permisos"] = permisos();
    // The queries above have gone out of scope by now, so none outlives the connection.
    c.reset();
    Json r = Json::object();
    r["estado"] = "ok";
    r["datos"] = std::move(datos);
    return r;
}

}  // namespace comunidad
