#pragma once
// The mouse pointer drawn into a captured picture, which never holds it.
#include <cstdint>

#include "plataforma/captura_pantalla.hpp"

namespace replay::escena {

inline constexpr std::uint32_t kFormatoBgra = 87;
inline constexpr std::uint32_t kFormatoBgrx = 91;

// Blends the pointer's shape at its position into a B8G8R8A8/X8 picture, clipped to it. Nothing
// happens for a hidden pointer, an unknown shape or another pixel format.
void preparar_fotograma(const plataforma::PunteroPantalla& p, std::uint8_t* bgra, int paso, std::uint32_t ancho,
                        std::uint32_t alto, std::uint32_t formato);

}  // namespace replay::escena
