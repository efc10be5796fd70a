/*
 * Finds the Steam app that matches a game's name and the addresses of its cover and background.
 * `completar` takes each requested game through `buscar_portada`, which answers from the cache or
 * runs up to four store searches, and then through the image lookup; a game whose name gives no
 * app falls back to id files in its folder. Found apps and real misses are cached under the
 * normalised name, in one file mirrored in the shared state, while failed requests are not. The
 * same state spaces the searches and pauses them after repeated failures.
 */
#include "fichas/portadas.hpp"

#include <array>
#include <mutex>

#include <fmt/core.h>

#include "emuvyr/nombres.hpp"
#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "fichas/modelos/marcas.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "tiendas/steam.hpp"

namespace portadas {

namespace {

using namespace std::chrono_literals;
using emuvyr::nombres::clave_titulo;

constexpr auto kTiempoPeticion = 8s;
constexpr std::size_t kRespuestaMaxima = 8u << 20;
constexpr auto kEntreBusquedas = 250ms;
// Seconds, so ten minutes without searches.
constexpr std::int64_t kPausa = 600;
// One second short of seven days (604,800), and the limit itself still counts as valid.
constexpr std::uint64_t kNegativaValida = 604'799;
// Negative answers stored before this moment came from an older, weaker search: asked again.
constexpr std::uint64_t kNegativasDesde = 1'793'650'000;
constexpr const char* kApiSteam = "https://api.steampowered.com";

// The first match wins, so a phrase must stand before its own ending: were "edition" ahead of
// "classic edition", the word "classic" would stay in the name. All are lower case because they
// are compared with lower-cased text.
constexpr std::array<std::string_view, 23> kEdiciones = {
    "game of the year edition", "game of the year", "goty edition", "goty", "definitive edition",
    "complete edition", "enhanced edition", "enhanced plus edition", "deluxe edition", "ultimate edition",
    "standard edition", "gold edition", "classic edition", "celebration edition", "20 year celebration",
    "anniversary edition", "directors cut", "director's cut", "final cut", "remastered", "legacy", "enhanced",
    "edition",
};
constexpr std::array<std::string_view, 10> kAcompanantes = {
    "content", "dlc", "soundtrack", "pack", "season pass", "expansion", "bundle", "artbook", "upgrade", "demo",
};

// A file that cannot be read is left where it is and gives an empty map; one that was read but
// does not parse is set aside first.
Mapa cargar(const fs::path& ruta) {
    auto b = nucleo::leer_bytes(ruta);
    if (b.estado != nucleo::Carga::leido) return {};
    auto m = leer_mapa(b.datos);
    if (!m) {
        nucleo::apartar_danado(ruta, m.mensaje());
        return {};
    }
    return std::move(*m);
}

// The file is read only when the path differs from the one in memory; after that the map in memory
// is what counts. The reference is good only while the guard `g` is held.
Mapa& mapa_de(nucleo::Cerrojo<fichas::TablaPortadas>::Guardia& g, const fs::path& ruta) {
    if (!g->ruta || *g->ruta != ruta) {
        g->mapa = cargar(ruta);
        g->ruta = ruta;
    }
    return g->mapa;
}

std::uint64_t ahora() { return static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc())); }

bool es_espacio(char32_t c) { return nucleo::utf8::es_espacio(c); }

// Splits on Unicode white space by decoding each code point, but copies the original bytes, so the
// words keep their case and accents. Runs of spaces give no empty words.
std::vector<std::string> palabras(std::string_view t) {
    std::vector<std::string> r;
    std::string actual;
    for (std::size_t i = 0; i < t.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(t, i);
        if (es_espacio(c)) {
            if (!actual.empty()) r.push_back(std::move(actual));
            actual.clear();
        } else {
            actual.append(t, inicio, i - inicio);
        }
    }
    if (!actual.empty()) r.push_back(std::move(actual));
    return r;
}

// Applied to the result of `palabras`, it brings every run of white space down to one space.
std::string unir(const std::vector<std::string>& p) {
    std::string r;
    for (const auto& x : p) {
        if (!r.empty()) r += ' ';
        r += x;
    }
    return r;
}

bool termina_en(std::string_view t, std::string_view fin) {
    return t.size() >= fin.size() && t.substr(t.size() - fin.size()) == fin;
}

// Drops from the end white space and the given separators (UTF-8 sequences).
std::string sin_final(std::string t, bool con_parentesis) {
    static constexpr std::array<std::string_view, 4> kSeparadores = {"-", ":", "\u2013", "\u2014"};
    // Repeats until a pass removes nothing, because separators and spaces alternate: with
    // parentheses allowed, "Title - (" loses "(" and a space, then "-" and a space, and ends as
    // "Title".
    for (bool cambio = true; cambio && !t.empty();) {
        cambio = false;
        for (auto s : kSeparadores)
            if (termina_en(t, s)) {
                t.resize(t.size() - s.size());
                cambio = true;
            }
        if (con_parentesis && termina_en(t, "(")) {
            t.pop_back();
            cambio = true;
        }
        // Needed before the size is lowered by one below, which would wrap on an empty text.
        if (t.empty()) break;
        // The last code point: white space is dropped too.
        std::size_t inicio = t.size() - 1;
        while (inicio > 0 && (static_cast<unsigned char>(t[inicio]) & 0xC0) == 0x80) --inicio;
        std::size_t i = inicio;
        // The second condition makes sure the decoded sequence ends exactly at the end of the text
        // before it is cut.
        if (es_espacio(nucleo::utf8::siguiente(t, i)) && i == t.size()) {
            t.resize(inicio);
            cambio = true;
        }
    }
    return t;
}

bool letra_o_digito_ascii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string minusculas_completas(std::string_view t) { return nucleo::texto::minusculas(t); }

// Looks for the words anywhere in the lower-cased name, not as whole words, so "Soundtracks"
// counts too.
bool contiene_acompanante(std::string_view nombre) {
    const auto bajo = minusculas_completas(nombre);
    for (auto p : kAcompanantes)
        if (bajo.find(p) != std::string::npos) return true;
    return false;
}

// Parentheses go first, so that an edition in front of them ends the text: "Title Gold Edition
// (2016)" becomes "Title Gold Edition" and then "Title".
std::string limpio(std::string_view nombre) { return quitar_edicion(sin_parentesis(nombre)); }

std::string base_tienda_busqueda() { return fichas::base_tienda(); }

// Accepts both ways a JSON value can hold a whole number; fractions and negative numbers are
// refused.
bool es_entero_no_negativo(const Json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

std::optional<std::uint32_t> id_de(const Json& e) {
    auto it = e.find("id");
    if (it == e.end() || !es_entero_no_negativo(*it)) return std::nullopt;
    const auto v = it->is_number_unsigned() ? it->get<std::uint64_t>() : static_cast<std::uint64_t>(it->get<std::int64_t>());
    // It names requests and files: an id past 32 bits is no Steam app.
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

// `fetch_add` returns the count before this failure, so the fourth failure in a row starts the
// pause. The count then returns to 0, and another pause takes four more.
void contar_fallo(fichas::BusquedasPortadas& b) {
    if (b.fallos_seguidos.fetch_add(1) >= 3) {
        b.fallos_seguidos.store(0);
        b.pausa_hasta.store(nucleo::reloj::segundos_utc() + kPausa);
    }
}

// Sleeps with the lock held, so searches from several threads queue up and keep their distance:
// one arriving 100 ms after the last waits 150 ms.
void espaciar(fichas::BusquedasPortadas& b) {
    std::lock_guard g(b.ultima_cerrojo);
    const auto t = nucleo::reloj::monotono();
    if (b.ultima && t - *b.ultima < kEntreBusquedas)
        nucleo::reloj::dormir(std::chrono::duration_cast<std::chrono::milliseconds>(kEntreBusquedas - (t - *b.ultima)));
    // Read again after the sleep, so the next search is measured from when this one really starts.
    b.ultima = nucleo::reloj::monotono();
}

}  // namespace

void to_json(Json& j, const Entrada& e) {
    j = Json::object();
    j["appid"] = e.appid;
    j["fecha"] = e.fecha;
    // Left out until the addresses have been fetched; `completar` takes its absence as the sign to
    // ask for them.
    if (e.imagenes) j["imagenes"] = Json::array({e.imagenes->first, e.imagenes->second});
}

// One bad entry refuses the whole text, while unknown fields are ignored. The strict reads report
// a wrong type by throwing, which the catch turns into an error result.
nucleo::Resultado<Mapa> leer_mapa(std::string_view bytes) {
    auto j = nucleo::json::analizar(bytes);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("portadas.json no es un objeto");
    Mapa m;
    try {
        for (const auto& [k, v] : j->items()) {
            if (!v.is_object()) return nucleo::fallo(fmt::format("{}: no es un objeto", k));
            Entrada e;
            bool con_fecha = false;
            for (const auto& [campo, valor] : v.items()) {
                if (campo == "appid") {
                    nucleo::json::leer_estricto(valor, e.appid);
                } else if (campo == "fecha") {
                    nucleo::json::leer_estricto(valor, e.fecha);
                    con_fecha = true;
                } else if (campo == "imagenes") {
                    std::optional<std::vector<std::string>> par;
                    nucleo::json::leer_estricto(valor, par);
                    // Null counts as absent, but a list must hold exactly two texts: the cover,
                    // then the background.
                    if (par && par->size() != 2) return nucleo::fallo(fmt::format("{}: imagenes no son dos", k));
                    if (par) e.imagenes = Par{(*par)[0], (*par)[1]};
                }
            }
            if (!con_fecha) return nucleo::fallo(fmt::format("{}: falta fecha", k));
            m.insert_or_assign(k, std::move(e));
        }
    } catch (const std::exception& e) {
        return nucleo::fallo(e.what());
    }
    return m;
}

std::string escribir_mapa(const Mapa& m) {
    Json j = Json::object();
    for (const auto& [k, e] : m) nucleo::json::anadir_nueva(j, k, e);
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

// Takes the file lock before the state lock, the same order as `escribir_cache`; opposite orders
// could deadlock. The caller gets a copy and reads it later without a lock.
Cache leer_cache(fichas::Estado& estado, const fs::path& carpeta_datos) {
    Cache c;
    c.ruta = carpeta_datos / kArchivo;
    std::lock_guard archivo(nucleo::cerrojo_archivo(c.ruta));
    auto g = estado.portadas.bloquear();
    c.mapa = mapa_de(g, c.ruta);
    return c;
}

// Puts the entry into the shared map, not the caller's copy, so entries added by others meanwhile
// are not lost. The caller's copy is then refreshed, which invalidates iterators into it. A failed
// write is returned as an error, but the entry stays in memory and goes out with the next write.
nucleo::Resultado<void> escribir_cache(fichas::Estado& estado, Cache& c, const std::string& k,
                                       std::optional<Entrada> entrada) {
    std::lock_guard archivo(nucleo::cerrojo_archivo(c.ruta));
    auto g = estado.portadas.bloquear();
    auto& m = mapa_de(g, c.ruta);
    if (entrada) m.insert_or_assign(k, std::move(*entrada));
    std::error_code ec;
    fs::create_directories(c.ruta.parent_path(), ec);
    auto r = nucleo::escribir_atomico(c.ruta, escribir_mapa(m));
    c.mapa = m;
    return r;
}

// Keeps letters and digits of any alphabet in lower case: "Star-Fall: II" becomes "starfallii". A
// name made of symbols alone gives an empty key.
std::string clave(std::string_view nombre) {
    std::string r;
    for (std::size_t i = 0; i < nombre.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(nombre, i);
        if (nucleo::utf8::es_alfanumerico(c)) r += minusculas_completas(nombre.substr(inicio, i - inicio));
    }
    return r;
}

// Works byte by byte, which is sound in UTF-8 because a parenthesis byte never occurs inside a
// longer sequence. An unclosed "(" drops all that follows; a ")" without an opening one is kept.
std::string sin_parentesis(std::string_view texto) {
    std::string r;
    int profundidad = 0;
    for (char c : texto) {
        if (c == '(') ++profundidad;
        else if (c == ')' && profundidad > 0) --profundidad;
        else if (profundidad == 0) r.push_back(c);
    }
    return unir(palabras(r));
}

// Strips endings one after another: "Title: The Gold Edition" loses "gold edition", then " the",
// then the colon, leaving "Title". When nothing would be left, as with "Legacy", the name comes
// back as it was given.
std::string quitar_edicion(std::string_view nombre) {
    std::string t(nucleo::texto::recortar(requisitos::quitar_marcas(nombre, "")));
    for (;;) {
        const auto bajo = minusculas_completas(t);
        // Lengths found in the lower-case text are cut from the original, which only fits while
        // both have the same number of bytes; otherwise the stripping stops.
        if (bajo.size() != t.size()) break;
        std::optional<std::string_view> fin;
        for (auto e : kEdiciones) {
            if (!termina_en(bajo, e)) continue;
            // The ending must start at a word boundary: "Expedition" ends in "edition", but the
            // "p" before it keeps it whole.
            if (bajo.size() == e.size() || !letra_o_digito_ascii(bajo[bajo.size() - e.size() - 1])) {
                fin = e;
                break;
            }
        }
        if (!fin) break;
        t.resize(t.size() - fin->size());
        if (t.empty()) return std::string(nombre);
        t = sin_final(std::move(t), true);
        if (termina_en(minusculas_completas(t), " the")) {
            t.resize(t.size() - 4);
            t = sin_final(std::move(t), true);
        }
        if (t.empty()) return std::string(nombre);
    }
    // Also reached when no edition was found, so "Title -" still becomes "Title". An open
    // parenthesis at the end stays this time.
    t = sin_final(std::move(t), false);
    if (t.empty()) return std::string(nombre);
    return t;
}

// Tries the rules from strict to loose over the whole list before moving to the next: equal key,
// equal title key, equal title key without the edition, and last the first result alone. A body
// that is not JSON counts as the service being unavailable, not as a miss.
Busqueda leer_busqueda(std::string_view cuerpo, std::string_view clave_nombre, std::string_view nombre) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return {Hallazgo::no_disponible, 0};
    if (!j->is_object()) return {};
    auto it = j->find("items");
    if (it == j->end() || !it->is_array()) return {};

    struct Elemento {
        std::string nombre;
        std::optional<std::uint32_t> id;
    };
    std::vector<Elemento> elementos;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        auto n = e.find("name");
        if (n == e.end() || !n->is_string()) continue;
        // An item without a usable id keeps its place, so the second result is never taken for the
        // first.
        elementos.push_back({n->get<std::string>(), id_de(e)});
    }
    auto primero = [&](auto&& coincide) -> std::optional<Busqueda> {
        for (const auto& e : elementos)
            if (e.id && coincide(e.nombre)) return Busqueda{Hallazgo::encontrado, *e.id};
        return std::nullopt;
    };
    if (auto b = primero([&](const std::string& y) { return clave(y) == clave_nombre; })) return *b;
    const auto titulo = clave_titulo(nombre);
    if (auto b = primero([&](const std::string& y) { return clave_titulo(y) == titulo; })) return *b;
    const auto limpio_nombre = limpio(nombre);
    const auto base = clave_titulo(limpio_nombre);
    // A shorter base says too little to match on.
    if (base.size() >= 4)
        if (auto b = primero([&](const std::string& y) { return clave_titulo(quitar_edicion(y)) == base; })) return *b;

    // The first result alone, when the name is more than one word: a numbered sequel or a
    // companion product (soundtrack, DLC...) of the game is never taken for it.
    if (elementos.empty() || !elementos.front().id || palabras(limpio_nombre).size() < 2) return {};
    const auto& y = elementos.front().nombre;
    const auto limpio_t = clave_titulo(limpio_nombre);
    const auto item_t = clave_titulo(limpio(y));
    const bool acompanante = contiene_acompanante(y);
    // With keys "starfall" and "starfall2" the character after the shared beginning is a digit,
    // which marks another numbered game.
    if (item_t.starts_with(limpio_t) && item_t.size() > limpio_t.size() && item_t[limpio_t.size()] >= '0' &&
        item_t[limpio_t.size()] <= '9')
        return {};
    // Keeps the part before the subtitle: "Star Fall: Reborn" is compared as "Star Fall". Each cut
    // works on what the one before left, so the earliest separator decides.
    std::string_view antes = y;
    for (std::string_view corte : {std::string_view(":"), std::string_view("\u2013"), std::string_view("\u2014")})
        if (auto p = antes.find(corte); p != std::string_view::npos) antes = antes.substr(0, p);
    if (auto p = antes.find(" - "); p != std::string_view::npos) antes = antes.substr(0, p);
    const auto pre_t = clave_titulo(quitar_edicion(antes));
    // Either the part before the subtitle equals the wanted title, or the whole item title begins
    // with it. Both ways refuse companion products and titles under 4 bytes.
    const bool aceptado = pre_t == limpio_t ? !acompanante && limpio_t.size() >= 4
                                            : item_t.starts_with(limpio_t) && !acompanante && limpio_t.size() >= 4;
    if (aceptado) return {Hallazgo::encontrado, *elementos.front().id};
    return {};
}

// `termino` is what the store is asked; the results are judged against `clave_nombre` and
// `nombre`, so a loosened search can still be held to the full name.
Busqueda buscar_en_tienda(std::string_view termino, std::string_view clave_nombre, std::string_view nombre) {
    nucleo::http::Peticion p;
    p.url = fmt::format("{}/api/storesearch/?term={}&l=english&cc=US", base_tienda_busqueda(),
                        nucleo::http::codificar(termino));
    p.tiempo_conexion = kTiempoPeticion;
    p.tiempo_total = kTiempoPeticion;
    p.tamano_maximo = kRespuestaMaxima;
    auto r = nucleo::http::enviar(p);
    // Kept apart from a miss, because a miss is cached for days and this is not.
    if (!r || r->estado >= 400) return {Hallazgo::no_disponible, 0};
    return leer_busqueda(r->cuerpo, clave_nombre, nombre);
}

// Answers from the cache when it can, otherwise searches with ever more altered forms of the name
// and stops at the first that gives anything but a miss.
Busqueda buscar_portada(fichas::Estado& estado, Cache& cache, std::string_view nombre) {
    const auto k = clave(nombre);
    if (k.empty()) return {};
    if (auto it = cache.mapa.find(k); it != cache.mapa.end()) {
        const auto& e = it->second;
        if (e.appid) {
            // A stored id past 32 bits is not used: the name is searched again and the entry
            // replaced.
            if (*e.appid <= 0xFFFFFFFFu) return {Hallazgo::encontrado, static_cast<std::uint32_t>(*e.appid)};
        } else if (e.fecha >= kNegativasDesde && ahora() >= e.fecha && ahora() - e.fecha <= kNegativaValida) {
            return {};
        } else if (e.fecha >= kNegativasDesde && ahora() < e.fecha) {
            // Stored "in the future": its age counts as none.
            return {};
        }
    }
    // Returns without going through `fin`, so calls made during the pause do not count as further
    // failures.
    if (nucleo::reloj::segundos_utc() < estado.busquedas.pausa_hasta.load()) return {Hallazgo::no_disponible, 0};
    // Once per name: the follow-up searches below are not spaced from each other.
    espaciar(estado.busquedas);

    // The way out for every result of a search. An unavailable store raises the failure count and
    // is not stored; a real answer clears the count and is cached under the key of the original
    // name, whichever form found it. A failed cache write does not spoil the answer.
    auto fin = [&](Busqueda b) -> Busqueda {
        if (b.tipo == Hallazgo::no_disponible) {
            contar_fallo(estado.busquedas);
            return b;
        }
        estado.busquedas.fallos_seguidos.store(0);
        Entrada e;
        if (b.tipo == Hallazgo::encontrado) e.appid = b.appid;
        e.fecha = ahora();
        (void)escribir_cache(estado, cache, k, std::move(e));
        return b;
    };

    auto b = buscar_en_tienda(nombre, k, nombre);
    if (b.tipo != Hallazgo::no_encontrado) return fin(b);

    const auto todas = palabras(nombre);
    std::vector<std::string> sin_y;
    for (const auto& p : todas)
        if (p != "&" && !nucleo::texto::iguales_sin_mayusculas_ascii(p, "and")) sin_y.push_back(p);
    // Searched only when a word was dropped, since the same term would bring the same answer:
    // "Fire & Ice" is asked as "Fire Ice".
    if (sin_y.size() < todas.size()) {
        b = buscar_en_tienda(unir(sin_y), k, nombre);
        if (b.tipo != Hallazgo::no_encontrado) return fin(b);
    }

    bool con_goty = false;
    std::vector<std::string> goty;
    for (const auto& p : todas) {
        if (nucleo::texto::iguales_sin_mayusculas_ascii(p, "goty")) {
            con_goty = true;
            goty.emplace_back("Game of the Year Edition");
        } else {
            goty.push_back(p);
        }
    }
    if (con_goty) {
        std::string termino = unir(goty);
        // "Title GOTY Edition" expands to a doubled "Edition Edition"; those 15 characters become
        // one word again.
        for (std::size_t p; (p = termino.find("Edition Edition")) != std::string::npos;)
            termino.replace(p, 15, "Edition");
        // Here the expanded term is also what the results are compared with, as the original key
        // holds "goty" and would not equal the written-out name.
        b = buscar_en_tienda(termino, clave(termino), termino);
        if (b.tipo != Hallazgo::no_encontrado) return fin(b);
    }

    const auto l = limpio(nombre);
    // Without a shorter form worth asking, the miss is recorded now.
    if (clave(l) == k || l.size() < 3) return fin({});
    return fin(buscar_en_tienda(l, k, nombre));
}

std::string base_api() {
    std::string base = kApiSteam;
    // The variable replaces the public address when it is set and not empty. Trailing slashes are
    // dropped because the paths added to it begin with one.
    if (auto v = plataforma::entorno()->variable("KESTRUN_API_STEAM_URL"); v && !v->empty()) base = *v;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

// Each address stays empty when its file name is missing, and both do when the body is not JSON or
// has no assets for the first item.
Par leer_activos(const tiendas::steam::Direcciones& d, std::string_view cuerpo, std::uint32_t appid) {
    Par r;
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return r;
    const Json* a = nullptr;
    try {
        // `at` throws when any step of the path is missing, which the catch turns into the empty
        // pair.
        const Json& v = j->at(Json::json_pointer("/response/store_items/0/assets"));
        a = &v;
    } catch (const std::exception&) {
        return r;
    }
    if (!a->is_object()) return r;
    const auto& activos = d.activos;
    auto primera = [&](std::initializer_list<const char*> claves) -> std::string {
        for (const char* c : claves) {
            auto it = a->find(c);
            if (it != a->end() && it->is_string())
                return fmt::format("{}/store_item_assets/steam/apps/{}/{}", activos, appid, it->get<std::string>());
        }
        return {};
    };
    // The cover prefers the double-size file, the background the normal one; the other size is
    // used only when the preferred is absent.
    r.first = primera({"library_capsule_2x", "library_capsule"});
    r.second = primera({"library_hero", "library_hero_2x"});
    return r;
}

nucleo::Resultado<Par> imagenes_steam(tiendas::Estado& tiendas, std::uint32_t appid) {
    const Json entrada = {{"ids", Json::array({{{"appid", appid}}})},
                          {"context", {{"language", "english"}, {"country_code", "US"}}},
                          {"data_request", {{"include_assets", true}}}};
    nucleo::http::Peticion p;
    p.url = fmt::format("{}/IStoreBrowseService/GetItems/v1/?input_json={}", base_api(),
                        nucleo::http::codificar(nucleo::json::escribir(entrada)));
    p.tiempo_conexion = kTiempoPeticion;
    p.tiempo_total = kTiempoPeticion;
    p.tamano_maximo = kRespuestaMaxima;
    auto r = nucleo::http::enviar(p);
    if (!r) return r.error();
    if (r->estado >= 400) return nucleo::fallo(fmt::format("HTTP {}", r->estado));
    // Parsed here just to tell a broken reply from one without images. `leer_activos` gives an
    // empty pair for both, and the caller caches a pair that counts as a success.
    if (!nucleo::json::analizar(r->cuerpo)) return nucleo::fallo("la respuesta no es JSON");
    return leer_activos(tiendas::steam::direcciones(tiendas), r->cuerpo, appid);
}

// Picks each image on its own: the one from the local Steam folder, then the store's, then the
// fixed address on the image server.
Par imagenes_cdn_steam(tiendas::Estado& tiendas, std::uint32_t appid, const std::optional<Par>& tienda) {
    std::optional<std::string> local_portada, local_fondo;
    if (auto steam = tiendas::steam::carpeta_steam()) {
        auto l = tiendas::steam::urls_imagenes(tiendas, *steam, appid);
        local_portada = std::move(l.portada);
        local_fondo = std::move(l.fondo);
    }
    const auto cdn = tiendas::steam::direcciones(tiendas).cdn;
    auto elegir = [&](const std::optional<std::string>& local, const std::string* de_tienda, const char* fijo) {
        const std::string fija = fmt::format("{}/steam/apps/{}/{}", cdn, appid, fijo);
        // A local value that is present but empty goes straight to the fixed address, without
        // looking at the store's.
        if (local) return local->empty() ? fija : *local;
        if (de_tienda && !de_tienda->empty()) return *de_tienda;
        return fija;
    };
    return {elegir(local_portada, tienda ? &tienda->first : nullptr, "library_600x900.jpg"),
            elegir(local_fondo, tienda ? &tienda->second : nullptr, "library_hero.jpg")};
}

// A failed lookup is no error here: the local and fixed addresses remain.
Par portada_steam(tiendas::Estado& tiendas, std::uint32_t appid) {
    auto t = imagenes_steam(tiendas, appid);
    return imagenes_cdn_steam(tiendas, appid, t ? std::optional<Par>(*t) : std::nullopt);
}

// Plain mode takes the whole text as the number. In ini mode the first "appid" key with a valid
// value wins, whatever section it is in: "AppId = 1234 ; note" gives 1234.
std::optional<std::uint32_t> appid_de_texto(std::string_view texto, bool ini) {
    auto numero = [](std::string_view t) -> std::optional<std::uint32_t> {
        t = nucleo::texto::recortar(t);
        // ASCII digits fitting 32 bits: the id names requests and files.
        auto v = nucleo::texto::leer_u32(t);
        // Zero is refused like any text that is not a number.
        if (!v || *v == 0) return std::nullopt;
        return v;
    };
    if (!ini) return numero(texto);
    while (!texto.empty()) {
        auto fin = texto.find('\n');
        std::string_view linea = texto.substr(0, fin);
        texto = fin == std::string_view::npos ? std::string_view() : texto.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        linea = nucleo::texto::recortar(linea);
        if (linea.empty() || linea[0] == '#' || linea[0] == ';') continue;
        auto igual = linea.find('=');
        if (igual == std::string_view::npos) continue;
        if (!nucleo::texto::iguales_sin_mayusculas_ascii(nucleo::texto::recortar(linea.substr(0, igual)), "appid"))
            continue;
        auto valor = linea.substr(igual + 1);
        valor = valor.substr(0, valor.find_first_of(";#"));
        if (auto v = numero(valor)) return v;
    }
    return std::nullopt;
}

// Looks in the folder and then in its parent, and in each reads the two fixed text files before
// any "steam*.ini". The first valid id ends the search.
std::optional<std::uint32_t> appid_de_carpeta(const fs::path& carpeta) {
    std::vector<fs::path> candidatas{carpeta};
    // The root is its own parent, and without the second test it would be searched twice.
    if (carpeta.has_parent_path() && carpeta.parent_path() != carpeta) candidatas.push_back(carpeta.parent_path());
    // Small text files only: anything bigger is not an id file.
    constexpr std::uintmax_t kMaximo = 1u << 20;
    auto leer = [&](const fs::path& p) -> std::optional<std::string> {
        std::error_code ec;
        if (!fs::is_regular_file(p, ec) || fs::file_size(p, ec) > kMaximo || ec) return std::nullopt;
        auto b = nucleo::leer_bytes(p);
        if (b.estado != nucleo::Carga::leido) return std::nullopt;
        return std::move(b.datos);
    };
    for (const auto& c : candidatas) {
        for (const char* nombre : {"steam_appid.txt", "steam_settings/steam_appid.txt"})
            if (auto t = leer(c / nombre))
                if (auto id = appid_de_texto(*t, false)) return id;
        std::error_code ec;
        // Errors go to `ec` instead of being thrown, so a folder that cannot be listed just ends
        // this loop.
        for (fs::directory_iterator it(c, ec), fin; !ec && it != fin; it.increment(ec)) {
            const auto n = nucleo::texto::minusculas_ascii(it->path().filename().string());
            if (!n.starts_with("steam") || !n.ends_with(".ini")) continue;
            if (auto t = leer(it->path()))
                if (auto id = appid_de_texto(*t, true)) return id;
        }
    }
    return std::nullopt;
}

std::map<std::string, Par> completar(fichas::Estado& estado, tiendas::Estado& tiendas, const fs::path& carpeta_datos,
                                     const std::vector<Pedido>& juegos) {
    // One copy serves the whole list, and each cache write refreshes it, so a name repeated in
    // `juegos` finds the answer of its first turn.
    auto cache = leer_cache(estado, carpeta_datos);
    std::map<std::string, Par> r;
    for (const auto& j : juegos) {
        std::optional<Par> par;
        auto b = buscar_portada(estado, cache, j.nombre);
        if (b.tipo == Hallazgo::encontrado) {
            const auto k = clave(j.nombre);
            auto it = cache.mapa.find(k);
            if (it != cache.mapa.end() && it->second.imagenes) {
                par = imagenes_cdn_steam(tiendas, b.appid, it->second.imagenes);
            } else if (auto t = imagenes_steam(tiendas, b.appid)) {
                if (it != cache.mapa.end()) {
                    // Copied because `escribir_cache` replaces the map that `it` points into.
                    Entrada e = it->second;
                    e.imagenes = *t;
                    (void)escribir_cache(estado, cache, k, std::move(e));
                }
                par = imagenes_cdn_steam(tiendas, b.appid, *t);
            } else {
                // The failed lookup is not cached, so the images are asked for again next time;
                // meanwhile the local or fixed addresses serve.
                par = imagenes_cdn_steam(tiendas, b.appid, std::nullopt);
            }
        } else if (j.carpeta) {
            // Reached both after a miss and when the store was unavailable. The id is not cached
            // under the name, so the folder is read again next time.
            if (auto id = appid_de_carpeta(*j.carpeta)) par = portada_steam(tiendas, *id);
        }
        // Games without a result are absent from the answer; for a repeated id the last one stays.
        if (par) r.insert_or_assign(j.id, std::move(*par));
    }
    return r;
}

}  // namespace portadas
