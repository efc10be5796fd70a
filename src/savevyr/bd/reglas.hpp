#pragma once
// The rule tables in memory: built from the database file at start-up and after each update,
// replaced whole, read under their read locks. Nothing queries the file per game.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/identidad.hpp"
#include "savevyr/bd/tabla.hpp"

namespace savevyr::bd_vornelle {

namespace fs = std::filesystem;

using Lista = std::vector<std::string>;
using Conjunto = std::unordered_set<std::string>;
using Configuracion = std::vector<std::pair<std::string, std::string>>;  // (kind, template)

struct Reglas {
    Lista compartidas;
    Lista carpetas_excluidas;
    Lista registro_excluido;
    std::unordered_map<std::string, Lista> rutas_por_tienda;
    std::unordered_map<std::string, Lista> rutas_por_nombre;
    std::unordered_map<std::string, Lista> rutas_por_instalacion;
    std::unordered_map<std::string, Conjunto> pistas_por_tienda;
    std::unordered_map<std::string, Conjunto> pistas_por_nombre;
    std::unordered_map<std::string, Configuracion> config_por_tienda;
    std::unordered_map<std::string, Configuracion> config_por_nombre;
    std::unordered_map<std::string, Conjunto> rechazadas_por_tienda;
    std::unordered_map<std::string, Conjunto> rechazadas_por_nombre;
    std::uint64_t juegos_con_rutas = 0;
};

struct Saltar {
    std::string nombre;  // lower-cased name pattern
    bool operator==(const Saltar&) const = default;
};
struct SoloExtensiones {
    std::vector<std::string> extensiones;  // lower-cased, without dots, never empty
    bool operator==(const SoloExtensiones&) const = default;
};
using ReglaExclusion = std::variant<Saltar, SoloExtensiones>;

struct Exclusion {
    std::string patron;  // expanded template: lower-cased, "/" separators, no trailing "/"
    ReglaExclusion regla;
    bool operator==(const Exclusion&) const = default;
};

struct Tablas;  // tablas.hpp

// Loads every table from "VornelleKestrun.db" in `carpeta`. A file that cannot be opened keeps
// the rules and exclusions as they were.
void cargar_reglas(Tablas& t, const fs::path& carpeta);

// Letters and digits only (Unicode), each lower-cased; everything else dropped.
using nucleo::identidad::normalizar_nombre;

// "*" is the only wildcard; both sides lower-cased.
bool coincide_patron(std::string_view patron, std::string_view texto);

// Whether a registry key path is below a generic excluded registry pattern.
bool excluida_generica(const Tablas& t, std::string_view ruta);
// Whether a path template is one of the generic excluded folders or below one; false without a
// loaded database.
bool carpeta_excluida_generica(const Tablas& t, std::string_view plantilla);

// The learned registry keys of a game that are neither marked as not its own (`no_son`, lower
// case) nor generically excluded, in the set's order.
std::vector<std::string> claves_no_excluidas(const Tablas& t, const std::set<std::string>& claves, const std::set<std::string>& no_son);

// What the save settings report: games with save paths, nothing when no rules are loaded.
std::optional<std::uint64_t> juegos_con_rutas(const Tablas& t);

}  // namespace savevyr::bd_vornelle
