/*
 * Reads requirement sets from the Epic store by game name and from the GOG store by product id.
 * Both paths send blocking requests through pedir, pick the Windows part of the JSON answer and
 * rewrite its items as "label: value" lines with the same four labels, so that
 * leer_requisitos_html does the reading for both. The outcome tells the caller whether sets were
 * found, none were readable, or the question should be asked again later.
 */
#include <fmt/core.h>

#include <chrono>
#include <set>

#include "fichas/requisitos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"

namespace requisitos {

namespace {

using namespace std::chrono_literals;

constexpr auto kTiempoTienda = 10s;
constexpr std::size_t kRespuestaTienda = 8u << 20;
constexpr const char* kEpic = "https://store-content.ak.epicgames.com";
constexpr const char* kGog = "https://api.gog.com";

// A variable that is set and not empty replaces the default. Trailing slashes are cut because the
// callers add a path that starts with one; a base ending in "/" would otherwise give "//v2/games".
std::string base(const char* variable, const char* defecto) {
    std::string b = defecto;
    if (auto v = plataforma::entorno()->variable(variable); v && !v->empty()) b = *v;
    while (!b.empty() && b.back() == '/') b.pop_back();
    return b;
}

nucleo::Resultado<nucleo::http::Respuesta> pedir(std::string url, std::stop_token parada) {
    nucleo::http::Peticion p;
    p.url = std::move(url);
    p.tiempo_conexion = kTiempoTienda;
    p.tiempo_total = kTiempoTienda;
    p.tamano_maximo = kRespuestaTienda;
    p.parada = parada;
    return nucleo::http::enviar(p);
}

std::string unir(const std::vector<std::string>& lineas) {
    std::string r;
    for (const auto& l : lineas) {
        if (!r.empty()) r += "<br>";
        r += l;
    }
    return r;
}

std::optional<Req> req_de_lineas(const std::vector<std::string>& lineas) {
    if (lineas.empty()) return std::nullopt;
    return leer_requisitos_html(unir(lineas));
}

const std::string* texto_en(const Json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    if (it == o.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

// Expects a trimmed lower-case title. The order of the tests matters: "video memory" also contains
// "video" and "memory", so it must be tried before both. "ram" is compared whole, since it is also
// part of words such as "program".
std::optional<std::string> etiqueta_epic(const std::string& t) {
    auto tiene = [&](std::string_view s) { return t.find(s) != std::string::npos; };
    if (tiene("video memory") || t == "vram") return "Video Memory";
    if (tiene("graphic") || tiene("video") || tiene("gpu")) return "Graphics";
    if (tiene("processor") || tiene("cpu")) return "Processor";
    if (tiene("memory") || t == "ram") return "Memory";
    return std::nullopt;
}

}  // namespace

// The "&" is spelled out first, because the loop below would turn it into a dash: "Salt & Sea"
// becomes "salt and sea", then "salt-and-sea".
std::string slug_epic(std::string_view nombre) {
    const std::string bajo = nucleo::texto::minusculas(nombre);
    std::string con_and;
    for (char c : bajo) {
        if (c == '&') con_and += "and";
        else con_and += c;
    }
    // Multibyte characters: each whole character is either dropped (®, ™, ’) or one "-".
    static constexpr std::string_view kQuitados[] = {"\u00ae", "\u2122", "'", "\u2019", ".", ",", "!", "?", ":"};
    std::string r;
    std::size_t i = 0;
    while (i < con_and.size()) {
        const unsigned char c = static_cast<unsigned char>(con_and[i]);
        // The first byte of a UTF-8 character tells its length: "™" starts with 0xE2, so three
        // bytes are taken as one unit. Taken byte by byte, it would not match its entry in
        // kQuitados.
        std::size_t largo = 1;
        if (c >= 0xF0) largo = 4;
        else if (c >= 0xE0) largo = 3;
        else if (c >= 0xC0) largo = 2;
        // Text cut off in the middle of a character must not be read past its end.
        largo = std::min(largo, con_and.size() - i);
        const std::string_view ch(con_and.data() + i, largo);
        i += largo;
        bool quitado = false;
        for (auto q : kQuitados)
            if (ch == q) quitado = true;
        if (quitado) continue;
        // A run of other characters gives a single dash, since none is added after another: "a -
        // b" becomes "a-b".
        if (largo == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            r += static_cast<char>(c);
        else if (r.empty() || r.back() != '-')
            r += '-';
    }
    while (!r.empty() && r.front() == '-') r.erase(r.begin());
    while (!r.empty() && r.back() == '-') r.pop_back();
    return r;
}

// An object's own "systems" is tried before its children, and the first hit ends the whole search.
// The result is a copy, so it stays valid after the document is gone.
std::optional<Json> detalles_windows(const Json& valor) {
    if (valor.is_object()) {
        auto sistemas = valor.find("systems");
        if (sistemas != valor.end() && sistemas->is_array()) {
            for (const auto& s : *sistemas) {
                const auto* tipo = texto_en(s, "systemType");
                if (!tipo || *tipo != "Windows") continue;
                auto d = s.find("details");
                if (d != s.end() && d->is_array()) return std::optional<Json>(std::in_place, *d);
                // A Windows entry without a "details" array ends the look at this list but not the
                // search, which goes on in the object's values.
                break;
            }
        }
        for (const auto& [_, v] : valor.items())
            if (auto r = detalles_windows(v)) return r;
        return std::nullopt;
    }
    if (valor.is_array())
        for (const auto& v : valor)
            if (auto r = detalles_windows(v)) return r;
    return std::nullopt;
}

// One row can hold the text of both sets, so this runs once per set, and a row with nothing under
// `clave` is left out of that set alone. The title "RAM" with "8 GB" gives "Memory: 8 GB".
std::vector<std::string> lineas_epic(const Json& detalles, std::string_view clave) {
    std::vector<std::string> r;
    if (!detalles.is_array()) return r;
    const std::string k(clave);
    for (const auto& d : detalles) {
        const auto* titulo = texto_en(d, "title");
        const auto* valor = texto_en(d, k.c_str());
        if (!titulo || !valor) continue;
        const auto v = nucleo::texto::recortar(*valor);
        if (v.empty()) continue;
        auto etiqueta = etiqueta_epic(nucleo::texto::minusculas(nucleo::texto::recortar(*titulo)));
        if (!etiqueta) continue;
        r.push_back(*etiqueta + ": " + std::string(v));
    }
    return r;
}

RequisitosTienda requisitos_epic(std::string_view nombre, std::string_view sin_edicion, std::stop_token parada) {
    std::vector<std::string> slugs;
    for (auto n : {nombre, sin_edicion}) {
        auto s = slug_epic(n);
        if (s.empty() || std::find(slugs.begin(), slugs.end(), s) != slugs.end()) continue;
        slugs.push_back(std::move(s));
    }
    bool alguna_respuesta = false;
    for (const auto& s : slugs) {
        auto r = pedir(fmt::format("{}/api/en-US/content/products/{}", base("KESTRUN_TIENDA_EPIC_URL", kEpic), s), parada);
        if (!r) continue;
        // Set before the status is checked: an error page or an unreadable body still shows that
        // the store can be reached.
        alguna_respuesta = true;
        if (r->estado >= 400) continue;
        auto j = nucleo::json::analizar(r->cuerpo);
        if (!j) continue;
        auto detalles = detalles_windows(*j);
        if (!detalles) continue;
        RequisitosTienda t;
        t.minimo = req_de_lineas(lineas_epic(*detalles, "minimum"));
        t.recomendado = req_de_lineas(lineas_epic(*detalles, "recommended"));
        if (t.minimo || t.recomendado) {
            t.desenlace = Desenlace::par;
            return t;
        }
    }
    RequisitosTienda t;
    // Out of reach means that slugs existed and not one request was answered. Without a slug
    // nothing was asked, and the outcome is sin_datos; so it is with one 404 and one failed
    // request.
    t.desenlace = !slugs.empty() && !alguna_respuesta ? Desenlace::fallo_red : Desenlace::sin_datos;
    return t;
}

std::optional<std::string> linea_gog(const Json& item) {
    const auto* descripcion = texto_en(item, "description");
    const auto* id = texto_en(item, "id");
    if (!descripcion || !id) return std::nullopt;
    const auto d = nucleo::texto::recortar(*descripcion);
    if (d.empty()) return std::nullopt;
    const char* etiqueta = nullptr;
    if (*id == "vram" || *id == "videomemory" || *id == "video_memory") etiqueta = "Video Memory";
    else if (*id == "graphics") etiqueta = "Graphics";
    else if (*id == "processor") etiqueta = "Processor";
    else if (*id == "memory") etiqueta = "Memory";
    if (!etiqueta) return std::nullopt;
    return fmt::format("{}: {}", etiqueta, d);
}

std::optional<Req> requisitos_gog_tipo(const Json& sistema, std::string_view tipo) {
    if (!sistema.is_object()) return std::nullopt;
    auto lista = sistema.find("systemRequirements");
    if (lista == sistema.end() || !lista->is_array()) return std::nullopt;
    // The first entry of the wanted type decides; later ones of the same type are not looked at,
    // even when it yields no line.
    for (const auto& o : *lista) {
        const auto* t = texto_en(o, "type");
        if (!t || *t != tipo) continue;
        auto items = o.find("requirements");
        if (items == o.end() || !items->is_array()) return std::nullopt;
        std::vector<std::string> lineas;
        for (const auto& i : *items)
            if (auto l = linea_gog(i)) lineas.push_back(std::move(*l));
        return req_de_lineas(lineas);
    }
    return std::nullopt;
}

std::optional<RequisitosTienda> leer_respuesta_gog(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return std::nullopt;
    // The outcome starts as sin_datos, so the early returns below say that the store answered
    // without requirements; only a set that was read makes it par.
    RequisitosTienda t;
    if (!j->is_object()) return t;
    auto incrustado = j->find("_embedded");
    if (incrustado == j->end() || !incrustado->is_object()) return t;
    auto sistemas = incrustado->find("supportedOperatingSystems");
    if (sistemas == incrustado->end() || !sistemas->is_array()) return t;
    for (const auto& s : *sistemas) {
        if (!s.is_object()) continue;
        auto so = s.find("operatingSystem");
        if (so == s.end() || !so->is_object()) continue;
        const auto* nombre = texto_en(*so, "name");
        if (!nombre || *nombre != "windows") continue;
        t.minimo = requisitos_gog_tipo(s, "minimum");
        t.recomendado = requisitos_gog_tipo(s, "recommended");
        if (t.minimo || t.recomendado) t.desenlace = Desenlace::par;
        return t;
    }
    return t;
}

RequisitosTienda requisitos_gog(std::string_view id, std::stop_token parada) {
    RequisitosTienda t;
    auto r = pedir(fmt::format("{}/v2/games/{}?locale=en-US", base("KESTRUN_TIENDA_GOG_URL", kGog), id), parada);
    if (!r) {
        t.desenlace = Desenlace::fallo_red;
        return t;
    }
    // With an error status the outcome stays sin_datos, so the caller stores an entry instead of
    // leaving the game for a later pass.
    if (r->estado >= 400) return t;
    // An HTML page in place of the interface's JSON is a portal or a proxy, not the store: ask again later.
    auto leida = leer_respuesta_gog(r->cuerpo);
    if (!leida) {
        t.desenlace = Desenlace::fallo_red;
        return t;
    }
    return std::move(*leida);
}

}  // namespace requisitos
