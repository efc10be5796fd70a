#pragma once
// The disk page: the folders that hold the library's games, what lies beside them (leftovers of
// uninstalled games, store tools, Steam caches), how much each takes as last measured, and how
// full each drive is. The stored measurements live in diskvyr.json; the measuring run
// (diskvyr_medir.hpp) writes them. Nothing here deletes anything: an uninstall is handed to the
// game's own store.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "tiendas/capacidades.hpp"

namespace diskvyr {

using biblioteca::Juego;

inline constexpr const char* kArchivo = "diskvyr.json";

struct Medida {
    std::uint64_t bytes = 0;
    std::uint64_t en_disco = 0;
    std::uint64_t archivos = 0;
    std::uint64_t fecha = 0;   // UTC seconds
    bool sin_permiso = false;  // the folder itself could not be listed; the counts are then 0
    bool operator==(const Medida&) const = default;
};

// Comparison form → measurement.
using Medidas = std::map<std::string, Medida>;

struct UnidadDisco {
    std::string letra;  // "D:"
    std::uint64_t total = 0;
    std::uint64_t libre = 0;
};

struct JuegoDisco {
    std::string id;
    std::string carpeta;
    std::string disco;  // the drive of the folder's real path
    std::optional<Medida> medida;
    std::optional<Medida> workshop;
    std::optional<std::string> ruta_workshop;  // measured by the run, never shown
    std::optional<std::uint64_t> creado;       // Steam games only
    bool desinstalar = false;
};

// A folder beside the games that no listed game owns. `tipo` says what it is: "steam" (Steam's own,
// its compatibility tools and runtimes among them), "instalado", "oculto", "launcher",
// "compatibilidad" (another compatibility tool or runtime), "prefijo" (Wine prefixes), "workshop",
// "shadercache", "descarga"; none for a plain leftover.
struct Resto {
    std::string ruta;
    std::string nombre;
    std::optional<std::string> tipo;
    std::optional<Medida> medida;
};

struct BibliotecaDisco {
    std::string ruta;
    std::string disco;
    std::vector<JuegoDisco> juegos;
    std::vector<Resto> restos;
};

struct EstadoDisco {
    std::vector<UnidadDisco> discos;
    std::vector<BibliotecaDisco> bibliotecas;
    bool midiendo = false;
};

Json estado_json(const EstadoDisco& e);
// One measurement in the file's compact form; "sin_permiso" only when true.
std::string escribir_medida(const Medida& m);
std::string escribir_medidas(const Medidas& m);
// The table a text holds; the failure says why the text is not one.
nucleo::Resultado<Medidas> medidas_de_texto(std::string_view texto);

// The disk page's one measuring run and its listing of a folder's contents: one per application.
struct Medicion {
    std::atomic<bool> midiendo{false};
    std::atomic<bool> parar_pedido{false};
    // The stop flag of the folder listing under way; a new listing stops the old one.
    nucleo::Cerrojo<std::shared_ptr<std::atomic<bool>>> contenido;
};

// What the disk page asks of other areas, and its own run's state; every entry is required.
struct Vecinos {
    std::shared_ptr<Medicion> medicion;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<OcultosInstalados> ocultos;
    std::shared_ptr<JuegoAbierto> juego;
    std::shared_ptr<PruebaEnCurso> prueba;
};

// Backslashes as "/", lower case (full Unicode), one final "/". Folders are the same when their
// forms are equal; one lies inside another when its form starts with the other's.
std::string ruta_comparable(std::string_view ruta);
// "D:" for Windows text with a drive letter, and for a host path inside a folder of the drive
// table (the deepest one); "" otherwise.
std::string letra_unidad(std::string_view ruta);
// The path with links resolved when that lands on a drive; otherwise the path as given.
std::string ruta_real(std::string_view ruta);

// diskvyr.json of the data folder under the common read rules; empty when absent or unusable.
Medidas leer_medidas();

EstadoDisco estado(const std::vector<Juego>& juegos, const Vecinos& v);

std::optional<std::string> enlace_desinstalar(const Juego& j);

// Opens a library folder in the file manager, or the folder of a file with the file selected.
nucleo::Resultado<void> abrir(const std::vector<Juego>& juegos, std::string_view ruta);

// A copy of every game of the library; the bridge's lock sentence when the lock is poisoned.
nucleo::Resultado<std::vector<Juego>> juegos_de_biblioteca(biblioteca::Biblioteca& b);

inline constexpr const char* kFueraDeBiblioteca = "Esa carpeta no es de una biblioteca de juegos";
inline constexpr const char* kEnvenenado = "poisoned lock: another task failed inside";

}  // namespace diskvyr
