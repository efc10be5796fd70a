/*
 * Keeps what was learned about each game's folders, settings files and registry keys as JSON, and
 * decides which of those entries count. Loading and saving convert the whole record, while the
 * queries read the context's copy in memory and hold its lock until they return. Paths are stored
 * as text, in some collections as learned and in others in lower case, so each lookup must use the
 * matching form. Text becomes a path only through ruta_aprendida, and the queries return just the
 * places that exist now, sorted.
 */
#include "savevyr/bd/aprendido.hpp"

#include <algorithm>
#include <stdexcept>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/reglas.hpp"

namespace savevyr::bd {

namespace {

[[noreturn]] void mal(const std::string& que) { throw std::runtime_error(que); }

// Sorting makes equal data produce the same text, whatever order the set is walked in.
std::vector<std::string> ordenado(const ConjuntoTextos& s) {
    std::vector<std::string> v(s.begin(), s.end());
    std::sort(v.begin(), v.end());
    return v;
}

// A missing key leaves the set as it was. A value that is not a list, or an element that is not
// text, throws and so fails the whole load.
void leer_conjunto(const Json& j, const char* clave, ConjuntoTextos& destino) {
    auto it = j.find(clave);
    if (it == j.end()) return;
    if (!it->is_array()) mal(std::string(clave) + " no es una lista");
    for (const auto& v : *it) destino.insert(v.get<std::string>());
}

// Accepts 0 to 4294967295. Negative numbers, fractions and other types are refused before the
// conversion, which would otherwise change their value silently.
std::uint32_t u32(const Json& v) {
    if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0))
        mal("número no válido");
    auto n = v.get<std::uint64_t>();
    if (n > 0xFFFFFFFFull) mal("número fuera de rango");
    return static_cast<std::uint32_t>(n);
}

void leer_listas(const Json& j, const char* clave, std::unordered_map<std::string, std::vector<std::string>>& m) {
    auto it = j.find(clave);
    if (it == j.end()) return;
    if (!it->is_object()) mal(std::string(clave) + " no es un objeto");
    for (const auto& [k, v] : it->items()) {
        if (!v.is_array()) mal("lista no válida");
        // Creates the entry even for an empty list, so the key survives being read and written
        // again.
        auto& d = m[k];
        for (const auto& t : v) d.push_back(t.get<std::string>());
    }
}

// The last component of a path text, "/" and "\" both separating.
std::string_view ultimo(std::string_view p) {
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
    auto i = p.find_last_of("/\\");
    return i == std::string_view::npos ? p : p.substr(i + 1);
}

std::vector<fs::path> ordenar(std::vector<fs::path> v) {
    std::stable_sort(v.begin(), v.end());
    return v;
}

bool carpeta_existente(const fs::path& p) { return plataforma::archivos::es_carpeta(p); }

// The entries of a JSON object, to append keys known to be distinct (they come from a map). The
// object's own insertion looks for an existing key first, a linear search that made writing a
// record of many folders quadratic.
Json::object_t::Container& entradas(Json& objeto, std::size_t cuantas) {
    // Goes beneath the ordered object to the vector it is built on. Nothing checks for repeats or
    // sorts here, so callers must append distinct keys in order, and finish before moving
    // `objeto`.
    auto& v = static_cast<Json::object_t::Container&>(objeto.get_ref<Json::object_t&>());
    v.reserve(cuantas);
    return v;
}

// A map's entries in the order of their keys, without copying them.
template <class Mapa>
std::vector<const typename Mapa::value_type*> por_clave(const Mapa& m) {
    // Holds pointers into the map, which must not change while the result is in use.
    std::vector<const typename Mapa::value_type*> v;
    v.reserve(m.size());
    for (const auto& e : m) v.push_back(&e);
    std::sort(v.begin(), v.end(), [](const auto* x, const auto* y) { return x->first < y->first; });
    return v;
}

}  // namespace

void to_json(Json& j, const DatosJuego& d) {
    j = Json::object();
    j["sesiones"] = d.sesiones;
    std::vector<std::pair<const std::string*, std::uint32_t>> c;
    c.reserve(d.carpetas.size());
    for (const auto& [k, v] : d.carpetas) c.emplace_back(&k, v);
    // Compares the texts behind the pointers; comparing the pointers themselves would order by
    // memory address.
    std::sort(c.begin(), c.end(), [](const auto& x, const auto& y) { return *x.first < *y.first; });
    Json carpetas = Json::object();
    auto& o = entradas(carpetas, c.size());
    for (const auto& [k, v] : c) o.emplace_back(*k, v);
    j["carpetas"] = std::move(carpetas);
    j["con_partida"] = ordenado(d.con_partida);
    j["no_son"] = ordenado(d.no_son);
    j["por_proceso"] = ordenado(d.por_proceso);
    j["solo_config"] = ordenado(d.solo_config);
    j["archivos_config"] = ordenado(d.archivos_config);
    j["claves"] = ordenado(d.claves);
}

void to_json(Json& j, const Aprendido& a) {
    j = Json::object();
    Json juegos = Json::object();
    auto& o = entradas(juegos, a.juegos.size());
    for (const auto* e : por_clave(a.juegos)) o.emplace_back(e->first, e->second);
    j["juegos"] = std::move(juegos);
    for (const auto* nombre : {"duenos", "ruido"}) {
        const auto& m = std::string_view(nombre) == "duenos" ? a.duenos : a.ruido;
        Json listas = Json::object();
        auto& l = entradas(listas, m.size());
        for (const auto* e : por_clave(m)) l.emplace_back(e->first, e->second);
        j[nombre] = std::move(listas);
    }
}

// Absent fields keep the values `d` already has, so a record that lacks some of them still loads.
void from_json(const Json& j, DatosJuego& d) {
    if (!j.is_object()) mal("juego no válido");
    if (auto it = j.find("sesiones"); it != j.end()) d.sesiones = u32(*it);
    if (auto it = j.find("carpetas"); it != j.end()) {
        if (!it->is_object()) mal("carpetas no es un objeto");
        for (const auto& [k, v] : it->items()) d.carpetas[k] = u32(v);
    }
    leer_conjunto(j, "con_partida", d.con_partida);
    leer_conjunto(j, "no_son", d.no_son);
    leer_conjunto(j, "por_proceso", d.por_proceso);
    leer_conjunto(j, "solo_config", d.solo_config);
    leer_conjunto(j, "archivos_config", d.archivos_config);
    leer_conjunto(j, "claves", d.claves);
}

void from_json(const Json& j, Aprendido& a) {
    if (!j.is_object()) mal("no es un objeto");
    if (auto it = j.find("juegos"); it != j.end()) {
        if (!it->is_object()) mal("juegos no es un objeto");
        // One malformed game throws out of the loop, so the record is loaded whole or not at all.
        for (const auto& [k, v] : it->items()) v.get_to(a.juegos[k]);
    }
    leer_listas(j, "duenos", a.duenos);
    leer_listas(j, "ruido", a.ruido);
}

Aprendido leer_aprendido(const fs::path& ruta) {
    auto r = nucleo::cargar_con<Aprendido>(
        ruta,
        [](const Json& j) -> nucleo::Resultado<Aprendido> {
            // The readers above report bad data by throwing; here that becomes a failed result
            // carrying the message.
            try {
                return j.get<Aprendido>();
            } catch (const std::exception& e) {
                return nucleo::fallo(e.what());
            }
        },
        nucleo::SiDanado::apartar);
    return std::move(r.valor);
}

// Takes no lock, so the caller must keep `a` from changing meanwhile. Without a path nothing is
// written, and a failed write is only logged.
void guardar_aprendido(Contexto& c, const Aprendido& a) {
    auto ruta = c.ruta_aprendido();
    if (!ruta) return;
    Json j = a;
    if (auto r = nucleo::escribir_atomico(*ruta, nucleo::json::escribir(j)); !r)
        nucleo::diag("savevyr", "{} no se pudo escribir: {}", ruta->string(), r.mensaje());
}

std::optional<fs::path> ruta_aprendida(std::string_view texto) {
    if (texto.empty() || !nucleo::utf8::es_valido(texto)) return std::nullopt;
    std::size_t i = 0;
    // Checks each component between separators of either kind: "C:/a/../b" is refused, "C:/a..b"
    // is not. At the end of the text `i` becomes size + 1, which ends the loop.
    while (i <= texto.size()) {
        auto fin = texto.find_first_of("/\\", i);
        if (fin == std::string_view::npos) fin = texto.size();
        auto c = texto.substr(i, fin - i);
        if (c == "." || c == "..") return std::nullopt;
        i = fin + 1;
    }
    auto r = plataforma::archivos::ruta_de_texto(texto);
    if (!r || !r->is_absolute()) return std::nullopt;
    return *r;
}

// Keeps a learned folder if its name resembles the game's or the game's process was traced to it.
// Without either, it needs a recorded save or frequent changes, and must not be noise. Shared,
// rejected and settings-only folders are dropped before any of that.
std::vector<fs::path> ubicaciones_aprendidas(Contexto& c, const biblioteca::Juego& juego) {
    const auto variantes = nombre_normalizado(juego);
    auto g = c.bloquear_aprendido();
    const Aprendido& a = g.datos;
    auto it = a.juegos.find(juego.id);
    if (it == a.juegos.end()) return {};
    const DatosJuego& d = it->second;
    std::vector<fs::path> r;
    for (const auto& [p, n] : d.carpetas) {
        const std::string l = nucleo::texto::minusculas(p);
        // A folder owned by two or more games cannot be credited to one of them.
        if (auto o = a.duenos.find(l); o != a.duenos.end() && o->second.size() >= 2) continue;
        const std::string nombre_min = nucleo::texto::minusculas(ultimo(p));
        if (es_carpeta_ruido_exacta(nombre_min)) continue;
        // The two sets use different forms: no_son is searched in lower case, solo_config with the
        // text as learned.
        if (d.no_son.count(l) || d.solo_config.count(p)) continue;

        const std::string corto = bd_vornelle::normalizar_nombre(ultimo(p));
        bool por_nombre = false;
        // Either name may contain the other: "forest" matches "darkforest" and the reverse. Names
        // under four characters are left out on both sides, since they turn up inside unrelated
        // words.
        if (largo_caracteres(corto) >= 4)
            for (const auto& v : variantes)
                if (largo_caracteres(v) >= 4 && (v.find(corto) != std::string::npos || corto.find(v) != std::string::npos))
                    por_nombre = true;
        const bool rastreada = d.por_proceso.count(p) > 0;
        if (!por_nombre && !rastreada) {
            const bool guardada = d.con_partida.count(p) > 0;
            // Needs at least three sessions and half of the total: 3 of 6 passes, 3 of 7 does not.
            // The 2ull widens the product so that doubling a 32-bit count cannot wrap.
            const bool frecuente = n >= 3 && 2ull * n >= d.sesiones;
            auto ru = a.ruido.find(l);
            const bool ruidosa = ru != a.ruido.end() && ru->second.size() >= 2;
            if (!(guardada || frecuente) || ruidosa) continue;
        }
        auto ruta = ruta_aprendida(p);
        if (ruta && carpeta_existente(*ruta)) r.push_back(*ruta);
    }
    return ordenar(std::move(r));
}

// Returns the folders learned to hold only settings, the ones ubicaciones_aprendidas leaves out,
// minus those rejected for this game or owned by several.
std::vector<fs::path> filtrar_con_aprendido(Contexto& c, std::string_view id) {
    auto g = c.bloquear_aprendido();
    const Aprendido& a = g.datos;
    auto it = a.juegos.find(std::string(id));
    if (it == a.juegos.end()) return {};
    std::vector<fs::path> r;
    for (const auto& p : it->second.solo_config) {
        const std::string l = nucleo::texto::minusculas(p);
        if (it->second.no_son.count(l)) continue;
        if (auto o = a.duenos.find(l); o != a.duenos.end() && o->second.size() >= 2) continue;
        auto ruta = ruta_aprendida(p);
        if (ruta && carpeta_existente(*ruta)) r.push_back(*ruta);
    }
    return ordenar(std::move(r));
}

std::vector<fs::path> archivos_config_aprendidos(Contexto& c, std::string_view id) {
    auto g = c.bloquear_aprendido();
    auto it = g.datos.juegos.find(std::string(id));
    if (it == g.datos.juegos.end()) return {};
    std::vector<fs::path> r;
    for (const auto& p : it->second.archivos_config) {
        auto ruta = ruta_aprendida(p);
        // A path that is not a file at the moment is only left out of the answer; the learned
        // entry stays and counts again if the file returns.
        if (ruta && plataforma::archivos::es_archivo(*ruta) && !plataforma::archivos::es_carpeta(*ruta)) r.push_back(*ruta);
    }
    return ordenar(std::move(r));
}

}  // namespace savevyr::bd
