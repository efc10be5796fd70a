/*
 * Holds one optional search result inside Estado; reading, storing and clearing it take the same
 * mutex, and reading hands out a copy, so no caller keeps a reference into the shared list.
 */
#include "emuvyr/emuladores.hpp"

#include <mutex>

#include "emuvyr/estado_area.hpp"

namespace emuvyr {

std::optional<std::vector<EmuladorInstalado>> busqueda_guardada(Estado& e) {
    auto& c = e.busqueda;
    std::lock_guard g(c.m);
    return c.lista;
}

void guardar_busqueda(Estado& e, std::vector<EmuladorInstalado> lista) {
    auto& c = e.busqueda;
    std::lock_guard g(c.m);
    c.lista = std::move(lista);
}

void vaciar_busqueda(Estado& e) {
    auto& c = e.busqueda;
    std::lock_guard g(c.m);
    c.lista.reset();
}

}  // namespace emuvyr
