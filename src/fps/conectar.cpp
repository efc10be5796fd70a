#include "fps/conectar.hpp"

#include "nucleo/contexto.hpp"
#include "puente/conexiones.hpp"

namespace fps {

namespace {

struct PiezaVecinos {
    Vecinos v;
};

}  // namespace

void conectar(puente::Conexiones& c, Vecinos v) {
    c.anotar("fps", "directo", v.directo);
    c.anotar("fps", "sensores", v.sensores);
    c.anotar("fps", "memoria", v.memoria);
    nucleo::contexto().pieza<PiezaVecinos>().v = std::move(v);
}

const Vecinos& vecinos() { return nucleo::contexto().pieza<PiezaVecinos>().v; }

}  // namespace fps
