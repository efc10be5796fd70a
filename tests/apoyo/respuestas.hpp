#pragma once
// The body of a scheme answer as its sender would deliver it: the bytes held in the answer, or
// its file part read a small piece at a time.
#include <optional>
#include <string>

#include "app/esquemas.hpp"

namespace apoyo {

// Nothing when the file part cannot be read to its end.
std::optional<std::string> cuerpo(const app::esquemas::RespuestaEsquema& r);

}  // namespace apoyo
