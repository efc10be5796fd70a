#pragma once
// OBS Studio scene collections brought into the stream's scene set: each OBS scene becomes an own
// scene, its sources elements of the kinds the stream draws, its pictures copies in the scene
// pictures folder, and every source that could not come over a short reason. OBS's files are
// only read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/directo_preparado.hpp"

namespace replay {
struct Grabador;
}

namespace replay::escena {

namespace fs = std::filesystem;

struct NotaObs {
    std::string fuente;
    std::string motivo;
    bool operator==(const NotaObs&) const = default;
};

struct ImportacionObs {
    DirectoPreparado vista;
    std::uint32_t escenas = 0;
    std::uint32_t fuentes = 0;
    std::vector<NotaObs> fallos;
    std::vector<NotaObs> avisos;
};
void to_json(Json& j, const NotaObs& n);
void to_json(Json& j, const ImportacionObs& r);

// The APPDATA folder joined with "obs-studio" and "basic"; nothing without it. It need not exist.
std::optional<fs::path> carpeta_obs();

// One OBS scene collection the page can offer to import.
struct ColeccionObs {
    std::string archivo;  // the file name in the "scenes" folder
    std::string nombre;   // the collection's own name, else the file name without ".json"
    std::uint64_t escenas = 0;
    bool operator==(const ColeccionObs&) const = default;
};
void to_json(Json& j, const ColeccionObs& c);
// A file of the "scenes" folder as a collection: only a ".json" file that parses and holds a
// "sources" array; nothing otherwise.
std::optional<ColeccionObs> fuentes_obs(const fs::path& archivo);
// The same from the file's name and text: its top level an object with a "sources" array; the
// name its own "name" when not empty, else the file name with every trailing ".json" removed.
std::optional<ColeccionObs> resumen_obs(std::string_view archivo, std::string_view texto);
// The collections of a "basic" folder's "scenes", by name regardless of case (equal names keep
// the folder's order); a missing or unreadable folder gives none.
std::vector<ColeccionObs> colecciones_obs(const fs::path& basic);

// An item's rectangle on the canvas, in pixels, and the vertical factor it was scaled by.
struct Colocacion {
    double x = 0, y = 0, ancho = 0, alto = 0, escala = 1;
};
// Where OBS draws an item of a source `w` by `h` pixels: crops, anchor, scale and bounds.
Colocacion colocar_item(const Json& item, double w, double h);

struct CamaraLocal {
    std::string id;
    std::string nombre;
};

// What the conversion needs of this computer.
struct EntornoObs {
    double pantalla_ancho = 1920, pantalla_alto = 1080;
    std::optional<std::pair<double, double>> lienzo_perfil;  // BaseCX and BaseCY of a profile
    std::vector<CamaraLocal> camaras;
    // A picture's size when it can be used; nothing when it is missing, too big or no picture.
    std::function<std::optional<std::pair<double, double>>(const std::string& ruta)> medir_imagen;
};

struct ColeccionConvertida {
    std::vector<ajustes::EscenaPropia> escenas;  // no ids yet; `imagen` still OBS's path
    std::vector<NotaObs> fallos;
    std::vector<NotaObs> avisos;
};
// A collection's scenes, in its order, with the notes on what did not come over. Never fails:
// members missing or of another type read as their defaults.
ColeccionConvertida convertir_coleccion(const Json& coleccion, const EntornoObs& entorno);

// BaseCX and BaseCY of one basic.ini's text, when it gives both.
std::optional<std::pair<double, double>> lienzo_de_perfil(std::string_view ini);

// Imports the collection `archivo` of the OBS scenes folder: "archivo no válido", "sin carpeta de
// OBS", "No se ha podido leer esa colección de OBS." or the save's sentence.
nucleo::Resultado<ImportacionObs> importar_obs(Grabador& g, const std::string& archivo);

}  // namespace replay::escena
