// Tray: the menu with and without the TV area, the held TV text, the battery tooltip and its pace.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/bandeja.hpp"
#include "idioma/idioma.hpp"

namespace {

using namespace app::bandeja;
using namespace std::chrono_literals;

std::vector<std::string> ids(const std::vector<Entrada>& menu) {
    std::vector<std::string> r;
    for (const auto& e : menu) r.push_back(e.separador ? "-" : e.id);
    return r;
}

// The TV area answering these texts; without `texto` it offers no entries.
struct TvFalsa final : app::bandeja::Tv {
    std::optional<std::string> texto;
    std::optional<std::string> cast;
    std::optional<std::string> texto_tv() override { return texto; }
    std::optional<std::string> texto_cast() override { return cast; }
    nucleo::Resultado<void> alternar_tv() override { return nucleo::hecho(); }
    nucleo::Resultado<void> alternar_cast() override { return nucleo::hecho(); }
    void avisar(const std::string&) override {}
};

// A tray whose TV area answers these texts.
struct TvDePrueba {
    std::shared_ptr<TvFalsa> tv = std::make_shared<TvFalsa>();
    Estado e;
    TvDePrueba() {
        tv->texto = "Jugar en la TV";
        e.tv = tv;
    }
};

// A tray of an application without the TV area.
struct SinTv {
    Estado e;
    SinTv() { e.tv = std::make_shared<TvFalsa>(); }
};

TEST(Bandeja, menu_sin_el_area_de_tv) {
    idioma::poner_idioma("es");
    SinTv s;
    Estado& e = s.e;
    auto menu = crear_menu_bandeja(e);
    EXPECT_EQ(ids(menu), (std::vector<std::string>{"abrir", "-", "salir"}));
    EXPECT_EQ(menu[0].texto, "Abrir Vornelle Kestrun");
    EXPECT_EQ(menu[2].texto, "Salir");
    EXPECT_FALSE(corregir_texto_tv(e));
}

TEST(Bandeja, menu_con_tv_y_con_chromecast) {
    idioma::poner_idioma("es");
    TvDePrueba t;
    auto cuatro = crear_menu_bandeja(t.e);
    EXPECT_EQ(ids(cuatro), (std::vector<std::string>{"abrir", "tv", "-", "salir"}));
    EXPECT_EQ(cuatro[1].texto, "Jugar en la TV");

    t.tv->cast = "Enviar a «Salón»";
    auto cinco = crear_menu_bandeja(t.e);
    EXPECT_EQ(ids(cinco), (std::vector<std::string>{"abrir", "tv", "cast", "-", "salir"}));
    EXPECT_EQ(cinco[2].texto, "Enviar a «Salón»");
}

TEST(Bandeja, el_texto_de_la_tv_se_corrige_al_abrir_el_menu) {
    TvDePrueba t;
    (void)crear_menu_bandeja(t.e);
    EXPECT_FALSE(corregir_texto_tv(t.e)) << "unchanged";
    t.tv->texto = "Desconectar la TV";  // connected outside the application
    EXPECT_EQ(corregir_texto_tv(t.e), "Desconectar la TV");
    EXPECT_FALSE(corregir_texto_tv(t.e)) << "held text updated";
}

TEST(Bandeja, textos_del_menu_traducidos) {
    idioma::poner_idioma("en");
    SinTv s;
    Estado& e = s.e;
    auto menu = crear_menu_bandeja(e);
    EXPECT_NE(menu[0].texto, "Abrir Vornelle Kestrun");
    EXPECT_NE(menu.back().texto, "Salir");
    idioma::poner_idioma("es");
}

TEST(Bandeja, tooltip_de_baterias) {
    struct Caso {
        std::vector<Periferico> lista;
        std::string esperado;
    };
    const Caso casos[] = {
        {{}, "Vornelle Kestrun"},
        {{{"Mando", 80, false}}, "Vornelle Kestrun\nMando: 80 %"},
        {{{"Cascos", 15, true}}, "Vornelle Kestrun\nCascos: 15 % ⚡"},
        {{{"Ratón", std::nullopt, true}}, "Vornelle Kestrun\nRatón: ⚡"},
        {{{"Teclado", std::nullopt, false}, {"Mando", 5, false}}, "Vornelle Kestrun\nMando: 5 %"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto_tooltip(c.lista), c.esperado);
}

std::size_t caracteres(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

TEST(Bandeja, diez_perifericos_de_nombre_largo_se_cortan_en_una_linea_entera) {
    std::vector<Periferico> lista;
    for (int i = 0; i < 10; ++i) lista.push_back({fmt::format("Mando inalámbrico número {}", i), 50 + i, i % 2 == 0});
    std::string t = texto_tooltip(lista);
    EXPECT_LE(caracteres(t), 127u);
    EXPECT_GT(t.size(), caracteres(t)) << "counted in characters, not bytes";
    // Whole lines only: the text ends with a complete value.
    EXPECT_TRUE(t.ends_with(" %") || t.ends_with("⚡")) << t;
    std::string con_una_mas = t + "\n" + lista[0].nombre;
    EXPECT_GT(caracteres(con_una_mas), 100u);
    // Exactly at the limit still fits.
    std::string nombre(127 - caracteres("Vornelle Kestrun\n: 1 %"), 'x');
    EXPECT_EQ(caracteres(texto_tooltip({{nombre, 1, false}})), 127u);
    EXPECT_EQ(texto_tooltip({{nombre + "x", 1, false}}), "Vornelle Kestrun");
}

// The batteries, the running game and the HUD as the tooltip reads them.
class FuentesFijas final : public app::bandeja::Baterias,
                           public savevyr::JuegoAbierto,
                           public app::bandeja::BateriaEnHud {
public:
    std::vector<Periferico> lista;
    bool jugando = false, hud = false;
    std::vector<Periferico> baterias() override { return lista; }
    bool juego_abierto() override { return jugando; }
    bool hud_muestra_bateria() override { return hud; }
};

TEST(Bandeja, ritmo_del_hilo_del_tooltip) {
    auto f = std::make_shared<FuentesFijas>();
    auto& baterias = f->lista;
    bool& jugando = f->jugando;
    bool& hud = f->hud;
    std::vector<std::string> puestos;
    Tooltip t({f, f, f}, [&](const std::string& s) { puestos.push_back(s); });

    // Nothing found yet: 5 s during the first six passes, then 30 s.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(t.pasada(), 5s) << "pass " << i;
    EXPECT_EQ(t.pasada(), 30s);
    EXPECT_TRUE(puestos.empty()) << "the tooltip never changed";

    baterias = {{"Mando", 40, false}};
    EXPECT_EQ(t.pasada(), 30s);
    ASSERT_EQ(puestos.size(), 1u);
    EXPECT_EQ(t.pasada(), 30s);
    EXPECT_EQ(puestos.size(), 1u) << "applied only when it changes";

    // While a game runs and the HUD shows no battery: nine postponements, then a refresh.
    jugando = true;
    baterias = {{"Mando", 39, false}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.pasada(), 30s);
    EXPECT_EQ(puestos.size(), 1u);
    EXPECT_EQ(t.pasada(), 30s);
    EXPECT_EQ(puestos.size(), 2u);
    EXPECT_EQ(t.aplicado(), "Vornelle Kestrun\nMando: 39 %");

    // The HUD showing batteries lets every pass refresh.
    hud = true;
    baterias = {{"Mando", 38, false}};
    EXPECT_EQ(t.pasada(), 30s);
    EXPECT_EQ(puestos.size(), 3u);
}

}  // namespace
