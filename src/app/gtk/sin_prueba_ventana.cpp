// The shipped program carries no window-test driver. The window tests build their own program
// from the same sources with prueba_ventana.cpp in this file's place.
#include "app/gtk/prueba_ventana.hpp"

namespace app {

std::unique_ptr<PruebaVentana> crear_prueba_ventana(Shell&, std::function<bool()>, std::function<Aplicacion*()>) { return nullptr; }

}  // namespace app
