#pragma once
// What the reports ask of other areas, connected by the application object.
#include <optional>
#include <string>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/json_fwd.hpp"

namespace informe {

// A game's graphics settings as its own files hold them now, as the settings record's JSON;
// nothing when they cannot be read.
class Graficos {
public:
    virtual ~Graficos() = default;
    virtual std::optional<Json> ajustes(const biblioteca::Juego& juego) = 0;
};

// The contribution pass after a report, with no games of its own to add: its result text, or
// nothing when no pass ran.
class Contribucion {
public:
    virtual ~Contribucion() = default;
    virtual std::optional<std::string> enviar_contribuciones() = 0;
};

}  // namespace informe
