#include "fps/conectar.hpp"

#include "fps/hud_lectura.hpp"
#include "nucleo/contexto.hpp"
#include "puente/conexiones.hpp"

namespace fps {

namespace {

struct PiezaVecinos {
    Vecinos v;
};

}  // namespace

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    c.anotar("fps", "directo", v.directo);
    c.anotar("fps", "sensores", v.sensores);
    c.anotar("fps", "memoria", v.memoria);
    c.anotar("fps", "ventana", v.ventana);
    c.anotar("fps", "instantanea", v.instantanea);
    nucleo::contexto().pieza<PiezaVecinos>().v = std::move(v);
    hud::registrar_comandos(d);
}

const Vecinos& vecinos() { return nucleo::contexto().pieza<PiezaVecinos>().v; }

}  // namespace fps
