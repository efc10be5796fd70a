#pragma once
// The settings and the play history kept in step through the connected cloud: the cloud files
// and how their parts are read and joined, the offer of what the cloud holds with the user's
// three choices and the welcome's recovery, the history sync with its conditional writes, the
// three-way push of this PC's changes, and the background thread that runs them.
//
// Everything here that talks to the cloud blocks: call it from a worker thread or a blocking task.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "configuracion/copia.hpp"
#include "configuracion/estado_nube.hpp"
#include "configuracion/nube/capacidades.hpp"
#include "nube/estado.hpp"
#include "nucleo/json.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace puente {
class Despachador;
}

namespace configuracion {

// ---- cloud files and sections ---------------------------------------------------------------

inline constexpr std::uint64_t kMaxArchivoNube = 64ull * 1024 * 1024;

struct Apartado {
    std::string nombre;
    std::vector<std::string> nombres;  // files of the copy, or the sections interfaz / con_windows
};
// The eight sections, in the order the native side always works in.
const std::vector<Apartado>& tabla_apartados();

// "windows" / "linux" / the copy's own `sistema` text.
std::string sistema_de_copia(const Json& copia);
// This PC's system, as its copies name it.
std::string sistema_de_este_pc();
// The cloud file with the machine part of the PCs of one system ("configuracion-linux.json"):
// each system keeps its own, since one system's paths and start-up setting mean nothing on another.
std::string archivo_de_sistema(std::string_view sistema);
// A cloud settings file read: none when missing; "damaged" over 64 MiB or not JSON.
Resultado<std::optional<Json>> json_de_nube(const std::optional<std::string>& bytes,
                                            std::uint64_t tope = kMaxArchivoNube);
Resultado<std::optional<Json>> bajar_json_nube(nube::Estado& n, std::string_view nombre);

struct PartesNube {
    std::optional<Json> comun;
    std::optional<Json> sistema;
};
// `del_sistema` is the machine file of `este_sistema`, this PC's system.
PartesNube partes_de_nube(const std::optional<Json>& configuracion, const std::optional<Json>& del_sistema,
                          std::string_view este_sistema);
Json juntar_partes(const Json& comun, const Json& sistema);
bool copia_tiene_apartado(const Json& copia, const std::vector<std::string>& nombres);

// ---- play history ---------------------------------------------------------------------------

struct HistorialNube {
    Json mapa = Json::object();
    std::optional<std::string> version;
};
// The history map of historial.json's bytes; none when the file counts as damaged.
std::optional<Json> mapa_de_historial(std::string_view bytes);
Resultado<HistorialNube> bajar_historial_nube(nube::Estado& n);
// The wait after the k-th conflicting write (k from 1), from a random 16-bit number.
std::chrono::milliseconds espera_conflicto(int k, std::uint16_t r);
// `n`: the application's cloud state, whose settings-sync memory this pass reads and updates.
Resultado<void> sincronizar_nube(nube::Estado& n, bool forzar, horas::Horas* horas, personajes::Almacen* personajes,
                                 PartidasAimvyr* aimvyr = nullptr);

// ---- the push -------------------------------------------------------------------------------

// Three-way merge of this PC's changes (local against base) into the cloud's value `destino`.
void juntar_cambios(Json& destino, const Json& base, const Json& local, const std::vector<std::string>& camino);
// Pushes the parts of `copia` that changed since their bases; every problem is logged. False,
// with nothing sent, while a choice of what to bring from the cloud is pending.
bool sincronizar_con_nube(nube::Estado& n, Estado& general, Json copia);

// ---- the offer, the choices and the recovery -------------------------------------------------

struct OfertaNube {
    std::string equipo;
    std::string sistema;
    std::uint64_t fecha = 0;
    bool mismo_sistema = false;
    std::vector<std::string> apartados;
    std::optional<std::pair<std::string, std::string>> otra_grafica;
};
void to_json(Json& j, const OfertaNube& o);

// What the choices and the recovery need besides the cloud.
struct ServiciosNube {
    Servicios aplicar;  // applying a copy (the play-time state, the graphics area, the readers, general.json)
    std::shared_ptr<GraficaDelEquipo> grafica;
    // The application's cloud state: configuracion_nube.json's memory and lock, the sync memory.
    std::shared_ptr<nube::Estado> nube;
};

// The caller holds bloqueo_nube(*s.nube->ajustes).
Resultado<std::optional<Aplicada>> elegir_nube(const ServiciosNube& s, std::string_view opcion,
                                               const std::optional<std::vector<std::string>>& apartados);
// Both take bloqueo_nube(*s.nube->ajustes) themselves.
Resultado<std::optional<OfertaNube>> pendiente_nube(const ServiciosNube& s);
Resultado<std::optional<Aplicada>> recuperar_de_nube(const ServiciosNube& s);

// ---- the thread -----------------------------------------------------------------------------

// What one process of the thread remembers between passes.
struct MemoriaHilo {
    std::int64_t ultima_anotacion = 0;
    std::optional<Json> ultima_copia;
};
// One pass (the lock taken inside).
void pasada_sincronizar(const ServiciosNube& s, GraficosCompartidos& graficos, MemoriaHilo& memoria,
                        std::stop_token parada = {});
// The thread's body: 20 s, then a pass every 120 s after the previous one ends, until stopped.
void hilo_sincronizar(std::stop_token parada, const ServiciosNube& s, GraficosCompartidos& graficos);

// ---- the area -------------------------------------------------------------------------------

struct VecinosNube {
    ServiciosNube servicios;
    std::shared_ptr<GraficosCompartidos> graficos;
};
// Registers configuracion_pendiente, configuracion_elegir and configuracion_recuperar; every
// neighbour is required. The returned object runs the thread's body.
class SincronizacionNube {
public:
    explicit SincronizacionNube(VecinosNube v) : v_(std::move(v)) {}
    void hilo(std::stop_token parada) { hilo_sincronizar(parada, v_.servicios, *v_.graficos); }

private:
    VecinosNube v_;
};
std::shared_ptr<SincronizacionNube> conectar_nube(puente::Despachador& d, puente::Conexiones& c, VecinosNube v);

}  // namespace configuracion
