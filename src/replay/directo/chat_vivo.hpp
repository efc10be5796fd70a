#pragma once
// The live chat of the user's Twitch and Kick channels, read as an anonymous viewer while the
// stream, the preview test or the chat window needs it: one thread per wanted channel, the queue
// of the last messages that the chat box, the chat window and the phone read, and a small state
// per connection for the streaming page. Nothing is ever sent to the chat.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "replay/conexiones_vivo.hpp"

namespace replay {
struct Grabador;
}

namespace replay::chat {

inline constexpr std::size_t kMaxMensajes = 60;
inline constexpr std::size_t kMaxAutor = 40;
inline constexpr std::size_t kMaxTexto = 300;
// A chat line or message longer than this counts as a cut connection: a server cannot make the
// reader buffer without end.
inline constexpr std::size_t kTopeMensaje = 64 * 1024;

// The recent messages, oldest first, and the counter that moves after every append attempt.
nucleo::Cerrojo<std::deque<MensajeChat>>& mensajes_chat(Grabador& g);
std::uint64_t cambios_chat(Grabador& g);

// Control characters (below U+0020 and U+007F … U+009F) out, at most `tope` characters left.
std::string sin_control(std::string_view texto, std::size_t tope);
// Cleans the message and appends it; a text of nothing but white space is dropped.
void guardar_mensaje(Grabador& g, MensajeChat m);
// A fresh stream starts with no messages of the last one.
void vaciar_mensajes(Grabador& g);

// ---- Twitch chat (IRC) ---------------------------------------------------------------------------

enum class TipoLinea : std::uint8_t { otra, ping, unido, rechazo, mensaje };
struct LineaIrc {
    TipoLinea tipo = TipoLinea::otra;
    std::string resto;    // for ping: what follows "PING"
    MensajeChat mensaje;  // for mensaje (instante left unset)
};
// One line, without its line end, as the reader handles it.
LineaIrc leer_linea_irc(std::string_view linea);

// ---- Kick chat (Pusher) -------------------------------------------------------------------------

// Every "[emote:…]" token becomes the emote's name (its last colon-separated piece); an
// unterminated token and what follows stay as they are.
std::string quitar_emotes(std::string_view texto);

enum class TipoEventoKick : std::uint8_t { otro, unido, error, ping, mensaje };
struct EventoKick {
    TipoEventoKick tipo = TipoEventoKick::otro;
    std::string error;    // for error: the event's data as compact JSON
    MensajeChat mensaje;  // for mensaje (instante left unset)
};
// One text frame of the Pusher connection.
EventoKick leer_evento_kick(std::string_view texto);

// The chat room id of a chatroom lookup answer: a JSON object whose "id" is a non-negative integer.
std::optional<std::uint64_t> sala_de_respuesta(const Json& cuerpo);

// ---- the connections' state ---------------------------------------------------------------------

std::vector<EstadoChat> estados_chat(Grabador& g);
// Sets `conectado` and `error` of the first entry of that pair; nothing without one.
void poner_estado_chat(Grabador& g, const std::string& plataforma, const std::string& canal, bool conectado,
                       std::optional<nucleo::Fallo> error);

// ---- when each connection runs ------------------------------------------------------------------

bool chat_necesario(Grabador& g);
std::vector<Par> chats_pedidos(Grabador& g);
bool sigue_pedido(Grabador& g, const std::string& plataforma, const std::string& canal);
// Starts the thread of every wanted pair that has none and drops the state of unwanted pairs.
void sincronizar_chats(Grabador& g);
// The pairs whose thread runs.
std::vector<Par> chats_en_marcha(Grabador& g);

// The retry ladder: 2, 4, 8, 16, 32, then 60 s.
inline constexpr std::chrono::seconds kPrimeraEspera{2};
std::chrono::seconds siguiente_espera(std::chrono::seconds w);
// Waits until `hasta` in steps of at most 250 ms; ends early when `sigue` turns false or "try
// again" moves the retry counter away from `generacion`.
void esperar_reintento(Grabador& g, nucleo::reloj::Mono::time_point hasta, std::uint64_t generacion,
                       const std::function<bool()>& sigue);

// Starts a named connection thread (kept and joined when the application ends); false when the
// system refuses it.
bool lanzar_conexion(Grabador& g, const std::string& nombre, std::function<void(std::stop_token)> cuerpo);
// Whether the application is ending (the threads' stop was requested).
bool terminando();

// A "host[:port]" setting: the host and the port (`defecto` without one).
std::optional<std::pair<std::string, std::uint16_t>> host_y_puerto(std::string_view texto, std::uint16_t defecto);

}  // namespace replay::chat
