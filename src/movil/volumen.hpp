#pragma once
// The phone's volume orders, on the PC's default sound output.
#include "nucleo/resultado.hpp"
#include "plataforma/sonido.hpp"

namespace movil {

// `valor` percent, 0 … 100.
nucleo::Resultado<void> fijar_volumen(plataforma::Sonido& s, double valor);
// The volume moved by `valor` percent (−100 … 100), kept within 0 … 100 %.
nucleo::Resultado<void> paso_volumen(plataforma::Sonido& s, double valor);
nucleo::Resultado<void> alternar_mudo(plataforma::Sonido& s);

}  // namespace movil
