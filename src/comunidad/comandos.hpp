#pragma once
// The community readers' commands: the community's hardware statistics and a game's frame-rate
// estimate.
#include <memory>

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

namespace comunidad {

class Comparacion;

struct Lectores {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<savevyr::bd_vornelle::Tablas> tablas;  // the rules database in memory
    std::shared_ptr<requisitos::Equipo> equipo;
    std::shared_ptr<Comparacion> comparacion;
};

void registrar_lectores(puente::Despachador& d, Lectores v);

}  // namespace comunidad
