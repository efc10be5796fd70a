#pragma once
// The session report: what a frame-rate capture counted for each game becomes one measured
// session in fps.json, told to the front end and announced to the player.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "fps/capacidades.hpp"
#include "fps/estadisticas.hpp"
#include "fps/muestreo.hpp"
#include "fps/sesion.hpp"
#include "hw/hw.hpp"
#include "supabase/informe/capacidades.hpp"

namespace informe {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kFramesMinimos = 300;
inline constexpr std::uint64_t kEntradasGeneracion = 50000;

// What a report needs of the application.
struct Vecinos {
    std::shared_ptr<hw::Estado> hw;  // the profile each session is stored with
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<Graficos> graficos;
    std::shared_ptr<Contribucion> contribucion;
    std::shared_ptr<fps::Hilos> hilos;
    std::shared_ptr<fps::JuegosAbiertos> juegos;
};

// The library game a counted process belongs to: the longest game folder that holds its
// executable (case and slash direction ignored, a later game winning a tie); failing that, the
// first measured game whose folder holds a file named like the process.
std::optional<biblioteca::Juego> juego_del_proceso(const fps::Estadisticas& e, const std::vector<biblioteca::Juego>& juegos,
                                                   const std::vector<std::string>& medidos);
// A file named `exe` (ASCII letters without case) in `carpeta` or its subfolders down to depth 4.
bool buscar_ejecutable(const fs::path& carpeta, const std::string& exe, int profundidad = 0);
// A frame-generation library in the tree; the search ends as "no" after kEntradasGeneracion
// entries, at depth 10, and skips the asset folders.
bool buscar_generacion(const fs::path& carpeta, int profundidad, std::uint64_t& entradas);

// What the session is built from, apart from the counters.
struct Contexto {
    std::uint64_t fecha = 0;
    fps::Muestras maximos;
    std::optional<hw::Hw> perfil;
    std::optional<whea::Whea> whea;
    std::optional<Json> graficos;
};
// One game's session from its process's counters.
fps::Sesion construir_sesion(const biblioteca::Juego& juego, const fps::Estadisticas& e, const Contexto& c);

// The report of a capture that ended, on the caller's thread (never the shell's main one).
void crear_informe(const Vecinos& app, std::map<std::uint32_t, fps::Estadisticas> procesos,
                   std::vector<std::string> medidos, fps::Muestras maximos, std::int64_t desde, std::int64_t duracion,
                   bool anunciar, bool midiendo);

// The announced text of one session: its length, average, 1 % low and the temperatures.
std::string texto_sesion(const fps::Sesion& s, std::uint64_t segundos);

}  // namespace informe
