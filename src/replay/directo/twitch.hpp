#pragma once
// Twitch: the sign-in with a short code the user confirms on Twitch's site (device
// authorization), the account kept in replayvyr_twitch.json with its token pair protected, the
// refresh and the sign-out that revokes the token, the stream key and viewer count read from
// Twitch's API, and the background session fetch that keeps the key up to date.
//
// Tokens, device codes and the stream key never reach a log line, an event or a page.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "replay/directo/kick.hpp"

namespace puente {
class Despachador;
}
namespace replay {
struct Grabador;
}

namespace replay::twitch {

using nucleo::Resultado;
using kick::Contestacion;
using kick::EstadoLogin;
using kick::Tokens;

// The sign-in of one application (Grabador::sesion_twitch): its code, text, refresh lock and threads.
struct Sesion;

// ---- configuration ------------------------------------------------------------------------------

struct Configuracion {
    std::string oauth;     // Twitch's OAuth server, ending in /oauth2
    std::string api;       // Twitch's API, ending in /helix
    std::string eventsub;  // the EventSub WebSocket address
    std::string cliente;   // the application's Twitch client identifier
};
// The build's settings, each replaced by the environment variable of the same name when set.
Configuracion configuracion();
// Whether this build can sign in to Twitch at all (a client identifier).
bool disponible();

inline constexpr const char* kAlcances =
    "channel:read:stream_key moderator:read:followers channel:read:subscriptions user:write:chat";

// ---- the account ----------------------------------------------------------------------------------

struct Guardado {
    std::string usuario;  // the login name
    std::string id;       // the Twitch user id
    std::string tokens;   // the protected compact JSON of Tokens
    bool operator==(const Guardado&) const = default;
};

std::optional<std::filesystem::path> ruta_twitch();
// An empty account for every failure (no folder, no file, not the record); nothing is logged.
Guardado leer_cuenta();
std::optional<Tokens> leer_tokens(std::string_view tokens);
// Sets the record's `tokens`; the protection's sentence leaves the record as it was.
Resultado<void> proteger_tokens(Guardado& g, const Tokens& t);
Resultado<void> guardar_cuenta(const Guardado& g);
void borrar_cuenta();

// ---- Twitch's answers ---------------------------------------------------------------------------

// A status and the body as JSON (null when it is not JSON), or "No se pudo conectar con Twitch: {e}".
Resultado<Contestacion> respuesta_twitch(const Resultado<nucleo::http::Respuesta>& r);
// A POST of `campos` as a URL-encoded form, 15 s for the whole of it.
Resultado<Contestacion> enviar_formulario(const std::string& url,
                                          const std::vector<std::pair<std::string, std::string>>& campos);

// Whether an address is a secure one on Twitch's own site (twitch.tv or www.twitch.tv).
bool enlace_de_twitch(std::string_view enlace);

// The device answer that starts a sign-in; nothing when it is not one to show.
struct Dispositivo {
    std::string codigo_dispositivo;
    std::string codigo_usuario;
    std::string enlace;
    std::uint64_t caduca = 1800;  // seconds
    std::uint64_t intervalo = 5;  // seconds, 1 … 60
};
std::optional<Dispositivo> leer_dispositivo(int estado, const Json& cuerpo);

// What one poll of the token endpoint says.
enum class Sondeo { esperar, mas_despacio, acceso, sin_acceso, rechazado, no_vale };
struct LecturaSondeo {
    Sondeo sondeo = Sondeo::no_vale;
    Tokens tokens;  // for Sondeo::acceso; `refresh` empty when absent
};
LecturaSondeo leer_sondeo(int estado, const Json& cuerpo);

// The trimmed key of a /streams/key answer; nothing without a usable one.
std::optional<std::string> clave_de_respuesta(const Json& cuerpo);
// The viewer count of a /streams answer; nothing when the channel is not live.
std::optional<std::uint32_t> espectadores_de_respuesta(const Json& cuerpo);

// The pair after a refresh; the empty sentence means the sign-in has expired. Two callers with
// one expired pair make one request.
Resultado<Tokens> renovar_twitch(Sesion& s, const Tokens& en_uso);

// ---- sign-in ------------------------------------------------------------------------------------

EstadoLogin cargar_cuenta(Sesion& s);
Resultado<EstadoLogin> empezar_login(Sesion& s);
EstadoLogin cerrar_sesion(Sesion& s);
EstadoLogin cancelar(Sesion& s);
Resultado<void> abrir_enlace(Sesion& s);
Resultado<void> pedir_clave_emision(Sesion& s);
void poner_error(Sesion& s, nucleo::Fallo texto);
void avisar();

// The sign-in state; signed in, it also starts the session fetch of the stream key unless one
// started in the last 59 seconds.
EstadoLogin estado_con_sesion(Sesion& s);
// Forgets when the session fetch last started (the next state call starts it again).
void olvidar_sesion(Sesion& s);

// The viewer count of the signed-in channel; nothing when it cannot be read or is offline.
std::optional<std::uint32_t> pedir_espectadores(Sesion& s);

// One request to Twitch's API (`camino` after its address) with the user's token and the client
// identifier, and a JSON body when given.
Resultado<Contestacion> pedir_twitch(const std::string& metodo, const std::string& camino, const std::string& access,
                                     const Json* cuerpo = nullptr);

// The commands of the streaming page for Twitch, and "try again".
void conectar(puente::Despachador& d, std::shared_ptr<Grabador> g);

}  // namespace replay::twitch

namespace replay::directo {

// Moved by "try again": the chat and alert connections waiting to reconnect cut the wait short
// when it changes.
std::uint64_t reintento(Grabador& g);

// A line in the stream's Twitch chat as the signed-in account; one token refresh on a 401.
nucleo::Resultado<void> escribir_chat_twitch(Grabador& g, const std::string& texto);
void reprobar(Grabador& g);

}  // namespace replay::directo
