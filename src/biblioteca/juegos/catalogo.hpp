#pragma once
// The game catalogue: from time to time, records of the library's games that the local rules
// database does not know yet (or knows without a main executable or save paths) go to the
// contribution service, each game once. Paths leave this machine only as templates with the
// rules database's placeholders, so no record carries the user's folder or name.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "tiendas/appinfo.hpp"

namespace nucleo {
class Hilo;
}
namespace biblioteca {
struct Estado;
}
namespace tiendas {
struct Estado;
}

namespace catalogo {

namespace fs = std::filesystem;

inline constexpr const char* kArchivoEstado = "catalogo.json";
inline constexpr std::uint32_t kFormato = 2;
inline constexpr std::uint64_t kIntervalo = 432000;    // five days
inline constexpr std::uint64_t kTrasFallo = 428400;    // an unforced run may try again one hour later
inline constexpr std::size_t kPorLote = 250;
inline constexpr std::size_t kLotesPorPasada = 8;

// catalogo.json.
struct Estado {
    std::vector<std::string> enviados;  // keys already sent, in sending order
    std::uint64_t ultimo = 0;           // UTC seconds of the last run that reached the sending step
    std::uint32_t formato = 0;
    bool operator==(const Estado&) const = default;
};
void to_json(Json& j, const Estado& e);
void from_json(const Json& j, Estado& e);

std::optional<fs::path> ruta_estado();
// The common reader: defaults when missing, unreadable (remembered for the next write) or damaged
// (set aside).
Estado leer_estado();
void guardar_estado(const Estado& e);

// ---- records ---------------------------------------------------------------------------------

struct Registro {
    std::string clave;  // "<store>:<store id>"
    Json objeto;
};

struct AppCatalogo {
    std::string carpeta;             // "installdir"
    std::vector<std::string> exes;   // launch executables in appinfo order
};

// What one run gathers once from the stores and this machine.
struct DatosTiendas {
    std::optional<fs::path> carpeta_steam;
    std::unordered_map<std::string, AppCatalogo> steam;  // app id in decimal
    std::shared_ptr<const tiendas::TablaApps> tabla_steam;  // Steam's app cache, when there is one
    std::unordered_map<std::string, std::string> epic;   // Epic app name → cloud-save template
    std::unordered_set<std::string> vistos;              // keys produced in this run
    savevyr::bd::TablaMarcadores marcadores;              // this machine's roots, for templates
};
// Read through the stores' state, whose caches the library scan shares.
DatosTiendas datos_tiendas(tiendas::Estado& tiendas);

std::optional<Registro> registro_juego(const biblioteca::Juego& juego, DatosTiendas& datos);
// One community record of an emulated game.
Registro registro_emulado(const Json& comunidad);

std::optional<std::string> limpiar_plantilla(std::string_view texto);
std::vector<tiendas::ReglaNube> info_steam(const DatosTiendas& datos, std::uint32_t appid);

// A folder or program of this machine as it may leave it: a template of its root ("<home>/...",
// "<base>/..."), else the anonymiser's form; never the user's folder or name.
std::string ruta_para_enviar(const savevyr::bd::TablaMarcadores& marcadores, std::string_view ruta,
                             std::string_view carpeta_juego);

// ---- the run ---------------------------------------------------------------------------------

// The rules database's view of the games, loaded once per run.
struct Consultas {
    std::unordered_map<std::string, std::string> tiendas;  // "<store>:<id>" → game id
    std::unordered_set<std::string> con_exe;                // game ids with a main-executable hint
    std::unordered_set<std::string> con_rutas;              // game ids with save paths
};
Consultas consultas_bd(const std::optional<fs::path>& carpeta_datos);

bool es_novedad(const Registro& r, const std::unordered_set<std::string>& enviados, const Consultas& c);

// One batch as the contribution service takes it.
Json sobre(const std::vector<Registro>& registros, std::size_t desde, std::size_t cuantos, const std::string& version);

struct Servidor {
    std::string url;
};
// POSTs the envelope to the service; its answer {"ok": true} is success, {"error": text} a failure.
nucleo::Resultado<void> enviar_por_http(const Servidor& s, const Json& sobre);

// What the catalogue works on and needs of other areas (capacidades.hpp); every entry is required.
struct Vecinos {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<biblioteca::Estado> estado;  // the games running now
    std::shared_ptr<Consentimiento> consentimiento;
    std::shared_ptr<RutasCompartidas> rutas;
    std::shared_ptr<savevyr::PruebaEnCurso> prueba;
    std::shared_ptr<ServidorContribuciones> servidor;
    std::shared_ptr<Emulados> emulados;
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<Equipo> equipo;
    std::shared_ptr<Contribuciones> contribuciones;
    std::shared_ptr<tiendas::Estado> tiendas;
    std::string version;
};

class Catalogo : public std::enable_shared_from_this<Catalogo> {
public:
    // Every neighbour is required (std::logic_error otherwise).
    explicit Catalogo(Vecinos v);

    // Schedules one run after a random wait of 10 to 120 minutes. While a run waits, another
    // request starts nothing; a forced one makes the waiting run forced.
    void programar(bool forzar);
    // The run itself (the wait included); false when stopped during a wait.
    void enviar(std::stop_token parada, bool forzar);
    void tras_buscar_novedades(const std::vector<biblioteca::Juego>& juegos);

private:
    bool trabajar(std::stop_token parada, bool forzar);
    Vecinos v_;
    std::atomic<bool> pendiente_{false};
    std::atomic<bool> forzado_{false};
    std::mutex guardia_;
};

// Notes what the catalogue receives and builds it.
std::shared_ptr<Catalogo> conectar(puente::Conexiones& c, Vecinos v);

}  // namespace catalogo
