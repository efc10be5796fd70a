#pragma once
// A result card the page drew as a PNG, saved where the user chooses.
#include <memory>

namespace puente {
class Conexiones;
class Despachador;
}  // namespace puente

namespace bench::estres {
class DialogoGuardar;
}

namespace bench::lab {

// bench_guardar_imagen {nombre, datos: the file in Base64}: the path written, or null when the
// dialog was closed; the decoder's sentence, and no dialog, when `datos` is not Base64.
void conectar_imagen(puente::Despachador& d, puente::Conexiones& c, std::shared_ptr<estres::DialogoGuardar> dialogo);

}  // namespace bench::lab
