/*
 * Polls the followed channels, shows notices for what changed and answers the front end's
 * commands. revisar_canales admits one poll at a time; una_revision reads the list and the stored
 * states, fills one queue per platform and starts workers, whose outcomes come back through a
 * mailbox. Only the poll's own thread changes the states, which it writes once at the end before
 * announcing the poll with an event. The list command joins the list with those stored states, and
 * the remaining functions build and check the addresses that are opened or embedded.
 */
#include "comunidad/socialvyr_sondeo.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "comunidad/socialvyr_juegos.hpp"
#include "comunidad/socialvyr_lista.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/texto.hpp"
#include "puente/despachador.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/notificaciones.hpp"

namespace socialvyr {

namespace {

constexpr const char* kEnDirectoTitulo = "{nombre} está en directo: {titulo}";
constexpr const char* kEnDirecto = "{nombre} está en directo";
constexpr const char* kVideoNuevo = "Vídeo nuevo de {nombre}: {titulo}";
constexpr std::size_t kMaxInterfaz = 1 << 20;

// Uses the monotonic clock, so a change of the system time does not disturb the age that
// socialvyr_lista works out.
void marcar_ahora(Estado& e) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono().time_since_epoch());
    std::lock_guard l(e.revision.candado);
    e.revision.ultima = ms.count();
}

// One poll's outcomes, from the workers to the poll's own thread.
struct BuzonSondeo {
    std::mutex candado;
    std::condition_variable hay;
    std::deque<ResultadoCanal> cola;
    // Workers that have not finished yet. Like the queue, it is read and changed under `candado`.
    int vivos = 0;
};

// A check set in the Sondeo takes the place of the one that asks the platforms.
std::optional<EstadoCanal> comprobar(const Sondeo& s, const Canal& c, const EstadoCanal& previo, const MapaLote* lote) {
    if (s.revisar) return s.revisar(c, previo, lote);
    return revisar_canal(c, previo, lote, s.opciones);
}

// Takes channels off the queue until it is empty. A check that throws counts as failed, so one
// fault neither loses the channel's outcome nor ends the worker.
void trabajador(const Sondeo& s, ColaPlataforma& cola, const MapaLote* lote, BuzonSondeo& buzon) {
    while (true) {
        std::optional<Tarea> t;
        {
            std::lock_guard l(cola.candado);
            if (cola.tareas.empty()) break;
            t = std::move(cola.tareas.front());
            cola.tareas.pop_front();
        }
        // Stays none when the check throws, and is then delivered like any failed check.
        std::optional<EstadoCanal> nuevo;
        try {
            nuevo = comprobar(s, t->canal, t->previo, lote);
        } catch (const std::exception& ex) {
            nucleo::diag("social", "la comprobación de un canal falló: {}", ex.what());
        } catch (...) {
            nucleo::diag("social", "la comprobación de un canal falló");
        }
        // Worked out before the moves below empty the channel. One answered from the batch map
        // made no request, so it needs no pause.
        const bool sin_peticion = t->canal.plataforma == "twitch" && lote;
        {
            std::lock_guard l(buzon.candado);
            buzon.cola.push_back(ResultadoCanal{std::move(t->canal), std::move(t->previo), std::move(nuevo)});
        }
        buzon.hay.notify_one();
        if (!sin_peticion) nucleo::reloj::dormir(kPausaEntreCanales);
    }
    {
        // Counted down after the worker's last outcome was pushed, so zero workers and an empty
        // queue mean that nothing more can come.
        std::lock_guard l(buzon.candado);
        --buzon.vivos;
    }
    buzon.hay.notify_one();
}

void una_revision(Estado& e, bool repetida) {
    // Marking the start keeps the list command from asking for another poll just because this one
    // takes long; the mark at the end restarts the interval.
    marcar_ahora(e);
    auto carpeta = ruta_social();
    if (carpeta) {
        const auto canales = leer_canales(*carpeta);
        auto estados = leer_estado(*carpeta);
        std::optional<MapaLote> lote;
        std::vector<std::string> twitch;
        for (const auto& c : canales)
            if (c.plataforma == "twitch") twitch.push_back(c.id);
        // Asked before the workers start, so they share a map that no longer changes. A repeated
        // round within 480 s of the last successful batch gets none, and its Twitch channels are
        // probed one by one.
        if (!twitch.empty()) lote = pedir_lote(e.limitador, twitch);
        const MapaLote* mapa = lote ? &*lote : nullptr;

        std::map<std::string, std::unique_ptr<ColaPlataforma>> colas;
        for (const auto& c : canales) {
            auto it = estados.find(clave_estado(c.plataforma, c.id));
            EstadoCanal previo = it != estados.end() ? it->second : EstadoCanal{};
            // A repeated round checks only the channels that were never checked, such as one just
            // followed, and those whose last check failed. The others keep their stored state.
            if (repetida && previo.mirado > 0 && !previo.fallo) continue;
            auto& cola = colas[c.plataforma];
            if (!cola) cola = std::make_unique<ColaPlataforma>();
            cola->tareas.push_back(Tarea{c, std::move(previo)});
        }

        // Declared before the threads: leaving the inner block joins them, so mailbox, queues and
        // map outlive every worker.
        BuzonSondeo buzon;
        {
            std::vector<std::jthread> hilos;
            // Set before the first worker starts, or the wait below could see zero too early. With
            // no queues it is zero and the loop ends at once.
            buzon.vivos = static_cast<int>(colas.size()) * kTrabajadores;
            for (auto& [p, cola] : colas)
                for (int i = 0; i < kTrabajadores; ++i)
                    hilos.emplace_back([&e, &buzon, c = cola.get(), mapa] { trabajador(e.sondeo, *c, mapa, buzon); });
            while (true) {
                std::unique_lock l(buzon.candado);
                buzon.hay.wait(l, [&] { return !buzon.cola.empty() || buzon.vivos == 0; });
                // The wait ends with an empty queue only when no worker is left, so outcomes still
                // waiting are handled first.
                if (buzon.cola.empty()) break;
                auto r = std::move(buzon.cola.front());
                buzon.cola.pop_front();
                // Released before the notices are shown, so the workers can go on delivering.
                l.unlock();
                const auto clave = clave_estado(r.canal.plataforma, r.canal.id);
                if (!r.nuevo) {
                    // Only the failure is noted. The rest of the old state stays, so a failed
                    // check neither ends a stream nor raises a notice.
                    estados[clave].fallo = true;
                    continue;
                }
                const auto ahora = nucleo::reloj::segundos_utc();
                // The end is stamped on the change from live to not live. Later polls measure from
                // it whether a new start deserves a notice.
                if (r.previo.directo && !r.nuevo->directo) r.nuevo->fin = ahora;
                for (const auto& texto : avisos_de(r.canal, r.previo, *r.nuevo, ahora)) avisar(texto);
                estados[clave] = std::move(*r.nuevo);
            }
        }
        // Drops the states of channels that are not in the list this poll read.
        std::erase_if(estados, [&](const auto& par) {
            return std::none_of(canales.begin(), canales.end(),
                                [&](const Canal& c) { return clave_estado(c.plataforma, c.id) == par.first; });
        });
        escribir_estado(*carpeta, estados);
    }
    marcar_ahora(e);
    nucleo::emitir("socialvyr", Json(nullptr));
}

// The user hid the page from the side bar: interfaz.json's "menuOculto" holds "social".
bool pagina_oculta() {
    // A missing, unreadable or malformed file counts as not hidden, so polling goes on.
    auto datos = nucleo::carpeta_datos();
    if (!datos) return false;
    auto texto = nucleo::leer_archivo(*datos / "interfaz.json", kMaxInterfaz);
    if (!texto) return false;
    auto j = nucleo::json::analizar(*texto);
    if (!j || !j->is_object()) return false;
    auto it = j->find("menuOculto");
    if (it == j->end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [](const Json& v) { return v.is_string() && v.get<std::string>() == "social"; });
}

}  // namespace

std::vector<std::string> avisos_de(const Canal& canal, const EstadoCanal& previo, const EstadoCanal& nuevo,
                                   std::int64_t ahora) {
    std::vector<std::string> r;
    // The first successful check of a channel only sets the starting point, so following one does
    // not announce what was already there.
    if (!canal.avisos || previo.mirado <= 0) return r;
    // Only the change to live counts, and a stream that comes back within kSinRepetirDirecto
    // seconds of its end is not announced again.
    if (nuevo.directo && !previo.directo && ahora - previo.fin >= kSinRepetirDirecto) {
        r.push_back(nuevo.titulo.empty()
                        ? idioma::traducir(kEnDirecto, {{"nombre", canal.nombre}})
                        : idioma::traducir(kEnDirectoTitulo, {{"nombre", canal.nombre}, {"titulo", nuevo.titulo}}));
    }
    // No feed was read before, so all its videos would look new. This one becomes the basis for
    // later comparisons.
    if (previo.videos.empty() && previo.mirado_videos <= 0) return r;
    int videos = 0;
    for (const auto& v : nuevo.videos) {
        // Only videos that passed the checks below are counted, so known or old ones do not use up
        // the channel's share.
        if (videos == kAvisosVideoPorCanal) break;
        if (std::any_of(previo.videos.begin(), previo.videos.end(), [&](const Video& p) { return p.id == v.id; })) continue;
        if (v.fecha < ahora - kVideoReciente || v.fecha > ahora + kVideoFuturo) continue;
        // The current stream can also stand in the feed, where it would be announced a second time
        // as a new video.
        if (nuevo.video_directo && *nuevo.video_directo == v.id) continue;
        r.push_back(idioma::traducir(kVideoNuevo, {{"nombre", canal.nombre}, {"titulo", v.titulo}}));
        ++videos;
    }
    return r;
}

// Without a notification service nothing is shown, and a failure is only logged, so the poll goes
// on.
void avisar(const std::string& texto) {
    auto n = plataforma::notificaciones();
    if (!n) return;
    if (auto r = n->mostrar("Socialvyr", texto); !r) nucleo::diag("social", "aviso no mostrado: {}", r.mensaje());
}

void revisar_canales(const std::shared_ptr<Estado>& e) {
    auto& s = e->sondeo;
    // The exchange tests and claims the flag in one step. Of two calls at the same moment one
    // polls, and the other returns at once.
    if (s.revisando.exchange(true)) return;
    bool repetida = false;
    while (true) {
        // Cleared on every way out, a throw included, so one fault never stops polling for good.
        struct Bandera {
            std::atomic<bool>& b;
            bool soltar = true;
            ~Bandera() {
                if (soltar) b.store(false);
            }
        } bandera{s.revisando};
        try {
            una_revision(*e, repetida);
        } catch (const std::exception& ex) {
            nucleo::diag("social", "la revisión de canales falló: {}", ex.what());
        }
        repetida = true;
        if (s.otra_vez.exchange(false)) {
            // The claim passes to the next round, so the guard must not clear it when this round's
            // scope ends.
            bandera.soltar = false;
            continue;
        }
        // The flag is cleared by hand because the wish must be read after it is down. With the
        // guard still armed, its later store could wipe out the claim of a call that got in
        // between.
        bandera.soltar = false;
        s.revisando.store(false);
        // A request that saw the flag still set just before it was cleared only left its wish.
        if (s.otra_vez.exchange(false) && !s.revisando.exchange(true)) continue;
        return;
    }
}

// While a poll runs, `otra_vez` leaves a wish for one more round, and without it the request is
// dropped. Two callers may both find the flag down and launch a task, but revisar_canales lets
// only one through. The task's copy of the pointer keeps the state alive.
void pedir_revision(const std::shared_ptr<Estado>& e, bool otra_vez) {
    if (e->sondeo.revisando.load()) {
        if (otra_vez) e->sondeo.otra_vez.store(true);
        return;
    }
    nucleo::lanzar_bloqueante("socialvyr", [e] { revisar_canales(e); });
}

// Polls on the calling thread and returns when the poll is over. It is skipped without a folder or
// channels, while plus_activo says yes, or when the page is hidden; an unset plus_activo holds
// nothing back.
void pasada_periodica(const std::shared_ptr<Estado>& e) {
    auto carpeta = ruta_social();
    if (!carpeta) return;
    if (leer_canales(*carpeta).empty()) return;
    if (e->sondeo.plus_activo && e->sondeo.plus_activo()) return;
    if (pagina_oculta()) return;
    revisar_canales(e);
}

namespace {

constexpr const char* kNoPermitido = "Enlace no permitido";

// An empty variable counts as unset. The value is used as it stands, so it must not end in a
// slash: the callers append one.
std::string entorno_o(const char* nombre, const char* defecto) {
    const char* v = std::getenv(nombre);
    return v && *v ? v : defecto;
}

std::string web_twitch() { return entorno_o("KESTRUN_SOCIAL_TWITCH_WEB_URL", "https://www.twitch.tv"); }
std::string reproductor_twitch() { return entorno_o("KESTRUN_SOCIAL_TWITCH_PLAYER_URL", "https://player.twitch.tv"); }
std::string reproductor_kick() { return entorno_o("KESTRUN_SOCIAL_KICK_PLAYER_URL", "https://player.kick.com"); }

// The parameter is unsigned char because isalnum is undefined for negative values, which bytes
// above 127 can be as plain char.
bool video_valido(std::string_view v) {
    return v.size() == 11 && std::all_of(v.begin(), v.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '_' || c == '-';
           });
}

// The host of an absolute address, lower-cased; none when the address has user details or no
// host at all.
std::optional<std::string> host_de(std::string_view url) {
    auto dos = url.find("://");
    if (dos == std::string_view::npos) return std::nullopt;
    auto resto = url.substr(dos + 3);
    auto fin = resto.find_first_of("/?#");
    auto autoridad = resto.substr(0, fin);
    // What stands before an "@" is not the host, so such an address gives none rather than a
    // misleading name.
    if (autoridad.find('@') != std::string_view::npos || autoridad.empty()) return std::nullopt;
    // A bracketed IPv6 host has colons of its own, so it is returned whole, port included, instead
    // of being cut at the first one.
    if (autoridad.front() == '[') return std::string(autoridad);
    return nucleo::texto::minusculas_ascii(autoridad.substr(0, autoridad.find(':')));
}

// The dot keeps look-alike endings out: "m.twitch.tv" belongs to "twitch.tv", while "nottwitch.tv"
// has a "t" before the ending and does not.
bool termina_en(std::string_view host, std::string_view dominio) {
    return host == dominio || (host.size() > dominio.size() && host.ends_with(dominio) &&
                               host[host.size() - dominio.size() - 1] == '.');
}

}  // namespace

Json listado(const std::vector<Canal>& canales, const MapaEstados& estados, std::int64_t ahora) {
    struct Fila {
        Canal c;
        EstadoCanal e;
        std::string orden;
    };
    std::vector<Fila> filas;
    for (const auto& c : canales) {
        auto it = estados.find(clave_estado(c.plataforma, c.id));
        EstadoCanal e = it != estados.end() ? it->second : EstadoCanal{};
        const auto referencia = e.mirado_directo > 0 ? e.mirado_directo : e.mirado;
        // A live state not confirmed for kDirectoCaduca seconds is shown as not live. Only this
        // copy changes, before sorting, so the row takes its place among the offline ones.
        if (e.directo && ahora - referencia >= kDirectoCaduca) {
            e.directo = false;
            e.titulo.clear();
            e.miniatura.reset();
            e.video_directo.reset();
        }
        // The lower-case name is made once per row, so the sort ignores case without converting at
        // each comparison.
        filas.push_back({c, std::move(e), nucleo::texto::minusculas(c.nombre)});
    }
    // Live channels come first, then by name; equal names keep the order of the file.
    std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
        if (a.e.directo != b.e.directo) return a.e.directo;
        return a.orden < b.orden;
    });
    Json r = Json::array();
    for (const auto& f : filas) {
        Json j = f.c;
        Json s = a_json(f.e);
        // The state's fields go beside the channel's own. One that a_json left out is set to null,
        // so each row has all these keys.
        for (const char* k : {"directo", "titulo", "juego", "miniatura", "video_directo", "videos", "mirado",
                              "mirado_videos", "fallo", "mirado_directo", "fin"})
            j[k] = s.contains(k) ? s[k] : Json(nullptr);
        r.push_back(std::move(j));
    }
    return r;
}

// The id is checked against its platform's rules before it enters an address, and none means
// refused. The last return serves Kick.
std::optional<std::string> direccion_canal(std::string_view plataforma, std::string_view id) {
    if (!id_valido(plataforma, id)) return std::nullopt;
    const std::string i = nucleo::http::codificar(id);
    if (plataforma == "youtube") return direccion_youtube() + "/channel/" + i;
    if (plataforma == "twitch") return web_twitch() + "/" + i;
    return direccion_kick() + "/" + i;
}

std::optional<std::string> direccion_reproductor(std::string_view plataforma, std::string_view id,
                                                 const std::optional<std::string>& video) {
    if (!id_valido(plataforma, id)) return std::nullopt;
    // The video goes into the address unencoded, so its form is checked first. A malformed one
    // refuses the request on the other platforms too, though only YouTube uses it.
    if (video && !video_valido(*video)) return std::nullopt;
    const std::string i = nucleo::http::codificar(id);
    if (plataforma == "youtube")
        return video ? direccion_youtube() + "/watch?v=" + *video : direccion_youtube() + "/channel/" + i + "/live";
    // The embedded player asks for the host the front end is served under.
    if (plataforma == "twitch") return reproductor_twitch() + "/?channel=" + i + "&parent=localhost&autoplay=true";
    return reproductor_kick() + "/" + i;
}

// Accepts https addresses whose host is one of the configured ones or belongs to a listed domain.
// Local hosts are turned down first, so configuring one as a base does not let it through.
bool permitir_navegacion(std::string_view url) {
    if (!url.starts_with("https://")) return false;
    auto host = host_de(url);
    if (!host) return false;
    if (*host == "localhost" || host->ends_with(".localhost")) return false;
    // Configured hosts must match exactly, without subdomains. host_de has dropped the port of a
    // named host, so ports play no part.
    for (const auto& base : {direccion_youtube(), web_twitch(), reproductor_twitch(), reproductor_kick(), direccion_kick()})
        if (auto h = host_de(base); h && *h == *host) return true;
    for (std::string_view d : {"twitch.tv", "youtube.com", "youtube-nocookie.com", "kick.com"})
        if (termina_en(*host, d)) return true;
    return false;
}

void registrar_comandos_sondeo(puente::Despachador& d, std::shared_ptr<Estado> e) {
    d.sincrono("socialvyr_lista", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto carpeta = ruta_social();
        if (!carpeta) return Json::array();
        const auto canales = leer_canales(*carpeta);
        std::optional<std::int64_t> ultima;
        {
            std::lock_guard l(e->revision.candado);
            ultima = e->revision.ultima;
        }
        const auto ahora_ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono().time_since_epoch()).count();
        // `ultima` is empty until the first poll and again after a channel was followed, and then
        // a poll is due at once. The poll runs in the background: this call returns the stored
        // states, and the event at its end tells the page to ask again.
        if (!canales.empty() && (!ultima || (ahora_ms - *ultima) / 1000 >= kListaPideRevision))
            pedir_revision(e, false);
        return listado(canales, leer_estado(*carpeta), nucleo::reloj::segundos_utc());
    });
    d.sincrono("socialvyr_actualizar", [e](puente::Llamada&) -> nucleo::Resultado<Json> {
        // Returns without waiting, and a poll already running serves the request.
        pedir_revision(e, false);
        return Json(nullptr);
    });
    d.sincrono("socialvyr_abrir", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto plataforma = ll.argumento<std::string>("plataforma");
        if (!plataforma) return plataforma.error();
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto url = direccion_canal(*plataforma, *id);
        if (!url) return nucleo::fallo(idioma::traducir(kNoPermitido));
        if (auto r = plataforma::acciones()->abrir(*url); !r) return r.error();
        return Json(nullptr);
    });
    d.asincrono("socialvyr_ver", [e](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto plataforma = ll.argumento<std::string>("plataforma");
        if (!plataforma) return plataforma.error();
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto video = ll.opcional<std::string>("video");
        if (!video) return video.error();
        auto nombre = ll.opcional<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto url = direccion_reproductor(*plataforma, *id, *video);
        if (!url) return nucleo::fallo(idioma::traducir(kNoPermitido));
        // Without a viewer set, the answer is the same message as for a refused address.
        if (!e->sondeo.ver) return nucleo::fallo(idioma::traducir(kNoPermitido));
        // The title takes the channel's name, or its id when no name was given.
        if (auto r = e->sondeo.ver(*url, "Socialvyr · " + nombre->value_or(*id)); !r) return r.error();
        return Json(nullptr);
    });
}

}  // namespace socialvyr
