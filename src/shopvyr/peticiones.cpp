/*
 * Builds and sends the store requests and reads their JSON answers. peticion makes a request with
 * its query and limits, pedir sends it and turns a status outside 200 to 299 into an error, and
 * the JSON readers follow a path of keys and give nothing where it breaks off. The country, the
 * tag names and the Microsoft tokens are shared between searches, each behind its own mutex.
 * pais_steam learns the country from a Steam cookie when it is first needed; until then the
 * system's language suggests one.
 */
#include "shopvyr/peticiones.hpp"

#include <array>
#include <chrono>

#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/idioma.hpp"
#include "shopvyr/regiones.hpp"
#include "shopvyr_config.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

namespace {

constexpr const char* kTiendaSteam = "https://store.steampowered.com";
constexpr const char* kApiSteam = "https://api.steampowered.com";
constexpr const char* kActivosSteam = "https://shared.akamai.steamstatic.com";
constexpr const char* kCatalogoGog = "https://catalog.gog.com";
constexpr const char* kEpic = "https://store.epicgames.com";
constexpr const char* kXbox = "https://www.xbox.com";

// A reply bigger than this is no store answer: the batch of 50 items with screenshots stays far below.
constexpr std::size_t kMaxRespuesta = 16u << 20;
// Items asked for in one request. Their ids travel in the query of the address, so this also
// bounds its length.
constexpr std::size_t kLote = 50;
constexpr auto kTiempoPais = std::chrono::seconds{6};
constexpr auto kTiempoLote = std::chrono::seconds{15};
// After an attempt that found no country, none is made for this long; otherwise each search could
// wait kTiempoPais again while Steam does not answer.
constexpr auto kEsperaPais = std::chrono::seconds{300};

struct IdiomaSteam {
    std::string_view interfaz;
    std::string_view nombre;
    std::array<std::int64_t, 2> numeros;
    // How many places of numeros count. It cannot be told from the zeros: 0 fills the unused
    // second place, yet it is also the real number in the English row.
    std::size_t cuantos;
};

constexpr std::array<IdiomaSteam, 10> kIdiomasSteam = {{{"es", "spanish", {5, 27}, 2},
                                                        {"pt-BR", "brazilian", {22, 11}, 2},
                                                        {"zh-CN", "schinese", {6, 0}, 1},
                                                        {"de", "german", {1, 0}, 1},
                                                        {"fr", "french", {2, 0}, 1},
                                                        {"it", "italian", {3, 0}, 1},
                                                        {"ru", "russian", {8, 0}, 1},
                                                        {"ja", "japanese", {10, 0}, 1},
                                                        {"pl", "polish", {12, 0}, 1},
                                                        {"en", "english", {0, 0}, 1}}};

// Matches the whole code, so "pt-BR" is found and "pt" is not. The callers differ on nullptr:
// idioma_steam falls back to "english", idiomas_steam to an empty list.
const IdiomaSteam* fila_idioma(std::string_view idioma) {
    for (const auto& f : kIdiomasSteam)
        if (f.interfaz == idioma) return &f;
    return nullptr;
}

// A variable that is set but empty leaves the built-in address. Slashes at the end are removed
// because the callers append paths that begin with one.
std::string direccion(const char* variable, std::string base) {
    if (auto v = plataforma::entorno()->variable(variable); v && !v->empty()) base = *v;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// The pointer leads into `valor` and is good only while that lives unchanged. A key that holds
// JSON null gives a pointer to that null, not nullptr, and an empty path gives `valor` itself.
const Json* bajar(const Json& valor, std::span<const std::string_view> ruta) {
    const Json* actual = &valor;
    for (auto clave : ruta) {
        if (!actual->is_object()) return nullptr;
        auto it = actual->find(std::string(clave));
        if (it == actual->end()) return nullptr;
        actual = &*it;
    }
    return actual;
}

}  // namespace

std::optional<std::string> Estado::pais() const {
    // The copy is made under the lock, so the caller holds nothing that another thread could
    // change.
    std::lock_guard g(mu_pais_);
    return pais_;
}

void Estado::fijar_pais(std::string pais) {
    std::lock_guard g(mu_pais_);
    pais_ = std::move(pais);
}

std::optional<nucleo::reloj::Mono::time_point> Estado::ultimo_intento() const {
    std::lock_guard g(mu_intento_);
    return intento_;
}

void Estado::anotar_intento(nucleo::reloj::Mono::time_point t) {
    std::lock_guard g(mu_intento_);
    intento_ = t;
}

std::optional<std::map<std::uint32_t, std::string>> Estado::etiquetas(std::string_view idioma) const {
    std::lock_guard g(mu_etiquetas_);
    // Names are kept for one language at a time. Another language, or an empty table, counts as
    // not stored, so the caller has to fetch them again.
    if (etiquetas_.idioma != idioma || etiquetas_.nombres.empty()) return std::nullopt;
    return etiquetas_.nombres;
}

void Estado::guardar_etiquetas(std::string idioma, std::map<std::uint32_t, std::string> nombres) {
    std::lock_guard g(mu_etiquetas_);
    etiquetas_ = {std::move(idioma), std::move(nombres)};
}

std::optional<std::string> CursoresMicrosoft::buscar(const std::string& clave) const {
    std::lock_guard g(mu_);
    auto it = tokens_.find(clave);
    if (it == tokens_.end()) return std::nullopt;
    return it->second;
}

void CursoresMicrosoft::guardar(std::string clave, std::string token) {
    std::lock_guard g(mu_);
    // At 200 tokens the whole table is dropped before the new one goes in. A search under way then
    // finds no token for a page it had yet to ask, and buscar_microsoft answers that page empty.
    if (tokens_.size() > 199) tokens_.clear();
    tokens_[std::move(clave)] = std::move(token);
}

std::size_t CursoresMicrosoft::cuantos() const {
    std::lock_guard g(mu_);
    return tokens_.size();
}

// Here and in the functions below the variable is read at each call; no address is kept.
std::string base_tienda_steam() { return direccion("KESTRUN_TIENDA_STEAM_URL", kTiendaSteam); }
std::string base_api_steam() { return direccion("KESTRUN_API_STEAM_URL", kApiSteam); }
std::string base_precios() { return direccion("KESTRUN_PRECIOS_URL", kPreciosUrl); }
std::string web_propia() { return direccion("KESTRUN_WEB_URL", kWebUrl); }
std::string base_activos_steam() { return direccion("KESTRUN_ACTIVOS_STEAM_URL", kActivosSteam); }
std::string base_catalogo_gog() { return direccion("KESTRUN_CATALOGO_GOG_URL", kCatalogoGog); }
std::string base_epic() { return direccion("KESTRUN_GRAPHQL_EPIC_URL", kEpic); }
std::string base_xbox() { return direccion("KESTRUN_TIENDA_XBOX_URL", kXbox); }
std::string base_web_gog() { return direccion("KESTRUN_WEB_GOG_URL", "https://www.gog.com"); }

nucleo::http::Peticion peticion(std::string url, const std::vector<std::pair<std::string, std::string>>& consulta,
                                std::chrono::seconds tiempo) {
    nucleo::http::Peticion p;
    p.url = std::move(url);
    // The first pair follows '?', the others '&': {a,1} and {b,2} give "?a=1&b=2". The address
    // passed in must therefore have no query of its own.
    char separador = '?';
    for (const auto& [clave, valor] : consulta) {
        p.url += separador;
        p.url += nucleo::http::codificar(clave);
        p.url += '=';
        p.url += nucleo::http::codificar(valor);
        separador = '&';
    }
    p.tiempo_total = tiempo;
    // Connecting may not take longer than the whole request: with a total of 6 s, a longer default
    // is cut to 6 s.
    p.tiempo_conexion = std::min<std::chrono::milliseconds>(tiempo, p.tiempo_conexion);
    p.tamano_maximo = kMaxRespuesta;
    return p;
}

Resultado<nucleo::http::Respuesta> pedir(const nucleo::http::Peticion& p) {
    auto r = nucleo::http::enviar(p);
    if (!r) return r.error();
    // A redirect status that reaches this point counts as a failure too, so callers need not look
    // at the status again.
    if (r->estado < 200 || r->estado > 299) return fallo(fmt::format("El servidor respondió {}", r->estado));
    return r;
}

std::string error_tienda(std::string_view tienda) {
    return idioma::traducir("No se ha podido hablar con {tienda}", {{"tienda", tienda}});
}

namespace {
// Also the mark by which es_ilegible knows this failure. It compares the untranslated template, so
// the test holds in any language; a failure built with other words would not be recognised.
constexpr std::string_view kIlegible = "{tienda} ha respondido algo que no se entiende";
}

nucleo::Fallo respuesta_ilegible(std::string_view tienda, std::string_view detalle) {
    // The detail goes to the diagnostics only; the message itself names just the store.
    nucleo::diag("shopvyr", "respuesta de {} ilegible: {}", tienda, detalle);
    return nucleo::fallo_traducible(std::string(kIlegible), {{"tienda", std::string(tienda)}});
}

bool es_ilegible(const nucleo::Fallo& f) { return f.plantilla == kIlegible; }

nucleo::Resultado<Json> leer_respuesta(std::string_view tienda, std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return respuesta_ilegible(tienda, j.mensaje());
    // A list or a bare value is valid JSON but has no keys to follow, so it is refused here, once
    // for all readers.
    if (!j->is_object()) return respuesta_ilegible(tienda, "no es un objeto");
    return j;
}

std::optional<std::string> texto_json(const Json& valor, std::span<const std::string_view> ruta) {
    const Json* v = bajar(valor, ruta);
    // Nothing is converted: a number where text is expected gives nothing.
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<std::int64_t> entero_json(const Json& valor, std::span<const std::string_view> ruta) {
    const Json* v = bajar(valor, ruta);
    if (!v) return std::nullopt;
    // is_number_integer is also true for unsigned values, so these are kept out here and get their
    // own range check below.
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        // Above INT64_MAX the cast would turn the value negative.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_float()) {
        // A float with no fraction is still a whole number; the range check keeps the cast defined.
        const double d = v->get<double>();
        // The upper bound is strict because 9223372036854775808.0 is 2^63, one more than
        // INT64_MAX. The negated form also refuses NaN. 3.0 gives 3 and 3.5 gives nothing.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != static_cast<double>(static_cast<std::int64_t>(d)))
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    // Some numbers come in quotes: "42" is read as 42.
    if (v->is_string()) return leer_entero<std::int64_t>(v->get_ref<const std::string&>(), Signo::ambos);
    return std::nullopt;
}

std::optional<std::string> texto_json(const Json& valor, std::initializer_list<std::string_view> ruta) {
    // The span points into the list's own array, which lives until the call is over; it must not
    // be stored.
    return texto_json(valor, std::span<const std::string_view>(ruta.begin(), ruta.size()));
}

const Json* valor_json(const Json& valor, std::initializer_list<std::string_view> ruta) {
    return bajar(valor, std::span<const std::string_view>(ruta.begin(), ruta.size()));
}

std::optional<std::int64_t> entero_json(const Json& valor, std::initializer_list<std::string_view> ruta) {
    return entero_json(valor, std::span<const std::string_view>(ruta.begin(), ruta.size()));
}

std::string idioma_steam(std::string_view idioma) {
    const auto* f = fila_idioma(idioma);
    return std::string(f ? f->nombre : "english");
}
std::string idioma_steam() { return idioma_steam(idioma::codigo_actual()); }

std::vector<std::int64_t> idiomas_steam(std::string_view idioma) {
    const auto* f = fila_idioma(idioma);
    if (!f) return {};
    return {f->numeros.begin(), f->numeros.begin() + static_cast<std::ptrdiff_t>(f->cuantos)};
}
std::vector<std::int64_t> idiomas_steam() { return idiomas_steam(idioma::codigo_actual()); }

std::optional<std::string> pais_de_galleta(std::string_view valor) {
    constexpr std::string_view kNombre = "steamCountry=";
    if (valor.size() <= 12 || !valor.starts_with(kNombre)) return std::nullopt;
    auto resto = valor.substr(kNombre.size());
    // "%7C" is an encoded '|' that ends the country: "steamCountry=es%7Cabc" leaves "es". Without
    // it the whole rest stays and passes only if it is two letters.
    resto = resto.substr(0, resto.find("%7C"));
    auto letra = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (resto.size() != 2 || !letra(resto[0]) || !letra(resto[1])) return std::nullopt;
    // Clearing bit 0x20 makes an ASCII letter upper case. It is right for letters alone, which is
    // why both are tested first.
    return std::string{static_cast<char>(resto[0] & ~0x20), static_cast<char>(resto[1] & ~0x20)};
}

void pais_de_cookies(Estado& e, const nucleo::http::Respuesta& r) {
    std::optional<std::string> pais;
    // With several country cookies the last valid one wins; with none the stored country stays as
    // it is.
    for (const auto& g : r.galletas)
        if (auto p = pais_de_galleta(g)) pais = std::move(p);
    if (pais) e.fijar_pais(std::move(*pais));
}

void anotar_intento_pais(Estado& e) { e.anotar_intento(nucleo::reloj::monotono()); }

// Answers without a request: the country found, else the one of the first preferred language, else
// "US". The guess is not stored, so a later detection can still replace it.
std::string pais_conocido(const Estado& e) {
    if (auto p = e.pais()) return *p;
    const auto idiomas = plataforma::idiomas_preferidos();
    if (idiomas.empty()) return "US";
    return pais_de_idioma(idiomas.front());
}

std::string pais_steam(Estado& e) {
    if (auto p = e.pais()) return *p;
    // One thread asks while the others wait here. The country is then looked at again, because a
    // thread that waited may find it already set and need not repeat the request.
    std::lock_guard g(e.deteccion);
    if (e.pais()) return pais_conocido(e);
    if (auto t = e.ultimo_intento();
        t && std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::monotono() - *t) < kEsperaPais)
        return pais_conocido(e);
    // The smallest search page there is to ask for; its content is not read, only the cookies that
    // come with it.
    auto r = pedir(peticion(base_tienda_steam() + "/search/results/", {{"infinite", "1"}, {"count", "1"}}, kTiempoPais));
    if (r) pais_de_cookies(e, *r);
    else nucleo::diag("shopvyr", "país de Steam sin averiguar: {}", r.mensaje());
    // Also noted when Steam answered without a usable country. After a success the time is not
    // needed, since the first line of the function returns.
    if (!r || !e.pais()) anotar_intento_pais(e);
    return pais_conocido(e);
}

std::string entrada_articulos(std::span<const std::uint64_t> ids, const Estado& e, bool extras) {
    Json contexto = Json::object();
    contexto["language"] = idioma_steam();
    // Only a detected country is sent, not the guess of pais_conocido; until one is known the
    // field is left out.
    if (auto p = e.pais()) contexto["country_code"] = *p;
    Json lista = Json::array();
    for (auto id : ids) lista.push_back(Json{{"appid", id}});
    Json datos = Json::object();
    datos["include_basic_info"] = true;
    datos["include_reviews"] = true;
    datos["include_assets"] = true;
    datos["include_release"] = true;
    datos["include_tag_count"] = 6;
    datos["include_all_purchase_options"] = true;
    datos["include_screenshots"] = extras;
    datos["include_supported_languages"] = extras;
    Json entrada = Json::object();
    entrada["ids"] = std::move(lista);
    entrada["context"] = std::move(contexto);
    entrada["data_request"] = std::move(datos);
    return nucleo::json::escribir(entrada);
}

Resultado<std::vector<Json>> articulos_steam(Estado& e, std::span<const std::uint64_t> ids, bool extras) {
    std::vector<Json> articulos;
    const auto url = base_api_steam() + "/IStoreBrowseService/GetItems/v1/";
    // 120 ids go out as batches of 50, 50 and 20. With no ids there is no request and the result
    // is an empty list.
    for (std::size_t i = 0; i < ids.size(); i += kLote) {
        const auto lote = ids.subspan(i, std::min(kLote, ids.size() - i));
        auto r = pedir(peticion(url, {{"input_json", entrada_articulos(lote, e, extras)}}, kTiempoLote));
        if (!r) {
            nucleo::diag("shopvyr", "artículos de Steam: {}", r.mensaje());
            // One failed batch discards the items already gathered, so the caller gets either all
            // batches or an error.
            return fallo(error_tienda("Steam"));
        }
        auto j = nucleo::json::analizar(r->cuerpo);
        if (!j) return j.error();
        const auto* lista = bajar(*j, std::array<std::string_view, 2>{"response", "store_items"});
        // An answer without the list adds nothing, and the remaining batches are still asked.
        if (!lista || !lista->is_array()) continue;
        for (const auto& a : *lista) articulos.push_back(a);
    }
    std::erase_if(articulos, [](const Json& a) {
        // A missing success field is dropped as well, since an empty optional differs from 1.
        if (entero_json(a, {"success"}) != 1) return true;
        auto visible = a.is_object() ? a.find("visible") : a.end();
        // Only an explicit false hides an item; one without the field counts as visible.
        return a.is_object() && visible != a.end() && visible->is_boolean() && !visible->get<bool>();
    });
    return articulos;
}

std::string agente_propio(const Estado& e) { return fmt::format("VornelleKestrun/{} (+{})", e.version(), web_propia()); }

nucleo::http::Peticion pedir_precios(const Estado& e, std::string_view ruta,
                                     const std::vector<std::pair<std::string, std::string>>& consulta) {
    // Only builds the request; the caller still has to send it with pedir. `ruta` goes in without
    // a leading slash.
    auto p = peticion(base_precios() + "/api/1.0/" + std::string(ruta), consulta, kTiempoLote);
    p.cabeceras.emplace_back("User-Agent", agente_propio(e));
    return p;
}

}  // namespace shopvyr
