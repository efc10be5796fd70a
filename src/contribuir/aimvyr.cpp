/*
 * Picks the aim-trainer runs worth sending and turns them into contribution records. elegir_aimvyr
 * walks the stored runs once, using categoria_aimvyr to discard unusable ones and to name the
 * category of the rest, and keeps two bests per category: among the runs already sent and among
 * all of them. supera_enviada compares the two, and preparar_aimvyr builds the records of the
 * winners. Nothing is marked as sent here.
 */
#include "contribuir/aimvyr.hpp"

#include <array>
#include <string_view>

#include "contribuir/compartir.hpp"
#include "supabase/supabase.hpp"

namespace contribuir {

namespace {

// clave names the member of the part that holds the score, and duraciones lists the accepted
// values of the run's "duracion".
struct Modo {
    std::string_view nombre;
    std::array<std::uint64_t, 3> duraciones;
    const char* clave;
    bool menos_mejor;
};

// "orden" differs from the rest: its score is "tiempo" and the lower one wins. "reaccion" is
// absent because it has no duration, so categoria_aimvyr handles it before searching this table.
constexpr std::array<Modo, 5> kModos{{
    {"rejilla", {30, 60, 90}, "puntos", false},
    {"flick", {30, 60, 90}, "puntos", false},
    {"micro", {30, 60, 90}, "puntos", false},
    {"seguimiento", {30, 60, 90}, "puntos", false},
    {"orden", {9, 16, 25}, "tiempo", true},
}};

// The pointer refers into j and lasts no longer than it. Null means that j is no object or lacks
// the member; a member holding JSON null still gives a pointer, so callers check the type too.
const Json* miembro_partida(const Json& j, const char* clave) {
    if (!j.is_object()) return nullptr;
    auto it = j.find(clave);
    return it == j.end() ? nullptr : &*it;
}

bool es_verdadero_aim(const Json* v) { return v && v->is_boolean() && v->get<bool>(); }

// A whole number that is not negative, however the reader typed it (JSON text does not tell a
// signed 60 from an unsigned one); a fraction such as 60.0 is none.
std::optional<std::uint64_t> natural(const Json* v) {
    if (!v || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    const auto n = v->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
}

// Strict on purpose: an equal score is not better, so the first run found keeps its place and a
// tie with a sent run is not sent again.
bool mejor_que(const PuntuacionAimvyr& a, double b) { return a.menos_mejor ? a.valor < b : a.valor > b; }

}  // namespace

bool reaccion_valida(const Json& parte, bool media_numero) {
    return media_numero && natural(miembro_partida(parte, "rondas")) == 5u;
}

std::optional<std::pair<std::string, PuntuacionAimvyr>> categoria_aimvyr(const Json& p) {
    const Json* modo = miembro_partida(p, "modo");
    const Json* partes = miembro_partida(p, "partes");
    // Runs with several parts are left out, since a category stands for a single exercise; the
    // part must also name the same mode as the run.
    if (!modo || !modo->is_string() || !partes || !partes->is_array() || partes->size() != 1) return std::nullopt;
    const Json& parte = (*partes)[0];
    const Json* modo_parte = miembro_partida(parte, "modo");
    if (!modo_parte || *modo_parte != *modo) return std::nullopt;
    if (!es_verdadero_aim(miembro_partida(p, "completa"))) return std::nullopt;
    // Looser than the check on the run: the part may lack "completa", and only an explicit false
    // rejects it.
    if (const Json* c = miembro_partida(parte, "completa"); c && c->is_boolean() && !c->get<bool>()) return std::nullopt;
    const Json* ticket = miembro_partida(p, "ticket");
    if (!ticket || !ticket->is_string()) return std::nullopt;

    const std::string& nombre = modo->get_ref<const std::string&>();
    if (nombre == "reaccion") {
        const Json* media = miembro_partida(parte, "media_ms");
        const bool numero = media && media->is_number();
        if (!reaccion_valida(parte, numero)) return std::nullopt;
        return std::pair<std::string, PuntuacionAimvyr>{"reaccion", {media->get<double>(), true}};
    }
    for (const auto& m : kModos) {
        if (m.nombre != nombre) continue;
        const auto duracion = natural(miembro_partida(p, "duracion"));
        if (!duracion) return std::nullopt;
        const auto d = *duracion;
        // The length becomes part of the category, so scores of different lengths never compete:
        // "flick" with 60 gives "flick:60", while 45 is rejected.
        if (d != m.duraciones[0] && d != m.duraciones[1] && d != m.duraciones[2]) return std::nullopt;
        const Json* puntos = miembro_partida(parte, m.clave);
        if (!puntos || !puntos->is_number()) return std::nullopt;
        return std::pair<std::string, PuntuacionAimvyr>{nombre + ":" + std::to_string(d),
                                                        {puntos->get<double>(), m.menos_mejor}};
    }
    return std::nullopt;
}

bool supera_enviada(const MejoresEnviadas& enviadas, const std::string& categoria, const Json& mejor,
                    const PuntuacionAimvyr& puntuacion) {
    // When the category's best run is itself a sent one there is nothing new to send. Otherwise it
    // must beat the best sent score: with 12.5 sent for "orden:16", 11.9 goes and another 12.5
    // does not.
    if (es_verdadero_aim(miembro_partida(mejor, supabase::kAimvyrEnviada))) return false;
    auto it = enviadas.find(categoria);
    if (it == enviadas.end()) return true;
    return mejor_que(puntuacion, it->second.valor);
}

std::vector<std::pair<std::uint64_t, Json>> preparar_aimvyr(PartidasAimvyr& partidas, const std::vector<Json>& elegidas,
                                                            const std::string& apodo, bool compartir) {
    std::vector<std::pair<std::uint64_t, Json>> r;
    for (const auto& p : elegidas) {
        const auto fecha = natural(miembro_partida(p, "fecha"));
        if (!fecha) continue;
        // The nickname and the sharing choice are handed on to the record builder, which may
        // decline a run; that run is skipped and the others continue.
        auto registro = partidas.registro_partida(p, apodo, compartir);
        if (!registro) continue;
        r.emplace_back(*fecha, std::move(*registro));
    }
    return r;
}

std::vector<std::pair<std::uint64_t, Json>> elegir_aimvyr(const Vecinos& v) {
    const EstadoCompartir estado = estado_compartir(v);
    const Json lista = v.aimvyr->partidas();
    MejoresEnviadas enviadas;
    // By category (a std::map walks them in byte order): the position of the best run and its score.
    std::map<std::string, std::pair<std::size_t, PuntuacionAimvyr>> mejores;
    if (lista.is_array()) {
        for (std::size_t i = 0; i < lista.size(); ++i) {
            auto c = categoria_aimvyr(lista[i]);
            if (!c) continue;
            const auto& [categoria, puntuacion] = *c;
            // A sent run is counted here and then competes in mejores as well. That is how a
            // category whose best is already sent yields nothing, even if weaker unsent runs
            // remain.
            if (es_verdadero_aim(miembro_partida(lista[i], supabase::kAimvyrEnviada))) {
                auto [it, nuevo] = enviadas.try_emplace(categoria, puntuacion);
                if (!nuevo && mejor_que(puntuacion, it->second.valor)) it->second = puntuacion;
            }
            auto [it, nuevo] = mejores.try_emplace(categoria, i, puntuacion);
            // The position is kept instead of a copy of the run; lista is const, so it still names
            // the same run in the loop below.
            if (!nuevo && mejor_que(puntuacion, it->second.second.valor)) it->second = {i, puntuacion};
        }
    }
    std::vector<Json> elegidas;
    for (const auto& [categoria, mejor] : mejores)
        if (supera_enviada(enviadas, categoria, lista[mejor.first], mejor.second)) elegidas.push_back(lista[mejor.first]);
    return preparar_aimvyr(*v.aimvyr, elegidas, estado.apodo, estado.compartir);
}

}  // namespace contribuir
