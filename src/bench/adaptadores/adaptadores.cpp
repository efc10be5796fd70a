#include "bench/adaptadores/adaptadores.hpp"

namespace bench::adaptadores {

bool PruebaEnCurso::prueba_en_curso() { return estado_->prueba_en_curso.load(); }

}  // namespace bench::adaptadores
