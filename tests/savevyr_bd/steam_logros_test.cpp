#include <gtest/gtest.h>

#include <cstring>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "savevyr/bd/steam_reglas.hpp"

namespace {

namespace fs = std::filesystem;
namespace sr = savevyr::steam_reglas;
using tiendas::Vdf;

// Binary key-values written by hand.
std::string c(std::string_view t) { return std::string(t) + '\0'; }
template <class T>
std::string fijo(std::uint8_t tipo, std::string_view k, T v) {
    std::string s(1, static_cast<char>(tipo));
    s += c(k);
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    return s + std::string(b, sizeof(T));
}
std::string texto_kv(std::string_view k, std::string_view v) { return "\x01" + c(k) + c(v); }
// Type 5: UTF-16LE up to a two-byte NUL.
std::string ancho_kv(std::string_view k, std::u16string_view v) {
    std::string s = "\x05" + c(k);
    for (char16_t u : v) {
        s.push_back(static_cast<char>(u & 0xFF));
        s.push_back(static_cast<char>(u >> 8));
    }
    return s + std::string(2, '\0');
}
std::string i32(std::string_view k, std::int32_t v) { return fijo(2, k, v); }
std::string obj(std::string_view k, std::initializer_list<std::string> hijos) {
    std::string s = std::string(1, '\0') + c(k);
    for (const auto& h : hijos) s += h;
    return s + '\x08';
}
std::string raiz(std::initializer_list<std::string> hijos) {
    std::string s;
    for (const auto& h : hijos) s += h;
    return s + '\x08';
}

const std::string* texto(const Vdf& v, std::string_view k) { return tiendas::vdf_texto(v, k); }

TEST(VdfBinario, cada_tipo_de_valor_se_lee_como_texto) {
    struct Caso {
        std::string bytes;
        std::string esperado;
    } casos[] = {
        {std::string("\x02k\0\xFF\xFF\xFF\xFF", 7), "-1"},
        {i32("k", 7), "7"},
        {fijo<std::int32_t>(4, "k", -20), "-20"},
        {fijo<std::int32_t>(6, "k", 5), "5"},
        {fijo<float>(3, "k", 2.5f), "2.5"},
        {fijo<float>(3, "k", 3.0f), "3"},
        {fijo<float>(3, "k", 0.1f), "0.1"},
        {fijo<float>(3, "k", -1e7f), "-10000000"},
        {fijo<std::uint64_t>(7, "k", 18446744073709551615ull), "18446744073709551615"},
        {fijo<std::int64_t>(10, "k", -9223372036854775807ll - 1), "-9223372036854775808"},
        {texto_kv("k", "caf\xC3\xA9"), "café"},
        {texto_kv("k", "a\xFF"), "a\xEF\xBF\xBD"},
        {ancho_kv("k", u"caf\u00E9 \U0001F3AE"), "caf\xC3\xA9 \xF0\x9F\x8E\xAE"},
        {ancho_kv("k", u""), ""},
    };
    for (const auto& caso : casos) {
        auto v = sr::leer_vdf_binario(caso.bytes + '\x08');
        const std::string* t = texto(v, "k");
        ASSERT_NE(t, nullptr) << caso.esperado;
        EXPECT_EQ(*t, caso.esperado);
    }
}

TEST(VdfBinario, datos_cortados_o_extranos_dan_lo_leido_antes) {
    struct Caso {
        const char* que;
        std::string bytes;
        std::vector<std::string> claves;
    } casos[] = {
        {"value cut short", texto_kv("a", "1") + i32("b", 2).substr(0, 5), {"a"}},
        {"key without its NUL", texto_kv("a", "1") + "\x01sin_fin", {"a"}},
        {"text without its NUL", texto_kv("a", "1") + "\x01k\0abc", {"a"}},
        {"unknown type drops its key", texto_kv("a", "1") + std::string("\x09z\0", 3) + texto_kv("b", "2"), {"a"}},
        {"end marker 11", texto_kv("a", "1") + "\x0B" + texto_kv("b", "2"), {"a"}},
        {"nothing", "", {}},
    };
    for (const auto& caso : casos) {
        bool completo = true;
        auto v = sr::leer_vdf_binario(caso.bytes, &completo);
        std::vector<std::string> claves;
        for (const auto& h : v.hijos) claves.push_back(h.clave);
        EXPECT_EQ(claves, caso.claves) << caso.que;
    }
    bool completo = true;
    sr::leer_vdf_binario(texto_kv("a", "1") + i32("b", 2).substr(0, 5), &completo);
    EXPECT_FALSE(completo);
    sr::leer_vdf_binario(raiz({texto_kv("a", "1")}), &completo);
    EXPECT_TRUE(completo);
}

TEST(VdfBinario, un_objeto_interior_cortado_deja_seguir_al_de_fuera) {
    // The inner object meets an unknown type: it ends there, and the outer one reads on.
    std::string bytes = std::string(1, '\0') + c("dentro") + texto_kv("x", "1") + std::string("\x0Cq\0", 3) + texto_kv("fuera", "2") + '\x08';
    auto v = sr::leer_vdf_binario(bytes);
    ASSERT_EQ(v.hijos.size(), 2u);
    EXPECT_EQ(v.hijos[0].clave, "dentro");
    EXPECT_NE(texto(v.hijos[0].valor, "x"), nullptr);
    EXPECT_EQ(v.hijos[1].clave, "fuera");
}

TEST(VdfBinario, la_profundidad_tiene_tope) {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += std::string(1, '\0') + c("n");
    bytes += texto_kv("hoja", "x");
    auto v = sr::leer_vdf_binario(bytes);
    int profundidad = 0;
    const Vdf* n = &v;
    while (!n->hijos.empty()) {
        n = &n->hijos.front().valor;
        ++profundidad;
    }
    EXPECT_EQ(profundidad, 64) << "the object met at depth 64 is dropped";
}

// A schema of app 440 with three achievements in stat 1 and one more in stat 2.
std::string bit(std::string_view k, std::initializer_list<std::string> nombres) {
    return obj(k, {obj("display", {obj("name", nombres)})});
}
std::string esquema_440() {
    return raiz({obj("440", {obj("stats", {
                                              obj("1", {i32("type", 4), obj("bits", {
                                                                                     bit("0", {texto_kv("english", "First"), texto_kv("spanish", "Primero")}),
                                                                                     bit("1", {texto_kv("english", "Second")}),
                                                                                     bit("2", {texto_kv("german", "Dritte")}),
                                                                                     bit("3", {texto_kv("english", "Third"), texto_kv("spanish", "Tercero")}),
                                                                                 })}),
                                          })})});
}
std::string estadisticas(std::vector<std::pair<std::string, std::string>> tiempos) {
    std::string t = std::string(1, '\0') + c("AchievementTimes");
    for (const auto& [k, v] : tiempos) t += texto_kv(k, v);
    t += '\x08';
    return std::string(1, '\0') + c("cache") + std::string(1, '\0') + c("1") + i32("data", 1) + t + "\x08\x08\x08";
}

TEST(Logros, resumen_de_esquema_y_estadisticas) {
    using T = std::vector<std::pair<std::string, std::string>>;
    struct Caso {
        const char* que;
        T tiempos;
        sr::Logros esperado;
    } casos[] = {
        {"latest time wins, zero counts as unlocked", {{"0", "1700000000"}, {"1", "0"}, {"3", "1600000000"}},
         {3, 3, "Primero", 1700000000}},
        {"more entries than achievements", {{"0", "5"}, {"1", "6"}, {"3", "7"}, {"7", "8"}, {"8", "9"}},
         {3, 3, std::nullopt, 9}},
        {"equal times: the first met", {{"1", "50"}, {"3", "50"}}, {2, 3, "Second", 50}},
        {"no time above zero", {{"0", "0"}, {"1", "-4"}, {"3", "12a"}}, {3, 3, std::nullopt, std::nullopt}},
        {"plus sign and overflow", {{"0", "+30"}, {"1", "99999999999999999999"}}, {2, 3, "Primero", 30}},
    };
    for (const auto& caso : casos) {
        auto l = sr::resumir_logros(esquema_440(), estadisticas(caso.tiempos), "440", "spanish");
        ASSERT_TRUE(l) << caso.que;
        EXPECT_EQ(*l, caso.esperado) << caso.que;
    }
}

TEST(Logros, nombres_por_idioma_con_ingles_de_reserva) {
    auto en_espanol = sr::resumir_logros(esquema_440(), estadisticas({{"3", "9"}}), "440", "spanish");
    ASSERT_TRUE(en_espanol);
    EXPECT_EQ(en_espanol->ultimo, "Tercero");
    EXPECT_EQ(en_espanol->total, 3u) << "the bit with only a German name is not counted";
    auto en_frances = sr::resumir_logros(esquema_440(), estadisticas({{"3", "9"}}), "440", "french");
    EXPECT_EQ(en_frances->ultimo, "Third");
    auto en_aleman = sr::resumir_logros(esquema_440(), estadisticas({{"2", "9"}}), "440", "german");
    EXPECT_EQ(en_aleman->total, 4u);
    EXPECT_EQ(en_aleman->ultimo, "Dritte");
}

// A schema that names an achievement in UTF-16 (type 5) is read whole, as the app cache is: the
// values after it are not lost.
TEST(Logros, un_nombre_en_utf16_no_corta_el_esquema) {
    const std::string esquema =
        raiz({obj("440", {obj("stats", {obj("1", {i32("type", 4),
                                                   obj("bits", {
                                                                   bit("0", {ancho_kv("english", u"Premi\u00E8re")}),
                                                                   bit("1", {texto_kv("english", "Second")}),
                                                               })})})})});
    bool completo = false;
    auto l = sr::resumir_logros(esquema, estadisticas({{"0", "10"}}), "440", "english", &completo);
    ASSERT_TRUE(l);
    EXPECT_TRUE(completo);
    EXPECT_EQ(l->total, 2u);
    EXPECT_EQ(l->ultimo, "Premi\xC3\xA8re");
    // A UTF-16 text without its two-byte end is cut there, like any other text.
    bool entero = true;
    auto v = sr::leer_vdf_binario(texto_kv("a", "1") + "\x05" + c("k") + std::string("a\0b", 3), &entero);
    EXPECT_FALSE(entero);
    ASSERT_EQ(v.hijos.size(), 1u);
}

TEST(Logros, sin_nombres_o_sin_estadisticas) {
    EXPECT_FALSE(sr::resumir_logros(esquema_440(), std::nullopt, "570", "english")) << "no entry for the app";
    EXPECT_FALSE(sr::resumir_logros(raiz({obj("440", {texto_kv("x", "1")})}), std::nullopt, "440", "english"));
    EXPECT_FALSE(sr::resumir_logros(raiz({obj("440", {obj("stats", {obj("1", {obj("bits", {bit("0", {texto_kv("german", "x")})})})})})}),
                                    std::nullopt, "440", "english"))
        << "no achievement with a usable name";
    auto sin = sr::resumir_logros(esquema_440(), std::nullopt, "440", "english");
    ASSERT_TRUE(sin);
    EXPECT_EQ(*sin, (sr::Logros{0, 3, std::nullopt, std::nullopt}));
}

TEST(Logros, json_del_resumen) {
    EXPECT_EQ(nucleo::json::escribir(Json(sr::Logros{2, 3, "A", 5})),
              R"({"conseguidos":2,"total":3,"ultimo":"A","ultimo_fecha":5})");
    EXPECT_EQ(nucleo::json::escribir(Json(sr::Logros{})), R"({"conseguidos":0,"total":0,"ultimo":null,"ultimo_fecha":null})");
}

TEST(Logros, id_de_app_solo_digitos_de_32_bits) {
    struct Caso {
        const char* texto;
        std::optional<std::uint32_t> id;
    } casos[] = {{"440", 440},         {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
                 {"", std::nullopt},   {"+440", std::nullopt},      {"../440", std::nullopt},
                 {"44 0", std::nullopt}, {"０", std::nullopt},        {"00000000000440", std::nullopt}};
    for (const auto& caso : casos) EXPECT_EQ(sr::app_id_valido(caso.texto), caso.id) << caso.texto;
}

class LogrosEnDisco : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal steam;
    fs::path stats = steam / "appcache/stats";
    fs::path esquema = stats / "UserGameStatsSchema_440.bin";
    fs::path datos = stats / "UserGameStats_77_440.bin";
    sr::CacheLogros cache;
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        fs::create_directories(stats);
        anterior = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        nucleo::capturar_diag(anterior);
        idioma::poner_idioma("es");
    }
    // Rewrites a file and gives it a new, distinct last-write time.
    void poner(const fs::path& ruta, const std::string& bytes, int segundos) {
        apoyo::escribir(ruta, bytes);
        fs::last_write_time(ruta, fs::file_time_type::clock::now() + std::chrono::seconds(segundos));
    }
};

TEST_F(LogrosEnDisco, se_recalcula_solo_cuando_cambia_un_archivo_o_el_idioma) {
    poner(esquema, esquema_440(), 1);
    poner(datos, estadisticas({{"0", "10"}}), 1);
    auto a = sr::logros_steam(cache, steam.ruta(), 77, "440");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (sr::Logros{1, 3, "Primero", 10}));

    // Same time, other bytes: answered from the cache.
    const auto antes = fs::last_write_time(datos);
    apoyo::escribir(datos, estadisticas({{"0", "10"}, {"1", "20"}}));
    fs::last_write_time(datos, antes);
    EXPECT_EQ(sr::logros_steam(cache, steam.ruta(), 77, "440"), a);

    // Touched: read again.
    fs::last_write_time(datos, antes + std::chrono::seconds(5));
    EXPECT_EQ(sr::logros_steam(cache, steam.ruta(), 77, "440"), (sr::Logros{2, 3, "Second", 20}));

    // Another language is another entry.
    idioma::poner_idioma("en");
    EXPECT_EQ(sr::logros_steam(cache, steam.ruta(), 77, "440")->ultimo, "Second");
    apoyo::escribir(datos, estadisticas({{"0", "99"}}));
    fs::last_write_time(datos, antes + std::chrono::seconds(5));
    idioma::poner_idioma("es");
    EXPECT_EQ(sr::logros_steam(cache, steam.ruta(), 77, "440")->ultimo, "Second") << "the Spanish entry still fits both files";

    // The statistics file goes away: no unlocks.
    fs::remove(datos);
    EXPECT_EQ(sr::logros_steam(cache, steam.ruta(), 77, "440"), (sr::Logros{0, 3, std::nullopt, std::nullopt}));
}

TEST_F(LogrosEnDisco, sin_esquema_o_con_id_extrano_no_hay_resumen) {
    EXPECT_FALSE(sr::logros_steam(cache, steam.ruta(), 77, "440"));
    poner(esquema, esquema_440(), 2);
    apoyo::escribir(stats / "UserGameStatsSchema_..bin", esquema_440());
    for (const char* id : {"..", "440/../440", "", "4294967296"}) EXPECT_FALSE(sr::logros_steam(cache, steam.ruta(), 77, id)) << id;
    EXPECT_TRUE(sr::logros_steam(cache, steam.ruta(), 77, "440"));
}

TEST_F(LogrosEnDisco, estadisticas_cortadas_u_hostiles_se_avisan_y_no_fallan) {
    poner(esquema, esquema_440(), 3);
    const std::string buenas = estadisticas({{"0", "10"}, {"3", "30"}});
    struct Caso {
        const char* que;
        std::string bytes;
    } casos[] = {
        {"cut in a value", buenas.substr(0, buenas.size() - 6)},
        {"unknown type", std::string("\x0F\x01\x02", 3)},
        {"deep nesting", std::string(5000, '\0')},
        {"only garbage", std::string(300, '\xFF')},
    };
    int paso = 10;
    for (const auto& caso : casos) {
        lineas.clear();
        poner(datos, caso.bytes, paso++);
        auto l = sr::logros_steam(cache, steam.ruta(), 77, "440");
        ASSERT_TRUE(l) << caso.que;
        EXPECT_EQ(l->total, 3u);
        EXPECT_LE(l->conseguidos, l->total);
        ASSERT_EQ(lineas.size(), 1u) << caso.que;
        EXPECT_NE(lineas[0].find("UserGameStats_77_440.bin"), std::string::npos) << lineas[0];
    }
}

}  // namespace
