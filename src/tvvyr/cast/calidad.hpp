#pragma once
// The TV server's quality a Chromecast can take: the first generation plays at most 1080p at
// 30 fps, the Ultra at most 1080p at 60.
#include <string>
#include <string_view>

namespace tvvyr::cast {

std::string calidad_para_modelo(std::string_view modelo, std::string_view calidad);

}  // namespace tvvyr::cast
