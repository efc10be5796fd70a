// Twitch's OAuth server and API on the signed-in user's behalf: the form posts, the token
// refresh, the stream key stored in the streaming settings and the viewer count.
#include <limits>
#include <utility>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "replay/directo/kick_interno.hpp"
#include "replay/directo/sesion.hpp"
#include "replay/directo/twitch.hpp"
#include "replay/directo/twitch_interno.hpp"
#include "replay/estado.hpp"

namespace replay::twitch {

namespace {

constexpr const char* kSinConexion = "No se pudo conectar con Twitch: {e}";
constexpr const char* kSinSesion = "No has iniciado sesión con Twitch.";
constexpr const char* kCaducada = "La sesión de Twitch ha caducado: vuelve a iniciarla.";
constexpr const char* kNoResponde = "Twitch no responde ahora mismo (error {c}). Vuelve a probar en un rato.";
constexpr const char* kSinClave = "Twitch no ha dado la clave de emisión.";

// Goes through pedir_twitch with no body, so a GET carries neither a Content-Type nor a payload.
// The status is left for the caller to judge.
Resultado<Contestacion> pedir_api(const std::string& camino, const std::string& access) {
    return pedir_twitch("GET", camino, access);
}

// The first element of an answer's `data` array, when it is an object.
const Json* primero(const Json& cuerpo) {
    // Twitch wraps its results as {"data":[{...}]}. An empty array, which is what /streams gives
    // for a channel that is not live, ends as a null pointer just like a malformed answer.
    if (!cuerpo.is_object()) return nullptr;
    const auto d = cuerpo.find("data");
    if (d == cuerpo.end() || !d->is_array() || d->empty() || !(*d)[0].is_object()) return nullptr;
    // The pointer looks into `cuerpo` and owns nothing, so it must not be used after the answer it
    // came from is gone.
    return &(*d)[0];
}

}  // namespace

Resultado<Contestacion> pedir_twitch(const std::string& metodo, const std::string& camino, const std::string& access,
                                     const Json* cuerpo) {
    // The settings are read on each call. A status such as 401 is not a failure of this function:
    // it comes back inside the Contestacion, and con_cuenta and escribir_chat_twitch look for it
    // there to refresh the token.
    const auto c = configuracion();
    auto p = kick::peticion(metodo, c.api + camino);
    kick::con_token(p, access);
    // Twitch's API wants the identifier of the application the token was issued to next to the
    // token itself, and turns the request down without it.
    p.cabeceras.emplace_back("Client-Id", c.cliente);
    if (cuerpo) {
        p.cabeceras.emplace_back("Content-Type", "application/json");
        p.cuerpo = nucleo::json::escribir(*cuerpo);
    }
    return respuesta_twitch(nucleo::http::enviar(p));
}

Resultado<Contestacion> respuesta_twitch(const Resultado<nucleo::http::Respuesta>& r) {
    return kick::contestacion(r, kSinConexion);
}

Resultado<Contestacion> enviar_formulario(const std::string& url,
                                          const std::vector<std::pair<std::string, std::string>>& campos) {
    std::string cuerpo;
    for (const auto& [k, v] : campos) {
        // The separator goes before each pair except the first, giving for example
        // client_id=x&grant_type=refresh_token. Keys and values are encoded separately, so an & or
        // = inside a token cannot start another field.
        if (!cuerpo.empty()) cuerpo += '&';
        cuerpo += nucleo::http::codificar(k);
        cuerpo += '=';
        cuerpo += nucleo::http::codificar(v);
    }
    auto p = kick::peticion("POST", url);
    p.cabeceras.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    p.cuerpo = std::move(cuerpo);
    return respuesta_twitch(nucleo::http::enviar(p));
}

std::optional<std::string> clave_de_respuesta(const Json& cuerpo) {
    const Json* p = primero(cuerpo);
    if (!p) return std::nullopt;
    const auto k = p->find("stream_key");
    if (k == p->end() || !k->is_string()) return std::nullopt;
    // The trim comes before the empty check, so a key made of blanks counts as no key and is never
    // stored.
    auto clave = std::string(nucleo::texto::recortar(k->get_ref<const std::string&>()));
    if (clave.empty()) return std::nullopt;
    return clave;
}

std::optional<std::uint32_t> espectadores_de_respuesta(const Json& cuerpo) {
    const Json* p = primero(cuerpo);
    if (!p) return std::nullopt;
    const auto v = p->find("viewer_count");
    // A negative count, a fraction or a number sent as text is not an unsigned integer and gives
    // no count at all, rather than a converted one.
    if (v == p->end() || !v->is_number_unsigned()) return std::nullopt;
    const auto n = v->get<std::uint64_t>();
    // A count above 32 bits is held at the maximum: 4294967296 gives 4294967295, where a plain
    // cast would give 0.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(n);
}

Resultado<Tokens> renovar_twitch(Sesion& s, const Tokens& en_uso) {
    // The request is handed over as a function instead of being sent here, because oauth::renovar
    // decides whether one is needed: a caller arriving with a pair that another has already
    // renewed gets the renewed one.
    const auto pedir = [](const std::string& refresh) {
        const auto c = configuracion();
        return enviar_formulario(c.oauth + "/token",
                                 {{"client_id", c.cliente}, {"grant_type", "refresh_token"}, {"refresh_token", refresh}});
    };
    return oauth::renovar(s.refresco, kCuenta, en_uso, pedir, {kSinSesion, kNoResponde});
}

namespace {

// A GET on the signed-in account's behalf, refreshed once on 401. An expired sign-in says so and,
// with `borrar`, deletes the account it was made for (not one signed in since).
Resultado<Contestacion> con_cuenta(Sesion& s, const std::string& camino_sin_id, const char* parametro, Tokens par,
                                   const std::string& id, bool borrar) {
    // Gives for example /streams/key?broadcaster_id=123. The identifier comes from the account
    // file, so it is encoded before it joins the query.
    const std::string camino = camino_sin_id + "?" + parametro + "=" + nucleo::http::codificar(id);
    auto r = pedir_api(camino, par.access);
    // Only a 401 leads to a refresh. A connection failure or another status goes back unchanged,
    // and the caller decides what it means.
    if (!r || r->estado != 401) return r;
    auto nuevo = renovar_twitch(s, par);
    if (!nuevo) {
        // An empty sentence from the refresh means the sign-in has expired. Any other sentence is
        // a failure that may pass, so it is handed on and the account stays.
        if (!nuevo.mensaje().empty()) return nuevo.error();
        if (borrar) oauth::borrar_caducada(s.refresco, kCuenta, par);
        return nucleo::fallo_traducible(kCaducada, {});
    }
    // The second answer is final even if it is another 401, so a token Twitch keeps refusing
    // cannot cause a loop of refreshes.
    return pedir_api(camino, nuevo->access);
}

}  // namespace

Resultado<void> pedir_clave_emision(Sesion& s) {
    const auto cuenta = leer_cuenta();
    auto par = leer_tokens(cuenta.tokens);
    if (!par) return nucleo::fallo_traducible(kSinSesion, {});
    // `borrar` is true here, so an expired sign-in also removes the saved account. The viewer
    // count passes false and leaves the account alone.
    auto r = con_cuenta(s, "/streams/key", "broadcaster_id", *par, cuenta.id, true);
    if (!r) return r.error();
    const auto clave = r->estado == 200 ? clave_de_respuesta(*r->cuerpo) : std::nullopt;
    if (!clave) return nucleo::fallo_traducible(kSinClave, {});
    {
        // This is the lock the token refresh works under. A key that no longer belongs to the
        // saved account is dropped and the call still ends as a success, since there is nothing to
        // tell the user.
        std::lock_guard cierre(s.refresco);
        // Signed out, or signed in again as someone else, while the answer came: this key is not
        // for the account on disk now.
        if (leer_cuenta().id != cuenta.id || !leer_tokens(leer_cuenta().tokens)) return {};
    }
    return ajustes::poner_clave_sesion("twitch", *clave, std::nullopt);
}

std::optional<std::uint32_t> pedir_espectadores(Sesion& s) {
    const auto cuenta = leer_cuenta();
    auto par = leer_tokens(cuenta.tokens);
    if (!par) return std::nullopt;
    auto r = con_cuenta(s, "/streams", "user_id", *par, cuenta.id, false);
    if (!r || r->estado != 200) return std::nullopt;
    return espectadores_de_respuesta(*r->cuerpo);
}

}  // namespace replay::twitch

namespace replay::directo {

namespace {

constexpr const char* kVolverATwitch = "Vuelve a iniciar sesión con Twitch en Replayvyr para poder escribir en el chat.";
constexpr const char* kMensajeRechazado = "Twitch no ha dejado enviar ese mensaje.";

}  // namespace

nucleo::Resultado<void> escribir_chat_twitch(Grabador& g, const std::string& texto) {
    const auto cuenta = twitch::leer_cuenta();
    auto par = twitch::leer_tokens(cuenta.tokens);
    if (cuenta.id.empty() || !par) return nucleo::fallo_traducible(kVolverATwitch, {});
    // Broadcaster and sender are the same account, so the line goes to the user's own channel. The
    // body is built once and serves the retry after a refresh too.
    const Json cuerpo{{"broadcaster_id", cuenta.id}, {"sender_id", cuenta.id}, {"message", texto}};
    auto r = twitch::pedir_twitch("POST", "/chat/messages", par->access, &cuerpo);
    if (r && r->estado == 401) {
        auto nuevo = twitch::renovar_twitch(g.sesion_twitch, *par);
        if (!nuevo) return nucleo::fallo_traducible(kVolverATwitch, {});
        r = twitch::pedir_twitch("POST", "/chat/messages", nuevo->access, &cuerpo);
    }
    if (!r) return r.error();
    // A 401 at this point has already had its refresh, and a 403 means the account may not write,
    // so both ask for a new sign-in.
    if (r->estado == 401 || r->estado == 403) return nucleo::fallo_traducible(kVolverATwitch, {});
    // A 200 does not prove the line was posted: Twitch also answers 200 for a message it held
    // back, with is_sent false. Only an explicit true counts as sent.
    if (r->estado == 200) {
        const Json* x = twitch::primero(*r->cuerpo);
        if (x && x->contains("is_sent") && (*x)["is_sent"].is_boolean() && (*x)["is_sent"].get<bool>()) return nucleo::hecho();
    }
    return nucleo::fallo_traducible(kMensajeRechazado, {});
}

}  // namespace replay::directo
