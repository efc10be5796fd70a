/*
 * Reduces a game's name to a compact key in three steps: palabras splits it, clave_juego decides
 * how many words count, and unir_palabras joins them. These keys are what the board is asked with
 * and what faults are filed under, so any change to the splitting, the word lists or the length
 * limit separates new entries from those already stored.
 */
#include "comunidad/fixvyr_claves.hpp"

#include <algorithm>
#include <array>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace fixvyr {

namespace {

// Words that only name an edition; a trailing run of them comes off a key when it holds one of
// the strong ones, so "Deluxe Edition" goes while a lone "Digital" stays.
constexpr std::array<std::string_view, 19> kEdicion{
    "game",    "of",       "the",     "year",    "goty",     "complete", "definitive", "deluxe",  "enhanced",   "ultimate",
    "gold",    "remastered", "edition", "standard", "premium", "digital",  "special",    "collector", "collectors"};
// Each strong word must also stand in kEdicion, since only words taken off through that list are
// tested against this one.
constexpr std::array<std::string_view, 9> kEdicionFuerte{"edition",  "goty", "complete", "definitive", "deluxe",
                                                         "enhanced", "ultimate", "gold",     "remastered"};
// Matched against whole words only, so "Diablo III" gives "diablo3" while the "vi" in "Vikings"
// stays. A lone "i" or "x" is left as a letter, as it may well be part of a title.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kNumerales{
    {{"ii", "2"}, {"iii", "3"}, {"iv", "4"}, {"v", "5"}, {"vi", "6"}, {"vii", "7"}, {"viii", "8"}, {"ix", "9"}}};

template <std::size_t N>
bool en(const std::array<std::string_view, N>& lista, std::string_view p) {
    return std::find(lista.begin(), lista.end(), p) != lista.end();
}

std::string unir_primeras(const std::vector<std::string>& ps, std::size_t k) {
    return unir_palabras(std::vector<std::string>(ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(k)));
}

}  // namespace

// Punctuation ends a word and "and" is dropped, so "Ratchet & Clank" and "Ratchet and Clank" give
// the same two words. An apostrophe also cuts, but "Assassin's" is whole again, as "assassins",
// once the words are joined.
std::vector<std::string> palabras(std::string_view nombre) {
    std::vector<std::string> r;
    std::string actual;
    const auto cerrar = [&] {
        if (!actual.empty() && actual != "and") r.push_back(actual);
        actual.clear();
    };
    const auto bajo = nucleo::texto::minusculas(nombre);
    std::size_t i = 0;
    while (i < bajo.size()) {
        const auto inicio = i;
        const char32_t c = nucleo::utf8::siguiente(bajo, i);
        // Bytes that cannot be decoded come back as the substitute character and act as a
        // separator.
        if (c != nucleo::utf8::kSustituto && nucleo::utf8::es_alfanumerico(c))
            actual.append(bajo, inicio, i - inicio);
        else
            cerrar();
    }
    cerrar();
    return r;
}

std::string unir_palabras(const std::vector<std::string>& ps) {
    std::string r;
    for (const auto& p : ps) {
        auto it = std::find_if(kNumerales.begin(), kNumerales.end(), [&](const auto& n) { return n.first == p; });
        r += it == kNumerales.end() ? std::string_view(p) : it->second;
    }
    return nucleo::utf8::primeros(r, kMaxClave);
}

// "Halo Deluxe Edition" loses its last two words and gives "halo". "Fable Digital" keeps both, as
// no strong word came off. "Game of the Year" keeps all four, because the one word left would
// itself be an edition word.
std::string clave_juego(std::string_view nombre) {
    const auto ps = palabras(nombre);
    const auto n = ps.size();
    auto k = n;
    while (k > 1 && en(kEdicion, ps[k - 1])) --k;
    const bool queda_titulo = std::any_of(ps.begin(), ps.begin() + static_cast<std::ptrdiff_t>(k), [](const auto& p) { return !en(kEdicion, p); });
    const bool quita_edicion = std::any_of(ps.begin() + static_cast<std::ptrdiff_t>(k), ps.end(), [](const auto& p) { return en(kEdicionFuerte, p); });
    return unir_primeras(ps, queda_titulo && quita_edicion ? k : n);
}

// The second key finds entries filed under the full title: "Halo Deluxe Edition" gives "halo" and
// "halodeluxeedition". The list has at least one element, possibly empty, so callers test front()
// before using it.
std::vector<std::string> claves_juego(std::string_view nombre) {
    std::vector<std::string> r{clave_juego(nombre)};
    auto entera = unir_palabras(palabras(nombre));
    if (!entera.empty() && entera != r.front()) r.push_back(std::move(entera));
    return r;
}

std::string recortar(std::string_view texto, std::size_t n) { return nucleo::utf8::primeros(nucleo::texto::recortar(texto), n); }

}  // namespace fixvyr
