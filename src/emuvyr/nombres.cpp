/*
 * Turns game titles and file names into keys that can be compared, and picks a regional variant
 * among entries that share a title. A file name first loses its extension and bracketed tags;
 * clave_titulo then reduces what is left to bare lower-case letters and digits. clave_titulo_dat
 * runs that whole path and drops the word "the" in between. No function keeps state, so they can
 * be called in any order.
 */
#include "emuvyr/nombres.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "emuvyr/region.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr::nombres {

namespace {

// Full Unicode lower-casing (so "İ" and final sigma come out as the standard says), by the root
// locale: a title's key never depends on the user's language.
std::string minusculas_completas(std::string_view t) {
    // Pure ASCII needs no Unicode tables, so most of the ICU work below is for text with a byte
    // from 0x80 up.
    if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return nucleo::texto::minusculas_ascii(t);
    const std::string valido = nucleo::utf8::con_sustitucion(t);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(valido.data(), static_cast<std::int32_t>(valido.size())));
    u.toLower(icu::Locale::getRoot());
    std::string fuera;
    u.toUTF8String(fuera);
    return fuera;
}

// Outside ASCII the general category decides: a combining mark is neither letter nor number, so it
// cuts a word in clave_titulo.
bool letra_o_numero(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

std::string clave_titulo(std::string_view titulo) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kRomanos = {{
        {"ii", "2"}, {"iii", "3"}, {"iv", "4"}, {"v", "5"}, {"vi", "6"}, {"vii", "7"}, {"viii", "8"}, {"ix", "9"},
    }};
    const std::string bajo = minusculas_completas(titulo);
    std::string clave, palabra;
    // Closes the current word and adds it to the key. The comparison takes whole words only: "vii"
    // becomes "7" while "viking" stays, and "band" keeps its "and". A lone "i" or "x" is not in
    // the table and stays a letter.
    auto cerrar = [&] {
        if (palabra.empty() || palabra == "and") {
            palabra.clear();
            return;
        }
        std::string_view pieza = palabra;
        for (const auto& [romano, digito] : kRomanos)
            if (palabra == romano) pieza = digito;
        clave += pieza;
        palabra.clear();
    };
    for (std::size_t i = 0; i < bajo.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(bajo, i);
        if (letra_o_numero(c)) palabra.append(bajo, inicio, i - inicio);
        else cerrar();
    }
    // The last word has no separator after it; without this call "Star Quest VII" would give
    // "starquest".
    cerrar();
    return clave;
}

// One depth counter serves both kinds of bracket, so "(a [b] c)" goes as a whole and an opening
// bracket that is never closed drops the rest. Walking by bytes splits no character, as UTF-8 has
// no ASCII byte inside a longer sequence.
std::string limpiar_nombre(std::string_view nombre) {
    std::string fuera;
    int nivel = 0;
    for (char c : nombre) {
        if (c == '(' || c == '[') {
            ++nivel;
        } else if (c == ')' || c == ']') {
            // A stray closing bracket is dropped and the depth stays at zero; a negative depth
            // would lose the text after it.
            nivel = std::max(0, nivel - 1);
        } else if (nivel == 0) {
            fuera.push_back(c == '_' ? ' ' : c);
        }
    }
    std::string limpio;
    for (std::size_t i = 0; i < fuera.size();) {
        const std::size_t inicio = i;
        const char32_t c = nucleo::utf8::siguiente(fuera, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (!limpio.empty() && limpio.back() != ' ') limpio.push_back(' ');
        } else {
            limpio.append(fuera, inicio, i - inicio);
        }
    }
    if (!limpio.empty() && limpio.back() == ' ') limpio.pop_back();
    if (limpio.empty()) return std::string(nombre);
    return limpio;
}

std::string nombre_de_archivo(const std::filesystem::path& ruta) {
    std::string nombre = nucleo::utf8::con_sustitucion(ruta.filename().string());
    if (const auto punto = nombre.rfind('.'); punto != std::string::npos) nombre.resize(punto);
    if (nombre.empty()) return {};
    return limpiar_nombre(nombre);
}

std::string clave_titulo_dat(std::string_view nombre) {
    // The added ".x" gives nombre_de_archivo an extension to cut. Without it a title such as "Dr.
    // Quest" would lose everything from its own dot.
    const std::string limpio = nombre_de_archivo(std::filesystem::path(std::string(nombre) + ".x"));
    std::string unido;
    for (std::size_t i = 0; i < limpio.size();) {
        const std::size_t fin = std::min(limpio.find(' ', i), limpio.size());
        const std::string_view palabra(limpio.data() + i, fin - i);
        // Commas are ignored for the comparison alone; the word joins with them and clave_titulo
        // drops them later.
        std::string_view sin_comas = palabra;
        while (!sin_comas.empty() && sin_comas.front() == ',') sin_comas.remove_prefix(1);
        while (!sin_comas.empty() && sin_comas.back() == ',') sin_comas.remove_suffix(1);
        if (!palabra.empty() && nucleo::texto::minusculas_ascii(sin_comas) != "the") {
            if (!unido.empty()) unido.push_back(' ');
            unido += palabra;
        }
        i = fin + 1;
    }
    return clave_titulo(unido);
}

// The result points into `candidatos`, so it is valid only while that vector stays unchanged. An
// empty list gives null.
const Entrada* elegir_por_region(const std::vector<Entrada>& candidatos, const std::optional<std::string>& region) {
    if (!region || *region == "world") {
        const Entrada* mejor = nullptr;
        int rango_mejor = -1;
        for (const auto& c : candidatos) {
            const int rango = c.juego.find("(Europe") != std::string::npos  ? 3
                              : c.juego.find("(World") != std::string::npos ? 2
                              : c.juego.find("USA") != std::string::npos    ? 1
                                                                            : 0;
            // Starting from -1 lets an entry of rank 0 win when no better one exists, and the
            // strict comparison keeps the first of equals.
            if (rango > rango_mejor) {
                mejor = &c;
                rango_mejor = rango;
            }
        }
        return mejor;
    }
    std::vector<std::optional<std::string>> suyas;
    suyas.reserve(candidatos.size());
    for (const auto& c : candidatos) suyas.push_back(region::region_de_texto(c.juego));
    auto primera = [&](std::string_view codigo) -> const Entrada* {
        for (std::size_t i = 0; i < candidatos.size(); ++i)
            if (suyas[i] && *suyas[i] == codigo) return &candidatos[i];
        return nullptr;
    };
    if (auto c = primera(*region)) return c;
    static constexpr std::string_view kEuropeas[] = {"eur", "esp", "fra", "ger", "ita", "uk", "hol"};
    // A European file without an entry of its own falls back to the general European one: "esp"
    // tries "esp", then "eur", then "world".
    if (std::find(std::begin(kEuropeas), std::end(kEuropeas), *region) != std::end(kEuropeas))
        if (auto c = primera("eur")) return c;
    return primera("world");
}

}  // namespace emuvyr::nombres
