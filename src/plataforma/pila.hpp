#pragma once
// The calling thread's stack, for fault reports.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

// The stack of the calling thread in its full textual form: per frame one line
// "{n}: 0x{address} - {symbol}", followed, where the source is known, by "      at {file}:{line}".
std::string traza_actual();

// Where the exception now being handled on the calling thread was thrown. A handler runs once the
// stack has unwound, so every throw on a thread keeps its frames until a few later throws.
// Nothing outside a handler, or for an exception that was not thrown on this thread.
struct Lanzamiento {
    // The innermost frames, the runtime's own throwing helpers left out: "f < g < h", each a
    // function's name without its parameters or template arguments, or "module+0xoffset".
    std::string donde;
    // The whole stack there, in traza_actual's form.
    std::string traza;
};
std::optional<Lanzamiento> lanzamiento_actual();

// A demangled function name as `donde` shows it: "a::B<…>::f" for "a::B<int, char>::f(int) const".
std::string nombre_corto(std::string_view simbolo);

// The executable or library loaded at an address: its path and its load base.
struct Modulo {
    std::string ruta;
    std::uintptr_t base = 0;
};
std::optional<Modulo> modulo_en(std::uintptr_t direccion);

// True on the process's first thread.
bool es_hilo_principal();

}  // namespace plataforma
