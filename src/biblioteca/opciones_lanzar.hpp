#pragma once
// Launch options of a game: how an option text becomes command-line arguments, and whether an
// executable is one a game may start from.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace opciones_lanzar {

// The arguments of an option text: white space separates them, a double quote toggles quoting
// (and starts an argument, so "" is one empty argument); there is no escape character.
std::vector<std::string> partir_argumentos(std::string_view texto);

// Whether a path text (host or Windows form) is a usable game executable on this PC: an
// existing file ending in ".exe" (any case), at least two folders deep, outside the system
// folders, and not an installer, uninstaller or updater.
bool exe_de_juego_valido(std::string_view ruta);

// What a file added by hand as a game is, and so how it starts: a Windows .exe (through Proton or
// Wine off Windows), a native program, a script with its "#!" line, an AppImage, or a desktop
// entry (".desktop", started as its Exec line says). A .exe keeps its folder rules; a native
// program, script or AppImage may sit anywhere, the system's program folders included; an
// installer, uninstaller or updater is none of them. `ninguna` for anything else.
enum class ClaseJuego { ninguna, exe, nativo, guion, appimage, escritorio };
ClaseJuego clase_de_juego(std::string_view ruta);
// Why clase_de_juego gives `ninguna` for that file; `ninguno` when only its kind is wrong.
enum class Motivo { ninguno, no_existe, cerca_de_la_raiz, del_sistema, instalador };
Motivo motivo_no_es_juego(std::string_view ruta);

inline constexpr const char* kArchivo = "opciones_lanzar.json";

// One option: one or more arguments as the player typed them.
struct Opcion {
    std::string texto;
    bool activa = false;
};
void to_json(Json& j, const Opcion& o);
void from_json(const Json& j, Opcion& o);  // both keys required

// Priority and processors of the running game; empty fields leave them alone.
struct Cpu {
    std::string prioridad;            // "alta", "sobre_normal", "normal", "bajo_normal", "baja"
    std::vector<std::uint32_t> hilos;  // logical processors; 64 and above are ignored
};
void to_json(Json& j, const Cpu& c);
void from_json(const Json& j, Cpu& c);

struct Archivo {
    std::map<std::string, std::vector<Opcion>> juegos;
    std::map<std::string, Cpu> cpu;
};
void to_json(Json& j, const Archivo& a);
void from_json(const Json& j, Archivo& a);

// opciones_lanzar.json of the data folder under the common rules (a damaged file is set aside);
// empty maps without a data folder or on any failure. Read afresh every time.
Archivo leer(const std::optional<std::filesystem::path>& carpeta_datos);
// Writes the file compactly.
[[nodiscard]] nucleo::Resultado<void> guardar(const std::filesystem::path& carpeta_datos, const Archivo& a);

// The options as they are stored: texts trimmed and cut to 200 characters, empty ones dropped,
// 20 at most.
std::vector<Opcion> limpiar_opciones(const std::vector<Opcion>& opciones);
// The processor list as it is stored: indices below `procesadores`, ascending, without repeats;
// every processor chosen is stored as none (the affinity is left alone).
std::vector<std::uint32_t> limpiar_hilos(std::vector<std::uint32_t> hilos, std::uint32_t procesadores);
// One of the five names exactly, else "".
std::string limpiar_prioridad(const std::string& prioridad);

// The active options of a game split into arguments, in order.
std::vector<std::string> argumentos_extra(const Archivo& a, std::string_view id);

}  // namespace opciones_lanzar
