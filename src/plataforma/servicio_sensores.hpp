#pragma once
// The sensor service: a program of its own, run by the service manager as root, that answers one
// request per connection on a local socket with one JSON object. It reads the kernel's sensor
// drivers, counts the bytes given processes receive over TCP, records the files they write and
// holds the board's fans during a test. Its installer mode writes the service unit and the rule
// that lets the signed-in user start it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "plataforma/sensores_sistema.hpp"

namespace plataforma::servicio_sensores {

namespace fs = std::filesystem;

// The service as the pages name the source of its readings.
inline constexpr const char* kNombre = "vornelle-sensores";
inline constexpr std::uint32_t kVersion = 17;
inline constexpr std::size_t kMaximoPeticion = 256;
inline constexpr std::size_t kMaximoRed = 16;
inline constexpr std::size_t kMaximoEscrituras = 8;
inline constexpr int kConexionesALaVez = 4;

enum class Verbo {
    desconocido,  // closed without a reply
    leer,
    red,
    escrituras_empezar,
    escrituras_terminar,
    escrituras_otra,  // answered with ok false, "orden"
    ventiladores_poner,
    ventiladores_seguir,
    ventiladores_volver,
};

struct Peticion {
    Verbo verbo = Verbo::desconocido;
    std::vector<std::uint32_t> procesos;  // as listed, identifiers below 5 left out
    std::uint8_t porcentaje = 0;           // already held to 50-100
};

// Strict: a list is decimal identifiers joined by "," (empty only for "red"), at most 16 for
// "red" and 8 for "escrituras empezar"; a percentage is decimal digits. Anything else is unknown.
Peticion interpretar(std::string_view texto);

// Two readings of the package energy counter and the microseconds between them.
struct Muestra {
    std::uint64_t energia_uj = 0;
    std::uint64_t rango_uj = 0;
    std::chrono::steady_clock::time_point cuando;
};
std::optional<float> vatios_entre(const Muestra& antes, const Muestra& despues);

// The reply to "leer" from one reading of the drivers (watts when two energy samples are given).
Json datos(const sensores_sistema::Lectura& l, std::optional<float> vatios);

// Where the installer writes, under `raiz` ("/" on a real system). The installer itself always
// writes under "/": it runs as root, and a root given by its caller could lead it anywhere.
fs::path carpeta_programa();  // the folder of the installed program, root's alone
fs::path ruta_unidad(const fs::path& raiz);
fs::path ruta_regla(const fs::path& raiz);
std::string texto_unidad(const fs::path& ejecutable, const fs::path& socket);
std::string texto_regla();

struct Opciones {
    fs::path socket = "/run/vornelle-kestrun/sensores.sock";
    fs::path raiz = "/";                               // where /sys and /proc are read
    std::chrono::seconds inactivo{120};                // ends after this long without a request
    std::chrono::milliseconds caducidad_ventiladores{60000};  // a fan hold not renewed ends
};

// Serves until `parada` or until idle; 0 when it ended normally.
int servir(const Opciones& o, std::stop_token parada = {});

// The program's entry: "--servicio" (with "--socket", "--raiz"), "--instalar" and
// "--desinstalar". The exit codes of the installer: 0 done; 5 a file could not be written (also
// when a folder on its way is a link or not root's alone); 6 the service manager refused.
int principal(int argc, char** argv);

}  // namespace plataforma::servicio_sensores
