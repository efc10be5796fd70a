#include "fps/medicion.hpp"

#include "nucleo/texto.hpp"

namespace fps {

std::vector<std::string> argumentos_captura(std::string_view propio, std::optional<std::uint32_t> modo_prueba_overlay) {
    std::vector<std::string> a = {"--output_stdout",         "--no_console_stats", "--session_name", kSesionCaptura,
                                  "--stop_existing_session", "--no_track_input"};
    for (std::string_view excluido : {std::string_view("dwm.exe"), propio, std::string_view("msedgewebview2.exe"),
                                      std::string_view("Discord.exe"), std::string_view("DiscordPTB.exe"),
                                      std::string_view("DiscordCanary.exe"), std::string_view("obs64.exe"),
                                      std::string_view("Streamlabs OBS.exe"), std::string_view("Streamlabs Desktop.exe")}) {
        a.emplace_back("--exclude");
        a.emplace_back(excluido);
    }
    a.emplace_back(modo_prueba_overlay == 5u ? "--no_track_display" : "--track_frame_type");
    return a;
}

std::vector<std::string> argumentos_terminar() {
    return {"--terminate_existing_session", "--session_name", kSesionCaptura};
}

std::optional<std::string> carpeta_normalizada(std::string_view carpeta) {
    std::string r = nucleo::texto::minusculas(carpeta);
    for (char& c : r)
        if (c == '\\') c = '/';
    if (r.empty() || r.back() != '/') r += '/';
    if (r.size() <= 3) return std::nullopt;
    return r;
}

}  // namespace fps
