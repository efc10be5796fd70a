// Token protection and the records of the cloud state that carry tokens.
#include <array>
#include <mutex>

#include "nucleo/campos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/hex.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/proteccion.hpp"
#include "supabase/supabase.hpp"
#include "supabase/supabase_interno.hpp"

namespace supabase {

namespace {

struct Sesion {
    std::mutex m;
    std::array<std::optional<Token>, 2> tokens;  // tokens that could not be protected, by field
    std::optional<std::string> fallo_cifrado;
};
Sesion& sesion() {
    // One per application: it lives in the context of the work that asks (nucleo/contexto.hpp);
    // the tokens are sealed and opened inside the serialisation of nube.json and of the
    // streaming accounts, which carries no application state.
    struct PiezaSesion : Sesion {};
    return nucleo::contexto().pieza<PiezaSesion>();
}

std::size_t indice(CampoToken c) { return c == CampoToken::principal ? 0 : 1; }

}  // namespace

Resultado<std::string> proteger(std::string_view texto) {
    auto blob = plataforma::proteccion()->proteger(texto);
    if (!blob) return blob.error();
    return nucleo::a_hex(*blob);
}

std::optional<std::string> desproteger(std::string_view protegido) {
    // An odd last character is ignored.
    auto bytes = nucleo::de_hex(protegido.substr(0, protegido.size() - protegido.size() % 2));
    if (!bytes) return std::nullopt;
    auto texto = plataforma::proteccion()->desproteger(*bytes);
    if (!texto || !nucleo::utf8::es_valido(*texto)) return std::nullopt;
    return texto;
}

void to_json(Json& j, const Proveedor& p) {
    switch (p) {
        case Proveedor::google: j = "google"; return;
        case Proveedor::onedrive: j = "onedrive"; return;
        case Proveedor::dropbox: j = "dropbox"; return;
    }
}

void from_json(const Json& j, Proveedor& p) {
    if (!j.is_string()) throw nucleo::json::ErrorJson("proveedor: no es un texto");
    const auto& s = j.get_ref<const std::string&>();
    if (s == "google") p = Proveedor::google;
    else if (s == "onedrive") p = Proveedor::onedrive;
    else if (s == "dropbox") p = Proveedor::dropbox;
    else throw nucleo::json::ErrorJson("proveedor desconocido: " + s);
}

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposToken{
    campo<&Token::proveedor>("proveedor", requerido),
    campo<&Token::acceso>("acceso", requerido),
    campo<&Token::renovar>("renovar", requerido),
    campo<&Token::caduca>("caduca", requerido),
};

constexpr std::array kCamposCuenta{
    campo<&Cuenta::nombre>("nombre", requerido),
    campo<&Cuenta::usado>("usado", requerido),
    campo<&Cuenta::total>("total", requerido),
};

constexpr std::array kCamposPendiente{
    campo<&Pendiente::juego_id>("juego_id", requerido),
    campo<&Pendiente::carpeta>("carpeta", requerido),
    campo<&Pendiente::archivo>("archivo", requerido),
};

}  // namespace

void to_json(Json& j, const Token& t) { nucleo::json::escribir_campos(j, t, kCamposToken); }
void from_json(const Json& j, Token& t) { nucleo::json::leer_campos(j, t, kCamposToken); }
void to_json(Json& j, const Cuenta& c) { nucleo::json::escribir_campos(j, c, kCamposCuenta); }
void from_json(const Json& j, Cuenta& c) { nucleo::json::leer_campos(j, c, kCamposCuenta); }
void to_json(Json& j, const Pendiente& p) { nucleo::json::escribir_campos(j, p, kCamposPendiente); }
void from_json(const Json& j, Pendiente& p) { nucleo::json::leer_campos(j, p, kCamposPendiente); }

Json guardar_tokens(const std::optional<Token>& token, CampoToken campo) {
    auto& s = sesion();
    if (!token) {
        std::lock_guard g(s.m);
        s.tokens[indice(campo)].reset();
        return nullptr;
    }
    Json claro = *token;
    auto protegido = proteger(nucleo::json::escribir(claro));
    std::lock_guard g(s.m);
    if (protegido) {
        s.tokens[indice(campo)].reset();
        return *protegido;
    }
    // A secret is never written in clear: it lives for this run only and the account signs
    // in again at the next start.
    if (!s.fallo_cifrado) s.fallo_cifrado = protegido.mensaje();
    s.tokens[indice(campo)] = token;
    return nullptr;
}

std::optional<Token> leer_tokens(const Json& valor, CampoToken campo) {
    if (valor.is_string()) {
        auto texto = desproteger(valor.get_ref<const std::string&>());
        if (!texto) return std::nullopt;
        auto t = nucleo::json::registro_de_texto<Token>(*texto);
        if (!t) return std::nullopt;
        return *t;
    }
    if (valor.is_object()) {
        // Files of older versions may hold a token in clear; the next write protects it.
        auto t = nucleo::json::a_registro<Token>(valor);
        if (!t) return std::nullopt;
        return *t;
    }
    if (valor.is_null()) {
        auto& s = sesion();
        std::lock_guard g(s.m);
        return s.tokens[indice(campo)];
    }
    return std::nullopt;
}

bool token_solo_en_sesion(CampoToken campo) {
    auto& s = sesion();
    std::lock_guard g(s.m);
    return s.tokens[indice(campo)].has_value();
}

std::optional<std::string> tomar_fallo_cifrado() {
    auto& s = sesion();
    std::lock_guard g(s.m);
    return std::exchange(s.fallo_cifrado, std::nullopt);
}

}  // namespace supabase
