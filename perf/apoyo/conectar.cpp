// Linked into every benchmark program: the core hears the machine (the data folder, a fault's
// place) from the platform before any benchmark runs, as in the real program.
#include "plataforma/sistema.hpp"

namespace {

[[maybe_unused]] const bool conectado = [] {
    plataforma::conectar_nucleo();
    return true;
}();

}  // namespace
