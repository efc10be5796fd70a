#pragma once
// Processor and graphics model names turned into rating points on one fixed scale (larger is
// faster; processors are compared only with processors, graphics only with graphics). A rater
// never picks between alternatives: it gives the score of every model it recognises, in order,
// and the caller reduces the list (the lowest of a requirement line, the highest of this PC).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace requisitos {

using Puntos = std::vector<std::uint32_t>;

// Graphics processors named in a text (a model name or a requirement line).
Puntos puntuar_modelo(std::string_view texto);

// Processors named in a text.
Puntos analizar_cpu(std::string_view texto);

// The highest processor score of this PC's processor name; nothing when none is recognised.
std::optional<std::uint32_t> puntuar_cpu_equipo(std::string_view modelo);

// Intel Core i: tier (3, 5, 7 or 9), model digits and suffix as written after them.
std::uint32_t puntuar_numero_cpu(int nivel, std::string_view modelo, std::string_view sufijo);
// AMD Ryzen: tier, the four model digits and the suffix.
std::uint32_t puntuar_digitos_modelo(int nivel, std::string_view modelo, std::string_view sufijo);

// One score for a list (a 0 counts as 1); nothing for an empty list.
std::optional<std::uint32_t> media_geometrica(Puntos puntos);

}  // namespace requisitos
