// Regions from name tags and serial letters, the databases' title key, the regional pick, and
// the title key every area compares titles with.
#include "emuvyr/region.hpp"

#include <gtest/gtest.h>

#include "emuvyr/nombres.hpp"

namespace prueba_region_emuvyr {

using emuvyr::nombres::Entrada;
using std::optional;
using std::string;

// The first known word wins, so "(USA, Europe)" and "(Europe, USA)" differ. A group with no known
// word, such as "(En,Fr)", passes the search on to the next one, and a group left open at the end
// of the text is still read.
TEST(RegionDeTexto, la_primera_palabra_entre_parentesis) {
    // Square brackets do not count, and short codes such as "rus" or "esp" are no region words
    // although "pal" is one. Case is ignored for ASCII letters only: the small ñ matches and the
    // capital Ñ does not. The literals with ñ are split in two because a hexadecimal escape would
    // otherwise take the following "a" as one more digit.
    const std::pair<const char*, optional<string>> casos[] = {
        {"Game (USA, Europe)", "usa"},
        {"Game (Europe, USA)", "eur"},
        {"Game [USA]", std::nullopt},
        {"Game (pal)", "eur"},
        {"Game (PAL)", "eur"},
        {"Game (Spain)", "esp"},
        {"Game (Espa\xC3\xB1" "a)", "esp"},
        {"Game (ESPA\xC3\x91" "A)", std::nullopt},
        {"Game (rus)", std::nullopt},
        {"Game (Russia)", "rus"},
        {"Game (hol) (tai) (esp)", std::nullopt},
        {"Game (Japan, USA)", "jpn"},
        {"Game (En,Fr) (Europe)", "eur"},
        {"Game (Rev 1)", std::nullopt},
        {"Game ( united kingdom )", "uk"},
        {"Game (x) (NTSC-U", "usa"},
        {"Game (Q)", std::nullopt},
        {"Game", std::nullopt},
        {"", std::nullopt},
        {"Game (World)", "world"},
    };
    for (const auto& [texto, region] : casos) EXPECT_EQ(emuvyr::region::region_de_texto(texto), region) << texto;
}

// PlayStation serials carry the region in the third letter, gc_wii ones in the fourth, so the same
// letter can differ: E is Europe in SCES and the USA in GALE.
TEST(RegionDeSerie, letras_por_sistema) {
    struct Caso {
        const char* sistema;
        const char* serie;
        optional<string> region;
    };
    // Small letters are accepted, as in "slus-1". A serial too short to reach its region letter, a
    // letter with no region (SLZS, RMCG) and a system without such serials (nes) give no region.
    const Caso casos[] = {
        {"ps2", "SLUS-20312", "usa"}, {"psp", "ULJM05000", "jpn"}, {"ps1", "SCES-00001", "eur"},
        {"ps1", "SCKA-1", "kor"},     {"ps1", "slus-1", "usa"},    {"ps1", "SL", std::nullopt},
        {"ps2", "SLZS", std::nullopt}, {"gc_wii", "RMCP01", "eur"}, {"gc_wii", "GALE01", "usa"},
        {"gc_wii", "RMCD01", "ger"},  {"gc_wii", "RMCG01", std::nullopt}, {"gc_wii", "RMCW", "tai"},
        {"gc_wii", "RMC", std::nullopt}, {"nes", "SLUS-20312", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(emuvyr::region::region_de_serie(c.sistema, c.serie), c.region) << c.sistema << " " << c.serie;
}

TEST(ClaveTitulo, ejemplos_y_minusculas_completas) {
    // The Greek word ends in the final form of sigma, which needs lower-casing that looks at the
    // letter's place in the word. The single-character Roman numeral three is only lower-cased,
    // not turned into 3, and full-width letters stay full-width.
    const std::pair<const char*, const char*> casos[] = {
        {"The Story of Star Quest: A Road to the Sky", "thestoryofstarquestaroadtothesky"},
        {"Star Quest VII", "starquest7"},
        {"star-quest 7", "starquest7"},
        {"Hero & Friend", "herofriend"},
        {"Hero and Friend", "herofriend"},
        {"Star Quest II", "starquest2"},
        {"Star Quest I", "starquesti"},
        {"Star Quest X", "starquestx"},
        {"!!! ... ???", ""},
        {"Pok\xC3\xA9mon ROJO", "pok\xC3\xA9monrojo"},
        // Full lower-casing: dotted capital I gives i and a combining dot, a mark that is no letter.
        {"\xC4\xB0stanbul", "istanbul"},
        {"\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\xA5\xCE\xA3", "\xCE\xBF\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCF\x85\xCF\x82"},
        {"\xE2\x85\xA2 Roman numeral", "\xE2\x85\xB2romannumeral"},
        {"\xEF\xBC\xA6\xEF\xBC\xA6 \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "\xEF\xBD\x86\xEF\xBD\x86\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
    };
    for (const auto& [titulo, clave] : casos) EXPECT_EQ(emuvyr::nombres::clave_titulo(titulo), clave) << titulo;
}

// The article is dropped at the front, or after a comma even when a subtitle follows, so the first
// two rows share one key. Unlike this key, the one of the test above keeps "the". A name made only
// of a tag keeps its word: "(Beta)" gives "beta".
TEST(ClaveTituloDat, sin_the_ni_etiquetas) {
    const std::pair<const char*, const char*> casos[] = {
        {"Story of Star Quest, The - Sky Road (USA)", "storyofstarquestskyroad"},
        {"The Story of Star Quest - Sky Road", "storyofstarquestskyroad"},
        {"THE Game [!]", "game"},
        {"Other Game, the", "othergame"},
        {"Dr. Mario (World)", "drmario"},
        {"(Beta)", "beta"},
        {"", ""},
    };
    for (const auto& [nombre, clave] : casos) EXPECT_EQ(emuvyr::nombres::clave_titulo_dat(nombre), clave) << nombre;
}

// The file's own region comes first. Germany then accepts a European variant, but Korea does not,
// and Japan accepts World but neither USA nor Europe.
TEST(ElegirPorRegion, la_variante_de_la_region_del_archivo) {
    struct Caso {
        const char* archivo;
        std::vector<const char*> candidatos;
        optional<string> elegido;
    };
    // A file without a region prefers Europe, then World over USA, and Japan over Korea. A World
    // file with no World variant takes Europe. When no candidate fits, or there are none, the
    // result is null instead of the first in the list.
    const Caso casos[] = {
        {"Puzzle (Germany)", {"Puzzle (Europe)", "Puzzle (USA)"}, "Puzzle (Europe)"},
        {"Game", {"Game (USA)", "Game (Japan)", "Game (Europe)"}, "Game (Europe)"},
        {"Game", {"Game (USA)", "Game (World)"}, "Game (World)"},
        {"Game", {"Game (Japan)", "Game (Korea)"}, "Game (Japan)"},
        {"Game (World)", {"Game (USA)", "Game (Europe)"}, "Game (Europe)"},
        {"Game (Japan)", {"Game (USA)", "Game (Europe)"}, std::nullopt},
        {"Game (Japan)", {"Game (USA)", "Game (World)"}, "Game (World)"},
        {"Game (USA)", {"Game (Europe)", "Game (USA, Europe)"}, "Game (USA, Europe)"},
        {"Game (Korea)", {"Game (Europe)"}, std::nullopt},
        {"Game", {}, std::nullopt},
    };
    for (const auto& c : casos) {
        std::vector<Entrada> lista;
        // The second value is the same for each candidate, so the choice can rest only on the name
        // and its region.
        for (const char* n : c.candidatos) lista.push_back({n, "Base"});
        // The answer is a pointer, not a copy, so lista has to live until the comparison is done.
        const Entrada* e = emuvyr::nombres::elegir_por_region(lista, emuvyr::region::region_de_texto(c.archivo));
        // Null becomes an empty optional, which lets "nothing chosen" be compared like any other
        // answer.
        EXPECT_EQ(e ? optional<string>(e->juego) : std::nullopt, c.elegido) << c.archivo;
    }
}

}  // namespace prueba_region_emuvyr
