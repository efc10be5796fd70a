#pragma once
// Trademark signs in model and game names ("Intel® Core™ i7"), which name matching must ignore.
#include <string>
#include <string_view>

namespace requisitos {

// Every "®" and "™" replaced by `reemplazo`; everything else copied unchanged.
std::string quitar_marcas(std::string_view texto, std::string_view reemplazo);

}  // namespace requisitos
