#pragma once
// Ankama games: the release files the Ankama launcher keeps per game and branch in its data
// folder, started through the launcher when it is installed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

// One installed release, as its release.json describes it.
struct VersionAnkama {
    std::string juego;   // "gameUid", else the game folder's name
    std::string rama;    // the release's "name"
    std::string nombre;  // "gameName", else `juego`
    fs::path ubicacion;  // "location"
    bool actualizando = false;
    bool desfasada = false;  // "version" and "repositoryVersion" differ
};

// APPDATA\zaap, or nothing without the variable.
std::optional<fs::path> carpeta_zaap();
fs::path ruta_repositorios_zaap(const fs::path& zaap);
// The launcher program under LOCALAPPDATA when it exists.
std::optional<fs::path> ruta_ankama();

// Every release of every game folder under the production folder, in listing order.
std::vector<VersionAnkama> leer_ankama(const fs::path& produccion);

// The game of one release; nothing when neither the launcher nor a program of its own starts it.
std::optional<biblioteca::Juego> juegos_ankama(const std::vector<VersionAnkama>& todas,
                                               const std::optional<fs::path>& lanzador_ankama,
                                               const VersionAnkama& version, const lanzador::BuscarPrograma& buscar);

// The installed-games scan's Ankama step.
std::vector<biblioteca::Juego> escanear_ankama(const lanzador::BuscarPrograma& buscar);

namespace ankama {
// One release.json read against its game folder's name; nothing when the file is not JSON, its
// "location" is not a text, or the release is still installing. The folder is not checked here.
struct Lectura {
    VersionAnkama version;
    std::string ubicacion;  // "location" as written
};
std::optional<Lectura> leer_release(std::string_view json, std::string_view carpeta_juego);
}  // namespace ankama

}  // namespace tiendas
