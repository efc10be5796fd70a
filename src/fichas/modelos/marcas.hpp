#pragma once
// Trademark signs in model and game names ("Intel® Core™ i7"), which name matching must ignore.
#include <string>
#include <string_view>

namespace requisitos {

// Every "®" and "™" replaced by `reemplazo`; everything else copied unchanged.
std::string quitar_marcas(std::string_view texto, std::string_view reemplazo);

}  // namespace requisitos

namespace graficos_editar {

// "NVIDIA", "AMD", "Intel" or "Otra" for a graphics adapter's name. The texts are stored data
// (hardware profile, statistics), never translated.
std::string marca_gpu(std::string_view nombre);

}  // namespace graficos_editar
