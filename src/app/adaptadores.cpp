/*
 * Answers the narrow interfaces that the updater, the HUD, potato mode, the phone remote, the tray
 * and others ask for, by calling the areas that own the data. Most methods are one call plus a
 * conversion of types or failures. What touches a window is passed to the shell's main thread,
 * either waiting for an answer, with a chosen fallback when none comes, or without waiting. Shared
 * areas are reached through pointers the adapters hold or through the application itself. The
 * recorder adapter has an order to keep: its control thread starts before its key thread, and on
 * exit the keys stop first.
 */
#include "app/adaptadores.hpp"

#include "contribuir/metricas.hpp"
#include "contribuir/servidor.hpp"
#include "contribuir/sobre.hpp"

#include "idioma/idioma.hpp"

#include "emuvyr/abiertos.hpp"
#include "emuvyr/estado_area.hpp"

#include "hw/estado.hpp"
#include "hw/whea.hpp"

#include <charconv>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "graficos/sesion/perfiles_sesion.hpp"
#include "hud/ajustes.hpp"
#include "hud/conectar.hpp"
#include "potato/potato.hpp"
#include "hud/lineas.hpp"
#include "hud/superposicion.hpp"
#include "hw/gpu_extra.hpp"
#include "replay/audio_salida.hpp"
#include "replay/conectar.hpp"
#include "replay/ajustes.hpp"
#include "replay/estado.hpp"
#include "replay/previa.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/directo/comandos_sesion.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo_preparado.hpp"
#include "hud/lectura.hpp"
#include "app/aplicacion.hpp"
#include "app/huella_sensores.hpp"
#include "fps/ajustes.hpp"
#include "fps/bateria.hpp"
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
#include "plataforma/sonido.hpp"
#include "replay/directo/chats.hpp"
#include "app/comandos_shell.hpp"
#include "app/ventana_principal.hpp"
#include "bench/lab/estres_prueba.hpp"
#include "configuracion/configuracion.hpp"
#include "contribuir/ajustes.hpp"
#include "supabase/supabase.hpp"
#include "plataforma/entorno.hpp"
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
#include "nucleo/utf8.hpp"
#include "plataforma/medios.hpp"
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

namespace app::adaptadores {

CerrojoDeCopias::CerrojoDeCopias(std::shared_ptr<savevyr::Estado> estado)
    : DeArea("savevyr"), estado_(std::move(estado)) {}

// Runs `f` on the calling thread with the copy lock held from before its first line until it
// returns; the guard also frees the lock if `f` throws. A long `f` therefore keeps every other
// user of this lock waiting.
void CerrojoDeCopias::con_cerrojo_copias(const std::function<void()>& f) {
    std::lock_guard g(estado_->candado_copias());
    f();
}

ComprobacionBd::ComprobacionBd(std::shared_ptr<const savevyr::bd_vornelle::Vecinos> bd)
    : DeArea("savevyr/bd"), bd_(std::move(bd)) {}

nucleo::Resultado<actualizar::EstadoBd> ComprobacionBd::actualizar_bd() {
    // A failed check goes back as the failure itself, so the title bar can tell "could not be
    // checked" from a check that ran and changed nothing.
    auto r = savevyr::bd_vornelle::comprobar_ahora(*bd_);
    if (!r) return r.error();
    return actualizar::EstadoBd{r->cambiada, r->nombre};
}

NovedadesCatalogo::NovedadesCatalogo(std::shared_ptr<catalogo::Catalogo> catalogo)
    : DeArea("biblioteca"), catalogo_(std::move(catalogo)) {}

void NovedadesCatalogo::enviar_novedades(std::vector<biblioteca::Juego> juegos) {
    catalogo_->tras_buscar_novedades(juegos);
}

std::optional<std::string> RemotasConfiguradas::direccion_remota(std::string_view clave) {
    // The namespace is needed: the unqualified name would find this method first and not the free
    // function that reads the remote configuration.
    return actualizar::direccion_remota(*remoto_, clave);
}

std::string UsuarioComunidad::apodo_comunidad() { return contribuir::leer_ajustes_comunidad().apodo; }

// The sharing choices are read only when sending is on at all.
bool UsuarioComunidad::con_hardware() {
    return supabase::estado_envio(*envio_).activado && contribuir::leer_metricas().hardware;
}

// The emulator community lives on the fixes board: the board's identity, whatever the sending switch.
std::string UsuarioComunidad::instalacion() { return supabase::instalacion_tablero(*envio_); }

std::optional<emuvyr::comunidad::Usuario::Modelos> UsuarioComunidad::modelos_equipo() {
    // Both models come from one reading. When the hardware cannot be read the answer is nothing,
    // not a pair of empty names.
    auto h = hw::leer_hw(*hw_);
    if (!h) return std::nullopt;
    return Modelos{h->gpu_modelo, h->cpu_modelo};
}

bool MetricasCompartidas::rutas() { return contribuir::leer_metricas().rutas; }

nucleo::Resultado<catalogo::Servidor> ServidorConfigurado::leer_servidor() {
    // Whatever the reason the server could not be read, the catalogue gets the same fixed failure
    // text; on success only the address is passed on.
    auto s = contribuir::leer_servidor(*envio_);
    if (!s) return nucleo::fallo("servidor no disponible");
    return catalogo::Servidor{s->url};
}

void HilosDeLaAplicacion::adoptar(nucleo::Hilo hilo) { hilos_.adoptar(std::move(hilo)); }

bool SesionesDeEmuladores::sesion_emulador() { return !emuvyr::sesiones_abiertas(*emuvyr_).empty(); }

bool HilosDeLaAplicacion::arrancar(const std::string& nombre, std::function<void(std::stop_token)> cuerpo) {
    return hilos_.arrancar(nombre, std::move(cuerpo));
}

void EnergiaDeAjustes::ejecutar(std::string_view accion) {
    // A PC that refuses to suspend is not reported: the user is away.
    (void)configuracion::sistema_energia_accion(*v_, accion);
}

void PrioridadDelProceso::prioridad_propia(bool jugando) {
    // Only a lower priority while a game runs; the stand-in cannot always raise it back, so a
    // refusal there is left as it is.
    auto p = plataforma::procesos();
    (void)p->fijar_prioridad(p->actual(), jugando ? plataforma::Prioridad::bajo_normal : plataforma::Prioridad::normal);
}

bool ChatsDeLaAplicacion::chat_acoplado() { return chats_->leer_ajustes().acoplado; }
void ChatsDeLaAplicacion::colocar_chats() { chats_->colocar(); }
bool ChatsDeLaAplicacion::abrir_chats_al_iniciar() { return chats_->leer_ajustes().abrir_al_iniciar; }
void ChatsDeLaAplicacion::reconectar_chats(bool reconectar) { chats_->reconectar(reconectar); }

void ComprobacionesDeVersiones::comprobar_actualizaciones(bool potato, bool minimizado) {
    // With the checks switched off neither thread starts, so the potato notice is silent as well.
    if (!activas_) return;
    // The body captures a copy of the updater pointer and not `this`, so the running thread does
    // not depend on the adapter staying alive. The loop ends when the application's threads
    // request the stop through `parada`.
    hilos_.arrancar("actualizar", [act = act_, minimizado](std::stop_token parada) {
        act->vigilar_versiones(parada, minimizado);
    });
    // A second thread, only for a potato start: the watcher above looks for versions, and this one
    // carries the notice to the light interface. They stop independently.
    if (potato) hilos_.arrancar("actualizar_potato", [act = act_](std::stop_token parada) { act->avisar_potato(parada); });
}
std::vector<std::string> ChatsDeLaAplicacion::chats_abiertos() { return chats_->abiertos(); }
std::string ChatsDeLaAplicacion::servicio_chat_activo() { return chats_->servicio_activo(); }
void ChatsDeLaAplicacion::recordar_chats(const std::vector<std::string>& chats, const std::string& servicio) {
    chats_->dejar_pendientes(chats, servicio);
}
void ChatsDeLaAplicacion::cerrar_chats() { chats_->cerrar_todo(); }

bool VentanaDeLaAplicacion::existe_principal() {
    // The window may only be asked on the main thread, so the caller waits for it. No answer
    // counts as no window.
    return app_.consultar_en_hilo_principal<bool>([a = &app_] { return a->shell().existe_ventana(ventana::kPrincipal); })
        .value_or(false);
}

std::optional<bool> VentanaDeLaAplicacion::principal_visible() {
    // Two layers of "unknown" become one: the outer value is missing when the main thread did not
    // answer, the inner one when the query failed or gave something other than a boolean. The
    // caller sees nothing in both cases and must not read it as hidden.
    return app_.consultar_en_hilo_principal<std::optional<bool>>([a = &app_]() -> std::optional<bool> {
                   auto v = a->shell().operar_ventana(ventana::kPrincipal, "is_visible", Json::object());
                   if (v && v->is_boolean()) return v->get<bool>();
                   return std::nullopt;
               })
        .value_or(std::nullopt);
}

void VentanaDeLaAplicacion::guardar_posicion() {
    // Waits for the save to finish, so a caller can close the window next without racing it. A
    // failed save is only logged and does not hold back what follows.
    app_.en_hilo_principal_y_esperar([a = &app_] {
        if (auto g = a->guardar_estados(); !g) nucleo::diag("ventana", "{}", g.mensaje());
    });
}

void VentanaDeLaAplicacion::cerrar_principal() {
    // Not the user's close: without a tray that one ends the application, in the middle of the game.
    app_.shell().en_hilo_principal(
        [a = &app_] { (void)a->shell().operar_ventana(ventana::kPrincipal, "destroy", Json::object()); });
}

// The failure's text is dropped here; the caller learns only whether the window was created.
bool VentanaDeLaAplicacion::crear_principal() { return ventana::crear_ventana_principal(app_).ok(); }
void VentanaDeLaAplicacion::encajar_principal() { ventana::encajar_ventana_principal(app_); }
void VentanaDeLaAplicacion::mostrar_principal() {
    app_.shell().en_hilo_principal([a = &app_] { ventana::mostrar_principal(*a); });
}
void VentanaDeLaAplicacion::en_hilo_principal(std::function<void()> f) { app_.shell().en_hilo_principal(std::move(f)); }

bool ContribucionServidores::envio_activado() { return supabase::estado_envio(*envio_).activado; }
bool ContribucionServidores::rutas() { return contribuir::leer_metricas().rutas; }
// Not the same identity as UsuarioComunidad::instalacion, which gives the board's. Here the
// installation passes through instalacion_enviada first, so the two values must not be compared or
// swapped.
std::string ContribucionServidores::instalacion() {
    return contribuir::instalacion_enviada(supabase::instalacion(*envio_));
}
nucleo::Resultado<void> ContribucionServidores::enviar(const Json& sobre) {
    // The server is asked for on each send, so a changed address is used from the next batch on.
    auto s = servidor_->leer_servidor();
    if (!s) return s.error();
    // enviar_lote answers with the text of a failure and with nothing on success, so a value here
    // means the batch was not sent.
    if (auto fallo = contribuir::enviar_lote(*envio_, s->url, sobre)) return nucleo::fallo(*fallo);
    return nucleo::hecho();
}

VentanaDelante::VentanaDelante() : DeArea("app"), va_(plataforma::ventana_activa()) {}

std::optional<plataforma::Pid> VentanaDelante::pantalla_completa() { return va_->pantalla_completa(); }

// Every doubt counts as not visible: no window, a failed query, an answer that is not a boolean,
// or no answer from the main thread. Being shown is not enough either; a minimised window gives
// false.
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

bool SensoresDeLaAplicacion::tienda() { return maquina_->tienda(); }

// The same question as PrincipalALaVista with the opposite leaning: a missing window, an
// unreadable one or a silent main thread give true. Only a window that was read as hidden or
// minimised gives false. Keep the two apart, since merging them would change the answer in each
// doubtful case.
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
    // The helper is looked for beside the running executable: from /opt/app/bin/programa the path
    // is /opt/app/bin/vornelle-sensores. If the executable's path cannot be resolved the path
    // stays unset while the expected hash is still filled in, so check the path before using it.
    if (auto yo = plataforma::procesos()->ejecutable_actual()) i.ruta = yo->parent_path() / "vornelle-sensores";
    i.sha256 = kHuellaSensores;
    return i;
}

void MenuDeLaBandeja::refrescar() {
    // The lambda captures the application and not the adapter, since the work may run after this
    // method has returned.
    app_.shell().en_hilo_principal([&app = app_] { bandeja::refrescar_menu_bandeja(app); });
}

// Its words on success are the tray's to ignore: the menu is rebuilt either way.
nucleo::Resultado<void> TvDeLaBandeja::alternar_tv() {
    if (auto r = tvvyr::alternar_tv(); !r) return r.error();
    return nucleo::hecho();
}

std::vector<bandeja::Periferico> BateriasDeLaBandeja::baterias() {
    // The settings are read once for the whole list, so the names given to the peripherals come
    // from a single version of them.
    const auto pilas = hud::leer_config().hud.baterias;
    std::vector<bandeja::Periferico> r;
    for (const auto& b : bateria::baterias(*e_)) {
        bandeja::Periferico p;
        p.nombre = hud::nombre_periferico(pilas, b);
        // A device that does not report its level keeps the field's default, instead of passing
        // for a reading.
        if (b.nivel) p.nivel = *b.nivel;
        p.cargando = b.cargando;
        r.push_back(std::move(p));
    }
    return r;
}

// Nothing when the per-game profiles are not available or no profile is in use; otherwise whatever
// the current profile holds for the HUD.
std::optional<std::string> JuegoParaHud::hud_del_perfil() {
    auto* p = app_.perfiles_juego();
    if (!p) return std::nullopt;
    auto perfil = p->perfil_en_curso();
    if (!perfil) return std::nullopt;
    return perfil->hud;
}

// Has three answers. True means the executable lies in the folder of one of the games, false that
// every folder is known and it lies in none, and nothing that it cannot be told. One unknown game
// is enough for the last: with ids {a, b} and b lacking a folder, the answer is nothing even if
// the executable sits in a's folder.
std::optional<bool> JuegoParaHud::de_juego(const std::vector<std::string>& ids, const std::string& ejecutable) {
    if (ids.empty()) return std::nullopt;
    horas::Carpetas carpetas;
    {
        // The library's lock is held only in this block. The folders are copied out in normalised
        // form, so the path comparison below runs without blocking the library.
        auto g = app_.biblioteca().mapa().bloquear();
        if (g.envenenado()) return std::nullopt;
        for (const auto& id : ids) {
            auto it = g->find(id);
            // A game the library does not know, or one without a folder: it cannot be told.
            if (it == g->end() || !it->second.carpeta || it->second.carpeta->empty()) return std::nullopt;
            carpetas.emplace_back(horas::normalizar_carpeta(*it->second.carpeta), id);
        }
    }
    // The list holds only the games asked about, so a match with any entry is enough and the id
    // found is not needed.
    return horas::id_de_ruta(ejecutable, carpetas).has_value();
}

// Any state of the connector counts as an alert here; its level and text are passed on only to the
// phone.
bool JuegoParaHud::alerta_conector() { return gpu_extra::estado_conector(*app_.hw().lecturas).has_value(); }
bool JuegoParaHud::plus() { return app_.potato().estado().plus.load(std::memory_order_acquire); }
bool JuegoParaHud::extra_hud() { return app_.potato().extra_activo("hud"); }
// An atomic flag read with acquire, so this can be called from a thread other than the one that
// sets it without taking a lock.
bool JuegoParaHud::hud_muestra_bateria() { return app_.hud().estado->bateria_en_pantalla.load(std::memory_order_acquire); }

std::vector<std::string> JuegoParaMirilla::juegos_abiertos() { return app_.hud().vecinos.juegos->juegos_abiertos(); }

std::optional<std::string> JuegoParaMirilla::mirilla_del_perfil() {
    auto* p = app_.perfiles_juego();
    if (!p) return std::nullopt;
    auto perfil = p->perfil_en_curso();
    if (!perfil) return std::nullopt;
    return perfil->mirilla;
}

std::optional<bool> JuegoParaMirilla::de_juego(const std::vector<std::string>& ids, const std::string& ejecutable) {
    // Goes through the HUD's own answer, so the mirilla and the HUD judge in the same way whether
    // a window belongs to a game.
    return app_.hud().vecinos.delante->de_juego(ids, ejecutable);
}

bool JuegoParaMirilla::plus() { return app_.potato().estado().plus.load(std::memory_order_acquire); }
bool JuegoParaMirilla::extra_mirilla() { return app_.potato().extra_activo("mirilla"); }
bool JuegoParaMirilla::principal_oculta() { return hud::principal_oculta(*app_.hud().vecinos.ventana); }
bool JuegoParaMirilla::fuera_de_captura() { return app_.hud().vecinos.grabador->hud_fuera_de_captura(); }

hud::EstadoPrincipal PrincipalParaHud::principal() {
    // The three readings are taken in one visit to the main thread, so the window cannot be
    // destroyed there between one and the next.
    return app_.consultar_en_hilo_principal<hud::EstadoPrincipal>([a = &app_] {
                   hud::EstadoPrincipal e;
                   app::Shell& shell = a->shell();
                   e.existe = shell.existe_ventana(ventana::kPrincipal);
                   // Without a window the other two fields are left as they were built; they mean
                   // something only when `existe` is true.
                   if (!e.existe) return e;
                   // A failed query or an answer that is not a boolean becomes nothing, so the HUD
                   // can tell "not visible" from "not known".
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
        .value_or(hud::EstadoPrincipal{true, std::nullopt, std::nullopt});
}

// Starts the recorder and then its two threads. The receiving end of the order queue is handed
// over for one control thread: without it, with a control thread already running, or with no
// library, the method ends here and no thread is created.
void GrabadorDeLaAplicacion::iniciar_replay(Aplicacion&) {
    replay::iniciar(*g_);
    auto receptor = replay::tomar_receptor(*g_);
    if (!receptor || control_ || !biblioteca_) return;
    // The receiving end moves into the thread; the body is held in a copyable wrapper.
    auto r = std::make_shared<std::optional<replay::Receptor>>(std::move(receptor));
    // The control thread ignores its stop token and ends through the Salir order. That is why
    // parar sends the order before letting go of the thread. The shared pointers are copied in, so
    // they outlive this call.
    control_.emplace("replayvyr", [g = g_, r, biblioteca = biblioteca_](std::stop_token) {
        replay::hilo_control(*g, std::move(**r), biblioteca, replay::capturas_del_grabador(*g));
    });
    // The key thread does obey its stop token. The key object is built inside the thread that runs
    // it and is destroyed there when the loop ends.
    teclas_.emplace("replayvyr-tecla", [g = g_](std::stop_token parada) {
        replay::teclas::Teclas t(*g, plataforma::teclas_globales_aparte(), plataforma::entrada_global(),
                                 plataforma::mandos());
        t.correr(parada);
    });
}

namespace {

// Asks the control thread to finish and waits at most `plazo`. True means it answered; false means
// the time ran out, which is logged and leaves the thread as it was.
bool salir_del_control(replay::Grabador& g, std::chrono::seconds plazo) {
    // Shared with the order on purpose: if the wait times out, this function returns while the
    // control thread may still answer later, and the mutex and condition it uses must still exist.
    auto respuesta = std::make_shared<replay::Respuesta>();
    replay::enviar_orden(g, replay::orden::Salir{respuesta});
    std::unique_lock l(respuesta->m);
    // The flag is tested before sleeping, so an answer that arrived between sending the order and
    // taking the lock is not missed, and a wake-up without an answer goes on waiting.
    if (respuesta->cv.wait_for(l, plazo, [&] { return respuesta->respondida; })) return true;
    nucleo::diag("replayvyr", "el grabador no respondió a la salida en {} s", plazo.count());
    return false;
}

}  // namespace

void GrabadorDeLaAplicacion::parar() {
    // The keys go first: a press during the exit has no control thread left to take it.
    teclas_.reset();
    // Nothing to ask when the control thread was never started or was already stopped, so a second
    // call does no harm.
    if (!control_) return;
    salir_del_control(*g_, std::chrono::seconds(5));
    // Comes after the wait, so the recorder has had its 5 s to close what it was writing. It is
    // done whether or not the answer came.
    control_.reset();
}

void GrabadorDeLaAplicacion::terminar_grabaciones() {
    // The process ends right after: the threads are left to it. A loaded machine may take more
    // than the ordinary exit's 5 s to write a long recording's index, and nothing else waits.
    if (control_) salir_del_control(*g_, std::chrono::seconds(20));
}

void GrabadorDeLaAplicacion::silencio_tv(Aplicacion&, const std::filesystem::path& datos) {
    replay::audio::recuperar_salida(*g_, datos);
}

bool GrabadorDeLaAplicacion::en_directo() { return g_->directo_activo.load(); }

// A paused recording counts as well, because the state keeps its entry with a pause mark. The clip
// buffer is a different field, `grabando`, and does not count here.
bool GrabadorDeLaAplicacion::grabando() { return replay::copiar_estado(*g_).grabacion.has_value(); }

void GrabadorDeLaAplicacion::avisar_grabador(const std::vector<std::string>& en_marcha) {
    // Only queues the list; the control thread acts on it when it takes the order.
    replay::enviar_orden(*g_, replay::orden::Juegos{en_marcha});
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::elegir_carpeta(const std::string& titulo,
                                                                              const std::string& inicio) {
    // Fields not set here keep the defaults of DialogoArchivo; this holds for the other dialogs
    // below too. With `carpeta` the dialog picks a folder, so no filter or extension is given.
    DialogoArchivo dialogo;
    dialogo.carpeta = true;
    dialogo.titulo = titulo;
    dialogo.inicio = inicio;
    return app_.shell().elegir_archivo(dialogo);
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::elegir_abrir(const std::string& titulo,
                                                                            const std::string& filtro,
                                                                            const std::vector<std::string>& extensiones) {
    DialogoArchivo dialogo;
    dialogo.titulo = titulo;
    dialogo.filtro = filtro;
    dialogo.extensiones = extensiones;
    return app_.shell().elegir_archivo(dialogo);
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::elegir(const biblioteca::Dialogo& d) {
    // The library describes its dialog with its own type, so that it need not know the shell's. A
    // field added there has to be copied here too or it is lost without notice.
    DialogoArchivo dialogo;
    dialogo.titulo = d.titulo;
    dialogo.filtro = d.filtro;
    dialogo.extensiones = d.extensiones;
    dialogo.carpeta = d.carpeta;
    return app_.shell().elegir_archivo(dialogo);
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::elegir_archivo(const std::string& titulo, const std::string& filtro,
                                                                              const std::string& extension) {
    DialogoArchivo dialogo;
    dialogo.titulo = titulo;
    dialogo.filtro = filtro;
    dialogo.extensiones = {extension};
    return app_.shell().elegir_archivo(dialogo);
}

nucleo::Resultado<std::optional<std::string>> DialogosDelShell::guardar_como(const std::string& titulo,
                                                                            const std::string& nombre,
                                                                            const std::string& filtro,
                                                                            const std::string& extension) {
    DialogoArchivo dialogo;
    // The one dialog here that asks where to write; `nombre` is the file name it proposes.
    dialogo.guardar = true;
    dialogo.titulo = titulo;
    dialogo.nombre = nombre;
    dialogo.filtro = filtro;
    dialogo.extensiones = {extension};
    return app_.shell().elegir_archivo(dialogo);
}

// The `app::` matters: without it the name would resolve to this same method and call itself
// without end.
std::optional<std::string> ServidorConfigurado::servidor_contribuciones() { return app::servidor_contribuciones(); }

AjustesActualizador ShellDelActualizador::ajustes() {
    // A copy, so the change below touches only this answer and not the application's
    // configuration.
    auto a = app_.contexto().configuracion.actualizador;
    // When the variable is set and not empty, its manifest replaces the whole list of endpoints.
    // The public key and the signature requirement stay as configured. The test for empty must
    // come first, since back() on an empty string is undefined. Both "base/dir" and "base/dir/"
    // end as "base/dir/latest.json".
    if (auto base = plataforma::entorno()->variable("KESTRUN_DESCARGAS_URL"); base && !base->empty())
        a.endpoints = {*base + (base->back() == '/' ? "" : "/") + "latest.json"};
    return a;
}

void ShellDelActualizador::guardar_ventanas() {
    // Waits, so the window states are saved before the updater goes on to the restart. A failure
    // is logged and does not stop the update.
    app_.en_hilo_principal_y_esperar([a = &app_] {
        if (auto r = a->guardar_estados(); !r) nucleo::diag("ventana", "{}", r.mensaje());
    });
}

nucleo::Resultado<void> ShellDelActualizador::reiniciar() { return app_.reiniciar(); }

// Two kinds of doubt get different answers. A window that exists but cannot be read counts as
// hidden, while a missing window or a main thread that does not answer gives false.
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
    return preparar::hora_de_apertura(app_.apertura());
}

std::optional<std::string> EstadoParaInformes::pantalla() { return configuracion::pantalla_actual(app_.configuracion()); }

bool EstadoParaInformes::potato_activo() {
    return app_.vecindario().potato->activo();
}

bool EstadoParaInformes::potato_por_juego() { return app_.sesiones().potato_por_juego.load(); }

// leer and guardar do not take this lock themselves, so a read, change and write that belong
// together must run whole inside `f`; otherwise another writer could come in between and lose its
// change. Without a data folder there is no file to protect and `f` runs unlocked.
void InformeDelShell::con_cerrojo(const std::function<void()>& f) {
    auto ruta = informe::ruta_informe();
    if (!ruta) return f();
    std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
    f();
}

// Without a data folder the switches read as their defaults and nothing is written.
nucleo::Resultado<Json> InformeDelShell::leer() { return Json(informe::leer_datos()); }

std::optional<std::string> InformeDelShell::serializar(const Json& j) {
    // The JSON goes through text into the report's record and out again. The result is the
    // record's own form, and JSON that does not fit the record gives nothing.
    auto d = nucleo::json::registro_de_texto<informe::Datos>(nucleo::json::escribir(j));
    if (!d) return std::nullopt;
    return informe::serializar_datos(*d);
}

nucleo::Resultado<void> InformeDelShell::guardar(const Json& j) {
    auto ruta = informe::ruta_informe();
    if (!ruta) return nucleo::fallo(idioma::traducir("No se encuentra la carpeta de datos"));
    // Converted before anything is written: JSON that does not fit returns its error and the file
    // on disk stays as it was.
    auto d = nucleo::json::registro_de_texto<informe::Datos>(nucleo::json::escribir(j));
    if (!d) return d.error();
    return informe::escribir_datos(*ruta, *d);
}

Json InformeDelShell::estado() { return informe::estado(); }

void EstresDeLaAplicacion::parar_estres() {
    // The pointer is weak, so this adapter does not keep the test's state alive. If it is already
    // gone there is nothing to stop.
    if (auto e = estado_.lock()) bench::estres::parar_al_salir(*e);
}

bool PermisoEnvioBench::envio_bench_permitido() {
    // Both switches are needed: sending in general and the one for benchmarks. With sending off,
    // the second is not even read.
    return supabase::estado_envio(*envio_).activado && contribuir::leer_metricas().bench;
}

// ---- potato mode ------------------------------------------------------------------------------

bool ShellParaPotato::existe_principal() {
    return app_.consultar_en_hilo_principal<bool>([a = &app_] { return a->shell().existe_ventana(ventana::kPrincipal); })
        .value_or(false);
}

void ShellParaPotato::guardar_ventanas() {
    app_.en_hilo_principal_y_esperar([a = &app_] {
        if (auto g = a->guardar_estados(); !g) nucleo::diag("ventana", "{}", g.mensaje());
    });
}

void ShellParaPotato::quitar_principal() {
    // The chats are closed before the window's removal is requested.
    app_.chats().cerrar_todo();
    app_.shell().en_hilo_principal([a = &app_] {
        // Gone, not hidden: its web view's memory is what the light interface gives back.
        if (a->shell().existe_ventana(ventana::kPrincipal))
            (void)a->shell().operar_ventana(ventana::kPrincipal, "destroy", Json::object());
    });
}

void ShellParaPotato::volver_interfaz() {
    app_.shell().en_hilo_principal([a = &app_] { ventana::volver_interfaz(*a); });
}

// Brings the window back whether it was destroyed or only hidden. The test, the creation and the
// showing run in one task on the main thread, so two requests in a row cannot create two windows.
void ShellParaPotato::reabrir_principal() {
    app_.shell().en_hilo_principal([a = &app_] {
        if (!a->shell().existe_ventana(ventana::kPrincipal)) {
            // If the window cannot be created there is nothing to fit or show, and the method ends
            // without telling the caller.
            if (!ventana::crear_ventana_principal(*a)) return;
            // Only for a window just created; an existing one keeps the place and size it has.
            ventana::encajar_ventana_principal(*a);
        }
        ventana::mostrar_principal(*a);
    });
}

void ShellParaPotato::mostrar_al_volver(bool mostrar) { app_.marcas_ventana().mostrar_al_volver.store(mostrar); }

void ShellParaPotato::anotar_vuelta(const char* texto) { ventana::anotar_vuelta(app_.marcas_ventana(), texto); }

void ShellParaPotato::salir(int codigo) { app_.terminar(codigo); }

void MovilDeLaAplicacion::iniciar_movil(Aplicacion&) { movil::iniciar(*e_); }

std::string FuentesDelMovil::lista_juegos() {
    // The lock is held for the whole listing, so the phone never sees half a library refresh.
    auto mapa = b_->mapa().bloquear();
    // The phone gets a valid empty list instead of an error when the library's lock is poisoned.
    if (mapa.envenenado()) return "[]";
    std::vector<movil::JuegoMovil> juegos;
    juegos.reserve(mapa->size());
    // Only installed games go in, which is why the third field is written as a plain true. With
    // three games of which one is not installed, the phone receives two.
    for (const auto& [id, j] : *mapa)
        if (j.instalado) juegos.push_back({j.id, j.nombre, true, j.ultima_vez});
    return movil::lista_juegos(std::move(juegos));
}

std::optional<std::string> FuentesDelMovil::leer_previa(const std::string& escena) {
    return replay::video::pedir_previa(*g_, escena);
}

std::vector<movil::MensajeMovil> FuentesDelMovil::mensajes_chat() {
    std::vector<movil::MensajeMovil> r;
    // The lock is held while the messages are copied, so the list is one consistent moment of the
    // chat. A poisoned lock gives an empty list.
    auto m = replay::chat::mensajes_chat(*g_).bloquear();
    if (m.envenenado()) return r;
    for (const auto& x : *m) r.push_back({x.plataforma, x.autor, x.color, x.texto});
    return r;
}

// Turns a phone's report into the record kept beside the PC's other batteries. The phone and a
// controller attached to it are separate: a part missing from the report stays empty, which is not
// the same as a level of 0.
void FuentesDelMovil::poner_bateria(const std::string& id, const std::string& nombre, const movil::InformeBateria& informe) {
    bateria::EstadoMovil e;
    e.nombre = nombre;
    // Monotonic time, so the age of the report stays right when the system clock is changed.
    e.ultimo = nucleo::reloj::monotono();
    if (informe.movil) e.bateria = std::pair{informe.movil->nivel, informe.movil->cargando};
    if (informe.mando) e.mando = std::pair{informe.mando->nivel, informe.mando->cargando};
    bateria::anotar_movil(*baterias_, id, std::move(e));
}

void FuentesDelMovil::quitar_bateria(const std::string& id) { bateria::quitar_movil(*baterias_, id); }

movil::EstadoDirecto AccionesDelMovil::directo() { return movil::directo_de(replay::directo::estado_directo(*p_.grabador)); }

movil::PreparadoMovil AccionesDelMovil::preparado() {
    const auto d = replay::chat::preparar_directo(*p_.grabador);
    movil::PreparadoMovil p;
    for (const auto& x : d.destinos) {
        movil::PlataformaMovil m;
        m.id = x.id;
        m.nombre = x.nombre;
        // The phone learns whether a key is stored, not the key itself.
        m.clave = x.tiene_clave;
        m.mbps = x.mbps;
        m.max = x.mbps_max;
        m.resolucion = x.resolucion;
        m.fps = x.fps;
        m.formato = x.formato;
        m.formatos = x.formatos;
        p.plataformas.push_back(std::move(m));
    }
    // The chosen platforms travel apart from the list above, which holds every destination, chosen
    // or not.
    p.elegidas = d.elegidas;
    for (const auto& e : d.escenas.propias) p.escenas.push_back({e.id, e.nombre});
    p.orden_escenas = d.escenas.orden;
    p.pausa = d.escenas.pausa;
    return p;
}

movil::GrabadorMovil AccionesDelMovil::grabador() {
    // One copy of the state serves all the fields, so they belong to the same moment even if the
    // recorder changes meanwhile.
    const auto e = replay::copiar_estado(*p_.grabador);
    movil::GrabadorMovil g;
    // `grabando` is the clip buffer and `grabacion` the long recording. They are independent:
    // either can be present without the other.
    g.clips = e.grabando.has_value();
    if (e.grabacion) g.grabacion = movil::GrabacionMovil{e.grabacion->segundos, e.grabacion->pausada};
    g.micro_mudo = e.micro_silenciado;
    return g;
}

movil::LecturaPc AccionesDelMovil::sensores() {
    const auto& a = *p_.hud;
    const auto v = hud::leer_datos(*a.estado, hud::Fuentes{*a.vecinos.lecturas, nullptr}, false).valores;
    // Widens a reading and keeps its absence: 61.5f becomes 61.5, and a sensor without a reading
    // stays empty, so the phone does not show it as 0.
    auto real = [](const std::optional<float>& f) -> std::optional<double> {
        if (!f) return std::nullopt;
        return static_cast<double>(*f);
    };
    movil::LecturaPc l;
    l.fps = real(v.fps);
    l.cpu_uso = real(v.cpu_uso);
    l.cpu_mhz = v.cpu_mhz;
    l.cpu_temp = real(v.cpu_temp);
    l.cpu_w = real(v.cpu_consumo_w);
    l.gpu_uso = real(v.gpu_uso);
    l.gpu_mhz = v.gpu_mhz;
    l.gpu_temp = real(v.gpu_temp);
    l.gpu_w = real(v.gpu_consumo_w);
    l.ram = real(v.ram_gb);
    l.ram_total = real(v.ram_total_gb);
    l.vram = real(v.vram_gb);
    l.vram_total = real(v.vram_total_gb);
    return l;
}

std::optional<movil::AlertaMovil> AccionesDelMovil::alerta_conector() {
    auto a = gpu_extra::estado_conector(*p_.lecturas);
    if (!a) return std::nullopt;
    return movil::AlertaMovil{a->nivel, a->texto};
}

// What the session's media player plays, with the default output's volume and mute (0 and off
// without one).
movil::Medios AccionesDelMovil::medios() {
    movil::Medios m;
    // Two tests: the first is for a reading that failed, the second for a system with no output.
    // Either one leaves the volume and mute at their defaults.
    if (auto s = plataforma::sonido()->leer_salida(); s && *s) {
        m.volumen = (*s)->volumen;
        m.mudo = (*s)->silenciada;
    }
    // `hay` is set only when there is a player, so the phone must look at it before using the
    // title or the times.
    if (auto r = plataforma::medios()->leer(); r && *r) {
        m.hay = true;
        m.titulo = (*r)->titulo;
        m.artista = (*r)->artista;
        m.posicion = (*r)->posicion;
        m.duracion = (*r)->duracion;
        m.reproduciendo = (*r)->reproduciendo;
    }
    return m;
}

// Each button becomes one order for the recorder's control thread. Nothing is returned, so the
// phone sees the effect only in a later reading of grabador().
void AccionesDelMovil::orden_grabador(movil::OrdenGrabador o) {
    auto& g = *p_.grabador;
    switch (o) {
    case movil::OrdenGrabador::clip: replay::enviar_orden(g, replay::orden::ClipYa{}); break;
    case movil::OrdenGrabador::grabar: replay::enviar_orden(g, replay::orden::Grabar{}); break;
    case movil::OrdenGrabador::pausa: replay::enviar_orden(g, replay::orden::Pausar{}); break;
    case movil::OrdenGrabador::marca: replay::enviar_orden(g, replay::orden::Marcar{}); break;
    }
}

void AccionesDelMovil::micro() { replay::aviso_micro(*p_.grabador); }

nucleo::Resultado<void> AccionesDelMovil::cambiar_escena(const std::string& id) {
    return replay::directo::cambiar_escena(*p_.grabador, id);
}

void AccionesDelMovil::probar(bool si) { replay::directo::probar(*p_.grabador, si); }

nucleo::Resultado<void> AccionesDelMovil::empezar(const std::vector<std::string>& plataformas) {
    return replay::directo::empezar(*p_.grabador, plataformas);
}

void AccionesDelMovil::parar() { replay::directo::parar(*p_.grabador, std::nullopt, true); }

nucleo::Resultado<void> AccionesDelMovil::guardar_elegidas(const std::vector<std::string>& plataformas) {
    auto r = replay::elegir_plataformas(*p_.grabador, plataformas);
    if (!r) return r.error();
    // Counted only after the choice was saved, so whoever compares this counter is not told of a
    // change that failed.
    p_.grabador->cambios_escena.fetch_add(1);
    return nucleo::hecho();
}

// Changes the quality of one destination. The phone does not send its server, so the stored one is
// looked up and passed back unchanged. An id that is not among the destinations is refused before
// anything is written.
nucleo::Resultado<void> AccionesDelMovil::guardar_destino(const std::string& id, double mbps, const std::string& resolucion,
                                                          const std::string& formato, std::uint32_t fps) {
    const auto d = replay::chat::preparar_directo(*p_.grabador);
    auto it = std::find_if(d.destinos.begin(), d.destinos.end(), [&](const auto& x) { return x.id == id; });
    if (it == d.destinos.end()) return nucleo::fallo(idioma::traducir("Esta orden no existe."));
    auto r = replay::directo::guardar_destino(id, it->servidor, std::nullopt, mbps, formato, resolucion, fps);
    if (!r) return r.error();
    p_.grabador->cambios_escena.fetch_add(1);
    return nucleo::hecho();
}

nucleo::Resultado<void> AccionesDelMovil::escribir_chat(const std::string& texto) {
    return replay::directo::escribir_chat_twitch(*p_.grabador, texto);
}

bool AccionesDelMovil::juego_abierto() { return !p_.sesiones->en_marcha().empty(); }

// The active window's owner by its executable (/proc/<pid>/exe), lower case and without its
// extension; its title from the desktop's window list.
std::optional<movil::VentanaMovil> AccionesDelMovil::ventana_delante() {
    auto lista = plataforma::lista_ventanas();
    auto v = lista->delante();
    // Process 0 means the window's owner is not known, and there would be no executable to look
    // up.
    if (!v || v->pid == 0) return std::nullopt;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(v->pid) + "/exe", ec);
    // The link cannot be read when the process has just ended or belongs to another user. That
    // gives no window at all, not one without a name.
    if (ec || exe.empty()) return std::nullopt;
    movil::VentanaMovil r;
    // For /usr/bin/Juego.x86_64 the stem is "Juego", which the next step turns into "juego".
    r.programa = exe.stem().string();
    // The character is taken as unsigned because tolower is undefined for negative values, which
    // the bytes of accented letters can be. Those bytes are handled one by one, so in practice
    // this lowers ASCII letters.
    std::transform(r.programa.begin(), r.programa.end(), r.programa.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Searched by window id and not by process, since one process can own several windows. If the
    // list fails or the window has just closed, the title stays empty and the program is still
    // returned.
    if (auto todas = lista->ventanas())
        for (const auto& w : *todas)
            if (w.id == v->id) {
                // The title is stored in 16-bit units and the converter takes bytes, hence the
                // length times 2: 5 units are 10 bytes. Reading them in place as little-endian
                // relies on the processor's own byte order.
                std::string bytes(reinterpret_cast<const char*>(w.titulo.data()), w.titulo.size() * 2);
                r.titulo = nucleo::utf8::de_utf16le(bytes);
            }
    return r;
}

nucleo::Resultado<void> AccionesDelMovil::en_hilo_principal(std::function<void()> tarea) {
    // Success here means only that the task was handed to the main thread; how it ends is not
    // reported.
    p_.shell->en_hilo_principal(std::move(tarea));
    return nucleo::hecho();
}

nucleo::Resultado<void> AccionesDelMovil::lanzar_juego_por_id(const std::string& id) {
    return biblioteca::lanzar_juego_por_id(*p_.biblioteca, id);
}

nucleo::Resultado<void> AccionesDelMovil::energia(const std::string& accion) {
    return configuracion::sistema_energia_accion(*p_.energia, accion);
}

nucleo::Resultado<void> PotatoDeLaAplicacion::iniciar_potato(Aplicacion&, hilos::ModoInicio modo,
                                                          const std::vector<std::string>& extras) {
    // Only potato_plus turns the first argument on; any other start mode gives false. The method
    // reports success in every case, so a caller learns nothing from its result.
    modo_->iniciar(modo == hilos::ModoInicio::potato_plus, extras);
    return nucleo::hecho();
}

}  // namespace app::adaptadores
