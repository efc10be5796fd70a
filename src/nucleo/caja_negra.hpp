#pragma once
// What a fatal signal's report reads of the application: the last command the pages called and
// the screen the front end last reported. The signal handler that reads them may interrupt any
// thread at any instruction, so it takes no lock and allocates nothing: the command is a pointer
// to a name of the command table, the screen a short copy behind a sequence number. They are
// process-wide for the same reason: the handler carries no application of its own.
#include <cstddef>
#include <string_view>

namespace nucleo::caja_negra {

// `nombre` must outlive the process (a name of the generated command table).
void comando(const char* nombre);
// Kept to its first 47 bytes of letters, digits, "_", "-" and ".": a screen's name, never a
// path or a value the page was shown.
void pantalla(std::string_view nombre);

// Async-signal-safe: copy into `destino` (at most `n` bytes, no terminator) and give the length;
// 0 when none has been set, or when a write is under way at that moment.
std::size_t leer_comando(char* destino, std::size_t n);
std::size_t leer_pantalla(char* destino, std::size_t n);

}  // namespace nucleo::caja_negra
