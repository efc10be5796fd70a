// The provider layer's common part: addresses, authorisation and renewal, the token request,
// markers, failure sentences and encodings.
#include "nube/proveedores.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <chrono>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "puente/despachador.hpp"

#include "nube_config.hpp"

namespace nube::proveedores {

namespace {

// Does the work the three providers share: finds their addresses and client settings, keeps the
// access token fresh, asks for tokens and turns failures into sentences for the user. A request
// starts in cliente and gets its token in autorizar, which may renew it through pedir_token and
// leer_respuesta_token and then report it through al_renovar. Once sent, a failed answer passes
// through error_de_envio and error_de_estado. Two thread-local marks travel beside the returned
// errors, so they must be taken on the thread that ran the request. The last functions encode
// folder paths and header values.
constexpr const char* kCaducada = "La sesión de {nombre} ha caducado. Vuelve a conectar la cuenta.";
constexpr const char* kSinToken = "{nombre} no devolvió un token.";
constexpr const char* kSinConexion = "No se pudo conectar con {nombre}: {detalle}";
constexpr const char* kRespuestaCortada = "{nombre} cortó su respuesta a medias. Prueba otra vez en un momento.";
constexpr const char* kLleno = "Tu {nombre} está lleno: libera espacio en él para seguir subiendo copias.";
constexpr const char* kErrorHttp = "{nombre} respondió con un error (HTTP {codigo}): {detalle}";
constexpr const char* kSinCredenciales = "Esta versión de Kestrun no tiene la conexión con {nombre} configurada.";

// A token that expires within this margin is renewed before it is used.
constexpr std::int64_t kMargenRenovar = 120;
// Seconds a token is taken to last when the provider gives no usable lifetime.
constexpr std::uint64_t kDuracionSinDato = 3600;
constexpr std::size_t kDetalleMaximo = 300;

// One pair of marks per thread, so requests running at the same time do not mix up their results.
thread_local bool caducada_hilo = false;
thread_local bool no_autorizado_hilo = false;

// A variable that is present wins even when empty: it can take a provider away from a build.
std::string variable_o(const char* nombre, const char* compilada) {
    if (auto v = plataforma::entorno()->variable(nombre)) return *v;
    return compilada;
}

std::string sin_barra_final(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// The sentence in the interface language, its values filled after translation.
nucleo::Fallo frase(const char* plantilla, std::vector<std::pair<std::string, std::string>> valores) {
    std::string texto = idioma::traducir(plantilla);
    // The values go in one after another, so a placeholder inside an earlier value would be filled
    // by a later one. Free text from outside belongs last, as {detalle} is in the sentences here.
    for (const auto& [clave, valor] : valores) texto = idioma::rellenar(texto, {{clave, valor}});
    return nucleo::Fallo{std::move(texto), {}, {}, {}, {}};
}

// The parser may hold a whole number as signed or unsigned, so both are accepted: 3600 passes,
// while -1 and 3600.5 do not.
bool entero_no_negativo(const Json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

}  // namespace

std::string_view nombre(Proveedor p) {
    switch (p) {
        case Proveedor::google: return "Google Drive";
        case Proveedor::onedrive: return "OneDrive";
        case Proveedor::dropbox: return "Dropbox";
    }
    return "";
}

// The variable is looked up on each call, so nothing is cached. An empty result means that the
// provider is not available.
std::string api(Proveedor p) {
    switch (p) {
        case Proveedor::google: return sin_barra_final(variable_o("KESTRUN_NUBE_GOOGLE_API", kNubeGoogleApi));
        case Proveedor::onedrive: return sin_barra_final(variable_o("KESTRUN_NUBE_ONEDRIVE_API", kNubeOnedriveApi));
        case Proveedor::dropbox: return sin_barra_final(variable_o("KESTRUN_NUBE_DROPBOX_API", kNubeDropboxApi));
    }
    return {};
}

std::string contenido_dropbox() {
    return sin_barra_final(variable_o("KESTRUN_NUBE_DROPBOX_CONTENIDO", kNubeDropboxContenido));
}

std::string servidor_token(Proveedor p) {
    switch (p) {
        case Proveedor::google: return sin_barra_final(variable_o("KESTRUN_NUBE_GOOGLE_TOKEN", kNubeGoogleToken));
        case Proveedor::onedrive: return sin_barra_final(variable_o("KESTRUN_NUBE_ONEDRIVE_TOKEN", kNubeOnedriveToken));
        case Proveedor::dropbox: return sin_barra_final(variable_o("KESTRUN_NUBE_DROPBOX_TOKEN", kNubeDropboxToken));
    }
    return {};
}

// Appends the path without checking the server, so an empty setting would give a bare path.
// pedir_token calls exigir_credenciales first for that reason.
std::string url_token(Proveedor p) {
    switch (p) {
        case Proveedor::google: return servidor_token(p) + "/token";
        case Proveedor::onedrive: return servidor_token(p) + "/common/oauth2/v2.0/token";
        case Proveedor::dropbox: return servidor_token(p) + "/oauth2/token";
    }
    return {};
}

std::string url_autorizar(Proveedor p) {
    std::string base;
    switch (p) {
        case Proveedor::google: base = sin_barra_final(variable_o("KESTRUN_NUBE_GOOGLE_AUTORIZAR", kNubeGoogleAutorizar)); break;
        // OneDrive signs in and issues tokens on the same server, so it has no separate
        // authorisation setting.
        case Proveedor::onedrive: base = servidor_token(p); break;
        case Proveedor::dropbox: base = sin_barra_final(variable_o("KESTRUN_NUBE_DROPBOX_AUTORIZAR", kNubeDropboxAutorizar)); break;
    }
    // Must come before the path is added: otherwise an empty setting would give
    // "/oauth2/authorize", and the test for an empty address in iniciar_sesion would let it
    // through.
    if (base.empty()) return {};
    switch (p) {
        case Proveedor::google: return base + "/o/oauth2/v2/auth";
        case Proveedor::onedrive: return base + "/common/oauth2/v2.0/authorize";
        case Proveedor::dropbox: return base + "/oauth2/authorize";
    }
    return {};
}

std::string url_revocar_google() { return servidor_token(Proveedor::google) + "/revoke"; }

std::string id_cliente(Proveedor p) {
    switch (p) {
        case Proveedor::google: return variable_o("KESTRUN_NUBE_GOOGLE_ID", kNubeGoogleId);
        case Proveedor::onedrive: return variable_o("KESTRUN_NUBE_ONEDRIVE_ID", kNubeOnedriveId);
        case Proveedor::dropbox: return variable_o("KESTRUN_NUBE_DROPBOX_ID", kNubeDropboxId);
    }
    return {};
}

std::string secreto_google() { return variable_o("KESTRUN_NUBE_GOOGLE_SECRETO", kNubeGoogleSecreto); }

Resultado<void> exigir_credenciales(Proveedor p) {
    // A build without the provider's settings cannot talk to it at all; say so plainly rather
    // than as a failed connection.
    if (id_cliente(p).empty() || servidor_token(p).empty() || api(p).empty())
        return frase(kSinCredenciales, {{"nombre", std::string(nombre(p))}});
    return nucleo::hecho();
}

void marcar_caducada() { caducada_hilo = true; }
void marcar_no_autorizado() { no_autorizado_hilo = true; }
// Reading a mark also clears it, so one failure is reported once and does not colour the next
// request on this thread.
bool tomar_caducada() { return std::exchange(caducada_hilo, false); }
bool tomar_no_autorizado() { return std::exchange(no_autorizado_hilo, false); }

nucleo::http::Peticion cliente(bool redirigir) {
    nucleo::http::Peticion p;
    p.tiempo_conexion = std::chrono::seconds{15};
    p.tiempo_sin_datos = std::chrono::seconds{120};
    // Large uploads and downloads may run for hours; only a stalled one is cut.
    p.tiempo_total = std::chrono::hours{24 * 7};
    // With 0 no redirect is followed.
    p.redirecciones = redirigir ? 5 : 0;
    return p;
}

// Changes both arguments: the session may get a new token, and the request gets its Authorization
// header. If it fails, the request keeps the headers it had.
Resultado<void> autorizar(nucleo::http::Peticion& p, Sesion& s) {
    auto ahora = nucleo::reloj::segundos_utc();
    // The expiry is unsigned and is capped before the cast, so a huge value cannot turn negative
    // and look expired. At time 1000 a token that ends at 1100 is renewed, since 1120 >= 1100, and
    // one that ends at 1121 is used as it is.
    if (ahora + kMargenRenovar >= static_cast<std::int64_t>(std::min<std::uint64_t>(s.token.caduca, INT64_MAX))) {
        // Without a refresh token the margin still applies: a token with a minute left is already
        // treated as expired.
        if (s.token.renovar.empty()) {
            marcar_caducada();
            return frase(kCaducada, {{"nombre", std::string(nombre(s.token.proveedor))}});
        }
        // The old refresh token goes in twice: as a form field, and as the value to keep if the
        // answer brings no new one.
        auto nuevo = pedir_token(s.token.proveedor, {{"grant_type", "refresh_token"}, {"refresh_token", s.token.renovar}},
                                 s.token.renovar);
        if (!nuevo) return nuevo.error();
        s.token = std::move(*nuevo);
        // Called after the session holds the new token, so the callback can store it. A provider
        // may replace the refresh token too, and the old one may then stop working.
        if (s.al_renovar) s.al_renovar(s);
    }
    // Header names ignore case, so any spelling of the old header is removed. Calling this again
    // on the same request leaves one header with the current token.
    std::erase_if(p.cabeceras, [](const auto& c) {
        std::string n = c.first;
        // The unsigned char matters: tolower is undefined for the negative values a plain char can
        // hold.
        std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return std::tolower(ch); });
        return n == "authorization";
    });
    p.cabeceras.emplace_back("Authorization", "Bearer " + s.token.acceso);
    return nucleo::hecho();
}

// Serves both the first exchange and a renewal; campos holds what differs. A non-empty anterior
// marks a renewal, which decides how a refusal is reported.
Resultado<Token> pedir_token(Proveedor prov, const std::vector<std::pair<std::string, std::string>>& campos,
                             const std::string& anterior) {
    const std::string nom(nombre(prov));
    if (auto r = exigir_credenciales(prov); !r) return r.error();
    auto form = campos;
    form.emplace_back("client_id", id_cliente(prov));
    // Google expects the secret even from an installed application; the other two are asked with
    // the client id alone.
    if (prov == Proveedor::google) form.emplace_back("client_secret", secreto_google());
    // The same scopes as in the authorisation address in oauth.cpp; a change there has to be made
    // here as well.
    if (prov == Proveedor::onedrive) form.emplace_back("scope", "offline_access User.Read Files.ReadWrite.AppFolder");

    std::string cuerpo;
    for (const auto& [k, v] : form) {
        // Each pair adds at least "=", so an empty body can only mean the first pair.
        if (!cuerpo.empty()) cuerpo += '&';
        cuerpo += nucleo::http::codificar(k) + "=" + nucleo::http::codificar(v);
    }
    auto p = cliente();
    p.metodo = "POST";
    p.url = url_token(prov);
    p.cabeceras = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    p.cuerpo = std::move(cuerpo);
    auto r = nucleo::http::enviar(p);
    if (r && r->estado >= 200 && r->estado < 300) return leer_respuesta_token(prov, r->cuerpo, anterior);
    // A refused refresh token means the user has to sign in again; a refused first exchange
    // is an ordinary error.
    if (!anterior.empty() && r && (r->estado == 400 || r->estado == 401)) {
        // The mark lets the caller recognise an expired session without comparing translated text.
        marcar_caducada();
        return frase(kCaducada, {{"nombre", nom}});
    }
    // A lost connection or a server error during a renewal ends here without the expired mark, so
    // the user is not told to link the account again.
    return nucleo::fallo(error_de_envio(nom, r));
}

Resultado<Token> leer_respuesta_token(Proveedor prov, std::string_view cuerpo, const std::string& anterior) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return j.error();
    // An answer that is valid JSON but no object, such as a list, is not searched and falls into
    // the sentence about the absent token.
    auto acceso = j->is_object() ? j->find("access_token") : j->end();
    if (!j->is_object() || acceso == j->end() || !acceso->is_string())
        return frase(kSinToken, {{"nombre", std::string(nombre(prov))}});
    Token t;
    t.proveedor = prov;
    t.acceso = acceso->get<std::string>();
    auto rt = j->find("refresh_token");
    // Renewals often come without a refresh token, and the earlier one stays in use. On a first
    // link anterior is empty, so the session lasts only as long as its access token.
    t.renovar = rt != j->end() && rt->is_string() ? rt->get<std::string>() : anterior;
    // A clock set before 1970 gives a negative time, which would become enormous as an unsigned
    // number; it counts as 0.
    auto ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    auto ei = j->find("expires_in");
    // Stored as a moment, not a duration, which is what autorizar compares: at 1700000000 a
    // lifetime of 3600 gives 1700003600. A lifetime sent as text or as a negative number falls
    // back to the default.
    t.caduca = ahora + (ei != j->end() && entero_no_negativo(*ei) ? ei->get<std::uint64_t>() : kDuracionSinDato);
    return t;
}

std::string error_de_envio(std::string_view nom, const Resultado<nucleo::http::Respuesta>& r) {
    if (!r) {
        // A cut-short answer reached the provider: that is not a connection failure.
        if (r.error().plantilla == nucleo::http::kIncompleta) return frase(kRespuestaCortada, {{"nombre", std::string(nom)}}).mensaje;
        return frase(kSinConexion, {{"nombre", std::string(nom)}, {"detalle", puente::texto_para_pagina(r.error())}}).mensaje;
    }
    // From here an answer did arrive, so its status and body explain the failure.
    return error_de_estado(nom, r->estado, r->cuerpo);
}

std::string error_de_estado(std::string_view nom, int codigo, std::string_view cuerpo) {
    // Set before the sentence is chosen, so a 401 is marked whatever its body says.
    if (codigo == 401) marcar_no_autorizado();
    static constexpr std::array<std::string_view, 4> kLlenos = {"storageQuotaExceeded", "quotaExceeded",
                                                                 "insufficient_space", "insufficientStorage"};
    // A full account comes with different statuses, for example 403 from Google or 409 from
    // Dropbox, so the body is searched for the known words whatever the status. It is searched as
    // plain text and need not be valid JSON.
    bool lleno = codigo == 507 || std::any_of(kLlenos.begin(), kLlenos.end(), [&](std::string_view t) {
                     return cuerpo.find(t) != std::string_view::npos;
                 });
    if (lleno) return frase(kLleno, {{"nombre", std::string(nom)}}).mensaje;
    return frase(kErrorHttp, {{"nombre", std::string(nom)},
                              {"codigo", std::to_string(codigo)},
                              {"detalle", nucleo::utf8::primeros(cuerpo, kDetalleMaximo)}})
        .mensaje;
}

// Any status outside 200 to 299 becomes an error and the answer itself is lost. A caller that
// accepts another status has to send through nucleo::http::enviar, as revocar does with 400 and
// 401.
Resultado<nucleo::http::Respuesta> enviar(const nucleo::http::Peticion& p, Proveedor prov) {
    auto r = nucleo::http::enviar(p);
    if (r && r->estado >= 200 && r->estado < 300) return r;
    return nucleo::fallo(error_de_envio(nombre(prov), r));
}

// The result has no slash at the start, and none at the end unless n brings one: "" gives
// "Kestrun" and "a/b" gives "Kestrun/a/b".
std::string carpeta_app(std::string_view n) {
    if (n.empty()) return "Kestrun";
    return "Kestrun/" + std::string(n);
}

// Works byte by byte, so "ñ" becomes "%C3%B1". A "/" is encoded too, which is why a whole path has
// to go through ruta_codificada.
std::string codificar_tramo(std::string_view tramo) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : tramo) {
        bool queda = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '(' ||
                     c == ')' || c == '-' || c == '.' || c == '_' || c == '~';
        if (queda) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half of the byte comes first: 0xC3 gives "C" and then "3".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Encodes each part between slashes and puts the slashes back: "fotos/año 1" gives
// "Kestrun/fotos/a%C3%B1o%201". An empty part stays empty, so a double slash is kept.
std::string ruta_codificada(std::string_view n) {
    std::string ruta = carpeta_app(n);
    std::string out;
    std::size_t inicio = 0;
    while (true) {
        auto fin = ruta.find('/', inicio);
        out += codificar_tramo(std::string_view(ruta).substr(inicio, fin == std::string::npos ? fin : fin - inicio));
        if (fin == std::string::npos) break;
        out += '/';
        inicio = fin + 1;
    }
    return out;
}

std::string json_para_cabecera(const Json& valor) {
    std::string texto = nucleo::json::escribir(valor);
    std::string out;
    out.reserve(texto.size());
    auto unidad = [&](unsigned u) { out += fmt::format("\\u{:04x}", u); };
    for (std::size_t i = 0; i < texto.size();) {
        auto c = static_cast<unsigned char>(texto[i]);
        // ASCII is copied unchanged, including the escapes that the JSON writer has already made.
        if (c < 0x80) {
            out += texto[i++];
            continue;
        }
        char32_t cp = nucleo::utf8::siguiente(texto, i);
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            unidad(0xD800 + static_cast<unsigned>(cp >> 10));
            unidad(0xDC00 + static_cast<unsigned>(cp & 0x3FF));
        } else {
            unidad(static_cast<unsigned>(cp));
        }
    }
    return out;
}

}  // namespace nube::proveedores
