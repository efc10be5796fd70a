// Names reduced to shapes: numbers become "#", words outside the vocabulary make the name "*".
#include "contribuir/contenido/contenido.hpp"

#include <gtest/gtest.h>

namespace {

namespace cc = contribuir_contenido;

// A name, whether it is a folder, and the shape expected for it. Shapes keep known words and
// separators, turn numbers into "#" and replace a whole part with "*" if one of its words is
// unknown. The tests go from complete names to the word check and the splitting of joined words
// that it relies on.
struct Caso {
    const char* nombre;
    bool carpeta;
    const char* forma;
};

}  // namespace

TEST(FormaNombre, ejemplos) {
    const cc::ContextoPalabras contexto{{}, "ana", "76561198000000000"};
    // A file's extension is treated apart and lowered, as in "Slot#.sav"; a folder has none, so
    // "Save1.2" gives "Save#.#". Numbers joined by separators become one "#", as 2024-05-01 does.
    // "5f3a9c0e" mixes digits with hexadecimal letters and counts as a number, but "cafe" has no
    // digit and is an unknown word. Three separators in a row are kept and four give "*".
    const Caso casos[] = {
        {"slot_03.sav", false, "slot_#.sav"},
        {"Slot03.SAV", false, "Slot#.sav"},
        {"save-2024-05-01.dat", false, "save-#.dat"},
        {"profile.json", false, "profile.json"},
        {"Profile Backup (2).bak", false, "Profile Backup (#).bak"},
        {"Hollowfield.sav", false, "*.sav"},
        {"SaveGame.sav", false, "SaveGame.sav"},
        {"SaveProfile.sav", false, "SaveProfile.sav"},
        {"5f3a9c0e.dat", false, "#.dat"},
        {"cafe.dat", false, "*.dat"},
        {"data.12345", false, "data.#"},
        {"data.sav~", false, "data.*"},
        {"save.superlongextension", false, "save.*"},
        {"Save1.2", true, "Save#.#"},
        {"Save1.2", false, "Save#.2"},
        {".config", false, ".config"},
        {"____", false, "*"},
        {"___", false, "___"},
        {"ana_save.sav", false, "*.sav"},
        {"Ana", true, "*"},
        {"76561198000000000", true, "#"},
        // A non-ASCII digit inside a word.
        {"save\xD9\xA3.dat", false, "*.dat"},
        {"HUDLayout.ini", false, "*.ini"},
        {"gpucache", true, "gpucache"},
        {"profile.", false, "profile.*"},
        {"Saves--old", true, "Saves--old"},
        {"Saves---_old", true, "*"},
        {"Guardado.sav", false, "*.sav"},
        {"élan.sav", false, "*.sav"},
        {"ab.cd", false, "ab.cd"},
        {"", false, "*"},
        {"2024_05_01", true, "#"},
    };
    for (const auto& c : casos) EXPECT_EQ(cc::forma_nombre(c.nombre, c.carpeta, contexto), c.forma) << c.nombre;
}

TEST(FormaNombre, las_palabras_del_juego_cuentan_como_conocidas) {
    cc::ContextoPalabras contexto{{"hollowfield", "hud", "layout"}, "ana", ""};
    EXPECT_EQ(cc::forma_nombre("Hollowfield.sav", false, contexto), "Hollowfield.sav");
    EXPECT_EQ(cc::forma_nombre("HUDLayout.ini", false, contexto), "HUDLayout.ini");
    // The word is still in the game's list, so this shows that the user's name is checked first.
    contexto.usuario = "hollowfield";
    EXPECT_EQ(cc::forma_nombre("Hollowfield.sav", false, contexto), "*.sav") << "the user's name never shows";
}

TEST(PalabraPermitida, usuario_id_cortas_y_listas) {
    const cc::ContextoPalabras contexto{{"zebra"}, "jo", "1234"};
    struct Caso {
        const char* palabra;
        bool permitida;
    };
    // One character passes and two unknown ones don't, counted as characters and not bytes: "Ñ"
    // takes two bytes in UTF-8. Words must match whole, so "zebras" fails beside "zebra".
    const Caso casos[] = {
        {"Jo", false}, {"1234", false}, {"x", true}, {"ÑÑ", false}, {"Ñ", true}, {"SAVES", true},
        {"Zebra", true}, {"zebras", false}, {"WinGDK", true},
    };
    for (const auto& c : casos) EXPECT_EQ(cc::palabra_permitida(contexto, c.palabra), c.permitida) << c.palabra;
    EXPECT_TRUE(cc::palabra_permitida({{}, "ana", ""}, "") ) << "an empty store id never matches";
}

TEST(PartirPalabra, mayusculas_tras_minuscula_o_antes_de_una) {
    // In "HUDLayout" the cut falls before the L, the last capital before a lower-case letter, so
    // the initials stay together. "ÉtéNuit" needs accented letters to have a case too.
    const std::pair<const char*, std::vector<std::string>> casos[] = {
        {"SaveGame", {"Save", "Game"}},
        {"HUDLayout", {"HUD", "Layout"}},
        {"saveGAME", {"save", "GAME"}},
        {"save", {"save"}},
        {"ÉtéNuit", {"Été", "Nuit"}},
        {"ABC", {"ABC"}},
        {"aB", {"a", "B"}},
    };
    for (const auto& [palabra, partes] : casos) EXPECT_EQ(cc::partir_palabra(palabra), partes) << palabra;
}
