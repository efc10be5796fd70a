#include "nucleo/identidad.hpp"

#include <gtest/gtest.h>

namespace {

namespace id = nucleo::identidad;

TEST(Identidad, nombres_normalizados_por_cada_regla) {
    struct Caso {
        std::string entrada;
        std::string normal;   // each character lower-cased on its own
        std::string seguido;  // the whole lower-cased at once
        std::string simple;   // simple one-to-one lower case
    } casos[] = {
        {"Half-Life 2: Episode One", "halflife2episodeone", "halflife2episodeone", "halflife2episodeone"},
        {"  The Witcher® 3 — GOTY ", "thewitcher3goty", "thewitcher3goty", "thewitcher3goty"},
        {"Ñandú Ålesund", "ñandúålesund", "ñandúålesund", "ñandúålesund"},
        // A capital sigma ends a word only once the whole name is one text.
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευσ", "οδυσσευς", "οδυσσευσ"},
        // Full lower case gives "i" and a combining dot; the simple mapping a bare "i".
        {"İstanbul", "i\xCC\x87stanbul", "i\xCC\x87stanbul", "istanbul"},
        {"a\xFF" "b\xC3", "ab", "ab", "ab"},
        {"a\xEF\xBF\xBD" "b", "ab", "ab", "ab"},  // U+FFFD written out is no letter either
        {"", "", "", ""},
        {"!!!", "", "", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(id::normalizar_nombre(c.entrada), c.normal) << c.entrada;
        EXPECT_EQ(id::normalizar_nombre_seguido(c.entrada), c.seguido) << c.entrada;
        EXPECT_EQ(id::normalizar_nombre_simple(c.entrada), c.simple) << c.entrada;
    }
}

TEST(Identidad, ejecutables_genericos_en_las_dos_formas_de_ruta) {
    struct Caso {
        std::string entrada;
        bool ascii;
        bool unicode;
    } casos[] = {
        {"game.exe", true, true},
        {"C:\\Games\\Foo\\Launcher.EXE", true, true},
        {"/home/jugador/Juegos/Foo/UnityCrashHandler64.exe", true, true},
        {"D:/Mixta\\ruta/Setup.exe", true, true},
        {"C:\\Games\\Foo\\foo.exe", false, false},
        {"C:\\Games\\game.exe\\foo.exe", false, false},
        {"gamE.exe ", false, false},
        {"", false, false},
        // The Kelvin sign lower-cases to an ASCII "k" only under the full Unicode rule.
        {"Wor\xE2\x84\xAAshopUploader.exe", false, true},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(id::es_exe_generico(c.entrada), c.ascii) << c.entrada;
        EXPECT_EQ(id::es_exe_generico_unicode(c.entrada), c.unicode) << c.entrada;
    }
    EXPECT_EQ(id::nombre_final("C:\\a/b\\c.exe"), "c.exe");
    EXPECT_EQ(id::nombre_final("c.exe"), "c.exe");
    EXPECT_EQ(id::nombre_final("/a/b/"), "");
}

TEST(Identidad, claves_de_ruta_por_cada_regla) {
    struct Caso {
        std::string entrada;
        std::string guardado;
        std::string minusculas;
        std::string tienda;
        std::string disco;
        std::string disco_sin_mayusculas;
        std::string disco_con_mayusculas;
    } casos[] = {
        {"C:\\Games\\Foo\\", "c:\\games\\foo", "c:\\games\\foo\\", "c:\\games\\foo", "c:/games/foo/", "c:/games/foo/",
         "C:/Games/Foo/"},
        {"C:/Games/Foo", "c:\\games\\foo", "c:\\games\\foo", "c:\\games\\foo", "c:/games/foo/", "c:/games/foo/",
         "C:/Games/Foo/"},
        {"/home/Jugador/Juegos", "\\home\\jugador\\juegos", "\\home\\jugador\\juegos", "\\home\\jugador\\juegos",
         "/home/jugador/juegos/", "/home/jugador/juegos/", "/home/Jugador/Juegos/"},
        {"\\\\?\\C:\\Juego", "c:\\juego", "\\\\?\\c:\\juego", "\\\\?\\c:\\juego", "//?/c:/juego/", "//?/c:/juego/",
         "//?/C:/Juego/"},
        {"C:\\Juego\\..\\Windows", "c:\\windows", "c:\\juego\\..\\windows", "c:\\juego\\..\\windows",
         "c:/juego/../windows/", "c:/juego/../windows/", "C:/Juego/../Windows/"},
        {"C:\\Juego.\\Partidas \\.", "c:\\juego\\partidas", "c:\\juego.\\partidas \\.", "c:\\juego.\\partidas \\.",
         "c:/juego./partidas /./", "c:/juego./partidas /./", "C:/Juego./Partidas /./"},
        {"C:\\..\\..\\x", "c:\\x", "c:\\..\\..\\x", "c:\\..\\..\\x", "c:/../../x/", "c:/../../x/", "C:/../../x/"},
        {"/", "", "\\", "", "/", "/", "/"},
        {"", "", "", "", "/", "/", "/"},
        {"D:\\ÉLITE", "d:\\élite", "d:\\élite", "d:\\élite", "d:/élite/", "d:/Élite/", "D:/ÉLITE/"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(id::clave_ruta_guardado(c.entrada), c.guardado) << c.entrada;
        EXPECT_EQ(id::clave_ruta_minusculas(c.entrada), c.minusculas) << c.entrada;
        EXPECT_EQ(id::clave_ruta_tienda(c.entrada), c.tienda) << c.entrada;
        EXPECT_EQ(id::clave_ruta_disco(c.entrada), c.disco) << c.entrada;
        EXPECT_EQ(id::clave_ruta_disco_ascii(c.entrada, true), c.disco_sin_mayusculas) << c.entrada;
        EXPECT_EQ(id::clave_ruta_disco_ascii(c.entrada, false), c.disco_con_mayusculas) << c.entrada;
    }
    EXPECT_EQ(id::clave_ruta_guardado("a\xFF"), "a\xEF\xBF\xBD") << "invalid bytes are replaced";
}

TEST(Identidad, dentro_de_una_carpeta) {
    struct Caso {
        std::string ruta, base;
        char separador;
        bool dentro;
    } casos[] = {
        {"c:\\juegos\\foo", "c:\\juegos", '\\', true},
        {"c:\\juegos", "c:\\juegos", '\\', true},
        {"c:\\juegosviejos", "c:\\juegos", '\\', false},
        {"c:\\jue", "c:\\juegos", '\\', false},
        {"c:/juegos/foo", "c:/juegos", '/', true},
        {"c:/juegos/foo", "c:/juegos", '\\', false},
        {"\\home\\x", "", '\\', true},
        {"", "", '\\', true},
        {"c:\\x", "", '\\', false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(id::dentro_de(c.ruta, c.base, c.separador), c.dentro) << c.ruta << " in " << c.base;
}

}  // namespace
