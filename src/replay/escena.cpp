/*
 * Brings a stored scene set within fixed limits on text, positions, colours, counts and
 * references. normalizar_escenas first converts an old set, then cleans the own scenes, and with
 * the ids that survive it checks what refers to them: the pause scene, the platform choices, the
 * copies, the order and the keys. That sequence matters, since a reference checked against scenes
 * not yet cleaned could outlive its scene. Bad values are replaced, cut or dropped and no error is
 * reported. No state is kept between calls.
 */
#include "replay/escena.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "idioma/idioma.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "replay/directo_plataformas.hpp"

namespace replay::escena {

namespace {

using ajustes::Elemento;
using ajustes::EscenaPropia;
using ajustes::Escenas;

constexpr const char* kFondo = "#0d0b1a";
constexpr const char* kColorTexto = "#ffffff";

bool es_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool es_de_id(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The first `n` id characters of `t`, the others skipped.
std::string solo_id(std::string_view t, std::size_t n) {
    std::string r;
    for (char c : t) {
        if (r.size() == n) break;
        if (es_de_id(c)) r += c;
    }
    return r;
}

// Control characters other than the line feed removed, no trimming, the first `n` kept.
std::string limpiar_texto_libre(std::string_view t, std::size_t n) {
    std::string r;
    std::size_t i = 0, cuenta = 0;
    while (i < t.size() && cuenta < n) {
        const char32_t c = nucleo::utf8::siguiente(t, i);
        // The line feed is tested first because es_control counts it too. A skipped character
        // doesn't use up the limit: with n = 2, a tab followed by "abc" gives "ab".
        if (c != U'\n' && es_control(c)) continue;
        nucleo::utf8::agregar(r, c);
        ++cuenta;
    }
    return r;
}

bool color_valido(std::string_view t) {
    t = nucleo::texto::recortar(t);
    if (t.size() != 7 || t[0] != '#') return false;
    return std::all_of(t.begin() + 1, t.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

float limitar(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Brings a box into the frame with at least `m` of width and height.
void colocar(float& x, float& y, float& ancho, float& alto, float m) {
    if (!std::isfinite(ancho)) ancho = 0.25f;
    if (!std::isfinite(alto)) alto = 0.25f;
    // The size is settled before the position, because the room left for x and y depends on it. A
    // box at x = 0.9 with a width of 0.25 moves to x = 0.75 and ends at the frame's edge; a width
    // of 3 becomes 1 and forces x to 0.
    ancho = limitar(ancho, m, 1);
    alto = limitar(alto, m, 1);
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    x = limitar(x, 0, 1 - ancho);
    y = limitar(y, 0, 1 - alto);
}

float finito_o(float v, float defecto, float lo, float hi) { return std::isfinite(v) ? limitar(v, lo, hi) : defecto; }

// The types capas_de_escena can turn into layers. A new type has to be added in both places: if it
// is missing here, limpiar_contenido deletes its elements from the set.
bool tipo_valido(std::string_view t) {
    for (const char* k : {"pantalla", "camara", "imagen", "texto", "chat", "alertas", "repeticion", "vuelvo"})
        if (t == k) return true;
    return false;
}

// Cleans a hotkey's label; false when its key is no key at all.
bool limpiar_tecla(ajustes::Tecla& t) {
    t.texto = limpiar(t.texto, 40);
    return t.vk >= 1 && t.vk <= 255;
}

Elemento entero(const char* tipo) {
    Elemento e = ajustes::texto_por_defecto();
    e.tipo = tipo;
    e.x = 0;
    e.y = 0;
    e.ancho = 1;
    e.alto = 1;
    return e;
}

EscenaPropia escena(const char* id, std::string nombre, std::vector<Elemento> elementos) {
    EscenaPropia e;
    e.id = id;
    e.nombre = std::move(nombre);
    e.elementos = std::move(elementos);
    return e;
}

void limpiar_contenido(EscenaPropia& s) {
    s.nombre = limpiar(s.nombre, 30);
    if (!color_valido(s.fondo)) s.fondo = kFondo;
    s.fondo_imagen = limpiar(s.fondo_imagen, 500);
    // Unknown types go before the cut to kMaxElementos, so they don't take places from elements
    // that can be drawn.
    std::erase_if(s.elementos, [](const Elemento& e) { return !tipo_valido(e.tipo); });
    if (s.elementos.size() > kMaxElementos) s.elementos.resize(kMaxElementos);
    for (Elemento& e : s.elementos) {
        colocar(e.x, e.y, e.ancho, e.alto, 0.03f);
        if (e.recorte.size() != 4) e.recorte = {0, 0, 0, 0};
        const auto& r = e.recorte;
        const bool malo = std::any_of(r.begin(), r.end(), [](float v) { return !std::isfinite(v) || v < 0; });
        // Values 0 and 2 are added, as are 1 and 3, and a pair may take at most 0.95 so that some
        // of the picture is left. With 0.5 and 0.5 the sum is 1, and all four go back to zero.
        if (malo || r[0] + r[2] > 0.95f || r[1] + r[3] > 0.95f) e.recorte = {0, 0, 0, 0};
        e.texto = e.tipo == "vuelvo" ? limpiar(e.texto, 40) : limpiar_texto_libre(e.texto, 200);
        e.mensaje = limpiar(e.mensaje, 90);
        e.minutos = std::min<std::uint32_t>(e.minutos, 120);
        if (!color_valido(e.color)) e.color = kColorTexto;
        // Emptied instead of given a default: leer_color finds no colour in an empty string, and
        // the layer then carries no frame colour.
        if (!color_valido(e.marco)) e.marco.clear();
        e.tam = finito_o(e.tam, 0.06f, 0.01f, 0.3f);
        e.opacidad = finito_o(e.opacidad, 0.45f, 0.1f, 1);
        e.segundos = std::min<std::uint32_t>(e.segundos, 600);
        e.alinear = std::min<std::uint8_t>(e.alinear, 2);
        e.camara = limpiar(e.camara, 500);
        e.imagen = limpiar(e.imagen, 500);
        if (e.tecla && !limpiar_tecla(*e.tecla)) e.tecla.reset();
    }
}

bool tiene(const std::vector<EscenaPropia>& l, std::string_view id) {
    return std::any_of(l.begin(), l.end(), [&](const EscenaPropia& s) { return s.id == id; });
}

// Sets from before own scenes existed: the pause card and the game scene made from the old members.
void convertir(Escenas& e) {
    // A scene already called "vuelvo" or "juego" is kept as it is. The card is inserted first and
    // "juego" then goes ahead of it, which leaves juego, vuelvo and the rest when both are new.
    if (!tiene(e.propias, "vuelvo")) {
        Elemento v = entero("vuelvo");
        v.texto = e.titulo;
        v.mensaje = e.mensaje;
        v.minutos = e.minutos;
        v.marca = e.marca;
        e.titulo.clear();
        e.mensaje.clear();
        e.propias.insert(e.propias.begin(), escena("vuelvo", idioma::traducir("Ahora vuelvo"), {v}));
    }
    if (!tiene(e.propias, "juego")) {
        std::vector<Elemento> lista{entero("pantalla")};
        for (const auto& c : e.camaras) {
            Elemento el = ajustes::texto_por_defecto();
            el.tipo = "camara";
            el.camara = c.id;
            el.marco = c.marco;
            el.x = c.x;
            el.y = c.y;
            el.ancho = c.ancho;
            el.alto = c.alto;
            el.redonda = c.redonda;
            el.on = c.on && !c.id.empty();
            lista.push_back(std::move(el));
        }
        if (e.chat.en_juego) {
            Elemento el = ajustes::texto_por_defecto();
            el.tipo = "chat";
            el.x = e.chat.x;
            el.y = e.chat.y;
            el.ancho = e.chat.ancho;
            el.alto = e.chat.alto;
            el.tam = e.chat.tam;
            el.color = e.chat.color;
            el.fondo = e.chat.fondo;
            lista.push_back(std::move(el));
        }
        e.camaras.clear();
        e.propias.insert(e.propias.begin(), escena("juego", idioma::traducir("Juego"), std::move(lista)));
    }
    e.chat.en_juego = false;
    if (e.pausa.empty() && tiene(e.propias, "vuelvo")) e.pausa = "vuelvo";
    // An existing order keeps its sequence and gains what it lacks: {a, b} becomes {juego, a, b,
    // vuelvo}. An empty one is built from the list in the same shape.
    if (!e.orden.empty()) {
        if (std::find(e.orden.begin(), e.orden.end(), "juego") == e.orden.end()) e.orden.insert(e.orden.begin(), "juego");
        if (std::find(e.orden.begin(), e.orden.end(), "vuelvo") == e.orden.end()) e.orden.push_back("vuelvo");
    } else {
        e.orden.push_back("juego");
        for (const auto& s : e.propias)
            if (s.id != "juego" && s.id != "vuelvo") e.orden.push_back(s.id);
        e.orden.push_back("vuelvo");
    }
    // Marks the set as converted. Without it the next pass would bring back a "juego" or "vuelvo"
    // scene the user had deleted.
    e.version = 2;
}

}  // namespace

// The limit counts characters kept, not bytes. Line feeds are removed too, with no space in their
// place: the two lines "a" and "b" become "ab".
std::string limpiar(std::string_view texto, std::size_t n) {
    texto = nucleo::texto::recortar(texto);
    std::string r;
    std::size_t i = 0, cuenta = 0;
    while (i < texto.size() && cuenta < n) {
        const char32_t c = nucleo::utf8::siguiente(texto, i);
        if (es_control(c)) continue;
        nucleo::utf8::agregar(r, c);
        ++cuenta;
    }
    // Again after the cut, so that cleaning a cleaned text changes nothing.
    return std::string(nucleo::texto::recortar(r));
}

// Takes the last part between slashes that isn't empty, so a trailing slash does no harm:
// "sitio/Canal_Uno/" gives "canal_uno". Text without an id character gives an empty name.
std::string nombre_canal(std::string_view texto) {
    texto = nucleo::texto::recortar(texto);
    while (!texto.empty() && texto.front() == '@') texto.remove_prefix(1);
    std::string_view ultimo;
    std::size_t i = 0;
    while (i <= texto.size()) {
        const auto fin = std::min(texto.find('/', i), texto.size());
        if (fin > i) ultimo = texto.substr(i, fin - i);
        i = fin + 1;
    }
    std::string r = solo_id(ultimo, 40);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

Escenas normalizar_escenas(Escenas e) {
    if (e.version == 0 || e.version == 1) convertir(e);

    std::vector<EscenaPropia> propias;
    std::set<std::string> vistos;
    for (auto& s : e.propias) {
        s.id = solo_id(s.id, 24);
        // Ids are compared after cleaning, so "a b" and "ab" count as duplicates and the first one
        // stays.
        if (s.id.empty() || !vistos.insert(s.id).second) continue;
        limpiar_contenido(s);
        propias.push_back(std::move(s));
    }
    if (propias.size() > kMaxEscenas) propias.resize(kMaxEscenas);
    if (propias.empty()) propias.push_back(escena("juego", idioma::traducir("Juego"), {entero("pantalla")}));
    e.propias = std::move(propias);

    // Built after the cut to kMaxEscenas, so references to a scene that was cut go as well.
    std::set<std::string> validas;
    for (const auto& s : e.propias) validas.insert(s.id);
    auto valida = [&](const std::string& id) { return validas.count(id) > 0; };

    if (!valida(e.pausa)) e.pausa.clear();
    std::erase_if(e.por_plataforma, [&](const auto& kv) { return !valida(kv.second); });
    std::erase_if(e.conjuntos, [](const auto& kv) { return !buscar_plataforma(kv.second); });
    // A group is named by a platform that maps to itself, and an entry has to point to such an
    // owner. With a to a, b to a and c to b, b stays in a's group and c goes, because b owns
    // nothing.
    std::set<std::string> duenas;
    for (const auto& [k, v] : e.conjuntos)
        if (k == v) duenas.insert(k);
    std::erase_if(e.conjuntos, [&](const auto& kv) { return !duenas.count(kv.second); });

    std::vector<EscenaPropia> copias;
    std::set<std::string> copias_vistas;
    for (auto& c : e.copias) {
        if (!valida(c.base)) continue;
        // The id is rebuilt from its parts, whatever the file says, so a base and a group share at
        // most one copy, the first.
        c.id = c.base + "__" + c.conjunto;
        if (!duenas.count(c.conjunto) || !copias_vistas.insert(c.id).second) continue;
        const auto base = std::find_if(e.propias.begin(), e.propias.end(), [&](const auto& s) { return s.id == c.base; });
        c.nombre = base->nombre;
        c.vertical = base->vertical;
        limpiar_contenido(c);
        // alternar_elemento looks for its element among the own scenes alone, so a key on a copy
        // would have nothing to act on.
        for (auto& el : c.elementos) el.tecla.reset();
        copias.push_back(std::move(c));
    }
    e.copias = std::move(copias);

    std::vector<std::string> orden;
    for (const auto& id : e.orden)
        if (valida(id) && std::find(orden.begin(), orden.end(), id) == orden.end()) orden.push_back(id);
    e.orden = std::move(orden);

    for (auto it = e.teclas.begin(); it != e.teclas.end();)
        it = valida(it->first) && limpiar_tecla(it->second) ? std::next(it) : e.teclas.erase(it);

    auto& chat = e.chat;
    chat.twitch = nombre_canal(chat.twitch);
    chat.kick = nombre_canal(chat.kick);
    for (auto& [k, v] : chat.etiquetas) v = limpiar(v, 20);
    std::erase_if(chat.etiquetas, [](const auto& kv) { return kv.second.empty(); });
    colocar(chat.x, chat.y, chat.ancho, chat.alto, 0.05f);
    chat.tam = finito_o(chat.tam, 0.024f, 0.012f, 0.08f);
    if (!color_valido(chat.color)) chat.color = kColorTexto;
    chat.filtro.personas = limpiar(chat.filtro.personas, 1000);
    chat.filtro.palabras = limpiar(chat.filtro.palabras, 1000);
    e.alertas.segundos = std::clamp<std::uint32_t>(e.alertas.segundos, 3, 20);
    return e;
}

// Copes with an incomplete order: with scenes a, b, c and the order {c, x}, the result is c, a, b.
// Copies are not listed.
std::vector<std::string> orden_escenas(const Escenas& e) {
    std::vector<std::string> r;
    for (const auto& id : e.orden)
        if (tiene(e.propias, id) && std::find(r.begin(), r.end(), id) == r.end()) r.push_back(id);
    for (const auto& s : e.propias)
        if (std::find(r.begin(), r.end(), s.id) == r.end()) r.push_back(s.id);
    return r;
}

}  // namespace replay::escena
