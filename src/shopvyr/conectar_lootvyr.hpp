#pragma once
// The deals page's commands over the feed folder, and the refresh they and the set-up start.
#include <memory>

#include "shopvyr/lootvyr_feed.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace puente {
class Despachador;
}
namespace requisitos {
class Equipo;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}

namespace lootvyr {

struct Vecinos {
    std::shared_ptr<EstadoFeed> estado;
    std::shared_ptr<Refresco> refresco;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<requisitos::Equipo> equipo;
    std::shared_ptr<savevyr::bd_vornelle::Tablas> tablas;  // the rules database in memory; may be null
};

// The page's list: every entry of the feed joined with its card, marks and what this PC knows.
Json lista(const fs::path& gratis, const Vecinos& v);

void conectar(puente::Despachador& d, Vecinos v);

}  // namespace lootvyr
