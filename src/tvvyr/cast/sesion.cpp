/*
 * Casts the web server's stream to a TV from a thread that holds the whole conversation with the
 * receiver. empezar gets the server ready, starts that thread and puts its Sesion in the registry.
 * Bucle::correr then repeats the same turn, deadlines first, then reading, then messages, until
 * one of them yields a Fin. The thread and its callers share only the stop flag, the locked
 * Compartida and the flag saying who must shut the server down. Stopping always goes in one order:
 * take the Sesion out of the registry, raise its flag, join the thread, then stop the server if
 * the thread has not done so.
 */
#include "tvvyr/cast/sesion.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "plataforma/programa_hijo.hpp"
#include "tvvyr/cast/calidad.hpp"
#include "tvvyr/cast/canal.hpp"
#include "tvvyr/cast/descubrir.hpp"
#include "tvvyr/codificadores.hpp"
#include "tvvyr/red.hpp"
#include "tvvyr/web/codigo.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/rutas.hpp"

namespace tvvyr::cast {

using namespace std::chrono_literals;
using Instante = nucleo::reloj::Mono::time_point;
using nucleo::Resultado;

std::atomic<bool> av1_para_cast{false};

namespace {

const char* const kCerrado = "La TV ha cerrado el vídeo.";
const char* const kSinReproductor = "El Chromecast no ha abierto el reproductor.";
const char* const kDejado = "Se ha dejado de mandar la pantalla.";

// Ids of devices that failed with AV1. The list lives in memory for the whole process and outlasts
// any one cast, so the next cast to the same device starts without AV1.
nucleo::Cerrojo<std::vector<std::string>>& sin_av1() {
    static nucleo::Cerrojo<std::vector<std::string>> lista;
    return lista;
}

// The state as seen from outside the cast thread. Both the thread and the registry hold it by
// shared_ptr, so estado() can still read the final phase and error after the thread has ended.
struct Compartida {
    std::mutex cerrojo;
    Estado estado;
};

// Whoever takes a Sesion out of the registry must join hilo before letting it go: destroying a
// joinable std::thread terminates the process.
struct Sesion {
    std::shared_ptr<std::atomic<bool>> parar;
    std::shared_ptr<Compartida> estado;
    // True while this cast still owes the server a shutdown. The cast thread and whoever stops it
    // both use exchange(false), so just one of them sees true and calls web::parar.
    std::shared_ptr<std::atomic<bool>> servidor_nuestro;
    std::shared_ptr<web::Estado> web;
    std::thread hilo;
};

std::mutex cerrojo_registro;
std::optional<Sesion>& registro() {
    static std::optional<Sesion> r;
    return r;
}

std::mutex cerrojo_aviso;
std::function<void()>& aviso() {
    static std::function<void()> f;
    return f;
}
void avisar_cambio() {
    std::function<void()> f;
    {
        std::lock_guard g(cerrojo_aviso);
        // Copied under the lock and called outside it, so the callback may call al_cambiar without
        // deadlocking and a slow one does not hold up other threads.
        f = aviso();
    }
    if (f) f();
}

void poner_fase(Compartida& c, const char* fase) {
    std::lock_guard g(c.cerrojo);
    c.estado.fase = fase;
}

std::uint32_t mascara(std::uint8_t prefijo) {
    const int p = std::clamp<int>(prefijo, 8, 32);
    // A prefix of 24 gives 0xFFFFFFFF >> 24 = 0xFF, inverted to 0xFFFFFF00. 32 has its own case
    // because shifting a 32-bit value by 32 is undefined.
    return p == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> p);
}

Json tipo(const char* t) {
    Json j = Json::object();
    j["type"] = t;
    return j;
}

// Empty for anything that is not an object holding a string under that key, so callers can compare
// the result directly without checking what the receiver sent.
std::string texto_de(const Json& j, const char* clave) {
    if (!j.is_object()) return {};
    auto it = j.find(clave);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Whether the TV fetched anything of the stream since `desde`.
bool ha_llegado(web::Estado& web, const std::string& ip, Instante desde) {
    // Held to the end because c points into the server, which must not be replaced meanwhile. The
    // emission's lock is released before the viewers' one is taken.
    std::lock_guard ranura(web.cerrojo_servidor);
    if (!web.servidor) return false;
    auto& c = *web.servidor->compartido;
    {
        std::lock_guard g(c.emision.cerrojo);
        if (c.emision.ultimo_uso && *c.emision.ultimo_uso >= desde) return true;
    }
    auto v = c.espectadores.bloquear();
    auto it = v->find(ip);
    return it != v->end() && it->second >= desde;
}

// Why a session ended: an error sentence, or none for an end the user asked for.
struct Fin {
    std::optional<std::string> error;
};

// The cast's state machine. It belongs to one thread, so its fields need no lock; only parar_ and
// estado_ are shared. It keeps references to those and to the web state, so hilo's shared_ptrs
// must outlive it.
class Bucle {
public:
    Bucle(web::Estado& web, Equipo equipo, std::uint32_t ip, std::atomic<bool>& parar, Compartida& estado)
        : web_(web), equipo_(std::move(equipo)), ip_(ip), ip_texto_(texto_ipv4(ip)), parar_(parar), estado_(estado) {}

    Fin correr() {
        auto dir = direccion_video(web_, ip_, true);
        if (!dir) return error(kDejado);
        inicial_ = *dir;
        archivo_ = es_archivo(*dir);
        // The order of the conditions matters: the encoder check can set off the slow device
        // probe, so it comes last and runs only for a live stream to a matching model that has not
        // been vetoed.
        av1_ = !archivo_ && equipo_.modelo.find("Google TV Streamer") != std::string::npos && !vetado() && codificador_av1();
        av1_para_cast = av1_;
        ultimo_status_ = ahora();
        auto c = Canal::abrir(equipo_);
        if (!c) return Fin{c.mensaje()};
        canal_ = std::move(*c);
        // Every deadline counts from an instant read before what starts it can be seen: read after
        // it, the instant is late by however long this thread was held up meanwhile (and by any
        // step a test gave its clock as soon as the receiver had the message).
        canal_->empezar_latido();
        lanzado_ = ahora();
        if (auto r = canal_->enviar_mensaje(kReceptor, kEspacioConexion, tipo("CONNECT")); !r) return Fin{r.mensaje()};
        Json lanzar = tipo("LAUNCH");
        lanzar["appId"] = kAppReproductor;
        lanzar["requestId"] = 1;
        if (auto r = canal_->enviar_mensaje(kReceptor, kEspacioReceptor, lanzar); !r) return Fin{r.mensaje()};
        // A stop asked for while the channel was opening is honoured here, before the loop begins.
        if (parar_.load()) return detener();
        // Each turn runs the deadlines, one read and then the messages read. The stop flag is
        // looked at once per turn, so a stop takes effect only after the current turno has
        // returned. The first message that yields a Fin ends the cast and the rest of its batch is
        // dropped.
        for (;;) {
            if (auto f = paso()) return *f;
            auto r = canal_->turno();
            if (!r) return Fin{r.mensaje()};
            // One instant for the turn's messages, read before any of them is acted on.
            const auto t = ahora();
            for (auto& m : *r)
                if (auto f = atender(m, t)) return *f;
            if (parar_.load()) return detener();
        }
    }

    // The receiver showed the certificate this cast trusted: kept for the next one.
    std::string huella() const { return canal_ && transporte_ ? canal_->huella() : std::string(); }

private:
    static Instante ahora() { return nucleo::reloj::monotono(); }
    static Fin error(const char* texto) { return Fin{idioma::traducir(texto)}; }

    bool vetado() {
        auto l = sin_av1().bloquear();
        return std::find(l->begin(), l->end(), equipo_.id) != l->end();
    }
    static bool codificador_av1() {
        // "grafica" is neither "cpu" nor a "gpu:" id, so leer_codificador turns it into its
        // default choice.
        for (const auto& [codec, nombre] : codecs_de_codificador("grafica"))
            if (codec == "av1") return true;
        return false;
    }
    // quitar_av1 updates what outlives the cast; av1_ is this cast's own copy. Both must change
    // together, or later failures would be put down to AV1 again.
    void retirar_av1() {
        quitar_av1(web_, equipo_.id);
        av1_ = false;
    }

    // Loop steps before the read: deadlines, reloads, status polls.
    std::optional<Fin> paso() {
        const auto t = ahora();
        // Counted from the LAUNCH: 25 s without a RECEIVER_STATUS that names the player ends the
        // cast.
        if (!transporte_ && t - lanzado_ > 25s) return error(kSinReproductor);
        if (!alcanzado_) {
            // Once true it stays true and the check is not repeated. Until then, 30 s after the
            // first LOAD with nothing fetched is taken as a blocked connection; before that LOAD
            // there is no deadline.
            alcanzado_ = ha_llegado(web_, ip_texto_, lanzado_);
            if (!alcanzado_ && primera_carga_ && t - *primera_carga_ > 30s) return cortafuegos();
        }
        // Over 30 s of unbroken playing wipes the failure count, so only failures without such a
        // stretch between them add up to giving up. The mark is set again by the next PLAYING
        // status.
        if (viendo_desde_ && t - *viendo_desde_ > 30s) {
            fallos_ = 0;
            viendo_desde_.reset();
        }
        if (recarga_ && transporte_ && t >= *recarga_) {
            // Asked for again at each reload: the server may have stopped since, and lista_ may
            // have changed the form to load.
            auto dir = direccion_video(web_, ip_, lista_);
            if (!dir) return error(kDejado);
            if (auto f = cargar(*dir, t)) return f;
            recarga_.reset();
            // Replacing the media can make the receiver report the old one as INTERRUPTED. For 10
            // s reposo ignores that reason instead of taking it for someone closing the video.
            gracia_ = t + 10s;
        }
        // Polling and the progress deadline are for live streams. A file is neither polled nor
        // reloaded for standing still, so pausing it on the TV does no harm.
        if (!archivo_ && !recarga_ && transporte_) {
            if (primera_carga_ && t - ultimo_status_ >= 2s) {
                Json j = tipo("GET_STATUS");
                j["requestId"] = ++peticion_;
                if (auto r = canal_->enviar_mensaje(*transporte_, kEspacioMedios, j); !r) return Fin{r.mensaje()};
                ultimo_status_ = t;
            }
            // Progress means that retraso has found its reference. Without one 20 s after the
            // LOAD, the attempt is written off even though the receiver reported no error.
            if (!avance_.referencia_instante && ultima_carga_ && t - *ultima_carga_ > 20s) {
                if (av1_) {
                    retirar_av1();
                    // Dropping AV1 raises the count to at least 1 but adds nothing beyond that: 0
                    // becomes 1 and 2 stays 2. This step can therefore never be what exceeds the
                    // limit of 3.
                    fallos_ = std::max(fallos_, 1);
                } else {
                    ++fallos_;
                }
                if (fallos_ > 3) return sin_remedio();
                // Due at once, but carried out by the next paso, whose instant is not earlier than
                // this one.
                recarga_ = t;
                ultima_carga_.reset();
                cargado_ = false;
            }
        }
        return std::nullopt;
    }

    // `t`: an instant read before the LOAD goes out, from which its 20 s without progress count.
    std::optional<Fin> cargar(const std::string& dir, Instante t) {
        const auto j = mensaje_carga(dir, tipo_contenido(web_), *sesion_, ++peticion_);
        if (auto r = canal_->enviar_mensaje(*transporte_, kEspacioMedios, j); !r) return Fin{r.mensaje()};
        // Kept so that atender can tell a rejected LOAD from a rejected GET_STATUS, since both
        // draw their numbers from peticion_.
        ultima_load_ = peticion_;
        poner_fase(estado_, "cargando");
        // The new load has its own timeline, so lag is not measured again until playback is seen
        // to advance.
        avance_ = {};
        ultima_carga_ = t;
        return std::nullopt;
    }

    Fin cortafuegos() {
        {
            std::lock_guard g(estado_.cerrojo);
            // Set apart from the error sentence so that readers of the state can recognise this
            // case without comparing translated text.
            estado_.estado.cortafuegos = true;
        }
        return Fin{aviso_cortafuegos()};
    }
    // If the TV has fetched something, the network works and the video is to blame; if it never
    // did, the firewall is the likelier cause.
    Fin sin_remedio() { return alcanzado_ ? error("El Chromecast no puede reproducir el vídeo.") : cortafuegos(); }

    // A failure that counts towards giving up; the reload follows after `espera`.
    std::optional<Fin> fallo(Instante t, std::chrono::milliseconds espera, bool de_reposo) {
        // Three failures are retried and the fourth ends the cast.
        if (++fallos_ > 3) return sin_remedio();
        // Going idle means that nothing is on screen any more, so the phase and the playing mark
        // go back. A failed load on its own leaves them as they were.
        if (de_reposo) {
            poner_fase(estado_, "cargando");
            cargado_ = false;
            viendo_desde_.reset();
        }
        recarga_ = t + espera;
        return std::nullopt;
    }

    std::optional<Fin> atender(const Mensaje& m, Instante cuando) {
        const std::string t = texto_de(m.carga, "type");
        if (t.empty()) return std::nullopt;
        // The channel answers the receiver's PINGs itself.
        if (m.espacio == kEspacioConexion && t == "CLOSE" && transporte_ && m.origen == *transporte_) return error(kCerrado);
        if (m.espacio == kEspacioReceptor && t == "LAUNCH_ERROR") return error(kSinReproductor);
        if (m.espacio == kEspacioReceptor && t == "RECEIVER_STATUS") return estado_receptor(m.carga, cuando);
        if (m.espacio != kEspacioMedios) return std::nullopt;
        if (t == "MEDIA_STATUS") return estado_medios(m.carga, cuando);
        if (t == "LOAD_FAILED" || t == "LOAD_CANCELLED") return fallo_de_carga(t, cuando);
        if (t == "INVALID_REQUEST") {
            auto it = m.carga.find("requestId");
            // Only a rejection of the latest LOAD counts as a failed load. One that answers a
            // status poll or an older LOAD is ignored.
            if (it != m.carga.end() && it->is_number_integer() && it->get<std::int64_t>() == static_cast<std::int64_t>(ultima_load_) &&
                ultima_load_ != 0)
                return fallo_de_carga(t, cuando);
        }
        return std::nullopt;
    }

    std::optional<Fin> estado_receptor(const Json& carga, Instante t) {
        const Json* app = nullptr;
        if (carga.contains("status") && carga["status"].is_object() && carga["status"].contains("applications") &&
            carga["status"]["applications"].is_array())
            for (const auto& a : carga["status"]["applications"])
                if (a.is_object() && texto_de(a, "appId") == kAppReproductor && a.contains("transportId") && a["transportId"].is_string() &&
                    a.contains("sessionId") && a["sessionId"].is_string()) {
                    app = &a;
                    break;
                }
        if (!app) {
            // The player missing from the list means it was closed if it had been seen before, and
            // that it has not started yet otherwise.
            if (sesion_) return error(kCerrado);
            return std::nullopt;
        }
        const auto sesion = (*app)["sessionId"].get<std::string>();
        if (sesion_) {
            // Same player but another session id: it has been launched again by someone else, so
            // this cast lets go without sending STOP.
            if (*sesion_ != sesion) return error("Otro aparato está usando la TV.");
            return std::nullopt;
        }
        // transporte_ and sesion_ are set together and never cleared. cargar and detener rely on
        // that when they check one and dereference the other.
        transporte_ = (*app)["transportId"].get<std::string>();
        sesion_ = sesion;
        // The player is a separate destination from the receiver and needs its own CONNECT before
        // it takes media messages.
        if (auto r = canal_->enviar_mensaje(*transporte_, kEspacioConexion, tipo("CONNECT")); !r) return Fin{r.mensaje()};
        if (auto f = cargar(inicial_, t)) return f;
        // Set only here, so reloads do not push back the 30 s allowed for the TV's first fetch.
        primera_carga_ = ultima_carga_;
        return std::nullopt;
    }

    std::optional<Fin> estado_medios(const Json& carga, Instante t) {
        if (!carga.contains("status") || !carga["status"].is_array() || carga["status"].empty()) return std::nullopt;
        // Only the first entry is read; an empty list or an entry that is not an object is
        // ignored.
        const Json& s = carga["status"][0];
        if (!s.is_object()) return std::nullopt;
        const std::string jugador = texto_de(s, "playerState");
        if (jugador == "IDLE") return reposo(texto_de(s, "idleReason"), t);
        if (jugador == "PLAYING") {
            poner_fase(estado_, "viendo");
            if (!viendo_desde_) viendo_desde_ = t;
        } else {
            // Buffering and pausing land here too, which is why the 30 s that clear the failures
            // have to be unbroken.
            poner_fase(estado_, "cargando");
            viendo_desde_.reset();
        }
        if (s.contains("mediaSessionId") && s["mediaSessionId"].is_number_integer()) {
            const auto id = s["mediaSessionId"].get<std::int64_t>();
            // A new media session has its own clock, so the old reference would give a meaningless
            // lag.
            if (medios_id_ && *medios_id_ != id) avance_ = {};
            medios_id_ = id;
        }
        cargado_ = true;
        if (s.contains("currentTime") && s["currentTime"].is_number() && !recarga_ && !archivo_) {
            const double atraso = retraso(avance_, t, jugador == "PLAYING", s["currentTime"].get<double>());
            // The segmented list is allowed more lag than the progressive form, 8 s against 3 s.
            // With the reference at 10 s, 20 s gone by and the TV at 21 s, the lag is 10 + 20 - 21
            // = 9 s: a reload.
            if (atraso > (lista_ ? 8.0 : 3.0)) {
                if (++fallos_ > 3) return sin_remedio();
                poner_fase(estado_, "cargando");
                viendo_desde_.reset();
                cargado_ = false;
                recarga_ = t;
            }
        }
        return std::nullopt;
    }

    std::optional<Fin> reposo(const std::string& r, Instante t) {
        // A reload is already on its way, so this idle state is the one it will repair; counting
        // it would charge the same failure twice.
        if (recarga_) return std::nullopt;
        if (r == "INTERRUPTED" && gracia_ && t < *gracia_) return std::nullopt;
        if (av1_ && r.size() == 5) {
            if (r == "ERROR" && !avance_.referencia_instante) {
                retirar_av1();
                poner_fase(estado_, "cargando");
                cargado_ = false;
                recarga_ = t + 1s;
                return std::nullopt;
            }
            return fallo(t, 2s, true);
        }
        // An idle status without a reason, before the media has shown any activity, only means
        // that the load has not taken effect yet.
        if (!cargado_ && r.empty()) return std::nullopt;
        // A file that reaches its end is a normal finish with no error. A live stream that reports
        // FINISHED falls through and counts as a failure.
        if (r == "FINISHED" && archivo_) return Fin{};
        if (r == "INTERRUPTED" || r == "CANCELLED") return error(kCerrado);
        return fallo(t, 2s, true);
    }

    std::optional<Fin> fallo_de_carga(const std::string& que, Instante t) {
        const bool sin_avance = !avance_.referencia_instante;
        // A load refused before any progress is put down to the codec: AV1 is dropped and the
        // reload does not add to fallos_.
        if (que == "LOAD_FAILED" && av1_ && sin_avance) {
            retirar_av1();
            recarga_ = t + 1s;
            return std::nullopt;
        }
        if (!archivo_ && lista_ && sin_avance) {
            if (que == "LOAD_FAILED") {
                // The next attempt uses the progressive form, again without counting a failure.
                // Nothing sets lista_ back to true, so the cast keeps that form until it ends.
                lista_ = false;
                recarga_ = t;
                return std::nullopt;
            }
        }
        return fallo(t, 2s, false);
    }

    // The player is stopped first, then its connection is closed, and the receiver's last, because
    // STOP travels over the receiver's. Without a transport there is no session id to stop. Send
    // failures are ignored, as the cast is ending anyway.
    Fin detener() {
        if (transporte_) {
            Json j = tipo("STOP");
            j["sessionId"] = *sesion_;
            j["requestId"] = ++peticion_;
            (void)canal_->enviar_mensaje(kReceptor, kEspacioReceptor, j);
            (void)canal_->enviar_mensaje(*transporte_, kEspacioConexion, tipo("CLOSE"));
        }
        (void)canal_->enviar_mensaje(kReceptor, kEspacioConexion, tipo("CLOSE"));
        return Fin{};
    }

    web::Estado& web_;
    Equipo equipo_;
    std::uint32_t ip_;
    std::string ip_texto_;
    std::atomic<bool>& parar_;
    Compartida& estado_;
    std::unique_ptr<Canal> canal_;
    std::string inicial_;
    bool archivo_ = false, lista_ = true, av1_ = false, alcanzado_ = false, cargado_ = false;
    std::optional<std::string> transporte_, sesion_;
    // LAUNCH uses number 1, so the first ++peticion_ gives 2. An ultima_load_ of 0 means that no
    // LOAD has been sent.
    std::uint64_t peticion_ = 1, ultima_load_ = 0;
    int fallos_ = 0;
    std::optional<std::int64_t> medios_id_;
    Avance avance_;
    Instante lanzado_{}, ultimo_status_{};
    // Empty means that the event has not happened or is not pending. recarga_ is the instant from
    // which paso may reload, and while it is set the lag and idle checks stand aside.
    std::optional<Instante> primera_carga_, ultima_carga_, viendo_desde_, gracia_, recarga_;
};

// Body of the cast thread. It does not remove its Sesion from the registry: the finished entry
// keeps the last error readable until parar_servidor or another empezar takes it out and joins.
void hilo(std::shared_ptr<web::Estado> web, Equipo equipo, std::uint32_t ip, std::shared_ptr<std::atomic<bool>> parar,
          std::shared_ptr<Compartida> estado, std::shared_ptr<std::atomic<bool>> servidor_nuestro) {
    Bucle b(*web, equipo, ip, *parar, *estado);
    const Fin fin = b.correr();
    // A receiver that launched the player is the one cast to: its certificate is the one to
    // expect next time.
    if (auto h = b.huella(); !h.empty()) guardar_huella(equipo, h);
    av1_para_cast = false;
    // The server goes down before the state says "acabado", so whoever sees the end does not find
    // this step still to come.
    if (servidor_nuestro->exchange(false)) web::parar(*web);
    {
        std::lock_guard g(estado->cerrojo);
        estado->estado.activo = false;
        estado->estado.fase = "acabado";
        if (fin.error) estado->estado.error = *fin.error;
    }
    // Runs on the cast thread with no lock held. The callback may read estado(), but must not call
    // parar_servidor from here, since that would make the thread join itself.
    avisar_cambio();
}

}  // namespace

Json escribir_estado(const Estado& e) {
    Json j = Json::object();
    j["activo"] = e.activo;
    // Absent values are written as null, so the keys are there in every reply.
    j["equipo"] = e.equipo ? Json(*e.equipo) : Json(nullptr);
    j["fase"] = e.fase;
    j["error"] = e.error ? Json(*e.error) : Json(nullptr);
    j["cortafuegos"] = e.cortafuegos;
    return j;
}

// The first calls only look for an advance: with times 0, 0 and 1.5 while playing, the third sets
// the reference at 1.5. Ten seconds later a time of 9.5 gives 1.5 + 10 - 9.5 = 2 s of lag. From
// then on reproduciendo plays no part, so pauses and buffering add to the lag.
double retraso(Avance& a, Instante ahora, bool reproduciendo, double tiempo) {
    if (!a.referencia_instante) {
        if (reproduciendo && a.visto && tiempo > a.ultimo_tiempo) {
            a.referencia_instante = ahora;
            a.referencia_tiempo = tiempo;
        }
        a.visto = true;
        a.ultimo_tiempo = tiempo;
        return 0;
    }
    const double atraso = a.referencia_tiempo + std::chrono::duration<double>(ahora - *a.referencia_instante).count() - tiempo;
    // Playback is ahead of the reference, which moves up to it. Lag is thus measured from the best
    // position reached.
    if (atraso < 0) {
        a.referencia_instante = ahora;
        a.referencia_tiempo = tiempo;
        return 0;
    }
    return atraso;
}

std::optional<std::uint32_t> leer_ipv4(std::string_view texto) {
    // inet_pton needs a terminated string, which a string_view does not promise.
    const std::string s(texto);
    in_addr a{};
    if (s.empty() || ::inet_pton(AF_INET, s.c_str(), &a) != 1) return std::nullopt;
    // In host order the first octet is the top byte, which is what mascara's bits line up with.
    return ntohl(a.s_addr);
}

bool en_la_red_de_casa(std::uint32_t ip, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& locales) {
    if (!es_privada(ip)) return false;
    // Both sides are cut with the same mask: under a prefix of 24, 0x0A000105 and 0x0A000109 both
    // become 0x0A000100 and match.
    for (const auto& [local, prefijo] : locales)
        if (local != ip && (local & mascara(prefijo)) == (ip & mascara(prefijo))) return true;
    return false;
}

std::optional<std::string> direccion_video(web::Estado& web, std::uint32_t ip, bool lista) {
    std::string codigo;
    std::uint16_t puerto = 0;
    bool archivo = false;
    {
        // Everything needed is copied out under the lock, and the network addresses are looked up
        // after releasing it.
        std::lock_guard ranura(web.cerrojo_servidor);
        if (!web.servidor) return std::nullopt;
        auto& c = *web.servidor->compartido;
        if (c.parar.load()) return std::nullopt;
        {
            std::lock_guard g(c.emision.cerrojo);
            if (c.emision.acabada) return std::nullopt;
        }
        codigo = web.servidor->opciones.codigo;
        puerto = web.servidor->puerto;
        archivo = c.archivo.has_value();
    }
    const auto locales = ip_local();
    if (locales.empty()) return std::nullopt;
    // The first address is the fallback; one on the device's own network is preferred, as a PC
    // with several adapters may be reachable only through that one.
    std::uint32_t pc = locales.front().first;
    for (const auto& [local, prefijo] : locales)
        if ((local & mascara(prefijo)) == (ip & mascara(prefijo))) {
            pc = local;
            break;
        }
    const char* ruta = archivo ? "archivo" : lista ? "lista.m3u8" : "directo.mp4";
    // es_archivo and mensaje_carga recognise the form by the last path segment before the '?', so
    // these names must change in all three places.
    return "http://" + texto_ipv4(pc) + ":" + std::to_string(puerto) + "/" + codigo + "/" + ruta + "?cast=1";
}

std::string tipo_contenido(web::Estado& web) {
    std::lock_guard ranura(web.cerrojo_servidor);
    if (web.servidor && web.servidor->compartido->archivo) return web::tipo_de_archivo(*web.servidor->compartido->archivo);
    // Right for the progressive form; mensaje_carga replaces it when the address is that of the
    // list.
    return "video/mp4";
}

bool es_archivo(std::string_view direccion) {
    // Without a '?', find gives npos and substr keeps the whole address.
    const auto ruta = direccion.substr(0, direccion.find('?'));
    return ruta.ends_with("/archivo");
}

Json mensaje_carga(std::string_view direccion, std::string_view tipo_, std::string_view sesion, std::uint64_t peticion) {
    Json medio = Json::object();
    medio["contentId"] = direccion;
    medio["contentUrl"] = direccion;
    medio["contentType"] = tipo_;
    medio["streamType"] = es_archivo(direccion) ? "BUFFERED" : "LIVE";
    Json datos = Json::object();
    datos["metadataType"] = 0;
    datos["title"] = "Vornelle Kestrun · TVvyr";
    medio["metadata"] = std::move(datos);
    if (direccion.substr(0, direccion.find('?')).ends_with("/lista.m3u8")) {
        medio["contentType"] = "application/x-mpegurl";
        medio["hlsSegmentFormat"] = "fmp4";
        medio["hlsVideoSegmentFormat"] = "fmp4";
    }
    Json j = tipo("LOAD");
    j["requestId"] = peticion;
    j["sessionId"] = sesion;
    j["autoplay"] = true;
    j["media"] = std::move(medio);
    return j;
}

void quitar_av1(web::Estado& web, const std::string& id) {
    bool era_av1 = false;
    {
        std::lock_guard ranura(web.cerrojo_servidor);
        if (web.servidor) {
            std::lock_guard g(web.servidor->compartido->emision.cerrojo);
            // The veto depends on what is really being encoded: if the stream was not AV1, the
            // failure says nothing against it and the device stays off the list.
            era_av1 = web.servidor->compartido->emision.codecs.starts_with("av01");
        }
    }
    if (era_av1) {
        auto l = sin_av1().bloquear();
        if (std::find(l->begin(), l->end(), id) == l->end()) l->push_back(id);
    }
    av1_para_cast = false;
}

std::string aviso_cortafuegos() {
    return idioma::traducir("La TV no llega a este PC. Seguramente lo bloquea el cortafuegos del PC: deja pasar a Kestrun y envía otra vez.");
}

Estado estado() {
    std::shared_ptr<Compartida> c;
    {
        std::lock_guard g(cerrojo_registro);
        // Only the pointer is taken under the registry's lock; the state is copied under its own.
        // The two locks are never held together.
        if (registro()) c = registro()->estado;
    }
    if (!c) return {};
    std::lock_guard g(c->cerrojo);
    return c->estado;
}

namespace {
bool cortado(web::Estado& w, const std::string& ip) {
    std::lock_guard g(w.cerrojo_servidor);
    return w.servidor && web::esta_echada(*w.servidor->compartido, ip);
}
}  // namespace

Resultado<Estado> empezar(std::shared_ptr<web::Estado> web, const Equipo& equipo, const web::Opciones& opciones) {
    const auto calidad = calidad_para_modelo(equipo.modelo, opciones.calidad);
    // The old cast goes first, and with it the server it may have started, so that the state read
    // below is what this cast really finds.
    parar_servidor(*web);
    const auto ip = leer_ipv4(equipo.ip);
    if (!ip) return nucleo::fallo(idioma::traducir("La dirección del Chromecast no vale."));
    if (!en_la_red_de_casa(*ip, ip_local())) return nucleo::fallo(idioma::traducir("Ese Chromecast no está en la misma red de casa que el PC."));
    const auto ahora_web = web::estado(*web);
    // True only if no server was running. One that was already on, even if restarted below for its
    // quality, is left running when the cast ends.
    auto nuestro = std::make_shared<std::atomic<bool>>(!ahora_web.activa);
    if (!ahora_web.activa || (!ahora_web.archivo && !opciones.archivo && ahora_web.calidad != calidad)) {
        auto o = opciones;
        o.calidad = calidad;
        if (auto r = web::empezar(*web, o); !r) return r.error();
    }
    // A device cut off from the TV server gets 403 for every piece it fetches: casting to it would
    // leave it on an error screen while the page says it plays.
    if (cortado(*web, texto_ipv4(*ip))) {
        if (nuestro->exchange(false)) web::parar(*web);
        return nucleo::fallo(idioma::traducir(
            "Se ha cortado «{n}» desde Kestrun y no puede traer el vídeo. Para mandarle algo otra vez, hay que cerrar Kestrun en "
            "el PC y volver a abrirlo.",
            {{"n", equipo.nombre}}));
    }
    {
        std::lock_guard g(web->cerrojo_cast);
        web->direccion_cast.reset();
    }
    // The thread asks the same again, but failing here gives the caller the sentence directly
    // instead of a cast that ends at once.
    if (!direccion_video(*web, *ip, true)) {
        if (nuestro->exchange(false)) web::parar(*web);
        return nucleo::fallo(idioma::traducir("No se ha podido empezar a mandar la pantalla."));
    }
    auto compartida = std::make_shared<Compartida>();
    compartida->estado = Estado{true, equipo, "conectando", std::nullopt, false};
    auto parar = std::make_shared<std::atomic<bool>>(false);
    Sesion s{parar, compartida, nuestro, web, {}};
    try {
        // The copies captured keep everything alive for the thread, whatever the caller does. The
        // context is captured here, on the calling thread, and put in place as the new one's first
        // step.
        s.hilo = std::thread([=, ctx = nucleo::contexto_compartido()] {
            nucleo::Ambito ambito(ctx);
            plataforma::nombrar_hilo("tvvyr-cast");
            hilo(web, equipo, *ip, parar, compartida, nuestro);
        });
    } catch (const std::system_error& e) {
        if (nuestro->exchange(false)) web::parar(*web);
        return nucleo::fallo(e.what());
    }
    std::optional<Sesion> vieja;
    {
        std::lock_guard g(cerrojo_registro);
        // Swapped out, not overwritten: assigning over a Sesion whose thread is still joinable
        // terminates the process. The join waits until the lock is released, since the ending
        // thread's callback may call estado(), which takes it.
        vieja.swap(registro());
        registro() = std::move(s);
    }
    // A cast started meanwhile by another caller: it is this one's to end.
    if (vieja) {
        vieja->parar->store(true);
        if (vieja->hilo.joinable()) vieja->hilo.join();
        if (vieja->servidor_nuestro->exchange(false)) web::parar(*vieja->web);
    }
    avisar_cambio();
    return estado();
}

void al_cambiar(std::function<void()> f) {
    // A notification that has already copied the old callback may still run it after this returns,
    // so what it captures must live on.
    std::lock_guard g(cerrojo_aviso);
    aviso() = std::move(f);
}

Resultado<Equipo> buscar_equipo(const Equipo& guardado) {
    auto r = buscar(4, guardado.id);
    if (!r) return r.error();
    // Ids match whatever their letter case. The casts to unsigned char are needed because tolower
    // is undefined for negative values.
    auto igual = [&](const std::string& id) {
        return id.size() == guardado.id.size() &&
               std::equal(id.begin(), id.end(), guardado.id.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const auto& e : *r)
        if (igual(e.id)) {
            Equipo fresco = e;
            // Address and port come from the search, but the certificate fingerprint stays the
            // saved one.
            fresco.huella = guardado.huella;
            return fresco;
        }
    return nucleo::fallo(idioma::traducir("No se encuentra «{n}» en la red de casa. ¿Está encendido?", {{"n", guardado.nombre}}));
}

std::optional<std::string> enviar_desde_bandeja(std::shared_ptr<web::Estado> web) {
    if (estado().activo) {
        parar_servidor(*web);
        return std::nullopt;
    }
    Ajustes a;
    web::Opciones o;
    {
        // Held only while reading the settings; the search and the start take their time without
        // it.
        std::lock_guard g(cerrojo_ajustes());
        a = leer_ajustes();
        if (!a.cast) return std::nullopt;
        o = web::opciones_desde_ajustes(a);
    }
    auto fresco = buscar_equipo(*a.cast);
    if (!fresco) return fresco.mensaje();
    auto r = empezar(web, *fresco, o);
    if (!r) return r.mensaje();
    return std::nullopt;
}

std::optional<std::string> elementos_bandeja_cast() {
    // The same test that enviar_desde_bandeja makes, so the label tells what choosing the entry
    // will do.
    if (estado().activo) return idioma::traducir("Parar el Chromecast");
    std::optional<Equipo> guardado;
    {
        std::lock_guard g(cerrojo_ajustes());
        guardado = leer_ajustes().cast;
    }
    if (!guardado) return std::nullopt;
    return idioma::traducir("Enviar a «{tv}»", {{"tv", guardado->nombre}});
}

}  // namespace tvvyr::cast

namespace tvvyr {

void parar_servidor(web::Estado& web) {
    std::optional<cast::Sesion> s;
    {
        std::lock_guard g(cast::cerrojo_registro);
        // With the registry empty, estado() gives the idle value straight away, and a second
        // caller finds nothing and returns without notifying.
        s.swap(cast::registro());
    }
    if (!s) return;
    s->parar->store(true);
    if (s->hilo.joinable()) s->hilo.join();
    if (s->servidor_nuestro->exchange(false)) web::parar(*s->web);
    (void)web;
    cast::avisar_cambio();
}

}  // namespace tvvyr
