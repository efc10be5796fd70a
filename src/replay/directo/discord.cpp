/*
 * Keeps the activity shown by the local Discord program matched to the running game. Presencia
 * decides in each pass what to show and hands it to a Cliente, which sends JSON commands as
 * length-prefixed frames and waits for the reply with the same nonce. When an exchange fails even
 * over a new connection, the client is dropped, and a later pass connects and sends the state
 * again. Other threads reach the loop through despertar; the mutex guards just the wake flag and
 * the pointer to the current wait, not the client or the shown state.
 */
#include "replay/directo/discord.hpp"

#include <algorithm>
#include <chrono>

#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/tuberias.hpp"

#ifndef KESTRUN_DISCORD_APLICACION
#define KESTRUN_DISCORD_APLICACION ""
#endif

namespace discord {

namespace {

using namespace std::chrono_literals;

constexpr int kTuberias = 10;
// Frames Discord may send before the answer looked for (pings, events): a peer that never answers
// ends the call.
constexpr int kTramasPorRespuesta = 32;
constexpr auto kEspera = 15s;

// Lowest byte first whatever the machine's own order: 258 becomes 02 01 00 00.
void poner_u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Needs four bytes at least, which leer_trama checks. The unsigned cast keeps a byte of 0x80 or
// more from spreading its sign over the higher bits.
std::uint32_t leer_u32(std::string_view s) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

// ---- frames ------------------------------------------------------------------------------------

std::string codificar_trama(std::uint32_t op, std::string_view cuerpo) {
    std::string r;
    r.reserve(8 + cuerpo.size());
    poner_u32(r, op);
    poner_u32(r, static_cast<std::uint32_t>(cuerpo.size()));
    r.append(cuerpo);
    return r;
}

LecturaTrama leer_trama(std::string_view datos) {
    LecturaTrama r;
    if (datos.size() < 8) return r;
    const std::uint32_t largo = leer_u32(datos.substr(4));
    if (largo > kTopeTrama) {
        r.estado = EstadoLectura::demasiado_grande;
        return r;
    }
    // The subtraction cannot wrap, as fewer than 8 bytes returned above. A length of 5 needs 13
    // bytes in all; with 12 the frame is still incomplete.
    if (datos.size() - 8 < largo) return r;
    r.estado = EstadoLectura::lista;
    r.trama.op = leer_u32(datos);
    r.trama.cuerpo = std::string(datos.substr(8, largo));
    r.consumidos = 8 + std::size_t{largo};
    return r;
}

// ---- the client --------------------------------------------------------------------------------

std::string orden_actividad(std::uint32_t pid, const std::optional<Actividad>& a, std::uint64_t nonce) {
    Json actividad = nullptr;
    if (a) {
        actividad = Json::object();
        actividad["details"] = a->juego + " en Vornelle Kestrun";
        actividad["timestamps"] = {{"start", a->inicio}};
        actividad["assets"] = {{"large_image", "vornelle_1024"}, {"large_text", "Vornelle Kestrun"}};
    }
    Json j = Json::object();
    j["cmd"] = "SET_ACTIVITY";
    j["args"] = {{"pid", pid}, {"activity", std::move(actividad)}};
    j["nonce"] = std::to_string(nonce);
    return nucleo::json::escribir(j);
}

Cliente::Cliente(std::string id_aplicacion) : id_(std::move(id_aplicacion)) {}
Cliente::~Cliente() = default;

bool Cliente::enviar(std::uint32_t op, std::string_view cuerpo) {
    return t_ && t_->escribir(codificar_trama(op, cuerpo));
}

// Looks in pendiente_ before reading, since one read may bring several frames and the next may
// already be here. A closed pipe, a read error and an oversized frame all come back as nothing.
std::optional<Trama> Cliente::recibir() {
    if (!t_) return std::nullopt;
    char bloque[4096];
    for (;;) {
        auto l = leer_trama(pendiente_);
        if (l.estado == EstadoLectura::demasiado_grande) return std::nullopt;
        if (l.estado == EstadoLectura::lista) {
            pendiente_.erase(0, l.consumidos);
            return std::move(l.trama);
        }
        auto n = t_->leer(bloque, sizeof bloque);
        if (!n || *n == 0) return std::nullopt;
        pendiente_.append(bloque, *n);
    }
}

// Starts from a closed state, so the search runs and no old bytes precede the new replies. It
// settles on the first pipe that opens; if the handshake fails there, the remaining ones are not
// tried.
bool Cliente::conectar() {
    cerrar();
    for (int i = 0; i < kTuberias && !t_; ++i) t_ = plataforma::conectar_tuberia("discord-ipc-" + std::to_string(i));
    if (!t_) return false;
    Json hola = {{"v", 1}, {"client_id", id_}};
    if (!enviar(kHandshake, nucleo::json::escribir(hola))) return cerrar(), false;
    for (int i = 0; i < kTramasPorRespuesta; ++i) {
        auto t = recibir();
        if (!t || t->op == kCierre) break;
        if (t->op == kPing) {
            if (!enviar(kPong, t->cuerpo)) break;
            continue;
        }
        // The JSON default keeps evt untyped, so a null or a number simply compares unequal to the
        // text.
        auto j = nucleo::json::analizar(t->cuerpo);
        if (t->op == kMensaje && j && j->is_object() && j->value("evt", Json()) == "READY") return true;
    }
    t_.reset();
    pendiente_.clear();
    return false;
}

// Each call takes a new nonce, even when sending fails, so a late reply to an earlier command is
// not taken for this one's. Skipped frames and pings use up the same allowance of 32.
bool Cliente::poner_actividad(const std::optional<Actividad>& a) {
    const auto nonce = ++nonce_;
    if (!enviar(kMensaje, orden_actividad(plataforma::pid_propio(), a, nonce))) return false;
    const std::string esperado = std::to_string(nonce);
    for (int i = 0; i < kTramasPorRespuesta; ++i) {
        auto t = recibir();
        if (!t || t->op == kCierre) return false;
        if (t->op == kPing) {
            if (!enviar(kPong, t->cuerpo)) return false;
            continue;
        }
        auto j = nucleo::json::analizar(t->cuerpo);
        if (t->op != kMensaje || !j || !j->is_object()) continue;
        // The type is checked before get, which would throw on a null or numeric nonce.
        const Json n = j->value("nonce", Json());
        if (!n.is_string() || n.get<std::string>() != esperado) continue;
        return j->value("evt", Json()) != "ERROR";
    }
    return false;
}

// Can be called repeatedly. The goodbye's result is ignored because the pipe is dropped either
// way, and half a frame left in pendiente_ would corrupt the next connection's first one.
void Cliente::cerrar() {
    if (t_) (void)enviar(kCierre, "{}");
    t_.reset();
    pendiente_.clear();
}

// ---- what is played ----------------------------------------------------------------------------

std::optional<Elegido> juego_actual(const Jugando& j, std::uint64_t ahora) {
    const std::string* mejor = nullptr;
    // A game without a recorded start counts as started after every recorded one.
    auto clave = [&](const std::string& id) {
        // Sorts by (no start, start): with a at 100, b at 200 and c unrecorded, the keys are
        // (0,100), (0,200) and (1,0), so c wins.
        auto it = j.inicios.find(id);
        return std::pair{it == j.inicios.end(), it == j.inicios.end() ? 0 : it->second};
    };
    for (const auto& id : j.ids)
        if (!mejor || std::pair{clave(id), id} >= std::pair{clave(*mejor), *mejor}) mejor = &id;
    if (!mejor) return std::nullopt;
    Elegido e{*mejor, std::nullopt};
    if (auto it = j.inicios.find(*mejor); it != j.inicios.end()) e.inicio = std::min(it->second, ahora);
    return e;
}

std::string id_aplicacion() {
    // A variable that is set but empty counts as unset.
    if (auto v = plataforma::entorno()->variable("KESTRUN_DISCORD_APLICACION"); v && !v->empty()) return *v;
    return KESTRUN_DISCORD_APLICACION;
}

// ---- the thread --------------------------------------------------------------------------------

Presencia::Presencia(Vecinos v, std::string id_aplicacion) : v_(std::move(v)), id_(std::move(id_aplicacion)) {}

Presencia::~Presencia() {
    if (cliente_) cliente_->cerrar();
}

// A refusal is treated like a lost connection. After the second failure cliente_ is empty, which
// makes pasar reconnect.
bool Presencia::enviar(const std::optional<Actividad>& a) {
    if (cliente_ && cliente_->poner_actividad(a)) return true;
    // Discord may have gone away and come back: one new connection, one more try.
    if (cliente_) cliente_->cerrar();
    cliente_ = std::make_unique<Cliente>(id_);
    if (cliente_->conectar() && cliente_->poner_actividad(a)) return true;
    cliente_.reset();
    return false;
}

void Presencia::pasar() {
    ++pasada_;
    // Clearing happens once, while a client exists; mostrado_ returns to nada so that switching
    // back on sends again.
    if (!v_.interruptor->discord_activo()) {
        if (cliente_) {
            (void)cliente_->poner_actividad(std::nullopt);
            cliente_->cerrar();
            cliente_.reset();
        }
        mostrado_ = Mostrado::nada;
        return;
    }
    if (!cliente_) {
        auto c = std::make_unique<Cliente>(id_);
        if (!c->conectar()) return;
        cliente_ = std::move(c);
        // A new connection shows nothing yet, so the state must go out even if unchanged. The flag
        // stays set until a send succeeds.
        forzar_ = true;
    }

    const std::uint64_t ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    std::optional<std::string> nombre;
    std::optional<Elegido> elegido;
    if (auto j = v_.partidas->jugando()) elegido = juego_actual(*j, ahora);
    if (elegido) nombre = v_.partidas->nombre_juego(elegido->id);

    std::uint64_t inicio = ahora;
    // The same game keeps its first start. Without a recorded one, a pass at 1000 shows 1000, and
    // the pass at 1015 must not restart the count.
    if (nombre && mostrado_ == Mostrado::juego && *nombre == nombre_) inicio = inicio_;
    else if (elegido && elegido->inicio) inicio = *elegido->inicio;

    // No game is sent once; a game is also repeated on every fourth pass, about once a minute when
    // nothing wakes the thread.
    bool mandar;
    if (!nombre) mandar = mostrado_ != Mostrado::sin_juego || forzar_;
    else mandar = mostrado_ != Mostrado::juego || *nombre != nombre_ || forzar_ || pasada_ % 4 == 0;
    if (!mandar) return;

    std::optional<Actividad> a;
    if (nombre) a = Actividad{*nombre, inicio};
    if (!enviar(a)) return;
    // Recorded after a successful send only, so a failed one is still due on the next pass.
    mostrado_ = nombre ? Mostrado::juego : Mostrado::sin_juego;
    nombre_ = nombre.value_or("");
    inicio_ = inicio;
    forzar_ = false;
}

void Presencia::despertar() {
    // The lock also keeps the source alive during request_stop: it is a local of esperar, which
    // must take m_ to withdraw the pointer.
    std::lock_guard g(m_);
    despierto_ = true;
    if (espera_) espera_->request_stop();
}

void Presencia::esperar(std::stop_token parada) {
    std::stop_source fuente;
    {
        // Testing the flag and publishing the source under one lock leaves no gap where a wake
        // could be lost.
        std::lock_guard g(m_);
        if (std::exchange(despierto_, false)) return;
        espera_ = &fuente;
    }
    {
        // Forwards the thread's stop to this wait, at once if it was already requested. The
        // callback is destroyed before the source it refers to.
        std::stop_callback fin(parada, [&fuente] { fuente.request_stop(); });
        (void)nucleo::reloj::esperar(fuente.get_token(), kEspera);
    }
    // A wake that arrived during the wait is used up here; the pass that follows serves it.
    std::lock_guard g(m_);
    espera_ = nullptr;
    despierto_ = false;
}

void Presencia::correr(std::stop_token parada) {
    // Without an application id Discord would refuse every handshake: nothing to keep in step.
    if (id_.empty()) return;
    while (!parada.stop_requested()) {
        pasar();
        esperar(parada);
    }
    if (cliente_) {
        cliente_->cerrar();
        cliente_.reset();
    }
}

}  // namespace discord
