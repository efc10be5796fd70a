// chat.json and the pure rules of the chat windows (placement, reconnection order, the address
// filters of the service pages).
#include <algorithm>
#include <cctype>
#include <cmath>

#include "replay/directo/chats.hpp"
#include "nucleo/json.hpp"
#include "supabase/supabase.hpp"

namespace chats {

namespace {

std::string minusculas(std::string_view t) {
    std::string r(t);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// The scheme (lower case) and the host (lower case, without user and port) of an address;
// nothing when the text has no scheme.
struct Partes {
    std::string esquema;
    std::string host;
    std::string autoridad;  // the host with its port as written, lower case, without user
    bool con_autoridad = false;
};

std::optional<Partes> partes(std::string_view url) {
    auto dos_puntos = url.find(':');
    if (dos_puntos == std::string_view::npos || dos_puntos == 0) return std::nullopt;
    Partes p;
    p.esquema = minusculas(url.substr(0, dos_puntos));
    for (std::size_t i = 0; i < p.esquema.size(); ++i) {
        char c = p.esquema[i];
        bool vale = std::isalpha(static_cast<unsigned char>(c)) ||
                    (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!vale) return std::nullopt;
    }
    std::string_view resto = url.substr(dos_puntos + 1);
    if (resto.substr(0, 2) != "//") return p;
    p.con_autoridad = true;
    resto.remove_prefix(2);
    std::string_view autoridad = resto.substr(0, resto.find_first_of("/?#\\"));
    if (auto arroba = autoridad.rfind('@'); arroba != std::string_view::npos) autoridad.remove_prefix(arroba + 1);
    p.autoridad = minusculas(autoridad);
    if (!autoridad.empty() && autoridad.front() == '[') {
        auto cierre = autoridad.find(']');
        autoridad = cierre == std::string_view::npos ? autoridad : autoridad.substr(0, cierre + 1);
    } else if (auto puerto = autoridad.find(':'); puerto != std::string_view::npos) {
        autoridad = autoridad.substr(0, puerto);
    }
    p.host = minusculas(autoridad);
    while (!p.host.empty() && p.host.back() == '.') p.host.pop_back();  // "localhost." is localhost
    return p;
}

// This machine, however the address writes it: names, the loopback block, the unspecified address.
bool host_local(const std::string& h) {
    if (h == "localhost" || h.ends_with(".localhost")) return true;
    if (h.starts_with("127.") || h == "0.0.0.0" || h == "0") return true;
    if (!h.empty() && h.front() == '[') {
        std::string dentro = h.substr(1, h.size() - 2);
        std::string sin_ceros;
        for (char c : dentro)
            if (c != '0' && c != ':') sin_ceros += c;
        // ::1, ::, 0:0:…:1 and the mapped IPv4 loopback
        if (sin_ceros.empty() || sin_ceros == "1" || dentro.find("ffff:127.") != std::string::npos ||
            dentro.find("ffff:7f") != std::string::npos)
            return true;
    }
    return false;
}

Json silenciados_json(const std::vector<std::string>& s) {
    Json a = Json::array();
    for (const auto& x : s) a.push_back(x);
    return a;
}

Json opcional(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }

}  // namespace

bool servicio_conocido(std::string_view id) {
    return std::any_of(std::begin(kServicios), std::end(kServicios), [&](const char* s) { return id == s; });
}

Json a_archivo(const AjustesChat& a) {
    Json j = Json::object();
    j["silenciados"] = silenciados_json(a.silenciados);
    j["teamspeak"] = a.teamspeak;
    j["mantener_al_cerrar"] = a.mantener_al_cerrar;
    j["abrir_al_iniciar"] = a.abrir_al_iniciar;
    j["acoplado"] = a.acoplado;
    Json clave = nullptr;
    if (a.ts_clave) {
        // Sealed or not written at all: the user gives the key again.
        if (auto sellada = supabase::proteger(*a.ts_clave)) clave = *sellada;
    }
    j["ts_clave"] = clave;
    j["ultimo_servicio"] = opcional(a.ultimo_servicio);
    return j;
}

Resultado<AjustesChat> de_archivo(const Json& j) {
    AjustesChat a;
    try {
        nucleo::json::Lector l(j);
        std::optional<std::string> sellada;
        l("silenciados", a.silenciados)("teamspeak", a.teamspeak)("mantener_al_cerrar", a.mantener_al_cerrar)(
            "abrir_al_iniciar", a.abrir_al_iniciar)("acoplado", a.acoplado)("ts_clave", sellada)("ultimo_servicio",
                                                                                                a.ultimo_servicio)
            .fin();
        if (sellada) a.ts_clave = supabase::desproteger(*sellada);
    } catch (const std::exception& e) {
        return nucleo::fallo(e.what());
    }
    return a;
}

std::string serializar_ajustes_chat(const AjustesChat& a) {
    Json j = Json::object();
    j["silenciados"] = silenciados_json(a.silenciados);
    j["teamspeak"] = a.teamspeak;
    j["mantener_al_cerrar"] = a.mantener_al_cerrar;
    j["abrir_al_iniciar"] = a.abrir_al_iniciar;
    j["acoplado"] = a.acoplado;
    j["ts_clave"] = a.ts_clave.has_value();
    j["ultimo_servicio"] = opcional(a.ultimo_servicio);
    return nucleo::json::escribir(j);
}

Zona zona_barra(const Zona& p) { return {p.x, p.y, std::max(1.0, p.ancho), 46}; }

Zona zona_servicio(const Zona& p, double m) {
    return {p.x + m, p.y + 46, std::max(1.0, p.ancho - 2 * m), std::max(1.0, p.alto - 46 - m)};
}

double ancho_minimo_principal(std::optional<double> ancho_zona_util) {
    if (!ancho_zona_util) return 1124;
    return std::min(1124.0, *ancho_zona_util - 20);
}

std::vector<std::string> orden_reconexion(const std::vector<std::string>& servicios, const std::string& activo) {
    std::vector<std::string> r;
    for (const auto& s : servicios)
        if (s != activo) r.push_back(s);
    for (const auto& s : servicios)
        if (s == activo) r.push_back(s);
    return r;
}

bool navegacion_permitida(std::string_view url) {
    // The blank page a view shows while its service's data is cleared.
    if (url == "about:blank") return true;
    auto p = partes(url);
    if (!p) return true;  // a relative address stays on the page's own site
    for (const char* e : {"file", "ipc", "asset", "kestrun"})
        if (p->esquema == e) return false;
    return !host_local(p->host);
}

std::string origen_de(std::string_view url) {
    auto p = partes(url);
    if (!p || !p->con_autoridad || p->host.empty()) return {};
    return p->esquema + "://" + p->autoridad;
}

bool enlace_permitido(std::string_view url) {
    // The address goes to another program as one argument: nothing that could be read as more.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
        return false;
    auto p = partes(url);
    return p && (p->esquema == "http" || p->esquema == "https") && p->con_autoridad && !p->host.empty();
}

}  // namespace chats
