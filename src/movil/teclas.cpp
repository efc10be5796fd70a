/*
 * Turns the phone's pointer, wheel, click, text and key requests into calls on the platform's
 * mouse and keyboard objects. Pointer and wheel amounts pass through one clamp first, and a
 * refusal by the platform becomes the same translated error whichever request failed.
 */
#include "movil/teclas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "idioma/idioma.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/raton.hpp"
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

nucleo::Fallo sin_pulsar() { return nucleo::fallo(idioma::traducir(kSinPulsar)); }

std::int32_t recortar(double v, double limite) {
    // This test has to come first: std::clamp hands a NaN back unchanged, and converting a NaN to
    // an integer is undefined behaviour.
    if (std::isnan(v)) return 0;
    // Clamping before the cast keeps the value within std::int32_t, infinities included. With a
    // limit of 2000, 2500.7 gives 2000 and -3.9 gives -3.
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, -limite, limite)));
}

}  // namespace

nucleo::Resultado<void> mover_raton(double x, double y) {
    if (!plataforma::raton()->mover(recortar(x, 2000), recortar(y, 2000))) return sin_pulsar();
    return nucleo::hecho();
}

nucleo::Resultado<void> girar_rueda(double y) {
    if (!plataforma::raton()->rueda(recortar(y, 1200))) return sin_pulsar();
    return nucleo::hecho();
}

nucleo::Resultado<void> clic_raton(std::string_view id) {
    if (!plataforma::raton()->clic(id == "der")) return sin_pulsar();
    return nucleo::hecho();
}

std::optional<std::uint16_t> tecla_por_nombre(std::string_view nombre) {
    for (const auto& [n, vk] : kTeclas)
        if (n == nombre) return vk;
    return std::nullopt;
}

nucleo::Resultado<void> escribir_texto(std::string_view texto) {
    if (texto.empty()) return nucleo::hecho();
    if (!plataforma::teclado()->escribir(nucleo::utf8::a_u32(texto))) return sin_pulsar();
    return nucleo::hecho();
}

nucleo::Resultado<void> pulsar_tecla(const std::vector<std::uint16_t>& teclas) {
    std::vector<plataforma::Pulsacion> p;
    p.reserve(teclas.size() * 2);
    for (auto vk : teclas) p.push_back({vk, true});
    // For {17, 67} the batch is 17 down, 67 down, 67 up, 17 up, so the first key stays held around
    // the others.
    for (auto it = teclas.rbegin(); it != teclas.rend(); ++it) p.push_back({*it, false});
    if (!plataforma::teclado()->enviar(p)) return sin_pulsar();
    return nucleo::hecho();
}

}  // namespace movil
