// Kick's public API on the signed-in user's behalf, the token refresh through the exchange
// service, and the stream key stored in the streaming settings.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "replay/directo/kick.hpp"
#include "replay/directo/kick_interno.hpp"
#include "replay/directo/sesion.hpp"

namespace replay::kick {

namespace {

constexpr const char* kSinConexion = "No se pudo conectar con Kick: {e}";
constexpr const char* kSinSesion = "No has iniciado sesión con Kick.";
constexpr const char* kCaducada = "La sesión de Kick ha caducado: vuelve a iniciarla.";
constexpr const char* kNoResponde = "Kick no responde ahora mismo (error {c}). Vuelve a probar en un rato.";
constexpr const char* kSinClave = "Kick no ha dado la clave de emisión.";

using oauth::texto_de;

// Both the key fetch and the viewer count go through this one request. It names no channel, so the
// bearer token alone says whose data is wanted.
Resultado<Contestacion> pedir_canal(const std::string& access) {
    auto p = peticion("GET", configuracion().api + "/channels");
    con_token(p, access);
    return leer_respuesta(nucleo::http::enviar(p));
}

}  // namespace

Resultado<Contestacion> leer_respuesta(const Resultado<nucleo::http::Respuesta>& r) { return contestacion(r, kSinConexion); }

// Only a request that got no answer becomes a failure here. An HTTP error such as 401 or 500 comes
// back as a normal Contestacion, so callers must look at `estado` before trusting the body.
Resultado<Contestacion> contestacion(const Resultado<nucleo::http::Respuesta>& r, const char* sin_conexion) {
    if (!r) return nucleo::fallo_traducible(sin_conexion, {}, {{"e", r.error()}});
    auto cuerpo = nucleo::json::analizar(r->cuerpo);
    // A body that does not parse becomes JSON null instead of an empty pointer, which lets callers
    // dereference `cuerpo` without a check.
    return Contestacion{r->estado, std::make_shared<const Json>(cuerpo ? std::move(*cuerpo) : Json(nullptr))};
}

std::optional<Tokens> tokens_de_respuesta(int estado, const Json& cuerpo) {
    if (estado != 200) return std::nullopt;
    Tokens t{texto_de(cuerpo, "access_token"), texto_de(cuerpo, "refresh_token")};
    if (t.access.empty()) return std::nullopt;
    return t;
}

void con_token(nucleo::http::Peticion& p, std::string_view token) {
    p.cabeceras.emplace_back("Authorization", "Bearer " + std::string(token));
}

std::optional<Canal> canal_de_respuesta(const Json& cuerpo) {
    if (!cuerpo.is_object()) return std::nullopt;
    const auto datos = cuerpo.find("data");
    // The order of these tests matters: indexing a const array past its end is undefined, so `[0]`
    // may only be reached once the array is known to hold something.
    if (datos == cuerpo.end() || !datos->is_array() || datos->empty() || !(*datos)[0].is_object()) return std::nullopt;
    const Json& canal = (*datos)[0];
    const auto stream = canal.find("stream");
    if (stream == canal.end() || !stream->is_object()) return std::nullopt;
    const auto key = stream->find("key");
    if (key == stream->end() || !key->is_string()) return std::nullopt;
    Canal c;
    c.clave = std::string(nucleo::texto::recortar(key->get_ref<const std::string&>()));
    // Tested after trimming, so a key made only of blanks counts as no key. The address and slug
    // may be empty; the key may not.
    if (c.clave.empty()) return std::nullopt;
    c.servidor = std::string(nucleo::texto::recortar(texto_de(*stream, "url")));
    c.slug = texto_de(canal, "slug");
    return c;
}

Resultado<Tokens> renovar_tokens(Sesion& s, const Tokens& en_uso) {
    // Kick's refresh goes through the exchange service, which holds the client secret.
    const auto pedir = [](const std::string& refresh) {
        Json cuerpo = Json::object();
        cuerpo["refresh_token"] = refresh;
        auto p = peticion("POST", configuracion().intercambio + "/refresh");
        p.cabeceras.emplace_back("Content-Type", "application/json");
        p.cuerpo = nucleo::json::escribir(cuerpo);
        return leer_respuesta(nucleo::http::enviar(p));
    };
    // `pedir` only makes the request. The lock handed over is the one pedir_clave_emision takes to
    // rewrite the account.
    return oauth::renovar(s.refresco, kCuenta, en_uso, pedir, {kSinSesion, kNoResponde});
}

Resultado<void> pedir_clave_emision(Sesion& s) {
    auto par = leer_tokens(leer_cuenta().tokens);
    if (!par) return nucleo::fallo_traducible(kSinSesion, {});
    auto r = pedir_canal(par->access);
    if (!r) return r.error();
    // One refresh and one repeat at most: a second 401 falls through to the status test below and
    // ends as kSinClave.
    if (r->estado == 401) {
        auto nuevo = renovar_tokens(s, *par);
        if (!nuevo) {
            // A refresh failure with a sentence is passed on and the account stays. Only the empty
            // sentence, an expired sign-in, leads to the deletion.
            if (!nuevo.mensaje().empty()) return nuevo.error();
            oauth::borrar_caducada(s.refresco, kCuenta, *par);
            return nucleo::fallo_traducible(kCaducada, {});
        }
        // `par` must follow the token that fetches the key, because it is compared with the
        // account on disk further down.
        par = std::move(*nuevo);
        r = pedir_canal(par->access);
        if (!r) return r.error();
    }
    const auto canal = r->estado == 200 ? canal_de_respuesta(*r->cuerpo) : std::nullopt;
    if (!canal) return nucleo::fallo_traducible(kSinClave, {});

    {
        // Held over the read, the comparison and the write. guardar_cuenta writes the whole
        // record, so a token pair saved in between would be replaced by the old one.
        std::lock_guard cierre(s.refresco);
        auto cuenta = leer_cuenta();
        // Signed out, or signed in again as someone else, while the answer came: this key is not
        // for the account on disk now.
        const auto ahora = leer_tokens(cuenta.tokens);
        // This counts as success although no key is stored.
        if (!ahora || ahora->access != par->access) return {};
        // An empty slug never replaces a known one, and an unchanged slug costs no write.
        if (!canal->slug.empty() && canal->slug != cuenta.usuario) {
            cuenta.usuario = canal->slug;
            if (auto w = guardar_cuenta(cuenta); !w) return w.error();
        }
    }
    return ajustes::poner_clave_sesion("kick", canal->clave,
                                       canal->servidor.empty() ? std::nullopt : std::optional<std::string>(canal->servidor));
}

// Wanted a, b, c with b current gives a and c. A type repeated in `queridos` is repeated in the
// result.
std::vector<Json> eventos_pendientes(const std::vector<std::string>& queridos, const std::vector<std::string>& actuales) {
    std::vector<Json> r;
    for (const auto& tipo : queridos)
        if (std::find(actuales.begin(), actuales.end(), tipo) == actuales.end()) r.push_back({{"name", tipo}, {"version", 1}});
    return r;
}

std::optional<std::uint32_t> espectadores_de_respuesta(const Json& cuerpo) {
    if (!cuerpo.is_object()) return std::nullopt;
    const auto datos = cuerpo.find("data");
    if (datos == cuerpo.end() || !datos->is_array() || datos->empty() || !(*datos)[0].is_object()) return std::nullopt;
    const auto stream = (*datos)[0].find("stream");
    if (stream == (*datos)[0].end() || !stream->is_object()) return std::nullopt;
    const auto vivo = stream->find("is_live");
    // A channel that is not live gives nothing, not zero, and so does an `is_live` that is missing
    // or not a boolean.
    if (vivo == stream->end() || !vivo->is_boolean() || !vivo->get<bool>()) return std::nullopt;
    const auto n = stream->find("viewer_count");
    // Negative or fractional counts, such as -1 or 12.5, are not unsigned integers and give
    // nothing.
    if (n == stream->end() || !n->is_number_unsigned()) return std::nullopt;
    // Clamped before narrowing: 5000000000 becomes 4294967295, where a bare cast would wrap to
    // 705032704.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n->get<std::uint64_t>(), UINT32_MAX));
}

std::optional<std::uint32_t> pedir_espectadores(Sesion& s) {
    auto par = leer_tokens(leer_cuenta().tokens);
    if (!par) return std::nullopt;
    auto r = pedir_canal(par->access);
    if (r && r->estado == 401) {
        // A failed refresh gives no count this time; the key fetch deals with an expired sign-in.
        auto nuevo = renovar_tokens(s, *par);
        if (!nuevo) return std::nullopt;
        r = pedir_canal(nuevo->access);
    }
    // Also catches a repeat that failed or was refused again; there is no third request.
    if (!r || r->estado != 200) return std::nullopt;
    return espectadores_de_respuesta(*r->cuerpo);
}

}  // namespace replay::kick
