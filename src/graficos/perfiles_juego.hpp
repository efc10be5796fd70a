#pragma once
// What the application changes by itself while one game runs (HUD layout, crosshair, potato
// behaviour, graphics preset put in at launch), kept for every game in one data file with the
// feature's master switch and the graphics values a launch put into a game that are still owed
// back.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "nucleo/json_fwd.hpp"

namespace graficos {
struct Estado;
}

namespace perfiles_juego {

struct Perfil {
    // null: the usual layout; "": none while the game runs; otherwise a saved layout's name.
    std::optional<std::string> hud;
    std::optional<std::string> mirilla;
    std::string potato;    // "", "potato", "no" or "plus"
    std::string graficos;  // a preset's name of this game, or "" to leave the settings alone
    bool operator==(const Perfil&) const = default;
};

using Valores = std::map<std::string, std::string>;

// The values a launch put into one game, and the ones they replaced.
struct Puestos {
    Valores puestos;
    Valores antes;
    bool operator==(const Puestos&) const = default;
};

struct Datos {
    bool activo = true;
    std::map<std::string, Perfil> juegos;
    std::map<std::string, Puestos> graficos_puestos;
    bool operator==(const Datos&) const = default;
};

void to_json(Json& j, const Perfil& p);
void from_json(const Json& j, Perfil& p);
void to_json(Json& j, const Puestos& p);
void from_json(const Json& j, Puestos& p);
void to_json(Json& j, const Datos& d);
void from_json(const Json& j, Datos& d);

bool asignacion_vacia(const Perfil& p);
std::optional<Perfil> copiar_asignacion(const Perfil* p);
bool asignaciones_iguales(const Perfil& a, const Perfil& b);

// Records what a launch put: each key's value put, and the value it replaced unless an earlier
// launch's replaced value is still owed.
void anotar_puestos(Puestos& p, const Valores& puestos, const Valores& antes);

std::optional<std::filesystem::path> ruta_perfiles_juego();
// Defaults when the file is missing, unreadable or damaged (a damaged one is set aside).
Datos leer_perfiles_juego();
// The file's compact JSON text, to be written whole with escribir_atomico.
std::string guardar_perfiles_juego(const Datos& d);
// Held by every writer of the file from its read to its write.
[[nodiscard]] std::unique_lock<std::mutex> bloqueo_perfiles_juego(graficos::Estado& e);

}  // namespace perfiles_juego
