// Real paths as save-path templates and back: the most specific root, ids and the user's name as
// placeholders, and never a template that shows the user's name.
#include <gtest/gtest.h>

#include "biblioteca/biblioteca.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"

namespace {

namespace sb = savevyr::bd;
namespace bdv = savevyr::bd_vornelle;

// The three folders inside the profile have <home> as a prefix, so a path under Documents fits two
// values, and the cases expect the longer one. Without a second argument the table has no store
// account.
sb::TablaMarcadores tabla(std::string usuario, std::optional<std::string> cuenta = std::nullopt) {
    const std::string casa = "C:/Users/" + usuario;
    sb::TablaMarcadores t;
    t.pares = {{"<winLocalAppData>", casa + "/AppData/Local"},
               {"<winAppData>", casa + "/AppData/Roaming"},
               {"<winDocuments>", casa + "/Documents"},
               {"<home>", casa},
               {"<root>", "C:/Program Files (x86)/Steam"}};
    // casa already holds its own copy of the name, so the parameter can be moved from here; moving
    // it before the paths are built would leave them without the user.
    t.usuario_so = std::move(usuario);
    t.usuario_tienda = std::move(cuenta);
    return t;
}

// An empty plantilla means that no template may be given at all, which is a different outcome from
// a template with the path left as it was.
struct Caso {
    const char* ruta;
    const char* carpeta_juego;
    std::optional<std::string> plantilla;
};

void comprobar(const sb::TablaMarcadores& t, std::initializer_list<Caso> casos) {
    for (const auto& c : casos) EXPECT_EQ(sb::ruta_a_plantilla(t, c.ruta, c.carpeta_juego), c.plantilla) << c.ruta;
}

}  // namespace

TEST(Plantillas, la_raiz_mas_concreta_y_el_resto_en_su_caso) {
    // The account given here has seven digits, too few to count as an id by form: <storeUserId> in
    // the userdata case comes from equality with it. The root is compared without regard to case,
    // while what follows keeps its spelling, as in my games/game.
    comprobar(tabla("Player", "1234567"),
              {
                  {"C:\\Users\\Player\\AppData\\Local\\Studio\\Game\\Saved\\", "", "<winLocalAppData>/Studio/Game/Saved"},
                  {"C:\\Users\\Player", "", "<home>"},
                  {"c:/users/player/documents/my games/game", "", "<winDocuments>/my games/game"},
                  {"C:/Users/Player/Documents/Été/Partidas", "", "<winDocuments>/Été/Partidas"},
                  // A value matches only as whole components.
                  {"C:/Users/Players/Saves", "", std::nullopt},
                  {"E:/Otro/Sitio", "", std::nullopt},
                  // The game's own folder, but never a bare drive.
                  {"D:/Saves/x", "D:/", std::nullopt},
                  {"D:/Games/Juego/save", "D:/Games", "<base>/Juego/save"},
                  {"D:\\Games\\Juego\\save", "D:\\Games\\", "<base>/Juego/save"},
                  // A game inside the Steam folder is its own folder first.
                  {"C:/Program Files (x86)/Steam/steamapps/common/Game/Saves",
                   "C:/Program Files (x86)/Steam/steamapps/common/Game", "<base>/Saves"},
                  {"C:/Program Files (x86)/Steam/userdata/1234567/440/remote", "", "<root>/userdata/<storeUserId>/440/remote"},
                  // A host name holding a placeholder's marks would read as one.
                  {"C:/Users/Player/Documents/<home>", "", std::nullopt},
              });
}

TEST(Plantillas, ids_como_storeUserId) {
    // No account is set, so a component becomes <storeUserId> by its form alone. Seventeen digits
    // do, seven do not. Sixteen hexadecimal characters do when a digit is among them:
    // abcdefabcdefabc1 is replaced and abcdefabcdefabcd stays. A hyphenated id needs its groups of
    // 8, 4, 4, 4 and 12, so one with a further hyphen in the last group stays.
    comprobar(tabla("Player"),
              {
                  {"C:/Users/Player/Documents/Juego/76561198012345678/saves", "", "<winDocuments>/Juego/<storeUserId>/saves"},
                  {"C:/Users/Player/Documents/Juego/1234567/saves", "", "<winDocuments>/Juego/1234567/saves"},
                  // 21 digits are past an account number, but still a hexadecimal id.
                  {"C:/Users/Player/Documents/Juego/012345678901234567890", "", "<winDocuments>/Juego/<storeUserId>"},
                  {"C:/Users/Player/Documents/Juego/0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", "",
                   "<winDocuments>/Juego/<storeUserId>"},
                  {"C:/Users/Player/Documents/Juego/0a1b2c3d-4e5f", "", "<winDocuments>/Juego/0a1b2c3d-4e5f"},
                  {"C:/Users/Player/Documents/Juego/abcdefabcdefabcd", "", "<winDocuments>/Juego/abcdefabcdefabcd"},
                  {"C:/Users/Player/Documents/Juego/abcdefabcdefabc1", "", "<winDocuments>/Juego/<storeUserId>"},
                  {"C:/Users/Player/Documents/Juego/0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b-c5d", "",
                   "<winDocuments>/Juego/0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b-c5d"},
              });
}

TEST(Plantillas, el_nombre_del_usuario_nunca_sale) {
    // A component equal to the name, whatever its case, becomes <osUserName>. Where the name is
    // just part of a component, as ana in Banana, no placeholder fits and the answer is no
    // template.
    comprobar(tabla("Ana"),
              {
                  {"C:/Users/Ana/Documents/Juego/ANA", "", "<winDocuments>/Juego/<osUserName>"},
                  {"C:/Users/Ana/Documents/AnaSaves", "", std::nullopt},
                  {"C:/Users/Ana/Documents/Banana", "", std::nullopt},
              });
    // A user whose name is also a word of the placeholders, or within one, keeps their templates.
    comprobar(tabla("user", "1234567"),
              {
                  {"C:/Users/user/Documents/Juego/user", "", "<winDocuments>/Juego/<osUserName>"},
                  {"C:/Users/user/Documents/Juego/1234567", "", "<winDocuments>/Juego/<storeUserId>"},
                  {"C:/Users/user/Documents/superuser", "", std::nullopt},
              });
    comprobar(tabla("home"), {{"C:/Users/home/Saved Games/X", "", "<home>/Saved Games/X"}});
    comprobar(tabla("data"), {{"C:/Users/data/AppData/Roaming/Juego", "", "<winAppData>/Juego"}});
    // Names of one or two characters are not looked for.
    comprobar(tabla("jo"), {{"C:/Users/jo/Documents/jojo", "", "<winDocuments>/jojo"}});
}

TEST(Plantillas, anonimizar_un_componente) {
    const auto t = tabla("Player", "4242");
    struct C {
        const char* componente;
        std::size_t indice;
        const char* esperado;
    };
    // The position matters: eight digits at index 0 stay, and the same eight at index 1 become an
    // id, while seven stay even further in. 4242 is shorter still but equals the account. The two
    // long rows mark the upper limit for hexadecimal ids: 64 characters are replaced, 65 are kept.
    const C casos[] = {
        {"12345678", 0, "12345678"},       {"12345678", 1, "<storeUserId>"}, {"1234567", 2, "1234567"},
        {"4242", 3, "<storeUserId>"},      {"pLAYER", 1, "<osUserName>"},    {"Players", 1, "Players"},
        {"", 1, ""},                       {"ABCDEF0123456789", 1, "<storeUserId>"},
        {"abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789", 1, "<storeUserId>"},
        {"abcdef0123456789abcdef0123456789abcdef0123456789abcdef01234567890", 1,
         "abcdef0123456789abcdef0123456789abcdef0123456789abcdef01234567890"},
    };
    for (const auto& c : casos) EXPECT_EQ(sb::anonimizar_componente(c.componente, c.indice, t), c.esperado) << c.componente;
    sb::TablaMarcadores sin_usuario;
    sin_usuario.usuario_so = "";
    EXPECT_EQ(sb::anonimizar_componente("", 1, sin_usuario), "") << "an empty name matches no component";
}

TEST(Plantillas, normalizar_y_primer_marcador) {
    // Separators become forward slashes and the trailing ones go, even two in a row. A bare root
    // therefore shrinks to nothing, which the lookup below treats as having no value.
    EXPECT_EQ(sb::normalizar_ruta("C:\\Users\\x\\\\"), "C:/Users/x");
    EXPECT_EQ(sb::normalizar_ruta("C:\\"), "C:");
    EXPECT_EQ(sb::normalizar_ruta("/"), "");
    const sb::Pares valores = {{"<a>", "C:\\uno\\"}, {"<b>", "/"}, {"<c>", "dos"}};
    const std::vector<std::string_view> nombres = {"<x>", "<b>", "<a>", "<c>"};
    // pos is a cursor shared by the calls: each resumes where the last one stopped. The first
    // passes <x>, which has no pair, and <b>, whose value normalises to nothing, then returns <a>
    // at index 2 and leaves pos at 3. The second takes <c> and leaves 4, the end, so the third
    // finds nothing.
    std::size_t pos = 0;
    EXPECT_EQ(sb::primer_marcador(pos, nombres, valores), (std::pair<std::string, std::string>{"<a>", "C:/uno"}));
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(sb::primer_marcador(pos, nombres, valores), (std::pair<std::string, std::string>{"<c>", "dos"}));
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(sb::primer_marcador(pos, nombres, valores), std::nullopt);
}

TEST(Plantillas, expandir_segun_la_tienda) {
    sb::MarcadoresRuta m;
    m.pares = {{"<home>", "C:\\Users\\Player"}, {"<winPublic>", ""}};
    m.carpeta_steam = std::filesystem::path("C:/Steam");
    // <storeUserId> turns into a wildcard for the account folder. The next call differs in its
    // last argument alone, and with false there <root> has no expansion even though the Steam
    // folder is set.
    EXPECT_EQ(sb::expandir_plantilla("<root>/userdata/<storeUserId>/123/remote", m, std::nullopt, true),
              "C:/Steam/userdata/*/123/remote");
    EXPECT_EQ(sb::expandir_plantilla("<root>/userdata/<storeUserId>/123/remote", m, std::nullopt, false), std::nullopt);
    EXPECT_EQ(sb::expandir_plantilla("<home>\\<game>\\x", m, std::nullopt, false), "C:/Users/Player/*/x");
    // An empty value, a name with no pair and an unknown placeholder further along each refuse the
    // whole template; no partly expanded path comes back.
    EXPECT_EQ(sb::expandir_plantilla("<winPublic>/x", m, std::nullopt, false), std::nullopt);
    EXPECT_EQ(sb::expandir_plantilla("<winDir>/x", m, std::nullopt, false), std::nullopt);
    EXPECT_EQ(sb::expandir_plantilla("<home>/<otro>", m, std::nullopt, false), std::nullopt);
}

TEST(Plantillas, carpetas_excluidas_de_la_base) {
    bdv::Tablas t;
    EXPECT_FALSE(bdv::carpeta_excluida_generica(t, "<winDocuments>/My Games")) << "no database loaded";
    bdv::Reglas r;
    // A pattern covers its folder and what lies below it, without regard to case, and a closing
    // slash does not change that. It ends at a component boundary, so My Games Extra is outside.
    // The star in the second pattern stands for Juego in <home>/Juego/cache.
    r.carpetas_excluidas = {"<winDocuments>/My Games/", "<home>/*/Cache"};
    t.reglas.reemplazar(r);
    EXPECT_TRUE(bdv::carpeta_excluida_generica(t, "<winDocuments>/My Games"));
    EXPECT_TRUE(bdv::carpeta_excluida_generica(t, "<winDocuments>/my games/Juego"));
    EXPECT_TRUE(bdv::carpeta_excluida_generica(t, "<home>/Juego/cache"));
    EXPECT_FALSE(bdv::carpeta_excluida_generica(t, "<winDocuments>/My Games Extra"));
    EXPECT_FALSE(bdv::carpeta_excluida_generica(t, "<winAppData>/Juego"));
    // A loader that failed halfway leaves no table to trust: nothing counts as excluded.
    EXPECT_THROW(t.reglas.escribir([](auto&) { throw std::runtime_error("a medias"); }), std::runtime_error);
    EXPECT_FALSE(bdv::carpeta_excluida_generica(t, "<winDocuments>/My Games"));
}
