/*
 * Joins the program's areas: small classes answer one area's questions by calling another,
 * converting types and turning missing data into an empty value or an error. Slow cloud work goes
 * to named threads that hold their own copies or shared pointers, and a thread that cannot be
 * created is logged or reported. Questions about the main window are sent to the interface thread,
 * each with its own answer for when none comes back. Three pieces keep state: the queue of cloud
 * pins, the live sensor reader behind its mutex, and the recorder's two threads, which have to be
 * stopped in a set order.
 */
#include "app/proveedores.hpp"

#include "hw/whea.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>

#include "fps/hud_lectura.hpp"
#include "hw/gpu_extra.hpp"
#include "replay/audio_salida.hpp"
#include "replay/conectar.hpp"
#include "replay/ajustes.hpp"
#include "replay/estado.hpp"
#include "app/aplicacion.hpp"
#include "app/huella_sensores.hpp"
#include "fps/ajustes.hpp"
#include "fps/anfitrion.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
#include "hw/hw.hpp"
#include "nube/copias.hpp"
#include "nube/huecos.hpp"
#include "savevyr/bd/resolver.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/informe/semana.hpp"
#include "graficos/graficos_editar.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/partes.hpp"
#include "nube/indice.hpp"
#include "nube/restaurar.hpp"
#include "plataforma/monitores.hpp"
#include "replay/directo/chats.hpp"
#include "app/comandos_shell.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/observar/aprender.hpp"
#include "app/entrada.hpp"
#include "app/preparar.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/teclas_globales.hpp"
#include "replay/teclas.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/reloj.hpp"
#include "tiendas/steam.hpp"
#include "supabase/supabase.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/conectar.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/resolver.hpp"

namespace app::proveedores {

CerrojoDeCopias::CerrojoDeCopias(std::shared_ptr<savevyr::Estado> estado)
    : DeArea("savevyr"), estado_(std::move(estado)) {}

// The lock is held for the whole of `f` and released even if `f` throws.
void CerrojoDeCopias::con_cerrojo_copias(const std::function<void()>& f) {
    std::lock_guard g(estado_->candado_copias());
    f();
}

ComprobacionBd::ComprobacionBd(std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd)
    : DeArea("savevyr/bd"), bd_(std::move(bd)) {}

nucleo::Resultado<actualizar::EstadoBd> ComprobacionBd::actualizar_bd() {
    auto r = savevyr::bd_vornelle::comprobar_ahora(*bd_);
    // A failed check passes its error on unchanged; "nothing new" is a success with `cambiada`
    // false.
    if (!r) return r.error();
    return actualizar::EstadoBd{r->cambiada, r->nombre};
}

NovedadesCatalogo::NovedadesCatalogo(std::shared_ptr<catalogo::Catalogo> catalogo)
    : DeArea("biblioteca"), catalogo_(std::move(catalogo)) {}

void NovedadesCatalogo::enviar_novedades(std::vector<biblioteca::Juego> juegos) {
    catalogo_->tras_buscar_novedades(juegos);
}

std::optional<std::string> RemotasConfiguradas::direccion_remota(std::string_view clave) {
    return actualizar::direccion_remota(clave);
}

bool ConsentimientoEnvio::envio_activado() { return supabase::estado_envio().activado; }

bool MetricasCompartidas::rutas() { return comandos_shell::leer_metricas().rutas; }

nucleo::Resultado<catalogo::Servidor> ServidorConfigurado::leer_servidor() {
    auto url = servidor_contribuciones();
    // An empty address counts as no server, so callers never get a `Servidor` with nothing to
    // connect to.
    if (!url || url->empty()) return nucleo::fallo("servidor no disponible");
    return catalogo::Servidor{*url};
}

void HilosDeLaAplicacion::adoptar(nucleo::Hilo hilo) { hilos_.adoptar(std::move(hilo)); }

bool HilosDeLaAplicacion::arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) {
    return hilos_.arrancar(nombre, std::move(cuerpo));
}

// Pins waiting to be sent, shared between the callers and one worker thread. `m` guards both the
// queue and `trabajando`, which is true from the moment a worker is asked for until it finds
// nothing left or is told to stop. One worker at a time keeps the order: a pin followed by an
// unpin of the same copy must end unpinned.
struct FijadasEnLaNube::Cola {
    struct Cambio {
        std::string id, archivo;
        bool fijar = false;
    };
    std::mutex m;
    std::deque<Cambio> pendientes;
    bool trabajando = false;  // a thread is taking them in order
};

// The queue is in a shared pointer because the worker keeps it too and does not touch this object.
FijadasEnLaNube::FijadasEnLaNube(hilos::Conjunto& hilos)
    : DeArea("nube"), hilos_(hilos), cola_(std::make_shared<Cola>()) {}

// Returns without waiting for the cloud. If three changes arrive quickly, the first raises
// `trabajando` and starts the thread; the other two are queued and return at once, and the same
// thread sends all three in order.
void FijadasEnLaNube::fijar_en_nube(const std::string& id, const std::string& archivo, bool fijar) {
    {
        std::lock_guard g(cola_->m);
        // Queued before `trabajando` is looked at, under the same lock, so a worker that is still
        // running is certain to find it.
        cola_->pendientes.push_back({id, archivo, fijar});
        if (cola_->trabajando) return;
        cola_->trabajando = true;
    }
    auto cola = cola_;
    const bool creado = hilos_.arrancar("nube_fijar", [cola](std::stop_token parada) {
        for (;;) {
            Cola::Cambio c;
            {
                std::lock_guard g(cola->m);
                // Finding the queue empty and lowering `trabajando` happen under one lock. Were
                // they apart, a change queued in between would see a worker that is about to leave
                // and would wait for the next call. A stop request leaves the remaining changes in
                // the queue unsent.
                if (cola->pendientes.empty() || parada.stop_requested()) {
                    cola->trabajando = false;
                    return;
                }
                c = std::move(cola->pendientes.front());
                cola->pendientes.pop_front();
            }
            // Sent with the lock released, so queuing another pin does not wait for this one.
            nube::hilo_fijar(c.id, c.archivo, c.fijar);
        }
    });
    // Lowering the flag lets the next call try again with a new thread. The change stays in the
    // queue, so that thread would send it first.
    if (!creado) {
        std::lock_guard g(cola_->m);
        cola_->trabajando = false;
        nucleo::diag("nube", "fijada de {} sin anotar en la nube: no se pudo crear el hilo", id);
    }
}

// True means that the upload thread was started, not that the copy reached the cloud. The thread
// owns the game's data and shares `estado` and `respaldos`, so it needs nothing from this object
// once it runs.
bool CopiasEnLaNube::subir_a_nube(const biblioteca::Juego& j, const std::filesystem::path& copia,
                                  const std::vector<std::string>& fijadas) {
    // Without an account no thread is started at all.
    if (!nube::local().token) return false;
    nube::CopiaNueva c{j.id, j.nombre, copia, fijadas};
    auto estado = estado_;
    auto respaldos = respaldos_;
    return hilos_.arrancar("nube_subir", [estado, respaldos, c = std::move(c)](std::stop_token) {
        nube::sincronizar_juego(*estado, c, respaldos->subidas);
    });
}

// Does nothing without an account. A thread that cannot be created is logged and the change is not
// retried here.
void CopiasEnLaNube::sincronizar_huecos(const biblioteca::Juego& j, std::optional<std::uint32_t> borrado) {
    if (!nube::local().token) return;
    auto estado = estado_;
    if (!hilos_.arrancar("nube_huecos", [estado, j, borrado](std::stop_token) { nube::hilo_huecos(*estado, j, borrado); }))
        nucleo::diag("nube", "huecos de {} sin sincronizar: no se pudo crear el hilo", j.id);
}

void CopiasEnLaNube::traer_huecos(const biblioteca::Juego& j) {
    if (!nube::local().token) return;
    auto estado = estado_;
    // `juego_` is a weak pointer and is captured as one, so a thread waiting to run does not keep
    // the game area alive. Once locked, `partidas` owns it until the slots have been brought.
    auto juego = juego_;
    if (!hilos_.arrancar("nube_traer", [estado, juego, j](std::stop_token) {
            // Gone only while the application closes: nothing is brought then.
            auto v = juego.lock();
            if (!v) return;
            PartidasParaLaNube partidas(std::move(v));
            nube::hilo_traer_huecos(*estado, partidas, j);
        }))
        nucleo::diag("nube", "huecos de {} sin traer de la nube: no se pudo crear el hilo", j.id);
}

void CopiasEnLaNube::borrar_en_nube(const std::string& id, const std::string& carpeta, const std::string& archivo) {
    if (!nube::local().token) return;
    auto estado = estado_;
    // Carries all that the deletion needs, so the local copy may already be gone when the thread
    // runs.
    supabase::Pendiente p{id, carpeta, archivo};
    if (!hilos_.arrancar("nube_borrar", [estado, p](std::stop_token) { nube::hilo_borrar_copia(*estado, p); }))
        nucleo::diag("nube", "copia {} de {} sin borrar de la nube: no se pudo crear el hilo", archivo, id);
}

void PrioridadDelProceso::prioridad_propia(bool jugando) {
    // Only a lower priority while a game runs; the stand-in cannot always raise it back, so a
    // refusal there is left as it is.
    auto p = plataforma::procesos();
    (void)p->fijar_prioridad(p->actual(), jugando ? plataforma::Prioridad::bajo_normal : plataforma::Prioridad::normal);
}

sesiones::AjustesJuego AjustesGenerales::ajustes_juego() {
    // Read afresh at each call, so a changed setting applies from the next game without a restart.
    auto a = configuracion::leer_general();
    return sesiones::AjustesJuego{a.cerrar_ventana_al_jugar, a.cerrar_chat_al_jugar, a.plus_al_jugar};
}

bool ChatsDeLaAplicacion::chat_acoplado() { return chats_->leer_ajustes().acoplado; }
void ChatsDeLaAplicacion::colocar_chats() { chats_->colocar(); }
bool ChatsDeLaAplicacion::abrir_chats_al_iniciar() { return chats_->leer_ajustes().abrir_al_iniciar; }
void ChatsDeLaAplicacion::reconectar_chats(bool reconectar) { chats_->reconectar(reconectar); }

void ComprobacionesDeVersiones::comprobar_actualizaciones(bool potato, bool minimizado) {
    // When checks are off neither thread starts, whatever the mode.
    if (!activas_) return;
    hilos_.arrancar("actualizar", [act = act_, minimizado](std::stop_token parada) {
        act->vigilar_versiones(parada, minimizado);
    });
    // Potato mode gets this thread in addition to the one above, not in its place.
    if (potato) hilos_.arrancar("actualizar_potato", [act = act_](std::stop_token parada) { act->avisar_potato(parada); });
}
std::vector<std::string> ChatsDeLaAplicacion::chats_abiertos() { return chats_->abiertos(); }
std::string ChatsDeLaAplicacion::servicio_chat_activo() { return chats_->servicio_activo(); }
void ChatsDeLaAplicacion::recordar_chats(const std::vector<std::string>& chats, const std::string& servicio) {
    chats_->dejar_pendientes(chats, servicio);
}
void ChatsDeLaAplicacion::cerrar_chats() { chats_->cerrar_todo(); }

// The shell is asked on the interface thread. If that thread gives no answer, the window is taken
// not to exist.
bool VentanaDeLaAplicacion::existe_principal() {
    return app_.consultar_en_hilo_principal<bool>([a = &app_] { return a->shell().existe_ventana(ventana::kPrincipal); })
        .value_or(false);
}

// There are two ways to know nothing: the interface thread did not answer (the outer optional) or
// the shell's reply was an error or not a boolean (the inner one). `value_or` folds both into an
// empty result, so a caller can tell "hidden" from "unknown".
std::optional<bool> VentanaDeLaAplicacion::principal_visible() {
    return app_.consultar_en_hilo_principal<std::optional<bool>>([a = &app_]() -> std::optional<bool> {
                   auto v = a->shell().operar_ventana(ventana::kPrincipal, "is_visible", Json::object());
                   if (v && v->is_boolean()) return v->get<bool>();
                   return std::nullopt;
               })
        .value_or(std::nullopt);
}

// Waits for the interface thread, so the state is written before the caller goes on, for instance
// to close the window. A failed save is logged and stops nothing.
void VentanaDeLaAplicacion::guardar_posicion() {
    app_.en_hilo_principal_y_esperar([a = &app_] {
        if (auto g = a->guardar_estados(); !g) nucleo::diag("ventana", "{}", g.mensaje());
    });
}

void VentanaDeLaAplicacion::cerrar_principal() {
    // Posted without waiting: the window may still exist when this returns.
    app_.shell().en_hilo_principal(
        [a = &app_] { (void)a->shell().operar_ventana(ventana::kPrincipal, "close", Json::object()); });
}

// This and `encajar_principal` run on the calling thread, while showing and closing are posted to
// the interface thread.
bool VentanaDeLaAplicacion::crear_principal() { return ventana::crear_ventana_principal(app_).ok(); }
void VentanaDeLaAplicacion::encajar_principal() { ventana::encajar_ventana_principal(app_); }
void VentanaDeLaAplicacion::mostrar_principal() {
    app_.shell().en_hilo_principal([a = &app_] { ventana::mostrar_principal(*a); });
}
void VentanaDeLaAplicacion::en_hilo_principal(std::function<void()> f) { app_.shell().en_hilo_principal(std::move(f)); }

void AprendizajeDeGuardados::vigilar_carpetas(const biblioteca::Juego& juego) { a_->vigilar_carpetas(juego); }
void AprendizajeDeGuardados::aprender_ubicaciones(const std::optional<biblioteca::Juego>& ultimo) {
    a_->aprender_ubicaciones(ultimo);
}

void CopiaDeSesion::copia_al_cerrar(const biblioteca::Juego& juego, std::uint64_t segundos) {
    savevyr::programar_copia_al_cerrar(v_, juego, segundos);
}

bool PotatoDeSesiones::potato_activo() { return s_->en_potato.load(); }

// Accepts a process list seen within 15 seconds, which spares a fresh scan.
std::optional<std::vector<plataforma::Proceso>> ProcesosDeSesiones::procesos_recientes() { return procesos_recientes(15); }

std::optional<std::vector<plataforma::Proceso>> ProcesosDeSesiones::procesos_recientes(std::uint64_t edad) {
    const auto ahora = nucleo::reloj::segundos_utc();
    // A clock before 1970 gives a negative number, and the cast would turn -1 into
    // 18446744073709551615; 0 is used instead.
    auto vistos = s_->vistos_recientes(ahora < 0 ? 0 : static_cast<std::uint64_t>(ahora), edad);
    if (!vistos) return std::nullopt;
    return vistos->procesos;
}

bool ContribucionServidores::envio_activado() { return supabase::estado_envio().activado; }
bool ContribucionServidores::rutas() { return comandos_shell::leer_metricas().rutas; }
std::string ContribucionServidores::instalacion() { return supabase::instalacion(); }
nucleo::Resultado<void> ContribucionServidores::enviar(const Json& sobre) {
    // The server is looked up for each envelope, and having none is reported as the error of the
    // send.
    auto s = servidor_->leer_servidor();
    if (!s) return s.error();
    return catalogo::enviar_por_http(*s, sobre);
}

VentanaDelante::VentanaDelante() : DeArea("app"), va_(plataforma::ventana_activa()) {}

std::optional<plataforma::Pid> VentanaDelante::pantalla_completa() { return va_->pantalla_completa(); }

// True needs proof: the window exists, the shell says it is visible and it is not minimized. A
// missing window, an odd reply or no reply at all gives false.
bool PrincipalALaVista::principal_visible() {
    return app_.consultar_en_hilo_principal<bool>([a = &app_] {
                   app::Shell& shell = a->shell();
                   if (!shell.existe_ventana(ventana::kPrincipal)) return false;
                   auto visible = shell.operar_ventana(ventana::kPrincipal, "is_visible", Json::object());
                   return visible && visible->is_boolean() && visible->get<bool>() &&
                          !ventana::consulta_ventana(shell, ventana::kPrincipal, "is_minimized");
               })
        .value_or(false);
}

std::optional<std::filesystem::path> SteamInstalado::carpeta_steam() { return tiendas::steam::carpeta_steam(); }

// Just a pass that reached its end counts as done; any other ending gives false.
bool TrabajoRequisitos::requisitos(const std::vector<biblioteca::Juego>& juegos, std::stop_token parada) {
    return requisitos::tarea_requisitos(juegos, *portadas_, parada) == requisitos::FinPasada::completa;
}

// Keeps two kinds of "no" apart. A search that ran and found nothing is a success holding an empty
// optional; a store that could not be reached, or a missing data folder, is a failure. A caller
// can then remember the first and try again after the second.
nucleo::Resultado<std::optional<std::uint64_t>> PortadasPorNombre::appid_de_nombre(const std::string& nombre) {
    const auto datos = nucleo::carpeta_datos();
    if (!datos) return nucleo::fallo("no data folder for the cover search");
    auto cache = portadas::leer_cache(*datos);
    const auto b = portadas::buscar_portada(cache, nombre);
    switch (b.tipo) {
        case portadas::Hallazgo::encontrado: return std::optional<std::uint64_t>{b.appid};
        case portadas::Hallazgo::no_encontrado: return std::optional<std::uint64_t>{};
        // Leaves the switch for the failure below.
        case portadas::Hallazgo::no_disponible: break;
    }
    return nucleo::fallo("the store's search could not be reached");
}

std::string PortadasPorNombre::sin_edicion(const std::string& nombre) { return portadas::quitar_edicion(nombre); }

// An empty model counts as unknown, so callers need to test one case, not two.
std::optional<std::string> PerfilDelEquipo::cpu_modelo() {
    auto h = hw::leer_hw();
    if (!h || h->cpu_modelo.empty()) return std::nullopt;
    return std::move(h->cpu_modelo);
}

std::optional<requisitos::Hw> PerfilDelEquipo::leer_hw() {
    auto h = hw::leer_hw();
    if (!h) return std::nullopt;
    // Unlike `cpu_modelo`, the models are passed on even when empty: one unknown part does not
    // hide the rest of the machine.
    return requisitos::Hw{std::move(h->cpu_modelo), std::move(h->gpu_modelo), static_cast<float>(h->ram_gb), h->gpu_vram_gb};
}

void RefrescoDelEquipo::actualizar_hw() { hw::actualizar(v_); }

namespace {
// A reply that says tracing failed is still a success here: its `ok` and `error` travel inside the
// value. The failure result is kept for no reply at all.
nucleo::Resultado<savevyr::observar::Escrituras> escrituras(const std::optional<sensores::Escrituras>& r) {
    // Nothing back is a service that is not there: the learning counts it as no tracing.
    if (!r) return nucleo::fallo("sin servicio de sensores");
    return savevyr::observar::Escrituras{r->ok, r->error, r->carpetas, r->archivos, r->claves};
}
}  // namespace

nucleo::Resultado<savevyr::observar::Escrituras> EscriturasDelServicio::empezar(const std::vector<plataforma::Pid>& p) {
    // The service's call takes 32-bit ids, so the list is copied into that type element by
    // element.
    return escrituras(sensores::empezar_escrituras(std::vector<std::uint32_t>(p.begin(), p.end())));
}
nucleo::Resultado<savevyr::observar::Escrituras> EscriturasDelServicio::terminar() {
    return escrituras(sensores::terminar_escrituras());
}

bool SensoresDeLaAplicacion::tienda() { return maquina_->tienda(); }

// Leans the opposite way to `PrincipalALaVista`: a missing window, an odd reply or no reply counts
// as in view. Only a clear "hidden" or "minimized" gives false.
bool SensoresDeLaAplicacion::principal_a_la_vista() {
    return app_.consultar_en_hilo_principal<bool>([a = &app_] {
                   app::Shell& shell = a->shell();
                   if (!shell.existe_ventana(ventana::kPrincipal)) return true;
                   auto visible = shell.operar_ventana(ventana::kPrincipal, "is_visible", Json::object());
                   if (!visible || !visible->is_boolean()) return true;
                   return visible->get<bool>() && !ventana::consulta_ventana(shell, ventana::kPrincipal, "is_minimized");
               })
        .value_or(true);
}

sensores_instalar::Imagen SensoresDeLaAplicacion::imagen() {
    sensores_instalar::Imagen i;
    // The sensor program is looked for beside the running executable. If that path is unknown,
    // `ruta` stays empty while the expected hash is still filled in.
    if (auto yo = plataforma::procesos()->ejecutable_actual()) i.ruta = yo->parent_path() / "vornelle-sensores";
    i.sha256 = kHuellaSensores;
    return i;
}

void RequisitosGuardados::con_requisitos(const std::function<void(const savevyr::bd::Requisitos&)>& usar) {
    // A copy, so the cache is not held while the caller reads Steam's app cache from disk.
    savevyr::bd::Requisitos r;
    {
        auto g = requisitos::cache_requisitos();
        r.reserve(g->mapa.size());
        for (const auto& [id, e] : g->mapa) {
            savevyr::bd::Requisito q;
            // A number that does not fit in 32 bits is left out rather than cut: 4294967296 would
            // become 0. The entry is still added, with its release date.
            if (e.appid && *e.appid <= std::numeric_limits<std::uint32_t>::max()) q.appid = static_cast<std::uint32_t>(*e.appid);
            q.fecha = e.salida;
            r.emplace(id, q);
        }
    }
    usar(r);
}

std::vector<std::filesystem::path> LugaresDeGuardados::ubicaciones(const biblioteca::Juego& j) {
    std::vector<std::filesystem::path> r;
    // Locations under "HKCU\" are registry keys, not folders, and would make meaningless paths;
    // `claves_registro` deals in keys.
    for (const auto& u : savevyr::bd::resolver_ubicaciones(*c_, j))
        if (!u.ruta.starts_with("HKCU\\")) r.emplace_back(u.ruta);
    return r;
}

std::vector<std::filesystem::path> LugaresDeGuardados::archivos_config(const biblioteca::Juego& j) {
    return savevyr::bd::archivos_config_aprendidos(*c_, j.id);
}

std::vector<std::string> LugaresDeGuardados::claves_registro(const biblioteca::Juego& j) {
    auto r = savevyr::bd::claves_aprendidas(*c_, j.id);
    for (auto& k : savevyr::bd::rutas_config_bd(j, savevyr::bd::marcadores_de_juego(j)).claves) r.push_back(std::move(k));
    // `unique` drops only neighbouring repeats, so the sort has to come first. A key both learned
    // and listed in the database then appears once.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

std::optional<std::string> EquipoDelPerfil::modelo_gpu() {
    // The cached profile (read from hw.json the first time); none leaves the maker unknown.
    auto h = hw::leer_hw();
    if (!h || h->gpu_modelo.empty()) return std::nullopt;
    return std::move(h->gpu_modelo);
}

std::string GraficaDelPerfil::grafica_de_este_pc() {
    auto h = hw::leer_hw();
    // No profile and an unknown card give the same empty text, where `modelo_gpu` gives an empty
    // optional.
    return h ? std::move(h->gpu_modelo) : std::string();
}

// The one sensor reader behind `temperaturas`, `uso` and `instantanea`.
struct LecturaEnVivo::Estado {
    std::mutex m;
    std::optional<gpu_extra::Lector> lector;  // opened at the first reading, not at start-up
    // The lock covers opening as well as reading, so two threads calling at once cannot open two
    // readers or use one at the same time. The second caller waits for a whole reading.
    gpu_extra::LecturaHud leer() {
        std::lock_guard g(m);
        if (!lector) lector = gpu_extra::abrir_lector();
        return gpu_extra::leer_metricas(*lector);
    }
};

LecturaEnVivo::LecturaEnVivo() : DeArea("hw"), e_(std::make_unique<Estado>()) {}
// Defined here because `Estado` is complete only in this file, and a `unique_ptr` cannot delete an
// incomplete type.
LecturaEnVivo::~LecturaEnVivo() = default;

fps::Temperaturas LecturaEnVivo::temperaturas() {
    // Each call takes a new full reading, so values from `temperaturas` and `uso` belong to
    // slightly different moments; `instantanea` gives them all from one.
    auto h = e_->leer();
    fps::Temperaturas t;
    t.cpu = h.cpu_temp;
    t.gpu = h.gpu_temp;
    // The snapshot keeps one memory temperature, the hottest module's.
    t.memoria_max = h.ram_temp;
    t.memoria_min = h.ram_temp;
    return t;
}

fps::UsoMemoria LecturaEnVivo::uso() {
    auto h = e_->leer();
    fps::UsoMemoria u;
    // A percentage of the total: 8 GB used of 32 gives 25. It stays unset when either figure is
    // missing, and the test for a total above zero avoids a division by zero.
    if (h.ram_gb && h.ram_total_gb && *h.ram_total_gb > 0) u.carga = 100.0 * *h.ram_gb / *h.ram_total_gb;
    u.video_gb = h.vram_gb;
    return u;
}

std::vector<bandeja::Periferico> BateriasDeLaBandeja::baterias() {
    // Read once for the whole list, not once per device.
    const auto nombres = hud::nombres_baterias();
    std::vector<bandeja::Periferico> r;
    for (const auto& b : bateria::baterias()) {
        bandeja::Periferico p;
        p.nombre = hud::nombre_periferico(b, nombres);
        // A device whose level is unknown is still listed, with `nivel` unset, so it does not
        // vanish from the menu.
        if (b.nivel) p.nivel = *b.nivel;
        p.cargando = b.cargando;
        r.push_back(std::move(p));
    }
    return r;
}

gpu_extra::LecturaHud LecturaEnVivo::instantanea() { return e_->leer(); }

fps::EstadoPrincipal PrincipalParaHud::principal() {
    return app_.consultar_en_hilo_principal<fps::EstadoPrincipal>([a = &app_] {
                   fps::EstadoPrincipal e;
                   app::Shell& shell = a->shell();
                   e.existe = shell.existe_ventana(ventana::kPrincipal);
                   // With no window there is nothing more to ask, and the other two fields keep
                   // their defaults.
                   if (!e.existe) return e;
                   // An error or a reply that is not a boolean becomes "unknown", which the caller
                   // can tell from false.
                   auto booleano = [&](const char* op) -> std::optional<bool> {
                       auto r = shell.operar_ventana(ventana::kPrincipal, op, Json::object());
                       if (r && r->is_boolean()) return r->get<bool>();
                       return std::nullopt;
                   };
                   e.visible = booleano("is_visible");
                   e.minimizada = booleano("is_minimized");
                   return e;
               })
        // The interface thread did not answer: the reading is taken, as for a failed query.
        .value_or(fps::EstadoPrincipal{true, std::nullopt, std::nullopt});
}

std::uint64_t EquipoDelPerfil::monitores() { return plataforma::monitores()->lista().size(); }

nucleo::Resultado<bool> JuegoEnMarcha::juego_en_ejecucion(const std::string& id) {
    // Just the library and the session state are filled in; the other neighbours keep their
    // defaults.
    biblioteca::Vecinos v;
    v.biblioteca = b_;
    v.estado = e_;
    return biblioteca::juego_en_ejecucion(v, id);
}

std::vector<std::string> IdsEnMarcha::juegos_en_marcha() { return s_->en_marcha(); }
std::vector<std::string> IdsEnMarcha::juegos_abiertos() { return s_->en_marcha(); }

// Gives both lengths and leaves the choice to the caller. `juego` is unset when the game has no
// length of its own, so "same as the general one" and "not set" stay distinct.
perfiles_sesion::DuracionReplay::Duracion ReplayDelJuego::duracion_replay(const std::string& id) {
    const auto a = replay::leer_ajustes();
    Duracion d;
    if (auto it = a.por_juego.find(id); it != a.por_juego.end()) d.juego = it->second;
    d.general = a.segundos;
    return d;
}

// Passing no length removes the game's entry, which puts it back on the general length. The
// settings are read just before and saved whole, so the other games' entries are carried over.
nucleo::Resultado<void> ReplayDelJuego::guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> segundos) {
    auto a = replay::leer_ajustes();
    if (segundos) a.por_juego[id] = *segundos;
    else a.por_juego.erase(id);
    auto r = replay::guardar_ajustes(std::move(a));
    if (!r) return r.error();
    return {};
}

std::vector<std::pair<std::string, std::string>> PrecargaDeFotogramas::entorno_lanzamiento() {
    // No library to preload, or the counter switched off, adds no variables to the game.
    if (gl_.empty() || !fps::leer_ajustes().activado) return {};
    // The program inherits this process's own environment, so that is what it adds to.
    const char* actual = std::getenv("LD_PRELOAD");
    // An unset variable is passed as nothing and an empty one as empty text; an existing list is
    // handed over so that it can be kept along with the new library.
    return fps::entorno_precarga(gl_, actual ? std::optional<std::string>(actual) : std::nullopt);
}

nucleo::Resultado<biblioteca::Juego> PartidasParaLaNube::juego(std::string_view id) {
    return savevyr::juego_de_biblioteca(*v_->biblioteca, id);
}

bool PartidasParaLaNube::abierto(const biblioteca::Juego& j) {
    const auto ids = v_->en_marcha->juegos_en_marcha();
    // Compares by id, so a game renamed while it is open is still found.
    return std::find(ids.begin(), ids.end(), j.id) != ids.end();
}

std::filesystem::path PartidasParaLaNube::carpeta_copias(const biblioteca::Juego& j) {
    return savevyr::carpeta_copias_juego(*v_->estado, j);
}

std::vector<nube::PartidasDeJuego::Lugar> PartidasParaLaNube::lugares(const biblioteca::Juego& j) {
    std::vector<Lugar> r;
    // The flag says whether the place holds settings rather than saved games.
    for (auto& u : savevyr::bd::ubicaciones_de_juego(*v_->contexto, j))
        r.push_back({std::move(u.ruta), u.tipo == savevyr::bd::TipoUbicacion::config});
    return r;
}

// For a copy that came from elsewhere, and it stops at the first failure: the copy is verified,
// then its parts must be readable within the game's allowed roots, then the whole is compared with
// those same roots. Nothing is restored here.
nucleo::Resultado<void> PartidasParaLaNube::comprobar_ajena(const biblioteca::Juego& j,
                                                            const std::filesystem::path& copia) {
    if (auto d = savevyr::copias::verificar_copia(*v_->estado, copia); !d) return d.error();
    const auto raices = savevyr::seguro::raices_permitidas(*v_, j);
    auto partes = savevyr::partes_de_copia(*v_->estado, copia, raices);
    // Just the success of reading the parts matters; the list itself is not used further.
    if (!partes) return partes.error();
    return savevyr::comprobar_copia_entera(*v_->estado, copia, raices);
}

nucleo::Resultado<void> PartidasParaLaNube::terminar_cambio_huecos(const biblioteca::Juego& j) {
    // Finishes a slot change under the same allowed roots that `comprobar_ajena` uses.
    return savevyr::huecos::terminar_cambio(*v_->estado, savevyr::huecos::carpeta_huecos(*v_->estado, j),
                                            savevyr::seguro::raices_permitidas(*v_, j));
}

nucleo::Resultado<bool> PartidasParaLaNube::restaurar(const biblioteca::Juego& j, std::string_view archivo) {
    return savevyr::restaurar_copia(*v_, j, archivo);
}

// Prefers the programs noted for sessions that have closed and falls back on those kept with the
// play time. A game in neither gives an empty list.
std::vector<std::string> ExesDeSesiones::exes_de_juego(const biblioteca::Juego& j) {
    std::vector<std::string> r;
    {
        // This block ends before the play-time map is locked, so the two locks are never held
        // together and cannot deadlock with code that takes them in the other order.
        auto g = s_->exes_de_cerrados.bloquear();
        if (auto it = g->find(j.id); it != g->end()) r = it->second;
    }
    if (!r.empty()) return r;
    auto g = h_->mapa.bloquear();
    if (auto it = g->find(j.id); it != g->end()) r = it->second.exes;
    return r;
}

void GrabadorDeLaAplicacion::iniciar_replay(Aplicacion&) {
    // The recorder has to be started before its receiving end is asked for.
    replay::iniciar();
    auto receptor = replay::tomar_receptor();
    // A second call stops here, because `control_` is already set. Without a library no thread is
    // started either.
    if (!receptor || control_ || !biblioteca_) return;
    // The receiving end moves into the thread; the body is held in a copyable wrapper.
    auto r = std::make_shared<std::optional<replay::Receptor>>(std::move(receptor));
    // The body moves the receiver out of `r`, so it can run just once. It ignores its stop token
    // and ends on the order `Salir`, which is why `parar` sends one before letting go of the
    // thread.
    control_.emplace("replayvyr", [r, biblioteca = biblioteca_](std::stop_token) {
        replay::hilo_control(std::move(**r), biblioteca, replay::capturas_del_grabador());
    });
    // The keys have a thread of their own, which does obey its stop token. `Teclas` is built
    // inside it, so it lives and dies on that thread.
    teclas_.emplace("replayvyr-tecla", [](std::stop_token parada) {
        replay::teclas::Teclas t(replay::grabador(), plataforma::teclas_globales_aparte(), plataforma::entrada_global(),
                                 plataforma::mandos());
        t.correr(parada);
    });
}

void GrabadorDeLaAplicacion::parar() {
    // The keys go first: a press during the exit has no control thread left to take it.
    teclas_.reset();
    // With no control thread nobody would answer, and the wait below would last its full 5 seconds
    // for nothing.
    if (!control_) return;
    // Shared with the recorder, so an answer that comes after the wait has ended still has
    // somewhere to be written.
    auto respuesta = std::make_shared<replay::Respuesta>();
    replay::enviar_orden(replay::grabador(), replay::orden::Salir{respuesta});
    {
        // The wait tests `respondida`, so an answer given before it begins is not missed and a
        // spurious wake-up does not end it. After 5 seconds the silence is logged and the exit
        // goes on.
        std::unique_lock l(respuesta->m);
        if (!respuesta->cv.wait_for(l, std::chrono::seconds(5), [&] { return respuesta->respondida; }))
            nucleo::diag("replayvyr", "el grabador no respondió a la salida en 5 s");
    }
    control_.reset();
}

std::optional<replay::JuegoGrabable> BibliotecaParaGrabador::juego(const std::string& id) {
    auto j = biblioteca::juego_de_biblioteca(app_.biblioteca(), id);
    // A game with no known folder cannot be recorded, so it is reported like an unknown id.
    if (!j || !j->carpeta) return std::nullopt;
    return replay::JuegoGrabable{j->nombre, *j->carpeta};
}

void GrabadorDeLaAplicacion::silencio_tv(Aplicacion&, const std::filesystem::path& datos) {
    // In the set-up this is step 6 and recording starts at step 15, so the control thread is not
    // running yet and the recorder's state is used directly.
    replay::audio::recuperar_salida(replay::grabador(), datos);
}

// Works on a copy of the state, so the answer may be out of date by the time the caller uses it.
bool GrabadorDeLaAplicacion::grabando() { return replay::copiar_estado(replay::grabador()).grabacion.has_value(); }

void GrabadorDeLaAplicacion::avisar_grabador(const std::vector<std::string>& en_marcha) {
    replay::enviar_orden(replay::grabador(), replay::orden::Juegos{en_marcha});
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::elegir_carpeta(const std::string& titulo,
                                                                              const std::string& inicio) {
    // A folder chooser with a starting place; the library's dialog below sets a filter and
    // extensions instead.
    DialogoArchivo dialogo;
    dialogo.carpeta = true;
    dialogo.titulo = titulo;
    dialogo.inicio = inicio;
    return app_.shell().elegir_archivo(dialogo);
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::elegir(const biblioteca::Dialogo& d) {
    DialogoArchivo dialogo;
    dialogo.titulo = d.titulo;
    dialogo.filtro = d.filtro;
    dialogo.extensiones = d.extensiones;
    dialogo.carpeta = d.carpeta;
    return app_.shell().elegir_archivo(dialogo);
}

std::optional<std::string> ServidorConfigurado::servidor_contribuciones() { return app::servidor_contribuciones(); }

AjustesActualizador ShellDelActualizador::ajustes() {
    auto a = app_.contexto().configuracion.actualizador;
    // A non-empty KESTRUN_DESCARGAS_URL replaces the whole list of endpoints with one. The slash
    // is added just when missing, so "base" and "base/" both give "base/latest.json". `a` is a
    // copy, and the application's configuration is left as it was.
    if (auto base = plataforma::entorno()->variable("KESTRUN_DESCARGAS_URL"); base && !base->empty())
        a.endpoints = {*base + (base->back() == '/' ? "" : "/") + "latest.json"};
    return a;
}

void ShellDelActualizador::guardar_ventanas() {
    app_.en_hilo_principal_y_esperar([a = &app_] {
        // A failed save is logged and does not hold up the update.
        if (auto r = a->guardar_estados(); !r) nucleo::diag("ventana", "{}", r.mensaje());
    });
}

nucleo::Resultado<void> ShellDelActualizador::reiniciar() { return app_.reiniciar(); }

// A window that does not exist is not a hidden one, and neither is one whose thread gives no
// answer: both give false. If the window exists but its visibility cannot be read, it counts as
// hidden.
bool ShellDelActualizador::principal_escondida() {
    return app_.consultar_en_hilo_principal<bool>([a = &app_] {
                   app::Shell& shell = a->shell();
                   if (!shell.existe_ventana(ventana::kPrincipal)) return false;
                   auto visible = shell.operar_ventana(ventana::kPrincipal, "is_visible", Json::object());
                   return !visible || !visible->is_boolean() || !visible->get<bool>() ||
                          ventana::consulta_ventana(shell, ventana::kPrincipal, "is_minimized");
               })
        .value_or(false);
}

void ShellDelActualizador::mostrar_principal() {
    app_.shell().en_hilo_principal([a = &app_] { ventana::mostrar_principal(*a); });
}

std::optional<nucleo::reloj::Mono::time_point> EstadoParaInformes::hora_de_apertura() {
    return preparar::hora_de_apertura();
}

std::optional<std::string> EstadoParaInformes::pantalla() { return configuracion::pantalla_actual(); }

bool EstadoParaInformes::potato_activo() {
    return app_.vecindario().potato->activo();
}

bool EstadoParaInformes::potato_por_juego() { return app_.sesiones().potato_por_juego.load(); }

void ErroresTrasPartida::whea_tras_partida(std::optional<std::uint64_t> inicio,
                                           const std::optional<std::string>& nombre) {
    whea::revisar_tras_partida(inicio, nombre);
}

nucleo::Resultado<replay::ClipSubido> ClipsEnLaNube::subir_clip(const std::filesystem::path& grabaciones,
                                                                 const std::filesystem::path& clip) {
    auto r = nube::subir_clip(grabaciones, clip);
    // The cloud's error goes to the recorder unchanged; on success the result is converted to the
    // recorder's own type.
    if (!r) return r.error();
    return replay::ClipSubido{std::move(r->nube), std::move(r->enlace)};
}

nucleo::Resultado<std::vector<std::string>> ClipsEnLaNube::clips_en_nube() { return nube::clips_en_nube(); }

nucleo::Resultado<void> ClipsEnLaNube::borrar_clip(const std::filesystem::path& clip) {
    return nube::borrar_clip_de_nube(clip);
}

std::optional<std::string> ClipsEnLaNube::leer_subido(const std::filesystem::path& clip) {
    return nube::leer_subido(clip);
}

nucleo::Resultado<void> ClipsEnLaNube::marcar_subido(const std::filesystem::path& clip, std::string_view nombre) {
    return nube::marcar_subido(clip, nombre);
}

std::optional<Json> AjustesParaInforme::ajustes(const biblioteca::Juego& juego) {
    auto a = graficos_editar::ajustes_actuales(*lugares_, juego);
    // Settings that cannot be read leave the report without them instead of making it fail.
    if (!a) return std::nullopt;
    return Json(*a);
}

// Meant to wrap a whole read, change and save, since `leer` and `guardar` take no lock of their
// own in this class. Without a path `f` still runs, unlocked: `guardar` writes nothing in that
// case, so there is no file to protect.
void InformeDelShell::con_cerrojo(const std::function<void()>& f) {
    auto ruta = informe::ruta_informe();
    if (!ruta) return f();
    std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
    f();
}

// Without a data folder the switches read as their defaults and nothing is written.
nucleo::Resultado<Json> InformeDelShell::leer() { return Json(informe::leer_datos()); }

std::optional<std::string> InformeDelShell::serializar(const Json& j) {
    // Goes through text to turn loose JSON into the typed record, so what comes out has the
    // record's own form. JSON that does not fit the record gives nothing.
    auto d = nucleo::json::registro_de_texto<informe::Datos>(nucleo::json::escribir(j));
    if (!d) return std::nullopt;
    return informe::serializar_datos(*d);
}

void InformeDelShell::guardar(const Json& j) {
    auto ruta = informe::ruta_informe();
    if (!ruta) return;
    auto d = nucleo::json::registro_de_texto<informe::Datos>(nucleo::json::escribir(j));
    // JSON that does not fit the record is dropped without a word and the file keeps its earlier
    // content.
    if (d) informe::guardar_datos(*ruta, *d);
}

Json InformeDelShell::estado() { return informe::estado(); }

}  // namespace app::proveedores
