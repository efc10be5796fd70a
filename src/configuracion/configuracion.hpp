#pragma once
// General settings (general.json) and the front end's general commands: interface settings,
// start with the system, hotkeys, power, luck box, links, damaged files, cameras.
//
// general.json is read once per application into its cache behind one lock (Estado::general);
// from then on the cache is the authoritative copy and every change rewrites the whole file while
// holding that lock.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "configuracion/capacidades.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace puente {
class Despachador;
}
namespace horas {
struct Horas;
}
namespace personajes {
struct Almacen;
}
namespace supabase {
struct Estado;
}

namespace configuracion {

namespace fs = std::filesystem;
using nucleo::Resultado;

// The free name under which a data file is set aside ("dañado" or "sinleer").
using nucleo::ruta_apartada;

// ---- general.json ------------------------------------------------------------------------

struct Ajustes {
    bool bandeja = true;
    bool bienvenida = false;
    bool potato_al_iniciar = false;
    bool potato_plus = false;
    bool discord = true;
    bool potato_al_jugar = false;
    bool cerrar_ventana_al_jugar = true;
    bool cerrar_chat_al_jugar = true;
    bool reconectar_chat = false;
    std::optional<std::string> idioma;
    std::vector<std::string> plus_extras;
    bool plus_extras_elegido = false;
    bool plus_al_jugar = false;
    bool actualizar_solo = true;
};
void to_json(Json& j, const Ajustes& a);
void from_json(const Json& j, Ajustes& a);  // strict: a wrong type or a long array throws

// The data folder joined with "general.json"; nothing when the folder cannot be resolved.
std::optional<fs::path> ruta_general();

// Reads general.json under the common load rules. Never fails: every failure gives the defaults.
Ajustes leer_ajustes(const fs::path& ruta);

// The cache: empty until the first reader or writer fills it, never reloaded afterwards. Each
// application's settings state holds its own (Estado::general).
using Cache = nucleo::Cerrojo<std::optional<Ajustes>>;
struct Estado;
Cache::Guardia bloquear_general(Estado& e);
// The cached record of a held lock, filled from disk first when empty.
Ajustes& cargado(Cache::Guardia& g);

// A copy of the cached record.
Ajustes leer_general(Estado& e);

// Writes the whole record to general.json (two-space layout).
[[nodiscard]] Resultado<void> guardar_ajustes(const Ajustes& a);

// The calling order of every change: lock, fill, change, write while holding the lock.
// The cached change stands even when the write fails; the result is the write's outcome.
[[nodiscard]] Resultado<void> cambiar_general(Estado& e, const std::function<void(Ajustes&)>& cambio);

// The six features that may keep working in POTATO MODE+, in their fixed order.
const std::vector<std::string>& extras_conocidos();
// The stored list when not empty or when the user chose it; all six otherwise.
std::vector<std::string> extras_efectivos(const Ajustes& a);
// The same list as the set-up routine and the watcher use it.
std::vector<std::string> vigilancias(const Ajustes& a);

// ---- start with the system -----------------------------------------------------------------

// Whether the application is registered to start with the system now. False on any failure.
bool con_windows();
bool tarea_inicio_activa();
// Stores `bandeja`, then registers or unregisters the start-up entry.
Resultado<void> poner_con_windows(Estado& e, bool bandeja, bool con_windows);

// ---- general commands ---------------------------------------------------------------------

// The general state the front end reads: the stored settings with the effective extras list and
// whether the start-up entry is in place. Its JSON leaves out what only the file keeps (`idioma`,
// `plus_extras_elegido`) and puts `con_windows` right after `bandeja`.
struct EstadoGeneral {
    Ajustes ajustes;
    bool con_windows = false;
};
void to_json(Json& j, const EstadoGeneral& e);

EstadoGeneral estado_general(Estado& e);
// Each change below stands in memory even when general.json cannot be written; the result is
// the write's outcome.
Resultado<void> general_cambiar(Estado& e, bool bandeja, bool con_windows);
struct Vecinos;
Resultado<void> discord_cambiar(const Vecinos& v, bool activo);
Resultado<void> potato_al_iniciar(Estado& e, bool activo, std::optional<bool> plus);
Resultado<void> potato_al_jugar(Estado& e, bool cerrar_ventana, bool cerrar_chat, std::optional<bool> plus,
                                std::optional<bool> reconectar);
Resultado<void> potato_plus_extras(Estado& e, const std::vector<std::string>& extras);
Resultado<void> idioma_cambiar(const Vecinos& v, std::string_view idioma);
Resultado<void> actualizacion_auto(Estado& e, bool si);
// With `contribuir`, the library's games go to one forced contribution pass on its own thread.
Resultado<void> bienvenida_terminar(const Vecinos& v, bool con_windows, bool contribuir);
// Writes the front end's interface settings to interfaz.json as given (compact).
[[nodiscard]] Resultado<void> guardar_interfaz(const Json& ajustes);

// ---- services of neighbouring areas -------------------------------------------------------

// A native file dialog as the settings backup asks for it.
struct Dialogo {
    bool guardar = false;
    std::string titulo;
    std::string nombre;                    // proposed file name
    std::string filtro;                    // filter name
    std::vector<std::string> extensiones;  // without the dot
};

// What these commands need of other areas (capacidades.hpp) and the state they work on. The
// application object hands it over with conectar; every entry is required.
struct Estado;
struct Vecinos {
    std::shared_ptr<Estado> estado;                      // this area's own state
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;  // the library state
    std::shared_ptr<horas::Horas> horas;                 // the managed play-time state
    std::shared_ptr<Shell> shell;
    std::shared_ptr<Presencia> presencia;
    std::shared_ptr<Contribucion> contribucion;
    std::shared_ptr<CopiasEnMarcha> copias;
    std::shared_ptr<Estres> estres;
    std::shared_ptr<EntrarPotato> potato;
    std::shared_ptr<Descubiertos> descubiertos;
    std::shared_ptr<Graficos> graficos;
    std::shared_ptr<LectoresDatos> lectores;
    // The characters' store; without one an imported history leaves the characters out.
    std::shared_ptr<personajes::Almacen> personajes;
    // The backend client's state: the sending switch (contribuir.json) and the remote notice.
    std::shared_ptr<supabase::Estado> supabase;
    std::shared_ptr<PartidasAimvyr> aimvyr;  // the aim trainer's run list
};

// The settings backup: the user picks a file, the copy is written to it or read from it and
// applied. Null when the dialog is cancelled; the written path, or the applied copy's record.
Resultado<Json> exportar_copia(const Vecinos& v);
Resultado<Json> importar_copia(const Vecinos& v);

// ---- hotkeys of the overlays ----------------------------------------------------------------

struct Atajo {
    std::uint32_t mods = 0;   // 1 Alt, 2 Ctrl, 4 Shift
    std::uint32_t tecla = 0;  // virtual-key code
    bool operator==(const Atajo&) const = default;
};
void to_json(Json& j, const Atajo& a);
void from_json(const Json& j, Atajo& a);  // object {mods, tecla} or [mods, tecla]; both required

struct Atajos {
    Atajo hud{3, 72};
    Atajo mirilla{3, 88};
};
void to_json(Json& j, const Atajos& a);

enum class CualAtajo { hud = 0, mirilla = 1 };
std::optional<CualAtajo> cual_atajo(std::string_view texto);
Atajo atajo_por_defecto(CualAtajo cual);
bool atajo_valido(const Atajo& a);
// "Ctrl", "Alt", the translated "Mayús", then the key, joined by "+".
std::string texto_atajo(const Atajo& a);

// Registration state per hotkey, shared with the overlays' threads: 0 not tried, 1 accepted, 2 refused.
enum class Registro : std::uint8_t { sin_intentar = 0, aceptado = 1, rechazado = 2 };

// The settings area's state: one per application object, which owns it and hands it to the
// settings commands, the overlays' shortcut keeper, the fault report and every reader of
// general.json. Two applications in one process never share any of it.
struct Estado {
    // general.json as this application read it first and changed it since (see Cache).
    Cache general;
    // The shortcut pair as atajos.json last gave it (none until first read).
    nucleo::Cerrojo<std::optional<Atajos>> atajos;
    // How each shortcut's registration went (Registro), and how many times they changed.
    std::array<std::atomic<std::uint8_t>, 2> registro_atajos{};
    std::atomic<std::uint32_t> cambios_atajos{0};
    // The overlays' threads sleep until told; a change's caller sleeps until the registration.
    std::mutex m_atajos;
    std::condition_variable_any cv_atajos;
    std::uint32_t senal_atajos = 0;  // under m_atajos
    // The screen the front end shows now, for the fault report.
    nucleo::Cerrojo<std::string> pantalla;
};

void marcar_registro_atajo(Estado& e, CualAtajo cual, Registro r);
std::uint32_t contador_cambios_atajos(Estado& e);
// Wakes the overlays' threads: the shortcuts changed (cambiar_atajo does it) or an overlay's use did.
void avisar_atajos(Estado& e);
std::uint32_t senal_atajos(Estado& e);
// Blocks until the signal moves past `vista` or a stop is requested; the signal as it is then.
std::uint32_t esperar_senal_atajos(Estado& e, std::stop_token parada, std::uint32_t vista);

std::optional<fs::path> ruta_atajos();
// The cached pair; read once from atajos.json (defaults when unreadable, damaged or invalid).
Atajos leer_atajos(Estado& e);
// {hud, mirilla}, each {atajo, texto, funciona}.
Json estado_atajos(Estado& e);
// Validates, stores, asks the overlays' threads to register again and waits for them (≤ 1.5 s).
// The new pair holds in memory even when atajos.json cannot be written; that failure is the answer.
Resultado<Json> cambiar_atajo(Estado& e, CualAtajo cual, std::optional<Atajo> atajo);

// ---- power ---------------------------------------------------------------------------------

bool puede_suspender();
bool puede_hibernar();
bool copias_en_marcha(const Vecinos& v);
Resultado<void> sistema_energia_accion(const Vecinos& v, std::string_view accion);

// ---- luck box -----------------------------------------------------------------------------

// The value of caja_suerte.json / caja_memoria.json, or null for a missing, unreadable or damaged file.
Json caja_leer(std::string_view archivo);
[[nodiscard]] Resultado<void> caja_guardar(std::string_view archivo, const Json& valor);
inline constexpr const char* kCajaDia = "caja_suerte.json";
inline constexpr const char* kCajaMemoria = "caja_memoria.json";

// ---- other general commands --------------------------------------------------------------

Resultado<void> abrir_datos();
// The allowed address prefixes, in the order they are tried.
const std::vector<std::string>& prefijos_web();
bool web_permitida(std::string_view url);
Resultado<void> abrir_web(std::string_view url);
// Names set aside as damaged since the last call, sorted, without repeats.
std::vector<std::string> datos_danados();
void fallo_pantalla(Estado& e, std::string_view pantalla);
// The screen name for the fault report; nothing when its lock is busy or unusable (never waits).
std::optional<std::string> pantalla_actual(Estado& e);
// {texto, color} of the remote notice for a language, or null.
Json aviso_remoto(supabase::Estado& remoto, std::string_view idioma);

// ---- cameras ------------------------------------------------------------------------------

// [{id, nombre}] of the video capture devices, in the platform's order; [] when listing fails.
Json camaras();

// ---- commands -----------------------------------------------------------------------------

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const Vecinos> vecinos);
// Notes what the commands receive and registers them.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos vecinos);

}  // namespace configuracion
