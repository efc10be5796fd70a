/*
 * Turns the queue of recent chat messages into the finished lines of the chat box. capa_chat takes
 * the settings in force and the queue's change counter, and returns the cached list while both
 * match what it was built from; otherwise it copies the queue, passes the copy through filtrar and
 * builds a new list. The filter compares lower-cased text against name and word lists that are
 * split beforehand, so a batch pays for the splitting once. The cache's mutex is held for the
 * comparison and for the final exchange, not for the work between them.
 */
#include "replay/directo/capa_chat.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "nucleo/hex.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"

namespace replay::chat {

namespace {

// Compared with the author's lower-cased name, so an entry with a capital would never match.
constexpr std::array<std::string_view, 11> kBots = {"nightbot", "streamelements", "streamlabs", "moobot",
                                                    "fossabot", "wizebot", "botrix", "kickbot",
                                                    "soundalerts", "sery_bot", "streamlootsbot"};
constexpr std::array<std::u32string_view, 13> kDominios = {U"com", U"net", U"org", U"tv", U"gg", U"io", U"ly",
                                                           U"me", U"es", U"co", U"xyz", U"ru", U"info"};

std::u32string minusculas(std::string_view t) {
    return nucleo::utf8::a_u32(nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(t)));
}

// A comma-separated list, each entry lower-cased and trimmed; empty entries left out. White space
// around an entry is the user's typing, not part of the name or word.
std::vector<std::u32string> lista(std::string_view texto, bool sin_arroba) {
    // With sin_arroba, " @Ana , ,BOB" is cut into " @ana ", " " and "bob", and comes out as "ana"
    // and "bob".
    std::vector<std::u32string> r;
    for (std::u32string e : [&] {
             std::vector<std::u32string> piezas{{}};
             for (char32_t c : minusculas(texto)) {
                 if (c == U',') piezas.emplace_back();
                 else piezas.back().push_back(c);
             }
             return piezas;
         }()) {
        auto vacio = [](char32_t c) { return nucleo::utf8::es_espacio(c); };
        while (!e.empty() && vacio(e.back())) e.pop_back();
        std::size_t i = 0;
        while (i < e.size() && vacio(e[i])) ++i;
        if (sin_arroba)
            while (i < e.size() && e[i] == U'@') ++i;
        e.erase(0, i);
        if (!e.empty()) r.push_back(std::move(e));
    }
    return r;
}

// The letters around a match decide: "ola" is refused inside "hola" because an "h" stands before
// it, but found in "hola, ola!" at position 6. The search goes on from i + 1, so a refused match
// does not hide a later one.
bool palabra_entera(const std::u32string& texto, const std::u32string& palabra) {
    for (auto i = texto.find(palabra); i != std::u32string::npos; i = texto.find(palabra, i + 1)) {
        const bool antes = i > 0 && nucleo::utf8::es_alfanumerico(texto[i - 1]);
        const auto fin = i + palabra.size();
        const bool despues = fin < texto.size() && nucleo::utf8::es_alfanumerico(texto[fin]);
        if (!antes && !despues) return true;
    }
    return false;
}

// "clips.twitch.tv/abc" is cut at the slash and its last part, "tv", is looked up in kDominios.
// "v1.2" fails because "2" is not there, and "espera..com" because two dots in a row are taken as
// punctuation.
bool es_enlace_u32(std::u32string_view w) {
    if (w.find(U"://") != std::u32string_view::npos || w.starts_with(U"www.")) return true;
    w = w.substr(0, w.find_first_of(U"/?#"));
    const auto punto = w.rfind(U'.');
    if (punto == std::u32string_view::npos || punto == 0 || w[punto - 1] == U'.') return false;
    const auto final = w.substr(punto + 1);
    return std::find(kDominios.begin(), kDominios.end(), final) != kDominios.end();
}

bool con_enlace(const std::u32string& texto) {
    std::size_t i = 0;
    while (i < texto.size()) {
        while (i < texto.size() && nucleo::utf8::es_espacio(texto[i])) ++i;
        std::size_t fin = i;
        while (fin < texto.size() && !nucleo::utf8::es_espacio(texto[fin])) ++fin;
        // Punctuation at both ends is dropped, so "(kick.com)," is tested as "kick.com". A word
        // made only of punctuation leaves a equal to b and is skipped.
        std::size_t a = i, b = fin;
        while (a < b && !nucleo::utf8::es_alfanumerico(texto[a])) ++a;
        while (b > a && !nucleo::utf8::es_alfanumerico(texto[b - 1])) --b;
        if (b > a && es_enlace_u32(std::u32string_view(texto).substr(a, b - a))) return true;
        i = fin;
    }
    return false;
}

// The filter with its lists split once for a whole batch of messages.
struct Filtro {
    // A reference, so the settings must outlive the filter. It has to stay the first member: the
    // two lists below are initialised from it, in order of declaration.
    const ajustes::FiltroChat& f;
    std::vector<std::u32string> personas = lista(f.personas, true);
    std::vector<std::u32string> palabras = lista(f.palabras, false);

    bool pasa(const MensajeChat& m) const {
        if (f.comandos && m.texto.starts_with('!')) return false;
        const auto autor = minusculas(m.autor);
        if (f.bots) {
            const auto nombre = nucleo::utf8::a_utf8(autor);
            if (std::find(kBots.begin(), kBots.end(), nombre) != kBots.end()) return false;
        }
        if (std::find(personas.begin(), personas.end(), autor) != personas.end()) return false;
        // The message text is converted only when a word list or the link rule needs it.
        if (palabras.empty() && !f.enlaces) return true;
        const auto texto = minusculas(m.texto);
        for (const auto& p : palabras)
            if (palabra_entera(texto, p)) return false;
        return !f.enlaces || !con_enlace(texto);
    }
};

}  // namespace

bool es_enlace(std::string_view palabra) { return es_enlace_u32(nucleo::utf8::a_u32(palabra)); }

bool pasa_filtro(const MensajeChat& m, const ajustes::FiltroChat& f) { return Filtro{f}.pasa(m); }

std::vector<MensajeChat> filtrar(const std::vector<MensajeChat>& mensajes, const ajustes::FiltroChat& f) {
    const Filtro filtro{f};
    std::vector<MensajeChat> r;
    for (const auto& m : mensajes)
        if (filtro.pasa(m)) r.push_back(m);
    return r;
}

std::optional<std::uint32_t> leer_color(std::string_view t) {
    if (t.starts_with('#')) t.remove_prefix(1);
    const auto b = t.size() == 6 ? nucleo::de_hex(t) : std::nullopt;
    if (!b) return std::nullopt;
    // The three bytes are joined from the left: "#FF8000" goes through 0xFF and 0xFF80 to
    // 0xFF8000.
    std::uint32_t v = 0;
    for (unsigned char c : *b) v = v << 8 | c;
    return v;
}

std::optional<ajustes::Chat> ajustes_capa(Grabador& g) {
    auto e = g.escenas_directo.bloquear();
    if (e.envenenado() || !*e) return std::nullopt;
    return (*e)->chat;
}

ListaCapaChat capa_chat(Grabador& grabador, CacheCapa& cache) {
    const auto chat = ajustes_capa(grabador).value_or(ajustes::Chat{});
    // Read before the copy: a message added meanwhile moves it again and is picked up next frame.
    const auto cambios = cambios_chat(grabador);
    {
        std::lock_guard g(cache.m);
        if (cache.lista && cache.filtro == chat.filtro && cache.etiquetas == chat.etiquetas && cache.cambios == cambios)
            return cache.lista;
    }
    // If the queue's lock is poisoned the copy stays empty, and the result is an empty list, not a
    // null one.
    std::vector<MensajeChat> copia;
    if (auto q = mensajes_chat(grabador).bloquear(); !q.envenenado()) copia.assign(q->begin(), q->end());
    // A new list for every rebuild: the one handed out earlier may still be in use by a reader, so
    // it is replaced and not altered.
    auto lista = std::make_shared<std::vector<MensajeCapa>>();
    for (auto& m : filtrar(copia, chat.filtro)) {
        MensajeCapa c;
        c.plataforma = m.plataforma;
        if (auto it = chat.etiquetas.find(m.plataforma); it != chat.etiquetas.end()) c.etiqueta = it->second;
        c.autor = std::move(m.autor);
        c.texto = std::move(m.texto);
        c.instante = m.instante;
        // A missing or unreadable colour becomes 0, the same number that "#000000" gives.
        c.color = leer_color(m.color).value_or(0);
        lista->push_back(std::move(c));
    }
    std::lock_guard g(cache.m);
    cache.lista = std::move(lista);
    cache.filtro = chat.filtro;
    cache.etiquetas = chat.etiquetas;
    cache.cambios = cambios;
    return cache.lista;
}

}  // namespace replay::chat
