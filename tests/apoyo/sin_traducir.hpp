#pragma once
// Finds the Spanish source texts a text shows untranslated, for the checks that an English page
// receives none. Needs the idioma area.
#include <algorithm>
#include <string>
#include <vector>

#include "idioma/idioma.hpp"

namespace apoyo {

// Each English-table key whose English says otherwise and which has a fixed run of words (between
// its placeholders) found in `texto` and not in its own English, sorted. Short runs are left out,
// as a word or two (a name, "Kick: ") may well be shared by both languages.
inline std::vector<std::string> fuentes_sin_traducir(const std::string& texto) {
    constexpr std::size_t kRunMinimo = 14;
    std::vector<std::string> r;
    const auto* en = idioma::mapa_de("en");
    if (!en) return r;
    for (const auto& [clave, ingles] : *en) {
        if (clave == ingles) continue;
        std::size_t i = 0;
        while (i < clave.size()) {
            const auto abre = clave.find('{', i);
            const std::string trozo = clave.substr(i, abre == std::string::npos ? std::string::npos : abre - i);
            if (trozo.size() >= kRunMinimo && trozo.find(' ') != std::string::npos && texto.find(trozo) != std::string::npos &&
                ingles.find(trozo) == std::string::npos) {
                r.push_back(clave);
                break;
            }
            if (abre == std::string::npos) break;
            const auto cierra = clave.find('}', abre);
            if (cierra == std::string::npos) break;
            i = cierra + 1;
        }
    }
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace apoyo
