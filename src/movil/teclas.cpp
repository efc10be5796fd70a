#include "movil/teclas.hpp"

#include <array>
#include <utility>

#include "idioma/idioma.hpp"
#include "plataforma/teclado.hpp"

namespace movil {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint16_t>, 10> kTeclas = {{
    {"esc", 27},
    {"tab", 9},
    {"f11", 122},
    {"intro", 13},
    {"borrar", 8},
    {"espacio", 32},
    {"arriba", 38},
    {"abajo", 40},
    {"izquierda", 37},
    {"derecha", 39},
}};

constexpr const char* kSinPulsar = "El sistema no ha dejado pulsar la tecla.";

}  // namespace

std::optional<std::uint16_t> tecla_por_nombre(std::string_view nombre) {
    for (const auto& [n, vk] : kTeclas)
        if (n == nombre) return vk;
    return std::nullopt;
}

nucleo::Resultado<void> pulsar_tecla(const std::vector<std::uint16_t>& teclas) {
    std::vector<plataforma::Pulsacion> p;
    p.reserve(teclas.size() * 2);
    for (auto vk : teclas) p.push_back({vk, true});
    for (auto it = teclas.rbegin(); it != teclas.rend(); ++it) p.push_back({*it, false});
    if (!plataforma::teclado()->enviar(p)) return nucleo::fallo(idioma::traducir(kSinPulsar));
    return nucleo::hecho();
}

}  // namespace movil
