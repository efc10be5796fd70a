#pragma once
// The rules that keep a stream's scene set valid: the conversion of sets written before own
// scenes existed, the limits of every member, and the display order of the scenes.
#include <string>
#include <vector>

#include "replay/directo_ajustes.hpp"

namespace replay::escena {

inline constexpr std::size_t kMaxEscenas = 16;
inline constexpr std::size_t kMaxElementos = 24;

// The valid form of a set; normalising a normal set gives the same set. Never fails.
ajustes::Escenas normalizar_escenas(ajustes::Escenas e);

// The own scenes' ids in display order: those of `orden` first, then the rest in list order.
std::vector<std::string> orden_escenas(const ajustes::Escenas& e);

// Trimmed, control characters removed, the first `n` characters kept.
std::string limpiar(std::string_view texto, std::size_t n);
// A pasted channel name or address reduced to the channel's name.
std::string nombre_canal(std::string_view texto);

}  // namespace replay::escena
