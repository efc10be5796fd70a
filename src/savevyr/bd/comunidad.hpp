#pragma once
// The community figures the rules database carries per game (frame rates by graphics card and
// settings, processor limits, memory use), loaded with the rules into one table.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "savevyr/bd/tabla.hpp"

namespace savevyr::bd_vornelle {

namespace fs = std::filesystem;

struct GrupoFps {
    std::string gpu;
    std::string resolution;
    std::string quality;
    std::optional<std::string> upscaler;
    std::uint32_t installations = 0;
    float fps_avg = 0;
    float fps_1low = 0;
    bool frame_generation = false;
    bool ray_tracing = false;
};

struct TopeCpu {
    std::string cpu;
    float fps_avg = 0;
    std::uint32_t installations = 0;
};

struct JuegoComunidad {
    std::string name;
    std::vector<std::string> claves;  // store keys, then "nombre:" and each normalised name
    std::vector<GrupoFps> fps;
    std::vector<TopeCpu> cpu;
    std::optional<float> ram_used_gb;
    std::optional<float> vram_used_gb;
};

struct Tablas;  // tablas.hpp

// Loads the community table, sorted by the database's game id, from "VornelleKestrun.db" of the
// data folder (absent when there is none).
void cargar_comunidad(Tablas& t, const std::optional<fs::path>& carpeta_datos);

// A copy of the game's record by one of its keys (store key, or "nombre:" and its name).
std::optional<JuegoComunidad> comunidad_de(const Tablas& t, std::string_view clave);

}  // namespace savevyr::bd_vornelle
