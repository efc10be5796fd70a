#pragma once
// What areas below the shell offer the shell's own parts. Those areas cannot see the shell's
// interfaces, so each answer is built here from the providing area's state or functions; each
// object names the area that answers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actualizar.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "app/ventana_principal.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "fichas/capacidades.hpp"
#include "fichas/personajes_escaneo.hpp"
#include "fichas/trabajo_requisitos.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "biblioteca/sesiones/reacciones.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "configuracion/nube/capacidades.hpp"
#include "hw/actualizar.hpp"
#include "hw/conector.hpp"
#include "nube/nube.hpp"
#include "nube/restaurar.hpp"
#include "hw/sensores_instalar.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/bd/fechas.hpp"
#include "savevyr/capacidades.hpp"
#include "savevyr/juego/capacidades.hpp"
#include "savevyr/observar/capacidades.hpp"
#include "puente/conexiones.hpp"
#include "nucleo/tareas.hpp"
#include "replay/capacidades.hpp"
#include "fps/capacidades.hpp"
#include "fps/medicion.hpp"
#include "replay/control.hpp"
#include "supabase/informe_fallo.hpp"
#include "supabase/informe/capacidades.hpp"
#include "app/comandos_shell.hpp"

namespace savevyr {
class Estado;
struct VecinosJuego;
struct Respaldos;
}
namespace savevyr::observar {
class Aprendizaje;
}
namespace sesiones {
struct Estado;
}
namespace horas {
struct Horas;
}
namespace chats {
class Chats;
}
namespace app {
class Aplicacion;
}
namespace plataforma {
class VentanaActiva;
}
namespace savevyr::bd_vornelle {
struct Vecinos;
}
namespace catalogo {
class Catalogo;
}

namespace app::proveedores {

// The save engine's copy lock (savevyr/).
class CerrojoDeCopias final : public actualizar::CerrojoCopias, public puente::DeArea {
public:
    explicit CerrojoDeCopias(std::shared_ptr<savevyr::Estado> estado);
    void con_cerrojo_copias(const std::function<void()>& f) override;

private:
    std::shared_ptr<savevyr::Estado> estado_;
};

// The rules database's forced check (savevyr/bd/).
class ComprobacionBd final : public actualizar::BaseReglas, public puente::DeArea {
public:
    explicit ComprobacionBd(std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd);
    nucleo::Resultado<actualizar::EstadoBd> actualizar_bd() override;

private:
    std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd_;
};

// The catalogue's work after the title bar's check (biblioteca/).
class NovedadesCatalogo final : public actualizar::Novedades, public puente::DeArea {
public:
    explicit NovedadesCatalogo(std::shared_ptr<catalogo::Catalogo> catalogo);
    void enviar_novedades(std::vector<biblioteca::Juego> juegos) override;

private:
    std::shared_ptr<catalogo::Catalogo> catalogo_;
};

// The remote configuration's addresses (supabase/).
class RemotasConfiguradas final : public actualizar::DireccionesRemotas, public puente::DeArea {
public:
    RemotasConfiguradas() : DeArea("supabase") {}
    std::optional<std::string> direccion_remota(std::string_view clave) override;
};

// The contribution switch the user set (supabase/).
class ConsentimientoEnvio final : public catalogo::Consentimiento, public puente::DeArea {
public:
    ConsentimientoEnvio() : DeArea("supabase") {}
    bool envio_activado() override;
};

// The path-sharing switch of metricas.json (app/).
class MetricasCompartidas final : public catalogo::RutasCompartidas, public puente::DeArea {
public:
    MetricasCompartidas() : DeArea("app") {}
    bool rutas() override;
};

// The contribution service's endpoint of the build or its run-time override (app/).
class ServidorConfigurado final : public catalogo::ServidorContribuciones,
                                  public biblioteca::ServidorContribuciones,
                                  public puente::DeArea {
public:
    ServidorConfigurado() : DeArea("app") {}
    nucleo::Resultado<catalogo::Servidor> leer_servidor() override;
    std::optional<std::string> servidor_contribuciones() override;
};

// The application's thread registry (app/).
class HilosDeLaAplicacion final : public catalogo::Hilos,
                                  public personajes::Hilos,
                                  public sesiones::Hilos,
                                  public savevyr::observar::Hilos,
                                  public savevyr::Hilos,
                                  public nube::Hilos,
                                  public fps::Hilos,
                                  public puente::DeArea {
public:
    // The registry belongs to the application object, which joins every adopted thread before
    // anything that holds this object goes.
    explicit HilosDeLaAplicacion(hilos::Conjunto& hilos) : DeArea("app"), hilos_(hilos) {}
    void adoptar(nucleo::Hilo hilo) override;
    bool arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) override;

private:
    hilos::Conjunto& hilos_;
};

// Pin changes passed on to the cloud index on a thread of the application's set (nube/), in the
// order they were made: a pin and its quick undo reach the index pin first, or the index would
// keep a pin the user took back, and the next sync would put it back here.
class FijadasEnLaNube final : public savevyr::FijadasNube, public puente::DeArea {
public:
    explicit FijadasEnLaNube(hilos::Conjunto& hilos);
    void fijar_en_nube(const std::string& id, const std::string& archivo, bool fijar) override;

private:
    struct Cola;
    hilos::Conjunto& hilos_;
    std::shared_ptr<Cola> cola_;
};

// Copies sent to the cloud and their twins deleted, one short thread of the application's set per
// event (nube/). An upload thread lowers the engine's count of uploads in flight when it ends.
class CopiasEnLaNube final : public savevyr::Nube, public puente::DeArea {
public:
    // `juego`: the engine's game side, which holds this object; kept weak so the two do not keep
    // each other alive.
    CopiasEnLaNube(hilos::Conjunto& hilos, std::shared_ptr<savevyr::Estado> estado,
                   std::shared_ptr<savevyr::Respaldos> respaldos, std::weak_ptr<savevyr::VecinosJuego> juego)
        : DeArea("nube"),
          hilos_(hilos),
          estado_(std::move(estado)),
          respaldos_(std::move(respaldos)),
          juego_(std::move(juego)) {}
    bool subir_a_nube(const biblioteca::Juego& j, const std::filesystem::path& copia,
                      const std::vector<std::string>& fijadas) override;
    void borrar_en_nube(const std::string& id, const std::string& carpeta, const std::string& archivo) override;
    void sincronizar_huecos(const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) override;
    void traer_huecos(const biblioteca::Juego& j) override;

private:
    hilos::Conjunto& hilos_;
    std::shared_ptr<savevyr::Estado> estado_;
    std::shared_ptr<savevyr::Respaldos> respaldos_;
    std::weak_ptr<savevyr::VecinosJuego> juego_;
};

// A game's saves as the cloud's restore and its before-launch question see them: the library
// lookup, the running games, the resolved places, the foreign-copy checks and the restore itself
// (savevyr/).
class PartidasParaLaNube final : public nube::PartidasDeJuego, public puente::DeArea {
public:
    explicit PartidasParaLaNube(std::shared_ptr<savevyr::VecinosJuego> v) : DeArea("savevyr"), v_(std::move(v)) {}
    nucleo::Resultado<biblioteca::Juego> juego(std::string_view id) override;
    bool abierto(const biblioteca::Juego& j) override;
    std::filesystem::path carpeta_copias(const biblioteca::Juego& j) override;
    std::vector<Lugar> lugares(const biblioteca::Juego& j) override;
    nucleo::Resultado<void> comprobar_ajena(const biblioteca::Juego& j, const std::filesystem::path& copia) override;
    nucleo::Resultado<bool> restaurar(const biblioteca::Juego& j, std::string_view archivo) override;
    nucleo::Resultado<void> terminar_cambio_huecos(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<savevyr::VecinosJuego> v_;
};

// This process's priority through the platform's process table (app/).
class PrioridadDelProceso final : public sesiones::PrioridadPropia, public puente::DeArea {
public:
    PrioridadDelProceso() : DeArea("app") {}
    void prioridad_propia(bool jugando) override;
};

// What the general settings say about closing the interface for a game (configuracion/).
class AjustesGenerales final : public sesiones::AjustesAlJugar, public puente::DeArea {
public:
    AjustesGenerales() : DeArea("configuracion") {}
    sesiones::AjustesJuego ajustes_juego() override;
};

// The chat windows (app/).
class ChatsDeLaAplicacion final : public sesiones::Chats,
                                  public preparar::Chats,
                                  public ventana::ChatsAlVolver,
                                  public puente::DeArea {
public:
    explicit ChatsDeLaAplicacion(std::shared_ptr<chats::Chats> chats) : DeArea("app"), chats_(std::move(chats)) {}
    void colocar_chats() override;
    bool abrir_chats_al_iniciar() override;
    void reconectar_chats(bool reconectar) override;
    bool chat_acoplado() override;
    std::vector<std::string> chats_abiertos() override;
    std::string servicio_chat_activo() override;
    void recordar_chats(const std::vector<std::string>& chats, const std::string& servicio) override;
    void cerrar_chats() override;

private:
    std::shared_ptr<chats::Chats> chats_;
};

// The updater's background checks, on the application's threads (app/). Without them (a test,
// the store build) the set-up routine asks and nothing starts.
class ComprobacionesDeVersiones final : public preparar::Actualizaciones, public puente::DeArea {
public:
    ComprobacionesDeVersiones(std::shared_ptr<actualizar::Actualizador> act, hilos::Conjunto& hilos, bool activas)
        : DeArea("app"), act_(std::move(act)), hilos_(hilos), activas_(activas) {}
    void comprobar_actualizaciones(bool potato, bool minimizado) override;

private:
    std::shared_ptr<actualizar::Actualizador> act_;
    hilos::Conjunto& hilos_;
    bool activas_;
};

// The main window, worked on the event loop (app/).
// The tray tooltip's batteries: the peripherals' list under the names the HUD shows.
class BateriasDeLaBandeja final : public bandeja::Baterias, public puente::DeArea {
public:
    BateriasDeLaBandeja() : DeArea("fps") {}
    std::vector<bandeja::Periferico> baterias() override;
};

// The main window's state for the HUD page's reading, asked on the interface thread.
class PrincipalParaHud final : public fps::Ventana, public puente::DeArea {
public:
    explicit PrincipalParaHud(Aplicacion& app) : DeArea("app"), app_(app) {}
    fps::EstadoPrincipal principal() override;

private:
    Aplicacion& app_;
};

class VentanaDeLaAplicacion final : public sesiones::VentanaPrincipal, public puente::DeArea {
public:
    // The watcher's thread that holds this object is joined before the application goes.
    explicit VentanaDeLaAplicacion(Aplicacion& app) : DeArea("app"), app_(app) {}
    bool existe_principal() override;
    std::optional<bool> principal_visible() override;
    void guardar_posicion() override;
    void cerrar_principal() override;
    bool crear_principal() override;
    void encajar_principal() override;
    void mostrar_principal() override;
    void en_hilo_principal(std::function<void()> f) override;

private:
    Aplicacion& app_;
};

// The save watcher's learning (savevyr/observar/).
class AprendizajeDeGuardados final : public sesiones::Aprendizaje, public puente::DeArea {
public:
    explicit AprendizajeDeGuardados(std::shared_ptr<savevyr::observar::Aprendizaje> a)
        : DeArea("savevyr/observar"), a_(std::move(a)) {}
    void vigilar_carpetas(const biblioteca::Juego& juego) override;
    void aprender_ubicaciones(const std::optional<biblioteca::Juego>& ultimo) override;

private:
    std::shared_ptr<savevyr::observar::Aprendizaje> a_;
};

// The copy at the end of a session (savevyr/).
class CopiaDeSesion final : public sesiones::CopiaAlCerrar, public puente::DeArea {
public:
    explicit CopiaDeSesion(std::shared_ptr<savevyr::VecinosJuego> v) : DeArea("savevyr"), v_(std::move(v)) {}
    void copia_al_cerrar(const biblioteca::Juego& juego, std::uint64_t segundos) override;

private:
    std::shared_ptr<savevyr::VecinosJuego> v_;
};

// Potato mode entered for a game, as the session reactions keep it (biblioteca/).
class PotatoDeSesiones final : public savevyr::observar::ModoPotato, public puente::DeArea {
public:
    explicit PotatoDeSesiones(std::shared_ptr<sesiones::Estado> s) : DeArea("biblioteca"), s_(std::move(s)) {}
    bool potato_activo() override;

private:
    std::shared_ptr<sesiones::Estado> s_;
};

// The session watcher's last process list (biblioteca/).
class ProcesosDeSesiones final : public savevyr::observar::ProcesosRecientes,
                                 public personajes::ProcesosRecientes,
                                 public puente::DeArea {
public:
    explicit ProcesosDeSesiones(std::shared_ptr<sesiones::Estado> s) : DeArea("biblioteca"), s_(std::move(s)) {}
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes() override;
    std::optional<std::vector<plataforma::Proceso>> procesos_recientes(std::uint64_t edad) override;

private:
    std::shared_ptr<sesiones::Estado> s_;
};

// A server name proposal through the contribution switches and service the catalogue uses (app/).
class ContribucionServidores final : public personajes::Contribucion, public puente::DeArea {
public:
    explicit ContribucionServidores(std::shared_ptr<ServidorConfigurado> servidor)
        : DeArea("app"), servidor_(std::move(servidor)) {}
    bool envio_activado() override;
    bool rutas() override;
    std::string instalacion() override;
    nucleo::Resultado<void> enviar(const Json& sobre) override;

private:
    std::shared_ptr<ServidorConfigurado> servidor_;
};

// The platform's foreground window (app/). One checker for the application's life: it keeps its
// display connection between passes.
class VentanaDelante final : public savevyr::observar::PantallaCompleta, public puente::DeArea {
public:
    VentanaDelante();
    std::optional<plataforma::Pid> pantalla_completa() override;

private:
    std::shared_ptr<plataforma::VentanaActiva> va_;
};

// The main window shown and not minimised, asked on the event loop (app/).
class PrincipalALaVista final : public savevyr::observar::PrincipalVisible, public puente::DeArea {
public:
    explicit PrincipalALaVista(Aplicacion& app) : DeArea("app"), app_(app) {}
    bool principal_visible() override;

private:
    Aplicacion& app_;
};

// Steam's folder as the stores find it (tiendas/).
class SteamInstalado final : public savevyr::observar::CarpetaSteam, public puente::DeArea {
public:
    SteamInstalado() : DeArea("tiendas") {}
    std::optional<std::filesystem::path> carpeta_steam() override;
};

// The requirements worker's pass over a listing (fichas/).
class TrabajoRequisitos final : public biblioteca::Requisitos, public puente::DeArea {
public:
    explicit TrabajoRequisitos(std::shared_ptr<requisitos::Portadas> portadas)
        : DeArea("fichas"), portadas_(std::move(portadas)) {}
    bool requisitos(const std::vector<biblioteca::Juego>& juegos, std::stop_token parada) override;

private:
    std::shared_ptr<requisitos::Portadas> portadas_;
};

// The Steam app of another store's game, found by its name through the cover search (fichas/).
class PortadasPorNombre final : public requisitos::Portadas, public puente::DeArea {
public:
    PortadasPorNombre() : DeArea("fichas") {}
    nucleo::Resultado<std::optional<std::uint64_t>> appid_de_nombre(const std::string& nombre) override;
    std::string sin_edicion(const std::string& nombre) override;
};

// This PC's hardware profile, as the recorder and the requirements read it (hw/).
class PerfilDelEquipo final : public replay::Procesador, public requisitos::Equipo, public puente::DeArea {
public:
    PerfilDelEquipo() : DeArea("hw") {}
    std::optional<std::string> cpu_modelo() override;
    std::optional<requisitos::Hw> leer_hw() override;
};

// The sensor service's write tracing, as the save watcher's learning asks for it (hw/).
class EscriturasDelServicio final : public savevyr::observar::ClienteEscrituras, public puente::DeArea {
public:
    EscriturasDelServicio() : DeArea("hw") {}
    nucleo::Resultado<savevyr::observar::Escrituras> empezar(const std::vector<plataforma::Pid>& procesos) override;
    nucleo::Resultado<savevyr::observar::Escrituras> terminar() override;
};

// What the advanced sensors' commands ask of the application (app/): the sandbox flag of this
// machine, the main window, and the service program carried beside the executable.
class SensoresDeLaAplicacion final : public sensores_instalar::Entorno, public puente::DeArea {
public:
    SensoresDeLaAplicacion(Aplicacion& app, std::shared_ptr<hw::Maquina> maquina)
        : DeArea("app"), app_(app), maquina_(std::move(maquina)) {}
    bool tienda() override;
    bool principal_a_la_vista() override;
    sensores_instalar::Imagen imagen() override;

private:
    Aplicacion& app_;
    std::shared_ptr<hw::Maquina> maquina_;
};

// The full hardware refresh the library's "Actualizar" asks for (hw/).
class RefrescoDelEquipo final : public catalogo::Equipo, public puente::DeArea {
public:
    explicit RefrescoDelEquipo(hw::Vecinos v) : DeArea("hw"), v_(std::move(v)) {}
    void actualizar_hw() override;

private:
    hw::Vecinos v_;
};

// The release dates and app ids of the requirements cache (fichas/).
class RequisitosGuardados final : public savevyr::bd::CacheRequisitos, public puente::DeArea {
public:
    RequisitosGuardados() : DeArea("fichas") {}
    void con_requisitos(const std::function<void(const savevyr::bd::Requisitos&)>& usar) override;
};

// Where a game keeps its saves and settings, for the graphics settings search (savevyr/bd/).
class LugaresDeGuardados final : public graficos::LugaresJuego, public puente::DeArea {
public:
    explicit LugaresDeGuardados(std::shared_ptr<savevyr::bd::Contexto> c) : DeArea("savevyr/bd"), c_(std::move(c)) {}
    std::vector<std::filesystem::path> ubicaciones(const biblioteca::Juego& j) override;
    std::vector<std::filesystem::path> archivos_config(const biblioteca::Juego& j) override;
    std::vector<std::string> claves_registro(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<savevyr::bd::Contexto> c_;
};

// The machine for the graphics catalogues: the cached hardware profile's graphics adapter (hw/)
// and the displays connected now.
// This PC's graphics card for the settings offer, from the hardware profile (hw/).
class GraficaDelPerfil final : public configuracion::GraficaDelEquipo, public puente::DeArea {
public:
    GraficaDelPerfil() : DeArea("hw") {}
    std::string grafica_de_este_pc() override;
};

// The frame-rate sampler's temperatures and memory use, from the live sensor snapshot (hw/). One
// reader serves both, so the processor counters' previous sample stays between calls.
class LecturaEnVivo final : public fps::Sensores, public fps::Memoria, public fps::Instantanea, public puente::DeArea {
public:
    LecturaEnVivo();
    ~LecturaEnVivo() override;
    fps::Temperaturas temperaturas() override;
    fps::UsoMemoria uso() override;
    gpu_extra::LecturaHud instantanea() override;

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The power-connector watch asks whether a game or a benchmark runs now.
class ActividadDelConector final : public conector::Actividad, public puente::DeArea {
public:
    ActividadDelConector(std::shared_ptr<savevyr::JuegoAbierto> juego, std::shared_ptr<savevyr::PruebaEnCurso> prueba)
        : DeArea("biblioteca"), juego_(std::move(juego)), prueba_(std::move(prueba)) {}
    bool jugando_o_midiendo() override { return juego_->juego_abierto() || prueba_->prueba_en_curso(); }

private:
    std::shared_ptr<savevyr::JuegoAbierto> juego_;
    std::shared_ptr<savevyr::PruebaEnCurso> prueba_;
};

// The hardware error check after a session (hw/).
class ErroresTrasPartida final : public sesiones::Whea, public puente::DeArea {
public:
    ErroresTrasPartida() : DeArea("hw") {}
    void whea_tras_partida(std::optional<std::uint64_t> inicio, const std::optional<std::string>& nombre) override;
};

class EquipoDelPerfil final : public graficos::Equipo, public puente::DeArea {
public:
    EquipoDelPerfil() : DeArea("hw") {}
    std::optional<std::string> modelo_gpu() override;
    std::uint64_t monitores() override;
};

// Whether a library game runs: the running-game watcher, or a process started from its folder
// (biblioteca/).
class JuegoEnMarcha final : public graficos::EnEjecucion, public puente::DeArea {
public:
    JuegoEnMarcha(std::shared_ptr<biblioteca::Biblioteca> b, std::shared_ptr<biblioteca::Estado> e)
        : DeArea("biblioteca"), b_(std::move(b)), e_(std::move(e)) {}
    nucleo::Resultado<bool> juego_en_ejecucion(const std::string& id) override;

private:
    std::shared_ptr<biblioteca::Biblioteca> b_;
    std::shared_ptr<biblioteca::Estado> e_;
};

// Ids of the games running now, as the session watcher saw them (biblioteca/).
class IdsEnMarcha final : public savevyr::JuegosEnMarcha,
                          public fps::JuegosAbiertos,
                          public perfiles_sesion::JuegosAbiertos,
                          public puente::DeArea {
public:
    explicit IdsEnMarcha(std::shared_ptr<sesiones::Estado> s) : DeArea("biblioteca"), s_(std::move(s)) {}
    std::vector<std::string> juegos_en_marcha() override;
    std::vector<std::string> juegos_abiertos() override;

private:
    std::shared_ptr<sesiones::Estado> s_;
};

// A game's own instant-replay length in the recorder's settings (replay/).
class ReplayDelJuego final : public perfiles_sesion::DuracionReplay, public puente::DeArea {
public:
    ReplayDelJuego() : DeArea("replay") {}
    Duracion duracion_replay(const std::string& id) override;
    nucleo::Resultado<void> guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> segundos) override;
};

// The session watcher's running games measured by the frame-rate capture (fps/).
class MedidaDeFotogramas final : public sesiones::Fps, public puente::DeArea {
public:
    explicit MedidaDeFotogramas(std::shared_ptr<fps::Capturas> c) : DeArea("fps"), c_(std::move(c)) {}
    void fps_medir(const std::vector<std::string>& en_marcha) override { c_->medir(en_marcha); }

private:
    std::shared_ptr<fps::Capturas> c_;
};

// The frame capture's preload put into the programs the library starts, while the feature is on
// (fps/).
class PrecargaDeFotogramas final : public biblioteca::EntornoLanzamiento, public puente::DeArea {
public:
    explicit PrecargaDeFotogramas(std::filesystem::path gl) : DeArea("fps"), gl_(std::move(gl)) {}
    std::vector<std::pair<std::string, std::string>> entorno_lanzamiento() override;

private:
    std::filesystem::path gl_;
};

// The executables of the session that just ended, else those the play-time record keeps
// (biblioteca/).
class ExesDeSesiones final : public savevyr::ExesDeJuego, public puente::DeArea {
public:
    ExesDeSesiones(std::shared_ptr<sesiones::Estado> s, std::shared_ptr<horas::Horas> h)
        : DeArea("biblioteca"), s_(std::move(s)), h_(std::move(h)) {}
    std::vector<std::string> exes_de_juego(const biblioteca::Juego& j) override;

private:
    std::shared_ptr<sesiones::Estado> s_;
    std::shared_ptr<horas::Horas> h_;
};

// The shell's services as the updater uses them (app/). A mirror of the download site given at
// run time (tests point it at a loopback fake) takes the place of the configured endpoints; the
// key stays the configured one.
class ShellDelActualizador final : public actualizar::Shell, public puente::DeArea {
public:
    // The updater's commands and threads end before the application goes.
    explicit ShellDelActualizador(Aplicacion& app) : DeArea("app"), app_(app) {}
    AjustesActualizador ajustes() override;
    void guardar_ventanas() override;
    nucleo::Resultado<void> reiniciar() override;
    bool principal_escondida() override;
    void mostrar_principal() override;

private:
    Aplicacion& app_;
};

// What a fault report reads of the application (app/). Nothing here waits: the window closed
// for a game is the session reactions' flag.
class EstadoParaInformes final : public informe_fallo::Estado {
public:
    // Dropped (informe_fallo::olvidar_estado) when the application closes.
    explicit EstadoParaInformes(Aplicacion& app) : app_(app) {}
    std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura() override;
    std::optional<std::string> pantalla() override;
    bool potato_activo() override;
    bool potato_por_juego() override;
    bool potato_bench_activo() override { return false; }

private:
    Aplicacion& app_;
};

// The shell's file and folder pickers (app/).
// The recorder: its start-up at the set-up step the routine gives it (with its control thread),
// whether a recording runs (the updater waits for it), the running games it follows, and its
// stop when the application closes.
class GrabadorDeLaAplicacion final : public preparar::Replay,
                                     public preparar::SonidoTv,
                                     public actualizar::Grabacion,
                                     public sesiones::Grabador,
                                     public puente::DeArea {
public:
    GrabadorDeLaAplicacion() : DeArea("replay") {}
    void iniciar_replay(Aplicacion& app) override;
    void silencio_tv(Aplicacion& app, const std::filesystem::path& datos) override;
    bool grabando() override;
    void avisar_grabador(const std::vector<std::string>& en_marcha) override;
    // Asks the control thread to end (`Salir`), waits at most 5 s for its answer, then joins it.
    void parar();
    // Where the control thread looks the running games up; set before the set-up runs.
    void usar_biblioteca(std::shared_ptr<replay::BibliotecaGrabador> b) { biblioteca_ = std::move(b); }

private:
    std::shared_ptr<replay::BibliotecaGrabador> biblioteca_;
    std::optional<nucleo::Hilo> control_;
    std::optional<nucleo::Hilo> teclas_;  // "replayvyr-tecla"
};

// The library games the recorder may capture, by library id.
class BibliotecaParaGrabador final : public replay::BibliotecaGrabador, public puente::DeArea {
public:
    explicit BibliotecaParaGrabador(Aplicacion& app) : DeArea("biblioteca"), app_(app) {}
    std::optional<replay::JuegoGrabable> juego(const std::string& id) override;

private:
    Aplicacion& app_;
};

// The cloud's clip functions, for the clip library's commands.
class ClipsEnLaNube final : public replay::NubeClips, public puente::DeArea {
public:
    ClipsEnLaNube() : DeArea("nube") {}
    nucleo::Resultado<replay::ClipSubido> subir_clip(const std::filesystem::path& grabaciones,
                                                     const std::filesystem::path& clip) override;
    nucleo::Resultado<std::vector<std::string>> clips_en_nube() override;
    nucleo::Resultado<void> borrar_clip(const std::filesystem::path& clip) override;
    std::optional<std::string> leer_subido(const std::filesystem::path& clip) override;
    nucleo::Resultado<void> marcar_subido(const std::filesystem::path& clip, std::string_view nombre) override;
};

class DialogosDelShell final : public savevyr::ElegirCarpeta,
                               public biblioteca::Dialogos,
                               public replay::DialogoCarpeta,
                               public puente::DeArea {
public:
    // The commands that hold this object belong to the application's dispatcher, which the
    // application outlives.
    explicit DialogosDelShell(Aplicacion& app) : DeArea("app"), app_(app) {}
    nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string& titulo, const std::string& inicio) override;
    nucleo::Resultado<std::optional<std::string>> elegir(const biblioteca::Dialogo& d) override;

private:
    Aplicacion& app_;
};

// The session report reads a game's settings the way the graphics page does.
class AjustesParaInforme final : public informe::Graficos, public puente::DeArea {
public:
    explicit AjustesParaInforme(std::shared_ptr<graficos::LugaresJuego> lugares)
        : DeArea("graficos"), lugares_(std::move(lugares)) {}
    std::optional<Json> ajustes(const biblioteca::Juego& juego) override;

private:
    std::shared_ptr<graficos::LugaresJuego> lugares_;
};

// informe.json as the shell's switch command changes it.
class InformeDelShell final : public comandos_shell::Informe, public puente::DeArea {
public:
    InformeDelShell() : DeArea("supabase/informe") {}
    void con_cerrojo(const std::function<void()>& f) override;
    nucleo::Resultado<Json> leer() override;
    std::optional<std::string> serializar(const Json& j) override;
    void guardar(const Json& j) override;
    Json estado() override;
};

}  // namespace app::proveedores
