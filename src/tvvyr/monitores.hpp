#pragma once
// The connected monitors as the TV area and the HUD's screen list read them: each one's device
// name, its monitor code, its rectangle and whether it is the primary one.
#include <cstdint>
#include <string>
#include <vector>

#include "plataforma/monitores.hpp"

namespace tvvyr {

struct MonitorTv {
    std::string dispositivo;  // the output's name ("DP-1")
    std::string codigo;       // the EDID's maker and product code; empty when unknown
    std::int64_t izquierda = 0;
    std::int64_t arriba = 0;
    std::int64_t derecha = 0;
    std::int64_t abajo = 0;
    bool principal = false;
    bool operator==(const MonitorTv&) const = default;
};

// In the platform's order.
std::vector<MonitorTv> listar_monitores(const std::vector<plataforma::Monitor>& monitores);
std::vector<MonitorTv> listar_monitores();

// The TV page's names: "Pantalla 1 (1920×1080)", the primary one with ", principal" in the
// parentheses, in the list's order; each with the monitor's id.
struct MonitorConNombre {
    std::string id;
    std::string nombre;
    bool operator==(const MonitorConNombre&) const = default;
};
std::vector<MonitorConNombre> monitores_con_nombre(const std::vector<MonitorTv>& monitores);

}  // namespace tvvyr
