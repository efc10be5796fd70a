#pragma once
// The region of an emulated game, told from the tags of its name ("(USA, Europe)") or from the
// letters of its disc serial. Codes are short lower-case words: usa, eur, jpn, world...
#include <optional>
#include <string>
#include <string_view>

namespace emuvyr::region {

// The code of one word of a tag list (trimmed, ASCII letters lower-cased), or nothing.
std::optional<std::string_view> region_de_palabra(std::string_view palabra);
// The first region word inside round brackets: "Game (Japan, USA)" gives jpn; square brackets
// do not count.
std::optional<std::string> region_de_texto(std::string_view texto);
// From the serial's letters, for ps1, ps2, psp (third character) and gc_wii (fourth).
std::optional<std::string> region_de_serie(std::string_view sistema, std::string_view serie);

}  // namespace emuvyr::region
