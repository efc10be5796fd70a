#pragma once
// Random identifiers from libsodium's generator, its constant-time comparison, and the one place
// libsodium is started.
#include <cstddef>
#include <string>
#include <string_view>

namespace nucleo {

// Starts libsodium once for the whole process; any thread may call it any number of times.
// False when the library cannot start (no source of randomness): callers refuse what needs it.
bool iniciar_sodium();

// `bytes` random bytes as lower-case hexadecimal text (two digits per byte).
std::string hex_aleatorio(std::size_t bytes);

// Two secrets (tokens, MACs) compared in a time that depends on their length only, so a caller
// who tries guesses learns nothing from how long a refusal takes.
bool iguales_en_tiempo_constante(std::string_view a, std::string_view b);

// A random (version 4) UUID in lower case: "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx".
std::string nuevo_uuid();

}  // namespace nucleo
