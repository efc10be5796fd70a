/*
 * Converts library records to and from JSON, saves and loads them, and fills the shared map of
 * games. There are two ways of writing: the field tables behind to_json, and direct text writers
 * for large listings, which have to produce identical text. Loading goes through the tables, puts
 * each launcher back into its game and sorts by name. Readers of the library take the map first
 * and fall back to the saved file while the map is empty.
 */
#include "biblioteca/biblioteca.hpp"

#include <algorithm>
#include <array>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/procesos.hpp"

namespace biblioteca {

namespace {

using nucleo::json::ErrorJson;

// Indexed by the enum's value, so the order has to be that of `Tienda`: steam is 1 and kNombres[1]
// is "steam". A new store needs its name at the same position and kNumTiendas raised with it; a
// missing name would leave a null pointer that the name lookup then compares.
constexpr std::array<const char*, kNumTiendas> kNombres = {
    "emuvyr", "steam",    "epic",        "gog",      "ubisoft",  "ea",        "battlenet", "rockstar",
    "amazon", "xbox",     "itch",        "sinlauncher", "sueltos", "manual",  "playstation", "nintendo",
    "riot",   "humble",   "hoyoplay",    "wargaming", "ankama",  "gameforge", "lutris",
};

using nucleo::json::exigir_claves;

std::string texto_de_ruta(const fs::path& p) { return p.string(); }

// Looks at the path's stored bytes, before any conversion or replacement.
bool ruta_es_texto(const fs::path& p) { return nucleo::utf8::es_valido(p.native()); }

}  // namespace

const char* nombre_tienda(Tienda t) {
    auto i = static_cast<std::size_t>(t);
    // A value outside the table, possible through a cast, gets the same name that unknown names
    // map to.
    return i < kNombres.size() ? kNombres[i] : "sinlauncher";
}

Tienda tienda_de_nombre(std::string_view nombre) {
    for (std::size_t i = 0; i < kNombres.size(); ++i)
        if (nombre == kNombres[i]) return static_cast<Tienda>(i);
    return Tienda::sinlauncher;
}

void to_json(Json& j, Tienda t) { j = nombre_tienda(t); }

// An unrecognised store name is accepted and becomes sinlauncher, unlike an unrecognised launcher
// key, which throws.
void from_json(const Json& j, Tienda& t) {
    std::string s;
    nucleo::json::leer_estricto(j, s);
    t = tienda_de_nombre(s);
}

// The variant is written as an object whose single key names the alternative. escribir_lanzador
// writes the same shape by hand, so a key added, renamed or moved here has to change there too.
void to_json(Json& j, const Lanzador& l) {
    if (auto e = std::get_if<Enlace>(&l)) {
        j = Json::object();
        j["Enlace"] = e->texto;
        return;
    }
    const auto& x = std::get<Ejecutable>(l);
    Json cuerpo = Json::object();
    cuerpo["ruta"] = texto_de_ruta(x.ruta);
    cuerpo["carpeta"] = texto_de_ruta(x.carpeta);
    cuerpo["argumentos"] = x.argumentos;
    j = Json::object();
    j["Ejecutable"] = std::move(cuerpo);
}

void from_json(const Json& j, Lanzador& l) {
    // The single key selects the alternative, so an empty object or one with two keys is ambiguous
    // and refused.
    if (!j.is_object() || j.size() != 1) throw ErrorJson("expected a launcher with one variant");
    auto it = j.begin();
    if (it.key() == "Enlace") {
        Enlace e;
        nucleo::json::leer_estricto(it.value(), e.texto);
        l = std::move(e);
    } else if (it.key() == "Ejecutable") {
        const Json& c = it.value();
        exigir_claves(c, {"ruta", "carpeta", "argumentos"});
        // Paths travel as plain text, so they are read into strings first and turned into paths
        // once all the fields have been read.
        std::string ruta, carpeta;
        Ejecutable x;
        nucleo::json::Lector{c}("ruta", ruta)("carpeta", carpeta)("argumentos", x.argumentos).fin();
        x.ruta = ruta;
        x.carpeta = carpeta;
        l = std::move(x);
    } else {
        throw ErrorJson(fmt::format("unknown launcher \"{}\"", it.key()));
    }
}

namespace {

using nucleo::json::campo;
using nucleo::json::campo_si_no_es_defecto;
using nucleo::json::requerido;

// The array form of a game reaches at least its last required field, "instalado". The package
// and the GOG client are left out when there is none.
constexpr std::array kCamposJuego{
    campo<&Juego::id>("id", requerido),
    campo<&Juego::tienda, &nombre_tienda>("tienda", requerido),
    campo<&Juego::id_tienda>("id_tienda", requerido),
    campo<&Juego::nombre>("nombre", requerido),
    campo<&Juego::carpeta>("carpeta"),
    campo<&Juego::tamano>("tamano"),
    campo<&Juego::ultima_vez>("ultima_vez"),
    campo<&Juego::minutos_tienda>("minutos_tienda"),
    campo<&Juego::portada>("portada"),
    campo<&Juego::fondo>("fondo"),
    campo<&Juego::instalado>("instalado", requerido),
    campo_si_no_es_defecto<&Juego::paquete>("paquete"),
    campo_si_no_es_defecto<&Juego::cliente_gog>("cliente_gog"),
};

// The launcher sits beside the game here because the game's own field table has no entry for it.
// escribir_textos_biblioteca writes these two keys by hand in this order.
constexpr std::array kCamposGuardado{
    campo<&Guardado::juego>("juego", requerido),
    campo<&Guardado::lanzador>("lanzador", requerido),
};

}  // namespace

void to_json(Json& j, const Juego& g) { nucleo::json::escribir_campos(j, g, kCamposJuego); }

// Read into a fresh record: what the value does not give is the default, not what `g` held.
void from_json(const Json& j, Juego& g) {
    Juego r;
    nucleo::json::leer_campos(j, r, kCamposJuego);
    g = std::move(r);
}

void to_json(Json& j, const Guardado& g) { nucleo::json::escribir_campos(j, g, kCamposGuardado); }

void from_json(const Json& j, Guardado& g) {
    Guardado r;
    nucleo::json::leer_campos(j, r, kCamposGuardado);
    g = std::move(r);
}

namespace {

// Writes the comma before the key, so it suits every field except an object's first;
// escribir_juego writes "id" together with the opening brace for that reason.
void campo(std::string& out, std::string_view clave) {
    out += ',';
    nucleo::json::anadir_texto(out, clave);
    out += ':';
}

// An absent value still takes its place as null; fields that are to be left out are tested by the
// caller before their key is written.
void opcional(std::string& out, const std::optional<std::string>& v) {
    if (v) nucleo::json::anadir_texto(out, *v);
    else out += "null";
}

void opcional(std::string& out, const std::optional<std::uint64_t>& v) {
    if (v) out += std::to_string(*v);
    else out += "null";
}

}  // namespace

// The same text as writing to_json's value: a test holds the two together.
void escribir_juego(std::string& out, const Juego& g) {
    // Keys follow the order of kCamposJuego, and a new field has to be added in both places.
    out += "{\"id\":";
    nucleo::json::anadir_texto(out, g.id);
    campo(out, "tienda");
    nucleo::json::anadir_texto(out, nombre_tienda(g.tienda));
    campo(out, "id_tienda");
    nucleo::json::anadir_texto(out, g.id_tienda);
    campo(out, "nombre");
    nucleo::json::anadir_texto(out, g.nombre);
    campo(out, "carpeta");
    opcional(out, g.carpeta);
    campo(out, "tamano");
    opcional(out, g.tamano);
    campo(out, "ultima_vez");
    opcional(out, g.ultima_vez);
    campo(out, "minutos_tienda");
    opcional(out, g.minutos_tienda);
    campo(out, "portada");
    opcional(out, g.portada);
    campo(out, "fondo");
    opcional(out, g.fondo);
    campo(out, "instalado");
    out += g.instalado ? "true" : "false";
    // Unlike the optionals above, this one and the next lose their key as well when absent, as
    // campo_si_no_es_defecto does in the table.
    if (g.paquete) {
        campo(out, "paquete");
        nucleo::json::anadir_texto(out, *g.paquete);
    }
    if (g.cliente_gog) {
        campo(out, "cliente_gog");
        nucleo::json::anadir_texto(out, *g.cliente_gog);
    }
    out += '}';
}

namespace {

// An empty list gives "[]", as a launcher without arguments needs.
void escribir_lista_textos(std::string& out, const std::vector<std::string>& textos) {
    out += '[';
    for (std::size_t i = 0; i < textos.size(); ++i) {
        if (i) out += ',';
        nucleo::json::anadir_texto(out, textos[i]);
    }
    out += ']';
}

// The same text as writing to_json's value of the launcher, without building that value.
void escribir_lanzador(std::string& out, const Lanzador& l) {
    if (const auto* e = std::get_if<Enlace>(&l)) {
        out += "{\"Enlace\":";
        nucleo::json::anadir_texto(out, e->texto);
        out += '}';
        return;
    }
    const auto& x = std::get<Ejecutable>(l);
    out += "{\"Ejecutable\":{\"ruta\":";
    nucleo::json::anadir_texto(out, texto_de_ruta(x.ruta));
    out += ",\"carpeta\":";
    nucleo::json::anadir_texto(out, texto_de_ruta(x.carpeta));
    out += ",\"argumentos\":";
    escribir_lista_textos(out, x.argumentos);
    out += "}}";
}

}  // namespace

TextosBiblioteca escribir_textos_biblioteca(const std::vector<Juego>& juegos) {
    TextosBiblioteca t;
    // Rough sizes per game, only to avoid repeated growth; longer texts still fit because the
    // strings grow. The file's share is larger since each entry also carries a launcher.
    t.respuesta.reserve(juegos.size() * 256 + 2);
    t.archivo.reserve(juegos.size() * 384 + 2);
    t.respuesta += '[';
    t.archivo += '[';
    for (std::size_t i = 0; i < juegos.size(); ++i) {
        const auto& juego = juegos[i];
        // Counts games rather than paths: one whose program and working folder are both invalid
        // adds 1. Links have no path to check.
        if (auto x = std::get_if<Ejecutable>(&juego.lanzador); x && (!ruta_es_texto(x->ruta) || !ruta_es_texto(x->carpeta)))
            ++t.con_sustitucion;
        if (i) t.respuesta += ',';
        // Taken after the comma, so the part copied into the file starts at the game's opening
        // brace. For a second game, the answer is "[{first}," at this point and the copy picks up
        // only "{second}".
        const std::size_t desde = t.respuesta.size();
        escribir_juego(t.respuesta, juego);
        // Each entry as to_json(Guardado) writes it: the game's text just written, then its launcher.
        t.archivo += i ? ",{\"juego\":" : "{\"juego\":";
        t.archivo.append(t.respuesta, desde, std::string::npos);
        t.archivo += ",\"lanzador\":";
        escribir_lanzador(t.archivo, juego.lanzador);
        t.archivo += '}';
    }
    t.respuesta += ']';
    t.archivo += ']';
    return t;
}

// For callers that need only the answer: no launcher is written or checked.
std::string escribir_juegos(const std::vector<Juego>& juegos) {
    std::string out;
    out.reserve(juegos.size() * 256 + 2);
    out += '[';
    for (std::size_t i = 0; i < juegos.size(); ++i) {
        if (i) out += ',';
        escribir_juego(out, juegos[i]);
    }
    out += ']';
    return out;
}

nucleo::Resultado<void> guardar_biblioteca(const fs::path& carpeta_datos, const std::vector<Juego>& juegos) {
    return guardar_texto_biblioteca(carpeta_datos, escribir_textos_biblioteca(juegos));
}

nucleo::Resultado<void> guardar_texto_biblioteca(const fs::path& carpeta_datos, const TextosBiblioteca& textos) {
    // One path that is not text must not keep the whole library from being saved: the writer
    // replaces its bad bytes, and the next scan finds the real path again.
    if (textos.con_sustitucion > 0)
        nucleo::diag("biblioteca", "{} rutas de lanzador no son texto válido: se guardan con caracteres sustituidos",
                     textos.con_sustitucion);
    return nucleo::escribir_atomico(carpeta_datos / kArchivoBiblioteca, textos.archivo);
}

std::optional<std::vector<Juego>> leer_biblioteca(const fs::path& carpeta_datos) {
    // A damaged file is left in place, since reading must not destroy what might still be
    // recovered.
    auto leido = nucleo::cargar_registro<std::vector<Guardado>>(carpeta_datos / kArchivoBiblioteca, {},
                                                               nucleo::SiDanado::dejar);
    // Any outcome other than a successful read gives nothing, which callers can tell apart from a
    // valid file holding an empty list.
    if (leido.estado != nucleo::Carga::leido) return std::nullopt;
    auto& entradas = leido.valor;
    std::vector<Juego> juegos;
    juegos.reserve(entradas.size());
    for (auto& e : entradas) {
        // Reading a game leaves an empty link as its launcher, so the saved one is put back here.
        // It has to happen before the next line moves the game away.
        e.juego.lanzador = std::move(e.lanzador);
        juegos.push_back(std::move(e.juego));
    }
    ordenar_por_nombre(juegos);
    return juegos;
}

void ordenar_por_nombre(std::vector<Juego>& juegos) {
    // Each name is lower-cased once, not at every comparison, and paired with its position so that
    // small keys are sorted instead of whole records.
    std::vector<std::pair<std::string, std::size_t>> claves;
    claves.reserve(juegos.size());
    for (std::size_t i = 0; i < juegos.size(); ++i) claves.emplace_back(nucleo::texto::minusculas(juegos[i].nombre), i);
    const auto antes = [](const auto& a, const auto& b) { return a.first < b.first; };
    // A list that comes sorted (the stores' scan sorts its own) stays as it is: sorting it again
    // would only move every record.
    if (std::is_sorted(claves.begin(), claves.end(), antes)) return;
    // Only the names are compared, so games whose lower-cased names match, such as "Doom" and
    // "DOOM", keep the order they came in.
    std::stable_sort(claves.begin(), claves.end(), antes);
    std::vector<Juego> ordenados;
    ordenados.reserve(juegos.size());
    // Each position appears exactly once among the keys, so no game is moved from twice.
    for (auto& [clave, i] : claves) ordenados.push_back(std::move(juegos[i]));
    juegos = std::move(ordenados);
}

void Biblioteca::reemplazar(const std::vector<Juego>& juegos) {
    // The new map is built before taking the lock, so other threads don't wait while every game is
    // copied.
    Mapa nuevo;
    for (const auto& j : juegos) nuevo.insert_or_assign(j.id, j);
    auto g = mapa_.bloquear();
    *g = std::move(nuevo);
}

bool Biblioteca::llenar_si_vacia(const std::vector<Juego>& juegos) {
    Mapa nuevo;
    for (const auto& j : juegos) nuevo.insert_or_assign(j.id, j);
    auto g = mapa_.bloquear();
    // Tested under the same lock that covers the assignment; testing earlier would let a scan fill
    // the map in between and then be overwritten by the older saved list. False means the map was
    // left alone.
    if (!g->empty()) return false;
    *g = std::move(nuevo);
    return true;
}

std::optional<std::vector<Juego>> Biblioteca::copia() {
    auto g = mapa_.bloquear();
    // Poisoning is reported as nothing rather than as an empty list, so juegos_biblioteca can turn
    // to the saved file.
    if (g.envenenado()) return std::nullopt;
    std::vector<Juego> v;
    v.reserve(g->size());
    for (const auto& [id, j] : *g) v.push_back(j);
    return v;
}

std::vector<Juego> juegos_biblioteca(Biblioteca& b) {
    // An empty map counts as not filled yet. The fallback doesn't store what it reads, so each
    // call reads the file again until something fills the map. With no data folder or no readable
    // file the result is an empty list.
    if (auto juegos = b.copia(); juegos && !juegos->empty()) return std::move(*juegos);
    auto carpeta = nucleo::carpeta_datos();
    if (!carpeta) return {};
    return leer_biblioteca(*carpeta).value_or(std::vector<Juego>{});
}

void adelantar_guardada(std::shared_ptr<Biblioteca> b, fs::path carpeta_datos) {
    // The task owns its share of the library and its own copy of the path, so both outlive the
    // caller's.
    nucleo::lanzar_bloqueante("biblioteca_guardada", [b = std::move(b), carpeta = std::move(carpeta_datos)] {
        // A failed read leaves the map untouched. The result of filling is dropped on purpose:
        // false only means a listing got there first.
        if (auto leidos = leer_biblioteca(carpeta)) (void)b->llenar_si_vacia(*leidos);
    });
}

bool proceso_vivo(std::uint32_t pid, std::string_view ruta) {
    // The first entry with this id decides the answer. If the system gives no path for it, the
    // program can't be confirmed and the answer is false.
    for (const auto& p : plataforma::procesos()->listar())
        if (p.pid == pid) return p.ruta && nucleo::texto::iguales_sin_mayusculas_ascii(p.ruta->string(), ruta);
    return false;
}

}  // namespace biblioteca
