/*
 * Maps words and serial letters to region codes and combines both for a list of games. detectar
 * gathers the emulated games, has them identified in one call, then tries three sources in order
 * of preference, moving on when the previous one gave no code. The word and letter functions hold
 * no state and can be used alone.
 */
#include "emuvyr/region.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/identificar.hpp"
#include "nucleo/texto.hpp"

namespace emuvyr::region {

namespace {

using sv = std::string_view;

// Keys are lower-case and compared whole, so "u" does not match inside "europe". The literal for
// "españa" is split because the "a" after \xB1 would otherwise be read as another hexadecimal
// digit.
constexpr std::pair<sv, sv> kPalabras[] = {
    {"u", "usa"}, {"us", "usa"}, {"usa", "usa"}, {"ntsc-u", "usa"}, {"america", "usa"},
    {"e", "eur"}, {"eu", "eur"}, {"eur", "eur"}, {"pal", "eur"}, {"europe", "eur"},
    {"j", "jpn"}, {"jp", "jpn"}, {"jpn", "jpn"}, {"japan", "jpn"}, {"ntsc-j", "jpn"},
    {"w", "world"}, {"world", "world"},
    {"k", "kor"}, {"kor", "kor"}, {"korea", "kor"},
    {"asia", "asia"},
    {"aus", "aus"}, {"australia", "aus"},
    {"bra", "bra"}, {"brazil", "bra"},
    {"chn", "chn"}, {"china", "chn"},
    {"f", "fra"}, {"fra", "fra"}, {"france", "fra"},
    {"g", "ger"}, {"ger", "ger"}, {"germany", "ger"},
    {"i", "ita"}, {"ita", "ita"}, {"italy", "ita"},
    {"uk", "uk"}, {"united kingdom", "uk"},
    {"russia", "rus"},
    {"holland", "hol"}, {"netherlands", "hol"},
    {"s", "esp"}, {"spain", "esp"}, {"espa\xC3\xB1" "a", "esp"},
    {"taiwan", "tai"},
};

}  // namespace

// The returned view points into the constant table, not into `palabra`, so it outlives the
// argument.
std::optional<sv> region_de_palabra(sv palabra) {
    const std::string bajo = nucleo::texto::minusculas_ascii(nucleo::texto::recortar(palabra));
    if (bajo.empty()) return std::nullopt;
    for (const auto& [p, codigo] : kPalabras)
        if (p == bajo) return codigo;
    return std::nullopt;
}

std::optional<std::string> region_de_texto(sv texto) {
    std::size_t abre = texto.find('(');
    while (abre != sv::npos) {
        const std::size_t siguiente = texto.find('(', abre + 1);
        // A group ends at its ')' or, if that is missing, at the next '(' or the end of the text.
        // In "Game (Rev 1) (Japan, USA)" the first group gives nothing and the second gives jpn.
        sv grupo = texto.substr(abre + 1, siguiente == sv::npos ? sv::npos : siguiente - abre - 1);
        if (const auto cierra = grupo.find(')'); cierra != sv::npos) grupo = grupo.substr(0, cierra);
        // With no comma left, `coma` is the group's size and `i` becomes one more, which ends the
        // loop; an empty group is tried once as an empty word and gives nothing.
        for (std::size_t i = 0; i <= grupo.size();) {
            const std::size_t coma = std::min(grupo.find(',', i), grupo.size());
            if (auto r = region_de_palabra(grupo.substr(i, coma - i))) return std::string(*r);
            i = coma + 1;
        }
        abre = siguiente;
    }
    return std::nullopt;
}

std::optional<std::string> region_de_serie(sv sistema, sv serie) {
    // Does not check the index: each branch must test the serial's length before calling it.
    auto letra = [&](std::size_t i) -> char {
        const char c = serie[i];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    };
    if (sistema == "ps1" || sistema == "ps2" || sistema == "psp") {
        if (serie.size() < 3) return std::nullopt;
        // "SLUS-20312" has U here and gives usa; "SLES-50003" has E and gives eur.
        switch (letra(2)) {
            case 'A': case 'C': case 'H': return "asia";
            case 'E': return "eur";
            case 'J': case 'M': case 'P': return "jpn";
            case 'K': return "kor";
            case 'U': return "usa";
            default: return std::nullopt;
        }
    }
    if (sistema == "gc_wii") {
        if (serie.size() < 4) return std::nullopt;
        // Here E means usa, not eur as above: "GALE01" gives usa and "GALP01" gives eur.
        switch (letra(3)) {
            case 'D': return "ger";
            case 'E': return "usa";
            case 'F': return "fra";
            case 'H': return "hol";
            case 'I': return "ita";
            case 'J': return "jpn";
            case 'K': case 'Q': case 'T': return "kor";
            case 'L': case 'M': case 'P': case 'X': case 'Y': case 'Z': return "eur";
            case 'R': return "rus";
            case 'S': return "esp";
            case 'U': return "aus";
            case 'W': return "tai";
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> detectar(Estado& e, const std::vector<biblioteca::Juego>& juegos) {
    std::vector<nombres::RefJuego> refs;
    for (const auto& j : juegos)
        if (j.tienda == biblioteca::Tienda::emuvyr) refs.push_back({j.id, j.id_tienda});
    const auto identidades = nombres::identificar(e, refs);
    std::map<std::string, std::string> regiones;
    for (const auto& r : refs) {
        const auto sistema = nombres::sistema_de_id(r.id);
        // Without a system in its id a game is left out, even if its file name carries a region
        // tag.
        if (!sistema) continue;
        std::optional<std::string> codigo;
        if (auto it = identidades.find(r.id); it != identidades.end() && it->second.serie)
            codigo = region_de_serie(*sistema, *it->second.serie);
        if (!codigo) codigo = region_de_texto(std::filesystem::path(r.ruta).stem().string());
        // The official name is looked up last, for games that neither serial nor file name
        // settled.
        if (!codigo)
            if (auto oficial = nombres::base_nombres(e, r.id)) codigo = region_de_texto(*oficial);
        if (codigo) regiones[r.id] = std::move(*codigo);
    }
    return regiones;
}

}  // namespace emuvyr::region
