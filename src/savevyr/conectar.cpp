/*
 * Two of the noted values are read through `v` and two from `revision`; registering the commands
 * comes last because it takes `v` over, and `v` must not be used afterwards.
 */
#include "savevyr/conectar.hpp"

#include "savevyr/ajustes.hpp"
#include "savevyr/revision.hpp"
#include "savevyr/savevyr.hpp"

namespace savevyr {

void conectar(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<Vecinos> v,
              const VecinosRevision& revision) {
    c.anotar("savevyr", "reglas_guardado", v->estado->vecinos().reglas);
    c.anotar("savevyr", "archivos_movidos", v->estado->vecinos().movidos);
    c.anotar("savevyr", "juego_abierto", revision.juego);
    c.anotar("savevyr", "prueba_en_curso", revision.prueba);
    registrar_comandos(d, std::move(v));
}

}  // namespace savevyr
