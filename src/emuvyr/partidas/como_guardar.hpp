#pragma once
// How an emulator is made to save a state of the running game: the save-state key it is set up
// with, or RetroArch's network command port. Reads the emulators' settings; presses and sends
// nothing.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace emuvyr {
class CacheIdentificadores;
}

namespace emuvyr::partidas {

// Press these virtual keys down in this order, then release them in reverse.
struct Teclas {
    std::vector<std::uint16_t> codigos;
    bool operator==(const Teclas&) const = default;
};
// Send RetroArch's network command to this UDP port on 127.0.0.1.
struct Red {
    std::uint16_t puerto = 55355;
    bool operator==(const Red&) const = default;
};
using ComoGuardar = std::variant<Teclas, Red>;

// Nothing when the game's emulator cannot be made to save (unknown emulator, unidentified game,
// a binding outside the key tables).
// `ids` keeps the discs' serials between calls.
std::optional<ComoGuardar> como_guardar_estado(CacheIdentificadores& ids, const biblioteca::Juego& juego);

// "Keyboard/Shift & Keyboard/F1" gives [16, 112]; any part that is not a known keyboard key: none.
std::optional<std::vector<std::uint16_t>> teclas_de_atajo(std::string_view atajo);
// A key name (letters, digits, F1 to F24, Alt, Ctrl, Shift, Space) as a virtual-key code.
std::optional<std::uint16_t> tecla_por_nombre(std::string_view nombre);
// The first keyboard pair ("1-<code>") of a PPSSPP binding as a virtual-key code.
std::optional<std::uint16_t> tecla_ppsspp(std::string_view atajo);

}  // namespace emuvyr::partidas
