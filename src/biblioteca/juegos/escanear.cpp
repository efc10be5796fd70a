/*
 * Runs the store sources one after another into a single list, adds what GOG Galaxy knows, and
 * reduces the result to one sorted list. Progress is announced after each source. The order
 * matters throughout: a later source can use what earlier ones found, and when two entries clash
 * the de-duplication favours installed games first and then the one found earlier.
 */
#include "biblioteca/juegos/escanear.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "tiendas/amazon.hpp"
#include "tiendas/ankama.hpp"
#include "tiendas/battlenet.hpp"
#include "tiendas/ea.hpp"
#include "tiendas/epic.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/exe_principal.hpp"
#include "tiendas/gameforge.hpp"
#include "tiendas/gog.hpp"
#include "tiendas/hoyoplay.hpp"
#include "tiendas/itch.hpp"
#include "tiendas/riot.hpp"
#include "tiendas/rockstar.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/tiendas.hpp"
#include "tiendas/ubisoft.hpp"
#include "tiendas/wargaming.hpp"
#include "tiendas/xbox.hpp"
#include "tiendas/xbox_biblioteca.hpp"

namespace biblioteca {

namespace {

void anadir(std::vector<Juego>& a, std::vector<Juego> b) {
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
}

// Epic games take their play time from GOG Galaxy when the Epic files have none.
void completar_epic_con_galaxy(tiendas::Estado& estado, std::vector<Juego>& juegos) {
    // Without a Galaxy database the Epic games stay as they are.
    auto ruta = tiendas::ruta_galaxy_db();
    if (!ruta) return;
    std::shared_ptr<const tiendas::DatosGalaxy> datos;
    bool leido = false;
    for (auto& j : juegos) {
        if (j.tienda != Tienda::epic) continue;
        // The Galaxy data is fetched at the first Epic game and at most once, so a list without
        // Epic games never asks for it.
        if (!leido) {
            datos = tiendas::datos_galaxy(estado, *ruta);
            leido = true;
        }
        if (!datos) return;
        auto t = datos->tiempos.find("epic_" + j.id_tienda);
        if (t == datos->tiempos.end()) continue;
        // The two values are filled separately and only where the game has none, so figures from
        // Epic's own files win. A game with store id "abc" is looked up as "epic_abc".
        if (!j.minutos_tienda && t->second.minutos) j.minutos_tienda = t->second.minutos;
        if (!j.ultima_vez && t->second.ultima_vez) j.ultima_vez = t->second.ultima_vez;
    }
}

}  // namespace

void avisar_escaneo(std::size_t hechas) {
    nucleo::emitir("biblioteca_progreso", Json{{"hechas", hechas}, {"total", kPasosEscaneo}});
}

std::pair<std::string, std::string> clave_de_juego(const Juego& j) {
    // Xbox titles are cleaned before the key is made, so two spellings that differ only in what
    // limpiar_titulo removes share one key.
    if (j.tienda == Tienda::xbox)
        return {nombre_tienda(j.tienda), tiendas::clave_nombre(tiendas::xbox_biblioteca::limpiar_titulo(j.nombre))};
    return {nombre_tienda(j.tienda), tiendas::clave_nombre(j.nombre)};
}

void ordenar_y_depurar(std::vector<Juego>& juegos) {
    // Installed games go first so that they claim ids and names before their not-installed copies.
    // The stable form keeps the scan order within both groups, so the earlier source wins a tie.
    std::stable_partition(juegos.begin(), juegos.end(), [](const Juego& j) { return j.instalado; });

    std::set<std::string, std::less<>> ids;
    std::set<std::pair<std::string, std::string>> carpetas;
    std::set<std::pair<std::string, std::string>> nombres;
    std::vector<Juego> quedan;
    quedan.reserve(juegos.size());
    for (auto& j : juegos) {
        if (!ids.insert(j.id).second) continue;
        // The store is part of the key, so one folder claimed by two stores keeps both entries. A
        // game dropped here has not recorded its name, only its id.
        if (j.instalado && j.carpeta &&
            !carpetas.emplace(nombre_tienda(j.tienda), tiendas::normalizar_ruta(*j.carpeta)).second)
            continue;
        // The insert must come before the installed test so that installed names are recorded too.
        // Two installed copies of "X" in different folders of one store both stay; a third, not
        // installed, is dropped.
        if (!nombres.insert(clave_de_juego(j)).second && !j.instalado) continue;
        quedan.push_back(std::move(j));
    }
    // The old elements have been moved from, so the list is replaced whole. Sorting comes last
    // because it mixes installed and not-installed games again.
    juegos = std::move(quedan);
    ordenar_por_nombre(juegos);
}

std::vector<Juego> escanear_tiendas(tiendas::Estado& estado) {
    const tiendas::lanzador::BuscarPrograma buscar = [](const fs::path& c) { return tiendas::buscar_exe_principal(c); };
    // Declared before the sources because the Rockstar one is given this list as filled so far;
    // moving that source up would show it fewer games.
    std::vector<Juego> juegos;
    // One step per source, so the page can show how far a scan has gone.
    const std::vector<std::function<std::vector<Juego>()>> fuentes = {
        [&] { return tiendas::steam::leer_biblioteca(estado); },
        [&] { return tiendas::epic::leer_instalados(estado); },
        [&] { return tiendas::leer_gog(estado); },
        [&] { return tiendas::leer_ubisoft(estado); },
        [&] { return tiendas::leer_ea(buscar); },
        [&] { return tiendas::escanear_battlenet(estado, buscar); },
        [&] { return tiendas::escanear_riot(buscar); },
        [&] { return tiendas::escanear_hoyoplay(buscar); },
        [&] { return tiendas::escanear_wargaming(buscar); },
        [&] { return tiendas::escanear_ankama(buscar); },
        [&] { return tiendas::escanear_gameforge(estado); },
        [&] { return tiendas::escanear_rockstar(juegos, buscar); },
        [] { return tiendas::leer_amazon(); },
        [&] { return tiendas::leer_itch(buscar); },
        [] { return tiendas::xbox::leer_instalados(); },
        [&] { return tiendas::steam::leer_cuentas_y_juegos(estado); },
        [&] { return tiendas::epic::leer_propios(estado); },
        [&] { return tiendas::xbox_biblioteca::leer_propios(estado); },
        [&] { return tiendas::juego_ubisoft(estado); },
    };
    static_assert(kPasosEscaneo > 1);
    std::size_t hechas = 0;
    for (const auto& f : fuentes) {
        anadir(juegos, f());
        // The 19 sources bring the count to 19 of 20. The cap keeps the last step free for the
        // work after the stores, even if more sources are added.
        avisar_escaneo(std::min(++hechas, kPasosEscaneo - 1));
    }

    // Galaxy also lists the games of the platforms it links; those already found stay as found.
    std::set<std::pair<std::string, std::string>> vistas;
    for (const auto& j : juegos) vistas.insert(clave_de_juego(j));
    // Galaxy's GOG games are added even when already found, and ordenar_y_depurar settles the
    // repeats. Other stores' games are compared with the sources' finds only, since vistas does
    // not grow in this loop.
    for (auto& g : tiendas::leer_gog_galaxy(estado))
        if (g.tienda == Tienda::gog || !vistas.count(clave_de_juego(g))) juegos.push_back(std::move(g));

    // Runs after the Galaxy games have joined, so Epic entries among them are completed as well.
    completar_epic_con_galaxy(estado, juegos);
    ordenar_y_depurar(juegos);
    return juegos;
}

}  // namespace biblioteca
