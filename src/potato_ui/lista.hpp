#pragma once
// The game list's rules, apart from its drawing: the stores it groups by, what the filter and the
// search keep and in which order, the columns of cards, the notice's life and the colour texts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "potato_ui/canal.hpp"

namespace potato_ui {

using Instante = std::chrono::steady_clock::time_point;

struct ColorRgb {
    std::uint8_t r = 0x88, g = 0x88, b = 0x88;
    bool operator==(const ColorRgb&) const = default;
};
// "#rrggbb" (any number of leading "#"); a pair missing or not hexadecimal counts as 0x88.
ColorRgb color_hex(std::string_view texto);

// One store of the received list: its first game's name and colour, in the order stores first
// appear, and how many received games it has.
struct TiendaLista {
    std::string tienda, tienda_nombre, color;
    int juegos = 0;
};
std::vector<TiendaLista> tiendas_de(const std::vector<JuegoPotato>& juegos);

// The search box's text as the search compares it: trimmed, lower-cased.
std::string termino(std::string_view busqueda);
// The games shown: of `filtro`'s store (all when empty) whose lower-cased name holds `termino`;
// by name, or by last play (most recent first, none last, then by name); stable.
std::vector<const JuegoPotato*> mostrados(const std::vector<JuegoPotato>& juegos, std::string_view filtro,
                                          std::string_view termino, bool por_nombre);

// Cards of the list: at least one column of 290 points and 6 between them.
int columnas(float ancho);
float ancho_tarjeta(float ancho, int columnas);

// Upper case as the store headers write it.
std::string mayusculas(std::string_view s);

// The bottom notice: an error for 8 s, an opening message for 3 s (whole seconds since it was set).
struct Aviso {
    std::string texto;
    Instante desde;
    bool error = false;
    bool caducado(Instante ahora) const;
    // When the frame that removes it is due, counted from when it was set (8.1 s or 3.1 s).
    std::chrono::nanoseconds repintar_tras() const;
};

}  // namespace potato_ui
