/*
 * Builds the fixed context the shell starts from and holds the version and icon helpers it needs.
 * generar_contexto fills in identity, page policy, updater settings and package data, parses the
 * version with VersionSemantica::analizar and wraps the asset table in Recursos. ajustes_plugins
 * turns the updater part into JSON. Version parsing and ordering share the same dot splitter and
 * digit test, and the ordering relies on rules that the parser enforces. icono_de_mapas stands
 * apart and converts bitmap pixels without using the context.
 */
#include "app/configuracion_shell.hpp"

#include <charconv>
#include <tuple>

#include "nucleo/json.hpp"

namespace app {

namespace {

// Our own updater key (minisign public-key file, Base64). Public by nature; replacing it needs a
// new build, like every other value here.
constexpr const char* kClaveActualizador =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgM0RFMkJFN0VGN0UxNDhCQwpSV1M4U09IM2ZyN2lQWnN5TCsx"
    "Qi9BeUdKVzBmZmlCOFREN0lQbU1VTmtyOENoVWpnT1VsQ2JMKwo=";

// Accepts "0" and "10" but not "01". from_chars stops at the first non-digit, so the end pointer
// is checked to refuse "1x"; a number beyond 64 bits comes back as an error and is refused too.
std::optional<std::uint64_t> numero(std::string_view t) {
    if (t.empty() || (t.size() > 1 && t[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc{} || p != t.data() + t.size()) return std::nullopt;
    return v;
}

bool es_numerico(std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and an empty text gives one empty piece;
// the callers use that to refuse such input. The views point into the argument, which must outlive
// them.
std::vector<std::string_view> partes(std::string_view t) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    for (;;) {
        auto p = t.find('.', i);
        r.push_back(t.substr(i, p == std::string_view::npos ? std::string_view::npos : p - i));
        if (p == std::string_view::npos) break;
        i = p + 1;
    }
    return r;
}

// The flag separates the two uses: a pre-release such as "beta.08" is refused for its leading
// zero, while build data such as "001" may keep it.
bool identificadores_validos(std::string_view t, bool numericos_sin_ceros) {
    for (auto p : partes(t)) {
        if (p.empty()) return false;
        if (p.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-") !=
            std::string_view::npos)
            return false;
        if (numericos_sin_ceros && es_numerico(p) && p.size() > 1 && p[0] == '0') return false;
    }
    return true;
}

}  // namespace

std::optional<VersionSemantica> VersionSemantica::analizar(std::string_view t) {
    VersionSemantica v;
    // Build data is cut off before the hyphen is looked for, because it may contain hyphens
    // itself: "1.2.3+a-b" has no pre-release. A separator with nothing after it is refused, as its
    // single piece is empty.
    if (auto mas = t.find('+'); mas != std::string_view::npos) {
        v.compilacion = std::string(t.substr(mas + 1));
        if (!identificadores_validos(v.compilacion, false)) return std::nullopt;
        t = t.substr(0, mas);
    }
    if (auto guion = t.find('-'); guion != std::string_view::npos) {
        v.previa = std::string(t.substr(guion + 1));
        if (!identificadores_validos(v.previa, true)) return std::nullopt;
        t = t.substr(0, guion);
    }
    auto p = partes(t);
    if (p.size() != 3) return std::nullopt;
    auto a = numero(p[0]), b = numero(p[1]), c = numero(p[2]);
    if (!a || !b || !c) return std::nullopt;
    v.mayor = *a;
    v.menor = *b;
    v.parche = *c;
    return v;
}

std::string VersionSemantica::texto() const {
    std::string r = std::to_string(mayor) + "." + std::to_string(menor) + "." + std::to_string(parche);
    if (!previa.empty()) r += "-" + previa;
    if (!compilacion.empty()) r += "+" + compilacion;
    return r;
}

std::strong_ordering VersionSemantica::operator<=>(const VersionSemantica& o) const {
    if (auto c = std::tie(mayor, menor, parche) <=> std::tie(o.mayor, o.menor, o.parche); c != 0) return c;
    // At least one side is a release here. false orders below true, so the side with a pre-release
    // is the lower one, and two releases are equal even when their build data differs.
    if (previa.empty() || o.previa.empty()) return previa.empty() <=> o.previa.empty();
    auto a = partes(previa), b = partes(o.previa);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool na = es_numerico(a[i]), nb = es_numerico(b[i]);
        if (na && nb) {
            // Numeric identifiers compare by value; compare by length first to avoid overflow.
            if (auto c = a[i].size() <=> b[i].size(); c != 0) return c;
            if (auto c = a[i].compare(b[i]) <=> 0; c != 0) return c;
        } else if (na != nb) {
            // A numeric identifier orders below one with letters, so "1.0.0-1" comes before
            // "1.0.0-beta".
            return na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = a[i].compare(b[i]) <=> 0; c != 0) {
            return c;
        }
    }
    // Everything shared is equal, so the one with fewer identifiers is lower: "beta" comes before
    // "beta.1".
    return a.size() <=> b.size();
}

Json ajustes_plugins(const ConfiguracionShell& c) {
    Json updater = Json::object();
    updater["endpoints"] = c.actualizador.endpoints;
    updater["pubkey"] = c.actualizador.pubkey;
    updater["requireSignedVersion"] = c.actualizador.require_signed_version;
    updater["windows"] = Json{{"installMode", c.actualizador.modo_instalacion}};
    return Json{{"updater", std::move(updater)}};
}

ContextoShell generar_contexto(const TablaRecursos& tabla) {
    ContextoShell ctx;
    auto& c = ctx.configuracion;
    c.producto = kProducto;
    c.version = kVersion;
    c.identificador = kIdentificadorApp;
    c.url_desarrollo = "http://localhost:1420/";
    c.carpeta_front = "../dist";
    c.iconos = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
    // A new host or scheme the pages load from has to be added under its own directive, because a
    // directive listed here replaces default-src for its kind of resource instead of adding to it.
    c.politica = {
        {"base-uri", "'self'"},
        {"connect-src", "'self' ipc: http://ipc.localhost"},
        {"default-src", "'self'"},
        {"font-src", "'self' data:"},
        {"form-action", "'none'"},
        {"frame-src", "'none'"},
        {"img-src",
         "'self' data: blob: https: http://steamcache.localhost steamcache: http://imagenes.localhost imagenes:"},
        {"media-src", "'self' data: blob: http://clips.localhost clips:"},
        {"object-src", "'none'"},
        {"script-src", "'self'"},
        {"style-src", "'self' 'unsafe-inline'"},
    };
    c.actualizador.endpoints = {
        "https://vornelle.app/descargas/latest.json",
        "https://github.com/vornelle/kestrun/releases/latest/download/latest.json",
    };
    c.actualizador.pubkey = kClaveActualizador;

    ctx.paquete.nombre = kProducto;
    // The result is dereferenced without a test, so kVersion must be a full three-number version
    // that analizar accepts.
    ctx.paquete.version = *VersionSemantica::analizar(kVersion);
    ctx.paquete.descripcion = "Vornelle Kestrun: launcher para todas tus tiendas de juegos, con Savevyr integrado";
    ctx.paquete.nombre_paquete = "vornelle-kestrun";
    ctx.paquete.autores = "vornelle";

    // This host has no icon resource in the executable: the window keeps the system's default.
    ctx.icono = std::nullopt;
    ctx.recursos = std::make_unique<Recursos>(tabla);
    return ctx;
}

int lado_icono(int metrica) { return metrica > 0 ? metrica : 32; }

std::optional<IconoRgba> icono_de_mapas(std::uint32_t ancho, std::uint32_t alto, std::vector<std::uint8_t> color,
                                        const std::vector<std::uint8_t>* mascara) {
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0.
    const std::size_t n = std::size_t(ancho) * alto;
    if (n == 0 || color.size() < n * 4) return std::nullopt;
    color.resize(n * 4);
    bool sin_alfa = true;
    // Stops at the first pixel with alpha; from then on the colour buffer's own alpha is kept and
    // the mask is not looked at.
    for (std::size_t i = 0; i < n && sin_alfa; ++i) sin_alfa = color[i * 4 + 3] == 0;
    if (sin_alfa) {
        if (!mascara) return std::nullopt;
        // A mask shorter than the image covers only its first pixels. The rest keep alpha 0 and
        // stay transparent.
        std::size_t m = std::min(n, mascara->size() / 4);
        for (std::size_t i = 0; i < m; ++i) color[i * 4 + 3] = (*mascara)[i * 4] == 0 ? 255 : 0;
    }
    // Swaps the first and third bytes of each pixel, so B G R A (10, 20, 30, 255) becomes R G B A
    // (30, 20, 10, 255).
    for (std::size_t i = 0; i < n; ++i) std::swap(color[i * 4], color[i * 4 + 2]);
    return IconoRgba{ancho, alto, std::move(color)};
}

}  // namespace app
