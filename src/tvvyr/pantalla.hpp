#pragma once
// The TV's screen stream: how it reports a failure to whoever waits on it, and the adapter
// identifiers in one comparable form.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/cerrojo.hpp"

namespace tvvyr {

struct FinPantalla {
    std::optional<std::string> error;
    bool terminada = false;
};

struct EstadoPantalla {
    nucleo::Cerrojo<FinPantalla> fin;
    // Waiters block on this counter (std::atomic::wait) and read `fin` when it moves.
    std::atomic<std::uint32_t> despertar{0};
};

// Stores the error (the latest wins), marks the stream ended and wakes every waiter.
void fallo_pantalla(EstadoPantalla& e, std::string texto);

// Each identifier reduced to its hexadecimal digits in lower case; one without any is left out.
std::vector<std::string> ids_de_adaptadores(const std::vector<std::string>& ids);

}  // namespace tvvyr
