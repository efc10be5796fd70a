#pragma once
// The two GPU child modes as a program runs them, shared by the application's entry and by
// kestrun-gpu, the small program the application starts its GPU children from.
#include <functional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace bench_gpu {

using Calculo = std::function<nucleo::Resultado<void>(const std::vector<std::string>&)>;
using Ventana = std::function<nucleo::Resultado<bool>(const std::vector<std::string>&)>;

// Each runs its mode and turns a failure into the child's error line; the exit code is 0 unless
// the parent has gone (imprimir_linea ends the process with 1).
int correr_calculo(const Calculo& calculo, const std::vector<std::string>& args);
int correr_ventana(const Ventana& ventana, const std::vector<std::string>& args);

// kestrun-gpu's whole work: "--bench-gpu-calculo" or "--bench-gpu" anywhere, as the application
// reads them; anything else is a usage error with exit code 2.
int principal(const std::vector<std::string>& args, const Calculo& calculo, const Ventana& ventana);

}  // namespace bench_gpu
