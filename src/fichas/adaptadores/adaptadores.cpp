#include "fichas/adaptadores/adaptadores.hpp"

#include <limits>

#include "fichas/estado.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/datos.hpp"

namespace fichas::adaptadores {

bool TrabajoRequisitos::requisitos(const std::vector<biblioteca::Juego>& juegos, std::stop_token parada) {
    return requisitos::tarea_requisitos(*estado_, juegos, *portadas_, parada) == requisitos::FinPasada::completa;
}

nucleo::Resultado<std::optional<std::uint64_t>> PortadasPorNombre::appid_de_nombre(const std::string& nombre) {
    const auto datos = nucleo::carpeta_datos();
    if (!datos) return nucleo::fallo("no data folder for the cover search");
    auto cache = portadas::leer_cache(*estado_, *datos);
    const auto b = portadas::buscar_portada(*estado_, cache, nombre);
    switch (b.tipo) {
        case portadas::Hallazgo::encontrado: return std::optional<std::uint64_t>{b.appid};
        case portadas::Hallazgo::no_encontrado: return std::optional<std::uint64_t>{};
        case portadas::Hallazgo::no_disponible: break;
    }
    return nucleo::fallo("the store's search could not be reached");
}

std::string PortadasPorNombre::sin_edicion(const std::string& nombre) { return portadas::quitar_edicion(nombre); }

void RequisitosGuardados::con_requisitos(const std::function<void(const savevyr::bd::Requisitos&)>& usar) {
    // A copy, so the cache is not held while the caller reads Steam's app cache from disk.
    savevyr::bd::Requisitos r;
    {
        auto g = requisitos::cache_requisitos(*estado_);
        r.reserve(g->mapa.size());
        for (const auto& [id, e] : g->mapa) {
            savevyr::bd::Requisito q;
            if (e.appid && *e.appid <= std::numeric_limits<std::uint32_t>::max()) q.appid = static_cast<std::uint32_t>(*e.appid);
            q.fecha = e.salida;
            r.emplace(id, q);
        }
    }
    usar(r);
}

}  // namespace fichas::adaptadores
