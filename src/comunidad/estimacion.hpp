#pragma once
// How many frames a second this PC should reach in a game, and what limits it: from the user's own
// measured sessions, else the community's tables, else the game's requirements; then the upscaler
// and frame-generation choices the game offers on this card.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fichas/capacidades.hpp"
#include "fps/sesion.hpp"
#include "nucleo/json_fwd.hpp"
#include "savevyr/bd/comunidad.hpp"

namespace comunidad {

struct OpcionGeneracion {
    std::string nombre;  // "DLSS", "FSR", "XeSS" or "AFMF"
    std::uint8_t veces = 2;  // frames shown per rendered frame
    float factor = 1;        // expected gain of the shown frame rate
    bool operator==(const OpcionGeneracion&) const = default;
};

struct Opciones {
    std::optional<std::string> escalado;
    std::vector<OpcionGeneracion> generacion;
    bool tiene_rayos = false;
    std::optional<float> rayos;  // frame rate with ray tracing over the rate without
};

struct PorCalidad {
    std::string calidad;
    float fps = 0;
    std::optional<float> gpu;
    std::optional<float> cpu;
};

struct Estimacion {
    float fps = 0;
    float fps_1_bajo = 0;
    float fps_min = 0;
    float fps_max = 0;
    std::string resolucion;
    std::string calidad;
    std::string fuente;  // "tuyas", "comunidad" or "requisitos"
    std::uint32_t equipos = 0;
    std::uint32_t partidas = 0;
    bool misma_gpu = false;
    std::vector<PorCalidad> por_calidad;
    std::optional<float> fps_gpu;
    std::optional<float> fps_cpu;
    std::string limita;  // "gpu", "cpu" or "" when unknown
    bool limita_seguro = false;
    std::optional<float> gpu_uso_pct;
    bool sobrado = false;
    std::uint32_t pantalla_hz = 0;
    bool cpu_puntera = false;
    std::optional<float> ram_usada_gb;
    std::optional<float> vram_usada_gb;
    bool ram_corta = false;
    bool vram_corta = false;
    std::optional<std::string> escalado;
    bool trazado_rayos = false;
    Opciones opciones;
    // Left for the options, never written.
    std::optional<float> factor_generacion_comunidad;
    std::optional<float> factor_rayos_comunidad;
    bool comunidad_con_rayos = false;
};

// The level's divisor that brings a graphics figure to "alto"; 1 for any other name.
float factor_calidad(std::string_view calidad);
std::optional<std::string> calidad_conocida(std::string_view calidad);
// "2560x1440" → its pixels; nothing when either side is not a number.
std::optional<float> pixeles(std::string_view texto);
// A text setting of the session's graphics; a boolean "trazado_rayos" (absent: false).
std::optional<std::string> ajuste_texto(const fps::Sesion& s, const char* clave);
bool rayos_de(const fps::Sesion& s);
bool usa_generacion(const fps::Sesion& s);
bool sesion_apta(const fps::Sesion& s);
bool sesion_apta_grafica(const fps::Sesion& s);

// The estimate from this PC, the game's sessions (newest first), the community's records (none:
// not loaded) and the requirement comparison. Nothing when no source gives a frame rate.
std::optional<Estimacion> estimar_fps(const requisitos::Hw& hw, const std::vector<fps::Sesion>& sesiones,
                                      const savevyr::bd_vornelle::JuegoComunidad* registro,
                                      const std::optional<Detalle>& comparacion);

// The game's community record: the first with the community id (when given) or the name's key.
std::optional<savevyr::bd_vornelle::JuegoComunidad> registro_comunidad(
    const std::vector<savevyr::bd_vornelle::JuegoComunidad>& registros, std::string_view id_comunidad,
    std::string_view nombre);

// A game that need not be in the library (a store's card, a deal): its key ("steam:<app id>", or
// empty), name and requirement sets. Nothing without this PC's record or a source with a figure.
std::optional<Estimacion> resumen_juego(requisitos::Equipo& equipo, const savevyr::bd_vornelle::Tablas* tablas,
                                        const std::string& clave, const std::string& nombre,
                                        const std::optional<requisitos::Req>& minimo,
                                        const std::optional<requisitos::Req>& recomendado);

// ---- the options -------------------------------------------------------------------------------

struct Reescaladores {
    bool dlss = false, dlss_fg = false, fsr = false, fsr_fg = false, xess = false, xess_fg = false;
    bool operator==(const Reescaladores&) const = default;
};

inline constexpr std::size_t kEntradasEscaneo = 50000;
inline constexpr int kProfundidadEscaneo = 10;

// Walks an install folder for the upscalers' libraries (the Windows ones: Proton games run them),
// counting every entry met in `contadas` and stopping past the budget.
void buscar_reescaladores(const std::filesystem::path& carpeta, int profundidad, std::size_t& contadas, Reescaladores& marcas);
// The same through the process's cache: one scan per folder while the program runs.
Reescaladores reescaladores_de(const std::filesystem::path& carpeta);

// Fills the options of `e` from the folder's marks, the sessions and this PC's card.
void rellenar_opciones(Estimacion& e, const requisitos::Hw& hw, const std::vector<fps::Sesion>& sesiones,
                       const Reescaladores& carpeta);

Json escribir_estimacion_fps(const Estimacion& e);

// The whole estimate of one library game as the game page asks for it; nothing without this PC's
// record, the game, or a source with a frame rate.
std::optional<Estimacion> tarea_fps_estimados(requisitos::Equipo& equipo, Comparacion& comparacion,
                                              const savevyr::bd_vornelle::Tablas* tablas, const std::string& id,
                                              const std::string& nombre, const std::optional<std::string>& carpeta);

}  // namespace comunidad
