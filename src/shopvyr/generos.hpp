#pragma once
// The one genre filter of the store page: fifteen genres known by their Steam tag id, each with
// the filter of the other stores, and Steam's names of its popular tags.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace shopvyr {

class Estado;

struct GeneroTienda {
    std::string_view gog;  // catalogue parameter and value joined by "="
    std::uint32_t steam;
    std::string_view epic;
};

inline constexpr std::array<GeneroTienda, 15> kGeneros = {{
    {"genres=action", 19, "1216"},      {"genres=adventure", 21, "1117"}, {"genres=rpg", 122, "1367"},
    {"genres=strategy", 9, "1115"},     {"genres=simulation", 599, "1393"}, {"genres=shooter", 1774, "1210"},
    {"tags=survival", 1662, "1080"},    {"tags=open-world", 1695, "1307"}, {"tags=horror", 1667, "1218"},
    {"genres=sports", 701, "1283"},     {"genres=racing", 699, "1212"},   {"tags=platformer", 1625, "1151"},
    {"tags=puzzle", 1664, "1298"},      {"tags=casual", 597, "1296"},     {"tags=indie", 492, "1263"},
}};

// The row of a Steam tag id, or null.
const GeneroTienda* genero_de_steam(std::uint32_t tag);

// Steam's popular tags in the interface language's Steam language, kept per process; an empty map
// when the store could not be reached (nothing is kept then).
std::map<std::uint32_t, std::string> etiquetas_steam(Estado& e);
// Steam's tag list as it answers it ([{"tagid":N,"name":"…"},…]) → tag id → name; entries that are
// not such a pair are passed over, and what is not a list gives nothing.
std::map<std::uint32_t, std::string> leer_etiquetas_steam(std::string_view cuerpo);

// The page's genre list: [[id,"name"],…] in table order, only the genres that have a name.
Json lista_generos(const std::map<std::uint32_t, std::string>& nombres);

}  // namespace shopvyr
