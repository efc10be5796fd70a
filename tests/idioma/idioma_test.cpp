#include "idioma/idioma.hpp"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "plataforma/entorno.hpp"
#include "plataforma/idioma.hpp"

namespace {

TEST(Idioma, indice_de_cada_codigo) {
    struct Caso {
        const char* codigo;
        bool encontrado;
        std::size_t indice;
    } casos[] = {{"es", true, 0},    {"en", true, 1},     {"zh-CN", true, 2}, {"pt-BR", true, 4},
                 {"ar", true, 11},   {"pt", false, 12},   {"EN", false, 12},  {"en ", false, 12},
                 {"zh-cn", false, 12}, {"", false, 12},   {"es-ES", false, 12}};
    for (const auto& c : casos) {
        auto i = idioma::indice_idioma(c.codigo);
        EXPECT_EQ(i.encontrado, c.encontrado) << c.codigo;
        EXPECT_EQ(i.indice, c.indice) << c.codigo;
    }
}

TEST(Idioma, poner_idioma_desconocido_elige_ingles) {
    struct Caso {
        const char* pedido;
        const char* queda;
    } casos[] = {{"de", "de"}, {"es", "es"}, {"pt", "en"}, {"EN", "en"}, {"xx", "en"}, {"", "en"}, {"ca", "ca"}};
    for (const auto& c : casos) {
        idioma::poner_idioma("es");
        idioma::poner_idioma(c.pedido);
        EXPECT_EQ(idioma::codigo_actual(), c.queda) << c.pedido;
    }
}

// Eleven fixture tables: English and German good, French broken, Japanese with a repeated key,
// Polish not an object; the rest absent.
idioma::Catalogo catalogo_de_prueba() {
    std::array<std::string_view, idioma::NUMERO_TABLAS> t{};
    t[0] = R"({"Salir":"Exit","Solo en inglés":"Only English","Vacío en alemán":"Empty"})";  // en
    t[4] = R"({"Salir":"Beenden","Vacío en alemán":""})";                                   // de
    t[5] = R"({"Salir":"Quitter")";                                                        // fr
    t[7] = R"({"Salir":"終了","Salir":"終了2"})";                                            // ja
    t[8] = R"(["Salir","Wyjście"])";                                                        // pl
    return idioma::Catalogo(t);
}

TEST(Catalogo, respaldos_de_la_traduccion) {
    auto c = catalogo_de_prueba();
    struct Caso {
        const char* codigo;
        const char* texto;
        const char* esperado;
    } casos[] = {
        {"es", "Salir", "Salir"},                        // Spanish never looks at a table
        {"de", "Salir", "Beenden"},
        {"de", "Solo en inglés", "Only English"},        // missing in German: English
        {"de", "Sin clave", "Sin clave"},                // missing in both: the Spanish text
        {"de", "Vacío en alemán", ""},                   // an empty translation is a translation
        {"fr", "Salir", "Exit"},                         // a table that does not parse is empty
        {"ja", "Salir", "Exit"},                         // a repeated key damages the table
        {"pl", "Salir", "Exit"},
        {"it", "Salir", "Exit"},                         // no table at all
        {"en", "Sin clave", "Sin clave"},
        {"xx", "Salir", "Exit"},
    };
    for (const auto& k : casos) EXPECT_EQ(c.traducir(k.texto, k.codigo), k.esperado) << k.codigo << " " << k.texto;
    EXPECT_EQ(c.mapa_de("es"), nullptr);
    EXPECT_EQ(c.mapa_de("pt"), nullptr);
    ASSERT_NE(c.mapa_de("fr"), nullptr);
    EXPECT_TRUE(c.mapa_de("fr")->empty());
}

TEST(Catalogo, sin_ingles_cae_al_espanol) {
    std::array<std::string_view, idioma::NUMERO_TABLAS> t{};
    t[0] = "no es json";
    t[4] = R"({"Salir":"Beenden"})";
    idioma::Catalogo c(t);
    EXPECT_EQ(c.traducir("Salir", "de"), "Beenden");
    EXPECT_EQ(c.traducir("Otra cosa", "de"), "Otra cosa");
    EXPECT_EQ(c.traducir("Salir", "en"), "Salir");
}

TEST(Catalogo, la_primera_lectura_simultanea_construye_una_sola_tabla) {
    auto c = catalogo_de_prueba();
    std::vector<const idioma::Mapa*> vistos(8);
    {
        std::vector<std::jthread> hilos;
        for (std::size_t i = 0; i < vistos.size(); ++i)
            hilos.emplace_back([&, i] { vistos[i] = c.mapa_de("de"); });
    }
    for (auto* m : vistos) {
        EXPECT_EQ(m, vistos[0]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->size(), 2u);
    }
}

TEST(Idioma, tablas_del_programa) {
    idioma::poner_idioma("es");
    EXPECT_EQ(idioma::traducir("Salir"), "Salir");
    idioma::poner_idioma("en");
    EXPECT_EQ(idioma::traducir("Salir"), "Exit");
    EXPECT_EQ(idioma::traducir("Este PC no deja hibernar"), "This PC can't hibernate");
    EXPECT_EQ(idioma::traducir("Enviar a «{tv}»", {{"tv", "Salón"}}), "Send to “Salón”");
    EXPECT_EQ(idioma::traducir("Un texto que nadie tradujo"), "Un texto que nadie tradujo");
    idioma::poner_idioma("de");
    EXPECT_EQ(idioma::traducir("{n} datos", {{"n", "3"}}), "3 Ergebnisse");
    EXPECT_EQ(idioma::traducir("Un texto que nadie tradujo"), "Un texto que nadie tradujo");
    ASSERT_NE(idioma::mapa_de("en"), nullptr);
    EXPECT_EQ(idioma::mapa_de("es"), nullptr);
}

TEST(Idioma, rellenar_marcadores) {
    struct Caso {
        const char* texto;
        std::string esperado;
    };
    const Caso casos[] = {
        {"Hace {n} días", "Hace 3 días"},
        {"{n}{n}", "33"},
        {"{juego} y {n}", "Zelda {n} y 3"},      // a value is not filled again
        {"Sin {valor}", "Sin {valor}"},          // nothing given for it: left as it is
        {"Llave {n sin cerrar", "Llave {n sin cerrar"},
        {"{}", "{}"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(idioma::rellenar(c.texto, {{"n", "3"}, {"juego", "Zelda {n}"}}), c.esperado) << c.texto;
}

TEST(Idioma, elegir_idioma_del_sistema) {
    struct Caso {
        const char* sistema;
        const char* codigo;
    } casos[] = {{"es-ES", "es"}, {"es-MX", "es"}, {"en-GB", "en"}, {"pt-PT", "pt-BR"}, {"pt-BR", "pt-BR"},
                 {"zh-TW", "zh-CN"}, {"zh_CN", "zh-CN"}, {"ca-ES", "ca"}, {"nl-NL", "en"},  {"", "en"},
                 {"DE-at", "de"}, {"ja", "ja"},        {"ar-SA", "ar"}, {"fr_CA", "fr"},    {"ko-KR", "en"}};
    for (const auto& c : casos) EXPECT_EQ(idioma::elegir_idioma(c.sistema), c.codigo) << c.sistema;
}

// A fixture machine's environment: only the variables a test gives.
class EntornoFijo final : public plataforma::Entorno {
public:
    explicit EntornoFijo(std::map<std::string, std::string> v) : v_(std::move(v)) {}
    std::optional<std::string> variable(std::string_view n) const override {
        auto it = v_.find(std::string(n));
        if (it == v_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<plataforma::fs::path> carpeta(plataforma::Carpeta) const override { return std::nullopt; }
    std::string usuario() const override { return "prueba"; }
    std::string equipo() const override { return "equipo"; }
    std::map<char, plataforma::fs::path> unidades() const override { return {}; }

private:
    std::map<std::string, std::string> v_;
};

TEST(Idioma, detectar_idioma_desde_el_entorno) {
    struct Caso {
        std::map<std::string, std::string> variables;
        const char* codigo;
    };
    const Caso casos[] = {
        {{{"LANG", "pt_PT.UTF-8"}}, "pt-BR"},
        {{{"LANG", "zh_TW.UTF-8"}}, "zh-CN"},
        {{{"LANG", "ca_ES.UTF-8@valencia"}}, "ca"},
        {{{"LANG", "es_ES.UTF-8"}, {"LANGUAGE", "de:es"}}, "de"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr"},
        {{{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, "ja"},
        {{{"LC_ALL", "C"}, {"LANGUAGE", "de"}}, "en"},  // the C locale names no language
        {{}, "en"},
    };
    for (const auto& c : casos) {
        plataforma::fijar_entorno(std::make_shared<EntornoFijo>(c.variables));
        idioma::poner_idioma("es");
        idioma::detectar_idioma();
        EXPECT_EQ(idioma::codigo_actual(), c.codigo);
    }
    plataforma::fijar_entorno(nullptr);
}

}  // namespace
