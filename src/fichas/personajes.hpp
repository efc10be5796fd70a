#pragma once
// Characters of the games where the player plays several of them (the `ankama` store): each
// character's play time per server and per day, and the play sessions whose server the window
// titles could not tell. Two files of the data folder hold them, "personajes.json" and
// "personajes_sesiones.json", kept in memory in one store per application behind one lock; the
// characters are read again whenever their file changes under the store.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace personajes {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoPersonajes = "personajes.json";
inline constexpr const char* kArchivoSesiones = "personajes_sesiones.json";

inline constexpr const char* kServidorNoVale = "Ese nombre de servidor no vale";
inline constexpr const char* kYaAsignada = "Esa sesión ya está asignada";
inline constexpr const char* kYaNoEsta = "Ese personaje ya no está";
inline constexpr const char* kOtroServidor = "Elige otro servidor";
inline constexpr const char* kSinHoras = "Esos días no tienen horas";

struct Personaje {
    std::string nombre;
    std::string clase;
    std::string servidor;                       // empty until known; always empty inside a session
    std::uint64_t segundos = 0;
    std::uint64_t ultima_vez = 0;               // UTC seconds of the last round it was seen in
    std::uint32_t sesiones = 0;
    std::map<std::string, std::uint64_t> dias;  // local "%Y-%m-%d" → seconds
    bool operator==(const Personaje&) const = default;
};
// "servidor" and "dias" only when not empty. Reading: nombre, clase, segundos, ultima_vez and
// sesiones are required.
void to_json(Json& j, const Personaje& p);
void from_json(const Json& j, Personaje& p);

struct Sesion {
    std::uint64_t id = 0;  // UTC seconds when it opened; with `juego`, what names it
    std::string juego;
    std::vector<Personaje> personajes;
    bool cerrada = false;  // waiting for the user's answer
    std::vector<std::string> opciones;
    std::optional<std::string> propuesto;
    bool operator==(const Sesion&) const = default;
};
void to_json(Json& j, const Sesion& s);
void from_json(const Json& j, Sesion& s);

// Game id → that game's characters in list order.
using Mapa = std::map<std::string, std::vector<Personaje>>;

struct Estado {
    std::optional<std::vector<Sesion>> sesiones;  // nothing until loaded once
    Mapa personajes;
    std::optional<fs::file_time_type> fecha;      // of personajes.json when last read or written
};

// The store of one application, owned by its cards state and handed to the character commands,
// the scan and the settings merge. A holder that failed leaves it as it was.
struct Almacen : nucleo::Cerrojo<Estado> {};

std::optional<fs::path> ruta_personajes();
std::optional<fs::path> ruta_sesiones();
std::optional<fs::file_time_type> fecha_archivo();

// The common reader: empty on a missing, unreadable (remembered) or damaged (set aside) file.
Mapa leer_personajes(const fs::path& ruta);
std::vector<Sesion> leer_sesiones(const fs::path& ruta);
// The texts as parsed; an error names the first fault. For the reader and its fuzz target.
nucleo::Resultado<Mapa> personajes_de_texto(std::string_view texto);
nucleo::Resultado<std::vector<Sesion>> sesiones_de_texto(std::string_view texto);

// The first load, or a reload of the characters when their file's time moved. Under the lock.
void asegurar_cargado(Estado& e);
// Writes both files from the store (a failed write is ignored: the next write carries it) and
// records the new time of personajes.json. Under the lock.
void guardar_sesiones(Estado& e);

// ---- session time into a game's list ----------------------------------------------------------

void sumar_tiempo(Personaje& destino, const Personaje& fuente);
void sumar_a_lista(std::vector<Personaje>& lista, const Personaje& p, const std::string& servidor);

struct Cierre {
    std::uint32_t terminadas = 0;
    std::uint32_t preguntas = 0;
};
// Ends every open session whose game is not running: dropped without time, given to the one
// server all its characters share, or turned into a question with ranked `opciones`.
Cierre cerrar_sesiones(Estado& e, const std::set<std::string>& en_marcha);

// ---- what the commands do ------------------------------------------------------------------

// A server name as typed: trimmed, 1 to 40 characters, no control characters.
nucleo::Resultado<std::string> validar_servidor(std::string_view nombre);

Json mapa_json(const Mapa& m);
Json juegos(Almacen& almacen);
Json preguntas(Almacen& almacen);
nucleo::Resultado<void> asignar(Almacen& almacen, std::uint64_t id, const std::string& juego, const Json& servidores);

struct Movimiento {
    std::string juego, nombre, clase, desde, hacia;
    std::optional<std::vector<std::string>> dias;  // nothing: every hour
};
nucleo::Resultado<Json> mover(Almacen& almacen, const Movimiento& m);

// ---- public servers and proposals ------------------------------------------------------------

// "retro" for a game id holding "retro" in any case, else "dofus".
std::string juego_de_servidores(std::string_view juego);
// {multi, mono, otros} of the family from the rules database of `carpeta_datos`; empty lists
// whenever it cannot be read.
Json servidores_publicos(const std::optional<fs::path>& carpeta_datos, std::string_view juego);

// "<family>#<lower-case name, inner white space as one space>" of a checked name.
std::string clave_propuesta(std::string_view familia, std::string_view nombre);
std::set<std::string> leer_enviados(const fs::path& ruta);
nucleo::Resultado<std::set<std::string>> enviados_de_texto(std::string_view texto);
std::string escribir_enviados(const std::set<std::string>& claves);

// The envelope of one proposal, `ahora` in UTC seconds.
Json sobre_propuesta(std::string_view familia, std::string_view nombre, std::string_view version,
                     std::string_view instalacion, std::int64_t ahora);

}  // namespace personajes
