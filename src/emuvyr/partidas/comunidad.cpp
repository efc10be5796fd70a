/*
 * Connects the user's emulated games with a community board of reports on how well they run. Games
 * are first reduced to identity keys; requests about a game carry that key, and summary answers
 * are mapped back to local ids. Apart from setting a nickname, requests start from base and go
 * through llamar, which yields the reply's JSON or a translated message. The same identification
 * also feeds datos_juego, which builds catalogue records without contacting the board, and the two
 * record classes at the end only differ in how they hand those out.
 */
#include "emuvyr/partidas/comunidad.hpp"
#include "emuvyr/partidas/registros.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/emuladores.hpp"
#include "emuvyr/identificar.hpp"
#include "emuvyr/region.hpp"
#include "fichas/capacidades.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"

namespace emuvyr::comunidad {

namespace {

constexpr int kSegundos = 12;
// Most keys one summary request carries: 2500 distinct keys go out as 1000, 1000 and 500.
constexpr std::size_t kLote = 1000;
// These three limits are applied by cutting the text, not by refusing the report.
constexpr std::size_t kMaxNombre = 150;
constexpr std::size_t kMaxVersion = 30;
constexpr std::size_t kMaxAjustes = 600;

// The board's codes that the emulator community can meet; any other error is a plain failure.
constexpr std::string_view kCodigos[] = {"sin apodo",  "bloqueado", "demasiados envíos",
                                         "es tuyo",    "no existe", "traducción no disponible"};

std::vector<biblioteca::Juego> emulados(const std::vector<biblioteca::Juego>& juegos) {
    std::vector<biblioteca::Juego> r;
    for (const auto& j : juegos)
        if (j.tienda == biblioteca::Tienda::emuvyr) r.push_back(j);
    return r;
}

std::map<std::string, nombres::Identidad> identificar_todos(Estado& e, const std::vector<biblioteca::Juego>& juegos) {
    std::vector<nombres::RefJuego> refs;
    refs.reserve(juegos.size());
    for (const auto& j : juegos) refs.push_back({j.id, j.id_tienda});
    return nombres::identificar(e, refs);
}

// Goes through the list version, so a game from another store gives nothing, just like an
// unrecognised one.
std::optional<std::string> clave_de(Estado& e, const biblioteca::Juego& juego) {
    auto claves = claves_de_juegos(e, {juego});
    auto it = claves.find(juego.id);
    if (it == claves.end()) return std::nullopt;
    return it->second;
}

// Starts a request body with the installation's id; callers add their own fields to it.
Json base(const Vecinos& v, std::string_view) {
    Json cuerpo = Json::object();
    cuerpo["p_inst"] = v.usuario->instalacion();
    return cuerpo;
}

// A report's score or rating as the estimate reads it: numbers only, ratings whole.
std::optional<double> numero(const Json& o, const char* clave) {
    auto it = o.find(clave);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

std::optional<std::int64_t> entero(const Json& o, const char* clave) {
    auto it = o.find(clave);
    if (it == o.end()) return std::nullopt;
    // The JSON library counts unsigned values as integers too, so signed ones are taken first and
    // unsigned ones checked apart. A value above the signed maximum gives nothing instead of
    // wrapping to a negative, and 3.0 is refused because it is stored as a floating number.
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
    if (it->is_number_unsigned()) {
        auto u = it->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

// A missing score is sent as an explicit null, so the field is still present in the body.
Json opcional(const std::optional<std::uint32_t>& v) { return v ? Json(*v) : Json(nullptr); }

// The second ":" piece of a game id, when there is one.
std::optional<std::string> segunda_pieza(std::string_view id) {
    // "a:b:c" and "a:b" both give "b", while "a:" gives an empty piece, which is not the same as
    // none.
    auto a = id.find(':');
    if (a == std::string_view::npos) return std::nullopt;
    auto resto = id.substr(a + 1);
    return std::string(resto.substr(0, resto.find(':')));
}

// The words of a text (split at any white space) joined by single spaces.
std::string unir_palabras(std::string_view texto) {
    std::u32string salida;
    bool hueco = false;
    for (char32_t c : nucleo::utf8::a_u32(texto)) {
        if (nucleo::utf8::es_espacio(c)) {
            // White space only marks a gap, and the space is written when the next word starts.
            // That is why leading and trailing blanks vanish and a run of them becomes one.
            hueco = !salida.empty();
            continue;
        }
        if (hueco) salida.push_back(U' ');
        hueco = false;
        salida.push_back(c);
    }
    return nucleo::utf8::a_utf8(salida);
}

}  // namespace

void to_json(Json& j, const EmuladorDisponible& e) {
    j = Json::object();
    j["id"] = e.id;
    j["nombre"] = e.nombre;
    j["nucleo"] = e.nucleo ? Json(*e.nucleo) : Json(nullptr);
    j["version"] = e.version ? Json(*e.version) : Json(nullptr);
}

// Returns keys by game id. Games of other stores and games without a key are simply absent, so
// callers must look ids up rather than expect one entry per game.
std::map<std::string, std::string> claves_de_juegos(Estado& e, const std::vector<biblioteca::Juego>& juegos) {
    auto propios = emulados(juegos);
    std::map<std::string, std::string> r;
    if (propios.empty()) return r;
    auto ids = identificar_todos(e, propios);
    for (auto& [id, identidad] : ids)
        if (identidad.clave) r.emplace(id, std::move(*identidad.clave));
    // Only the games asked for: the identification also answers others it knows.
    std::erase_if(r, [&](const auto& par) {
        return std::none_of(propios.begin(), propios.end(), [&](const auto& j) { return j.id == par.first; });
    });
    return r;
}

// An id without ":" gives an empty console, for which emuladores_para returns an empty list.
std::string consola_de_id(std::string_view id) {
    return segunda_pieza(id).value_or("");
}

// Either score can be missing on its own, and both are when the machine's models are not known;
// callers must test each.
PuntosEquipo puntos_equipo(const Vecinos& v) {
    PuntosEquipo p;
    auto modelos = v.usuario->modelos_equipo();
    if (!modelos) return p;
    p.gpu = v.puntuar->puntuar_pieza(modelos->gpu);
    p.cpu = v.puntuar->puntuar_cpu(modelos->cpu);
    return p;
}

std::vector<EmuladorDisponible> emuladores_para(Estado& est, std::string_view consola) {
    std::vector<EmuladorDisponible> lista;
    if (consola.empty()) return lista;
    // A stored search is reused when there is one; the search itself runs only without it.
    auto instalados = busqueda_guardada(est);
    if (!instalados) instalados = buscar_emuladores(est, false);
    const auto ajustes = leer_ajustes(est);
    for (const auto& e : *instalados) {
        if (std::find(e.consolas.begin(), e.consolas.end(), consola) == e.consolas.end()) continue;
        // When the same emulator id appears twice, the first installation wins, and with it the
        // version and core that a report will carry.
        if (std::any_of(lista.begin(), lista.end(), [&](const auto& d) { return d.id == e.id; })) continue;
        lista.push_back({e.version, e.id, e.nombre, nucleo_elegido(e, consola, ajustes)});
    }
    // Brings the emulator chosen for this console to the front and leaves the others in their
    // order. If the chosen one is not in the list, nothing moves.
    if (auto elegido = emulador_para_consola(consola, ajustes, *instalados))
        std::stable_partition(lista.begin(), lista.end(), [&](const auto& d) { return d.id == elegido->id; });
    return lista;
}

// Estimates how a game would run here from other people's reports, where G and C are this
// machine's graphics and processor scores.
EnTuPc en_tu_pc(const Json& opiniones, double G, double C) {
    std::uint64_t buenos = 0, justos = 0;
    if (opiniones.is_array())
        for (const auto& o : opiniones) {
            if (!o.is_object()) continue;
            auto g = numero(o, "gpu");
            auto c = numero(o, "cpu");
            auto va = entero(o, "va");
            // Reports sent without hardware scores cannot be compared, so they count for neither
            // side.
            if (!g || !c || !va) continue;
            // A good report counts when this machine reaches 90% of its graphics score and 85% of
            // its processor score. With G and C at 100, a report of 110 and 115 rated 3 needs 99
            // and 97.75, so it counts.
            if (G >= 0.9 * *g && C >= 0.85 * *c && *va >= 3) ++buenos;
            else if (*va == 2 && *g >= 0.9 * G && *c >= 0.85 * C) ++justos;
        }
    // A single good report outweighs any number of middling ones, and the count returned covers
    // only the winning group.
    if (buenos) return {"bien", buenos};
    if (justos) return {"justo", justos};
    return {};
}

// Sends one procedure call and sorts its outcome into a reply, a connection message or a server
// error. Only the server error goes on past the switch, where its body is examined.
nucleo::Resultado<Json> llamar(const Vecinos& v, std::string_view procedimiento, Json cuerpo) {
    auto r = v.tablon->llamar_rpc(procedimiento, std::move(cuerpo), kSegundos);
    switch (r.tipo) {
        case Llamada::Tipo::respuesta:
            return std::move(r.respuesta);
        case Llamada::Tipo::sin_conexion:
            return nucleo::fallo(idioma::traducir("Sin conexión con la comunidad. Mira si hay internet"));
        case Llamada::Tipo::servidor:
            break;
    }
    auto j = nucleo::json::analizar(r.cuerpo);
    if (j && j->is_object())
        if (auto it = j->find("message"); it != j->end() && it->is_string()) {
            const auto mensaje = it->get<std::string>();
            // The message must equal a listed code exactly to get its own wording. Anything else,
            // including a body that is not JSON, ends in the general message below, so raw server
            // text is not shown.
            if (std::find(std::begin(kCodigos), std::end(kCodigos), mensaje) != std::end(kCodigos))
                return nucleo::fallo(v.tablon->mensaje_error(r.cuerpo));
        }
    return nucleo::fallo(idioma::traducir("No se ha podido hacer. Prueba otra vez"));
}

nucleo::Resultado<Json> consultar_juego(const Vecinos& v, const biblioteca::Juego& juego) {
    auto emuladores = emuladores_para(*v.estado, consola_de_id(juego.id));
    const bool compartir = v.usuario->con_hardware();
    Json salida = Json::object();
    auto clave = clave_de(*v.estado, juego);
    // An unrecognised game is not an error: the answer has the same fields as a normal one, with
    // no reports, and no request is made. The emulator list is still filled in.
    if (!clave) {
        salida["reconocido"] = false;
        salida["opiniones"] = Json::array();
        salida["en_tu_pc"] = Json{{"nivel", "sin_datos"}, {"n", 0}};
        salida["emuladores"] = emuladores;
        salida["con_hardware"] = compartir;
        return salida;
    }
    Json cuerpo = base(v, "emu_juego");
    cuerpo["p_juego"] = *clave;
    auto opiniones = llamar(v, "emu_juego", std::move(cuerpo));
    if (!opiniones) return opiniones.error();
    EnTuPc nivel;
    auto puntos = puntos_equipo(v);
    // Both scores are needed for an estimate. They are compared locally and not sent, so this does
    // not depend on the hardware sharing setting. It must also run before the reports are moved
    // into the answer.
    if (puntos.gpu && puntos.cpu) nivel = en_tu_pc(*opiniones, *puntos.gpu, *puntos.cpu);
    salida["reconocido"] = true;
    salida["opiniones"] = std::move(*opiniones);
    salida["en_tu_pc"] = Json{{"nivel", nivel.nivel}, {"n", nivel.n}};
    salida["emuladores"] = emuladores;
    salida["con_hardware"] = compartir;
    return salida;
}

// Sends the user's report on a game. The emulator and the game's key are checked first, so a
// report that cannot be attributed fails without a request.
nucleo::Resultado<Json> opinar(const Vecinos& v, const biblioteca::Juego& juego, std::string_view emulador,
                               std::int64_t va, std::string_view ajustes, std::string_view idioma) {
    const auto consola = consola_de_id(juego.id);
    auto lista = emuladores_para(*v.estado, consola);
    auto e = std::find_if(lista.begin(), lista.end(), [&](const auto& d) { return d.id == emulador; });
    // The list holds only installed emulators that handle this console, so any other id is refused
    // here.
    if (e == lista.end()) return nucleo::fallo(idioma::traducir("Ese emulador no puede abrir este juego"));
    auto clave = clave_de(*v.estado, juego);
    if (!clave) return nucleo::fallo(idioma::traducir("Este juego no se puede reconocer"));
    const auto regiones = region::detectar(*v.estado, {juego});
    auto r = regiones.find(juego.id);
    const std::string region_juego = r == regiones.end() ? std::string() : r->second;
    const auto nombre = nombres::base_nombres(*v.estado, juego.id);
    PuntosEquipo puntos;
    // Without the user's consent to share hardware the scores stay empty and travel as null.
    if (v.usuario->con_hardware()) puntos = puntos_equipo(v);

    Json cuerpo = base(v, "emu_informe");
    cuerpo["p_juego"] = *clave;
    cuerpo["p_consola"] = consola;
    cuerpo["p_emulador"] = e->id;
    cuerpo["p_nucleo"] = e->nucleo.value_or("");
    cuerpo["p_version"] = e->version ? nucleo::utf8::primeros(*e->version, kMaxVersion) : std::string();
    // Clamping comes before the unsigned cast, which would turn -1 into a huge number. A rating of
    // 0 is sent as 1 and 9 as 4.
    cuerpo["p_va"] = static_cast<std::uint64_t>(std::clamp<std::int64_t>(va, 1, 4));
    cuerpo["p_ajustes"] = nucleo::utf8::primeros(ajustes, kMaxAjustes);
    cuerpo["p_idioma"] = std::string(idioma);
    cuerpo["p_gpu"] = opcional(puntos.gpu);
    cuerpo["p_cpu"] = opcional(puntos.cpu);
    cuerpo["p_region"] = region_juego;
    cuerpo["p_nombre"] = nombre ? nucleo::utf8::primeros(*nombre, kMaxNombre) : std::string();
    return llamar(v, "emu_informe", std::move(cuerpo));
}

nucleo::Resultado<Json> votar(const Vecinos& v, std::int64_t informe, bool si) {
    Json cuerpo = base(v, "emu_votar");
    cuerpo["p_informe"] = informe;
    cuerpo["p_si"] = si;
    return llamar(v, "emu_votar", std::move(cuerpo));
}

// The reply's content is dropped; callers learn only whether the deletion succeeded or why it
// failed.
nucleo::Resultado<void> borrar(const Vecinos& v, std::int64_t informe) {
    Json cuerpo = base(v, "emu_borrar");
    cuerpo["p_id"] = informe;
    auto r = llamar(v, "emu_borrar", std::move(cuerpo));
    if (!r) return r.error();
    return nucleo::hecho();
}

nucleo::Resultado<Json> traducir(const Vecinos& v, std::int64_t informe, std::string_view idioma) {
    Json cuerpo = base(v, "emu_traducir");
    cuerpo["p_id"] = informe;
    cuerpo["p_idioma"] = std::string(idioma);
    return llamar(v, "emu_traducir", std::move(cuerpo));
}

// Adds one batch's reply to the merged summary. A key already there is overwritten, and a reply
// that is not an object is ignored, so that batch adds nothing.
void fundir_resumen(Json& fundido, const Json& respuesta) {
    if (!respuesta.is_object()) return;
    if (!fundido.is_object()) fundido = Json::object();
    for (auto it = respuesta.begin(); it != respuesta.end(); ++it) fundido[it.key()] = it.value();
}

// Builds the summary for the whole library: keys are asked for in batches, the merged replies are
// spread back over the game ids, and the nickname is settled last.
Json resumen(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos) {
    const auto claves = claves_de_juegos(*v.estado, juegos);
    // Two copies of one game share a key, so the set asks for it once; the loop over claves later
    // gives both ids the same entry.
    std::set<std::string> distintas;
    for (const auto& [id, clave] : claves) distintas.insert(clave);
    const std::vector<std::string> orden(distintas.begin(), distintas.end());

    Json fundido = Json::object();
    std::size_t desde = 0;
    // The body runs once even with no keys, so an empty library still contacts the board and the
    // connected flag reflects a real call.
    do {
        const auto hasta = std::min(orden.size(), desde + kLote);
        Json cuerpo = base(v, "emu_resumen");
        cuerpo["p_juegos"] = std::vector<std::string>(orden.begin() + static_cast<std::ptrdiff_t>(desde),
                                                      orden.begin() + static_cast<std::ptrdiff_t>(hasta));
        auto r = llamar(v, "emu_resumen", std::move(cuerpo));
        // One failed batch discards what earlier ones brought: the result is an empty,
        // disconnected summary, not a partial one.
        if (!r) {
            Json caido = Json::object();
            caido["juegos"] = Json::object();
            caido["apodo"] = nullptr;
            caido["conectado"] = false;
            return caido;
        }
        fundir_resumen(fundido, *r);
        desde = hasta;
    } while (desde < orden.size());

    Json juegos_json = Json::object();
    for (const auto& [id, clave] : claves) {
        auto it = fundido.find(clave);
        // Games the board has nothing on are left out instead of listed with zero reports.
        if (it == fundido.end()) continue;
        const Json& valor = *it;
        Json entrada = Json::object();
        std::uint64_t n = 0;
        Json mejor = nullptr, media = nullptr;
        if (valor.is_array()) {
            // Each element is taken only if it has the expected type, so a short or odd array
            // keeps the defaults. A negative count is rejected before the unsigned read and leaves
            // n at 0. For [5, "x", 3.2] the entry gets n 5, mejor "x" and media 3.2.
            if (valor.size() > 0 && valor[0].is_number_integer() && (valor[0].is_number_unsigned() || valor[0].get<std::int64_t>() >= 0))
                n = valor[0].get<std::uint64_t>();
            if (valor.size() > 1 && valor[1].is_string()) mejor = valor[1];
            if (valor.size() > 2 && valor[2].is_number()) media = valor[2].get<double>();
        }
        entrada["n"] = n;
        entrada["mejor"] = std::move(mejor);
        entrada["media"] = std::move(media);
        juegos_json[id] = std::move(entrada);
    }

    Json apodo = nullptr;
    // A failure here only leaves the nickname empty; the summary still counts as connected because
    // the batches got through.
    auto yo = llamar(v, "fix_yo", base(v, "fix_yo"));
    if (yo && yo->is_object())
        if (auto it = yo->find("apodo"); it != yo->end() && it->is_string()) apodo = *it;
    // With no nickname from the board, the one stored locally is submitted, and it is shown only
    // if the board accepts it, in the form the board returns.
    if (apodo.is_null()) {
        auto local = v.usuario->apodo_comunidad();
        if (!local.empty())
            if (auto puesto = v.tablon->poner_apodo(local)) apodo = *puesto;
    }
    Json salida = Json::object();
    salida["juegos"] = std::move(juegos_json);
    salida["apodo"] = std::move(apodo);
    salida["conectado"] = true;
    return salida;
}

// Reduces an official name to a plain title: "Foo_Bar v1.5 (Europe) [b]" becomes "Foo Bar v1.5".
std::string limpiar_juego(std::string_view nombre_oficial) {
    std::string texto(nombre_oficial);
    // The dummy extension is what the cut at the last dot removes. Without it "Foo v1.5" would
    // lose its ".5".
    texto += ".x";
    if (auto barra = texto.find_last_of("/\\"); barra != std::string::npos) texto.erase(0, barra + 1);
    if (auto punto = texto.rfind('.'); punto != std::string::npos) texto.erase(punto);
    std::string sin;
    // Round and square brackets share one depth counter, so nested groups are dropped whole. A
    // stray closing bracket is ignored, and an opening one that is never closed drops the rest of
    // the name.
    int profundidad = 0;
    for (char c : texto) {
        if (c == '(' || c == '[') {
            ++profundidad;
            continue;
        }
        if (c == ')' || c == ']') {
            if (profundidad > 0) --profundidad;
            continue;
        }
        if (profundidad > 0) continue;
        sin.push_back(c == '_' ? ' ' : c);
    }
    return unir_palabras(sin);
}

// Builds one catalogue record per emulated game, by game id. A game lacking a suitable key, an
// official name or a console in its id is skipped without an error.
std::map<std::string, Json> datos_juego(Estado& e, const std::vector<biblioteca::Juego>& juegos) {
    std::map<std::string, Json> r;
    auto propios = emulados(juegos);
    if (propios.empty()) return r;
    const auto ids = identificar_todos(e, propios);
    const auto regiones = region::detectar(e, propios);
    for (const auto& j : propios) {
        auto id = ids.find(j.id);
        if (id == ids.end() || !id->second.clave) continue;
        const auto& clave = *id->second.clave;
        // Only keys with one of these two markers are accepted; a game identified by any other
        // kind of key gets no record.
        if (clave.find(":s:") == std::string::npos && clave.find(":h:") == std::string::npos) continue;
        auto nombre = nombres::base_nombres(e, j.id);
        if (!nombre) continue;
        auto consola = segunda_pieza(j.id);
        if (!consola) continue;
        auto region_juego = regiones.find(j.id);
        Json registro = Json::object();
        registro["juego"] = limpiar_juego(*nombre);
        registro["launcher"] = "emuvyr";
        // Here the field carries the identity key, not the id_tienda of the local game.
        registro["id_tienda"] = clave;
        registro["install_dir"] = "";
        registro["main_exe"] = "";
        registro["exes"] = Json::array();
        registro["console"] = *consola;
        registro["serial"] = id->second.serie.value_or("");
        registro["region"] = region_juego == regiones.end() ? std::string() : region_juego->second;
        // Unlike the cleaned title above, this keeps the name's bracketed parts and is only
        // shortened.
        registro["official_name"] = nucleo::utf8::primeros(*nombre, kMaxNombre);
        r[j.id] = std::move(registro);
    }
    return r;
}

Registros::Registros(std::shared_ptr<Estado> estado) : DeArea("emuvyr/partidas"), estado_(std::move(estado)) {}

RegistrosParaContribuir::RegistrosParaContribuir(std::shared_ptr<Estado> estado)
    : DeArea("emuvyr/partidas"), estado_(std::move(estado)) {}

std::map<std::string, Json> RegistrosParaContribuir::registros_emulados(const std::vector<biblioteca::Juego>& juegos) {
    return datos_juego(*estado_, juegos);
}

// Gives the records as a list in the order of the games asked for, not in the map's order by id.
std::vector<Json> Registros::registros_emulados(const std::vector<biblioteca::Juego>& juegos) {
    auto datos = datos_juego(*estado_, juegos);
    std::vector<Json> r;
    for (const auto& j : juegos)
        if (auto it = datos.find(j.id); it != datos.end()) {
            r.push_back(std::move(it->second));
            // Erasing the entry after the move means a game listed twice yields one record, not a
            // second emptied one.
            datos.erase(it);
        }
    return r;
}

}  // namespace emuvyr::comunidad
