/*
 * Merges store, loose and, unless `en_paquete` is set, emulated games into one list. The store
 * scan comes first because its folders decide which loose games are duplicates. Play time moves
 * while the list still holds store games only. Results shared through the state are written under
 * their own short locks, so no lock here spans a scan.
 */
#include "biblioteca/juegos/actualizar.hpp"

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/escanear.hpp"
#include "savevyr/bd/base.hpp"

namespace biblioteca {

namespace {

// Moves a loose game's play time to the store game whose folder holds it, unless the store game
// has play time of its own.
void pasar_horas(horas::Horas& h, const std::vector<Juego>& tienda, const std::vector<Juego>& duplicados) {
    auto g = h.mapa.bloquear();
    if (g.envenenado()) return;
    for (const auto& l : duplicados) {
        const Juego* s = nullptr;
        for (const auto& t : tienda) {
            // Dereferencing `carpeta` relies on the caller passing only loose games that have one.
            // The first store game whose folder matches wins.
            if (tiendas::dentro_de_carpetas(*l.carpeta, tiendas::carpetas_instaladas({t}))) {
                s = &t;
                break;
            }
        }
        if (!s || s->id == l.id || g->count(s->id)) continue;
        auto r = g->find(l.id);
        if (r == g->end()) continue;
        auto registro = std::move(r->second);
        // `r` is invalid after the erase, so the record has to be moved out before it.
        g->erase(r);
        (*g)[s->id] = std::move(registro);
        if (!h.ruta.empty()) horas::guardar_horas(h.ruta, *g);
    }
}

}  // namespace

Claves claves_no_juego(Estado& e, const std::optional<fs::path>& carpeta_datos) {
    {
        auto g = e.no_juego.bloquear();
        if (*g) return **g;
    }
    Claves r;
    if (carpeta_datos) {
        if (auto bd = savevyr::bd_vornelle::abrir_bd(*carpeta_datos)) {
            savevyr::bd_vornelle::Consulta c(bd.get(),
                                             "SELECT s.store || ':' || s.store_game_id FROM games g JOIN game_store_ids s "
                                             "ON s.game_id = g.id WHERE g.kind = 'not_game'");
            while (c.fila())
                if (auto t = c.texto(0)) r.insert(std::move(*t));
        }
    }
    *e.no_juego.bloquear() = r;
    // An empty result is stored too, so a database that could not be opened is not tried again by
    // later calls.
    return r;
}

std::vector<Juego> actualizar_biblioteca(const Vecinos& v, const std::optional<fs::path>& carpeta_datos) {
    std::vector<Juego> juegos = v.tiendas->escanear_tiendas();
    // Taken before loose games join `juegos`; otherwise a loose game would lie inside its own
    // folder and count as a duplicate of itself.
    const auto de_tiendas = tiendas::carpetas_instaladas(juegos);

    std::vector<Juego> sueltos = escanear_sueltos(v.estado->sueltos, carpeta_datos);
    std::vector<Juego> duplicados, resto;
    for (auto& s : sueltos) {
        // A game without a folder cannot be compared and stays in the list.
        if (s.carpeta && tiendas::dentro_de_carpetas(*s.carpeta, de_tiendas))
            duplicados.push_back(std::move(s));
        else
            resto.push_back(std::move(s));
    }
    pasar_horas(*v.horas, juegos, duplicados);
    juegos.insert(juegos.end(), std::make_move_iterator(resto.begin()), std::make_move_iterator(resto.end()));

    if (!v.en_paquete) {
        auto e = v.emulados->juegos_emulados();
        juegos.insert(juegos.end(), std::make_move_iterator(e.begin()), std::make_move_iterator(e.end()));
    }

    tiendas::Exclusion exclusion;
    exclusion.no_juego = claves_no_juego(*v.estado, carpeta_datos);
    {
        // The inner block releases this lock before the games are filtered.
        auto g = clasificados::bloquear(v.estado->clasificados, carpeta_datos);
        for (const auto& [id, _] : (*g)->marcas) exclusion.marcas.insert(id);
        exclusion.mostrar.insert((*g)->mostrar.begin(), (*g)->mostrar.end());
    }
    tiendas::Excluidos excluidos;
    std::vector<Juego> quedan;
    quedan.reserve(juegos.size());
    for (auto& j : juegos)
        if (tiendas::excluido(j, exclusion, excluidos)) quedan.push_back(std::move(j));

    *v.estado->ocultos_no_juego.bloquear() = std::move(excluidos.ocultos);
    *v.estado->ocultos_instalados.bloquear() = std::move(excluidos.instalados);

    ordenar_por_nombre(quedan);
    avisar_escaneo(kPasosEscaneo);
    return quedan;
}

}  // namespace biblioteca
