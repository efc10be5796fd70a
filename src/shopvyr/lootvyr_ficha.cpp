/*
 * Brings one entry's card up to date in its own folder. paso_ficha reads the stored card, puts the
 * fresh copy of the entry in it, settles the Steam app id, fills in description and requirements,
 * and last fetches the two images through bajar_imagen. That function walks redirects itself, so
 * that destino_admitido can judge a hop to another site before it is asked. A card left open by a
 * missing answer is written all the same, and the next call takes it up again, passing over images
 * already on disk.
 */
#include "shopvyr/lootvyr_ficha.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "biblioteca/imagenes.hpp"
#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "fichas/imagenes.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/texto.hpp"
#include "tiendas/estado.hpp"

namespace lootvyr {

namespace {

// Limits one request, both its connection and its whole length. It starts anew at each redirect,
// so a chain of five requests may take up to 100 s.
constexpr std::chrono::seconds kTiempoImagen{20};
// Counts requests, not hops: salto starts at 0, so a fifth answer (salto 4) that is again a
// redirect fails, and at most four redirects are followed.
constexpr int kSaltosMaximos = 5;

// Keeps a body up to the cap; one byte more and the transfer stops with the body refused.
struct Tope final : nucleo::http::Receptor {
    std::string datos;
    // Lets the caller tell a body refused for its size from a lost connection: the first rules out
    // one address, the second ends the image work of the entry.
    bool excedido = false;
    bool recibir(std::string_view d) override {
        // Tested before the append, so datos never grows past the cap; a body of exactly
        // kMaxImagen bytes still passes.
        if (datos.size() + d.size() > kMaxImagen) {
            excedido = true;
            return false;
        }
        datos.append(d);
        return true;
    }
};

bool v4_reservada(std::uint32_t a) {  // host order
    auto en = [a](std::uint32_t red, int bits) { return (a >> (32 - bits)) == (red >> (32 - bits)); };
    return en(0x00000000, 8) || en(0x0a000000, 8) || en(0x7f000000, 8) || en(0xa9fe0000, 16) || en(0xac100000, 12) ||
           en(0xc0a80000, 16) || en(0x64400000, 10) || a == 0xffffffffu;
}

// The host of "https://host[:port]/..."; nothing for anything else (user names included).
std::optional<std::string> host_https(std::string_view url) {
    if (!url.starts_with("https://")) return std::nullopt;
    auto resto = url.substr(8);
    auto fin = resto.find_first_of("/?#");
    auto autoridad = resto.substr(0, fin);
    if (autoridad.empty() || autoridad.find('@') != std::string_view::npos) return std::nullopt;
    // An IPv6 literal has colons of its own, so it is taken out before the port is cut off. The
    // brackets go because inet_pton wants the bare address: "[::1]:8443" gives "::1".
    if (autoridad.front() == '[') {
        auto cierre = autoridad.find(']');
        if (cierre == std::string_view::npos) return std::nullopt;
        return std::string(autoridad.substr(1, cierre - 1));
    }
    auto h = autoridad.substr(0, autoridad.find(':'));
    if (h.empty()) return std::nullopt;
    return std::string(h);
}

// The next address of a redirect, made absolute against the current one; nothing when it is not
// an https address or a path of the same site.
std::optional<std::string> siguiente(std::string_view actual, std::string_view destino) {
    destino = nucleo::texto::recortar(destino);
    if (destino.starts_with("https://")) return std::string(destino);
    // A "//host/path" reference names another host rather than a path, so it must not be glued to
    // the current site.
    if (destino.starts_with('/') && !destino.starts_with("//")) {
        auto inicio = actual.find('/', 8);
        return std::string(actual.substr(0, inicio)) + std::string(destino);
    }
    return std::nullopt;
}

std::string extension(std::string_view tipo) {
    if (tipo == "image/webp") return "webp";
    if (tipo == "image/avif") return "avif";
    if (tipo == "image/png") return "png";
    if (tipo == "image/gif") return "gif";
    return "jpg";
}

bool guardada(const fs::path& carpeta, const char* nombre) { return imagenes::buscar_imagen_guardada(carpeta, nombre).has_value(); }

}  // namespace

bool destino_admitido(std::string_view url) {
    auto h = host_https(url);
    if (!h) return false;
    // Case and trailing dots do not change which host is meant, so "LOCALHOST." has to become
    // "localhost" before the comparisons below.
    auto host = nucleo::texto::minusculas_ascii(*h);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty() || host == "localhost" || host.ends_with(".localhost")) return false;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        // The mask drops the lowest bit of the first byte, so 0xfc and 0xfd both match: fd12::1 is
        // refused as a unique local address.
        if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6) ||
            IN6_IS_ADDR_SITELOCAL(&v6) || (v6.s6_addr[0] & 0xfe) == 0xfc)
            return false;
        if (IN6_IS_ADDR_V4MAPPED(&v6) || IN6_IS_ADDR_V4COMPAT(&v6)) {
            std::uint32_t a = 0;
            std::memcpy(&a, v6.s6_addr + 12, 4);
            return !v4_reservada(ntohl(a));
        }
        return true;
    }
    // inet_aton takes every form a client reads as an IPv4 address ("127.1", "0x7f000001", "2130706433").
    in_addr v4{};
    if (inet_aton(host.c_str(), &v4) != 0) return !v4_reservada(ntohl(v4.s_addr));
    return true;
}

Imagen bajar_imagen(std::string_view url, const Trabajo& t, const fs::path& carpeta, const std::string& autoridades) {
    std::string actual(url);
    for (int salto = 0;; ++salto) {
        // A plain http address is never asked for: its answer could be anyone's.
        if (!actual.starts_with("https://")) return Imagen::fallida;
        // Made anew for each request, so that the body of a redirect answer does not end up in
        // front of the image bytes.
        Tope tope;
        nucleo::http::Peticion p;
        p.url = actual;
        p.tiempo_conexion = kTiempoImagen;
        p.tiempo_total = kTiempoImagen;
        // Hands each redirect answer back to this loop; if the client followed it, the new address
        // would be asked before the check below.
        p.redirecciones = 0;
        p.receptor = &tope;
        p.tamano_maximo = kMaxImagen;
        p.autoridades = autoridades;
        auto r = nucleo::http::enviar(p);
        // Size is looked at first: a transfer stopped for it can also come back as an error, which
        // the next test would take for a missing network.
        if (tope.excedido || (!r && nucleo::http::es_demasiado_grande(r.error()))) return Imagen::fallida;
        if (!r) return Imagen::sin_red;
        if (r->estado >= 300 && r->estado < 400) {
            auto l = r->cabeceras.find("location");
            if (l == r->cabeceras.end() || salto + 1 >= kSaltosMaximos) return Imagen::fallida;
            auto s = siguiente(actual, l->second);
            // Another path of the same site reaches nothing new; another site must be a public one.
            if (!s || (host_https(*s) != host_https(actual) && !destino_admitido(*s))) return Imagen::fallida;
            actual = std::move(*s);
            continue;
        }
        if (r->estado < 200 || r->estado >= 300) return Imagen::fallida;
        // Judged by the bytes received, not by a header, so an error page sent with status 200
        // ends here.
        if (!imagenes::tipo_imagen(tope.datos)) return Imagen::fallida;
        // The stated size is checked before anything is decoded or any pixel buffer is made.
        auto reducida = imagenes::reducir_imagen_ajena(tope.datos, t.ancho, t.alto);
        if (!reducida) return Imagen::fallida;
        // Read again from the scaled bytes, whose format may differ from the input's: the
        // extension has to match what is written.
        auto tipo = imagenes::tipo_imagen(*reducida);
        if (!tipo) return Imagen::fallida;
        std::error_code ec;
        fs::create_directories(carpeta, ec);
        if (!nucleo::escribir_atomico(carpeta / fmt::format("{}.{}", t.nombre, extension(*tipo)), *reducida))
            return Imagen::fallida;
        return Imagen::guardada;
    }
}

AppId appid_inicial(const Ficha& f) {
    if (f.appid) return {f.appid, false};
    // buscar is false whatever appid_de_id returns, so an entry with a "steam:" id is not looked
    // up by name.
    if (f.oferta.id.starts_with("steam:")) return {appid_de_id(f.oferta.id), false};
    return {std::nullopt, true};
}

bool paso_ficha(const Oferta& o, const fs::path& gratis, Servicios& s) {
    const auto carpeta = gratis / carpeta_oferta(o);
    Ficha f = leer_ficha(carpeta).value_or(Ficha{});
    // Renewed before the first return, so each way out writes the current entry.
    f.oferta = o;
    // Taken now because f.completa may change below, while the result tells how the card stood at
    // the start.
    const bool incompleta = !f.completa;
    auto escribir = [&] { (void)escribir_ficha(carpeta, f); };
    if (f.completa) {
        escribir();
        return incompleta;
    }
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    auto datos = nucleo::carpeta_datos();
    if (!datos) {
        escribir();
        return incompleta;
    }

    // Cleared only when the Steam requirements cannot be had or an image request gets no answer. A
    // missing app id or an address without an image does not keep the card open.
    bool completa = true;
    auto [appid, buscar] = appid_inicial(f);
    if (!appid && buscar) {
        auto cache = portadas::leer_cache(s.fichas, *datos);
        auto por_nombre = [&](std::string_view nombre) -> std::optional<std::uint64_t> {
            auto b = portadas::buscar_portada(s.fichas, cache, nombre);
            if (b.tipo != portadas::Hallazgo::encontrado) return std::nullopt;
            return b.appid;
        };
        appid = por_nombre(o.nombre);
        if (!appid)
            if (auto t = busqueda_epic(o.id)) appid = por_nombre(*t);
    }
    // Kept in the card, so the next call gets it from appid_inicial without a search by name.
    f.appid = appid;

    if (appid) {
        // In English the card's own answer holds the requirements too: one request, not two.
        std::optional<std::string> en_ingles;
        if (auto d = fichas::ficha_steam(s.fichas, *datos / "fichas.json", std::to_string(*appid), {}, &en_ingles)) {
            f.descripcion = d->descripcion;
            f.generos = d->generos;
            f.desarrolladores = d->desarrolladores;
        }
        std::optional<requisitos::RequisitosSteam> leidos;
        if (en_ingles) leidos = requisitos::leer_respuesta_steam(*en_ingles, *appid);
        // The wrapping gives both branches one type. requisitos_steam makes its own request only
        // when the card's answer was not in English or held nothing readable.
        if (auto r = leidos ? nucleo::Resultado<requisitos::RequisitosSteam>(std::move(*leidos)) : requisitos::requisitos_steam(*appid)) {
            f.minimo = r->minimo;
            f.recomendado = r->recomendado;
        } else {
            completa = false;
        }
    }

    // Reached also when Steam answered but listed no requirements. The id without its "epic:"
    // prefix is tried first, then the name, and the first hit ends the search.
    if (!f.minimo && !f.recomendado && o.tienda == "Epic Games") {
        std::vector<std::string> intentos;
        if (o.id.starts_with("epic:")) intentos.push_back(o.id.substr(5));
        intentos.push_back(o.nombre);
        for (const auto& t : intentos) {
            auto r = requisitos::requisitos_epic(t, portadas::quitar_edicion(t));
            if (r.minimo || r.recomendado) {
                f.minimo = r.minimo;
                f.recomendado = r.recomendado;
                break;
            }
        }
    }

    // Images: the Steam pair only when one of the two is still missing; app ids past 32 bits name
    // no Steam app.
    std::optional<portadas::Par> steam;
    if (appid && *appid <= UINT32_MAX && !(guardada(carpeta, kPortada.nombre) && guardada(carpeta, kFondo.nombre)))
        steam = portadas::portada_steam(s.tiendas, static_cast<std::uint32_t>(*appid));
    bool sin_red = false;
    for (const Trabajo* t : {&kPortada, &kFondo}) {
        if (sin_red || guardada(carpeta, t->nombre)) continue;
        std::vector<std::string> candidatos;
        if (steam) {
            // The job is told by its address, which works because the loop runs over these two
            // constants themselves.
            const auto& u = t == &kPortada ? steam->first : steam->second;
            if (!u.empty()) candidatos.push_back(u);
        }
        // The entry's own picture comes last and serves either job, so a background may be made
        // from it when Steam has none.
        if (o.portada) candidatos.push_back(*o.portada);
        for (const auto& c : candidatos) {
            auto r = bajar_imagen(c, *t, carpeta, s.autoridades);
            if (r == Imagen::guardada) break;
            if (r == Imagen::sin_red) {
                sin_red = true;
                completa = false;
                break;
            }
        }
    }

    if (completa) f.completa = true;
    escribir();
    return incompleta;
}

}  // namespace lootvyr
