#pragma once
// What the launchers are downloading right now, for the badges of the library: Steam from its
// app manifests, its download log and the client's byte counters; Epic from its pending installs
// and their staging folder; Ankama from its release files. Speeds and stalls can only be told
// from one call to the next, so the estimators keep their samples in one object the application
// owns and every call goes through it.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"

namespace puente {
class Despachador;
}

namespace tiendas::steam {

namespace fs = std::filesystem;

struct EstadoActualizacion {
    std::string estado;  // "actualizando", "instalando", "pausa" or "pendiente"
    std::optional<float> porcentaje;
    std::optional<double> velocidad;  // bytes per second
    std::optional<std::uint64_t> restante;  // seconds
};

// Library id → state; only games with something under way or waiting.
using EstadosActualizacion = std::map<std::string, EstadoActualizacion>;

// The sensor service's answer about network bytes per process: `recibido` in the order asked,
// null where it has no value.
struct RespuestaRed {
    bool ok = false;
    std::vector<std::optional<std::uint64_t>> recibido;
    std::string error;
};
// Asks the service about those processes (an empty list is a valid request); nothing when it
// does not answer.
using PedirRed = std::function<std::optional<RespuestaRed>(const std::vector<plataforma::Pid>&)>;

using Instante = nucleo::reloj::Mono::time_point;

// The stall watch of a download: the last time its bytes moved by a real amount.
struct Parada {
    Instante cuando{};
    double bytes = 0;
};
// True when the download has not moved 1 MiB for 15 seconds; a move (or a step back) restarts
// the watch.
bool estancado(Parada& p, double estimado, Instante ahora);

struct TasaRed {
    bool valida = false;
    double bytes_segundo = 0;
};

class Actualizaciones {
public:
    explicit Actualizaciones(PedirRed pedir_red = {});
    ~Actualizaciones();
    Actualizaciones(const Actualizaciones&) = delete;
    Actualizaciones& operator=(const Actualizaciones&) = delete;

    EstadosActualizacion estados();
    // Download rate of the processes of one launcher program run by this user, from the sensor
    // service; `tienda` keeps each launcher's samples apart.
    TasaRed medir_red(std::string_view tienda, std::string_view archivo);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

EstadosActualizacion estados_actualizacion(Actualizaciones& a);

// The last `n` bytes of the client's logs/content_log.txt as text; nothing without the client or
// the file.
std::optional<std::string> cola_content_log(std::uint64_t n);

// Every file below a folder; linked folders count by their own size and are not entered.
std::uint64_t tamano_carpeta(const fs::path& carpeta);

// ---- readers of the launchers' files, on their text

// One app manifest's download figures; nothing when it is not an app's manifest.
struct ManifiestoDescarga {
    std::string appid;
    std::uint32_t flags = 0;
    double a_descargar = 0, descargado = 0, a_preparar = 0, preparado = 0;
    bool terminado_con_error = false;
};
std::optional<ManifiestoDescarga> leer_manifiesto_descarga(std::string_view texto);
// The state a manifest alone gives; nothing when nothing is under way or waiting.
std::optional<EstadoActualizacion> estado_de_manifiesto(const ManifiestoDescarga& m);
// Whether the client is downloading or applying it (and not paused, nor finished with an error).
bool actualizando(const ManifiestoDescarga& m);

// A local date and time "2024-05-01 10:00:00" as seconds of a clock without time zone (only
// differences between two of them mean anything).
std::optional<std::int64_t> segundos_locales(std::string_view texto);
// The local time now in the same form.
std::int64_t ahora_local();

// The download log's last rate line: its rate in bytes per second and how many seconds before
// `ahora` it was written.
struct TasaLog {
    double bytes_segundo = 0;
    std::int64_t antiguedad = 0;
};
std::optional<TasaLog> tasa_del_log(std::string_view cola, std::int64_t ahora);

// Where an app's update stood when the client started it: the bytes already there and the
// seconds since (both 0 when the log does not say, or says it finished since).
struct InicioLog {
    double bytes = 0;
    std::int64_t segundos = 0;
};
InicioLog inicio_del_log(std::string_view cola, std::string_view appid, std::int64_t ahora);

// One Epic pending-install manifest; nothing without its AppName and install folder.
struct PendienteEpic {
    std::string app;
    std::string ubicacion;  // as the launcher wrote it
    bool instalando = false;
    std::optional<double> total;
};
std::optional<PendienteEpic> leer_pendiente_epic(std::string_view texto);

// ---- the command

// The states as the page takes them: id → [estado, porcentaje, velocidad, restante], nulls where
// a number is missing or not finite.
Json estados_json(const EstadosActualizacion& e);
void registrar_comandos(puente::Despachador& d, std::shared_ptr<Actualizaciones> a);

}  // namespace tiendas::steam
