// The games' mouse sensitivities: every extraction rule in one table, then a scan over a fixture
// home (a Steam folder, two Proton prefixes) where the newest file wins.
#include "aimvyr/sensibilidades.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "apoyo/temporal.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using Regla = std::function<std::optional<double>(std::string_view)>;

// Feeds settings text to the rule of each game, then puts such texts in the folders where the
// games keep them and lets leer_sensibilidades find them. A rule takes text and gives a number or
// nothing; the scan works from the places in Lugares, drops readings out of range and gives one
// entry per game. The modification times that poner sets decide which file of a game wins and the
// order of the result, so the order in which a test writes its files matters.
std::string vcfg(const char* clave, const char* valor) { return std::string("\t\"") + clave + "\"\t\t\"" + valor + "\"\n"; }

// The settings are JSON inside strings, twice over: the inner object becomes the text under "0",
// and the object holding it becomes the text under UserControl. Reading a value back therefore
// takes three parses. The argument must be valid JSON, as its parse is dereferenced unchecked.
std::string marvel(const char* interior) {
    Json cero = *nucleo::json::analizar(interior);
    Json uno = {{"0", nucleo::json::escribir(cero)}};
    Json raiz = {{"RemoteUserSetting", {{"UserControl", nucleo::json::escribir(uno)}}}};
    return nucleo::json::escribir(raiz);
}

TEST(Reglas, cada_juego_lee_su_valor) {
    using namespace std::string_literals;
    // Built as a std::string so that the zero byte stays inside the text instead of ending it.
    // Three bytes may stand between that zero and the number; the nine letters of the next text
    // put the number out of reach.
    const std::string finals = "x GameplayOption.Controls.MouseSensitivity"s + '\0' + "\x01\x02\x03" + "0.42 y";
    const std::string finals_lejos = "GameplayOption.Controls.MouseSensitivity"s + '\0' + "abcdefghi" + "7";
    // Some results are derived. Fortnite fractions are multiplied by 100, so 0.055 gives 5.5,
    // while 6.5 stays as it is. In r6 a multiplier of 0.01 turns 50 into 25, but 0 and 12 are
    // ignored and leave 50. Marvel's 1.23456 is rounded to 1.235.
    struct Caso {
        const char* que;
        // A std::function, so the plain rules and the lambdas that call valor_ini with a key fit
        // in one table.
        Regla regla;
        std::string texto;
        // Nothing means that the text gives no value. A bad first line is not skipped in favour of
        // a good second one, and "7 = 8" after the first equals sign is not a number.
        std::optional<double> esperado;
    } casos[] = {
        {"cs2", aimvyr::sens_cs2, "\"config\"\n{\n" + vcfg("sensitivity", "1.25") + "}", 1.25},
        {"cs2 capital S", aimvyr::sens_cs2, vcfg("Sensitivity", "2"), 2.0},
        {"cs2 first line decides", aimvyr::sens_cs2, vcfg("sensitivity", "x") + vcfg("sensitivity", "3"), std::nullopt},
        {"apex quoted", aimvyr::sens_apex, "mouse_sensitivity \"2.5\"\r\n", 2.5},
        {"apex longer key", aimvyr::sens_apex, "mouse_sensitivity_ads \"2.5\"\n", std::nullopt},
        {"rust", aimvyr::sens_rust, "input.sensitivity \"0.4\"", 0.4},
        {"valorant", aimvyr::sens_valorant, "[x]\nEAresFloatSettingName::MouseSensitivity=0.35\n", 0.35},
        {"fortnite fraction", aimvyr::sens_fortnite, "MouseX=0.055", 5.5},
        {"fortnite whole", aimvyr::sens_fortnite, "MouseX=6.5", 6.5},
        {"fortnite vertical", aimvyr::sens_fortnite_vertical, "MouseY=0.06", 6.0},
        {"r6 no multiplier", aimvyr::sens_r6, "MouseYawSensitivity=50", 50.0},
        {"r6 multiplier", aimvyr::sens_r6, "MouseSensitivityMultiplierUnit=0.01\nMouseYawSensitivity=50", 25.0},
        {"r6 multiplier 0", aimvyr::sens_r6, "MouseSensitivityMultiplierUnit=0\nMouseYawSensitivity=50", 50.0},
        {"r6 multiplier 12", aimvyr::sens_r6, "MouseSensitivityMultiplierUnit=12\nMouseYawSensitivity=50", 50.0},
        {"ini key case", [](std::string_view t) { return aimvyr::valor_ini(t, "mousex"); }, " MOUSEX = 7 = 8", std::nullopt},
        {"ini first equals", [](std::string_view t) { return aimvyr::valor_ini(t, "MouseX"); }, " MOUSEX = 7 ", 7.0},
        {"marvel", aimvyr::sens_marvelrivals, marvel(R"({"MouseHorizontalSensitivity":1.23456})"), 1.235},
        {"marvel object", aimvyr::sens_marvelrivals,
         R"({"RemoteUserSetting":{"UserControl":{"0":"{}"}}})", std::nullopt},
        {"the finals", aimvyr::sens_thefinals, finals, 0.42},
        {"the finals 9 bytes on", aimvyr::sens_thefinals, finals_lejos, std::nullopt},
        {"tarkov", aimvyr::sens_tarkov, R"({"mouseSensitivity": 0.75,})", 0.75},
        {"cod seta", aimvyr::sens_cod, "seta MouseSensitivity \"4.5\"", 4.5},
        {"cod colon", aimvyr::sens_cod, "MouseSensitivity:0.0 = \"1.2\"", 1.2},
        {"cod unquoted", aimvyr::sens_cod, "seta MouseSensitivity 4.5", std::nullopt},
        {"number forms", aimvyr::sens_cs2, vcfg("sensitivity", "+1e1"), 10.0},
        {"not a number", aimvyr::sens_cs2, vcfg("sensitivity", "1,5"), std::nullopt},
    };
    // The comparison is exact, so a rule may not leave a stray last digit such as
    // 5.500000000000001.
    for (const auto& c : casos) EXPECT_EQ(c.regla(c.texto), c.esperado) << c.que;
}

TEST(Reglas, texto_utf16_y_utf8) {
    // FF FE marks little-endian UTF-16. The single byte at the end is half a unit and is dropped.
    const std::string utf16 = std::string("\xFF\xFE") + nucleo::utf8::a_utf16le("MouseX=0.5\n") + "\x01";
    EXPECT_EQ(aimvyr::decodificar(utf16), "MouseX=0.5\n");
    // The invalid byte becomes U+FFFD, EF BF BD in UTF-8. The literals are split because b is a
    // hexadecimal digit and would otherwise join the escape before it.
    EXPECT_EQ(aimvyr::decodificar("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(aimvyr::decodificar("\xEF\xBB\xBFx"), "\xEF\xBB\xBFx") << "a UTF-8 mark stays";
}

class Escaneo : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal raiz;
    aimvyr::Lugares l;
    // The time given to files, in seconds since 1970; it moves on by 10 with each file written.
    int segundos = 1'700'000'000;

    // The time is set after writing, since writing would change it. The counter advances even when
    // cuando is given, because the argument of value_or is evaluated either way.
    void poner(const fs::path& ruta, std::string_view texto, std::optional<int> cuando = std::nullopt) {
        fs::create_directories(ruta.parent_path());
        apoyo::escribir(ruta, texto);
        // Each file written later than the one before, unless said.
        fs::last_write_time(ruta, fs::file_time_type::clock::from_sys(
                                      std::chrono::sys_seconds(std::chrono::seconds(cuando.value_or(segundos += 10)))));
    }
    // The Windows home inside the Proton prefix of one app; the last two folders of the set are
    // left out.
    aimvyr::CarpetasUsuario prefijo(const fs::path& biblio, const char* app) {
        const fs::path u = biblio / "steamapps" / "compatdata" / app / "pfx" / "drive_c" / "users" / "steamuser";
        return {u / "AppData" / "Local", u / "AppData" / "Roaming", u, std::nullopt, std::nullopt};
    }
    Json leer() { return Json(aimvyr::leer_sensibilidades(l)); }
};

TEST_F(Escaneo, sin_lugares_no_hay_nada) { EXPECT_EQ(leer(), Json::array()); }

TEST_F(Escaneo, cada_juego_una_vez_con_su_archivo_mas_nuevo) {
    const fs::path steam = raiz.ruta() / "steam";
    l.steam = steam;
    // Two Steam accounts hold the same file. The second is written 10 seconds later, so its 1.5
    // must win over this 2.0.
    poner(steam / "userdata" / "1" / "730" / "local" / "cfg" / "cs2_user_convars_0_slot0.vcfg", vcfg("sensitivity", "2.0"));
    poner(steam / "userdata" / "2" / "730" / "local" / "cfg" / "cs2_user_convars_0_slot0.vcfg", vcfg("sensitivity", "1.5"));
    auto a = prefijo(raiz.ruta() / "lib1", "1172470");
    auto b = prefijo(raiz.ruta() / "lib2", "2767030");
    l.usuarios = {a, b};
    poner(a.perfil / "Saved Games" / "Respawn" / "Apex" / "local" / "settings.cfg", "mouse_sensitivity \"1000\"");
    poner(a.perfil / "Saved Games" / "Respawn" / "Apex" / "profile" / "profile.cfg", "mouse_sensitivity \"3\"");
    poner(b.local / "Marvel" / "Saved" / "Saved" / "Config" / "123" / "MarvelUserSetting.json",
          marvel(R"({"MouseHorizontalSensitivity":2,"MouseVerticalSensitivity":2.5})"));
    // Both axes hold 0.055 and read as 5.5, so only one value is reported; the text is UTF-16 to
    // take the scan through the decoding.
    const std::string ini16 = std::string("\xFF\xFE") + nucleo::utf8::a_utf16le("MouseX=0.055\r\nMouseY=0.055\r\n");
    poner(b.local / "FortniteGame" / "Saved" / "Config" / "WindowsClient" / "GameUserSettings.ini", ini16);
    // A time of 5 seconds after 1970 makes this the oldest file, hence the last entry of the
    // result.
    poner(b.perfil / "Documents" / "My Games" / "Rainbow Six - Siege" / "abc" / "GameSettings.ini",
          "MouseYawSensitivity=50\nMousePitchSensitivity=60\n", 5);
    const fs::path players = b.perfil / "Documents" / "Call of Duty HQ" / "players";
    poner(players / "a" / "b" / "c" / "s.cfg", "seta MouseSensitivity \"9\"");          // three levels down
    poner(players / "a" / "b" / "c" / "d" / "t.cfg", "seta MouseSensitivity \"8\"");    // four: not reached
    // The setting is 25 characters long, so the file has exactly 1,048,576 bytes. This file and
    // the one four levels down are newer than s.cfg, so reading either would replace its 9 with 7
    // or 8.
    poner(players / "grande.txt", std::string(1048576 - 25, ' ') + "seta MouseSensitivity \"7\"");
    // The other games' places, each with a file that reads.
    l.rust = raiz.ruta() / "lib2" / "steamapps" / "common" / "Rust";
    poner(*l.rust / "cfg" / "client.cfg", "input.sensitivity \"0.4\"");
    poner(a.local / "VALORANT" / "Saved" / "Config" / "abc-eu" / "Windows" / "RiotUserSettings.ini",
          "EAresFloatSettingName::MouseSensitivity=0.35");
    using namespace std::string_literals;
    // The control byte stands as a literal of its own, so that the digits after it do not become
    // part of the escape.
    poner(a.local / "Discovery" / "Saved" / "SaveGames" / "EmbarkOptionSaveGame.sav",
          "GameplayOption.Controls.MouseSensitivity"s + '\0' + "\x05" + "1.75");
    poner(b.roaming / "Battlestate Games" / "Escape from Tarkov" / "Settings" / "Control.ini", R"({"mouseSensitivity":0.5})");
    const Json r = leer();
    // Gives null for a game that is not in the result, so a missing one fails its comparison
    // below.
    auto de = [&](const char* juego) {
        for (const auto& s : r)
            if (s["juego"] == juego) return s;
        return Json();
    };
    // One entry for each of the ten games, although cs2, apex and cod have several files.
    EXPECT_EQ(r.size(), 10u) << r;
    EXPECT_EQ(de("rust")["sens"], 0.4);
    EXPECT_EQ(de("valorant")["sens"], 0.35);
    EXPECT_EQ(de("thefinals")["sens"], 1.75);
    EXPECT_EQ(de("tarkov")["sens"], 0.5);
    EXPECT_EQ(de("cs2")["sens"], 1.5);
    EXPECT_EQ(de("apex")["sens"], 3.0) << "a reading of 1000 is dropped";
    EXPECT_EQ(de("marvelrivals")["sens_v"], 2.5);
    EXPECT_EQ(de("fortnite")["sens"], 5.5);
    EXPECT_FALSE(de("fortnite").contains("sens_v")) << "the same vertical value is no vertical value";
    EXPECT_EQ(de("r6")["fecha"], 5);
    EXPECT_EQ(de("r6")["sens_v"], 60.0);
    EXPECT_EQ(de("cod")["sens"], 9.0) << "the one-byte-too-large file and the deep one are left out";
    EXPECT_EQ(r.back()["juego"], "r6") << "newest first";
}

TEST_F(Escaneo, el_limite_de_un_mebibyte) {
    auto a = prefijo(raiz.ruta() / "lib", "1");
    l.usuarios = {a};
    const fs::path players = a.perfil / "Documents" / "Call of Duty" / "players";
    const std::string linea = "seta MouseSensitivity \"7\"";
    // The padding goes in front, so the setting is found only if the file is read to its last
    // byte. At 1,048,575 bytes this is the largest size that is read.
    poner(players / "justo.cfg", std::string(1048575 - linea.size(), ' ') + linea);
    EXPECT_EQ(leer().size(), 1u);
    EXPECT_EQ(aimvyr::leer_texto(players / "justo.cfg")->size(), 1048575u);
    // One more space under the same name reaches 1,048,576 bytes, and the game disappears from the
    // result instead of being read from a shortened text.
    poner(players / "justo.cfg", std::string(1048576 - linea.size(), ' ') + linea);
    EXPECT_EQ(leer(), Json::array());
    EXPECT_FALSE(aimvyr::leer_texto(players / "justo.cfg")) << "also read directly";
}

}  // namespace
