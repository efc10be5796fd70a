/*
 * Takes a snapshot of the running server as a plain struct, turns such a struct into JSON, and
 * kicks viewers by address. The snapshot is copied under the server's lock and then the
 * broadcast's, in that order, so it can be used after both are released. Viewer addresses go
 * through leer_ip when listed and when kicked, which gives one spelling to show, compare and erase
 * by.
 */
#include "tvvyr/web/estado_web.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/red.hpp"
#include "tvvyr/web/qr.hpp"
#include "tvvyr/web/servidor.hpp"

namespace tvvyr::web {

namespace {

std::string_view recortar(std::string_view s) {
    auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
    while (!s.empty() && blanco(s.back())) s.remove_suffix(1);
    return s;
}

// The address in its printed form, with its family and bytes for the natural order.
struct Ip {
    int familia = 0;
    std::array<unsigned char, 16> bytes{};
    std::string texto;
};

// Parses strictly and prints back, so different spellings of one address meet: "0:0:0:0:0:0:0:1"
// becomes "::1". Blanks make it fail, so callers trim first where they may occur.
std::optional<Ip> leer_ip(std::string_view t) {
    std::string s(t);
    Ip ip;
    char buf[INET6_ADDRSTRLEN] = {};
    if (::inet_pton(AF_INET, s.c_str(), ip.bytes.data()) == 1) {
        ip.familia = 4;
        ::inet_ntop(AF_INET, ip.bytes.data(), buf, sizeof buf);
    } else if (::inet_pton(AF_INET6, s.c_str(), ip.bytes.data()) == 1) {
        ip.familia = 6;
        ::inet_ntop(AF_INET6, ip.bytes.data(), buf, sizeof buf);
    } else {
        return std::nullopt;
    }
    ip.texto = buf;
    return ip;
}

}  // namespace

EstadoWeb estado(Estado& e) {
    EstadoWeb d;
    std::lock_guard ranura(e.cerrojo_servidor);
    // With no server the caller gets the defaults, `activa` false among them.
    if (!e.servidor) return d;
    const auto& s = *e.servidor;
    auto& c = *s.compartido;
    std::vector<std::string> ips;
    for (auto ip : tvvyr::ips_locales()) ips.push_back(tvvyr::texto_ipv4(ip));
    // The first local address makes the main link and the rest go to `otras`; with none, both
    // links stay empty and an error is set further down.
    if (!ips.empty()) {
        d.direccion = "http://" + ips[0] + ":" + std::to_string(s.puerto);
        d.enlace = d.direccion + "/" + s.opciones.codigo;
        for (std::size_t i = 1; i < ips.size(); ++i)
            d.otras.push_back("http://" + ips[i] + ":" + std::to_string(s.puerto) + "/" + s.opciones.codigo);
    }
    std::lock_guard almacen(c.emision.cerrojo);
    std::vector<Ip> vistos;
    {
        auto g = c.espectadores.bloquear();
        if (!g.envenenado()) {
            const auto ahora = nucleo::reloj::monotono();
            for (const auto& [ip, t] : *g) {
                // The cast drops fractions: a viewer last seen 4.9 s ago counts as 4 and stays,
                // one at 5.0 s is left out.
                if (std::chrono::duration_cast<std::chrono::seconds>(ahora - t).count() > 4) continue;
                if (auto v = leer_ip(ip)) vistos.push_back(std::move(*v));
            }
        }
    }
    std::sort(vistos.begin(), vistos.end(),
              [](const Ip& a, const Ip& b) { return std::tie(a.familia, a.bytes) < std::tie(b.familia, b.bytes); });
    for (auto& v : vistos) d.espectadores.push_back({std::move(v.texto), ""});
    d.viendo = static_cast<std::uint32_t>(d.espectadores.size());
    d.qr = codigo_qr(d.enlace);
    d.codigo = s.opciones.codigo;
    d.calidad = s.opciones.calidad;
    d.puerto = s.puerto;
    // Against the port asked for: with the ports moved, their first one being free is no change.
    d.puerto_cambiado = s.puerto != e.primer_puerto;
    d.sonido = s.opciones.sonido != "pc";
    if (c.archivo) d.archivo = c.nombre_archivo.empty() ? c.archivo->filename().string() : c.nombre_archivo;
    d.lista = c.emision.inicio || c.en_espera.load() || c.archivo;
    // One error is shown, by precedence: the broadcast's own, then the closure over wrong codes,
    // then the lack of a network.
    if (c.emision.error) d.error = idioma::motivo(*c.emision.error);
    if (!d.error && c.cerrada_por_codigos.load())
        d.error = idioma::traducir("Se han probado demasiados códigos que no son: la TV no deja entrar a nadie durante 10 minutos, y después pide un "
                                 "código nuevo. Para no esperar, para y vuelve a empezar.");
    if (!d.error && ips.empty()) d.error = idioma::traducir("El PC no está conectado a la red de casa (ni por cable ni por wifi).");
    d.codificador = c.emision.codificador;
    // Bits per second to megabits: 8,000,000 gives 8.0.
    d.mbps = static_cast<float>(c.bitrate.load()) / 1'000'000.0f;
    d.justa = c.justa.load();
    d.wifi_24 = c.wifi_24.load();
    d.hevc = c.hevc_activo.load();
    d.av1 = c.av1_activo.load();
    d.activa = !c.emision.acabada;
    return d;
}

EstadoWeb nombrar_espectadores(EstadoWeb d) {
    // Viewers are named after the Chromecast being cast to; no cast is made in this build yet.
    return d;
}

Json escribir_estado(const EstadoWeb& d) {
    Json j = Json::object();
    j["activa"] = d.activa;
    j["direccion"] = d.direccion;
    j["codigo"] = d.codigo;
    j["enlace"] = d.enlace;
    j["otras"] = d.otras;
    j["qr"] = d.qr;
    j["viendo"] = d.viendo;
    Json esp = Json::array();
    for (const auto& v : d.espectadores) {
        Json x = Json::object();
        x["ip"] = v.ip;
        x["nombre"] = v.nombre;
        esp.push_back(std::move(x));
    }
    j["espectadores"] = std::move(esp);
    j["puerto"] = d.puerto;
    j["puerto_cambiado"] = d.puerto_cambiado;
    j["lista"] = d.lista;
    // An absent optional is written as null, so the key is there in either case.
    j["error"] = d.error ? Json(*d.error) : Json(nullptr);
    j["codificador"] = d.codificador;
    j["calidad"] = d.calidad;
    j["sonido"] = d.sonido;
    // JSON has no NaN or infinity, so a value that is not finite goes out as null.
    j["mbps"] = std::isfinite(d.mbps) ? Json(static_cast<double>(d.mbps)) : Json(nullptr);
    j["justa"] = d.justa;
    j["wifi_24"] = d.wifi_24;
    j["hevc"] = d.hevc;
    j["av1"] = d.av1;
    j["archivo"] = d.archivo ? Json(*d.archivo) : Json(nullptr);
    return j;
}

void echar_direccion(Estado& e, std::string_view texto) {
    auto ip = leer_ip(recortar(texto));
    if (!ip) return;
    std::lock_guard ranura(e.cerrojo_servidor);
    if (!e.servidor) return;
    auto& c = *e.servidor->compartido;
    // The address is barred before its viewer entry goes. Each guard is a temporary that ends with
    // its statement, so these four locks are not held together. The codec answers kept for the
    // address are forgotten too.
    c.echadas.bloquear()->insert(ip->texto);
    c.espectadores.bloquear()->erase(ip->texto);
    c.soporta_hevc.bloquear()->erase(ip->texto);
    c.soporta_av1.bloquear()->erase(ip->texto);
}

// `dispositivo` is compared as it comes, while `viewer` is trimmed. The cast lock is taken just
// when that first comparison fails.
bool misma_direccion(Estado& e, std::string_view viewer, std::string_view dispositivo) {
    const auto v = recortar(viewer);
    if (v == dispositivo) return true;
    std::lock_guard g(e.cerrojo_cast);
    return e.direccion_cast && *e.direccion_cast == v;
}

}  // namespace tvvyr::web
