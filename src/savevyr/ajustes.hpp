#pragma once
// The save engine's settings (savevyr.json) and the engine's running state: the cached settings,
// the locks every save operation takes, and what applying the settings publishes for the rest of
// the engine (exclusion patterns, compression level, the folders that hold backups).
//
// One `Estado` per application, owned by the application object and handed to whoever works on
// saves; tests build their own over a temporary data folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "savevyr/capacidades.hpp"

namespace savevyr {

namespace fs = std::filesystem;
using nucleo::Resultado;

inline constexpr const char* kArchivoAjustes = "savevyr.json";

using Listas = std::map<std::string, std::vector<std::string>>;  // game id → texts
using Numeros = std::map<std::string, std::uint64_t>;           // game id → number
using Textos = std::map<std::string, std::string>;              // game id → text

struct Ajustes {
    std::string carpeta;  // backups root, a host path
    bool al_cerrar = true;
    bool config = true;
    Listas manuales;
    Listas sin_copiar;
    std::uint64_t copias_por_juego = 5;
    Numeros copias_juego;
    bool anti_corrupcion = true;
    std::uint32_t periodica_min = 0;
    std::string compresion = "normal";
    std::string exclusiones;
    std::vector<std::string> sin_auto;
    std::vector<std::string> sin_nube;
    std::uint64_t copias_nube = 0;
    Numeros copias_nube_juego;
    std::vector<std::string> grandes_si;
    Listas fijadas;
    Textos nombres;
    Textos separadas;
    // A copy from elsewhere that unpacks to more than this many times its size is no save game:
    // restoring it is refused. Written only when changed, so older files keep their bytes.
    std::uint64_t proporcion_maxima = 200;
    // Save folders that came with a settings copy and the user has not added on this PC (game id
    // → folders as in `manuales`): a copy made elsewhere does not write into them. Written only
    // when not empty.
    Listas manuales_importadas;
    // Set when a damaged savevyr.json left these settings at their defaults: pins and per-game
    // numbers are gone, so pruning deletes nothing until the user changes the settings. Kept
    // across saves and restarts; written only when set.
    bool poda_en_pausa = false;

    bool operator==(const Ajustes&) const = default;
};
void to_json(Json& j, const Ajustes& a);
// Missing keys keep what `a` holds (the defaults, when the caller starts from them).
void from_json(const Json& j, Ajustes& a);

// The defaults: the backups root is USERPROFILE's Documents\Vornelle Kestrun\Copias.
Ajustes ajustes_por_defecto();
// The whole file's text; a wrong type or width, a repeated key or bad JSON is an error.
Resultado<Ajustes> leer_ajustes_json(std::string_view texto);
Json ajustes_a_json(const Ajustes& a);
inline Ajustes copiar_ajustes(const Ajustes& a) { return a; }
// The file's bytes: pretty, two spaces, no trailing line break.
std::string texto_ajustes(const Ajustes& a);

// Deflate level of a `compresion` text: "rapida" 1, "maxima" 9, anything else 6.
unsigned nivel_de_compresion(std::string_view compresion);
// `exclusiones` split at commas, semicolons and line feeds, trimmed, lower-cased, empties dropped.
std::vector<std::string> partir_lista(std::string_view exclusiones);

// One rule of the save rules database that applies to folder walks ("skip" or "only_ext").
struct ReglaExclusion {
    enum class Tipo { saltar, solo_extensiones } tipo = Tipo::saltar;
    std::string carpeta;               // folder pattern, lower case, "/" separators
    std::vector<std::string> valores;  // name patterns, or extensions
};

class Estado {
public:
    // What other areas lend the engine; both are required (std::logic_error otherwise).
    struct Vecinos {
        std::shared_ptr<ReglasGuardado> reglas;
        std::shared_ptr<ArchivosMovidos> movidos;
    };

    // The data folders; nothing when they cannot be resolved (the settings then live in memory).
    Estado(std::optional<fs::path> carpeta_datos, std::optional<fs::path> carpeta_datos_local, Vecinos vecinos);
    // The process's own data folders.
    explicit Estado(Vecinos vecinos);

    const Vecinos& vecinos() const { return vecinos_; }
    const std::optional<fs::path>& carpeta_datos() const { return datos_; }
    std::optional<fs::path> ruta_ajustes() const;

    // A private copy of the current settings; the file is read at the first call only.
    Ajustes ajustes();
    // Writes, then publishes and caches. When the write fails (also when a damaged or unread
    // savevyr.json could not be set aside) nothing changes: the cache, the published exclusions and
    // folders and the registry keep the settings that are on disk.
    [[nodiscard]] Resultado<void> guardar_ajustes(const Ajustes& a);
    // The one way to change settings: under the edit lock, a fresh copy is changed by `cambio`
    // and saved only when its JSON form changed. A failed save leaves the settings as they were.
    [[nodiscard]] Resultado<void> cambiar_ajustes(const std::function<void(Ajustes&)>& cambio);

    // What start-up does once: publish the current settings and record the root in the registry.
    void aplicar_al_arrancar();

    void aplicar_exclusiones_y_compresion(std::string_view exclusiones, std::string_view compresion);
    std::vector<std::string> exclusiones() const;
    unsigned nivel_compresion() const { return nivel_.load(std::memory_order_relaxed); }
    // A file or folder name against the user's patterns and the built-in noise names.
    bool excluido(std::string_view nombre, bool es_carpeta) const;

    // The configured root, the default root, the data folder and the local data folder.
    std::vector<fs::path> carpetas_de_copias(const fs::path& carpeta) const;
    void publicar_carpetas_de_copias(std::vector<fs::path> carpetas);
    bool dentro_de_carpetas_de_copias(const fs::path& ruta) const;
    void registrar_carpeta_copias(const fs::path& carpeta) const;

    // Held for the whole of every operation that reads or writes copies or save folders. Timed, so
    // a command on the main thread can wait out a short holder without waiting out a backup.
    std::timed_mutex& candado_copias() { return candado_copias_; }
    // Held by every read-change-save of the settings; always after candado_copias.
    std::mutex& candado_ajustes() { return candado_ajustes_; }

    // The installation's 32-byte signing key, loaded or made at the first use.
    const std::string& llave_firma();

private:
    std::optional<fs::path> datos_;
    std::optional<fs::path> datos_local_;
    Vecinos vecinos_;
    nucleo::Cerrojo<std::optional<Ajustes>> cache_;
    std::mutex candado_ajustes_;
    std::timed_mutex candado_copias_;
    mutable std::shared_mutex m_exclusiones_;
    std::vector<std::string> exclusiones_;
    std::atomic<unsigned> nivel_{6};
    mutable std::shared_mutex m_carpetas_;
    std::vector<fs::path> carpetas_;
    std::once_flag llave_hecha_;
    std::string llave_;
};

}  // namespace savevyr
