#pragma once
// The shell's side of the capabilities other areas declare (its windows, dialogs, threads, chats
// and updater), and what areas below the shell offer the shell's own parts: those areas cannot see
// the shell's interfaces, so each such answer is built here from the providing area's state or
// functions. Each object names the area that answers. Every other area's adapters sit in its own
// folder.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actualizar.hpp"
#include "app/bandeja.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "bench/estres_sensores.hpp"
#include "app/ventana_principal.hpp"
#include "biblioteca/juegos/capacidades.hpp"
#include "fichas/capacidades.hpp"
#include "fichas/personajes_escaneo.hpp"
#include "fichas/trabajo_requisitos.hpp"
#include "bench/estres_entorno.hpp"
#include "bench/estres_fin.hpp"
#include "bench/lab/pasar.hpp"
#include "configuracion/capacidades.hpp"
#include "biblioteca/sesiones/capacidades.hpp"
#include "configuracion/capacidades.hpp"
#include "biblioteca/sesiones/conectar.hpp"
#include "biblioteca/sesiones/reacciones.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/sesion/capacidades.hpp"
#include "hud/capacidades.hpp"
#include "mirilla/capacidades.hpp"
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
#include "movil/servidor.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/comandos.hpp"
#include "emuvyr/capacidades.hpp"
#include "emuvyr/partidas/comunidad.hpp"
#include "fps/capacidades.hpp"
#include "replay/directo/discord.hpp"
#include "fps/medicion.hpp"
#include "replay/control.hpp"
#include "supabase/informe_fallo.hpp"
#include "supabase/informe/capacidades.hpp"
#include "app/comandos_shell.hpp"
#include "bench/estres_dialogo.hpp"
#include "potato/capacidades.hpp"
#include "potato/potato.hpp"

namespace bateria {
struct Estado;
}

namespace savevyr {
class Estado;
struct VecinosJuego;
struct Respaldos;
}
namespace savevyr::observar {
class Aprendizaje;
}
namespace emuvyr {
struct Estado;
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
namespace configuracion {
struct Vecinos;
}
namespace catalogo {
class Catalogo;
}
namespace hud {
struct Area;
}
namespace gpu_extra {
struct Memoria;
}
namespace biblioteca {
struct Vecinos;
}
namespace puente {
class Shell;
}
namespace supabase {
struct Estado;
}

namespace app::adaptadores {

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
    explicit RemotasConfiguradas(std::shared_ptr<supabase::Estado> remoto) : DeArea("supabase"), remoto_(std::move(remoto)) {}
    std::optional<std::string> direccion_remota(std::string_view clave) override;

private:
    std::shared_ptr<supabase::Estado> remoto_;
};

// The path-sharing switch of metricas.json (app/).
// The emulator community's view of the user: the community nickname (contribuir/), the sharing
// choices and this PC's hardware profile (app/, hw/).
class UsuarioComunidad final : public emuvyr::comunidad::Usuario, public puente::DeArea {
public:
    UsuarioComunidad(std::shared_ptr<hw::Estado> hw, std::shared_ptr<supabase::Estado> envio)
        : DeArea("app"), hw_(std::move(hw)), envio_(std::move(envio)) {}
    std::string apodo_comunidad() override;
    bool con_hardware() override;
    std::optional<Modelos> modelos_equipo() override;
    std::string instalacion() override;

private:
    std::shared_ptr<hw::Estado> hw_;
    std::shared_ptr<supabase::Estado> envio_;
};

class MetricasCompartidas final : public catalogo::RutasCompartidas, public puente::DeArea {
public:
    MetricasCompartidas() : DeArea("app") {}
    bool rutas() override;
};

// The contribution server: the descriptor the contributions read for the catalogue, and the
// script's address of the build or its run-time override for the store's own lookups (app/).
class ServidorConfigurado final : public catalogo::ServidorContribuciones,
                                  public biblioteca::ServidorContribuciones,
                                  public puente::DeArea {
public:
    explicit ServidorConfigurado(std::shared_ptr<supabase::Estado> envio) : DeArea("app"), envio_(std::move(envio)) {}
    nucleo::Resultado<catalogo::Servidor> leer_servidor() override;
    std::optional<std::string> servidor_contribuciones() override;
    supabase::Estado& envio() { return *envio_; }

private:
    std::shared_ptr<supabase::Estado> envio_;
};

// The application's thread registry (app/).
class HilosDeLaAplicacion final : public catalogo::Hilos,
                                  public personajes::Hilos,
                                  public sesiones::Hilos,
                                  public savevyr::observar::Hilos,
                                  public savevyr::Hilos,
                                  public nube::Hilos,
                                  public fps::Hilos,
                                  public emuvyr::Hilos,
                                  public bench::estres_sensores::Hilos,
                                  public potato::Hilos,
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

// Whether a lab result may be sent: the sending switch and the metrics consent are the shell's
// (app).
class PermisoEnvioBench final : public bench::lab::PermisoEnvio, public puente::DeArea {
public:
    explicit PermisoEnvioBench(std::shared_ptr<supabase::Estado> envio) : DeArea("app"), envio_(std::move(envio)) {}
    bool envio_bench_permitido() override;

private:
    std::shared_ptr<supabase::Estado> envio_;
};

// The session watcher's open games for the benchmark's environment check: the watcher's area
// cannot see the benchmark's interfaces (biblioteca).
// The settings' restart and power-off stop a running stress test first.
class EstresDeLaAplicacion final : public configuracion::Estres, public puente::DeArea {
public:
    explicit EstresDeLaAplicacion(std::weak_ptr<bench::Estado> estado) : DeArea("bench"), estado_(std::move(estado)) {}
    void parar_estres() override;

private:
    // Weak: the benchmark state holds the power action, which holds the settings that hold this.
    std::weak_ptr<bench::Estado> estado_;
};

class JuegoParaBench final : public bench::estres::JuegoAbierto, public puente::DeArea {
public:
    explicit JuegoParaBench(std::shared_ptr<sesiones::JuegosEnMarcha> juegos)
        : DeArea("biblioteca"), juegos_(std::move(juegos)) {}
    bool juego_abierto() override { return juegos_->juego_abierto(); }

private:
    std::shared_ptr<sesiones::JuegosEnMarcha> juegos_;
};

// The settings' power action for the stress test's power-off (configuracion): the same
// routine as the settings' command, with its wait for running save copies.
class EnergiaDeAjustes final : public bench::estres::AccionEnergia, public puente::DeArea {
public:
    explicit EnergiaDeAjustes(std::shared_ptr<const configuracion::Vecinos> v)
        : DeArea("configuracion"), v_(std::move(v)) {}
    void ejecutar(std::string_view accion) override;

private:
    std::shared_ptr<const configuracion::Vecinos> v_;
};

// This process's priority through the platform's process table (app/).
class PrioridadDelProceso final : public sesiones::PrioridadPropia, public puente::DeArea {
public:
    PrioridadDelProceso() : DeArea("app") {}
    void prioridad_propia(bool jugando) override;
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
    explicit BateriasDeLaBandeja(std::shared_ptr<bateria::Estado> e) : DeArea("fps"), e_(std::move(e)) {}
    std::vector<bandeja::Periferico> baterias() override;

private:
    std::shared_ptr<bateria::Estado> e_;
};

// The TV area's way to rebuild the tray menu, from any thread: the menu is the event loop's.
class MenuDeLaBandeja final : public tvvyr::MenuBandeja, public puente::DeArea {
public:
    explicit MenuDeLaBandeja(Aplicacion& app) : DeArea("app"), app_(app) {}
    void refrescar() override;

private:
    Aplicacion& app_;
};

// The tray's TV entry over the TV area: its text and toggle from the wireless projection; the
// cast entry waits for the cast, refused as the dispatcher refuses what is not built.
class TvDeLaBandeja final : public bandeja::Tv, public puente::DeArea {
public:
    explicit TvDeLaBandeja(std::shared_ptr<tvvyr::web::Estado> web) : DeArea("tvvyr"), web_(std::move(web)) {}
    std::optional<std::string> texto_tv() override { return tvvyr::elementos_bandeja_tv(); }
    // "Parar el Chromecast" while casting, "Enviar a «{tv}»" with a saved device, else none.
    std::optional<std::string> texto_cast() override { return tvvyr::cast::elementos_bandeja_cast(); }
    nucleo::Resultado<void> alternar_tv() override;
    // Stops the cast, or sends to the saved device found again on the home network.
    nucleo::Resultado<void> alternar_cast() override {
        if (auto m = tvvyr::cast::enviar_desde_bandeja(web_)) return nucleo::fallo(*m);
        return nucleo::hecho();
    }
    void avisar(const std::string& texto) override { tvvyr::notificar(texto); }

private:
    std::shared_ptr<tvvyr::web::Estado> web_;
};

// The HUD overlay's questions about the game in front: its profile's layout, whether a program
// is one of the running games', the power connector's alert and potato mode's say; and the tray's
// question whether the HUD shows a battery.
class JuegoParaHud final : public hud::JuegoDelante, public bandeja::BateriaEnHud, public puente::DeArea {
public:
    explicit JuegoParaHud(Aplicacion& app) : DeArea("app"), app_(app) {}
    std::optional<std::string> hud_del_perfil() override;
    std::optional<bool> de_juego(const std::vector<std::string>& ids, const std::string& ejecutable) override;
    bool alerta_conector() override;
    bool plus() override;
    bool extra_hud() override;
    bool hud_muestra_bateria() override;

private:
    Aplicacion& app_;
};

// The crosshair overlay's questions: the running games, the profile's crosshair, whether a
// program is one of the running games', potato mode's say, the main window and the recorder's
// choice about overlays in recordings.
class JuegoParaMirilla final : public mirilla::Entorno, public puente::DeArea {
public:
    explicit JuegoParaMirilla(Aplicacion& app) : DeArea("app"), app_(app) {}
    std::vector<std::string> juegos_abiertos() override;
    std::optional<std::string> mirilla_del_perfil() override;
    std::optional<bool> de_juego(const std::vector<std::string>& ids, const std::string& ejecutable) override;
    bool plus() override;
    bool extra_mirilla() override;
    bool principal_oculta() override;
    bool fuera_de_captura() override;

private:
    Aplicacion& app_;
};

// The main window's state for the HUD page's reading, asked on the interface thread.
class PrincipalParaHud final : public hud::VentanaPrincipal, public puente::DeArea {
public:
    explicit PrincipalParaHud(Aplicacion& app) : DeArea("app"), app_(app) {}
    hud::EstadoPrincipal principal() override;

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

// A server name proposal through the contribution switches and service the catalogue uses (app/).
class ContribucionServidores final : public personajes::Contribucion, public puente::DeArea {
public:
    ContribucionServidores(std::shared_ptr<ServidorConfigurado> servidor, std::shared_ptr<supabase::Estado> envio)
        : DeArea("app"), servidor_(std::move(servidor)), envio_(std::move(envio)) {}
    bool envio_activado() override;
    bool rutas() override;
    std::string instalacion() override;
    nucleo::Resultado<void> enviar(const Json& sobre) override;

private:
    std::shared_ptr<ServidorConfigurado> servidor_;
    std::shared_ptr<supabase::Estado> envio_;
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

// The emulator area's open sessions: the updater waits while one is.
class SesionesDeEmuladores final : public actualizar::SesionEmulador, public puente::DeArea {
public:
    explicit SesionesDeEmuladores(std::shared_ptr<emuvyr::Estado> emuvyr) : DeArea("emuvyr"), emuvyr_(std::move(emuvyr)) {}
    bool sesion_emulador() override;

private:
    std::shared_ptr<emuvyr::Estado> emuvyr_;
};

// The shell's file and folder pickers (app/).
// The recorder: its start-up at the set-up step the routine gives it (with its control thread),
// whether a recording runs (the updater waits for it), the running games it follows, and its
// stop when the application closes.
// The phone remote: its server started at set-up when the user switched it on, and stopped with
// the application.
class MovilDeLaAplicacion final : public preparar::Movil, public puente::DeArea {
public:
    explicit MovilDeLaAplicacion(std::shared_ptr<movil::Estado> e) : DeArea("movil"), e_(std::move(e)) {}
    void iniciar_movil(Aplicacion& app) override;

private:
    std::shared_ptr<movil::Estado> e_;
};

// What the phone's data routes read: the library's games, the recorder's preview and chat, and
// the PC's battery list the phone reports into.
class FuentesDelMovil final : public movil::Fuentes {
public:
    FuentesDelMovil(std::shared_ptr<biblioteca::Biblioteca> b, std::shared_ptr<replay::Grabador> g,
                    std::shared_ptr<bateria::Estado> baterias)
        : b_(std::move(b)), g_(std::move(g)), baterias_(std::move(baterias)) {}
    std::string lista_juegos() override;
    std::optional<std::string> leer_previa(const std::string& escena) override;
    std::vector<movil::MensajeMovil> mensajes_chat() override;
    void poner_bateria(const std::string& id, const std::string& nombre, const movil::InformeBateria& informe) override;
    void quitar_bateria(const std::string& id) override;

private:
    std::shared_ptr<biblioteca::Biblioteca> b_;
    std::shared_ptr<replay::Grabador> g_;
    std::shared_ptr<bateria::Estado> baterias_;
};

// What the phone's status and orders read and do: the recorder and the live stream, the HUD's
// reading and the connector alert, the running games, the library's start on the main thread and
// the power actions of the settings area.
class AccionesDelMovil final : public movil::Acciones {
public:
    struct Piezas {
        std::shared_ptr<replay::Grabador> grabador;
        std::shared_ptr<hud::Area> hud;
        std::shared_ptr<gpu_extra::Memoria> lecturas;
        std::shared_ptr<sesiones::Estado> sesiones;
        std::shared_ptr<const biblioteca::Vecinos> biblioteca;
        std::shared_ptr<const configuracion::Vecinos> energia;
        puente::Shell* shell = nullptr;  // the application's, which outlives the phone server
    };
    explicit AccionesDelMovil(Piezas p) : p_(std::move(p)) {}
    movil::EstadoDirecto directo() override;
    movil::PreparadoMovil preparado() override;
    movil::GrabadorMovil grabador() override;
    movil::LecturaPc sensores() override;
    std::optional<movil::AlertaMovil> alerta_conector() override;
    movil::Medios medios() override;
    void orden_grabador(movil::OrdenGrabador o) override;
    void micro() override;
    nucleo::Resultado<void> cambiar_escena(const std::string& id) override;
    void probar(bool si) override;
    nucleo::Resultado<void> empezar(const std::vector<std::string>& plataformas) override;
    void parar() override;
    nucleo::Resultado<void> guardar_elegidas(const std::vector<std::string>& plataformas) override;
    nucleo::Resultado<void> guardar_destino(const std::string& id, double mbps, const std::string& resolucion,
                                            const std::string& formato, std::uint32_t fps) override;
    nucleo::Resultado<void> escribir_chat(const std::string& texto) override;
    bool juego_abierto() override;
    std::optional<movil::VentanaMovil> ventana_delante() override;
    nucleo::Resultado<void> en_hilo_principal(std::function<void()> tarea) override;
    nucleo::Resultado<void> lanzar_juego_por_id(const std::string& id) override;
    nucleo::Resultado<void> energia(const std::string& accion) override;

private:
    Piezas p_;
};

class GrabadorDeLaAplicacion final : public preparar::Replay,
                                     public preparar::SonidoTv,
                                     public actualizar::Grabacion,
                                     public actualizar::Directo,
                                     public sesiones::Grabador,
                                     public puente::DeArea {
public:
    explicit GrabadorDeLaAplicacion(std::shared_ptr<replay::Grabador> g) : DeArea("replay"), g_(std::move(g)) {}
    void iniciar_replay(Aplicacion& app) override;
    void silencio_tv(Aplicacion& app, const std::filesystem::path& datos) override;
    bool grabando() override;
    // A live stream is on (the updater waits for its end).
    bool en_directo() override;
    void avisar_grabador(const std::vector<std::string>& en_marcha) override;
    // Asks the control thread to end (`Salir`), waits at most 5 s for its answer, then joins it.
    void parar();
    // For a lost display, from whichever thread met it first (one of the key threads, maybe): the
    // control thread ends, finishing a recording, without the key threads being joined.
    void terminar_grabaciones();
    // Where the control thread looks the running games up; set before the set-up runs.
    void usar_biblioteca(std::shared_ptr<replay::BibliotecaGrabador> b) { biblioteca_ = std::move(b); }

private:
    std::shared_ptr<replay::Grabador> g_;
    std::shared_ptr<replay::BibliotecaGrabador> biblioteca_;
    std::optional<nucleo::Hilo> control_;
    std::optional<nucleo::Hilo> teclas_;  // "replayvyr-tecla"
};

// The Discord presence thread, woken when the running games or the `discord` switch change.
class PresenciaDeLaAplicacion final : public configuracion::Presencia, public sesiones::Presencia, public puente::DeArea {
public:
    explicit PresenciaDeLaAplicacion(std::shared_ptr<discord::Presencia> p) : DeArea("replay/directo"), p_(std::move(p)) {}
    void despertar_vigilante() override { p_->despertar(); }
    void despertar_presencia() override { p_->despertar(); }

private:
    std::shared_ptr<discord::Presencia> p_;
};

class DialogosDelShell final : public savevyr::ElegirCarpeta,
                               public biblioteca::Dialogos,
                               public replay::DialogoCarpeta,
                               public emuvyr::DialogoCarpeta,
                               public bench::estres::DialogoGuardar,
                               public puente::DeArea {
public:
    // The commands that hold this object belong to the application's dispatcher, which the
    // application outlives.
    explicit DialogosDelShell(Aplicacion& app) : DeArea("app"), app_(app) {}
    nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string& titulo, const std::string& inicio) override;
    nucleo::Resultado<std::optional<std::string>> elegir_abrir(const std::string& titulo, const std::string& filtro,
                                                              const std::vector<std::string>& extensiones) override;
    nucleo::Resultado<std::optional<std::string>> elegir(const biblioteca::Dialogo& d) override;
    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const std::string& titulo, const std::string& filtro,
                                                                const std::string& extension) override;
    nucleo::Resultado<std::optional<std::string>> guardar_como(const std::string& titulo, const std::string& nombre,
                                                              const std::string& filtro,
                                                              const std::string& extension) override;

private:
    Aplicacion& app_;
};

// informe.json as the shell's switch command changes it.
class InformeDelShell final : public comandos_shell::Informe, public puente::DeArea {
public:
    InformeDelShell() : DeArea("supabase/informe") {}
    void con_cerrojo(const std::function<void()>& f) override;
    nucleo::Resultado<Json> leer() override;
    std::optional<std::string> serializar(const Json& j) override;
    nucleo::Resultado<void> guardar(const Json& j) override;
    Json estado() override;
};

// The shell's windows, return log and exit as potato mode uses them.
class ShellParaPotato final : public potato::Shell, public puente::DeArea {
public:
    // The application owns potato mode, which it ends before its shell.
    explicit ShellParaPotato(Aplicacion& app) : DeArea("app"), app_(app) {}
    bool existe_principal() override;
    void guardar_ventanas() override;
    void quitar_principal() override;
    void volver_interfaz() override;
    void reabrir_principal() override;
    void mostrar_al_volver(bool mostrar) override;
    void anotar_vuelta(const char* texto) override;
    void salir(int codigo) override;

private:
    Aplicacion& app_;
};

// Potato mode as the shell's own parts ask it: the set-up, the main window's return, the updater,
// the frame-rate capture's limit and a lab run's handover.
class PotatoDeLaAplicacion final : public actualizar::ModoPotato,
                                   public preparar::Potato,
                                   public ventana::Potato,
                                   public fps::ModoReducido,
                                   public bench::lab::PantallaPotato,
                                   public puente::DeArea {
public:
    explicit PotatoDeLaAplicacion(std::shared_ptr<potato::Modo> modo) : DeArea("potato"), modo_(std::move(modo)) {}
    bool potato_quieto() override { return modo_->estado().quieto.load(); }
    void avisar_potato(const std::string& version) override { modo_->avisar_version(version); }
    nucleo::Resultado<void> iniciar_potato(Aplicacion& app, hilos::ModoInicio modo,
                                           const std::vector<std::string>& extras) override;
    void aplicar_reinicio(Aplicacion&, const preparar::Reinicio& r) override { modo_->aplicar_reinicio(r); }
    bool hay_plus_hasta_cerrar() override { return modo_->hay_plus_hasta_cerrar(); }
    bool hace_falta_vigilar() override { return modo_->hace_falta_vigilar(); }
    bool activo() override { return modo_->activo(); }
    void abrir_interfaz(Aplicacion&) override { modo_->abrir_interfaz(); }
    void volver_a_potato(Aplicacion&) override { modo_->volver_a_potato(); }
    bool potato_plus() override { return modo_->estado().plus.load(); }
    bool puede_tomar_pantalla() override { return modo_->puede_tomar_pantalla(); }
    void tomar_pantalla() override { modo_->tomar_pantalla(); }
    void devolver_pantalla() override { modo_->devolver_pantalla(); }
    void avisar_bench(const std::string& fase, float avance) override { modo_->avisar_bench(fase, avance); }

private:
    std::shared_ptr<potato::Modo> modo_;
};

}  // namespace app::adaptadores
