// The anonymiser of failure texts: the user's folder, names, paths and long quotations.
#include "apoyo/crecimiento.hpp"
#include "maquina.hpp"

using namespace prueba_supabase;

namespace {

// Every row goes whole through supabase::anonimizar, which takes what it must hide from the
// environment set here. The folder, user and machine names are therefore fixed before each test,
// and a test that needs other values sets them again before its first check.
class Anonimizar : public Maquina {
protected:
    void SetUp() override {
        Maquina::SetUp();
        // The profile ends in a separator, yet "carpeta C:\Users\Jugador" without one must still
        // give <ruta>, so the stored ending may not be required in the text.
        fijar_variables({{"USERPROFILE", "C:\\Users\\Jugador\\"}, {"USERNAME", "Jugador"}, {"COMPUTERNAME", "SOBREMESA-01"}});
    }
};

struct Caso {
    std::string entrada;
    std::string esperado;
};

// EXPECT_EQ lets the remaining rows run after a failure, and since all rows share one source line,
// the printed input is what tells them apart.
void comprobar(const std::vector<Caso>& casos) {
    for (const auto& c : casos) EXPECT_EQ(supabase::anonimizar(c.entrada), c.esperado) << "entrada: " << c.entrada;
}

}  // namespace

TEST_F(Anonimizar, cada_forma_de_ruta_y_nombre) {
    // These two lengths sit on either side of the quotation limit: 40 characters stay as they are,
    // 41 become <texto>, and only when a closing quote follows.
    const std::string cita40(40, 'a'), cita41(41, 'a');
    comprobar({
        {"no se pudo abrir C:\\Users\\Jugador\\Documents\\partida.sav", "no se pudo abrir <ruta>"},
        {"c:/users/jugador/x.txt", "<ruta>"},
        {"C:\\\\Users\\\\Jugador\\\\x.txt", "<ruta>"},
        {"C%3A%5CUsers%5CJugador%5Cx", "C%3A%5CUsers%5C<usuario>%5Cx"},
        {"carpeta C:\\Users\\Jugador", "carpeta <ruta>"},
        {"C:\\Users\\Jugador no existe todavía", "<ruta> no existe todavía"},
        {"C:\\Users\\Jugador y mas cosas\\x ok", "<ruta> ok"},
        {"C:\\Users\\Jugador a b c d e f\\g", "<ruta> a b c d e f\\g"},  // a separator after five plain words is too far
        {"C:\\Program Files\\Mi Juego\\juego.exe se cerró", "<ruta> se cerró"},
        {"error en D:\\juegos, reintentar", "error en <ruta> reintentar"},
        {"«C:\\Mis juegos\\guardado»", "«<ruta>»"},
        {"\"D:\\Mis juegos\\a\" y más", "\"<ruta>\" y más"},
        {"abrir C:\\Mis juegos ya", "abrir <ruta> juegos ya"},
        {"abrir C:\\Mis juegos\\guardado", "abrir <ruta>"},
        {"(E:\\x.dll).", "(<ruta>"},
        {"ver C:\\a https://x.com/b", "ver <ruta> https://x.com/b"},
        {"\\\\servidor\\users\\otro\\doc", "\\\\servidor\\users\\<usuario>\\doc"},
        {"/Users/Otra/Library", "/Users/<usuario>/Library"},
        {"los jugadores del JUGADOR", "los <usuario>es del <usuario>"},
        {"SOBREMESA-01 sin red (sobremesa-01)", "<equipo> sin red (<equipo>)"},
        {"xC:\\a y %C:\\a", "xC:\\a y %C:\\a"},
        {"ver https://x.com/a/b?c=d", "ver https://x.com/a/b?c=d"},
        {"dijo \"" + cita40 + "\"", "dijo \"" + cita40 + "\""},
        {"dijo \"" + cita41 + "\" y siguió", "dijo \"<texto>\" y siguió"},
        {"sin cierre \"" + cita41, "sin cierre \"" + cita41},
        {"«C:\\Mis juegos\nx»", "«<ruta> juegos\nx»"},  // the closing quote is on another line
        {"«C:\\a «C:\\b» y", "«<ruta>» y"},            // two openings, one closing: the first path takes it
        {"«C:\\a» «C:\\b c» y", "«<ruta>» «<ruta>» y"},
        {"'C:\\a b' `D:\\c d` e", "'<ruta>' `<ruta>` e"},
        {"\\\\\\\\\\users\\otro", "\\\\\\\\\\users\\<usuario>"},
        {"%5C%5c/users/otro", "%5C%5c/users/<usuario>"},
        {"\\\\\\x\\users\\otro", "\\\\\\x\\users\\<usuario>"},  // a run that fails, then a match
        {"", ""},
        {std::string("\0\0\0", 3), ""},
        {std::string("a\0b", 3), "ab"},
    });
}

// Names are also replaced inside longer words ("jugadores" gives "<usuario>es"), so a two-letter
// name would damage ordinary text. Such names are left alone.
TEST_F(Anonimizar, nombres_cortos_no_se_tocan) {
    fijar_variables({{"USERNAME", "Jo"}, {"COMPUTERNAME", "PC"}});
    comprobar({{"Jo en PC: jo", "Jo en PC: jo"}});
    fijar_variables({{"USERNAME", "Álvaro"}});
    // Upper and lower case must match beyond ASCII: Á and á are different code points and
    // different bytes in UTF-8.
    comprobar({{"ÁLVARO y álvaro", "<usuario> y <usuario>"}});
}

// Under the user's own home the whole path goes, but under someone else's only the folder name
// does, so "partida.sav" stays readable in the second row.
TEST_F(Anonimizar, las_formas_del_anfitrion_tambien_se_reconocen) {
    fijar_variables({{"HOME", "/home/jugador/"}, {"USER", "jugador"}, {"COMPUTERNAME", "caja-de-juegos"}});
    comprobar({
        {"/home/jugador/.local/share/x.json no existe", "<ruta> no existe"},
        {"leyendo /home/otro/partida.sav", "leyendo /home/<usuario>/partida.sav"},
        {"jugador@caja-de-juegos", "<usuario>@<equipo>"},
    });
}

TEST_F(Anonimizar, piezas) {
    // The result is how many characters of the text were used, not the pattern's length. One
    // separator in the pattern takes a whole run in any spelling: "C:" is 2, "%5c%2F/" is 7,
    // "Users" is 5 and the last backslash 1, which makes 15.
    EXPECT_EQ(supabase::coincide_en(U"C:%5c%2F/Users\\x", U"c:\\users\\"), 15u);
    EXPECT_EQ(supabase::coincide_en(U"C:Users", U"c:\\users"), std::nullopt);
    EXPECT_EQ(supabase::coincide_en(U"us", U"users"), std::nullopt);
    // Full lowercasing turns U+0130 into two code points, which would upset the count. It has to
    // match itself as one character and must not match a plain i.
    EXPECT_EQ(supabase::coincide_en(U"\u0130stanbul", U"\u0130s"), 2u);
    EXPECT_EQ(supabase::coincide_en(U"istanbul", U"\u0130s"), std::nullopt);
    // Matches are taken from left to right without overlap, so four letters hold two of them. An
    // empty pattern, which would match at every position, changes nothing.
    EXPECT_EQ(supabase::reemplazar_sin_mayusculas(U"aaaa", U"aa", U"b"), U"bb");
    EXPECT_EQ(supabase::reemplazar_sin_mayusculas(U"xy", U"", U"b"), U"xy");
    EXPECT_EQ(supabase::fin_de_ruta(U"abc\u00A0d"), 3u);
    EXPECT_EQ(supabase::fin_de_ruta(U"abc|d"), 3u);
    EXPECT_EQ(supabase::fin_de_ruta(U"abc"), std::nullopt);
    // The whole run of trailing separators is removed, not just the last one.
    fijar_variables({{"USERPROFILE", "C:\\Users\\X//"}});
    EXPECT_EQ(supabase::valor_entorno("USERPROFILE"), "C:\\Users\\X");
    EXPECT_EQ(supabase::valor_entorno("NADA"), std::nullopt);
    // The byte 0xff never occurs in UTF-8, so the value counts as absent instead of reaching the
    // text comparison.
    fijar_variables({{"USERNAME", "mal\xff"}});
    EXPECT_EQ(supabase::valor_entorno("USERNAME"), std::nullopt);
}

// Texts are anonymised whole before they are cut to length, so a long one must cost in proportion
// to its length.
TEST_F(Anonimizar, el_trabajo_crece_en_proporcion_al_texto) {
    fijar_variables({{"USERPROFILE", "C:\\Users\\Jugador"}, {"HOME", "/home/jugador"}, {"USERNAME", "Jugador"}});
    struct Caso {
        const char* motivo;
        std::string pieza;
        std::string pieza_anonima;
        std::string cola;  // once, after the pieces
    } casos[] = {
        {"aperturas sin cierre", "«C:\\a ", "«<ruta> ", ""},
        {"un cierre al final, tras saltos de línea", "«C:\\a \n", "«<ruta> \n", "»"},
        {"barras seguidas", "\\", "\\", "x"},
        {"barras de url codificadas", "%5c/", "%5c/", "x"},
    };
    // Each piece tempts a search to look far ahead: an opening quote looks for its closing one,
    // and a run of separators may be tried again from every position. Repeated for each piece,
    // that would make the work quadratic.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        auto preparar = [&](std::size_t n) {
            std::string t;
            for (std::size_t i = 0; i < n; ++i) t += c.pieza;
            return t + c.cola;
        };
        std::string esperado;
        for (int i = 0; i < 100; ++i) esperado += c.pieza_anonima;
        // The output is checked first on 100 pieces, so that a fast run can't come from skipping
        // the replacement.
        EXPECT_EQ(supabase::anonimizar(preparar(100)), esperado + c.cola);
        double razon = apoyo::razon_dieciseis_veces(2000, preparar, [](const std::string& t) { supabase::anonimizar(t); });
        EXPECT_LT(razon, apoyo::kRazonLineal);
    }
}
