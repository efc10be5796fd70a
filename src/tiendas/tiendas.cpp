/*
 * Holds the decisions the scanners share once a game's raw data is at hand. Paths are compared in
 * normalised form: carpetas_instaladas prepares the folders and dentro_de_carpetas tests a path
 * against them. The library filter decides whether a game stays and records what it drops.
 * Registry texts go through one cleaning step, after which a value made of quotes alone counts as
 * missing. Database rows are checked column by column before they are kept, and a verdict's
 * candidates are reduced to one.
 */
#include "tiendas/tiendas.hpp"

#include <sqlite3.h>

#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace tiendas {

std::vector<std::string> carpetas_instaladas(const std::vector<biblioteca::Juego>& juegos) {
    std::vector<std::string> v;
    for (const auto& j : juegos)
        if (j.instalado && j.carpeta) v.push_back(normalizar_ruta(*j.carpeta));
    return v;
}

// Normalises `ruta` but not `carpetas`: folders passed raw could fail to match on case or slashes,
// so give it the result of carpetas_instaladas.
bool dentro_de_carpetas(std::string_view ruta, const std::vector<std::string>& carpetas) {
    const std::string r = normalizar_ruta(ruta);
    for (const auto& f : carpetas)
        if (nucleo::identidad::dentro_de(r, f, '\\')) return true;
    return false;
}

void to_json(Json& j, const Oculto& o) {
    j = Json{{"id", o.id}, {"nombre", o.nombre}, {"tienda", o.tienda}, {"es_juego", o.es_juego}};
}

void from_json(const Json& j, Oculto& o) {
    nucleo::json::Lector{j}("id", o.id)("nombre", o.nombre)("tienda", o.tienda)("es_juego", o.es_juego).fin();
}

// Despite the name, true means the game stays. The user's mark is tested first, so a marked game
// is dropped without an Oculto even when the database lists it too; `mostrar` overrides the
// database, not a mark.
bool excluido(const biblioteca::Juego& juego, const Exclusion& entrada, Excluidos& salida) {
    bool queda = true;
    if (entrada.marcas.count(juego.id) > 0) {
        queda = false;
    } else if (entrada.no_juego.count(juego.id) > 0 && entrada.mostrar.count(juego.id) == 0) {
        queda = false;
        salida.ocultos.push_back({juego.id, juego.nombre, biblioteca::nombre_tienda(juego.tienda), false});
    }
    // Both kinds of drop reach this line, so a marked game can be listed here while absent from
    // `ocultos`.
    if (!queda && juego.instalado && juego.carpeta) salida.instalados.push_back(juego);
    return queda;
}

std::optional<std::string> limpiar_valor(std::string_view valor) {
    // Nothing is trimmed after the quotes go, so blanks inside them survive: a quoted single space
    // is still a value, while a bare pair of quotes gives nothing.
    std::string_view s = nucleo::texto::recortar(valor);
    while (!s.empty() && s.front() == '"') s.remove_prefix(1);
    while (!s.empty() && s.back() == '"') s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    return std::string(s);
}

plataforma::Clave abrir_clave_registro(plataforma::Raiz raiz, std::string_view subclave) {
    return plataforma::registro()->abrir(raiz, subclave, plataforma::Vista::defecto, plataforma::Acceso::lectura);
}

std::optional<std::string> primer_valor_registro(const plataforma::Clave& clave,
                                                 std::initializer_list<std::string_view> nombres) {
    if (!clave) return std::nullopt;
    for (auto n : nombres) {
        auto t = clave.texto(n);
        if (!t) continue;
        // A value that cleans to nothing does not end the search; the next name is tried.
        if (auto limpio = limpiar_valor(*t)) return limpio;
    }
    return std::nullopt;
}

std::optional<std::string> valor_de_lista(const std::vector<std::pair<std::string, std::string>>& lista,
                                          std::string_view nombre) {
    for (const auto& [n, v] : lista)
        if (n == nombre) return limpiar_valor(v);
    return std::nullopt;
}

namespace {

bool texto_columna(sqlite3_stmt* c, int i, std::string& destino) {
    if (sqlite3_column_type(c, i) != SQLITE_TEXT) return false;
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(c, i));
    // The length is asked after sqlite3_column_text, which may convert the value and change its
    // size. Using it also keeps any text that follows an embedded NUL.
    destino.assign(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(c, i)));
    return true;
}

// NULL is accepted and empties the field; a number or a blob still fails the row.
bool texto_opcional(sqlite3_stmt* c, int i, std::optional<std::string>& destino) {
    if (sqlite3_column_type(c, i) == SQLITE_NULL) {
        destino.reset();
        return true;
    }
    std::string s;
    if (!texto_columna(c, i, s)) return false;
    destino = std::move(s);
    return true;
}

}  // namespace

std::vector<FilaItch> filas_itch(sqlite3_stmt* consulta) {
    std::vector<FilaItch> filas;
    if (!consulta) return filas;
    // An error ends the loop just as the last row does, and the rows read so far are returned. The
    // statement is not finalised here; that stays with the caller.
    while (sqlite3_step(consulta) == SQLITE_ROW) {
        if (sqlite3_column_count(consulta) < 8) continue;
        FilaItch f;
        bool bien = texto_columna(consulta, 0, f.cave) && texto_columna(consulta, 1, f.titulo) &&
                    texto_opcional(consulta, 2, f.portada) && texto_columna(consulta, 3, f.clasificacion) &&
                    texto_opcional(consulta, 4, f.carpeta) && texto_opcional(consulta, 5, f.veredicto) &&
                    texto_opcional(consulta, 7, f.ultima_vez);
        switch (sqlite3_column_type(consulta, 6)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: f.segundos = sqlite3_column_int64(consulta, 6); break;
            default: bien = false;
        }
        if (bien) filas.push_back(std::move(f));
    }
    return filas;
}

std::optional<Json> candidato_windows(const Json& candidatos) {
    if (!candidatos.is_array()) return std::nullopt;
    const Json* elegido = nullptr;
    std::uint64_t profundidad_elegida = 0;
    for (const auto& c : candidatos) {
        if (!c.is_object()) continue;
        auto sabor = c.find("flavor");
        if (sabor == c.end() || !sabor->is_string() || sabor->get_ref<const std::string&>() != "windows") continue;
        // A missing, negative or non-integer depth counts as 99. With depths 3, none and 1 the
        // last one wins, while a lone candidate without a depth is still chosen.
        std::uint64_t profundidad = 99;
        auto d = c.find("depth");
        if (d != c.end() && d->is_number_integer() && (d->is_number_unsigned() || d->get<std::int64_t>() >= 0))
            profundidad = d->get<std::uint64_t>();
        if (!elegido || profundidad < profundidad_elegida) {
            elegido = &c;
            profundidad_elegida = profundidad;
        }
    }
    if (!elegido) return std::nullopt;
    return std::optional<Json>(std::in_place, *elegido);
}

}  // namespace tiendas
