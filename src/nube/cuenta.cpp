// Who the connected account is and how much storage it uses, and the area's connection.
#include <charconv>
#include <limits>

#include "nube/nube.hpp"
#include "nucleo/json.hpp"

namespace nube {

namespace {

using supabase::Proveedor;

// Follows the keys one level at a time: {"quota", "used"} on {"quota":{"used":5}} reaches 5, and
// on {"quota":3} gives nullptr. The pointer leads into `j`, so it is valid only while `j` lives. A
// JSON null at the end of the path is found and returned, so callers still check the type.
const Json* miembro(const Json& j, std::initializer_list<const char*> camino) {
    const Json* v = &j;
    for (const char* clave : camino) {
        if (!v->is_object()) return nullptr;
        auto it = v->find(clave);
        if (it == v->end()) return nullptr;
        v = &*it;
    }
    return v;
}

// The first candidate that is a string, taken as it is even when empty.
std::string primer_texto(const Json& j, std::initializer_list<std::initializer_list<const char*>> candidatos) {
    for (auto camino : candidatos)
        if (const Json* v = miembro(j, camino); v && v->is_string()) return v->get<std::string>();
    return {};
}

// A JSON number that is a non-negative integer; anything else counts as 0.
std::uint64_t numero(const Json& j, std::initializer_list<const char*> camino) {
    const Json* v = miembro(j, camino);
    if (!v) return 0;
    // Two tests because the JSON library stores signed and unsigned integers as different kinds. A
    // value such as 1.5 or -1 passes neither and ends as 0.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return 0;
}

// Google gives its quota as decimal text; an optional "+" is accepted, anything else is 0.
std::uint64_t numero_en_texto(const Json& j, std::initializer_list<const char*> camino) {
    const Json* v = miembro(j, camino);
    if (!v || !v->is_string()) return 0;
    std::string_view s = v->get_ref<const std::string&>();
    // std::from_chars does not accept a leading plus, so it is taken off first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Rejects signs, spaces and decimals up front: "-5", "++5" and "1.5" all give 0.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    std::uint64_t n = 0;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // Catches overflow, the one failure digits alone can still cause: 18446744073709551616 is one
    // too many for 64 bits and gives 0.
    if (ec != std::errc() || fin != s.data() + s.size()) return 0;
    return n;
}

// With `con_null` the body is the JSON text null, which Dropbox's calls without arguments accept.
// Any failure, from authorising to parsing, comes back as the error.
Resultado<Json> pedir_json(proveedores::Sesion& s, const std::string& metodo, const std::string& url, bool con_null) {
    auto p = proveedores::cliente();
    p.metodo = metodo;
    p.url = url;
    if (con_null) {
        p.cabeceras.emplace_back("Content-Type", "application/json");
        p.cuerpo = "null";
    }
    if (auto a = proveedores::autorizar(p, s); !a) return a.error();
    auto r = proveedores::enviar(p, s.token.proveedor);
    if (!r) return r.error();
    return nucleo::json::analizar(r->cuerpo);
}

}  // namespace

// Makes no requests, only reads the answers leer_cuenta collected. For OneDrive they are the
// profile and the drive, for Dropbox the account and its space, and for Google one answer holds
// everything and `segunda` is not read. Missing fields leave an empty name or a 0.
Cuenta cuenta_de(supabase::Proveedor prov, const Json& primera, const Json& segunda) {
    Cuenta c;
    switch (prov) {
        case Proveedor::onedrive:
            // The order is the preference. A null "mail" is not a string, so the search moves on
            // to "userPrincipalName".
            c.nombre = primer_texto(primera, {{"mail"}, {"userPrincipalName"}, {"displayName"}});
            c.usado = numero(segunda, {"quota", "used"});
            c.total = numero(segunda, {"quota", "total"});
            break;
        case Proveedor::google:
            c.nombre = primer_texto(primera, {{"user", "emailAddress"}, {"user", "displayName"}});
            // Google sends these amounts as strings, which numero would turn into 0. An account
            // without a "limit" ends with a total of 0.
            c.usado = numero_en_texto(primera, {"storageQuota", "usage"});
            c.total = numero_en_texto(primera, {"storageQuota", "limit"});
            break;
        case Proveedor::dropbox:
            c.nombre = primer_texto(primera, {{"email"}, {"name", "display_name"}});
            c.usado = numero(segunda, {"used"});
            c.total = numero(segunda, {"allocation", "allocated"});
            break;
    }
    return c;
}

Resultado<Cuenta> leer_cuenta(proveedores::Sesion& s) {
    const auto prov = s.token.proveedor;
    const auto base = proveedores::api(prov);
    switch (prov) {
        case Proveedor::onedrive: {
            // $select asks for just the three fields that cuenta_de tries as the name.
            auto yo = pedir_json(s, "GET", base + "/v1.0/me?$select=displayName,mail,userPrincipalName", false);
            if (!yo) return yo.error();
            // Both answers or none: a half-read account is never given back.
            auto unidad = pedir_json(s, "GET", base + "/v1.0/me/drive?$select=quota", false);
            if (!unidad) return unidad.error();
            return cuenta_de(prov, *yo, *unidad);
        }
        case Proveedor::google: {
            auto sobre = pedir_json(s, "GET", base + "/drive/v3/about?fields=user(displayName,emailAddress),storageQuota",
                                    false);
            if (!sobre) return sobre.error();
            return cuenta_de(prov, *sobre, Json());
        }
        case Proveedor::dropbox: {
            // Both Dropbox calls are POSTs even though they only read.
            auto cuenta = pedir_json(s, "POST", base + "/2/users/get_current_account", true);
            if (!cuenta) return cuenta.error();
            auto espacio = pedir_json(s, "POST", base + "/2/users/get_space_usage", true);
            if (!espacio) return espacio.error();
            return cuenta_de(prov, *cuenta, *espacio);
        }
    }
    // Reached only with a value outside the enum. It counts as success with an empty account.
    return Cuenta{};
}

// con_sesion supplies the session of the chosen slot, and leer_cuenta's error passes through it.
Resultado<Cuenta> Nube::cuenta(Ranura r) {
    return con_sesion(*estado_, r, [](proveedores::Sesion& s) { return leer_cuenta(s); });
}

}  // namespace nube
