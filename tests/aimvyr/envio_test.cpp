// A stored run as the hall of fame receives it: one table of figures, the shared set-up, the date.
#include "aimvyr/envio.hpp"

#include <gtest/gtest.h>

#include "nucleo/json.hpp"

namespace {

// Checks what preparar_envio makes of runs built from a small valid base: run wraps one part and
// lays extra fields over the run itself, and config does the same for the game set-up, so a case
// names just what it changes. A figure that cannot be used becomes null under its key, while a bad
// fecha refuses the whole run. The set-up is attached only when the last argument is true, and it
// has its own rules on which bad value costs one field and which costs all of it.
Json run(Json parte, Json extra = Json::object()) {
    Json r = {{"modo", "rejilla"}, {"fecha", 1700000000123ull}, {"partes", Json::array({std::move(parte)})}, {"duracion", 60}};
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
    return r;
}

Json config(Json cambios = Json::object()) {
    // 143.9996 is there to be rounded: the shared config must show 144.0.
    Json c = {{"juego", "cs2"}, {"sens", 2},   {"cm", 30},         {"dpi", 800},  {"vertical", 1},
              {"fov", 106.3},   {"pantalla", "169"}, {"mirilla", {{"grosor", 3}}}, {"hz", 143.9996}, {"fps", 240}};
    for (auto it = cambios.begin(); it != cambios.end(); ++it) c[it.key()] = it.value();
    return c;
}

TEST(PrepararEnvio, cada_cifra_se_normaliza) {
    // The result is looked up under clave, and a nullptr in esperado means JSON null. Halves go
    // away from zero: 1234.5 gives 1235, where rounding to even would give 1234, and in the times
    // 2.5 and -3.5 become 3 and -4 while the text "x" is left out.
    struct Caso {
        const char* que;
        Json partida;
        const char* clave;
        Json esperado;
    } casos[] = {
        {"score rounds half away", run({{"puntos", 1234.5}}), "score", 1235.0},
        {"score of orden is its time", run({{"tiempo", 12.345}, {"puntos", 9}}, {{"modo", "orden"}}), "score", 12.35},
        {"score not a number", run({{"puntos", "x"}}), "score", nullptr},
        {"accuracy to 2", run({{"precision", 66.6666}}), "accuracy_pct", 66.67},
        {"avg to 1", run({{"media_ms", 212.349}}), "avg_ms", 212.3},
        {"whole value as float", run({{"segundos", 42}}), "seconds", 42.0},
        {"count negative", run({{"aciertos", -1}}), "hits", nullptr},
        {"count fraction", run({{"disparos", 1.5}}), "shots", nullptr},
        {"not for the mode", run(Json::object()), "rounds", nullptr},
        {"times skip texts", run({{"tiempos", {1, "x", 2.5, -3.5}}}), "times_ms", Json({1, 3, -4})},
        {"times missing", run(Json::object()), "times_ms", nullptr},
        {"nickname of spaces", run(Json::object()), "nickname", nullptr},
        {"raw not boolean", run(Json::object(), {{"crudo", 1}}), "raw_input", nullptr},
        {"duration", run(Json::object()), "duration", 60},
        {"ticket absent", run(Json::object()), "ticket", nullptr},
    };
    for (const auto& c : casos) {
        auto r = aimvyr::preparar_envio(c.partida, "   ", false);
        ASSERT_TRUE(r) << c.que;
        EXPECT_TRUE(nucleo::json::iguales((*r)[c.clave], c.esperado)) << c.que << ": " << (*r)[c.clave];
        EXPECT_EQ(r->size(), 22u) << "every key is always present";
    }
}

TEST(PrepararEnvio, las_listas_se_cortan) {
    Json muchos = Json::array();
    // 700 entries exceed both caps, so the same list comes out as 600 times and as 100 per-second
    // values.
    for (int i = 0; i < 700; ++i) muchos.push_back(i);
    auto r = aimvyr::preparar_envio(run({{"tiempos", muchos}, {"por_segundo", muchos}}), "Ana", false);
    EXPECT_EQ((*r)["times_ms"].size(), 600u);
    EXPECT_EQ((*r)["per_second_pct"].size(), 100u);
    EXPECT_EQ((*r)["nickname"], "Ana");
}

TEST(PrepararEnvio, fecha_clave_y_hora) {
    // Zero is a valid fecha, not a missing one: it gives the key "0" and the first second of 1970.
    auto r = aimvyr::preparar_envio(run(Json::object(), {{"fecha", 0}}), "", false);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["key"], "0");
    EXPECT_EQ((*r)["run_at"], "1970-01-01T00:00:00Z");
    r = aimvyr::preparar_envio(run(Json::object()), "", false);
    // The base fecha is 1700000000123 ms; run_at keeps whole seconds, so the last 123 ms are
    // dropped.
    EXPECT_EQ((*r)["run_at"], "2023-11-14T22:13:20Z");
    for (const Json& mala : {Json(1.5), Json(-1), Json("1"), Json(nullptr)})
        EXPECT_FALSE(aimvyr::preparar_envio(run(Json::object(), {{"fecha", mala}}), "", false)) << mala;
}

TEST(PrepararEnvio, configuracion_compartida) {
    // The return type is a plain Json, so the config is copied out before the temporary result it
    // belongs to goes away.
    auto cfg = [](Json cambios) {
        return (*aimvyr::preparar_envio(run(Json::object(), {{"config", config(std::move(cambios))}}), "", true))["config"];
    };
    Json c = cfg(Json::object());
    EXPECT_EQ(c["game"], "cs2");
    EXPECT_TRUE(nucleo::json::iguales(c["sens"], 2.0));
    EXPECT_TRUE(nucleo::json::iguales(c["hz"], 144.0)) << c["hz"];
    EXPECT_EQ(c["crosshair"]["grosor"], 3);
    // The crosshair came in with grosor alone, yet its full set of keys goes out.
    EXPECT_EQ(c["crosshair"].size(), 13u);
    EXPECT_EQ(c["screen"], "169");
    // A cm of 0 or above 1000, or a dpi that is a text, costs the whole config and not just that
    // field.
    EXPECT_EQ(cfg({{"cm", 0}}), nullptr);
    EXPECT_EQ(cfg({{"cm", 1000.5}}), nullptr);
    EXPECT_EQ(cfg({{"dpi", "800"}}), nullptr);
    // An unusable vertical falls back to 1.0 instead of null.
    EXPECT_TRUE(nucleo::json::iguales(cfg({{"vertical", 5}})["vertical"], 1.0));
    c = cfg({{"sens", 2000}});
    EXPECT_EQ(c["game"], "cs2");
    EXPECT_EQ(c["sens"], nullptr);
    // A space, a letter outside ASCII, 21 characters and an empty name are each refused, and the
    // sensitivity goes with the name.
    for (const char* juego : {"cs 2", "cs2é", "abcdefghijklmnopqrstu", ""}) {
        c = cfg({{"juego", juego}});
        EXPECT_EQ(c["game"], nullptr) << juego;
        EXPECT_EQ(c["sens"], nullptr) << juego;
    }
    EXPECT_EQ(cfg({{"pantalla", "1610"}})["screen"], nullptr);
    EXPECT_EQ(cfg({{"mirilla", "roja"}})["crosshair"], nullptr);
    auto sin = aimvyr::preparar_envio(run(Json::object(), {{"config", config()}}), "", false);
    EXPECT_EQ((*sin)["config"], nullptr);
}

}  // namespace
