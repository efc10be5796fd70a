#pragma once
// The user's preferred interface languages, most preferred first, as language names
// ("es-ES", "pt-PT", "zh-TW"). Empty when the system gives none.
#include <string>
#include <vector>

namespace plataforma {

std::vector<std::string> idiomas_preferidos();

}  // namespace plataforma
