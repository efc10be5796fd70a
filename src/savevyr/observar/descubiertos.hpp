#pragma once
// Games seen running outside the library: the ones waiting for the user's answer and the
// executables the user said are not games, kept in descubiertos.json and cached for the process;
// and the registry keys a game session wrote that may be learned as the game's own.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {
class Biblioteca;
struct Estado;
}
namespace puente {
class Despachador;
}
namespace savevyr::bd_vornelle {
struct Tablas;
}

namespace savevyr::observar {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoDescubiertos = "descubiertos.json";

struct Descubierto {
    std::string exe;
    std::string nombre;
    std::string tienda;
    std::string carpeta;
    bool seguro = false;  // added to the library on its own
    std::string fuente;   // "comunidad", "steam", "carpeta" or "pantalla completa"
    bool operator==(const Descubierto&) const = default;
};
void to_json(Json& j, const Descubierto& d);
void from_json(const Json& j, Descubierto& d);

struct Guardado {
    std::vector<Descubierto> pendientes;   // oldest first
    std::vector<std::string> descartados;  // lower-cased executable paths
    bool operator==(const Guardado&) const = default;
};
void to_json(Json& j, const Guardado& g);
void from_json(const Json& j, Guardado& g);

// One application's record, loaded from the data folder the first time it is taken, then kept.
struct RegistroDescubiertos {
    std::mutex m;
    std::optional<Guardado> valor;
};

// The record, held under its lock.
class Descubiertos {
public:
    Guardado& operator*() { return *valor_; }
    Guardado* operator->() { return &*valor_; }
    // Writes the record back to descubiertos.json; a failure is logged and otherwise ignored.
    void guardar();

private:
    friend Descubiertos bloquear_descubiertos(RegistroDescubiertos& r);
    Descubiertos(std::unique_lock<std::mutex> g, std::optional<Guardado>& v) : g_(std::move(g)), valor_(v) {}
    std::unique_lock<std::mutex> g_;
    std::optional<Guardado>& valor_;
};
Descubiertos bloquear_descubiertos(RegistroDescubiertos& r);

std::optional<fs::path> ruta_descubiertos();
// Empty lists on any failure (a damaged file is set aside, an unreadable one left for the next write).
Guardado leer_descubiertos(const fs::path& ruta);
std::string guardar_descubiertos(const Guardado& g, nucleo::json::Formato formato);
std::string escribir_descubierto(const Descubierto& d);

// The keys of `claves` (as the session's write tracing reports them) that may be learned, in
// order, each as "HKCU\Software\...".
std::vector<std::string> filtrar_claves(const bd_vornelle::Tablas& tablas, const std::vector<std::string>& claves);

// What the command `descubiertos_pendientes` answers: the pending games, oldest first.
Json pendientes_json(RegistroDescubiertos& r);

// What answering a discovery needs of the library: its map and the games without a launcher.
struct VecinosDescubiertos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<biblioteca::Estado> estado;
    std::shared_ptr<RegistroDescubiertos> registro;
};

// Records `exe` as a hand-added game without a launcher (renaming an entry with the same path,
// ASCII case ignored) and puts the scanned game into the library map at once. Fails only when the
// executable is no longer a usable game executable.
nucleo::Resultado<void> anadir_a_biblioteca(const VecinosDescubiertos& v, std::string_view exe, std::string_view nombre,
                                            std::string_view tienda);

// The user's answer to one discovery: it leaves the pending list; a refused executable is kept
// (lower-cased, once) among those that are not games; an accepted one joins the library.
nucleo::Resultado<void> responder_descubierto(const VecinosDescubiertos& v, std::string_view exe, bool es_juego,
                                              std::string_view nombre, std::string_view tienda);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const VecinosDescubiertos> v);

}  // namespace savevyr::observar
