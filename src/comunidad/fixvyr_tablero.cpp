/*
 * Implements the operations of the fixes board and registers each as a command of the page. A
 * command reads its arguments, stops at the first one missing or of the wrong type, and calls an
 * operation, which checks the texts, builds a body and sends it through the Tablero. Failures
 * become translated sentences, except where an empty or null answer serves the page better. Two
 * flows also touch local state: apodo and sincronizar keep the board's nickname, the pending file
 * and the community settings in step. Results read from the board are checked for type before use,
 * since its JSON can have any shape.
 */
#include "comunidad/fixvyr_tablero.hpp"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "biblioteca/biblioteca.hpp"
#include "comunidad/fixvyr_claves.hpp"
#include "contribuir/ajustes.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"
#include "supabase/supabase.hpp"

namespace fixvyr {

namespace {

// The kMax limits count characters and cut silently through recortar; only a text shorter than
// kMinTexto is refused, and it is measured after trimming, so blanks do not count.
constexpr std::size_t kMaxTitulo = 140;
constexpr std::size_t kMaxDescripcion = 2000;
constexpr std::size_t kMaxArreglo = 3000;
constexpr std::size_t kMaxNombre = 200;
constexpr std::size_t kMaxBusqueda = 60;
constexpr std::size_t kMinTexto = 3;
// Each key costs juego one call, made one after another, so this also bounds how long a page can
// wait.
constexpr std::size_t kMaxClavesJuego = 4;

constexpr const char* kTituloCorto = "Escribe qué falla (al menos 3 letras)";
constexpr const char* kArregloCorto = "Escribe cómo se arregla (al menos 3 letras)";
constexpr const char* kSinEditar = "Editar aún no está disponible. Prueba más adelante";
constexpr const char* kSinAvisar = "Avisar al moderador aún no está disponible. Prueba más adelante";
constexpr const char* kSinTraduccion = "La traducción no está disponible ahora. Prueba más tarde";
constexpr const char* kNombreSinClave = "Fixvyr no reconoce el nombre de este juego";
constexpr const char* kApodoOcupado = "Tu apodo «{apodo}» de Benchvyr ya lo usa otra persona en Fixvyr. Elige otro";

// The qualified nucleo::fallo builds an error value; the fallo further down in this namespace
// sends a fault to the board.
nucleo::Resultado<Json> fallo_traducido(const char* frase) { return nucleo::fallo(idioma::traducir(frase)); }

// Starts the body of the calls that identify this installation. fix_resumen is sent without it, as
// its counts are asked by game key alone.
Json con_inst(const Tablero& t) {
    Json c = Json::object();
    c["p_inst"] = t.inst();
    return c;
}

// For operations where any failure simply becomes a sentence. Those that need to recognise a
// missing function or a time-out call t.llamar themselves, because the sentence no longer carries
// the code.
nucleo::Resultado<Json> pedir_en(const Tablero& t, std::string_view procedimiento, Json cuerpo) {
    auto r = t.llamar(procedimiento, std::move(cuerpo), kSegundos);
    if (auto* f = std::get_if<FalloRpc>(&r)) return nucleo::fallo(texto_de_fallo(*f));
    return std::get<Json>(std::move(r));
}

// True only when the board answered and lacks the function. Being offline gives false, so it is
// still reported as a failure instead of passing for an older board.
bool falta(const Rpc& r) {
    auto* f = std::get_if<FalloRpc>(&r);
    return f && f->tipo == FalloRpc::Tipo::Servidor && falta_funcion(f->cuerpo);
}

std::size_t largo(std::string_view s) { return nucleo::utf8::caracteres(s); }

// Reads the board's pair of faults and fixes without trusting its shape: [3, 5] gives 3 and 5, [4]
// gives 4 and 0, and anything that is not an array gives 0 and 0.
std::pair<std::uint64_t, std::uint64_t> par(const Json& v) {
    if (!v.is_array()) return {0, 0};
    return {v.size() > 0 ? cuenta(v[0]) : 0, v.size() > 1 ? cuenta(v[1]) : 0};
}

// The highest vote count among a fault's fixes. Nothing means that no fix has a readable count,
// which va_antes ranks below a fault whose best fix has 0 or even negative votes.
std::optional<std::int64_t> mejores_votos(const Json& f) {
    std::optional<std::int64_t> r;
    if (!f.is_object()) return r;
    auto it = f.find("arreglos");
    if (it == f.end() || !it->is_array()) return r;
    for (const auto& a : *it) {
        if (!a.is_object()) continue;
        auto v = a.find("votos");
        if (v == a.end() || !v->is_number_integer()) continue;
        // An unsigned value too large for the signed type is capped at its maximum; converted
        // directly it would turn negative and sink the fault in the order.
        const auto n = v->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), INT64_MAX))
                                               : v->get<std::int64_t>();
        if (!r || n > *r) r = n;
    }
    return r;
}

// The pointer leads into `o` itself, so it is valid only while that JSON lives and is not changed.
// Null covers a value that is not an object, a missing key and a value that is not text.
const std::string* texto_de(const Json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

bool existe_ajustes() {
    auto ruta = contribuir::ruta_ajustes_comunidad();
    std::error_code ec;
    // The overload with an error code is used so that a file system error gives false instead of
    // an exception.
    return ruta && std::filesystem::exists(*ruta, ec);
}

// The board never writes its nickname into a file where the player chose to be anonymous.
bool puede_copiar_a_comunidad() { return !existe_ajustes() || !contribuir::leer_ajustes_comunidad().apodo.empty(); }

// "steam:440" gives "steam"; an identifier without a colon is returned whole, because find then
// answers npos.
std::string tienda_de(const std::string& id) { return id.substr(0, id.find(':')); }

}  // namespace

void to_json(Json& j, const JuegoInicio& g) {
    j = Json::object();
    j["clave"] = g.clave;
    j["claves"] = g.claves;
    j["nombre"] = g.nombre;
    j["tienda"] = g.tienda;
    j["instalado"] = g.instalado;
    j["portada"] = g.portada ? Json(*g.portada) : Json(nullptr);
    j["fallos"] = g.fallos;
    j["arreglos"] = g.arreglos;
}

void to_json(Json& j, const JuegoConFallos& g) {
    j = Json::object();
    j["clave"] = g.clave;
    j["nombre"] = g.nombre;
    j["fallos"] = g.fallos;
    j["arreglos"] = g.arreglos;
}

void to_json(Json& j, const Sincronizado& s) {
    j = Json::object();
    j["apodo"] = s.apodo ? Json(*s.apodo) : Json(nullptr);
    j["aviso"] = s.aviso ? Json(*s.aviso) : Json(nullptr);
}

// Counts are never negative for the callers: -2 gives 0, and so do text, null and a number with
// decimals such as 2.5.
std::uint64_t cuenta(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        return n < 0 ? 0 : static_cast<std::uint64_t>(n);
    }
    return 0;
}

// Merges the copies of a game by their first key. With "Halo" from steam, not installed, followed
// by "Halo Deluxe Edition" from another store, installed, there is one entry: name "Halo", store
// "steam", installed, with the keys "halo" and "halodeluxeedition". The first copy gives name and
// store, so the order of `juegos` matters.
std::vector<JuegoInicio> inicio(const std::vector<biblioteca::Juego>& juegos) {
    std::vector<JuegoInicio> r;
    std::map<std::string, std::size_t> por_clave;
    for (const auto& j : juegos) {
        if (j.id.starts_with("emuvyr:")) continue;
        auto claves = claves_juego(j.nombre);
        if (claves.front().empty()) continue;
        // The map holds positions in `r` and not references, since push_back can move the
        // elements. For a new key the stored position is r.size(), the place the entry takes on
        // the next line.
        auto [it, nuevo] = por_clave.try_emplace(claves.front(), r.size());
        if (nuevo) r.push_back({.clave = claves.front(), .nombre = j.nombre, .tienda = tienda_de(j.id)});
        auto& g = r[it->second];
        for (auto& c : claves)
            if (std::find(g.claves.begin(), g.claves.end(), c) == g.claves.end()) g.claves.push_back(std::move(c));
        // One installed copy is enough to mark the entry, while the cover comes from the first
        // copy that has one.
        g.instalado = g.instalado || j.instalado;
        if (!g.portada && j.portada) g.portada = j.portada;
    }
    // Lower-cased names are computed once and sorted with their positions, so the comparison does
    // no conversion and whole entries are moved only once. Equal names keep their order of
    // arrival.
    std::vector<std::pair<std::string, std::size_t>> orden;
    for (std::size_t i = 0; i < r.size(); ++i) orden.emplace_back(nucleo::texto::minusculas(r[i].nombre), i);
    std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<JuegoInicio> ordenados;
    ordenados.reserve(r.size());
    for (const auto& [_, i] : orden) ordenados.push_back(std::move(r[i]));
    return ordenados;
}

std::vector<JuegoConFallos> lista_juegos(const Json& respuesta) {
    std::vector<JuegoConFallos> r;
    if (!respuesta.is_array()) return r;
    for (const auto& e : respuesta) {
        auto juego = texto_de(e, "juego");
        auto nombre = texto_de(e, "nombre");
        if (!juego || !nombre) continue;
        // Reaching this line proves that `e` is an object, because texto_de gives null for
        // anything else; value() would throw on another type. A missing count becomes null and
        // then 0.
        r.push_back({*juego, *nombre, cuenta(e.value("fallos", Json())), cuenta(e.value("arreglos", Json()))});
    }
    return r;
}

// Orders faults by their best fix, most votes first; those with no readable votes come after. Ties
// go to the newest: "creado" is compared as text, which follows time as long as the dates share
// one sortable format, and a fault without it goes last. Two equal faults give false both ways, as
// std::stable_sort requires.
bool va_antes(const Json& a, const Json& b) {
    const auto va = mejores_votos(a), vb = mejores_votos(b);
    if (va && vb && *va != *vb) return *va > *vb;
    if (va.has_value() != vb.has_value()) return va.has_value();
    const auto ca = texto_de(a, "creado"), cb = texto_de(b, "creado");
    if (ca && cb) return *ca > *cb;
    return ca && !cb;
}

// Asks for the counts and for this user's state at the same time, so the wait is about that of the
// slower call instead of the sum. The answer has the same four fields whatever fails.
Json numeros(const Tablero& t, const std::vector<std::string>& claves) {
    Json cuerpo_yo = con_inst(t);
    // Starts as a failure, so unless the thread stores an answer the nickname stays null and the
    // block mark false.
    Rpc yo = FalloRpc{};
    {
        // Both requests are bounded by their own time-out, and this scope ends only once the
        // second one has: the answer never outlives a thread still writing into it.
        nucleo::Hilo hilo("fixvyr_yo", [&](std::stop_token) { yo = t.llamar("fix_yo", std::move(cuerpo_yo), kSegundosNumeros); });
        Json cuerpo = Json::object();
        cuerpo["p_juegos"] = claves;
        auto resumen = t.llamar("fix_resumen", std::move(cuerpo), kSegundosNumeros);
        hilo.parar();
        Json r = Json::object();
        r["numeros"] = Json::object();
        r["apodo"] = nullptr;
        r["bloqueado"] = false;
        r["conectado"] = false;
        auto* respuesta = std::get_if<Json>(&resumen);
        if (!respuesta) return r;
        // Only the counts decide this mark. If fix_yo alone fails, the page still gets its numbers
        // and "conectado" is true, just without a nickname.
        r["conectado"] = true;
        if (respuesta->is_object())
            for (const auto& [clave, valor] : respuesta->items()) {
                auto [f, a] = par(valor);
                r["numeros"][clave] = Json::array({f, a});
            }
        if (auto* y = std::get_if<Json>(&yo); y && y->is_object()) {
            if (auto ap = texto_de(*y, "apodo")) r["apodo"] = *ap;
            if (auto b = y->find("bloqueado"); b != y->end() && b->is_boolean()) r["bloqueado"] = b->get<bool>();
        }
        return r;
    }
}

// Null tells the page to show nothing, and it covers every reason alike: a packaged program, an
// emulator game, a name without a key, a failed call or no faults. The first three are settled
// before any call is made.
Json ficha(const Tablero& t, std::string_view nombre, std::string_view id, bool empaquetada) {
    if (empaquetada || id.starts_with("emuvyr:")) return nullptr;
    auto claves = claves_juego(nombre);
    if (claves.front().empty()) return nullptr;
    Json cuerpo = Json::object();
    cuerpo["p_juegos"] = claves;
    auto r = t.llamar("fix_resumen", std::move(cuerpo), kSegundosFicha);
    auto* respuesta = std::get_if<Json>(&r);
    if (!respuesta || !respuesta->is_object() || respuesta->empty()) return nullptr;
    std::uint64_t fallos = 0, arreglos = 0;
    // A game with two keys can have faults under both, so they are added up: [2, 3] under one and
    // [1, 0] under the other give 3 faults and 3 fixes.
    for (const auto& [_, valor] : respuesta->items()) {
        auto [f, a] = par(valor);
        fallos += f;
        arreglos += a;
    }
    // Fixes alone do not bring the entry out; at least one fault is needed.
    if (fallos == 0) return nullptr;
    Json j = Json::object();
    j["clave"] = claves.front();
    j["claves"] = claves;
    j["fallos"] = fallos;
    j["arreglos"] = arreglos;
    return j;
}

// When `claves` has elements it replaces `clave` entirely instead of adding to it. One failed call
// abandons the whole list, so the page never takes a partial result for a complete one.
nucleo::Resultado<Json> juego(const Tablero& t, const std::string& clave, const std::optional<std::vector<std::string>>& claves) {
    std::vector<std::string> pedidas;
    if (claves && !claves->empty())
        pedidas.assign(claves->begin(), claves->begin() + static_cast<std::ptrdiff_t>(std::min(claves->size(), kMaxClavesJuego)));
    else
        pedidas.push_back(clave);
    std::vector<Json> fallos;
    for (const auto& k : pedidas) {
        Json cuerpo = con_inst(t);
        cuerpo["p_juego"] = k;
        auto r = pedir_en(t, "fix_juego", std::move(cuerpo));
        if (!r) return r.error();
        // An answer that is not an array adds nothing and is not an error.
        if (r->is_array())
            for (auto& f : *r) fallos.push_back(std::move(f));
    }
    // A fault its author deleted stays while other people's fixes hang on it.
    std::erase_if(fallos, [](const Json& f) {
        if (!f.is_object()) return false;
        auto b = f.find("borrado");
        if (b == f.end() || !b->is_boolean() || !b->get<bool>()) return false;
        auto a = f.find("arreglos");
        return a == f.end() || !a->is_array() || a->empty();
    });
    // With one key the board's own order is kept. With several, the lists were appended one after
    // another and need a common order, which only va_antes gives.
    if (pedidas.size() > 1) std::stable_sort(fallos.begin(), fallos.end(), va_antes);
    Json lista = Json::array();
    for (auto& f : fallos) lista.push_back(std::move(f));
    return lista;
}

namespace {

// Callers check falta first: here a missing function would already turn into an error sentence.
nucleo::Resultado<Json> lista_de(const Rpc& r) {
    if (auto* f = std::get_if<FalloRpc>(&r)) return nucleo::fallo(texto_de_fallo(*f));
    return Json(lista_juegos(std::get<Json>(r)));
}

}  // namespace

// Fewer than three characters after trimming give an empty list with no call, so the page can
// search while the user is still typing. A board without this function gives the same empty list,
// while other failures are reported.
nucleo::Resultado<Json> buscar(const Tablero& t, std::string_view texto) {
    auto recortado = recortar(texto, kMaxBusqueda);
    if (largo(recortado) < kMinTexto) return Json::array();
    Json cuerpo = con_inst(t);
    cuerpo["p_texto"] = recortado;
    auto r = t.llamar("fix_buscar", std::move(cuerpo), kSegundos);
    if (falta(r)) return Json::array();
    return lista_de(r);
}

nucleo::Resultado<Json> ultimos(const Tablero& t) {
    auto r = t.llamar("fix_ultimos", con_inst(t), kSegundos);
    // Null, unlike an empty array, lets the page tell a board that cannot list the latest faults
    // from one that has none.
    if (falta(r)) return Json(nullptr);
    return lista_de(r);
}

nucleo::Resultado<Json> traducir(const Tablero& t, const std::string& tipo, std::int64_t id, const std::string& idioma) {
    Json cuerpo = con_inst(t);
    cuerpo["p_tipo"] = tipo;
    cuerpo["p_id"] = id;
    cuerpo["p_idioma"] = idioma;
    auto r = t.llamar("fix_traducir", std::move(cuerpo), kSegundos);
    if (auto* f = std::get_if<FalloRpc>(&r)) {
        // A translation that ran out of time on the board gets its own sentence, because
        // mensaje_error has no entry for a time-out and would give the general one.
        if (f->tipo == FalloRpc::Tipo::Servidor && tiempo_agotado(f->cuerpo)) return fallo_traducido(kSinTraduccion);
        return nucleo::fallo(texto_de_fallo(*f));
    }
    auto& j = std::get<Json>(r);
    // A call that succeeds can still carry an "error" text inside its JSON; without this test the
    // page would receive it as a translation.
    if (texto_de(j, "error")) return fallo_traducido(kSinTraduccion);
    return std::move(j);
}

// Title and name are checked before anything is sent. The description may be empty; it is only
// trimmed and cut to its limit.
nucleo::Resultado<Json> fallo(const Tablero& t, std::string_view nombre, std::string_view titulo, std::string_view texto,
                              const std::string& idioma) {
    auto t_titulo = recortar(titulo, kMaxTitulo);
    if (largo(t_titulo) < kMinTexto) return fallo_traducido(kTituloCorto);
    // A name with no letter or digit has no page on the board: sent, it would file the fault
    // under an empty key where every such game would meet.
    auto clave = clave_juego(nombre);
    if (clave.empty()) return fallo_traducido(kNombreSinClave);
    Json cuerpo = con_inst(t);
    // The fault is filed under the first key only. Reading goes through every key of the name, so
    // copies of the game that share this key find it.
    cuerpo["p_juego"] = clave;
    cuerpo["p_nombre"] = recortar(nombre, kMaxNombre);
    cuerpo["p_titulo"] = t_titulo;
    cuerpo["p_texto"] = recortar(texto, kMaxDescripcion);
    cuerpo["p_idioma"] = idioma;
    return pedir_en(t, "fix_fallo", std::move(cuerpo));
}

// Needs only the fault's number, as the game follows from it; the text is trimmed before it is
// measured, so three spaces are refused.
nucleo::Resultado<Json> arreglo(const Tablero& t, std::int64_t id_fallo, std::string_view texto, const std::string& idioma) {
    auto t_texto = recortar(texto, kMaxArreglo);
    if (largo(t_texto) < kMinTexto) return fallo_traducido(kArregloCorto);
    Json cuerpo = con_inst(t);
    cuerpo["p_fallo"] = id_fallo;
    cuerpo["p_texto"] = t_texto;
    cuerpo["p_idioma"] = idioma;
    return pedir_en(t, "fix_arreglo", std::move(cuerpo));
}

// One call serves both kinds of entry. For "fallo" the title is required and the text has the
// description's limit; any other `tipo` is treated as a fix, whose text is required and whose
// title is sent empty, whatever the caller passed.
nucleo::Resultado<Json> editar(const Tablero& t, const std::string& tipo, std::int64_t id, std::string_view titulo,
                               std::string_view texto, const std::string& idioma) {
    std::string t_titulo, t_texto;
    if (tipo == "fallo") {
        t_titulo = recortar(titulo, kMaxTitulo);
        t_texto = recortar(texto, kMaxDescripcion);
        if (largo(t_titulo) < kMinTexto) return fallo_traducido(kTituloCorto);
    } else {
        t_texto = recortar(texto, kMaxArreglo);
        if (largo(t_texto) < kMinTexto) return fallo_traducido(kArregloCorto);
    }
    Json cuerpo = con_inst(t);
    cuerpo["p_tipo"] = tipo;
    cuerpo["p_id"] = id;
    cuerpo["p_titulo"] = t_titulo;
    cuerpo["p_texto"] = t_texto;
    cuerpo["p_idioma"] = idioma;
    auto r = t.llamar("fix_editar", std::move(cuerpo), kSegundos);
    if (falta(r)) return fallo_traducido(kSinEditar);
    if (auto* f = std::get_if<FalloRpc>(&r)) return nucleo::fallo(texto_de_fallo(*f));
    // Success carries no data: whatever the board answers is replaced by null, as in borrar and
    // avisar.
    return Json(nullptr);
}

nucleo::Resultado<Json> borrar(const Tablero& t, const std::string& tipo, std::int64_t id) {
    Json cuerpo = con_inst(t);
    cuerpo["p_tipo"] = tipo;
    cuerpo["p_id"] = id;
    auto r = pedir_en(t, "fix_borrar", std::move(cuerpo));
    if (!r) return r.error();
    return Json(nullptr);
}

// Tries the current vote function and falls back to the older one only when the board says it does
// not exist. A time-out or a refusal does not fall back, since the first call may already have
// been counted.
nucleo::Resultado<Json> votar(const Tablero& t, std::int64_t id_arreglo, bool si) {
    Json cuerpo = con_inst(t);
    cuerpo["p_arreglo"] = id_arreglo;
    cuerpo["p_si"] = si;
    // The body is passed without std::move because the fallback sends the same one again.
    auto r = t.llamar("fix_votar_v2", cuerpo, kSegundos);
    if (falta(r)) {
        // An older board counts every vote and answers the new count alone.
        auto viejo = pedir_en(t, "fix_votar", std::move(cuerpo));
        if (!viejo) return viejo.error();
        Json j = Json::object();
        j["votos"] = std::move(*viejo);
        j["contado"] = true;
        return j;
    }
    if (auto* f = std::get_if<FalloRpc>(&r)) return nucleo::fallo(texto_de_fallo(*f));
    return std::get<Json>(std::move(r));
}

// A board without this function gives a sentence saying that reporting is not available yet,
// instead of the general failure.
nucleo::Resultado<Json> avisar(const Tablero& t, const std::string& tipo, std::int64_t id) {
    Json cuerpo = con_inst(t);
    cuerpo["p_tipo"] = tipo;
    cuerpo["p_id"] = id;
    cuerpo["p_motivo"] = "";
    auto r = t.llamar("fix_avisar", std::move(cuerpo), kSegundos);
    if (falta(r)) return fallo_traducido(kSinAvisar);
    if (auto* f = std::get_if<FalloRpc>(&r)) return nucleo::fallo(texto_de_fallo(*f));
    return Json(nullptr);
}

// Sets the nickname on the board first and touches local files only after it was accepted. Unlike
// registrar_apodo, a missing connection is returned as an error and nothing is left waiting to be
// sent.
nucleo::Resultado<std::string> apodo(const Tablero& t, std::string_view texto) {
    auto limpio = limpiar_apodo(texto);
    Json cuerpo = con_inst(t);
    cuerpo["p_apodo"] = limpio;
    auto r = pedir_en(t, "fix_apodo", std::move(cuerpo));
    if (!r) return r.error();
    // What the board stored may differ from what was sent, so its form is the one copied and
    // returned; the cleaned text serves when the answer is not a string.
    auto puesto = r->is_string() ? r->get<std::string>() : limpio;
    // An accepted nickname makes a waiting one obsolete; left in the file, the next
    // synchronisation would send it and undo this choice.
    if (auto carpeta = nucleo::carpeta_datos()) {
        auto p = leer_pendiente(*carpeta);
        bool cambio = true;
        if (p.subir)
            p.subir.reset();
        else if (p.rechazado)
            p.rechazado.reset();
        else
            cambio = false;
        if (cambio) guardar_pendiente(*carpeta, p);
    }
    if (puede_copiar_a_comunidad()) guardar_apodo_comunidad(puesto);
    return puesto;
}

// Brings the board, the pending file and the community settings to one nickname. A waiting
// nickname is sent first of all, even over one the board already has. Without one, the community
// nickname is sent if the board has none. Otherwise the board's nickname is copied to the
// community settings. An empty result means nothing to show: offline, blocked, no nickname
// anywhere, or a failure to be tried again later.
Sincronizado sincronizar(const Tablero& t) {
    auto yo = t.llamar("fix_yo", con_inst(t), kSegundosSincronizar);
    auto* respuesta = std::get_if<Json>(&yo);
    // Without the board's current state no decision can be made, so nothing is sent and no file is
    // changed.
    if (!respuesta) return {};
    if (respuesta->is_object()) {
        auto b = respuesta->find("bloqueado");
        // A blocked user stops here, before any nickname is sent or copied; a waiting one stays in
        // its file.
        if (b != respuesta->end() && b->is_boolean() && b->get<bool>()) return {};
    }
    std::optional<std::string> del_tablon;
    if (auto a = texto_de(*respuesta, "apodo")) del_tablon = *a;
    const auto comunidad = contribuir::leer_ajustes_comunidad().apodo;
    auto carpeta = nucleo::carpeta_datos();
    Pendiente p = carpeta ? leer_pendiente(*carpeta) : Pendiente{};

    std::optional<std::string> enviar;
    if (p.subir)
        enviar = p.subir;
    else if (!del_tablon && !comunidad.empty() && p.rechazado != comunidad)
        enviar = comunidad;

    if (!enviar) {
        if (!del_tablon) return {};
        // With "Ana" on the board and "Leo" in the community settings, "Leo" is replaced by "Ana".
        // If "Leo" is the nickname the board refused, the settings keep it, as the user chose it;
        // the answer is "Ana" in both cases.
        if (*del_tablon != comunidad && p.rechazado != comunidad && puede_copiar_a_comunidad()) guardar_apodo_comunidad(*del_tablon);
        return {del_tablon, std::nullopt};
    }

    Json cuerpo = con_inst(t);
    cuerpo["p_apodo"] = *enviar;
    auto r = t.llamar("fix_apodo", std::move(cuerpo), kSegundosSincronizar);
    if (auto* f = std::get_if<FalloRpc>(&r)) {
        // The pending file is left untouched, so a waiting nickname is still there for the next
        // synchronisation.
        if (f->tipo == FalloRpc::Tipo::SinConexion) return {};
        const auto codigo = mensaje_de_respuesta(f->cuerpo);
        // Not a refusal of the nickname: the next synchronisation sends it again.
        if (codigo.empty() || codigo == "demasiados envíos" || tiempo_agotado(f->cuerpo)) return {};
        // Moves the nickname from waiting to refused in one write. Without this each
        // synchronisation would send it again and show the same notice.
        if (carpeta) guardar_pendiente(*carpeta, Pendiente{std::nullopt, *enviar});
        // The general sentence for a taken nickname does not say which one; here the user did not
        // just type it, so the notice names it.
        auto aviso = codigo == "apodo ocupado" ? idioma::traducir(kApodoOcupado, {{"apodo", *enviar}}) : mensaje_error(f->cuerpo);
        return {std::nullopt, std::move(aviso)};
    }
    const auto& j = std::get<Json>(r);
    auto puesto = j.is_string() ? j.get<std::string>() : *enviar;
    // Acceptance clears both fields, so an earlier refusal no longer holds back a nickname.
    if (carpeta) guardar_pendiente(*carpeta, Pendiente{});
    if (puesto != comunidad && puede_copiar_a_comunidad()) guardar_apodo_comunidad(puesto);
    return {puesto, std::nullopt};
}

namespace {

// Sorting first also settles which copy of a game inicio meets first, and with it the name and
// store shown.
std::vector<biblioteca::Juego> juegos_de(biblioteca::Biblioteca& b) {
    auto juegos = biblioteca::juegos_biblioteca(b);
    biblioteca::ordenar_por_nombre(juegos);
    return juegos;
}

}  // namespace

void registrar_comandos(puente::Despachador& d, std::shared_ptr<biblioteca::Biblioteca> biblioteca,
                        std::shared_ptr<supabase::Estado> envio, bool empaquetada) {
    // The installation identifier is the board's only identity of this user: it goes into the
    // bodies and nowhere else, never to the page or a log.
    const Tablero t{[envio] { return supabase::instalacion_tablero(*envio); }};
    d.asincrono("fixvyr_inicio", [biblioteca](puente::Llamada&) -> nucleo::Resultado<Json> {
        Json r = Json::object();
        r["juegos"] = inicio(juegos_de(*biblioteca));
        return r;
    });
    d.asincrono("fixvyr_numeros", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto claves = ll.argumento<std::vector<std::string>>("claves");
        if (!claves) return claves.error();
        return numeros(t, *claves);
    });
    // The packaged mark is fixed at registration and copied into the command, so it holds for as
    // long as the command exists.
    d.asincrono("fixvyr_ficha", [t, empaquetada](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return ficha(t, *nombre, *id, empaquetada);
    });
    // `clave` is required even when `claves` is given; a missing `claves` is not an error and
    // leaves juego with the single key.
    d.asincrono("fixvyr_juego", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto clave = ll.argumento<std::string>("clave");
        if (!clave) return clave.error();
        auto claves = ll.opcional<std::vector<std::string>>("claves");
        if (!claves) return claves.error();
        return juego(t, *clave, *claves);
    });
    d.asincrono("fixvyr_buscar", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        return buscar(t, *texto);
    });
    d.asincrono("fixvyr_ultimos", [t](puente::Llamada&) { return ultimos(t); });
    d.asincrono("fixvyr_traducir", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto tipo = ll.argumento<std::string>("tipo");
        if (!tipo) return tipo.error();
        auto id = ll.argumento<std::int64_t>("id");
        if (!id) return id.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return traducir(t, *tipo, *id, *idioma);
    });
    d.asincrono("fixvyr_fallo", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto titulo = ll.argumento<std::string>("titulo");
        if (!titulo) return titulo.error();
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return fallo(t, *nombre, *titulo, *texto, *idioma);
    });
    d.asincrono("fixvyr_arreglo", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::int64_t>("fallo");
        if (!id) return id.error();
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return arreglo(t, *id, *texto, *idioma);
    });
    d.asincrono("fixvyr_editar", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto tipo = ll.argumento<std::string>("tipo");
        if (!tipo) return tipo.error();
        auto id = ll.argumento<std::int64_t>("id");
        if (!id) return id.error();
        auto titulo = ll.argumento<std::string>("titulo");
        if (!titulo) return titulo.error();
        auto texto = ll.argumento<std::string>("texto");
        if (!texto) return texto.error();
        auto idioma = ll.argumento<std::string>("idioma");
        if (!idioma) return idioma.error();
        return editar(t, *tipo, *id, *titulo, *texto, *idioma);
    });
    // Builds the command for operations that take only a kind and a number. The returned function
    // holds its own copies of `t` and `operacion`, because it outlives this helper, which is gone
    // when registrar_comandos returns.
    const auto por_item = [t](auto operacion) {
        return [t, operacion](puente::Llamada& ll) -> nucleo::Resultado<Json> {
            auto tipo = ll.argumento<std::string>("tipo");
            if (!tipo) return tipo.error();
            auto id = ll.argumento<std::int64_t>("id");
            if (!id) return id.error();
            return operacion(t, *tipo, *id);
        };
    };
    d.asincrono("fixvyr_borrar", por_item(borrar));
    d.asincrono("fixvyr_avisar", por_item(avisar));
    d.asincrono("fixvyr_votar", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::int64_t>("arreglo");
        if (!id) return id.error();
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        return votar(t, *id, *si);
    });
    d.asincrono("fixvyr_apodo", [t](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto texto = ll.argumento<std::string>("apodo");
        if (!texto) return texto.error();
        auto r = apodo(t, *texto);
        if (!r) return r.error();
        return Json(*r);
    });
    // Has no error path: sincronizar reports a refusal through its "aviso" field, and other
    // failures give both fields as null.
    d.asincrono("fixvyr_apodo_sincronizar", [t](puente::Llamada&) -> nucleo::Resultado<Json> { return Json(sincronizar(t)); });
}

}  // namespace fixvyr
