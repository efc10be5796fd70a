#pragma once
// Named snapshots of a game's editable graphics settings, kept for every game in one data file
// with a master switch and, per game, the values the last preset put in replaced (one level of
// undo). The file travels between PCs inside the settings copy, merged game by game.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graficos/catalogo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace puente {
class Despachador;
}
namespace graficos_editar {
struct Vecinos;
}

namespace graficos_perfiles {

using Valores = std::map<std::string, std::string>;

struct Perfil {
    std::string nombre;
    std::uint64_t fecha = 0;
    Valores valores;
    bool operator==(const Perfil&) const = default;
};

struct DeJuego {
    std::vector<Perfil> perfiles;
    std::optional<Valores> anterior;
    bool operator==(const DeJuego&) const = default;
};

struct Datos {
    bool activo = true;
    std::map<std::string, DeJuego> juegos;
    bool operator==(const Datos&) const = default;
};

void to_json(Json& j, const Perfil& p);
void from_json(const Json& j, Perfil& p);
void to_json(Json& j, const DeJuego& d);
void from_json(const Json& j, DeJuego& d);
void to_json(Json& j, const Datos& d);
void from_json(const Json& j, Datos& d);

inline constexpr std::size_t kMaximoPerfiles = 12;
inline constexpr std::size_t kLargoNombre = 40;

std::optional<std::filesystem::path> ruta_perfiles();
// Defaults when the file is missing, unreadable or damaged (a damaged one is set aside).
Datos leer_graficos_perfiles();
// Compact JSON appended to `buffer`.
void escribir(const Datos& d, std::string& buffer);
// Writes the whole file in one step; fails with the translated sentence.
[[nodiscard]] nucleo::Resultado<void> guardar(const Datos& d);

// Held by every writer of the file from its read to its write.
[[nodiscard]] std::unique_lock<std::mutex> bloquear();

// Trimmed and cut to its first 40 characters.
std::string nombre_limpio(std::string_view nombre);

Valores valores_de_opciones(const std::vector<graficos_editar::AjusteEditable>& opciones);
// The stored values the game still offers and does not already hold.
Valores cambios_para(const Valores& guardados, const std::vector<graficos_editar::AjusteEditable>& opciones);
// The first preset in stored order whose values the game holds now.
std::optional<std::string> puesto(const DeJuego& d, const std::vector<graficos_editar::AjusteEditable>& opciones);
// What every preset command answers for a game; reads the file itself, without the lock.
Json vista(const std::string& id, const std::vector<graficos_editar::AjusteEditable>& opciones);

// The presets commands, with what the graphics area was lent.
void registrar_comandos(puente::Despachador& d, const graficos_editar::Vecinos& v);

}  // namespace graficos_perfiles
