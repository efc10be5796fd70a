#pragma once
// Battery levels of the peripherals the machine can see (controllers, headsets, mice, keyboards)
// and of the paired phone. Reading a device can take seconds, so readings run on their own
// tasks and fill two caches; `baterias` only combines what the caches hold.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"

namespace plataforma {
struct FuenteAlimentacion;
struct DispositivoBluetooth;
}  // namespace plataforma

namespace bateria {

struct Bateria {
    std::string id;      // origin prefix, ':' and the lower-cased name
    std::string tipo;    // "mando", "cascos", "raton", "teclado", "movil" or "otro"
    std::string nombre;
    std::optional<std::string> aviso;
    std::optional<std::uint8_t> nivel;
    bool cargando = false;
    std::optional<bool> micro;
    bool operator==(const Bateria&) const = default;
};
// Keys id, tipo, nombre, nivel, cargando, micro, aviso.
void to_json(Json& j, const Bateria& b);

std::string id_bateria(std::string_view prefijo, std::string_view nombre);
std::optional<std::string> tipo_por_nombre(std::string_view nombre);
// The origin's rank when duplicates are dropped: lower wins; vendor protocols are 0.
int rango_origen(std::string_view id);

// One full reading of a family of sources. Runs on a refresh task, never on a caller's thread.
class Lector {
public:
    virtual ~Lector() = default;
    virtual std::vector<Bateria> leer() = 0;
};

using Instante = nucleo::reloj::Mono::time_point;

class CacheLecturas : public std::enable_shared_from_this<CacheLecturas> {
public:
    CacheLecturas(std::shared_ptr<Lector> lector, std::chrono::milliseconds intervalo, std::chrono::milliseconds gracia);
    // A copy of the entries, starting a refresh when one is due; never waits for it.
    std::vector<Bateria> leer_cache();
    // A refresh's result; that of an abandoned refresh is discarded.
    void guardar_lectura(std::uint64_t generacion, std::vector<Bateria> lista);

private:
    void empezar(std::unique_lock<std::mutex>& g);

    std::mutex m_;
    std::vector<std::pair<Bateria, Instante>> entradas_;
    std::optional<Instante> actualizado_;
    std::uint64_t generacion_ = 0;
    std::optional<Instante> inicio_refresco_;
    int abandonados_ = 0;
    std::shared_ptr<Lector> lector_;
    std::chrono::milliseconds intervalo_, gracia_;
};

// A refresh running this long is given up as stuck when the next call comes.
inline constexpr std::chrono::seconds kRefrescoAtascado{120};

// What a phone last reported of itself and of its gamepad accessory: (percent, charging).
struct EstadoMovil {
    std::string nombre;
    Instante ultimo{};
    std::optional<std::pair<std::uint8_t, bool>> bateria;
    std::optional<std::pair<std::uint8_t, bool>> mando;
};
// One application's readings: the two caches, the phones' reports, the lines its logs already
// hold and the fast reading's headsets. Made by crear_estado; the readings it starts end with it.
struct Estado;
std::shared_ptr<Estado> crear_estado();

// The phone remote stores each report here; entries older than 10 s are dropped on reading.
void anotar_movil(Estado& s, const std::string& clave, EstadoMovil e);
void quitar_movil(Estado& s, const std::string& clave);

// The combined list: fast entries, then slow ones, without repeats, sources of higher precedence
// first, placeholder headsets dropped, then the phones; sorted by id.
std::vector<Bateria> combinar(const std::vector<Bateria>& rapidas, const std::vector<Bateria>& lentas,
                              std::map<std::string, EstadoMovil>& moviles, Instante ahora);
// The list now, from the application's caches; returns at once.
std::vector<Bateria> baterias(Estado& s);

// ---- the readers' logs ------------------------------------------------------------------------

// In the order `bateria_registro` joins them.
inline constexpr const char* kRegistros[] = {"VornelleKestrun-arctis.txt", "VornelleKestrun-8bitdo.txt",
                                             "VornelleKestrun-mandos.txt", "VornelleKestrun-razer.txt",
                                             "VornelleKestrun-compx.txt"};
// No new line goes into a log longer than this.
inline constexpr std::uintmax_t kMaximoRegistro = 65536;

// The user's private folder for the logs: XDG_RUNTIME_DIR when it is the user's own and closed to
// others, else "registros" in the data folder, made 0700. None when neither can be had.
std::optional<std::filesystem::path> carpeta_registros();
// The lines the logs got in this run, so that each goes in once.
struct Registros {
    std::mutex m;
    std::set<std::string> escritas;
};
// Appends the lines not written before in this run, each after the local time.
void anotar_registro(Registros& r, std::string_view archivo, const std::vector<std::string>& lineas);
// "== ", the name, a line feed and the content; none when missing, unreadable or blank.
std::optional<std::string> leer_registro(std::string_view archivo);
// Every log's section, joined with a line feed; empty when there is none.
std::string texto_registros();

// ---- the Linux sources --------------------------------------------------------------------------

// Peripheral batteries the kernel publishes (scope "Device").
std::vector<Bateria> de_alimentacion(const std::vector<plataforma::FuenteAlimentacion>& fuentes);
// Connected Bluetooth devices that report a battery.
std::vector<Bateria> de_bluetooth(const std::vector<plataforma::DispositivoBluetooth>& dispositivos);
// The headsets among the present sound devices (device records), each an entry without a level
// until a reader of its maker gives one.
std::vector<Bateria> cascos_sin_lectura(const std::vector<Json>& filas);
// The notice of such an entry.
inline constexpr const char* kAvisoCascoSinLectura = "Batería aún no compatible (la añadiré más adelante).";
std::vector<Bateria> leer_lentas(Registros& r);

}  // namespace bateria
