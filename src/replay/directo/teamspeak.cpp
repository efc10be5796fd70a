/*
 * Keeps a thread linked to the TeamSpeak client, polls it for the server, channel, users, mute
 * flags and chat, and emits a teamspeak event when that state changes. Commands never touch the
 * connection: they put a PeticionTs in the Canal, and the thread running Enlace carries it out
 * between polls. The current Emisor is the only way in, and dropping it closes its Canal, which
 * ends that link. A new start therefore replaces the Emisor and leaves the old thread to finish by
 * itself. Estado is shared by the commands and the threads.
 */
#include "replay/directo/teamspeak.hpp"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stop_token>

#include "idioma/idioma.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"
#include "replay/directo/chats.hpp"
#include "replay/directo/teamspeak_protocolo.hpp"

namespace teamspeak {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

void to_json(Json& j, const EstadoTs& e) {
    Json usuarios = Json::array();
    for (const auto& u : e.usuarios) usuarios.push_back(Json{{"nombre", u.nombre}, {"hablando", u.hablando}, {"yo", u.yo}});
    Json mensajes = Json::array();
    for (const auto& m : e.mensajes)
        mensajes.push_back(Json{{"n", m.n}, {"autor", m.autor}, {"texto", m.texto}, {"propio", m.propio}});
    j = Json{{"estado", e.estado},           {"micro_silenciado", e.micro_silenciado},
             {"cascos_silenciados", e.cascos_silenciados}, {"servidor", e.servidor},
             {"canal", e.canal},             {"usuarios", usuarios},
             {"mensajes", mensajes}};
}

Lugares lugares_del_entorno() {
    auto entorno = plataforma::entorno();
    Lugares l;
    // The port is replaced only by a whole number from 1 to 65535: 25639x stops before the end,
    // 70000 overflows the 16 bits and 0 is excluded, so each of them leaves l.puerto at its
    // default.
    if (auto p = entorno->variable("KESTRUN_TS_PUERTO")) {
        std::uint16_t n = 0;
        auto [fin, ec] = std::from_chars(p->data(), p->data() + p->size(), n);
        if (ec == std::errc{} && fin == p->data() + p->size() && n != 0) l.puerto = n;
    }
    l.appdata = entorno->variable("APPDATA");
    l.localappdata = entorno->variable("LOCALAPPDATA");
    return l;
}

namespace {

const std::string kNoConectado = "TeamSpeak no está conectado";

// ---- the request channel -------------------------------------------------------------------------

// The one-shot answer to a message: the link fills it, or drops it unanswered.
struct Respuesta {
    std::mutex m;
    // aviso fires both for an answer and for a dropped request, so this flag is what tells the two
    // apart.
    bool listo = false;
    std::optional<std::string> error;  // none: the message was sent
    std::stop_source aviso;
};

// Answers "dropped" when the request goes away unanswered.
class Contestador {
public:
    explicit Contestador(std::shared_ptr<Respuesta> r) : r_(std::move(r)) {}
    Contestador(Contestador&&) = default;
    Contestador& operator=(Contestador&&) = default;
    // A request destroyed unanswered still wakes its sender at once instead of leaving it to its
    // timeout. listo stays false, so it reads as no answer.
    ~Contestador() {
        if (r_) r_->aviso.request_stop();
    }
    void contestar(std::optional<std::string> error) {
        if (!r_) return;
        {
            std::lock_guard g(r_->m);
            r_->listo = true;
            r_->error = std::move(error);
        }
        // The fields are written before the signal, so a sender woken by it finds them filled.
        // Emptying r_ makes a second answer do nothing and keeps the destructor quiet.
        std::exchange(r_, nullptr)->aviso.request_stop();
    }

private:
    std::shared_ptr<Respuesta> r_;
};

struct PeticionTs {
    enum class Tipo { enviar, micro, cascos } tipo = Tipo::enviar;
    std::string texto;
    bool valor = false;
    std::optional<Contestador> respuesta;
};

// An unbounded channel: the commands send, the link's thread receives. Any send or the close
// wakes the receiver out of its wait.
class Canal {
public:
    bool enviar(PeticionTs p) {
        std::lock_guard g(m_);
        if (!receptor_) return false;
        cola_.push_back(std::move(p));
        despertar_.request_stop();
        return true;
    }
    void cerrar() {
        std::lock_guard g(m_);
        abierto_ = false;
        despertar_.request_stop();
    }
    // Asks the receiver to look at what it watches again, out of any wait.
    void avisar() {
        std::lock_guard g(m_);
        revisar_ = true;
        despertar_.request_stop();
    }
    // Whether a look was asked for since the last call.
    bool revisar() {
        std::lock_guard g(m_);
        return std::exchange(revisar_, false);
    }
    void soltar_receptor() {
        // Declared before the guard so it is destroyed after it: the dropped requests signal their
        // senders with m_ already released.
        std::deque<PeticionTs> sueltas;
        std::lock_guard g(m_);
        receptor_ = false;
        sueltas.swap(cola_);
    }
    bool abierto() {
        std::lock_guard g(m_);
        return abierto_;
    }
    // What waits in order, and whether the channel is still open.
    std::pair<std::deque<PeticionTs>, bool> tomar() {
        std::lock_guard g(m_);
        std::deque<PeticionTs> r;
        r.swap(cola_);
        return {std::move(r), abierto_};
    }
    // The token a wait ends on: stopped as soon as something arrives or the channel closes.
    std::stop_token ficha() {
        std::lock_guard g(m_);
        // A stop source cannot be rearmed, so a spent one is replaced, but only when nothing is
        // pending: no request, no close, no look asked for. With one request still queued the
        // token comes back already stopped and the wait ends at once, so nothing sent between
        // tomar and this call is slept through.
        if (despertar_.stop_requested() && cola_.empty() && abierto_ && !revisar_) despertar_ = std::stop_source{};
        return despertar_.get_token();
    }

private:
    std::mutex m_;
    std::deque<PeticionTs> cola_;
    bool abierto_ = true;
    bool receptor_ = true;
    bool revisar_ = false;
    std::stop_source despertar_;
};

// The sending end: the channel closes when it goes.
class Emisor {
public:
    explicit Emisor(std::shared_ptr<Canal> c) : canal(std::move(c)) {}
    ~Emisor() { canal->cerrar(); }
    std::shared_ptr<Canal> canal;
};

bool empieza(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

std::string campo(const RegistroTs& r, const char* nombre) {
    auto i = r.find(nombre);
    return i == r.end() ? std::string() : i->second;
}

EstadoTs solo(const char* nombre) {
    EstadoTs e;
    e.estado = nombre;
    return e;
}

}  // namespace

struct TeamSpeak::Estado {
    // Null while the link is off or closed. This shared_ptr is the only owner, so assigning over
    // it runs ~Emisor and closes the old link's channel.
    nucleo::Cerrojo<std::shared_ptr<Emisor>> emisor;
    std::mutex m_actual;
    std::optional<EstadoTs> actual;
    std::atomic<std::uint64_t> contador{0};
    std::mutex m_hilos;
    std::vector<nucleo::Hilo> hilos;
    bool cerrado = false;
    std::atomic<bool> a_la_vista{true};

    void poner_actual(const EstadoTs& e) {
        {
            std::lock_guard g(m_actual);
            actual = e;
        }
        // Emitted after the lock is released, so a listener that calls estado() does not block on
        // m_actual.
        nucleo::emitir("teamspeak", Json(e));
    }
};

namespace {

// ---- the link ----------------------------------------------------------------------------------

bool hay_ts3(const Lugares& l) {
    std::error_code ec;
    return l.appdata && fs::is_directory(fs::path(*l.appdata) / "TS3Client", ec);
}

const char* sin_conexion(const Lugares& l) {
    std::error_code ec;
    if (!hay_ts3(l) && ((l.appdata && fs::is_directory(fs::path(*l.appdata) / "TeamSpeak", ec)) ||
                        (l.localappdata && fs::is_directory(fs::path(*l.localappdata) / "TeamSpeak", ec))))
        return "teamspeak_nuevo";
    return "sin_teamspeak";
}

std::optional<std::string> clave_del_ini(const Lugares& l) {
    if (!l.appdata) return std::nullopt;
    std::ifstream f(fs::path(*l.appdata) / "TS3Client" / "clientquery.ini", std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream s;
    s << f.rdbuf();
    std::string texto = s.str();
    std::istringstream lineas(texto);
    for (std::string linea; std::getline(lineas, linea);) {
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        auto t = nucleo::texto::recortar(linea);
        // The first api_key= line decides: api_key=ABC gives ABC, an empty value gives none
        // without looking further, and a line with a blank before the equals sign is not
        // recognised.
        if (!empieza(t, "api_key=")) continue;
        auto resto = t.substr(8);
        if (resto.empty()) return std::nullopt;
        return std::string(resto);
    }
    return std::nullopt;
}

struct Cache {
    std::string cid;
    std::string servidor;
    std::string canal;
    std::uint32_t usos = 0;
};

// What one link's thread keeps across its reconnections.
class Enlace {
public:
    Enlace(TeamSpeak::Estado& e, chats::Chats& chats, std::shared_ptr<Canal> canal, Lugares lugares)
        : e_(e), chats_(chats), canal_(std::move(canal)), l_(std::move(lugares)) {}

    // One turn gathers the keys, connects and stays in bucle until the connection is lost. The
    // keys are read again on each turn, so a changed setting or ini file takes effect at the next
    // attempt. It returns only when the channel is closed.
    void correr() {
        for (;;) {
            std::vector<std::string> claves;
            if (auto k = chats_.leer_ajustes().ts_clave; k && !nucleo::texto::recortar(*k).empty()) claves.push_back(*k);
            if (auto k = clave_del_ini(l_)) claves.push_back(*k);
            if (claves.empty()) {
                publicar(solo(hay_ts3(l_) ? "sin_clave" : sin_conexion(l_)));
                if (!reintentar(10s)) return;
                continue;
            }
            std::unique_ptr<ConexionTs> c;
            bool fallo_conexion = false;
            for (const auto& k : claves) {
                auto r = conectar(k);
                if (r.first) {
                    c = std::move(r.first);
                    break;
                }
                // A refused key moves on to the next one; a failed connection has nothing to do
                // with the key, so the rest are not tried.
                if (!r.second) {
                    fallo_conexion = true;
                    break;
                }
            }
            if (!c) {
                if (fallo_conexion) {
                    publicar(solo(sin_conexion(l_)));
                    if (!reintentar(3s)) return;
                } else {
                    publicar(solo("clave_invalida"));
                    if (!reintentar(10s)) return;
                }
                continue;
            }
            if (!bucle(*c)) return;
        }
    }

private:
    // A connection, or none with whether the key was refused (true) or the connection failed.
    std::pair<std::unique_ptr<ConexionTs>, bool> conectar(const std::string& clave) {
        auto c = ConexionTs::conectar(l_.puerto, 1s, 3s);
        if (!c) return {nullptr, false};
        bool saludo = false;
        // Up to 21 greeting lines are read for the one that begins with selected, whose
        // schandlerid names the server connection in use. If none comes, the attempt counts as a
        // failed connection.
        for (int i = 0; i < 21 && !saludo; ++i) {
            auto linea = c->leer_linea();
            if (!linea) return {nullptr, false};
            if (linea->size() >= 8 && empieza(*linea, "selected")) {
                auto rs = registros(std::string_view(*linea).substr(8));
                c->schandlerid = rs.empty() ? "" : campo(rs.front(), "schandlerid");
                saludo = true;
            }
        }
        if (!saludo) return {nullptr, false};
        auto auth = orden(*c, "auth apikey=" + escapar(clave));
        if (auth.error) return {nullptr, std::holds_alternative<Rechazada>(*auth.error)};
        // This subscription is required, as the chat lines arrive through it; the one after it may
        // fail and the link goes on. Both are asked for with schandlerid=0, and sondear drops the
        // messages of other connections.
        if (!orden(*c, "clientnotifyregister schandlerid=0 event=notifytextmessage")) return {nullptr, false};
        (void)orden(*c, "clientnotifyregister schandlerid=0 event=notifycurrentserverconnectionchanged");
        return {std::move(c), false};
    }

    // The request-and-poll loop; false when the channel closed.
    bool bucle(ConexionTs& c) {
        for (;;) {
            auto [peticiones, abierto] = canal_->tomar();
            if (!abierto) return false;
            // Connected, the link polls anyway: a look asked for is the next poll.
            (void)canal_->revisar();
            // Requests go before the poll so that its result can already show their effect, such
            // as a mute just switched.
            for (auto& p : peticiones) atender(c, p);
            auto estado = sondear(c);
            // The connection is given up: a second's pause, then correr connects again. The names
            // are forgotten, while historia_ stays so the chat survives a short drop.
            if (!estado) {
                if (!esperar(1s)) return false;
                cache_.reset();
                return true;
            }
            if (estado->estado == "conectado") {
                // Coming back from a drop to a server with another name clears the chat. estado
                // already holds a copy of historia_, so both must be emptied or this poll would
                // publish the old server's messages.
                if (ultimo_servidor_ && *ultimo_servidor_ != estado->servidor) {
                    historia_.clear();
                    estado->mensajes.clear();
                }
                ultimo_servidor_ = estado->servidor;
            }
            publicar(*estado);
            // An early wake with the channel open goes straight to the next turn, so a request
            // does not sit out the 350 ms.
            if (!nucleo::reloj::esperar(canal_->ficha(), 350ms) && !canal_->abierto()) return false;
        }
    }

    void atender(ConexionTs& c, PeticionTs& p) {
        switch (p.tipo) {
            case PeticionTs::Tipo::enviar: {
                auto r = orden(c, "sendtextmessage targetmode=2 msg=" + escapar(p.texto));
                std::optional<std::string> error;
                if (r.error) {
                    if (auto* rechazo = std::get_if<Rechazada>(&*r.error))
                        error = idioma::traducir(
                            "TeamSpeak no ha aceptado el mensaje (error {id}): puede ser muy largo o no tener permiso para escribir en este canal",
                            {{"id", std::to_string(rechazo->id)}});
                    else error = idioma::traducir("Se ha perdido la conexión con TeamSpeak");
                }
                if (p.respuesta) p.respuesta->contestar(std::move(error));
                break;
            }
            // The result is ignored: the state shown comes from what clientvariable reports in the
            // next poll, so a refused change simply does not appear.
            case PeticionTs::Tipo::micro:
                (void)orden(c, std::string("clientupdate client_input_muted=") + (p.valor ? "1" : "0"));
                break;
            case PeticionTs::Tipo::cascos:
                (void)orden(c, std::string("clientupdate client_output_muted=") + (p.valor ? "1" : "0"));
                break;
        }
    }

    // Whether a switch happened; none on Io.
    std::optional<bool> cambios_de_servidor(ConexionTs& c) {
        constexpr std::string_view kAviso = "notifycurrentserverconnectionchanged";
        for (const auto& linea : c.pendientes) {
            if (linea.size() <= 36 || !empieza(linea, "notifycurrentserverconnectionchanged ")) continue;
            auto rs = registros(std::string_view(linea).substr(37));
            if (rs.empty() || !rs.front().count("schandlerid")) continue;
            auto nuevo = rs.front().at("schandlerid");
            if (nuevo == c.schandlerid) continue;
            // Everything queued is treated as the old connection's, chat included. It is emptied
            // before the use order so that notices queued while the order runs are kept. linea
            // points into this list and must not be read from here on.
            c.pendientes.clear();
            auto r = orden(c, "use schandlerid=" + escapar(nuevo));
            if (r.error && std::holds_alternative<Io>(*r.error)) return std::nullopt;
            c.schandlerid = nuevo;
            historia_.clear();
            cache_.reset();
            return true;
        }
        std::erase_if(c.pendientes, [&](const std::string& l) { return l.size() >= 36 && empieza(l, kAviso); });
        return false;
    }

    std::optional<EstadoTs> sondear(ConexionTs& c) {
        for (;;) {
            // Another switch can arrive while the last one is being applied, so this repeats until
            // a pass finds none.
            for (;;) {
                auto s = cambios_de_servidor(c);
                if (!s) return std::nullopt;
                if (!*s) break;
            }
            auto w = orden_registro(c, "whoami");
            if (w.error) {
                // A refused whoami is taken to mean that the client runs without a server; the
                // link stays up and reports sin_servidor instead of reconnecting.
                if (std::holds_alternative<Io>(*w.error)) return std::nullopt;
                cache_.reset();
                return solo("sin_servidor");
            }
            // A switch notice may have been queued while whoami ran, and then its clid and cid
            // belong to the previous connection, so the poll starts over.
            auto s = cambios_de_servidor(c);
            if (!s) return std::nullopt;
            if (*s) continue;
            const std::string clid = campo(w.registro, "clid");
            const std::string cid = campo(w.registro, "cid");
            for (const auto& linea : std::exchange(c.pendientes, {})) {
                if (!empieza(linea, "notifytextmessage ")) continue;
                auto rs = registros(std::string_view(linea).substr(18));
                RegistroTs r = rs.empty() ? RegistroTs{} : rs.front();
                if (r.count("schandlerid") && r.at("schandlerid") != c.schandlerid) continue;
                // Only messages with targetmode 2, the mode atender sends with, enter the chat. A
                // message is the user's own when its invokerid equals the clid from whoami.
                if (campo(r, "targetmode") != "2") continue;
                historia_.push_back(MensajeTs{e_.contador.fetch_add(1), campo(r, "invokername"), campo(r, "msg"),
                                              campo(r, "invokerid") == clid});
            }
            while (historia_.size() > kMensajesMaximos) historia_.pop_front();

            // Names are read again for another channel, or after 20 reuses so that a rename shows:
            // the poll that reads them sets usos to 0, the next 20 raise it to 20 and the one
            // after reads again, about 7 seconds or more when nothing wakes the loop.
            if (!cache_ || cache_->cid != cid || cache_->usos >= 20) {
                auto sv = orden_registro(c, "servervariable virtualserver_name");
                if (sv.error) return std::nullopt;
                auto cv = orden_registro(c, "channelvariable cid=" + escapar(cid) + " channel_name");
                if (cv.error) return std::nullopt;
                cache_ = Cache{cid, campo(sv.registro, "virtualserver_name"), campo(cv.registro, "channel_name"), 0};
            } else {
                ++cache_->usos;
            }
            auto v = orden_registro(c, "clientvariable clid=" + escapar(clid) + " client_input_muted client_output_muted");
            if (v.error) return std::nullopt;
            auto lista = orden(c, "clientlist -voice");
            if (lista.error) return std::nullopt;
            EstadoTs e = solo("conectado");
            for (const auto& linea : lista.lineas) {
                for (const auto& r : registros(linea)) {
                    if (!r.count("cid") || r.at("cid") != cid || campo(r, "client_type") == "1") continue;
                    e.usuarios.push_back(UsuarioTs{campo(r, "client_nickname"), campo(r, "client_flag_talking") == "1",
                                                   r.count("clid") && r.at("clid") == clid});
                }
            }
            // The user goes first and the rest by name without regard to case. A fixed order also
            // matters to publicar, which would take a reordered list for a change.
            std::stable_sort(e.usuarios.begin(), e.usuarios.end(), [](const UsuarioTs& a, const UsuarioTs& b) {
                if (a.yo != b.yo) return a.yo;
                return nucleo::texto::minusculas(a.nombre) < nucleo::texto::minusculas(b.nombre);
            });
            e.micro_silenciado = campo(v.registro, "client_input_muted") == "1";
            e.cascos_silenciados = campo(v.registro, "client_output_muted") == "1";
            e.servidor = cache_->servidor;
            e.canal = cache_->canal;
            e.mensajes.assign(historia_.begin(), historia_.end());
            return e;
        }
    }

    void publicar(const EstadoTs& e) {
        // Polls come up to about three times a second, so an unchanged state is dropped here. The
        // comparison covers this link alone: a new link publishes its first state even if the
        // previous link had published the same.
        if (ultimo_publicado_ && *ultimo_publicado_ == e) return;
        ultimo_publicado_ = e;
        e_.poner_actual(e);
    }

    // The wait between attempts: false when the channel closed. A message asked for meanwhile is
    // answered at once, and the wait starts again.
    bool esperar(milliseconds n) {
        for (;;) {
            if (nucleo::reloj::esperar(canal_->ficha(), n)) return true;
            auto [peticiones, abierto] = canal_->tomar();
            if (!abierto) return false;
            for (auto& p : peticiones)
                if (p.respuesta) p.respuesta->contestar(idioma::traducir(kNoConectado));
            // A look asked for ends the wait as if the time had run out, so correr tries again at
            // once.
            if (canal_->revisar()) return true;
        }
    }

    // The wait before another try without a connection: `n` while the window is seen, else
    // until it is shown or the settings change.
    bool reintentar(milliseconds n) {
        return esperar(e_.a_la_vista.load(std::memory_order_acquire) ? n : milliseconds(kEnReposo));
    }

    TeamSpeak::Estado& e_;
    chats::Chats& chats_;
    std::shared_ptr<Canal> canal_;
    Lugares l_;
    std::deque<MensajeTs> historia_;
    std::optional<std::string> ultimo_servidor_;
    std::optional<EstadoTs> ultimo_publicado_;
    std::optional<Cache> cache_;
};

}  // namespace

// ---- the commands' routines ----------------------------------------------------------------------

TeamSpeak::TeamSpeak(chats::Chats& chats) : chats_(chats), e_(std::make_shared<Estado>()) {}

TeamSpeak::~TeamSpeak() { cerrar(); }

// The threads are taken out of the list so parar runs without m_hilos, and cerrado keeps iniciar
// from adding more. The channel is closed before the threads are stopped, so a link in a long wait
// wakes. A second call, as from the destructor, finds nothing left to stop.
void TeamSpeak::cerrar() {
    std::vector<nucleo::Hilo> hilos;
    {
        std::lock_guard g(e_->m_hilos);
        e_->cerrado = true;
        hilos.swap(e_->hilos);
    }
    (void)std::exchange(*e_->emisor.bloquear(), nullptr);
    for (auto& h : hilos) h.parar();
}

Resultado<void> TeamSpeak::iniciar(std::optional<std::string> clave) {
    if (clave) {
        std::string k(nucleo::texto::recortar(*clave));
        auto a = chats_.leer_ajustes();
        // A blank or unchanged key leaves the settings unwritten, so passing an empty one does not
        // erase the stored key. A failed write returns before any link is touched.
        if (!k.empty() && a.ts_clave != k) {
            a.ts_clave = k;
            if (auto r = chats_.guardar_ajustes(a); !r) return r;
        }
    }
    if (!chats_.leer_ajustes().teamspeak) {
        {
            auto g = e_->emisor.bloquear();
            if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
            *g = nullptr;
        }
        e_->poner_actual(solo("desactivado"));
        return nucleo::hecho();
    }
    auto canal = std::make_shared<Canal>();
    {
        // Storing the new Emisor closes the previous link's channel, so a second start replaces
        // the link instead of adding one.
        auto g = e_->emisor.bloquear();
        if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
        *g = std::make_shared<Emisor>(canal);
    }
    std::lock_guard g(e_->m_hilos);
    if (e_->cerrado) return nucleo::hecho();
    // Links that saw their channel close have ended; their threads are joined here, not left behind.
    std::erase_if(e_->hilos, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    e_->hilos.emplace_back("teamspeak", [e = e_, &chats = chats_, canal, l = lugares_del_entorno()](std::stop_token parada) {
        // A stop request alone would not end the waits, which watch the channel's token, so it is
        // turned into a close.
        std::stop_callback alto(parada, [&] { canal->cerrar(); });
        Enlace(*e, chats, canal, l).correr();
        // From here Canal::enviar fails, and requests left in the queue are dropped so their
        // senders do not wait out the 8 seconds.
        canal->soltar_receptor();
    });
    return nucleo::hecho();
}

namespace {

// The emisor lock is held across the send, so the channel cannot be replaced between the check and
// the queueing. Success means queued, not done.
Resultado<void> pedir(TeamSpeak::Estado& e, PeticionTs p) {
    auto g = e.emisor.bloquear();
    if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
    if (!*g) return nucleo::fallo(idioma::traducir(kNoConectado));
    if (!(*g)->canal->enviar(std::move(p))) return nucleo::fallo("sending on a closed channel");
    return nucleo::hecho();
}

}  // namespace

Resultado<void> TeamSpeak::enviar(const std::string& texto) {
    auto respuesta = std::make_shared<Respuesta>();
    PeticionTs p;
    p.tipo = PeticionTs::Tipo::enviar;
    p.texto = texto;
    p.respuesta.emplace(respuesta);
    if (auto r = pedir(*e_, std::move(p)); !r) return r;
    (void)nucleo::reloj::esperar(respuesta->aviso.get_token(), 8s);
    std::lock_guard g(respuesta->m);
    // Covers both endings without an answer: the time ran out, or the link dropped the request and
    // woke this wait early.
    if (!respuesta->listo) return nucleo::fallo(idioma::traducir("TeamSpeak no ha respondido"));
    if (respuesta->error) return nucleo::fallo(*respuesta->error);
    return nucleo::hecho();
}

Resultado<void> TeamSpeak::micro(bool silenciado) {
    PeticionTs p;
    p.tipo = PeticionTs::Tipo::micro;
    p.valor = silenciado;
    return pedir(*e_, std::move(p));
}

Resultado<void> TeamSpeak::cascos(bool silenciados) {
    PeticionTs p;
    p.tipo = PeticionTs::Tipo::cascos;
    p.valor = silenciados;
    return pedir(*e_, std::move(p));
}

void TeamSpeak::a_la_vista(bool visible) {
    if (e_->a_la_vista.exchange(visible, std::memory_order_acq_rel) == visible) return;
    // Only a window shown needs the link to look again now; hidden, its current wait may run out.
    if (visible) despertar();
}

// A link waiting to retry tries again now, and a connected one polls now; without an Emisor
// nothing happens.
void TeamSpeak::despertar() {
    auto g = e_->emisor.bloquear();
    if (g.envenenado() || !*g) return;
    (*g)->canal->avisar();
}

std::optional<EstadoTs> TeamSpeak::estado() {
    std::lock_guard g(e_->m_actual);
    return e_->actual;
}

}  // namespace teamspeak
