// Achievement shares of the library's Steam games, read from a fixture Steam client's files and
// asked through the real start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/juegos/comandos.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Valve's binary key-values, just what the achievement files hold.
std::string c(std::string_view t) { return std::string(t) + '\0'; }
// A one-byte type tag, then key and value, each ended by a zero byte. The tag is 1 for text, 2 for
// an integer and 0 for a nested object.
std::string txt(std::string_view k, std::string_view v) { return "\x01" + c(k) + c(v); }
// The four bytes are copied as they lie in memory, so the value has the byte order of the machine
// running the test.
std::string i32(std::string_view k, std::int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    return "\x02" + c(k) + std::string(b, 4);
}
// The zero tag is built with a count because a "\0" literal would convert to an empty string. The
// closing byte 8 ends this object's children, so nested calls close themselves.
std::string obj(std::string_view k, const std::string& hijos) { return std::string(1, '\0') + c(k) + hijos + '\x08'; }

// A schema of `appid` with `total` achievements in one stat.
std::string esquema(std::string_view appid, int total) {
    // With total 2 this holds the entries "0" and "1", both under the single stat "1"; with total
    // 0 the bits object is there but empty.
    std::string bits;
    for (int i = 0; i < total; ++i)
        bits += obj(std::to_string(i), obj("display", obj("name", txt("english", "Logro " + std::to_string(i)))));
    return obj(appid, obj("stats", obj("1", i32("type", 4) + obj("bits", bits)))) + '\x08';
}
// The account's statistics with the first `conseguidos` achievements unlocked.
std::string estadisticas(int conseguidos) {
    // Each unlocked achievement gets a time, "0" at 1000, "1" at 1001 and so on. The data field
    // stays 1 whatever the count, even for none unlocked, so the expected shares follow the number
    // of times.
    std::string tiempos;
    for (int i = 0; i < conseguidos; ++i) tiempos += txt(std::to_string(i), std::to_string(1000 + i));
    return obj("cache", obj("1", i32("data", 1) + obj("AchievementTimes", tiempos))) + '\x08';
}

class Suerte : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    fs::path steam = maquina.ruta("C:\\Program Files (x86)\\Steam");
    fs::path stats = steam / "appcache" / "stats";

    // Creates the folders but registers no Steam, so a test without instalar_steam starts on a
    // machine where the client cannot be found.
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        fs::create_directories(stats);
    }
    // Two things make the client usable: the registry value leads to its folder, and the userdata
    // folder names the account. That 77 must match the one in the statistics file names written by
    // juego().
    void instalar_steam() {
        maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.string());
        apoyo::escribir(steam / "userdata" / "77" / "config" / "localconfig.vdf", "\"UserLocalConfigStore\"\n{\n}\n");
    }
    // Without a value for conseguidos just the schema is written, which stands for a game the
    // account has no statistics for; zero writes a statistics file with no times.
    void juego(std::string_view appid, int total, std::optional<int> conseguidos) {
        apoyo::escribir(stats / ("UserGameStatsSchema_" + std::string(appid) + ".bin"), esquema(appid, total));
        if (conseguidos)
            apoyo::escribir(stats / ("UserGameStats_77_" + std::string(appid) + ".bin"), estadisticas(*conseguidos));
    }
};

TEST_F(Suerte, parte_de_los_logros_de_cada_juego) {
    instalar_steam();
    juego("10", 40, 10);
    juego("20", 3, 3);
    juego("30", 5, 0);
    juego("40", 4, std::nullopt);  // never played: nothing unlocked yet
    juego("50", 0, 0);             // a schema without achievements
    // The map goes from library id to Steam app id. Game 60 has no files, and "../10" is no app id
    // although it contains one that exists.
    const auto r = biblioteca::proporciones_logros(
        {{"steam:10", "10"}, {"steam:20", "20"}, {"steam:30", "30"}, {"steam:40", "40"}, {"steam:50", "50"}, {"steam:60", "60"}, {"steam:x", "../10"}});
    // 10 of 40 gives 0.25 and 3 of 3 gives 1. Games with a schema but nothing unlocked stay in
    // with 0, while game 50, whose total of zero would be the divisor, is left out.
    EXPECT_EQ(r, (std::map<std::string, double>{{"steam:10", 0.25}, {"steam:20", 1.0}, {"steam:30", 0.0}, {"steam:40", 0.0}}));
}

TEST_F(Suerte, sin_steam_o_sin_cuenta_no_hay_nada) {
    juego("10", 4, 2);
    EXPECT_TRUE(biblioteca::proporciones_logros({{"steam:10", "10"}}).empty()) << "no Steam folder";
    // Now the folder can be found, but no userdata account exists, so there is still no one whose
    // statistics could be read.
    maquina.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", steam.string());
    EXPECT_TRUE(biblioteca::proporciones_logros({{"steam:10", "10"}}).empty()) << "no account on this machine";
}

TEST_F(Suerte, el_comando_toma_los_juegos_de_steam_de_la_biblioteca) {
    instalar_steam();
    juego("10", 4, 1);
    juego("20", 2, 2);
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    EXPECT_EQ(a.llamar("suerte_logros").json, "{}") << "a library without Steam games";

    auto de = [](std::string id, biblioteca::Tienda t, std::string id_tienda) {
        biblioteca::Juego j;
        j.id = std::move(id);
        j.tienda = t;
        j.id_tienda = std::move(id_tienda);
        j.nombre = j.id;
        return j;
    };
    // The GOG game shares the app id's text, but only Steam games are asked.
    a->biblioteca().reemplazar({de("steam:10", biblioteca::Tienda::steam, "10"), de("gog:20", biblioteca::Tienda::gog, "20"),
                                de("steam:20", biblioteca::Tienda::steam, "20")});
    // The library was replaced after the first call, so this answer must come from its current
    // contents and not from the earlier empty one.
    auto r = a.llamar("suerte_logros");
    ASSERT_TRUE(r.exito) << r.error;
    // 1 of 4 and 2 of 2, under library ids. A gog:20 entry here would mean that the store was
    // ignored.
    EXPECT_EQ(*nucleo::json::analizar(r.json), (Json{{"steam:10", 0.25}, {"steam:20", 1.0}}));

    // An unreadable library must come back as an error, since an empty object would look like a
    // library without Steam games.
    a->biblioteca().mapa().bloquear().envenenar();
    EXPECT_EQ(a.error("suerte_logros"), "poisoned lock: another task failed inside");
}

}  // namespace
