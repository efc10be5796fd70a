/*
 * Runs one pass over a game listing and fills the requirements cache. It sorts the games by the
 * state of their entries, then asks Steam about each chosen one and turns to the game's own store
 * only when Steam gives no sets. Results go into the shared cache at once and to the file in
 * batches. The cache guard is held for the sorting and for each single update, never across a
 * request.
 */
#include "fichas/trabajo_requisitos.hpp"

#include <algorithm>
#include <chrono>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"

namespace requisitos {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kDia = 86400;
constexpr std::uint64_t kSinDatosVigente = 30 * kDia;
constexpr std::uint64_t kCaduca = 120 * kDia;
constexpr std::size_t kRefrescosPorPasada = 20;
constexpr std::uint64_t kGuardarCada = 10;
constexpr auto kPausa = 1600ms;
constexpr auto kTrasFalloPortada = 5s;
constexpr auto kTrasFalloSteam = 60s;

void guardar_y_avisar(fichas::Estado& estado) {
    guardar_requisitos(estado);
    nucleo::emitir("requisitos", nullptr);
}

struct Resuelto {
    std::optional<std::uint64_t> appid;
    std::optional<Req> minimo;
    std::optional<Req> recomendado;
    std::optional<std::uint64_t> salida;
};

void guardar_juego(fichas::Estado& estado, const std::string& id, Resuelto r, std::uint64_t ahora) {
    auto g = cache_requisitos(estado);
    comunidad::Entrada nueva;
    auto it = g->mapa.find(id);
    if (!r.minimo && !r.recomendado && it != g->mapa.end()) {
        // A store that lost the sets for a while does not wipe what was read before.
        nueva.minimo = it->second.minimo;
        nueva.recomendado = it->second.recomendado;
    } else {
        nueva.minimo = std::move(r.minimo);
        nueva.recomendado = std::move(r.recomendado);
    }
    // A new date wins, else the old one stays. The app number below is not kept that way: it is
    // replaced even by nothing.
    nueva.salida = r.salida ? r.salida : (it != g->mapa.end() ? it->second.salida : std::nullopt);
    nueva.appid = r.appid;
    nueva.fecha = ahora;
    // Set even when no date was found, as the mark that the date was asked for. clasificar fetches
    // an entry that has an app but lacks this mark, so leaving it false would have the game asked
    // about on every pass.
    nueva.con_salida = true;
    g->mapa.insert_or_assign(id, std::move(nueva));
}

std::uint64_t segundos_ahora() {
    const auto s = nucleo::reloj::segundos_utc();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

}  // namespace

Decision clasificar(const comunidad::Entrada* e, std::uint64_t ahora) {
    if (!e || e->fecha == 0) return Decision::traer;
    if (e->appid && !e->con_salida) return Decision::traer;
    // A write time ahead of the clock counts as age 0; the plain subtraction would wrap around to
    // a huge age.
    const std::uint64_t edad = ahora > e->fecha ? ahora - e->fecha : 0;
    if (!e->minimo && !e->recomendado)
        return e->fecha < kLecturaFiable || edad > kSinDatosVigente ? Decision::traer : Decision::al_dia;
    if (edad > kCaduca) return Decision::refrescar;
    // The sets are there but the date is not: at 40 days such an entry is refreshed, while one
    // with a date waits until it is over 120 days old.
    if (e->appid && !e->salida && edad > kSinDatosVigente) return Decision::refrescar;
    return Decision::al_dia;
}

FinPasada tarea_requisitos(fichas::Estado& estado, const std::vector<biblioteca::Juego>& juegos, Portadas& portadas,
                           std::stop_token parada) {
    const std::uint64_t ahora = segundos_ahora();
    // These are pointers into `juegos`, which must stay unchanged until the pass ends.
    std::vector<const biblioteca::Juego*> traer;
    std::vector<std::pair<std::uint64_t, const biblioteca::Juego*>> refrescar;
    {
        auto g = cache_requisitos(estado);
        for (const auto& j : juegos) {
            auto it = g->mapa.find(j.id);
            const comunidad::Entrada* e = it == g->mapa.end() ? nullptr : &it->second;
            switch (clasificar(e, ahora)) {
                case Decision::traer: traer.push_back(&j); break;
                case Decision::refrescar: refrescar.emplace_back(e->fecha, &j); break;
                case Decision::al_dia: break;
            }
        }
    }
    std::stable_sort(refrescar.begin(), refrescar.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Missing entries are all taken, old ones only up to the limit and oldest first: with 50 due,
    // 30 wait for later passes.
    for (std::size_t i = 0; i < refrescar.size() && i < kRefrescosPorPasada; ++i) traer.push_back(refrescar[i].second);

    std::uint64_t guardados = 0;
    int fallos = 0;
    bool por_fallos = false;
    // A failure to reach Steam or the cover search: the third in a row ends the pass.
    auto fallo = [&](std::chrono::milliseconds espera) {
        // The first two failures wait and let the loop go on; the third sets the flag without
        // waiting. Only a Steam answer resets the count, so a cover search that succeeds in
        // between does not.
        if (fallos == 2) {
            por_fallos = true;
            return;
        }
        ++fallos;
        nucleo::reloj::esperar(parada, espera);
    };

    for (const auto* j : traer) {
        if (parada.stop_requested() || por_fallos) break;
        std::optional<std::uint64_t> appid;
        if (j->tienda == biblioteca::Tienda::steam) {
            appid = nucleo::texto::leer_u64(j->id_tienda);
        } else {
            auto p = portadas.appid_de_nombre(j->nombre);
            if (!p) {
                fallo(kTrasFalloPortada);
                continue;
            }
            appid = *p;
        }

        Resuelto r;
        if (appid) {
            auto s = requisitos_steam(*appid, parada);
            if (!s) {
                fallo(kTrasFalloSteam);
                continue;
            }
            fallos = 0;
            r.appid = appid;
            r.minimo = s->minimo;
            r.recomendado = s->recomendado;
            if (s->con_salida) r.salida = s->salida;
        }

        // The app number and date from Steam are kept whatever the other store says. With no sets
        // from either, the entry is still written, unless the other store was out of reach.
        if (!r.minimo && !r.recomendado) {
            std::optional<RequisitosTienda> otra;
            if (j->tienda == biblioteca::Tienda::epic) {
                otra = requisitos_epic(j->nombre, portadas.sin_edicion(j->nombre), parada);
            } else if (j->tienda == biblioteca::Tienda::gog && !j->id_tienda.empty() &&
                       std::all_of(j->id_tienda.begin(), j->id_tienda.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                otra = requisitos_gog(j->id_tienda, parada);
            }
            // Epic and GOG being out of reach is not counted: the game simply waits for a later pass.
            if (otra && otra->desenlace == Desenlace::fallo_red) continue;
            if (otra && otra->desenlace == Desenlace::par) {
                r.minimo = std::move(otra->minimo);
                r.recomendado = std::move(otra->recomendado);
            }
        }

        guardar_juego(estado, j->id, std::move(r), segundos_ahora());
        if (++guardados % kGuardarCada == 0) guardar_y_avisar(estado);
        nucleo::reloj::esperar(parada, kPausa);
    }

    // Reached after a stop or a third failure too, so that results since the last batch of ten are
    // written.
    guardar_y_avisar(estado);
    return por_fallos ? FinPasada::por_fallos : FinPasada::completa;
}

}  // namespace requisitos
