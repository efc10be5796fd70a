#pragma once
// The region of an emulated game, told from the tags of its name ("(USA, Europe)") or from the
// letters of its disc serial. Codes are short lower-case words: usa, eur, jpn, world...
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace biblioteca {
struct Juego;
}

namespace emuvyr {
struct Estado;
}

namespace emuvyr::region {

// The code of one word of a tag list (trimmed, ASCII letters lower-cased), or nothing.
std::optional<std::string_view> region_de_palabra(std::string_view palabra);
// The first region word inside round brackets: "Game (Japan, USA)" gives jpn; square brackets
// do not count.
std::optional<std::string> region_de_texto(std::string_view texto);
// From the serial's letters, for ps1, ps2, psp (third character) and gc_wii (fourth).
std::optional<std::string> region_de_serie(std::string_view sistema, std::string_view serie);


// The region of each emulated game of the list whose region can be told: from its serial, else
// from its file name's tags, else from its official name's. Games without one are absent.
std::map<std::string, std::string> detectar(Estado& e, const std::vector<biblioteca::Juego>& juegos);

}  // namespace emuvyr::region
