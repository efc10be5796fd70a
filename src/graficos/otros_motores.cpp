// The engines whose readers are not written yet: they yield no record, so the search goes on with
// its next place exactly as it does for a file that gives nothing.
#include "graficos/graficos.hpp"

namespace graficos {

std::optional<AjustesGraficos> leer_gamerprofile(std::string_view, std::string_view) { return std::nullopt; }
std::optional<AjustesGraficos> leer_settings_xml(std::string_view, std::string_view) { return std::nullopt; }
std::optional<AjustesGraficos> leer_usersettings_json(std::string_view, std::string_view) { return std::nullopt; }
std::optional<AjustesGraficos> leer_user_settings(std::string_view, std::string_view) { return std::nullopt; }
std::optional<AjustesGraficos> leer_video_txt(std::string_view, std::string_view) { return std::nullopt; }
std::optional<AjustesGraficos> leer_systemsettings(std::string_view, std::string_view) { return std::nullopt; }
std::optional<AjustesGraficos> leer_unity(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace graficos
