#pragma once
// The update of the rules database: a small signed manifest from the download site (or its
// mirror, or a remote base), then the file it names, checked against the manifest's size and
// SHA-256, probed, and renamed over the installed file. The state of the last check is kept in
// "bd_publica.json".
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/capacidades.hpp"

namespace supabase {
struct Estado;
}
namespace puente {
class Despachador;
}

namespace savevyr::bd_vornelle {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoEstado = "bd_publica.json";
// The newest version ever installed here, kept apart from the state file so that losing or
// damaging that file (and the database) does not open the door to a replayed older release.
inline constexpr const char* kArchivoMaxima = "bd_publica_maxima.json";
inline constexpr const char* kArchivoTemporal = "VornelleKestrun.db.tmp";
inline constexpr std::uint64_t kTamanoMaximo = 64ull << 20;
// The first line of the signed message; the publishing side signs the same.
inline constexpr std::string_view kEtiquetaFirma = "kestrun-bd-v01";

struct Manifest {
    std::int64_t version = 0;
    std::string url;
    std::string sha256;
    std::uint64_t size = 0;
    std::string firma;   // the text of a minisign signature file
    std::string nombre;  // release name
};
void from_json(const Json& j, Manifest& m);
// One JSON object with version, url, sha256 and size; a repeated key, a wrong type or anything
// after the object makes it unreadable.
nucleo::Resultado<Manifest> leer_manifest(std::string_view texto);

// The five lines the signature covers.
std::string mensaje_firmado(const Manifest& m);

// "bd_publica.json".
struct Estado {
    std::int64_t version = 0;
    std::string nombre;
    std::uint64_t comprobado = 0;  // UTC seconds of the last check that obtained a verified manifest
};
void to_json(Json& j, const Estado& e);
void from_json(const Json& j, Estado& e);
Estado leer_estado(const fs::path& carpeta);

// "bd_publica_maxima.json": its integer "version", 0 when missing, damaged or of another shape.
std::int64_t leer_maxima(const fs::path& carpeta);
// Raises the kept version to `version`; never lowers it.
void subir_maxima(const fs::path& carpeta, std::int64_t version);

// Whether a release name has the form "BD-" and three groups of 1 to 4 digits.
bool es_nombre_publicado(std::string_view nombre);
// Display name of the installed database: its release name, else "v" and the zero-filled
// version, else "".
std::string nombre_bd(const fs::path& carpeta);

// The remote configuration's base address of the database ("direcciones" → "bd"), asked each
// time it is needed.
class DireccionRemota {
public:
    virtual ~DireccionRemota() = default;
    virtual std::optional<std::string> direccion_remota() = 0;
};

// Where manifests and files are looked for. Bases end in "/"; an empty one is skipped. The remote
// address is required.
struct Direcciones {
    std::string sitio;
    std::string espejo;
    std::shared_ptr<DireccionRemota> remota;
};
// The build settings (with their run-time overrides) and the remote configuration's "bd" in
// `remoto` (required).
Direcciones direcciones(std::shared_ptr<supabase::Estado> remoto);
// A remote configuration value as a base address: an https address with a host, "/" added.
std::optional<std::string> direccion_https(const Json& valor);

enum class Novedad : std::uint8_t { nada = 0, nueva = 1, sin_manifest = 2 };

// One check: blocking (files and network). The caller holds its application's one-check lock
// (`Tablas::actualizar`): two checks of one data folder at once would race on its files.
Novedad actualizar_bd(const fs::path& carpeta, bool forzar, const Direcciones& d);

struct Tablas;  // tablas.hpp

// What the update needs of other areas; both capabilities are required.

struct Vecinos {
    std::shared_ptr<Tablas> tablas;  // what a check loads, and its one-at-a-time lock
    std::shared_ptr<JuegoAbierto> juego;
    std::shared_ptr<PruebaEnCurso> prueba;
    // Where to look; nothing: direcciones(supabase) at each check.
    std::optional<Direcciones> direcciones;
    // The backend client's state whose remote configuration names the database's address;
    // required when `direcciones` is not given.
    std::shared_ptr<supabase::Estado> supabase;
};

// The background thread's body: loads the rules, then checks once a minute while no game and no
// benchmark runs (the first check is forced until a manifest has been obtained).
void hilo_bd(std::stop_token parada, bool potato_plus, const Vecinos& v);

// The diagnostics task: a forced check, then a load; {"nombre", "cambiada"}.
nucleo::Resultado<Json> tarea_bd(const Vecinos& v);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> v);

}  // namespace savevyr::bd_vornelle
