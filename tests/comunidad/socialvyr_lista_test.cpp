// The followed channels: what a pasted link or a typed name is recognised as, canales.json read
// and written under its rules, and adding a looked-up channel to a full or duplicate list.
#include "comunidad/socialvyr_lista.hpp"

#include <gtest/gtest.h>

#include "apoyo/temporal.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_socialvyr_lista {

using std::string;
using socialvyr::Canal;
using socialvyr::Referencia;
namespace fs = std::filesystem;

// "UC" and 22 letters make a whole channel id, which is kept as it stands whether it comes in a
// /channel/ link or is typed bare. A typed YouTube name of another shape, such as mi.canal, gains
// a leading "@" instead.
constexpr const char* kUc = "UCabcdefghijklmnopqrstuv";  // 24 characters
// A complete watch link that ends in an open parameter, so padding it changes the length and
// nothing else. It is 46 characters long: 254 more reach 300, which is still recognised, and 255
// more reach 301, which is refused even though the video id is intact.
const string kLargo = "https://www.youtube.com/watch?v=abcdefghijk&x=";

TEST(Reconocer, enlaces_y_nombres) {
    // plataforma is the choice that goes with a typed name. It is matched exactly, so "Twitch" is
    // refused where "twitch" works, and a bare name with no platform is refused too. An empty da
    // means that the text is not recognised at all.
    struct Caso {
        string texto;
        string plataforma;
        std::optional<Referencia> da;
    } casos[] = {
        // Twitch: scheme, "www.", upper-case host, trailing slashes, popout, reserved words.
        {"https://www.twitch.tv/SomeName/", "", Referencia{"twitch", "somename"}},
        {"twitch.tv/SomeName", "", Referencia{"twitch", "somename"}},
        {"  https://WWW.TWITCH.TV/SomeName//  ", "", Referencia{"twitch", "somename"}},
        {"https://m.twitch.tv/somename", "", Referencia{"twitch", "somename"}},
        {"https://www.twitch.tv/popout/SomeName/chat", "", Referencia{"twitch", "somename"}},
        {"https://www.twitch.tv/POPOUT", "", std::nullopt},
        {"https://www.twitch.tv/directory", "", std::nullopt},
        {"https://www.twitch.tv/Settings/profile", "", std::nullopt},
        {"https://www.twitch.tv/" + string(26, 'a'), "", std::nullopt},
        {"https://twitch.tv/con-guion", "", std::nullopt},
        {"https://twitch.tv", "", std::nullopt},
        {"https://twitch.tv:8080/ana", "", Referencia{"twitch", "ana"}},
        {"https://ana@twitch.tv/ana", "", Referencia{"twitch", "ana"}},
        // A link never takes the chosen platform.
        {"https://www.twitch.tv/ana", "kick", Referencia{"twitch", "ana"}},
        // Kick: "m." like none, lower-cased, "_" allowed.
        {"https://m.kick.com/Some_Name", "", Referencia{"kick", "some_name"}},
        {"kick.com/some-name", "", Referencia{"kick", "some-name"}},
        {"https://kick.com/category/games", "", std::nullopt},
        // YouTube: handles keep their case, channel ids, watch links of 10/11/12 characters.
        {"https://www.youtube.com/@Handle", "", Referencia{"youtube", "@Handle"}},
        {"https://youtube.com/@Handle/videos", "", Referencia{"youtube", "@Handle"}},
        {string("https://www.youtube.com/channel/") + kUc, "", Referencia{"youtube", kUc}},
        {"https://www.youtube.com/channel", "", std::nullopt},
        {"https://m.youtube.com/watch?v=abcdefghijk", "", Referencia{"youtube", "video/abcdefghijk"}},
        {"https://www.youtube.com/watch?feature=x&v=abc-efg_ijk&t=3", "", Referencia{"youtube", "video/abc-efg_ijk"}},
        {"https://www.youtube.com/watch?v=abcdefghij", "", std::nullopt},
        {"https://www.youtube.com/watch?v=abcdefghijkl", "", std::nullopt},
        {"https://www.youtube.com/watch", "", std::nullopt},
        {"https://www.youtube.com/live/abcdefghijk", "", Referencia{"youtube", "video/abcdefghijk"}},
        {"https://www.youtube.com/shorts/abcdefghijk", "", Referencia{"youtube", "video/abcdefghijk"}},
        {"https://www.youtube.com/embed/abcdefghij", "", std::nullopt},
        {"https://www.youtube.com/user/Viejo", "", Referencia{"youtube", "user/Viejo"}},
        {"https://www.youtube.com/c/Corto", "", Referencia{"youtube", "c/Corto"}},
        {"https://www.youtube.com/Watch?v=abcdefghijk", "", std::nullopt},
        {"https://www.youtube.com/feed/trending", "", std::nullopt},
        {"https://www.youtube.com/solo", "", std::nullopt},
        {"youtu.be/abcdefghijk", "", Referencia{"youtube", "video/abcdefghijk"}},
        {"https://youtu.be/abcdefghij", "", std::nullopt},
        // Other hosts and broken links.
        {"https://example.com/ana", "", std::nullopt},
        {"https://notwitch.tv/ana", "", std::nullopt},
        {"https:///ana", "", std::nullopt},
        {"https://twi tch.tv/ana", "", std::nullopt},
        // Typed names.
        {"@@SomeName", "twitch", Referencia{"twitch", "somename"}},
        {"@@SomeName", "", std::nullopt},
        {"somename", "Twitch", std::nullopt},
        {"some name", "twitch", std::nullopt},
        {string(26, 'a'), "twitch", std::nullopt},
        {"Some_Name", "kick", Referencia{"kick", "some_name"}},
        {kUc, "youtube", Referencia{"youtube", kUc}},
        {"mi.canal", "youtube", Referencia{"youtube", "@mi.canal"}},
        {"@Ñandú_42", "youtube", Referencia{"youtube", "@Ñandú_42"}},
        {"con espacio", "youtube", std::nullopt},
        {"a+b", "youtube", std::nullopt},
        // Lengths, after trimming.
        {"   ", "twitch", std::nullopt},
        {"///", "twitch", std::nullopt},
        {kLargo + string(300 - kLargo.size(), 'x'), "", Referencia{"youtube", "video/abcdefghijk"}},
        {kLargo + string(301 - kLargo.size(), 'x'), "", std::nullopt},
    };
    // The quotes around the text make leading and trailing spaces visible in a failure message,
    // which matters for the rows about trimming.
    for (const auto& c : casos) EXPECT_EQ(socialvyr::reconocer(c.texto, c.plataforma), c.da) << "«" << c.texto << "» " << c.plataforma;
}

class Lista : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    // The path is asked for on each call and dereferenced without a check, so these tests depend
    // on m giving the social folder a place.
    fs::path social() const { return *socialvyr::ruta_social(); }
    // Writes the raw text past guardar_canales, so a test can put content on disk that the writer
    // would not produce. The folder is created first because nothing else has done so by then.
    void escribir(std::string_view texto) {
        fs::create_directories(social());
        apoyo::escribir(social() / "canales.json", texto);
    }
    // Name, notices and image are fixed, so two channels built here are equal exactly when
    // platform and id are.
    static Canal canal(string plataforma, string id) { return Canal{std::move(plataforma), std::move(id), "N", true, std::nullopt}; }
};

TEST_F(Lista, se_escribe_compacta_y_se_lee_igual) {
    // The two entries differ in what the writer has to handle: an image against none, notices on
    // against off, and a name with quotes and an accent.
    const std::vector<Canal> lista = {{"twitch", "ana", "Ana", true, "https://i.test/a.png"}, {"youtube", kUc, "Yo \"tú\"", false, std::nullopt}};
    socialvyr::guardar_canales(social(), lista);
    // Comparing the whole text pins the key order and the lack of spaces. A missing image is
    // written as null rather than left out, quotes are escaped, and "ú" stays as it is.
    EXPECT_EQ(apoyo::leer(social() / "canales.json"),
              string(R"([{"plataforma":"twitch","id":"ana","nombre":"Ana","avisos":true,"imagen":"https://i.test/a.png"},)") +
                  R"({"plataforma":"youtube","id":")" + kUc + R"(","nombre":"Yo \"tú\"","avisos":false,"imagen":null}])");
    EXPECT_EQ(socialvyr::leer_canales(social()), lista);
}

TEST_F(Lista, campos_opcionales_forma_de_lista_y_ids_invalidos) {
    // The first entry lacks name, notices and image, which read as "", false and none, and its
    // unknown key is ignored. The second is the list form: platform, id, name, notices, image. The
    // last three have an overlong id, an unknown platform and a malformed channel id, and they are
    // dropped one by one.
    escribir(R"([{"plataforma":"kick","id":"k1","otro":3},["twitch","bob","Bob",true,"https://i.test/b"],)"
             R"({"plataforma":"twitch","id":"aaaaaaaaaaaaaaaaaaaaaaaaaa"},{"plataforma":"otra","id":"x"},["youtube","UCcorto"]])");
    EXPECT_EQ(socialvyr::leer_canales(social()),
              (std::vector<Canal>{{"kick", "k1", "", false, std::nullopt}, {"twitch", "bob", "Bob", true, "https://i.test/b"}}));
    // An entry with a bad id costs only that entry: the file stays in use and is not reported as
    // damaged.
    EXPECT_TRUE(nucleo::tomar_danados().empty());
}

TEST_F(Lista, un_archivo_danado_se_aparta_y_se_lee_vacio) {
    (void)nucleo::tomar_danados();
    // Here the shape is wrong, not just an id: no JSON, an object at the top, nothing but blanks,
    // text where a boolean belongs, a number as an entry, a list with a sixth element. One such
    // entry condemns the whole file.
    for (const char* texto : {"no es json", R"({"plataforma":"kick"})", "", "  \n", R"([{"avisos":"si"}])", "[3]",
                              R"([["twitch","a","A",true,"x",1]])"}) {
        escribir(texto);
        EXPECT_TRUE(socialvyr::leer_canales(social()).empty()) << texto;
        EXPECT_FALSE(fs::exists(social() / "canales.json")) << texto << ": set aside, not left nor replaced";
        // Taking the reports also empties them, so each round sees its own single entry. The
        // report carries the original file name, not the one it was set aside under.
        EXPECT_EQ(nucleo::tomar_danados(), std::vector<string>{"canales.json"}) << texto;
    }
    std::size_t apartados = 0;
    for (const auto& e : fs::directory_iterator(social()))
        apartados += e.path().filename().string().rfind("canales.json.dañado-", 0) == 0;
    // One file per text above: each gets a name of its own, so a later damaged file does not
    // overwrite an earlier one.
    EXPECT_EQ(apartados, 7u);
    EXPECT_TRUE(socialvyr::leer_canales(social() / "no_existe").empty());
}

TEST_F(Lista, duplicado_antes_que_el_limite) {
    std::vector<Canal> lista;
    // One short of the limit of 200, so the next addition must pass and the one after it must not.
    for (int i = 0; i < 199; ++i) lista.push_back(canal("twitch", "c" + std::to_string(i)));
    socialvyr::guardar_canales(social(), lista);
    ASSERT_TRUE(socialvyr::anadir_canal(social(), canal("kick", "nuevo")));  // 199 take one more
    ASSERT_EQ(socialvyr::leer_canales(social()).size(), 200u);
    EXPECT_EQ(socialvyr::leer_canales(social()).back(), canal("kick", "nuevo"));

    const auto antes = apoyo::leer(social() / "canales.json");
    // c5 is already in the list and the list is full, so both refusals apply. The duplicate has to
    // be looked for before the size, or the user would be told about the limit instead.
    auto r = socialvyr::anadir_canal(social(), canal("twitch", "c5"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Ya sigues ese canal") << "a full list still says it is followed";
    r = socialvyr::anadir_canal(social(), canal("twitch", "otro"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "Como mucho 200 canales");
    EXPECT_EQ(apoyo::leer(social() / "canales.json"), antes) << "nothing written on a refusal";
    // The identity is the pair: the same id on another platform is another channel.
    socialvyr::guardar_canales(social(), {canal("twitch", "ana")});
    // The list was just replaced by a single channel, so the limit plays no part and only the
    // comparison of platform and id decides.
    EXPECT_TRUE(socialvyr::anadir_canal(social(), canal("kick", "ana")));
}

}  // namespace prueba_socialvyr_lista
