// suerte_logros and steam_dudosos through the real start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "apoyo/aplicacion.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace {

namespace fs = std::filesystem;

// Binary key-values of a stats schema and a user's stats file.
std::string c(std::string_view t) { return std::string(t) + '\0'; }
// A text entry: type byte 1, then the key and the value, each ended by a zero byte.
std::string kv_txt(std::string_view k, std::string_view v) { return "\x01" + c(k) + c(v); }
// A number entry: type byte 2, the zero-ended key and the four bytes of the value in the machine's
// own order. On a little-endian processor 4 becomes 04 00 00 00.
std::string i32(std::string_view k, std::int32_t v) {
    std::string s = "\x02" + c(k);
    char b[4];
    std::memcpy(b, &v, 4);
    // The length is given because the bytes of a small number include zeros, which would cut a
    // string built from the pointer alone.
    return s + std::string(b, 4);
}
// An object opens with type byte 0 and its key and closes with byte 8. The zero is built with a
// count because the literal "\0" would convert to an empty string.
std::string obj(std::string_view k, std::initializer_list<std::string> hijos) {
    std::string s = std::string(1, '\0') + c(k);
    for (const auto& h : hijos) s += h;
    return s + '\x08';
}
// Nests app, stats, stat "1" and bits, with one entry per achievement numbered from 0; zero
// achievements leave `bits` empty. `stat` closes itself, so the last three bytes close stats, the
// app and the root.
std::string esquema(const std::string& app, int logros) {
    std::string bits = std::string(1, '\0') + c("bits");
    for (int i = 0; i < logros; ++i) bits += obj(std::to_string(i), {obj("display", {obj("name", {kv_txt("english", "L")})})});
    bits += '\x08';
    std::string stat = std::string(1, '\0') + c("1") + i32("type", 4) + bits + '\x08';
    return std::string(1, '\0') + c(app) + std::string(1, '\0') + c("stats") + stat + "\x08\x08\x08";
}
// The achievements reached are the keys of AchievementTimes, each with a time, using the same
// numbers from 0 as the schema.
std::string estadisticas(int conseguidos) {
    std::string t = std::string(1, '\0') + c("AchievementTimes");
    for (int i = 0; i < conseguidos; ++i) t += kv_txt(std::to_string(i), "1700000000");
    t += '\x08';
    return std::string(1, '\0') + c("cache") + std::string(1, '\0') + c("1") + i32("data", 1) + t + "\x08\x08\x08";
}

// The id joins the store's name and the store's own id, as in "steam:10", which is also how the
// answers name the game.
biblioteca::Juego juego(biblioteca::Tienda t, const std::string& id_tienda) {
    biblioteca::Juego j;
    j.tienda = t;
    j.id_tienda = id_tienda;
    j.id = std::string(biblioteca::nombre_tienda(t)) + ":" + id_tienda;
    j.nombre = j.id;
    return j;
}

// The registry points at a Steam folder in the test machine, but no user is signed in until a test
// calls cuenta().
class ComandosSteam : public ::testing::Test {
protected:
    prueba::Maquina m;
    fs::path steam = m.ruta("C:\\Steam");
    void SetUp() override {
        fs::create_directories(steam / "steamapps");
        m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Steam");
    }
    // The user number 77 must match the one in the file names that logros() writes.
    void cuenta() { m.registro("HKCU\\Software\\Valve\\Steam\\ActiveProcess", plataforma::Valor::dword("ActiveUser", 77)); }
    // The total comes from the schema file and the achieved count from the user's file, so a share
    // needs both.
    void logros(const std::string& app, int total, int conseguidos) {
        apoyo::escribir(steam / "appcache" / "stats" / ("UserGameStatsSchema_" + app + ".bin"), esquema(app, total));
        apoyo::escribir(steam / "appcache" / "stats" / ("UserGameStats_77_" + app + ".bin"), estadisticas(conseguidos));
    }
};

TEST_F(ComandosSteam, parte_de_logros_conseguidos_de_cada_juego_de_steam) {
    cuenta();
    logros("10", 40, 10);
    logros("20", 3, 3);
    logros("30", 0, 0);
    apoyo::AplicacionPrueba a;
    a->biblioteca().reemplazar({juego(biblioteca::Tienda::steam, "10"), juego(biblioteca::Tienda::steam, "20"),
                                 juego(biblioteca::Tienda::steam, "30"), juego(biblioteca::Tienda::steam, "40"),
                                 juego(biblioteca::Tienda::gog, "10")});
    auto r = a.despachar("suerte_logros");
    ASSERT_TRUE(r.exito) << r.error;
    // 10 of 40 gives 0.25 and 3 of 3 gives 1.0. Game 30 has no achievements to divide by and 40
    // has no files, so both are left out, and so is the GOG game that shares the id 10. The text
    // is compared raw, so 1.0 must not be written as 1.
    EXPECT_EQ(r.json, R"({"steam:10":0.25,"steam:20":1.0})");
}

// The achievement files exist, but without an active user there is no telling whose file to read:
// the answers are empty and not errors.
TEST_F(ComandosSteam, sin_cuenta_de_steam_respuestas_vacias) {
    logros("10", 4, 1);
    apoyo::AplicacionPrueba a;
    a->biblioteca().reemplazar({juego(biblioteca::Tienda::steam, "10")});
    auto r = a.despachar("suerte_logros");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "{}");
    r = a.despachar("steam_dudosos");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, R"({"ids":[],"con_steam":false,"privado":false})");
}

// Uses no fixture, so the registry has no Steam entry either.
TEST(ComandosSinSteam, biblioteca_sin_juegos_de_steam) {
    prueba::Maquina m;
    apoyo::AplicacionPrueba a;
    a->biblioteca().reemplazar({juego(biblioteca::Tienda::gog, "1")});
    auto r = a.despachar("suerte_logros");
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_EQ(r.json, "{}");
}

}  // namespace
