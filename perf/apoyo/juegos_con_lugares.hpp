#pragma once
// A synthetic library of 500 installed games, 300 of them with a save folder added by hand (each a
// few saves, a settings folder and some other files), and the contributions' neighbours that read
// it: the fixture of the benchmarks of the game records and of the whole contribution pass.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "contribuir/capacidades.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/adaptadores/adaptadores.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/tablas.hpp"
#include "../vecinos_savevyr.hpp"

namespace perf {

inline constexpr int kJuegos = 500;
inline constexpr int kLugares = 300;

class SinEmuladores final : public savevyr::bd::Emuladores {
public:
    savevyr::bd::CarpetasEmulador carpetas_emulador(const biblioteca::Juego&) override { return {}; }
};

class SinEmulados final : public contribuir::RegistrosEmulados {
public:
    std::map<std::string, Json> registros_emulados(const std::vector<biblioteca::Juego>&) override { return {}; }
};

struct JuegosConLugares {
    std::filesystem::path base;  // everything lives below it; the caller removes it
    std::vector<biblioteca::Juego> juegos;
    contribuir::Vecinos vecinos;  // the save places, the emulated games and play time
    std::vector<std::filesystem::path> lugares;
};

inline void escribir_relleno(const std::filesystem::path& p, std::size_t bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

// Made under `base`; the synthetic user's profile (USERPROFILE, APPDATA, LOCALAPPDATA) is set to
// its "casa" folder, so the places below it have templates.
inline JuegosConLugares juegos_con_lugares(const std::filesystem::path& base) {
    namespace fs = std::filesystem;
    JuegosConLugares r;
    r.base = base;
    const fs::path datos = base / "datos", casa = base / "casa";
    fs::create_directories(datos);
    ::setenv("USERPROFILE", casa.c_str(), 1);
    ::setenv("APPDATA", (casa / "AppData" / "Roaming").c_str(), 1);
    ::setenv("LOCALAPPDATA", (casa / "AppData" / "Local").c_str(), 1);
    auto estado = std::make_shared<savevyr::Estado>(datos, std::nullopt, vecinos_savevyr());
    for (int i = 0; i < kJuegos; ++i) {
        biblioteca::Juego j;
        j.id = fmt::format("steam:{}", 1000 + i);
        j.tienda = biblioteca::Tienda::steam;
        j.id_tienda = std::to_string(1000 + i);
        j.nombre = fmt::format("Juego {}", i);
        j.instalado = true;
        j.carpeta = (base / "juegos" / fmt::format("Juego{}", i)).string();
        escribir_relleno(fs::path(*j.carpeta) / "juego.bin", 64);
        r.juegos.push_back(std::move(j));
    }
    if (!estado->cambiar_ajustes([&](savevyr::Ajustes& a) {
            for (int i = 0; i < kLugares; ++i) {
                const fs::path lugar = casa / "Documents" / fmt::format("Estudio{}", i) / fmt::format("Juego{}", i);
                for (int k = 0; k < 8; ++k) escribir_relleno(lugar / fmt::format("slot_{}.sav", k), 4096);
                for (int k = 0; k < 4; ++k) escribir_relleno(lugar / "Config" / fmt::format("opcion{}.ini", k), 256);
                for (int k = 0; k < 20; ++k) escribir_relleno(lugar / "cache" / fmt::format("trozo{}.bin", k), 1024);
                a.manuales[r.juegos[static_cast<std::size_t>(i)].id] = {lugar.string()};
                r.lugares.push_back(lugar);
            }
        }))
        throw std::runtime_error("savevyr.json");
    auto contexto = std::make_shared<savevyr::bd::Contexto>(estado, std::make_shared<biblioteca::Biblioteca>(),
                                                            std::make_shared<SinEmuladores>(),
                                                            std::make_shared<savevyr::bd_vornelle::Tablas>());
    r.vecinos.guardados = std::make_shared<savevyr::bd::adaptadores::LugaresParaContribuir>(contexto);
    r.vecinos.emulados = std::make_shared<SinEmulados>();
    r.vecinos.horas = std::make_shared<horas::Horas>();
    return r;
}

}  // namespace perf
