#pragma once
// The recorder's settings, replayvyr.json: the record with its defaults, the strict reader used
// for the file and for the page's argument, and the save that normalises the values, writes the
// file and tells the running recorder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace replay {

struct Grabador;

using nucleo::Resultado;
namespace fs = std::filesystem;

inline constexpr const char* kArchivoAjustes = "replayvyr.json";

// A hotkey: modifier bits as the hotkey registration takes them (1 Alt, 2 Control, 4 Shift,
// 8 Windows), the virtual-key code (0: none) and the label shown to the user.
struct Tecla {
    std::uint32_t mods = 0;
    std::uint32_t vk = 0;
    std::string texto;
    bool operator==(const Tecla&) const = default;
};
void to_json(Json& j, const Tecla& t);
void from_json(const Json& j, Tecla& t);  // all three keys required

struct Ajustes {
    bool activo = false;
    std::optional<std::vector<std::string>> juegos;  // none: every game
    std::uint32_t segundos = 30;
    std::map<std::string, std::uint32_t> por_juego;
    std::string calidad = "normal";
    double mbps = 0;
    bool qp_constante = true;
    bool pistas_separadas = true;
    bool hud_en_grabacion = true;
    std::string resolucion = "nativa";
    std::string formato = "auto";
    std::string codificador = "grafica";
    std::string contenedor = "mkv";
    std::uint32_t fps = 60;
    bool audio_juego = true;
    bool audio_discord = true;
    bool audio_micro = true;
    bool audio_resto = true;
    std::array<std::uint32_t, 4> volumen{100, 100, 100, 100};
    bool micro_limpio = true;
    bool en_disco = false;
    std::optional<std::string> carpeta;
    Tecla tecla{1, 121, "Alt + F10"};
    Tecla tecla_grabar{1, 120, "Alt + F9"};
    Tecla tecla_pausa{1, 119, "Alt + F8"};
    Tecla tecla_escena{1, 118, "Alt + F7"};
    Tecla tecla_micro{1, 117, "Alt + F6"};
    Tecla tecla_marca{1, 116, "Alt + F5"};
    std::uint8_t clip_raton = 0;
    std::uint16_t clip_mando = 0;
    bool grabar_siempre = false;
    std::vector<std::string> grabar_siempre_juegos;
    bool operator==(const Ajustes&) const = default;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

Ajustes ajustes_por_defecto();
std::optional<fs::path> ruta_ajustes();

// The strict reading rules: an object, known keys typed exactly, missing keys defaulted, no
// clamping. The text form also refuses a repeated key, trailing text and deep nesting.
Resultado<Ajustes> ajustes_desde_json(std::string_view texto);
Resultado<Ajustes> ajustes_desde_valor(const Json& valor);
// The page's "ajustes" argument of `comando`; the failure is the bridge's invalid-argument text.
Resultado<Ajustes> ajustes_del_argumento(const Json& valor, std::string_view comando);

// The saved settings, or the defaults when there is no data folder or the file cannot be read
// or does not parse. Never fails, logs nothing and never moves the file: a damaged file is only
// remembered as unread, so the next save sets it aside before writing over it.
Ajustes leer_ajustes();

// The file's bytes for a record: pretty, two blanks, no final newline.
std::string escribir_ajustes(const Ajustes& a);

// Normalises (buffer 5 to 7200 s, per-game lengths of 5 s or more, 30 or 60 fps, volumes up to
// 200, a refused folder dropped), writes the file and applies the change to the recorder.
Resultado<Ajustes> guardar_ajustes(Grabador& g, Ajustes a);
// The normalisation alone.
Ajustes normalizar(Ajustes a);

}  // namespace replay
