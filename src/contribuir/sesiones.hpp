#pragma once
// A measured game session as the community receives it: the frame-rate area's summary of the
// session (Spanish keys) translated into the record that travels. Only the keys read here leave
// the machine.
#include <cstdint>
#include <string>

#include "nucleo/json.hpp"

namespace contribuir {

// One session chosen for sending: its library id, its start (seconds since 1970) and the summary
// the frame-rate area made of it with the shared hardware profile.
struct ElementoSesion {
    std::string id;
    std::uint64_t fecha = 0;
    Json resumen;
};

// Never fails: what the summary lacks, or holds in an odd form, travels as null.
Json registro_sesion(const ElementoSesion& e);

}  // namespace contribuir
