#pragma once
// The calling thread's stack, for fault reports.
#include <cstdint>
#include <optional>
#include <string>

namespace plataforma {

// The stack of the calling thread in its full textual form: per frame one line
// "{n}: 0x{address} - {symbol}", followed, where the source is known, by "      at {file}:{line}".
std::string traza_actual();

// The executable or library loaded at an address: its path and its load base.
struct Modulo {
    std::string ruta;
    std::uintptr_t base = 0;
};
std::optional<Modulo> modulo_en(std::uintptr_t direccion);

// True on the process's first thread.
bool es_hilo_principal();

}  // namespace plataforma
