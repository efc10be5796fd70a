#pragma once
// Kick: the sign-in through the browser and a short-lived listener on the loopback interface
// (authorization code with PKCE), the account kept in replayvyr_kick.json with its token pair
// protected, the sign-out that revokes the token, and the calls to Kick's public API on the
// user's behalf (the stream key, ingest address and channel). Codes and refresh tokens are
// exchanged by the maker's token-exchange service, never with Kick directly.
//
// Tokens, codes, verifiers and the stream key never reach a log line, an event or a page.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace nucleo::http {
struct Peticion;
struct Respuesta;
}  // namespace nucleo::http

namespace puente {
class Despachador;
}

namespace replay {
struct Grabador;
}

namespace replay::kick {

using nucleo::Resultado;

// ---- configuration ------------------------------------------------------------------------------

struct Configuracion {
    std::string oauth;        // Kick's OAuth server, ending in /oauth
    std::string api;          // Kick's public API, ending in /public/v1
    std::string intercambio;  // the token-exchange service
    std::string cliente;      // the Kick client identifier
    std::uint16_t puerto = 47615;
};
// The build's settings, each replaced by the environment variable of the same name when set.
Configuracion configuracion();
// Whether this build can sign in to Kick at all (an exchange service and a client identifier).
bool disponible();

// ---- the account ----------------------------------------------------------------------------------

struct Tokens {
    std::string access;
    std::string refresh;
    bool operator==(const Tokens&) const = default;
};

struct Guardado {
    std::string usuario;  // the channel slug; empty until the first stream-key fetch
    std::string tokens;   // the protected compact JSON of Tokens
    bool operator==(const Guardado&) const = default;
};

struct EstadoLogin {
    bool disponible = true;
    std::string estado;  // "fuera", "esperando" or "dentro"
    std::string usuario;
    std::string codigo;
    std::string enlace;
    std::uint64_t quedan = 0;
    std::string error;
};
void to_json(Json& j, const EstadoLogin& e);

std::optional<std::filesystem::path> ruta_tokens();
// An empty account for every failure (no folder, no file, not the record); nothing is logged.
Guardado leer_cuenta();
// The pair of a `tokens` text; nothing when it does not unprotect or parse.
std::optional<Tokens> leer_tokens(std::string_view tokens);
// Sets the record's `tokens`; the protection's sentence leaves the record as it was.
Resultado<void> proteger_tokens(Guardado& g, const Tokens& t);
Resultado<void> guardar_cuenta(const Guardado& g);
void borrar_cuenta();

// ---- sign-in ------------------------------------------------------------------------------------

inline constexpr const char* kAlfabetoPkce = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
// `n` characters of the PKCE alphabet, each drawn uniformly from the system's secure random
// source.
std::string aleatorio_pkce(std::size_t n);
// SHA-256 of the verifier, URL-safe Base64 without padding.
std::string reto_s256(std::string_view verificador);
// Percent-encoding of a query value: every byte but A-Z a-z 0-9 - . _ ~ as %XX.
std::string codificar(std::string_view texto);
// The authorization address of one attempt.
std::string direccion_autorizacion(const Configuracion& c, std::string_view reto, std::string_view estado);

// What one browser request to the listener asks.
enum class Visita { otra, ajena, rechazada, codigo };
struct Lectura {
    Visita visita = Visita::otra;
    std::string codigo;  // for Visita::codigo, as sent (not percent-decoded)
};
// Reads a request head (at most 8192 bytes; invalid UTF-8 replaced): its target must be the
// redirect path with a query. A missing or other "state" makes it someone else's visit, whatever
// else it says (an error page, the wait goes on); with the attempt's state, "error" refuses, and a
// missing or empty "code" is some other request (404, the wait goes on).
Lectura leer_visita(std::string_view bytes, std::string_view estado);
// The whole answer written for a visit that ends the attempt: whether the account is in, and the
// program's own sentence on the outcome (empty when there is nothing more to say).
std::string pagina(bool dentro, const std::string& texto = {});
// The whole answer written for a visit without the attempt's state (400).
std::string pagina_ajena();

// The sign-in of one application (Grabador::sesion_kick): its attempt, link, text and threads.
struct Sesion;

EstadoLogin cargar_cuenta(Sesion& s);
Resultado<EstadoLogin> entrar(Sesion& s);
EstadoLogin salir(Sesion& s);
EstadoLogin cancelar(Sesion& s);
Resultado<void> abrir_enlace(Sesion& s);
void poner_texto_sesion(Sesion& s, std::string texto);
void avisar_cambio();

// ---- Kick's API ---------------------------------------------------------------------------------

// A status and the body as JSON (null when it is not JSON), or "No se pudo conectar con Kick: {e}".
struct Contestacion {
    int estado = 0;
    std::shared_ptr<const Json> cuerpo;  // never empty
};
Resultado<Contestacion> leer_respuesta(const Resultado<nucleo::http::Respuesta>& r);
// A pair only for status 200 with a non-empty `access_token`; `refresh` empty when absent.
std::optional<Tokens> tokens_de_respuesta(int estado, const Json& cuerpo);
void con_token(nucleo::http::Peticion& p, std::string_view token);

// The pair after a refresh through the exchange service; the empty sentence means the sign-in
// has expired. Two callers with one expired pair make one request.
Resultado<Tokens> renovar_tokens(Sesion& s, const Tokens& en_uso);
// Fetches the stream key, ingest address and channel, and stores the key.
Resultado<void> pedir_clave_emision(Sesion& s);
// The key, address and slug of a channels answer; nothing without a usable key.
struct Canal {
    std::string clave;
    std::string servidor;
    std::string slug;
};
std::optional<Canal> canal_de_respuesta(const Json& cuerpo);

// The items of a subscription request: {"name": type, "version": 1} for each wanted event type,
// in order, that is not among the current subscriptions' names.
std::vector<Json> eventos_pendientes(const std::vector<std::string>& queridos, const std::vector<std::string>& actuales);

// The viewer count of a channels answer, only while `is_live` is true.
std::optional<std::uint32_t> espectadores_de_respuesta(const Json& cuerpo);
// The signed-in channel's viewer count; nothing when it cannot be read or is not live.
std::optional<std::uint32_t> pedir_espectadores(Sesion& s);

// Forgets when the stream key was last fetched (the next state poll fetches it again).
void olvidar_clave_pedida(Sesion& s);
// The sign-in state; signed in, it also starts a background key fetch unless one started in the
// last 59 seconds.
EstadoLogin estado_con_clave(Sesion& s);

// The commands of the streaming page for Kick.
void conectar(puente::Despachador& d, std::shared_ptr<Grabador> g);

}  // namespace replay::kick
