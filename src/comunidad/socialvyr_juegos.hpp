#pragma once
// "En directo con tus juegos": live Twitch streams of the installed games among the most-watched
// categories and of the categories the user follows, composed at once from memory and files and
// completed by a background refresh that pushes the list as the event "socialvyr_juegos".
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comunidad/socialvyr_lista.hpp"
#include "comunidad/socialvyr_revisar.hpp"
#include "comunidad/socialvyr_sondeo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"

namespace biblioteca {
class Biblioteca;
}
namespace puente {
class Despachador;
}

namespace socialvyr {

namespace fs = std::filesystem;

inline constexpr auto kFrescura = std::chrono::seconds{900};
inline constexpr auto kVigencia = std::chrono::seconds{1801};
inline constexpr auto kAtrasoFallo = std::chrono::seconds{780};
inline constexpr std::size_t kPorPeticion = 15;
inline constexpr int kBusquedasPorRefresco = 5;
inline constexpr int kTrabajadores = 3;

// 1 to 12 ASCII digits: a Twitch category identifier.
bool es_id_numerico(std::string_view s);

struct Categoria {
    std::string id;
    std::string nombre;
    bool operator==(const Categoria&) const = default;
};
void to_json(Json& j, const Categoria& c);
void from_json(const Json& j, Categoria& c);

struct AjustesJuegos {
    std::vector<std::string> ocultos;
    std::vector<Categoria> categorias;
    std::vector<std::string> idiomas;
    std::map<std::string, std::vector<std::string>> por_juego;
    std::vector<std::string> extra;
    bool operator==(const AjustesJuegos&) const = default;
};
void to_json(Json& j, const AjustesJuegos& a);
void from_json(const Json& j, AjustesJuegos& a);

// What a page sent, bounded: a settings file is never grown without end by one call.
AjustesJuegos sanear(AjustesJuegos a);

struct JuegoDirectos {
    std::string juego;
    std::vector<Json> directos;
    std::optional<std::string> id;
    bool tuyo = false;
    bool oculto = false;
};

struct Peticion {
    std::vector<std::string> ids;
    std::vector<std::string> idiomas;
    bool operator==(const Peticion&) const = default;
};

struct ResultadoJuegos {
    std::vector<JuegoDirectos> juegos;
    AjustesJuegos ajustes;
    bool pendiente = false;
};
Json a_json(const ResultadoJuegos& r);

using Respuesta = std::map<std::string, std::vector<Json>>;

// The feature's shared state, owned by the application object.
struct Estado {
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;

    struct Instantanea {
        Json valor;
        nucleo::reloj::Mono::time_point guardada;
    };
    std::mutex candado_instantanea;
    std::optional<Instantanea> instantanea;

    struct Guardada {
        nucleo::reloj::Mono::time_point cuando;
        Respuesta mapa;
    };
    std::mutex candado_respuestas;
    std::map<std::string, Guardada> respuestas;

    std::atomic<std::uint64_t> generacion{0};

    // The followed channels' last poll instant and the Twitch batch request's limiter.
    Revision revision;
    Limitador limitador;
    Sondeo sondeo;
};

// Beyond this many cached answers the oldest goes first, even while still fresh.
inline constexpr std::size_t kMaxRespuestas = 256;

std::optional<fs::path> ruta_social();
AjustesJuegos leer_ajustes_juegos(const fs::path& carpeta);
// The caller holds the lock of juegos.json (cerrojo_juegos).
bool guardar_ajustes_juegos(const fs::path& carpeta, const AjustesJuegos& a);
std::mutex& cerrojo_juegos(const fs::path& carpeta);

// directos.json as JSON; null on any failure.
Json leer_instantanea(const fs::path& carpeta);
bool instantanea_vigente(const Json& instantanea);
std::vector<Json> filtrar_directos(const Json& valor);
std::string clave_peticion(const std::vector<std::string>& ids, const std::vector<std::string>& idiomas);

struct Composicion {
    std::vector<JuegoDirectos> juegos;
    std::vector<Peticion> pendientes;
};
Composicion componer_juegos(Estado& e, const Json& instantanea, const std::vector<std::string>& instalados,
                            const AjustesJuegos& a);
// Entries whose identifier the answer holds take its streams; nothing else moves.
void fundir(std::vector<JuegoDirectos>& juegos, const Respuesta& r);

// The list for the page, or none without a social folder. Starts the refresh when it is needed.
std::optional<ResultadoJuegos> calcular_juegos(const std::shared_ptr<Estado>& e);
void refrescar_juegos(Estado& e, std::uint64_t generacion, bool fresca, Json instantanea,
                      std::vector<std::string> instalados);

// The categories a search of the script finds; none when it could not be asked.
std::optional<std::vector<Categoria>> buscar_categorias(std::string_view texto);

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e);

}  // namespace socialvyr
