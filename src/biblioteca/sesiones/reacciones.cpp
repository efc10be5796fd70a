/*
 * Carries out what follows when the set of running games changes: graphics settings, potato mode,
 * learning, copies, measurements and notices, ending with the "jugando" event for the pages.
 * reacciones_sesion runs the steps in a fixed order and stops early in potato plus or when a
 * switch to it begins. Work that has to wait goes to threads that hold Estado weakly and check
 * again, after the wait, that no game is running. A short session is told by the desktop or handed
 * to a page through Estado, and a mark on disk keeps it from being told again.
 */
#include "biblioteca/sesiones/reacciones.hpp"

#include <algorithm>
#include <chrono>

#include "biblioteca/sesiones/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/pasos.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/notificaciones.hpp"

namespace sesiones {

namespace {

constexpr const char* kAvisos = "avisos_sesiones.json";

std::optional<std::filesystem::path> ruta_avisos() {
    auto d = nucleo::carpeta_datos();
    if (!d) return std::nullopt;
    return *d / kAvisos;
}

}  // namespace

// No data folder, an unreadable file or a value that is not a boolean all count as not told yet,
// so the worst outcome is a repeated notice.
bool corta_ya_dicha() {
    const auto ruta = ruta_avisos();
    if (!ruta) return false;
    Json j;
    if (nucleo::cargar_json(*ruta, j) != nucleo::Carga::leido || !j.is_object()) return false;
    const auto it = j.find("corta");
    return it != j.end() && it->is_boolean() && it->get<bool>();
}

void anotar_corta_dicha() {
    const auto ruta = ruta_avisos();
    if (!ruta) return;
    if (auto r = nucleo::guardar_json(*ruta, Json{{"corta", true}}); !r) nucleo::diag("sesiones", "{}", r.mensaje());
}

namespace {

using namespace std::chrono_literals;

bool contiene(const std::vector<std::string>& l, const std::string& x) {
    return std::find(l.begin(), l.end(), x) != l.end();
}

std::uint64_t ahora_reacciones() {
    auto s = nucleo::reloj::segundos_utc();
    return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

void arrancar(const VecinosReacciones& v, const std::string& nombre, std::function<void(std::stop_token)> cuerpo) {
    // The body is passed without a move so that, if the thread cannot be created, it is still
    // whole for the pending list.
    if (v.hilos->arrancar(nombre, cuerpo)) return;
    nucleo::diag("sesiones", "no se pudo crear el hilo {}; se reintenta en la siguiente pasada", nombre);
    v.estado->hilos_pendientes.bloquear()->emplace_back(nombre, std::move(cuerpo));
}

// Returns a copy so the library is not locked while the reactions use the game. A poisoned lock
// counts as a missing game, and the steps that need one are skipped.
std::optional<biblioteca::Juego> juego(const VecinosReacciones& v, const std::string& id) {
    auto g = v.biblioteca->mapa().bloquear();
    if (g.envenenado()) return std::nullopt;
    auto it = g->find(id);
    if (it == g->end()) return std::nullopt;
    return it->second;
}

// A session too short to count is told once. The window is often closed or hidden while a game
// runs, and a page that is not seen tells nobody: the desktop does then.
void decir_corta(const VecinosReacciones& v, Estado& e, const std::pair<std::string, std::uint64_t>& corta) {
    if (corta_ya_dicha()) return;
    // An unknown visibility counts as visible: the session is then left for the page, and the
    // sesion_corta command writes the mark when it is taken.
    if (v.ventana->existe_principal() && v.ventana->principal_visible().value_or(true)) {
        *e.corta_sin_decir.bloquear() = corta;
        return;
    }
    const auto j = juego(v, corta.first);
    // A game no longer in the library is named by its id.
    const std::string nombre = j ? j->nombre : corta.first;
    auto r = plataforma::notificaciones()->mostrar(
        "Kestrun", idioma::traducir("{nombre} se cerró antes de un minuto, y las sesiones de menos de un minuto no se cuentan",
                                    {{"nombre", nombre}}));
    if (!r) {
        // Left for the page, which tells it once it is seen.
        nucleo::diag("sesiones", "aviso de sesión corta: {}", r.mensaje());
        *e.corta_sin_decir.bloquear() = corta;
        return;
    }
    // Marked only once the desktop has accepted the notice; after a failure the page can still
    // tell it.
    anotar_corta_dicha();
}

// Replaces the later steps of reacciones_sesion while potato plus is on, so no "jugando" event is
// emitted from here. Recorder and copies work only when their extra is active, and the return
// starts when the last game has closed.
void potato_plus(const VecinosReacciones& v, const Cambio& c) {
    if (v.potato->extra_activo("replay")) v.grabador->avisar_grabador(c.ahora);
    if (v.potato->extra_activo("copias"))
        for (const auto& [id, segundos] : c.terminadas)
            if (auto j = juego(v, id)) v.copia->copia_al_cerrar(*j, segundos);
    v.potato->avisar_jugando(c.ahora);
    if (c.ahora.empty()) v.potato->volver_tras_juego();
}

void cerrar_interfaz(const VecinosReacciones& v, Estado& e, bool todos_abiertos) {
    if (e.potato_por_juego) {
        // A return from an earlier game had not finished: it is called off.
        *e.hora_de_vuelta.bloquear() = std::nullopt;
        if (v.ventana->existe_principal()) v.ventana->cerrar_principal();
        return;
    }
    const AjustesJuego a = v.ajustes->ajustes_juego();
    if (!e.en_potato) {
        const std::string eleccion = v.graficos->potato_del_perfil_activo();
        // "plus" and "potato" close the window whatever the general setting says, "no" keeps it,
        // and any other choice, the empty one included, follows cerrar_ventana_al_jugar.
        bool cerrar = eleccion == "plus" || eleccion == "potato" || (eleccion != "no" && a.cerrar_ventana_al_jugar);
        if (!cerrar) return;
    } else {
        // Potato mode that was already on without a game having caused it is left as it is.
        return;
    }
    bool cerrar_chats = a.cerrar_chat_al_jugar;
    std::vector<std::string> abiertos = v.chats->chats_abiertos();
    std::erase(abiertos, std::string("teamspeak"));
    // With chats set to stay open, there are three cases: none open, so closing them costs
    // nothing; one docked, so the window has to stay as well; or open but not docked, so only the
    // window closes.
    if (!cerrar_chats) {
        if (abiertos.empty()) cerrar_chats = true;
        else if (v.chats->chat_acoplado()) return;
    }
    if (!v.ventana->existe_principal()) return;
    const bool se_ve = v.ventana->principal_visible().value_or(true);
    // Games that were already running when the application started do not take a visible window
    // away from the player; a hidden one is still closed.
    if (todos_abiertos && se_ve) return;
    // Visibility and position are recorded before the window closes, because vuelta_tras_juego
    // relies on the first to decide whether to show the new window.
    e.ventana_visible_al_jugar = se_ve;
    e.potato_por_juego = true;
    e.en_potato = true;
    v.ventana->guardar_posicion();
    v.potato->entrar_temporal(se_ve);
    if (cerrar_chats) {
        // The open chats are noted before they are closed; afterwards the list could not be
        // recovered.
        if (!abiertos.empty()) v.chats->recordar_chats(abiertos, v.chats->servicio_chat_activo());
        v.chats->cerrar_chats();
    }
    v.ventana->cerrar_principal();
}

// Returns false when the phase ends here (the application restarts as a launcher only).
bool inicio_de_juego(const VecinosReacciones& v, Estado& e, const Cambio& c) {
    // True when potato mode is off or was entered for a game; false when it was on for another
    // reason, and then the mode to come back to is "potato".
    e.volver_a_normal = e.en_potato ? e.potato_por_juego.load() : true;
    bool todos_abiertos = false;
    {
        auto g = e.abiertos_al_arrancar.bloquear();
        // True only if the starting set is known and holds each running game. One game opened
        // since then makes it false.
        todos_abiertos = g->has_value() &&
                         std::all_of(c.ahora.begin(), c.ahora.end(), [&](const std::string& id) { return (*g)->count(id) > 0; });
    }
    const std::string eleccion = v.graficos->potato_del_perfil_activo();
    bool plus = false;
    if (eleccion.empty()) {
        const AjustesJuego a = v.ajustes->ajustes_juego();
        // Without a choice in the profile, both settings are needed: plus_al_jugar alone does
        // nothing if the window is not to be closed.
        plus = a.cerrar_ventana_al_jugar && a.plus_al_jugar;
    } else {
        plus = eleccion == "plus";
    }
    if (plus && !e.en_potato_plus && !todos_abiertos && !v.potato->por_bench()) {
        *e.modo_de_vuelta.bloquear() = e.volver_a_normal ? "normal" : "potato";
        arrancar(v, "potato_plus", [potato = v.potato](std::stop_token) { potato->volver_normal(2); });
        // The caller stops at false, so the remaining reactions and the event are skipped for this
        // change.
        return false;
    }
    cerrar_interfaz(v, e, todos_abiertos);
    return true;
}

// The return has two parts: the main thread rebuilds the window hidden right away, and a thread
// shows it two seconds later if no game has started. The wait lets a quick restart of a game go by
// without the window appearing.
void vuelta_tras_juego(const VecinosReacciones& v, Estado& e) {
    if (!e.potato_por_juego) return;
    *e.hora_de_vuelta.bloquear() = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count());
    v.potato->anotar_vuelta("juego cerrado: se prepara la interfaz");
    auto estado = v.estado;
    v.ventana->en_hilo_principal([ventana = v.ventana, potato = v.potato, estado] {
        // Checked again because this runs later on the main thread, when a game may have opened or
        // the window may exist already.
        if (!estado->potato_por_juego || !estado->en_marcha().empty() || ventana->existe_principal()) return;
        if (ventana->crear_principal()) {
            ventana->encajar_principal();
            potato->anotar_vuelta("interfaz creada (escondida)");
        }
    });
    // A body left pending is kept by the state itself: it holds the state weakly.
    arrancar(v, "vuelta_potato",
             [debil = std::weak_ptr<Estado>(estado), potato = v.potato, prueba = v.prueba,
              ventana = v.ventana](std::stop_token parada) {
                 if (!nucleo::reloj::esperar(parada, 2s)) return;
                 auto e = debil.lock();
                 // If a game started during the wait, potato_por_juego stays set, and
                 // cerrar_interfaz then closes the rebuilt window and calls off the return.
                 if (!e || !e->en_marcha().empty() || prueba->prueba_en_curso()) return;
                 potato->cerrar_temporal();
                 // The game is over: the window this area hid comes back as the player left it,
                 // and the next game finds nothing of this one's return pending.
                 if (!e->potato_por_juego.exchange(false)) return;
                 // Only the body whose exchange found true gets here, so when two returns were
                 // waiting, the second changes nothing.
                 e->en_potato = false;
                 *e->hora_de_vuelta.bloquear() = std::nullopt;
                 if (e->ventana_visible_al_jugar) ventana->mostrar_principal();
             });
}

}  // namespace

// Both session keys are present in every event, with null for none. Example: game "a" running and
// a short session ("b", 40) give en_marcha ["a"], terminada null and corta ["b", 40].
Json carga_jugando(const Cambio& c) {
    Json j = Json::object();
    j["en_marcha"] = c.ahora;
    if (c.ultima) j["terminada"] = Json::array({c.ultima->first, c.ultima->second});
    else j["terminada"] = nullptr;
    if (c.corta) j["corta"] = Json::array({c.corta->first, c.corta->second});
    else j["corta"] = nullptr;
    return j;
}

void reacciones_sesion(const VecinosReacciones& v, const Cambio& c) {
    Estado& e = *v.estado;
    // 1 to 3.
    if (c.antes != c.ahora) {
        v.presencia->despertar_presencia();
        v.superposiciones->despertar_superposiciones();
    }
    v.graficos->perfil_graficos_puesto(c.ahora);
    // Example: from {a, b} to {b, c}, a has its graphics settings given back here, c has its
    // folders watched in step 9, and b is touched by neither.
    for (const auto& id : c.antes)
        if (!contiene(c.ahora, id)) v.graficos->devolver_ajustes_graficos(id);
    // 4.
    if (e.en_potato_plus) {
        potato_plus(v, c);
        return;
    }
    // 5 to 8.
    if (c.ahora.empty()) {
        if (!c.antes.empty()) nucleo::anotar_paso("último juego cerrado");
        // Also reached when no game ran before; it does nothing unless a game had caused potato
        // mode.
        vuelta_tras_juego(v, e);
    } else if (c.antes.empty()) {
        nucleo::anotar_paso("juego abierto");
        if (!inicio_de_juego(v, e, c)) return;
    }
    // 9.
    for (const auto& id : c.ahora)
        if (!contiene(c.antes, id))
            if (auto j = juego(v, id)) v.aprendizaje->vigilar_carpetas(*j);
    // 10 to 12.
    std::optional<biblioteca::Juego> ultimo;
    // Looked up once for the steps below; it stays empty if the game has left the library, and the
    // check then runs without a name.
    if (c.ultima) ultimo = juego(v, c.ultima->first);
    if (!c.ahora.empty()) {
        // Only the first game sets the start, so opening a second one while playing does not
        // shorten the measured period.
        if (c.antes.empty()) *e.inicio_partida.bloquear() = ahora_reacciones();
    } else {
        if (c.ultima) {
            std::optional<std::string> nombre;
            if (ultimo) nombre = ultimo->nombre;
            // The check takes the start out itself, so a game that starts meanwhile is timed anew.
            arrancar(v, "whea_tras_partida",
                     [whea = v.whea, debil = std::weak_ptr<Estado>(v.estado), nombre](std::stop_token) {
                         auto e = debil.lock();
                         if (!e) return;
                         auto inicio = std::exchange(*e->inicio_partida.bloquear(), std::nullopt);
                         whea->whea_tras_partida(inicio, nombre);
                     });
        }
        v.aprendizaje->aprender_ubicaciones(ultimo);
    }
    // 13.
    for (const auto& [id, segundos] : c.terminadas)
        if (auto j = juego(v, id)) v.copia->copia_al_cerrar(*j, segundos);
    // 14 to 16.
    v.fps->fps_medir(c.ahora);
    v.grabador->avisar_grabador(c.ahora);
    if (c.ultima && c.ahora.empty()) {
        arrancar(v, "contribuir_tras_partida",
                 [debil = std::weak_ptr<Estado>(v.estado), contribuir = v.contribuir, prueba = v.prueba](
                     std::stop_token parada) {
                     // After half a minute the conditions are checked again: a new game or a
                     // running test cancels this contribution.
                     if (!nucleo::reloj::esperar(parada, 30s)) return;
                     auto e = debil.lock();
                     if (e && e->en_marcha().empty() && !prueba->prueba_en_curso()) contribuir->contribuir();
                 });
    }
    v.potato->avisar_jugando(c.ahora);
    // Runs before the event, so a page that asks for the short session on hearing "jugando" finds
    // it already in place.
    if (c.corta) decir_corta(v, e, *c.corta);
    // 17.
    nucleo::emitir("jugando", carga_jugando(c));
}

}  // namespace sesiones
