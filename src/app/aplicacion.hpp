#pragma once
// The application object: it owns every piece of shared state (the running state of nucleo's
// context: task runtime, events, network, backend session, file caches; the shell, the
// dispatcher, the library, play time, the background threads, the clip server) and makes every
// connection between areas. Two of them with separate data folders run side by side. `main` and the tests build it with the same function, so a test that starts the
// application exercises exactly the wiring the program uses.
//
// Areas never reach each other through process-wide hooks: each area declares the capabilities it
// needs of others, and this object hands each one over when it calls the area's `conectar`. An
// area not built yet answers through its one stand-in (sin_construir.hpp); every connection is
// noted in `conexiones()`.
//
// The bridge half (start scripts, routing page messages to the dispatcher and to window
// operations, serving the embedded front end, forwarding events, remembered placements) lives
// here too: both shells serve this object.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/actualizar.hpp"
#include "app/contribucion.hpp"
#include "hud/atajos_globales.hpp"
#include "app/bandeja.hpp"
#include "app/comandos_shell.hpp"
#include "app/esquemas.hpp"
#include "app/configuracion_shell.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "app/sin_construir.hpp"
#include "fichas/capacidades.hpp"
#include "app/shell.hpp"
#include "app/ventana_principal.hpp"
#include "emuvyr/partidas/conectar.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/resultado.hpp"
#include "puente/conexiones.hpp"

namespace informe {
class InformeDeSesiones;
}
namespace bench {
class Estado;
namespace adaptadores {
class PruebaEnCurso;
}
}  // namespace bench
namespace hw {
class Maquina;
struct Vecinos;
struct Estado;
}  // namespace hw
namespace socialvyr {
struct Estado;
}
namespace tiendas {
struct Estado;
}
namespace fichas {
struct Estado;
}
namespace biblioteca {
class Biblioteca;
struct Estado;
}
namespace horas {
struct Horas;
}
namespace contribuir {
struct Vecinos;
}
namespace emuvyr {
struct Estado;
struct Vecinos;
namespace adaptadores {
class JuegosEmulados;
}
}  // namespace emuvyr
namespace savevyr {
class Estado;
class ListaGrandes;
struct Respaldos;
struct VecinosJuego;
}
namespace perfiles_sesion {
class Perfiles;
}
namespace fps {
class Capturas;
namespace adaptadores {
class TablaDeLaCaptura;
}
}
namespace sesiones {
struct Estado;
class JuegosEnMarcha;
class Vigilante;
}
namespace replay {
struct Grabador;
}
namespace replay::clips_local {
class Servidor;
}
namespace savevyr::bd_vornelle {
struct Vecinos;
struct Tablas;
}
namespace savevyr::bd {
class Contexto;
}
namespace catalogo {
class Catalogo;
}
namespace savevyr::observar {
class Aprendizaje;
struct RegistroDescubiertos;
class VigilanteJuegos;
}
namespace app::adaptadores {
class HilosDeLaAplicacion;
class GrabadorDeLaAplicacion;
class PresenciaDeLaAplicacion;
}
namespace discord {
class Presencia;
}
namespace chats {
class Chats;
}
namespace configuracion {
class SincronizacionNube;
struct Estado;
}
namespace nube {
class Nube;
struct Estado;
}
namespace personajes {
class Escaneo;
}

namespace conector {
class Vigia;
}
namespace aimvyr {
struct Estado;
class PartidasDelEstado;
}
namespace mirilla {
struct Area;
}
namespace hud {
struct Area;
}
namespace hud::adaptadores {
class DespertarSuperposiciones;
}
namespace hw::adaptadores {
class LecturaEnVivo;
}
namespace movil {
struct Estado;
}
namespace tvvyr {
struct Estado;
}
namespace tvvyr::web {
struct Estado;
}
namespace supabase {
struct Estado;
}

namespace graficos {
struct Estado;
}
namespace red {
struct Estado;
}
namespace bateria {
struct Estado;
}
namespace lootvyr {
class EstadoFeed;
struct Refresco;
}
namespace shopvyr {
class Estado;
}
namespace potato {
struct Estado;
class Modo;
class Capacidades;
}  // namespace potato

namespace app {
namespace adaptadores {
class PotatoDeLaAplicacion;
class JuegoParaHud;
}

// What other areas lend the shell's own parts, each connected by the application object, a
// stand-in answering for an area not built yet. (The TV entries of the tray are the tray's own:
// bandeja().tv.)
struct Vecindario {
    std::shared_ptr<ventana::Potato> potato;
    std::shared_ptr<ventana::ChatsAlVolver> chats;
    std::shared_ptr<comandos_shell::Informe> informe;  // the report module's stand-in until it is built
    // A contribution pass started at once, so a changed sharing choice takes effect now.
    std::shared_ptr<biblioteca::Contribuir> contribuir;
    // The cache databases areas keep open (none today), closed before the caches are deleted.
    std::vector<std::shared_ptr<comandos_shell::BaseAbierta>> bases_abiertas;
    preparar::Pasos pasos;
};

class Aplicacion {
public:
    // What differs between the program and a test; everything else is built the same way.
    struct Opciones {
        bool tienda_ms = false;                    // a packaged (store) installation
        bool servidor_clips = true;                // clips from the loopback server
        std::shared_ptr<bandeja::Icono> icono;     // the shell's tray facility; none: no tray
        // The running state this application owns (runtime, events, network, session, caches).
        // None: a new one whose data folder is the environment's at construction.
        std::shared_ptr<nucleo::Contexto> contexto_nucleo;
        // The custom schemes' handlers of this application, already registered with the shell
        // (they come before any view exists). None: new ones, for the caller to register.
        std::shared_ptr<esquemas::Esquemas> esquemas;
        // How long a thread waits for the event loop to run what it posted there.
        std::chrono::milliseconds espera_hilo_principal{2000};
        bool buscar_actualizaciones = true;        // the updater's background checks (never in the store build)
        // A hardware record and a requirements comparison in place of their areas' (a fixture PC).
        std::shared_ptr<requisitos::Equipo> equipo;
        std::shared_ptr<comunidad::Comparacion> comparacion;
    };

    Aplicacion(std::shared_ptr<Shell> shell, ContextoShell contexto, Opciones opciones);
    ~Aplicacion();
    Aplicacion(const Aplicacion&) = delete;
    bool tienda_ms() const { return opciones_.tienda_ms; }
    Aplicacion& operator=(const Aplicacion&) = delete;

    Shell& shell() { return *shell_; }
    // What this application owns of the running state; set it (nucleo::Ambito) on a thread that
    // works for this application outside its own runtime, threads and dispatcher.
    const std::shared_ptr<nucleo::Contexto>& contexto_nucleo() const { return nucleo_; }
    puente::Despachador& despachador() { return *despachador_; }
    // This application's "imagenes" and "clips" providers and the handlers the shell calls.
    esquemas::Esquemas& esquemas() { return *esquemas_; }
    ContextoShell& contexto() { return contexto_; }
    hilos::Conjunto& hilos() { return hilos_; }
    hilos::Arrancadores& arrancadores() { return arrancadores_; }
    biblioteca::Biblioteca& biblioteca() { return *biblioteca_; }
    std::shared_ptr<biblioteca::Biblioteca> biblioteca_compartida() { return biblioteca_; }
    biblioteca::Estado& estado_biblioteca() { return *estado_biblioteca_; }
    horas::Horas& horas() { return *horas_; }
    savevyr::Estado& savevyr() { return *savevyr_; }
    // What every save-location source shares: the learned data and the caches of the costly
    // sources, for as long as the application lives.
    savevyr::bd::Contexto& contexto_bd() { return *contexto_bd_; }
    sesiones::Estado& sesiones() { return *sesiones_; }
    fps::Capturas& capturas_fps() { return *capturas_fps_; }
    // Pending large-save questions and the counts of save work in flight.
    savevyr::Respaldos& respaldos() { return *respaldos_; }
    // The save watcher's session learning and background sampler.
    savevyr::observar::Aprendizaje& aprendizaje() { return *aprendizaje_; }
    Vecindario& vecindario() { return vecindario_; }
    // Whether a library game runs now, as the session watcher saw it last.
    savevyr::JuegoAbierto& juego_abierto();
    // Every capability each area received at start-up, and who answers it.
    const puente::Conexiones& conexiones() const { return conexiones_; }
    bandeja::Estado& bandeja() { return bandeja_; }
    chats::Chats& chats() { return *chats_; }
    // The cloud area: its accounts' sessions and details.
    nube::Nube& nube() { return *nube_; }
    // The benchmark area: its cancel and in-progress flags and the measurements that stop on them.
    bench::Estado& bench() { return *bench_; }
    // The hardware area: the cached profile, the refresh's lock, the connector watch's memory.
    hw::Estado& hw() { return *hw_; }
    // The emulator area: its settings, searches, sessions, detections, identifiers and names.
    emuvyr::Estado& emuvyr() { return *emuvyr_; }
    // What the contributions were connected with: the records of a pass are made with it.
    const contribuir::Vecinos& contribuir() const { return *contribuir_; }

    // The HUD area: its running state (flags, preview, own frame rate, temperature warning).
    hud::Area& hud() { return *hud_; }
    mirilla::Area& mirilla() { return *mirilla_; }
    // The overlays sleep while nothing can be shown; the main window shown or hidden wakes them
    // while a preview waits for it.
    void despertar_superposiciones();
    aimvyr::Estado& aimvyr() { return *estado_aimvyr_; }
    aimvyr::PartidasDelEstado& partidas_aimvyr() { return *partidas_aimvyr_; }
    perfiles_sesion::Perfiles* perfiles_juego() { return perfiles_juego_.get(); }

    // The recorder area: its status, its order channel, the live stream's state and its threads.
    replay::Grabador& grabador() { return *estado_grabador_; }

    // The stores area: the scanners' caches, the Game Pass list and the disk page's measuring run.
    tiendas::Estado& tiendas() { return *tiendas_; }
    // The game info cards: the store cards, covers, images, characters and requirements caches.
    fichas::Estado& fichas() { return *fichas_; }

    // The cloud area's own flags and queues: the sign-in's cancel, the slot brings, the PC-limit
    // notice.
    nube::Estado& estado_nube() { return *estado_nube_; }

    // The settings area's own state: the shortcuts and their registration, the screen shown.
    configuracion::Estado& configuracion() { return *configuracion_; }

    // The backend client's state its commands carry (the language request in flight).
    supabase::Estado& supabase() { return *supabase_; }
    movil::Estado& movil() { return *movil_; }
    tvvyr::web::Estado& tv_web() { return *tv_web_; }

    // The graphics area's locks: a game's settings file, the presets file, the per-game profiles.
    graficos::Estado& estado_graficos() { return *estado_graficos_; }
    // The report of measured sessions, which the frame-rate capture hands what it measured.
    informe::InformeDeSesiones& informe_sesiones() { return *informe_; }
    // The network speed test's state: whether it runs, its stop request, its service.
    red::Estado& prueba_red() { return *prueba_red_; }
    // The peripherals' battery readings: their caches, the phones' reports, the logs' lines.
    bateria::Estado& baterias() { return *baterias_; }

    // Potato mode: its state, its interface process and its threads.
    potato::Modo& potato() { return *potato_; }

    // The windows' own marks (the web view's rest, the return from potato mode) and when the
    // set-up routine started.
    ventana::Marcas& marcas_ventana() { return marcas_ventana_; }
    preparar::Apertura& apertura() { return apertura_; }

    // The script every application view runs before its page; `etiqueta` is the view's label.
    // It does nothing in a document that is not one of the application's pages, so the clips
    // token and the flags never reach another origin.
    std::string guion_inicial(const std::optional<std::string>& vista, std::string_view etiqueta = {}) const;

    // A message of the "kestrun" handler ({cmd, args}); answered exactly once through
    // `contestar`, possibly from another thread.
    void atender(const OrigenMensaje& origen, const std::string& mensaje, puente::Contestar contestar);
    // A message of the "kestrun_ventana" handler ({op, args}).
    void atender_ventana(const OrigenMensaje& origen, const std::string& mensaje, puente::Contestar contestar);

    // A request of the application scheme, by path.
    RecursoServido servir(std::string_view ruta) const;
    // Whether an address is one of the application's own pages.
    static bool pagina_propia(std::string_view url);

    // Creates a window with its remembered placement ("opciones-chat" always opens at its default).
    nucleo::Resultado<void> crear_ventana(ConfigVentana c);

    // Remembered placements in ".window-state.json" of the data folder.
    std::optional<EstadoVentana> estado_recordado(std::string_view etiqueta) const;
    // Saves the placement of every window that remembers its own ("opciones-chat" never does).
    [[nodiscard]] nucleo::Resultado<void> guardar_estados();

    // Ends the application with an exit code: placements saved, the loop asked to end.
    void terminar(int codigo);
    // A new process of this program takes over ("--reinicio"); this one ends when it started.
    nucleo::Resultado<void> reiniciar();

    // The one shutdown order: new calls refused, network transfers cancelled, threads and the
    // task runtime stopped and joined, placements saved (on the event-loop thread), events no
    // longer forwarded. Nothing reopens the runtime afterwards. Idempotent; the destructor runs
    // it too. The windows and the shell go last, when the object is destroyed.
    void cerrar();
    // The display went away under the windows and the process must end: the running recording
    // is finished (its file keeps its length) and the user is told. Runs on the thread that met
    // the loss; nothing of the windows is touched.
    void pantalla_perdida();

    // Runs `f` on the event-loop thread and waits for it, for espera_hilo_principal at most;
    // inline when already there. True when it ran in time. The posted closure owns everything it
    // touches (the answer travels in a shared state), so a caller that gave up waiting leaves
    // nothing of its own stack behind for it; after cerrar a late closure no longer runs `f`.
    bool en_hilo_principal_y_esperar(std::function<void()> f);
    // The same for a question: its answer, or nothing when the loop did not answer in time.
    template <class T>
    std::optional<T> consultar_en_hilo_principal(std::function<T()> f) {
        auto respuesta = std::make_shared<std::promise<T>>();
        auto futura = respuesta->get_future();
        if (!en_hilo_principal_y_esperar([respuesta, f = std::move(f)] { respuesta->set_value(f()); })) return std::nullopt;
        return futura.get();
    }

private:
    friend class ShellDeAjustes;
    void conectar_areas();
    void conectar_actualizador();
    void registrar_hilos();
    nucleo::Resultado<void> ver_socialvyr(const std::string& url, const std::string& titulo);
    // The game-session watcher and its reactions, with their neighbours; its thread starts apart.
    void conectar_sesiones();
    bool arrancar_vigilante();
    // The running-game watcher of games outside the library, with its neighbours.
    bool arrancar_descubrir(const hilos::Fila& f);
    // Declared first, destroyed last: everything below may still use it while it goes.
    std::shared_ptr<nucleo::Contexto> nucleo_;
    std::shared_ptr<Shell> shell_;
    ContextoShell contexto_;
    Opciones opciones_;
    std::unique_ptr<puente::Despachador> despachador_;
    puente::Conexiones conexiones_;
    sin_construir::Suplentes suplentes_;
    std::shared_ptr<Pasadas> pasadas_ = std::make_shared<Pasadas>();  // every trigger of a contribution pass
    std::shared_ptr<MedicionParaContribuir> medicion_red_;
    // The emulator area's state (built first: the emulator save rules below read its serials).
    std::shared_ptr<emuvyr::Estado> emuvyr_;
    // Where emulated games keep their saves: the save engine's two emulator capabilities.
    std::shared_ptr<emuvyr::partidas::RutasDelEmulador> rutas_emulador_ =
        std::make_shared<emuvyr::partidas::RutasDelEmulador>(emuvyr_);
    std::shared_ptr<bench::Estado> bench_;
    std::shared_ptr<bench::adaptadores::PruebaEnCurso> prueba_bench_;  // answers whether a benchmark runs
    std::shared_ptr<hw::Estado> hw_;

    // The recorder's state; before the members whose threads use it, so it ends after them.
    std::shared_ptr<replay::Grabador> estado_grabador_;

    std::shared_ptr<tiendas::Estado> tiendas_;
    std::shared_ptr<fichas::Estado> fichas_;
    std::shared_ptr<nube::Estado> estado_nube_;
    std::shared_ptr<configuracion::Estado> configuracion_;
    std::shared_ptr<supabase::Estado> supabase_;
    // The live streams of the user's games: the last snapshot, the cached answers, the generation.
    std::shared_ptr<socialvyr::Estado> social_;
    // The phone remote: its settings, pairing and server.
    std::shared_ptr<movil::Estado> movil_;
    // The TV server: its slot, the code it replaced, and what a TV browser is served.
    std::shared_ptr<tvvyr::web::Estado> tv_web_;
    // The TV page's projection and firewall commands: the ports to open, the tray's last TV state.
    std::shared_ptr<tvvyr::Estado> tvvyr_;

    std::shared_ptr<graficos::Estado> estado_graficos_;
    std::shared_ptr<red::Estado> prueba_red_;
    std::shared_ptr<bateria::Estado> baterias_;

    ventana::Marcas marcas_ventana_;
    preparar::Apertura apertura_;
    // Potato mode, and its answers to the other areas and to the shell's own parts.
    std::shared_ptr<shopvyr::Estado> shopvyr_;  // the Steam country and the store caches
    std::shared_ptr<lootvyr::EstadoFeed> lootvyr_;  // one feed refresh at a time
    std::shared_ptr<lootvyr::Refresco> refresco_lootvyr_;
    std::shared_ptr<potato::Modo> potato_;
    std::shared_ptr<potato::Capacidades> capacidades_potato_;
    std::shared_ptr<adaptadores::PotatoDeLaAplicacion> potato_app_;
    // What the hardware scan asks of this machine.
    std::shared_ptr<hw::Maquina> maquina_hw_;
    std::shared_ptr<hw::ServicioSensores> sensores_hw_;
    std::shared_ptr<conector::Vigia> vigia_conector_;
    // What the hardware refresh reaches: this machine, the sensor service and the contributions.
    hw::Vecinos vecinos_hw() const;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca_;
    std::shared_ptr<biblioteca::Estado> estado_biblioteca_;
    std::shared_ptr<horas::Horas> horas_;
    // What the emulator area is lent (filled while the areas connect), and its answers to the
    // library and the save engine.
    std::shared_ptr<emuvyr::Vecinos> vecinos_emuvyr_;
    std::shared_ptr<emuvyr::adaptadores::JuegosEmulados> emulados_;
    // The rules database in memory: its tables and its one-check-at-a-time lock.
    std::shared_ptr<savevyr::bd_vornelle::Tablas> tablas_bd_;
    std::shared_ptr<savevyr::Estado> savevyr_;
    // The emulator area's stored save states: the last automatic attempt per game and the one
    // save-state lock.
    std::shared_ptr<emuvyr::partidas::Estados> estados_emuvyr_ = std::make_shared<emuvyr::partidas::Estados>();
    std::shared_ptr<savevyr::bd::Contexto> contexto_bd_;
    std::shared_ptr<savevyr::ListaGrandes> grandes_;  // large saves waiting for the user
    std::shared_ptr<sesiones::Estado> sesiones_;
    std::shared_ptr<savevyr::Respaldos> respaldos_;
    std::shared_ptr<savevyr::VecinosJuego> vecinos_juego_;
    std::shared_ptr<savevyr::observar::Aprendizaje> aprendizaje_;
    // The games seen running outside the library, waiting for the user's answer.
    std::shared_ptr<savevyr::observar::RegistroDescubiertos> descubiertos_;
    // Which library games run, as the session watcher saw them last.
    std::shared_ptr<sesiones::JuegosEnMarcha> juegos_en_marcha_;
    std::shared_ptr<sesiones::Vigilante> vigilante_;
    // The per-game profiles: what a launch puts into a game, what its close gives back, the
    // profile in force.
    std::shared_ptr<perfiles_sesion::Perfiles> perfiles_juego_;
    // The one frame-rate capture, following the games the watcher reports.
    std::shared_ptr<fps::Capturas> capturas_fps_;
    std::shared_ptr<informe::InformeDeSesiones> informe_;
    std::shared_ptr<const contribuir::Vecinos> contribuir_;
    std::shared_ptr<aimvyr::Estado> estado_aimvyr_;
    std::shared_ptr<aimvyr::PartidasDelEstado> partidas_aimvyr_;
    std::shared_ptr<savevyr::observar::VigilanteJuegos> descubrir_;
    std::shared_ptr<adaptadores::HilosDeLaAplicacion> hilos_app_;
    std::shared_ptr<adaptadores::GrabadorDeLaAplicacion> grabador_;
    std::shared_ptr<discord::Presencia> presencia_;
    std::shared_ptr<adaptadores::PresenciaDeLaAplicacion> despertar_presencia_;
    std::shared_ptr<hud::adaptadores::DespertarSuperposiciones> despertar_superposiciones_;
    // What the rules database's update thread and the title bar's check run with.
    std::shared_ptr<const savevyr::bd_vornelle::Vecinos> vecinos_bd_;
    std::thread::id hilo_principal_;
    hilos::Conjunto hilos_;
    hilos::Arrancadores arrancadores_;
    Vecindario vecindario_;
    bandeja::Estado bandeja_;
    std::shared_ptr<catalogo::Catalogo> catalogo_;
    std::shared_ptr<personajes::Escaneo> personajes_;
    std::shared_ptr<chats::Chats> chats_;
    std::shared_ptr<nube::Nube> nube_;
    std::shared_ptr<configuracion::SincronizacionNube> sincronizacion_nube_;
    std::shared_ptr<hw::adaptadores::LecturaEnVivo> en_vivo_;
    std::shared_ptr<adaptadores::JuegoParaHud> juego_para_hud_;
    std::shared_ptr<fps::adaptadores::TablaDeLaCaptura> tabla_captura_;
    std::shared_ptr<hud::Area> hud_;
    std::shared_ptr<mirilla::Area> mirilla_;
    std::shared_ptr<hud::atajos::Guardian> atajos_;
    std::once_flag escucha_atajos_;
    std::shared_ptr<esquemas::Esquemas> esquemas_;
    std::unique_ptr<replay::clips_local::Servidor> clips_;
    std::string base_clips_;
    std::unique_ptr<nucleo::Suscripcion> eventos_;
    std::atomic<bool> cerrada_{false};
    // False from cerrar on: closures still queued on the event loop then do nothing.
    std::shared_ptr<std::atomic<bool>> viva_ = std::make_shared<std::atomic<bool>>(true);
};

// Builds the application object around a shell: the shell context, the clip server, every area's
// commands and the connections between areas. Nothing is shown; the set-up routine
// (preparar::preparar_aplicacion) does that.
nucleo::Resultado<std::unique_ptr<Aplicacion>> construir_aplicacion(std::shared_ptr<Shell> shell,
                                                                    Aplicacion::Opciones opciones = {});

}  // namespace app
