#pragma once
// The listening socket both local servers open: all IPv4 interfaces, the first free port of their
// range, non-blocking for their accept loops.
#include <cstdint>
#include <optional>

namespace tvvyr::web {

struct Oyente {
    int fd = -1;
    std::uint16_t puerto = 0;
};

// Nothing when no port of [primero, primero + puertos) binds. A port left with connections that
// are closing binds again at once, so a restarted server keeps its address.
std::optional<Oyente> escuchar_en(std::uint16_t primero, int puertos, int cola);

}  // namespace tvvyr::web
