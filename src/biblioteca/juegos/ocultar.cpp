/*
 * Moves entries between the library map and the user's saved marks. clasificar_quitar copies the
 * game out of the map, records and saves the mark, and only then erases the game;
 * devolver_a_biblioteca takes the mark away again, and entradas_ocultas merges the marks with what
 * the rules hid. Locks are held in separate blocks, each ending before the next begins, and that
 * separation has to be kept when steps are added.
 */
#include "biblioteca/juegos/ocultar.hpp"

#include <algorithm>
#include <utility>

#include "biblioteca/juegos/actualizar.hpp"
#include "nucleo/texto.hpp"

namespace biblioteca {

namespace {

constexpr const char* kMapaEnvenenado = "poisoned lock: another task failed inside";

}  // namespace

nucleo::Resultado<Juego> juego_de_biblioteca(Biblioteca& b, std::string_view id) {
    auto g = b.mapa().bloquear();
    if (g.envenenado()) return nucleo::fallo(kMapaEnvenenado);
    auto it = g->find(std::string(id));
    if (it == g->end()) return nucleo::fallo_traducible("No se encuentra el juego {id}", {{"id", std::string(id)}});
    return it->second;
}

nucleo::Resultado<void> clasificar_quitar(const Vecinos& v, const std::optional<fs::path>& carpeta_datos,
                                          std::string_view id, bool es_juego, bool envio_activado) {
    auto juego = juego_de_biblioteca(*v.biblioteca, id);
    if (!juego) return juego.error();

    if (juego->instalado && juego->carpeta) {
        auto g = v.estado->ocultos_instalados.bloquear();
        if (std::none_of(g->begin(), g->end(), [&](const Juego& j) { return j.id == juego->id; })) g->push_back(*juego);
    }

    {
        auto g = clasificados::bloquear(v.estado->clasificados, carpeta_datos);
        clasificados::Marca m;
        m.es_juego = es_juego;
        m.nombre = juego->nombre;
        m.tienda = nombre_tienda(juego->tienda);
        // A "sinlauncher:" entry gets its mark without id_tienda; its name and store are still
        // recorded.
        if (!juego->id.starts_with("sinlauncher:")) m.id_tienda = juego->id_tienda;
        (*g)->marcas[juego->id] = std::move(m);
    }
    // guardar is given the same clasificados object, so the block above gives its lock back first.
    clasificados::guardar(v.estado->clasificados, carpeta_datos);

    {
        auto g = v.biblioteca->mapa().bloquear();
        // By now the mark has been stored and saved; a failure here means only that the game was
        // not taken out of the map.
        if (g.envenenado()) return nucleo::fallo(kMapaEnvenenado);
        g->erase(juego->id);
    }

    if (envio_activado) v.contribuir->contribuir(std::make_shared<const std::vector<Juego>>(), true);
    return nucleo::hecho();
}

void devolver_a_biblioteca(const Vecinos& v, const std::optional<fs::path>& carpeta_datos, std::string_view id) {
    // Asked before the lock below is taken, because claves_no_juego is given the whole state, the
    // locked object included.
    const bool no_juego = claves_no_juego(*v.estado, carpeta_datos).count(id) > 0;
    {
        auto g = clasificados::bloquear(v.estado->clasificados, carpeta_datos);
        (*g)->marcas.erase(std::string(id));
        if (no_juego) (*g)->mostrar.insert(std::string(id));
    }
    clasificados::guardar(v.estado->clasificados, carpeta_datos);
}

std::vector<tiendas::Oculto> entradas_ocultas(const Vecinos& v, const std::optional<fs::path>& carpeta_datos) {
    std::vector<tiendas::Oculto> r;
    {
        auto g = clasificados::bloquear(v.estado->clasificados, carpeta_datos);
        for (const auto& [id, m] : (*g)->marcas) r.push_back({id, m.nombre, m.tienda, m.es_juego});
    }
    // Only the first `marcas` entries are the user's; the loop below compares against those alone,
    // although r grows meanwhile. The range is built anew for each entry because push_back can
    // move the vector's storage.
    const std::size_t marcas = r.size();
    {
        auto g = v.estado->ocultos_no_juego.bloquear();
        for (const auto& o : *g) {
            const bool marcado = std::any_of(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(marcas),
                                             [&](const tiendas::Oculto& x) { return x.id == o.id; });
            if (!marcado) r.push_back(o);
        }
    }
    // Each name is lower-cased once and sorted together with its position. "Zeta" and "alfa" give
    // (zeta, 0) and (alfa, 1); sorted, the positions read 1, 0, so alfa comes first.
    std::vector<std::pair<std::string, std::size_t>> claves;
    claves.reserve(r.size());
    for (std::size_t i = 0; i < r.size(); ++i) claves.emplace_back(nucleo::texto::minusculas(r[i].nombre), i);
    std::stable_sort(claves.begin(), claves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<tiendas::Oculto> ordenadas;
    ordenadas.reserve(r.size());
    // Each position occurs once, so no entry is read after it has been moved out.
    for (const auto& c : claves) ordenadas.push_back(std::move(r[c.second]));
    return ordenadas;
}

}  // namespace biblioteca
