#pragma once
// The crosshair: its description, the settings file mirilla.json with the crosshairs saved by name
// and those later saves replaced, and its drawing as a square picture centred on a monitor.
// Nothing keeps a copy of the settings: every read goes to the file, and a change reaches the
// overlay through the file and the crosshair state's `cambiada` flag.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/monitores.hpp"

namespace plataforma {
class VentanaCapa;
}

namespace mirilla {

// One crosshair. The native side takes any value of each type; sizes are limited when drawn.
struct Mirilla {
    std::string forma = "cruz";  // cruz, t, punto, circulo; anything else draws only the dot
    std::string color = "#2ee6a0";
    std::uint8_t opacidad = 100;  // percent
    std::uint32_t grosor = 2;
    std::uint32_t largo = 6;
    std::uint32_t separacion = 3;
    std::uint32_t radio = 8;
    bool punto = false;
    std::uint32_t punto_tam = 2;
    std::uint32_t contorno = 1;  // 0: no outline
    std::string color_contorno = "#000000";
    float dx = 0;  // offset from the monitor's centre, right and down
    float dy = 0;
    bool operator==(const Mirilla&) const = default;
};

// A crosshair saved by name, or one a later save replaced (`nombre` ""); every field required.
struct Guardada {
    std::string nombre;
    Mirilla mirilla;
    std::uint64_t fecha = 0;  // UTC seconds
    bool operator==(const Guardada&) const = default;
};

struct Ajustes {
    bool activa = false;
    Mirilla mirilla;
    std::optional<std::vector<std::string>> juegos;  // none: every game; a list: only those
    std::vector<Guardada> guardadas;                 // newest first
    std::vector<Guardada> anteriores;                // newest first, at most kMaxAnteriores, no repeats
    bool operator==(const Ajustes&) const = default;
};

inline constexpr const char* kArchivo = "mirilla.json";
inline constexpr std::size_t kMaxAnteriores = 20;

// Records are read by the system's strict rules (an object in any key order or the array of the
// fields in order, unknown keys dropped, absent keys at their defaults, a wrong type, a fraction or
// a number out of its field's range refused), the same for the file, command arguments and codes.
void to_json(Json& j, const Mirilla& m);
void from_json(const Json& j, Mirilla& m);
void to_json(Json& j, const Guardada& g);
void from_json(const Json& j, Guardada& g);
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);

Mirilla por_defecto();
// Any of the thirteen fields differs (texts byte for byte, offsets as floats).
inline bool distinta(const Mirilla& a, const Mirilla& b) { return !(a == b); }
// A crosshair as compact JSON, keys in field order: what a share code carries.
std::string mirilla_compacta(const Mirilla& m);

std::optional<std::filesystem::path> ruta_config();
// mirilla.json under the common read rules; never fails (defaults for whatever is missing,
// unreadable or damaged, a damaged file set aside and listed).
Ajustes leer_config();
// Writes the whole record; "sin carpeta de datos", the system's text when the folder cannot be
// made, or "no se pudo guardar".
[[nodiscard]] nucleo::Resultado<void> guardar_config(const Ajustes& a);
// A command's answer: the record as compact JSON, or its sentence.
nucleo::Resultado<Json> escribir_config(const nucleo::Resultado<Ajustes>& r);
// Changes the settings under mirilla.json's lock: reads, hands the record to `cambiar`, writes it.
nucleo::Resultado<Ajustes> cambiar_config(const std::function<void(Ajustes&)>& cambiar);

// Seconds since 1970 by the system clock, 0 before it.
std::uint64_t fecha_ahora();

// The colour of a "#rrggbb" text as 0xRRGGBB: leading "#" dropped, digits past the sixth ignored;
// anything else is white, so a bad colour still draws.
std::uint32_t color_rgb(std::string_view texto);

// The size factor of the monitor holding `monitor` among `lista` (the primary one when none
// holds it): its height as the overlay sees it over its mode's own, 1 within 0.05 of 1 or when
// the mode is not known, else limited to 0.25 … 2.
double escala_monitor(const plataforma::Rectangulo& monitor, const std::vector<plataforma::Monitor>& lista);
// The same over the host's monitors.
double escala_monitor(const plataforma::Rectangulo& monitor);

// The figure before colours: side n = 2h + 1, one byte a pixel, 0 empty, 1 shape, 2 outline.
struct Mascara {
    std::uint32_t h = 0;
    std::uint32_t n = 1;
    std::vector<std::uint8_t> valores;  // n × n, rows from the top
    std::uint8_t en(std::uint32_t x, std::uint32_t y) const { return valores[std::size_t{y} * n + x]; }
};
// The crosshair's picture and where its top-left corner goes on the screen.
struct Imagen {
    Mascara mascara;
    std::uint32_t lado = 1;               // n, or n + 1 when the offset has a fraction
    std::vector<std::uint32_t> pixeles;   // lado × lado, premultiplied 0xAARRGGBB
    std::int32_t x = 0;
    std::int32_t y = 0;
};
// The crosshair drawn for a monitor whose factor is `factor` (pure).
Imagen renderizar(const Mirilla& m, const plataforma::Rectangulo& monitor, double factor);
// Draws the crosshair centred on `monitor` and paints it into the overlay window.
void dibujar(plataforma::VentanaCapa& ventana, const Mirilla& m, const plataforma::Rectangulo& monitor);

}  // namespace mirilla
