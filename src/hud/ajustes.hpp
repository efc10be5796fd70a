#pragma once
// The HUD's settings (hud.json): the layout in use, when and on which monitor it shows, the
// temperature warning's thresholds, the layouts saved by name and the ones later saves replaced.
// Nothing keeps a copy: every read goes to the file, and a change reaches the overlay through the
// file and the HUD state's `cambiado` flag.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace hud {

struct Estado;

// One section of a layout: one HUD line.
struct Elemento {
    std::string id;  // fps, cpu, ram, gpu, vram, hora, bateria, portatil, placa, replay
    bool activo = true;
    std::string etiqueta;
    std::string color = "#ffffff";  // the label's
    std::vector<std::string> datos;  // the values the line shows, in order
    bool operator==(const Elemento&) const = default;
};

// How one battery-powered device shows.
struct Pila {
    std::string id;
    std::string nombre;  // empty: the automatic name
    bool activo = false;
    bool operator==(const Pila&) const = default;
};

// The ten sections of the default layout, in their order.
std::vector<Elemento> secciones_por_defecto();

// One layout. Equality compares every field, lists element by element in order.
struct Hud {
    std::vector<Elemento> elementos = secciones_por_defecto();
    std::string posicion = "arriba_izq";
    std::int32_t margen_x = 12;
    std::int32_t margen_y = 12;
    bool horizontal = false;  // every section on one row
    std::uint32_t tam = 16;   // letter size
    std::string fuente = "Segoe UI";
    bool negrita = true;
    std::string color_valor = "#ffffff";
    std::string color_fondo = "#07080f";
    std::uint8_t fondo = 55;  // the box's opacity in percent; 0: no box
    bool sombra = true;       // a dark outline around the letters
    std::uint32_t intervalo_ms = 1000;
    bool ocultar_sin_datos = false;
    std::vector<Pila> baterias;
    std::int32_t radio = -1;  // the box's corner radius; -1: from the letter size
    std::uint8_t opacidad_texto = 100;
    bool operator==(const Hud&) const = default;
};

struct AvisoTemp {
    bool activo = true;
    std::uint32_t gpu = 85;  // °C
    std::uint32_t cpu = 95;
    bool operator==(const AvisoTemp&) const = default;
};

// A layout saved by name, or one a later save replaced (`nombre` ""); every field required.
struct Guardado {
    std::string nombre;
    Hud hud;
    std::uint64_t fecha = 0;  // UTC seconds
    bool operator==(const Guardado&) const = default;
};

struct Ajustes {
    bool activo = false;
    Hud hud;
    std::optional<std::vector<std::string>> juegos;  // none: every game; a list: only those
    bool siempre = false;                            // on the desktop and windowed games too
    std::string pantalla;                            // empty: the game's monitor
    std::vector<Guardado> guardados;                 // newest first
    std::vector<Guardado> anteriores;                // newest first, at most kMaxAnteriores
    AvisoTemp aviso_temp;
    bool en_juego = false;  // drawn inside the game's frames wherever the game can
    bool operator==(const Ajustes&) const = default;
};

inline constexpr const char* kArchivo = "hud.json";
inline constexpr std::size_t kMaxAnteriores = 20;

// Records are read by the system's strict rules (an object in any key order or the array of the
// fields in order, unknown keys dropped, absent keys at their defaults, a wrong type or a number
// out of its field's range refused), the same for the file, command arguments and share codes.
void to_json(Json& j, const Elemento& e);
void from_json(const Json& j, Elemento& e);
void to_json(Json& j, const Pila& p);
void from_json(const Json& j, Pila& p);
void to_json(Json& j, const Hud& h);
void from_json(const Json& j, Hud& h);
void to_json(Json& j, const AvisoTemp& a);
void from_json(const Json& j, AvisoTemp& a);
void to_json(Json& j, const Guardado& g);
void from_json(const Json& j, Guardado& g);
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

// A layout as compact JSON, keys in field order: what a share code carries.
std::string hud_compacto(const Hud& h);

Hud ajustes_por_defecto();
Elemento seccion(std::string id, std::string etiqueta, std::string color, std::vector<std::string> datos, bool activo);
// A copy of the first section "replay", or a built-in one switched off when there is none.
Elemento seccion_replay(const std::vector<Elemento>& secciones);
// The default sections the layout lacks (by exact id), appended switched off in default order.
Hud completar_secciones(Hud h);

std::optional<std::filesystem::path> ruta_config();
// hud.json under the common read rules; never fails (defaults for whatever is missing, unreadable
// or damaged, a damaged file set aside and listed). The layout in use comes back completed.
Ajustes leer_config();
// Writes the whole record; "sin carpeta de datos", the system's text when the folder cannot be
// made, or "no se pudo guardar".
[[nodiscard]] nucleo::Resultado<void> guardar_config(const Ajustes& a);
// A command's answer: the record as compact JSON, or its sentence.
nucleo::Resultado<Json> escribir_config(const nucleo::Resultado<Ajustes>& r);

// Changes the settings under hud.json's lock: reads, hands the record to `cambiar`, writes it.
// The record as written, or the sentence of whatever failed.
nucleo::Resultado<Ajustes> cambiar_config(const std::function<void(Ajustes&)>& cambiar);

// The save of `hud_guardar`: the replaced layout goes to the head of `anteriores` (no repeats, at
// most 20; not when unchanged or the default), the rest as given; raises `cambiado` on success.
nucleo::Resultado<Ajustes> guardar_cambios(Estado& e, const Hud& hud, bool activo,
                                           std::optional<std::vector<std::string>> juegos, bool siempre,
                                           std::optional<std::string> pantalla, std::optional<bool> en_juego = std::nullopt);

// The recorder's own line: the data keys of the first section "replay" become `datos` (the
// settings are written back unchanged when there is none); raises `cambiado` on success.
[[nodiscard]] nucleo::Resultado<void> guardar_datos_replay(Estado& e, std::vector<std::string> datos);

// Seconds since 1970 by the system clock, 0 before it.
std::uint64_t fecha_ahora();

}  // namespace hud
