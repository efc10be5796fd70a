#include "emuvyr/emuladores.hpp"

#include <mutex>

#include "nucleo/contexto.hpp"

namespace emuvyr {

namespace {

struct CacheBusqueda {
    std::mutex m;
    std::optional<std::vector<EmuladorInstalado>> lista;
};

CacheBusqueda& cache_busqueda() { return nucleo::contexto().pieza<CacheBusqueda>(); }

}  // namespace

std::optional<std::vector<EmuladorInstalado>> busqueda_guardada() {
    auto& c = cache_busqueda();
    std::lock_guard g(c.m);
    return c.lista;
}

void guardar_busqueda(std::vector<EmuladorInstalado> lista) {
    auto& c = cache_busqueda();
    std::lock_guard g(c.m);
    c.lista = std::move(lista);
}

void vaciar_busqueda() {
    auto& c = cache_busqueda();
    std::lock_guard g(c.m);
    c.lista.reset();
}

}  // namespace emuvyr
