/*
 * Loads the save-location rules from a SQLite database into lookup maps and answers questions
 * about excluded paths and keys. cargar_reglas reads the rows by game id, then files them under
 * the keys a local game can be looked up by: store id, normalised name, or install folder with
 * executable. It fills a local Reglas and puts it in place in one step at the end, so a reader
 * sees the old set or the new one, never a half-filled one. The queries go through t.reglas.leer
 * and must handle the case where no rules are loaded.
 */
#include "savevyr/bd/reglas.hpp"

#include <algorithm>
#include <map>

#include "savevyr/bd/tablas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/comunidad.hpp"
#include "savevyr/bd/marcadores.hpp"

#include "nucleo/datos.hpp"

namespace savevyr::bd_vornelle {

namespace {

using Filas = std::vector<std::pair<std::string, std::string>>;

// Every row as two texts. A row with a column that is not text (NULL included) is skipped
// alone; a statement that does not prepare or fails while stepping gives no rows.
Filas pares(sqlite3* bd, std::string_view sql) {
    // Failure is checked after the loop, and the rows read so far are then thrown away, so callers
    // never work with part of a table.
    Filas r;
    Consulta c(bd, sql);
    while (c.fila()) {
        auto a = c.texto(0);
        auto b = c.texto(1);
        if (a && b) r.emplace_back(std::move(*a), std::move(*b));
    }
    if (!c.preparada() || c.fallo()) return {};
    return r;
}

bool es_recorte(char c, std::string_view extra) { return c == '*' || c == ' ' || c == '\t' || extra.find(c) != std::string_view::npos; }

// Strips wildcards and blanks as well as the given separators, so the two checks below measure
// only what a pattern really names.
std::string_view recortar_con(std::string_view s, std::string_view extra) {
    while (!s.empty() && es_recorte(s.front(), extra)) s.remove_prefix(1);
    while (!s.empty() && es_recorte(s.back(), extra)) s.remove_suffix(1);
    return s;
}

bool carpeta_generica_valida(std::string_view p) {
    if (p.empty() || p.front() != '<') return false;
    auto cierre = p.find('>');
    if (cierre == std::string_view::npos) return false;
    return recortar_con(p.substr(cierre + 1), "/").size() >= 3;
}

// The same check for registry patterns: "HKCU\Software\*" would cover every program's keys and is
// refused, "HKCU\Software\Foo\*" is accepted.
bool registro_generico_valido(std::string_view p) {
    constexpr std::string_view kRaiz = "HKCU\\Software\\";
    if (p.size() < kRaiz.size() || !nucleo::texto::iguales_sin_mayusculas_ascii(p.substr(0, kRaiz.size()), kRaiz))
        return false;
    return recortar_con(p.substr(kRaiz.size()), "\\").size() >= 3;
}

// Appends instead of replacing, because several game ids may share a store key or a normalised
// name and the lists of all of them count.
template <class V>
void agregar(std::unordered_map<std::string, std::vector<V>>& m, const std::string& clave, const std::vector<V>& v) {
    auto& d = m[clave];
    d.insert(d.end(), v.begin(), v.end());
}

void unir(std::unordered_map<std::string, Conjunto>& m, const std::string& clave, const Conjunto& v) {
    m[clave].insert(v.begin(), v.end());
}

// Builds one exclusion from a template and a "kind|value" text. A rule that is not fully
// understood or cannot be expanded here is dropped whole, so it never ends up excluding more than
// its row says.
std::optional<Exclusion> exclusion(const std::string& plantilla, std::string_view tipo_valor,
                                   const bd::MarcadoresRuta& marcadores) {
    // Only the first bar separates, so the value may contain bars of its own.
    auto barra = tipo_valor.find('|');
    if (barra == std::string_view::npos) return std::nullopt;
    std::string_view tipo = tipo_valor.substr(0, barra);
    std::string_view valor = tipo_valor.substr(barra + 1);
    Exclusion e;
    if (tipo == "skip") {
        std::string_view v = nucleo::texto::recortar(valor);
        // A blank or "*" value would skip everything under the pattern.
        if (v.empty() || v == "*") return std::nullopt;
        e.regla = Saltar{nucleo::texto::minusculas(v)};
    } else if (tipo == "only_ext") {
        SoloExtensiones s;
        std::size_t i = 0;
        // Runs of separators give empty pieces, which are dropped. ".sav; dat" is cut at positions
        // 4 and 5 into ".sav", an empty piece and "dat", and yields sav and dat. The last piece
        // ends at the text's length, which puts i past it and stops the loop.
        while (i <= valor.size()) {
            auto fin = valor.find_first_of(",; \t\r\n", i);
            if (fin == std::string_view::npos) fin = valor.size();
            std::string_view pieza = nucleo::texto::recortar(valor.substr(i, fin - i));
            while (!pieza.empty() && pieza.front() == '.') pieza.remove_prefix(1);
            if (!pieza.empty()) s.extensiones.push_back(nucleo::texto::minusculas(pieza));
            i = fin + 1;
        }
        if (s.extensiones.empty()) return std::nullopt;
        e.regla = std::move(s);
    } else {
        return std::nullopt;
    }
    std::string t = plantilla;
    // The search goes on behind the inserted value, so a value that contains the searched text
    // cannot cause an endless loop.
    auto reemplazar = [&](std::string_view de, std::string_view a) {
        for (auto p = t.find(de); p != std::string::npos; p = t.find(de, p + a.size())) t.replace(p, de.size(), a);
    };
    for (const auto& [m, v] : marcadores.pares) {
        if (t.find(m) == std::string::npos) continue;
        // Only a placeholder the template uses matters here. Replacing it with an empty value
        // would turn the rule into a pattern for some other place.
        if (v.empty()) return std::nullopt;
        reemplazar(m, v);
    }
    // These four depend on the game or the account and are unknown at this point, so they become
    // wildcards. A "<" still left after this is an unknown placeholder, and the rule is dropped.
    for (const char* m : {"<base>", "<root>", "<storeUserId>", "<game>"}) reemplazar(m, "*");
    if (t.find('<') != std::string::npos) return std::nullopt;
    e.patron = nucleo::texto::minusculas(bd::normalizar_ruta(t));
    return e;
}

}  // namespace

// Matches the whole text without regard to case. Only "*" is special, and it also crosses "/" and
// "\". The first and last parts are tied to the ends, and those between must follow in order.
bool coincide_patron(std::string_view patron, std::string_view texto) {
    std::string p = nucleo::texto::minusculas(patron);
    std::string t = nucleo::texto::minusculas(texto);
    std::vector<std::string_view> partes;
    // The parts are views into p, so p must stay unchanged until the function returns.
    std::string_view resto = p;
    while (true) {
        auto e = resto.find('*');
        partes.push_back(resto.substr(0, e));
        if (e == std::string_view::npos) break;
        resto.remove_prefix(e + 1);
    }
    if (partes.size() == 1) return p == t;
    std::string_view v = t;
    const auto& primera = partes.front();
    const auto& ultima = partes.back();
    // Keeps the two ends from sharing characters: "ab*ba" needs four, so "aba" does not match
    // although it starts with "ab" and ends with "ba".
    if (v.size() < primera.size() + ultima.size()) return false;
    if (v.substr(0, primera.size()) != primera || v.substr(v.size() - ultima.size()) != ultima) return false;
    std::string_view medio = v.substr(primera.size(), v.size() - primera.size() - ultima.size());
    for (std::size_t k = 1; k + 1 < partes.size(); ++k) {
        // Taking the leftmost place for each part is enough, as it leaves the most text for the
        // parts that follow.
        auto pos = medio.find(partes[k]);
        if (pos == std::string_view::npos) return false;
        medio.remove_prefix(pos + partes[k].size());
    }
    return true;
}

// A pattern covers the key itself and what lies below it, but not a neighbour with a longer name:
// "HKCU\Software\Foo" covers "HKCU\Software\Foo\Bar", not "HKCU\Software\Foobar". Without loaded
// rules nothing is excluded.
bool excluida_generica(const Tablas& t, std::string_view ruta) {
    return t.reglas.leer([&](const Reglas* r) {
        if (!r) return false;
        for (const auto& patron : r->registro_excluido) {
            std::string p = patron;
            while (!p.empty() && p.back() == '\\') p.pop_back();
            if (coincide_patron(p, ruta) || coincide_patron(p + "\\*", ruta)) return true;
        }
        return false;
    });
}

// Compares templates with templates, placeholders unexpanded, so the argument must still begin
// with its placeholder and not with a real path.
bool carpeta_excluida_generica(const Tablas& t, std::string_view plantilla) {
    return t.reglas.leer([&](const Reglas* r) {
        if (!r) return false;
        for (std::string patron : r->carpetas_excluidas) {
            while (!patron.empty() && patron.back() == '/') patron.pop_back();
            if (coincide_patron(patron, plantilla) || coincide_patron(patron + "/*", plantilla)) return true;
        }
        return false;
    });
}

// The entries of no_son must be in lower case, because each key is lowered before the lookup. The
// keys returned keep their own spelling.
std::vector<std::string> claves_no_excluidas(const Tablas& t, const std::set<std::string>& claves,
                                             const std::set<std::string>& no_son) {
    std::vector<std::string> r;
    for (const auto& c : claves) {
        if (no_son.count(nucleo::texto::minusculas(c)) || excluida_generica(t, c)) continue;
        r.push_back(c);
    }
    return r;
}

// No value means that no rules are loaded, which differs from a count of zero.
std::optional<std::uint64_t> juegos_con_rutas(const Tablas& t) {
    return t.reglas.leer([](const Reglas* r) -> std::optional<std::uint64_t> {
        if (!r) return std::nullopt;
        return r->juegos_con_rutas;
    });
}

// If the database does not open, the rules and exclusions already in place stay as they are, and
// the community data is loaded all the same.
void cargar_reglas(Tablas& t, const fs::path& carpeta) {
    if (auto c = abrir_bd(carpeta)) {
        sqlite3* bd = c.get();
        Reglas r;
        // The empty second column is there because pares reads two texts per row and skips rows
        // where either is missing.
        for (auto& [plantilla, _] : pares(bd, "SELECT DISTINCT template, '' FROM save_paths WHERE shared = 1"))
            r.compartidas.push_back(std::move(plantilla));
        for (auto& [p, _] : pares(bd, "SELECT pattern, '' FROM generic_excluded_folders"))
            if (carpeta_generica_valida(p)) r.carpetas_excluidas.push_back(std::move(p));
        for (auto& [p, _] : pares(bd, "SELECT pattern, '' FROM generic_excluded_registry"))
            if (registro_generico_valido(p)) r.registro_excluido.push_back(std::move(p));

        std::unordered_map<std::string, Lista> rutas;
        for (auto& [id, plantilla] : pares(bd, "SELECT game_id, template FROM save_paths"))
            rutas[id].push_back(std::move(plantilla));
        r.juegos_con_rutas = rutas.size();

        // Joins store and id into one key such as "store:123". In SQL a NULL on either side makes
        // the whole text NULL, and pares then skips that row.
        Filas tiendas = pares(bd, "SELECT game_id, store || ':' || store_game_id FROM game_store_ids");
        Filas nombres;
        for (auto& [id, nombre] :
             pares(bd, "SELECT id, name FROM games UNION SELECT game_id, value FROM game_hints WHERE kind = 'name'")) {
            std::string n = normalizar_nombre(nombre);
            // A name that normalises to nothing is left out; otherwise unrelated games would meet
            // under the empty key.
            if (!n.empty()) nombres.emplace_back(std::move(id), std::move(n));
        }

        for (const auto& [id, clave] : tiendas)
            if (auto it = rutas.find(id); it != rutas.end()) agregar(r.rutas_por_tienda, clave, it->second);
        for (const auto& [id, nombre] : nombres)
            if (auto it = rutas.find(id); it != rutas.end()) agregar(r.rutas_por_nombre, nombre, it->second);

        std::unordered_map<std::string, Configuracion> config;
        for (auto& [id, valor] : pares(bd, "SELECT game_id, kind || '|' || template FROM config_paths")) {
            // Split at the first bar, so a template may contain bars itself.
            auto barra = valor.find('|');
            if (barra == std::string::npos) continue;
            config[id].emplace_back(valor.substr(0, barra), valor.substr(barra + 1));
        }
        for (const auto& [id, clave] : tiendas)
            if (auto it = config.find(id); it != config.end()) agregar(r.config_por_tienda, clave, it->second);
        for (const auto& [id, nombre] : nombres)
            if (auto it = config.find(id); it != config.end()) agregar(r.config_por_nombre, nombre, it->second);

        std::unordered_map<std::string, Conjunto> rechazadas;
        for (auto& [id, hash] : pares(bd, "SELECT game_id, hash FROM rejected_save_paths"))
            rechazadas[id].insert(std::move(hash));
        for (const auto& [id, clave] : tiendas)
            if (auto it = rechazadas.find(id); it != rechazadas.end()) unir(r.rechazadas_por_tienda, clave, it->second);
        for (const auto& [id, nombre] : nombres)
            if (auto it = rechazadas.find(id); it != rechazadas.end()) unir(r.rechazadas_por_nombre, nombre, it->second);

        // The exclusions are expanded for this machine and take effect at once.
        const bd::MarcadoresRuta marcadores = bd::marcadores_ruta();
        std::vector<Exclusion> exclusiones;
        for (const auto& [plantilla, tipo_valor] : pares(bd, "SELECT template, kind || '|' || value FROM save_exclusions"))
            if (auto e = exclusion(plantilla, tipo_valor, marcadores)) exclusiones.push_back(std::move(*e));
        // Replaced even when the new list is empty, so rules removed from the database stop
        // applying.
        t.exclusiones.reemplazar(std::move(exclusiones));

        std::unordered_map<std::string, std::vector<const std::string*>> tiendas_de, nombres_de;
        for (const auto& [id, clave] : tiendas) tiendas_de[id].push_back(&clave);
        for (const auto& [id, nombre] : nombres) nombres_de[id].push_back(&nombre);
        // An ordered map, so games are visited by ascending id and lists merged under one install
        // key come out in the same order on each load.
        std::map<std::string, Conjunto> pistas;
        for (auto& [id, pista] : pares(bd, "SELECT game_id, kind || ':' || normalized FROM game_hints WHERE kind != 'name'"))
            pistas[id].insert(std::move(pista));
        for (const auto& [id, suyas] : pistas) {
            if (auto it = rutas.find(id); it != rutas.end()) {
                std::vector<std::string> carpetas, ejecutables;
                for (const auto& p : suyas) {
                    // The offsets 12 and 9 are the lengths of the prefixes, colon included, and
                    // must change together with them.
                    if (p.rfind("install_dir:", 0) == 0) carpetas.push_back(p.substr(12));
                    else if (p.rfind("main_exe:", 0) == 0) ejecutables.push_back(p.substr(9));
                }
                // A set has no order of its own; the keys are built in a fixed one.
                std::sort(carpetas.begin(), carpetas.end());
                std::sort(ejecutables.begin(), ejecutables.end());
                // Every folder is paired with every executable: two folders and one executable
                // give two "folder|executable" keys. A game with only one of the two kinds gets no
                // key here.
                for (const auto& d : carpetas)
                    for (const auto& e : ejecutables) agregar(r.rutas_por_instalacion, d + "|" + e, it->second);
            }
            if (auto it = tiendas_de.find(id); it != tiendas_de.end())
                for (const std::string* clave : it->second) unir(r.pistas_por_tienda, *clave, suyas);
            if (auto it = nombres_de.find(id); it != nombres_de.end())
                for (const std::string* nombre : it->second) unir(r.pistas_por_nombre, *nombre, suyas);
        }
        // The database is closed before the new rules are put in place; r holds its own copies of
        // the texts and needs nothing from it.
        c.reset();
        t.reglas.reemplazar(std::move(r));
    }
    cargar_comunidad(t, nucleo::carpeta_datos());
}

}  // namespace savevyr::bd_vornelle
