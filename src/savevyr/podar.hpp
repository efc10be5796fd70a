#pragma once
// Pruning a game's old copies: separate budgets per save slot for ordinary copies, copies taken
// during play and safety copies taken before a restore; pinned copies, the copy a restore is
// about to use and anything that is not surely this game's copy are never removed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace biblioteca {
struct Juego;
}

namespace savevyr {

class Estado;

inline constexpr std::uint64_t kDurantePartida = 3;        // copies taken during play kept per slot
inline constexpr std::uint64_t kAntesDeRestaurar = 3;      // safety copies always kept per slot
inline constexpr std::uint64_t kEdadSeguridad = 604'800;   // older safety copies kept this long (s)

// The ordinary copies kept per slot: the game's own number, else the general one; 0 or more
// than 10 means 10.
std::uint64_t copias_a_conservar(Estado& e, std::string_view id);

namespace copias {
// The name a copy writer gives: "YYYY-MM-DD HH-MM-SS", a reason text, an optional
// " [Hueco N]", an optional " (N)" and ".zip". A user's "notes.zip" is not one.
bool es_nombre_de_copia(std::string_view nombre);
}  // namespace copias

// Never fails: what cannot be listed, read or deleted is left alone.
void podar_copias(Estado& e, const biblioteca::Juego& j, const std::optional<std::string>& conservar = std::nullopt);

}  // namespace savevyr
