#pragma once
// Whether the system counts the internet connection as metered (paid by the amount of data), as
// the network manager tells over the system bus.
#include <string>

namespace plataforma {

enum class Medida { si, no, desconocida };

// `bus`: the bus address to ask; empty, the system bus. No network manager, no answer or a value
// it does not know: unknown.
Medida conexion_medida(const std::string& bus = "");

}  // namespace plataforma
