/*
 * Builds the numbered screen labels offered for the HUD by combining the monitors listed now with
 * the model names in the cached profile, and answers them as pairs of device and label.
 */
#include "hw/pantallas_hud.hpp"

#include <fmt/format.h>

#include "hw/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace hw {

std::vector<std::pair<std::string, std::string>> pantallas_hud(const std::optional<Hw>& perfil,
                                                              const std::vector<tvvyr::MonitorTv>& monitores) {
    std::vector<std::pair<std::string, std::string>> r;
    r.reserve(monitores.size());
    std::size_t n = 0;
    for (const auto& m : monitores) {
        // Numbering starts at 1 and follows the order of the list, known model or not.
        ++n;
        const auto ancho = m.derecha - m.izquierda;
        const auto alto = m.abajo - m.arriba;
        const Monitor* conocido = nullptr;
        if (perfil && !m.codigo.empty()) {
            // The first profile entry with the same code and a model name wins, so identical
            // monitors share a name. Without one the label holds just the size: a second screen
            // spanning 1920 to 4480 across and 0 to 1440 down reads "2 · 2560×1440".
            for (const auto& p : perfil->monitores)
                if (p.codigo == m.codigo && !p.modelo.empty()) {
                    conocido = &p;
                    break;
                }
        }
        std::string etiqueta = conocido ? fmt::format("{} · {} ({}×{})", n, conocido->modelo, ancho, alto)
                                        : fmt::format("{} · {}×{}", n, ancho, alto);
        if (m.principal) etiqueta += " · " + idioma::traducir("principal");
        r.emplace_back(m.dispositivo, std::move(etiqueta));
    }
    return r;
}

void registrar_pantallas_hud(puente::Despachador& d, std::shared_ptr<Estado> e) {
    d.sincrono("hud_pantallas", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        Json r = Json::array();
        for (auto& [dispositivo, etiqueta] : pantallas_hud(leer_hw(*e), tvvyr::listar_monitores()))
            r.push_back(Json::array({dispositivo, etiqueta}));
        return r;
    });
}

}  // namespace hw
