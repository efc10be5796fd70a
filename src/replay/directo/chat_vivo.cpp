/*
 * Reads the public chat of Twitch and Kick without an account and keeps the latest messages for
 * the chat box. sincronizar_chats compares the wanted (platform, channel) pairs with the running
 * ones and starts a thread for those lacking one; the thread repeats connection attempts, with
 * growing waits, until sigue_pedido says the pair is no longer wanted. Each attempt cuts the
 * incoming bytes into lines or frames, has them parsed by functions that touch no shared state,
 * and hands messages to guardar_mensaje. The queue, the states and the running list live in
 * g.chat_vivo, each under its own lock. Threads must start through lanzar_conexion, which sets the
 * stop token that the waits and terminando rely on.
 */
#include "replay/directo/chat_vivo.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <mutex>
#include <random>
#include <system_error>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "replay/directo/conexion.hpp"
#include "replay/directo/kick_interno.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo/websocket.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay::chat {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBloqueChat = 8192;
// Twitch sends a PING about every five minutes even in a quiet channel, so six minutes without a
// byte means the link is dead.
constexpr auto kSilencioTwitch = 360s;
constexpr auto kPingKick = 100s;
// An attempt that lasted longer than this counts as a working connection, and the next wait starts
// again from the shortest.
constexpr auto kAttemptLargo = 30s;
// The anonymous reader's password: the same public value for every anonymous viewer.
constexpr const char* kPasswordAnonima = "QUARTZFENL";
constexpr const char* kAgenteKick = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) VornelleKestrun";


// Set by lanzar_conexion at the start of each thread. On any other thread it stays a default
// token, which never reports a stop.
thread_local std::stop_token parada_actual;

// Kept with its template, as the chat's status is said again in whatever language is chosen later.
nucleo::Fallo texto_cortado() { return nucleo::fallo_traducible("Se ha cortado", {}); }
// Words from below (the system's, the server's, or a connection's sentence in its source language):
// said through the tables at each reading, so ours are translated and theirs shown as given.
nucleo::Fallo ajeno(std::string texto) { return nucleo::fallo(std::move(texto)); }

// A view, not a copy: it is good only while the vector lives unchanged.
std::string_view texto_de_bytes(const std::vector<std::uint8_t>& b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
std::span<const std::uint8_t> bytes_de(std::string_view t) {
    return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

// ---- configuration ------------------------------------------------------------------------------

std::string direccion_irc() { return kick::variable_o("KESTRUN_TWITCH_IRC", "irc.chat.twitch.tv:6697"); }
std::string web_kick() { return kick::sin_barra_final(kick::variable_o("KESTRUN_KICK_WEB", "https://kick.com")); }
std::string pusher_kick() { return kick::variable_o("KESTRUN_KICK_PUSHER", "ws-us2.pusher.com"); }
std::string clave_pusher() { return kick::variable_o("KESTRUN_KICK_PUSHER_CLAVE", "a7e5d0c3f1b8964e2d0a"); }
std::string origen_kick() { return kick::sin_barra_final(kick::variable_o("KESTRUN_KICK_ORIGEN", "https://kick.com")); }

// ---- one attempt --------------------------------------------------------------------------------

struct FinIntento {
    // Empty when the attempt ended without a message of its own, either because the chat is no
    // longer wanted or because of a long silence.
    std::optional<nucleo::Fallo> error;
};

// One connection from start to end: it sends the login and the join together, then reads until an
// error, a silence or sigue() ends it. The caller decides whether to try again.
FinIntento intento_twitch(Grabador& g, const std::string& canal, const std::function<bool()>& sigue) {
    const auto destino = host_y_puerto(direccion_irc(), 6697);
    if (!destino) return {texto_cortado()};
    auto c = conectar_tls(destino->first, destino->second);
    if (!c) return {c.error()};
    static thread_local std::mt19937 azar{std::random_device{}()};
    // Twitch admits read-only visitors under "justinfan" and a number; this one lies between 10000
    // and 89999.
    const auto nick = "justinfan" + std::to_string(azar() % 80000 + 10000);
    // The tags capability is what makes Twitch send the colour and display name that
    // leer_linea_irc looks for. PASS has to come before NICK.
    const std::string inicio = std::string("CAP REQ :twitch.tv/tags\r\nPASS ") + kPasswordAnonima + "\r\nNICK " + nick +
                               "\r\nJOIN #" + canal + "\r\n";
    if (auto e = (*c)->escribir(bytes_de(inicio))) return {ajeno(*e)};
    std::string buffer;
    auto ultimo = nucleo::reloj::monotono();
    std::array<std::uint8_t, kBloqueChat> trozo{};
    while (sigue()) {
        const auto l = (*c)->leer(trozo);
        // A read that merely ran out of time is no failure: the loop goes round, which lets
        // sigue() and the silence limit be checked in a quiet channel.
        if (l.error && !es_espera(*l.error)) return {ajeno(l.error->texto)};
        // No error and no bytes means that the other end closed the connection.
        if (!l.error && l.bytes == 0) return {texto_cortado()};
        const auto ahora = nucleo::reloj::monotono();
        if (!l.error) {
            buffer.append(reinterpret_cast<const char*>(trozo.data()), l.bytes);
            ultimo = ahora;
        }
        if (ahora - ultimo > kSilencioTwitch) return {};
        // One read may bring several lines and part of another. After "PING :a\r\n:x" the first
        // line is handled, inicio_linea is 9, and ":x" waits in the buffer for its remainder.
        std::size_t inicio_linea = 0;
        for (;;) {
            const auto fin = buffer.find("\r\n", inicio_linea);
            if (fin == std::string::npos) break;
            // Invalid UTF-8 is replaced on the whole line and not on each block read, since a
            // block may end in the middle of a character.
            const std::string linea = nucleo::utf8::con_sustitucion(std::string_view(buffer).substr(inicio_linea, fin - inicio_linea));
            inicio_linea = fin + 2;
            auto leida = leer_linea_irc(linea);
            switch (leida.tipo) {
                case TipoLinea::ping: {
                    // resto keeps its leading space: "PING :tmi.twitch.tv" is answered with "PONG
                    // :tmi.twitch.tv".
                    const std::string pong = "PONG" + leida.resto + "\r\n";
                    if (auto e = (*c)->escribir(bytes_de(pong))) return {ajeno(*e)};
                    break;
                }
                case TipoLinea::unido:
                    poner_estado_chat(g, "twitch", canal, true, std::nullopt);
                    break;
                case TipoLinea::rechazo:
                    return {ajeno(linea)};
                case TipoLinea::mensaje:
                    // The parser knows nothing of time, so the arrival is stamped here, on the
                    // monotonic clock.
                    leida.mensaje.instante = nucleo::reloj::monotono();
                    guardar_mensaje(g, std::move(leida.mensaje));
                    break;
                case TipoLinea::otra:
                    break;
            }
        }
        buffer.erase(0, inicio_linea);
        // What remains is an unfinished line. Past the bound the attempt ends, so a server that
        // never sends a line end cannot make the buffer grow without limit.
        if (buffer.size() > kTopeMensaje) return {texto_cortado()};
    }
    return {};
}

// Works in two stages: an HTTP request gives the number of the channel's chat room, then a
// WebSocket to Pusher subscribes to that room's events. The room is looked up again on every
// attempt.
FinIntento intento_kick(Grabador& g, const std::string& canal, const std::function<bool()>& sigue) {
    const auto no_encontrado = [&] { return nucleo::fallo_traducible("Kick no encuentra el canal «{canal}».", {{"canal", canal}}); };
    auto p = kick::peticion("GET", web_kick() + "/api/v2/channels/" + nucleo::http::codificar(canal) + "/chatroom");
    p.cabeceras.emplace_back("User-Agent", kAgenteKick);
    auto r = nucleo::http::enviar(p);
    if (!r) return {r.error()};
    if (r->estado == 404) return {no_encontrado()};
    if (r->estado < 200 || r->estado >= 300) return {ajeno("HTTP " + std::to_string(r->estado))};
    auto cuerpo = nucleo::json::analizar(r->cuerpo);
    if (!cuerpo) return {cuerpo.error()};
    const auto sala = sala_de_respuesta(*cuerpo);
    if (!sala) return {no_encontrado()};

    const auto pusher = host_y_puerto(pusher_kick(), 443);
    if (!pusher) return {texto_cortado()};
    const std::string ruta = "/app/" + clave_pusher() + "?protocol=7&client=js&version=8.4.0&flash=false";
    auto w = abrir_websocket_en(pusher->first, pusher->second, ruta, sigue, "Origin: " + origen_kick() + "\r\n");
    if (!w) return {w.error()};
    // Room 123 is subscribed to as "chatrooms.123.v2".
    const std::string suscribir =
        R"({"event":"pusher:subscribe","data":{"auth":"","channel":"chatrooms.)" + std::to_string(*sala) + R"(.v2"}})";
    // 0x1 is the WebSocket opcode for a text frame.
    if (auto e = escribir_trama(*w->conexion, 0x1, bytes_de(suscribir))) return {ajeno(*e)};
    auto ultimo = nucleo::reloj::monotono();
    std::array<std::uint8_t, kBloqueChat> trozo{};
    while (sigue()) {
        const auto l = w->conexion->leer(trozo);
        if (l.error && !es_espera(*l.error)) return {ajeno(l.error->texto)};
        if (!l.error && l.bytes == 0) return {texto_cortado()};
        if (!l.error) {
            // A frame may be spread over several reads, so new bytes go after those still waiting.
            w->pendiente.insert(w->pendiente.end(), trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(l.bytes));
            ultimo = nucleo::reloj::monotono();
        }
        // After 100 seconds without data a ping is sent to keep the connection in use. ultimo is
        // moved as well, or every further turn of the loop would send another one.
        if (nucleo::reloj::monotono() - ultimo > kPingKick) {
            if (auto e = escribir_trama(*w->conexion, 0x1, bytes_de(R"({"event":"pusher:ping","data":{}})"))) return {ajeno(*e)};
            ultimo = nucleo::reloj::monotono();
        }
        for (;;) {
            // Three outcomes: an error for a bad frame, nothing while the frame is incomplete, or
            // a whole frame with its total length.
            auto t = leer_trama(w->pendiente);
            if (!t) return {t.error()};
            // The 14 bytes are the longest head a WebSocket frame can have: 2 fixed, 8 of extended
            // length and 4 of mask.
            if (!*t) {
                // A message can be no longer than the bound, with room for its frame head.
                if (w->pendiente.size() > kTopeMensaje + 14) return {texto_cortado()};
                break;
            }
            // Taken out before the erase below. The frame keeps its data in a vector of its own,
            // so removing its bytes from pendiente leaves it intact.
            const auto trama = std::move(**t);
            w->pendiente.erase(w->pendiente.begin(), w->pendiente.begin() + static_cast<std::ptrdiff_t>(trama.total));
            if (trama.datos.size() > kTopeMensaje) return {texto_cortado()};
            // 0x8 is the close frame; ending with an error brings the usual wait and a new
            // attempt.
            if (trama.opcode == 0x8) return {texto_cortado()};
            // A WebSocket ping (0x9) has to be answered with a pong (0xA) carrying the same data.
            if (trama.opcode == 0x9) {
                if (auto e = escribir_trama(*w->conexion, 0xA, trama.datos)) return {ajeno(*e)};
                continue;
            }
            if (trama.opcode != 0x1) continue;
            auto ev = leer_evento_kick(texto_de_bytes(trama.datos));
            switch (ev.tipo) {
                case TipoEventoKick::unido:
                    poner_estado_chat(g, "kick", canal, true, std::nullopt);
                    break;
                case TipoEventoKick::error:
                    return {ajeno(ev.error)};
                case TipoEventoKick::ping:
                    // Pusher has its own ping inside the JSON events, apart from the WebSocket
                    // one, and it expects an event in return.
                    if (auto e = escribir_trama(*w->conexion, 0x1, bytes_de(R"({"event":"pusher:pong","data":{}})")))
                        return {ajeno(*e)};
                    break;
                case TipoEventoKick::mensaje:
                    ev.mensaje.instante = nucleo::reloj::monotono();
                    guardar_mensaje(g, std::move(ev.mensaje));
                    break;
                case TipoEventoKick::otro:
                    break;
            }
        }
    }
    return {};
}

// The life of one chat's thread: attempt, report, wait, again. It returns when the pair is no
// longer wanted, or at once for a platform it does not know.
void conexion_chat(Grabador& g, const std::string& plataforma, const std::string& canal) {
    if (plataforma != "twitch" && plataforma != "kick") return;
    const auto sigue = [&] { return sigue_pedido(g, plataforma, canal); };
    auto espera = kPrimeraEspera;
    while (sigue()) {
        const auto inicio = nucleo::reloj::monotono();
        const auto fin = plataforma == "twitch" ? intento_twitch(g, canal, sigue) : intento_kick(g, canal, sigue);
        // When the chat was switched off during the attempt, its ending is no fault, so nothing is
        // logged or shown.
        if (!sigue()) return;
        if (nucleo::reloj::monotono() - inicio > kAttemptLargo) espera = kPrimeraEspera;
        // An attempt that ended by silence carries no error and is reported as a cut connection.
        auto error = fin.error.value_or(texto_cortado());
        // The log keeps the source language; the page says it in the language of each reading.
        const std::string linea = "chat de " + plataforma + ": " + error.mensaje;
        nucleo::diag("replayvyr", "{}", linea);
        registrar(linea);
        // The error is moved away here, so the log line has to be built before.
        poner_estado_chat(g, plataforma, canal, false, std::move(error));
        // Read before the wait begins: a retry asked for during the wait changes the count, and
        // esperar_reintento returns early.
        const auto generacion = directo::reintento(g);
        const auto hasta = nucleo::reloj::monotono() + espera;
        // The doubled value is for the next failure; this one waits the time already put into
        // hasta.
        espera = siguiente_espera(espera);
        esperar_reintento(g, hasta, generacion, sigue);
    }
}

// The two locks are taken one after the other and never together. sincronizar_chats takes the
// states while it holds m_en_marcha, so code that held the states and then asked for m_en_marcha
// could deadlock with it.
void quitar_de_listas(Grabador& g, const std::string& plataforma, const std::string& canal) {
    auto& p = g.chat_vivo;
    {
        // From here to the end of the block g is the lock and not the recorder, which is why p was
        // taken first.
        std::lock_guard g(p.m_en_marcha);
        std::erase(p.en_marcha, Par{plataforma, canal});
    }
    if (auto e = p.estados.bloquear(); !e.envenenado())
        std::erase_if(*e, [&](const EstadoChat& x) { return x.plataforma == plataforma && x.canal == canal; });
}

// The pair leaves the lists only after its connection has ended; until then sincronizar_chats sees
// it as running and starts no second thread.
void hilo_chat(Grabador& g, const std::string& plataforma, const std::string& canal) {
    conexion_chat(g, plataforma, canal);
    quitar_de_listas(g, plataforma, canal);
}

// A switched-on layer counts in whichever scene it is, among the user's own or the copies, not
// just in the scene being shown.
bool hay_capa(const directo::Escenas& e, std::string_view tipo) {
    for (const auto* lista : {&e.propias, &e.copias})
        for (const auto& s : *lista)
            for (const auto& c : s.capas)
                if (c.tipo == tipo && c.on) return true;
    return false;
}

// Returns a copy, so the lock is released before the caller looks at the scenes. Empty when the
// lock is poisoned or no set was applied yet.
std::optional<directo::Escenas> escenas_en_uso(Grabador& g) {
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado()) return std::nullopt;
    return *e;
}

}  // namespace

// ---- the queue ----------------------------------------------------------------------------------

nucleo::Cerrojo<std::deque<MensajeChat>>& mensajes_chat(Grabador& g) { return g.chat_vivo.mensajes; }
// Read without taking the queue's lock; the chat box compares it on each frame to learn whether
// its list is out of date.
std::uint64_t cambios_chat(Grabador& g) { return g.chat_vivo.cambios.load(); }

std::string sin_control(std::string_view texto, std::size_t tope) {
    const std::string valido = nucleo::utf8::con_sustitucion(texto);
    std::string r;
    // n counts characters and not bytes, and only those kept: "a\tb" with a limit of 2 gives "ab".
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < valido.size() && n < tope) {
        const char32_t c = nucleo::utf8::siguiente(valido, i);
        // Drops both ranges of control characters and DEL; tabs and line breaks fall in the first
        // range.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        nucleo::utf8::agregar(r, c);
        ++n;
    }
    return r;
}

void guardar_mensaje(Grabador& g, MensajeChat m) {
    auto& p = g.chat_vivo;
    m.texto = sin_control(m.texto, kMaxTexto);
    const auto u = nucleo::utf8::a_u32(m.texto);
    // Also true for an empty text, so a message that held only control characters is dropped like
    // a blank one.
    const bool vacio = std::all_of(u.begin(), u.end(), [](char32_t c) { return nucleo::utf8::es_espacio(c); });
    if (!vacio) {
        m.autor = nucleo::utf8::primeros(nucleo::utf8::con_sustitucion(m.autor), kMaxAutor);
        if (auto q = p.mensajes.bloquear(); !q.envenenado()) {
            q->push_back(std::move(m));
            while (q->size() > kMaxMensajes) q->pop_front();
        }
    }
    // The counter moves after the queue. The other way round, a reader could pair the new count
    // with the old messages and miss this one until the next change.
    p.cambios.fetch_add(1);
}

void vaciar_mensajes(Grabador& g) {
    auto& p = g.chat_vivo;
    if (auto q = p.mensajes.bloquear(); !q.envenenado()) q->clear();
    // Without this step the chat box would go on showing its cached list.
    p.cambios.fetch_add(1);
}

// ---- Twitch lines -------------------------------------------------------------------------------

LineaIrc leer_linea_irc(std::string_view linea) {
    // Returned as it stands for a line that is not recognised or is badly formed.
    LineaIrc r;
    if (linea.starts_with("PING")) {
        r.tipo = TipoLinea::ping;
        r.resto = std::string(linea.substr(4));
        return r;
    }
    if (linea.find(" 366 ") != std::string_view::npos || linea.find(" JOIN #") != std::string_view::npos) {
        r.tipo = TipoLinea::unido;
        return r;
    }
    if (linea.find(" NOTICE ") != std::string_view::npos && linea.find("Login") != std::string_view::npos) {
        r.tipo = TipoLinea::rechazo;
        return r;
    }
    // From "@color=#FF8000;display-name=Ana :ana!ana@host PRIVMSG #canal :hola", etiquetas gets
    // the part between "@" and the first blank, prefijo "ana!ana@host" and texto "hola".
    std::string_view etiquetas;
    std::string_view resto = linea;
    if (resto.starts_with('@')) {
        const auto blanco = resto.find(' ');
        if (blanco == std::string_view::npos) return r;
        etiquetas = resto.substr(1, blanco - 1);
        resto = resto.substr(blanco + 1);
    }
    if (!resto.starts_with(':')) return r;
    const auto blanco = resto.find(' ');
    if (blanco == std::string_view::npos) return r;
    const auto prefijo = resto.substr(1, blanco - 1);
    auto orden = resto.substr(blanco + 1);
    constexpr std::string_view privmsg = "PRIVMSG ";
    if (!orden.starts_with(privmsg)) return r;
    orden = orden.substr(privmsg.size());
    // Only the first " :" separates the channel from the text; later ones belong to the message,
    // so "#canal :a :b" gives "a :b".
    const auto separa = orden.find(" :");
    if (separa == std::string_view::npos) return r;
    std::string_view texto = orden.substr(separa + 2);

    MensajeChat m;
    m.plataforma = "twitch";
    // The login name, up to the "!", serves until a display-name tag with a value replaces it.
    m.autor = std::string(prefijo.substr(0, prefijo.find('!')));
    while (!etiquetas.empty()) {
        const auto pc = etiquetas.find(';');
        const auto par = etiquetas.substr(0, pc);
        // The last tag has no semicolon after it; emptying etiquetas then ends the loop.
        etiquetas = pc == std::string_view::npos ? std::string_view{} : etiquetas.substr(pc + 1);
        const auto igual = par.find('=');
        if (igual == std::string_view::npos) continue;
        const auto clave = par.substr(0, igual);
        const auto valor = par.substr(igual + 1);
        if (clave == "color") {
            m.color = std::string(valor);
        } else if (clave == "display-name" && !valor.empty()) {
            std::string nombre;
            for (std::size_t i = 0; i < valor.size(); ++i) {
                // Tag values write a blank as "\s". Other escapes are left as they came.
                if (valor[i] == '\\' && i + 1 < valor.size() && valor[i + 1] == 's') {
                    nombre.push_back(' ');
                    ++i;
                } else {
                    nombre.push_back(valor[i]);
                }
            }
            m.autor = std::move(nombre);
        }
    }
    // The literal is in two pieces because "A" and "C" are hexadecimal digits: written together,
    // "\x01AC" would be read as one escape.
    constexpr std::string_view accion = "\x01" "ACTION ";
    // A "/me" message arrives wrapped in this mark. "\x01ACTION baila\x01" has 14 characters; less
    // 8 in front and 1 behind, the 5 of "baila" remain.
    if (texto.size() > accion.size() && texto.starts_with(accion) && texto.ends_with('\x01'))
        texto = texto.substr(accion.size(), texto.size() - accion.size() - 1);
    m.texto = std::string(texto);
    r.tipo = TipoLinea::mensaje;
    r.mensaje = std::move(m);
    return r;
}

// ---- Kick events --------------------------------------------------------------------------------

std::string quitar_emotes(std::string_view texto) {
    // Each mark is replaced by its last part: "hola [emote:37:KEKW]!" becomes "hola KEKW!". A mark
    // that is never closed stays in the text as written.
    constexpr std::string_view marca = "[emote:";
    std::string r;
    for (;;) {
        const auto i = texto.find(marca);
        if (i == std::string_view::npos) break;
        const auto cierre = texto.find(']', i);
        if (cierre == std::string_view::npos) break;
        r.append(texto.substr(0, i));
        const auto dentro = texto.substr(i, cierre - i);
        r.append(dentro.substr(dentro.rfind(':') + 1));
        texto = texto.substr(cierre + 1);
    }
    r.append(texto);
    return r;
}

EventoKick leer_evento_kick(std::string_view texto) {
    // The type is set only once an event has been understood, so the early returns below hand back
    // an event that carries nothing.
    EventoKick r;
    auto j = nucleo::json::analizar(texto);
    if (!j || !j->is_object()) return r;
    const auto ev = j->find("event");
    if (ev == j->end() || !ev->is_string()) return r;
    const auto& nombre = ev->get_ref<const std::string&>();
    if (nombre == "pusher_internal:subscription_succeeded") {
        r.tipo = TipoEventoKick::unido;
    } else if (nombre == "pusher:error") {
        r.tipo = TipoEventoKick::error;
        // The replace handler matters: by default dump throws on invalid UTF-8.
        if (const auto d = j->find("data"); d != j->end()) r.error = d->dump(-1, ' ', false, Json::error_handler_t::replace);
    } else if (nombre == "pusher:ping") {
        r.tipo = TipoEventoKick::ping;
    } else if (nombre.ends_with("ChatMessageEvent")) {
        // A chat message's data is a string that holds JSON of its own, so it is parsed a second
        // time. Missing or mistyped content, sender or username discards the message.
        const auto d = j->find("data");
        if (d == j->end() || !d->is_string()) return r;
        auto dentro = nucleo::json::analizar(d->get_ref<const std::string&>());
        if (!dentro || !dentro->is_object()) return r;
        const auto contenido = dentro->find("content");
        if (contenido == dentro->end() || !contenido->is_string()) return r;
        const auto remitente = dentro->find("sender");
        if (remitente == dentro->end() || !remitente->is_object()) return r;
        const auto usuario = remitente->find("username");
        if (usuario == remitente->end() || !usuario->is_string()) return r;
        MensajeChat m;
        m.plataforma = "kick";
        m.autor = usuario->get<std::string>();
        // The colour is optional: without it the message is kept and its colour left empty.
        if (const auto id = remitente->find("identity"); id != remitente->end() && id->is_object())
            if (const auto c = id->find("color"); c != id->end() && c->is_string()) m.color = c->get<std::string>();
        m.texto = quitar_emotes(contenido->get_ref<const std::string&>());
        r.tipo = TipoEventoKick::mensaje;
        r.mensaje = std::move(m);
    }
    return r;
}

std::optional<std::uint64_t> sala_de_respuesta(const Json& cuerpo) {
    if (!cuerpo.is_object()) return std::nullopt;
    const auto id = cuerpo.find("id");
    // Whole numbers only: 5.0 is stored as a floating-point number and refused, and a negative one
    // is refused below.
    if (id == cuerpo.end() || !id->is_number_integer()) return std::nullopt;
    if (id->is_number_unsigned()) return id->get<std::uint64_t>();
    const auto n = id->get<std::int64_t>();
    if (n < 0) return std::nullopt;
    return static_cast<std::uint64_t>(n);
}

// ---- state --------------------------------------------------------------------------------------

std::vector<EstadoChat> estados_chat(Grabador& g) {
    auto e = g.chat_vivo.estados.bloquear();
    if (e.envenenado()) return {};
    return *e;
}

void poner_estado_chat(Grabador& g, const std::string& plataforma, const std::string& canal, bool conectado,
                       std::optional<nucleo::Fallo> error) {
    // Only changes an entry that already exists. A late report from a connection already taken off
    // the list therefore cannot bring it back.
    auto e = g.chat_vivo.estados.bloquear();
    if (e.envenenado()) return;
    for (auto& x : *e)
        if (x.plataforma == plataforma && x.canal == canal) {
            x.conectado = conectado;
            x.error = std::move(error);
            return;
        }
}

// ---- wanted connections -------------------------------------------------------------------------

bool chat_necesario(Grabador& g) {
    const auto e = escenas_en_uso(g);
    if (!e) return false;
    // A chat shown on screen needs its connection even off the air. A chat layer alone counts only
    // during a live stream or a stream test.
    if (e->chat_en_pantalla) return true;
    if (!hay_capa(*e, "chat")) return false;
    if (g.directo_activo.load()) return true;
    return g.probando_directo.load();
}

std::vector<Par> chats_pedidos(Grabador& g) {
    std::vector<Par> r;
    if (!chat_necesario(g)) return r;
    const auto e = escenas_en_uso(g);
    if (!e) return r;
    // An empty channel name means that the platform is not wanted.
    if (!e->chat_twitch.empty()) r.emplace_back("twitch", e->chat_twitch);
    if (!e->chat_kick.empty()) r.emplace_back("kick", e->chat_kick);
    return r;
}

// Asked on every turn of the reading loops, so changing the channel in the settings is enough to
// end the old connection: its pair is no longer among the wanted ones.
bool sigue_pedido(Grabador& g, const std::string& plataforma, const std::string& canal) {
    if (terminando()) return false;
    const auto pedidos = chats_pedidos(g);
    return std::find(pedidos.begin(), pedidos.end(), Par{plataforma, canal}) != pedidos.end();
}

void sincronizar_chats(Grabador& gr) {
    if (!escenas_en_uso(gr)) return;
    const auto pedidos = chats_pedidos(gr);
    auto& p = gr.chat_vivo;
    // The states of unwanted chats disappear at once. Their threads are not stopped here: they end
    // when sigue_pedido turns false, and then take themselves off the running list.
    if (auto e = p.estados.bloquear(); !e.envenenado())
        std::erase_if(*e, [&](const EstadoChat& x) {
            return std::find(pedidos.begin(), pedidos.end(), Par{x.plataforma, x.canal}) == pedidos.end();
        });
    // Held through the whole loop, so two synchronisations at the same time cannot both start the
    // same pair.
    std::lock_guard g(p.m_en_marcha);
    for (const auto& par : pedidos) {
        if (std::find(p.en_marcha.begin(), p.en_marcha.end(), par) != p.en_marcha.end()) continue;
        p.en_marcha.push_back(par);
        // The entry must exist before the thread starts, since poner_estado_chat would otherwise
        // find nothing to update.
        if (auto e = p.estados.bloquear(); !e.envenenado()) e->push_back({par.first, par.second, std::nullopt, false});
        // The pair is captured by value because the thread outlives this loop; the recorder is
        // captured by reference and must outlive the thread.
        const bool lanzado = lanzar_conexion(gr, "replayvyr-chat-" + par.first,
                                             [&gr, par](std::stop_token) { hilo_chat(gr, par.first, par.second); });
        if (!lanzado) {
            // Off the lists, so the next synchronisation tries again.
            nucleo::diag("replayvyr", "chat de {}: no se pudo crear el hilo", par.first);
            std::erase(p.en_marcha, par);
            if (auto e = p.estados.bloquear(); !e.envenenado())
                std::erase_if(*e, [&](const EstadoChat& x) { return x.plataforma == par.first && x.canal == par.second; });
        }
    }
}

std::vector<Par> chats_en_marcha(Grabador& grabador) {
    auto& p = grabador.chat_vivo;
    std::lock_guard g(p.m_en_marcha);
    return p.en_marcha;
}

// ---- waits and threads --------------------------------------------------------------------------

std::chrono::seconds siguiente_espera(std::chrono::seconds w) { return std::min<std::chrono::seconds>(w * 2, 60s); }

void esperar_reintento(Grabador& g, nucleo::reloj::Mono::time_point hasta, std::uint64_t generacion,
                       const std::function<bool()>& sigue) {
    // The wait is made in steps of at most 250 ms, so a chat switched off or a retry asked for is
    // noticed within about that time.
    while (sigue() && directo::reintento(g) == generacion) {
        const auto ahora = nucleo::reloj::monotono();
        if (ahora >= hasta) return;
        // Rounded up: with less than a millisecond left, rounding down would give a wait of 0 and
        // a busy loop.
        const auto paso = std::min<std::chrono::milliseconds>(
            250ms, std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora));
        if (!nucleo::reloj::esperar(parada_actual, paso)) return;
    }
}

bool lanzar_conexion(Grabador& g, const std::string& nombre, std::function<void(std::stop_token)> cuerpo) {
    auto l = g.hilos_directo.bloquear();
    if (l.envenenado()) return false;
    // Finished threads are cleared at each launch, or the list would grow with every connection
    // ever made.
    std::erase_if(*l, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    try {
        l->emplace_back(nombre, [cuerpo = std::move(cuerpo)](std::stop_token parada) {
            // Has to come before cuerpo runs, as terminando and esperar_reintento read the token
            // from this variable.
            parada_actual = parada;
            cuerpo(parada);
        });
    } catch (const std::system_error&) {
        return false;
    }
    // A thread the system refused has already returned: the list keeps it only as not running.
    return l->back().en_marcha();
}

bool terminando() { return parada_actual.stop_requested(); }

// "irc.chat.twitch.tv:6697" gives the host and 6697; a text without a colon is all host and takes
// the default port. The result is empty when the text cannot be split properly.
std::optional<std::pair<std::string, std::uint16_t>> host_y_puerto(std::string_view texto, std::uint16_t defecto) {
    const auto dos = texto.rfind(':');
    if (dos == std::string_view::npos) {
        if (texto.empty()) return std::nullopt;
        return std::pair{std::string(texto), defecto};
    }
    unsigned puerto = 0;
    const auto numero = texto.substr(dos + 1);
    const auto [fin, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), puerto);
    // The number must use up the whole text after the colon, so "host:" and "host:80x" are
    // refused, as are ports 0 and 65536 and a text with no host, such as ":80".
    if (ec != std::errc{} || fin != numero.data() + numero.size() || puerto == 0 || puerto > 65535 || dos == 0)
        return std::nullopt;
    return std::pair{std::string(texto.substr(0, dos)), static_cast<std::uint16_t>(puerto)};
}

}  // namespace replay::chat
