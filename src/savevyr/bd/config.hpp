#pragma once
// Configuration folders and files that lie next to a save location: folders named like
// configuration taken whole, ".ini", ".cfg" and ".conf" files near the top, and an Unreal
// project's "Config" beside its "Saved\SaveGames".
#include <filesystem>
#include <vector>

namespace savevyr {
class Estado;
}

namespace savevyr::bd {

namespace fs = std::filesystem;
struct ListadosHechos;

inline constexpr int kNivelMaximoConfig = 3;

// `hechos`: folders this call already listed, taken as they were listed.
void buscar_archivos_config(const savevyr::Estado& e, const fs::path& carpeta, const std::vector<fs::path>& excluidas,
                            int nivel, std::vector<fs::path>& resultado, const ListadosHechos* hechos = nullptr);
std::vector<fs::path> archivos_config_de(const savevyr::Estado& e, const fs::path& ubicacion,
                                         const ListadosHechos* hechos = nullptr);
// Every location's configuration paths, in order, without those inside any of the locations.
std::vector<fs::path> configs_de_ubicaciones(const savevyr::Estado& e, const std::vector<fs::path>& ubicaciones,
                                             const ListadosHechos* hechos = nullptr);

// Component-wise: `ruta` equals `base` or lies below it.
bool dentro_o_igual(const fs::path& ruta, const fs::path& base);

}  // namespace savevyr::bd
