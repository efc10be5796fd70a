// The HUD overlay's choices: which layout a pass shows (preview, profile, potato mode, the
// shortcut, the small warning HUD), when hud.json is read again, how a layout is scaled for its
// monitor and where its picture goes.
#include "hud/superposicion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hud::Ajustes;
using hud::Entorno;
using hud::Hud;

Hud con_tam(std::uint32_t tam) {
    Hud h;
    h.tam = tam;
    return h;
}

Ajustes con_guardado(std::string nombre, Hud h) {
    Ajustes a;
    a.guardados.push_back({std::move(nombre), std::move(h), 1});
    return a;
}

struct Caso {
    const char* nombre;
    Ajustes ajustes;
    std::optional<Hud> prueba;
    Entorno entorno;
    // Expected: nothing, or the letter size of the layout shown with its `forzado`.
    std::optional<std::uint32_t> tam;
    bool forzado = false;
};

Entorno en_juego(std::vector<std::string> juegos = {"steam:1"}) {
    Entorno e;
    e.juegos = std::move(juegos);
    return e;
}

std::vector<Caso> casos() {
    std::vector<Caso> v;
    Ajustes activo;
    activo.activo = true;
    activo.hud = con_tam(30);
    Ajustes siempre;
    siempre.siempre = true;
    siempre.hud = con_tam(31);

    v.push_back({"instalacion_nueva_sin_juego", Ajustes{}, {}, Entorno{}, {}});
    v.push_back({"instalacion_nueva_con_juego", Ajustes{}, {}, en_juego(), {}});
    v.push_back({"activo_con_juego", activo, {}, en_juego(), 30, false});
    v.push_back({"activo_sin_juego", activo, {}, Entorno{}, {}});
    {
        auto e = en_juego();
        e.oculto = true;
        v.push_back({"activo_oculto_por_atajo", activo, {}, e, {}});
    }
    {
        auto a = activo;
        a.juegos = std::vector<std::string>{"steam:2"};
        v.push_back({"juegos_lista_otro_juego", a, {}, en_juego(), {}});
        v.push_back({"juegos_lista_este_juego", a, {}, en_juego({"steam:3", "steam:2"}), 30, false});
    }
    // `siempre` shows the layout even with `activo` off, on the desktop too, and forces it.
    v.push_back({"siempre_sin_activo_escritorio", siempre, {}, Entorno{}, 31, true});
    v.push_back({"siempre_sin_activo_en_juego", siempre, {}, en_juego(), 31, true});
    {
        auto e = Entorno{};
        e.plus = true;
        e.extra_hud = false;
        v.push_back({"potato_plus_sin_extra", siempre, {}, e, {}});
        e.extra_hud = true;
        v.push_back({"potato_plus_con_extra", siempre, {}, e, 31, true});
    }
    // A preview wins over everything: switched off, hidden by the shortcut, potato mode.
    {
        auto e = Entorno{};
        e.oculto = true;
        e.plus = true;
        e.extra_hud = false;
        v.push_back({"prueba_sobre_todo", Ajustes{}, con_tam(40), e, 40, true});
    }
    // A profile naming no layout forbids the HUD, `siempre` and `activo` included.
    {
        auto a = activo;
        a.siempre = true;
        auto e = en_juego();
        e.hud_perfil = "";
        v.push_back({"perfil_nombre_vacio_prohibe", a, {}, e, {}});
    }
    // A profile naming a saved layout shows it though the HUD is off and the game not listed.
    {
        auto a = con_guardado("Competitivo", con_tam(20));
        a.juegos = std::vector<std::string>{"steam:9"};
        auto e = en_juego();
        e.hud_perfil = "Competitivo";
        v.push_back({"perfil_con_guardado", a, {}, e, 20, false});
        e.hud_perfil = "competitivo";  // byte for byte: no layout, the HUD's own rules
        v.push_back({"perfil_nombre_no_guardado", a, {}, e, {}});
        e.hud_perfil = "Competitivo";
        e.oculto = true;
        v.push_back({"perfil_oculto_por_atajo", a, {}, e, {}});
    }
    // No layout due, but a warning: the small HUD, larger and red, over the game.
    {
        auto e = en_juego();
        e.aviso = [] { return true; };
        v.push_back({"solo_aviso_en_juego", Ajustes{}, {}, e, 22, false});
        auto a = activo;
        a.juegos = std::vector<std::string>{"steam:2"};
        v.push_back({"aviso_juego_no_listado", a, {}, e, 22, false});
        e.textos_replay = [](const std::vector<std::string>&) { return std::optional<std::string>{"REC 0:12"}; };
        e.aviso = [] { return false; };
        v.push_back({"solo_grabador_en_juego", Ajustes{}, {}, e, 18, false});
    }
    // The recorder's section may ask to show on the desktop: the small HUD is then forced.
    {
        Ajustes a;
        for (auto& s : a.hud.elementos)
            if (s.id == "replay") s.datos.push_back("escritorio");
        Entorno e;
        e.textos_replay = [](const std::vector<std::string>&) { return std::optional<std::string>{"REC"}; };
        v.push_back({"grabador_en_escritorio", a, {}, e, 18, true});
        e.textos_replay = nullptr;
        v.push_back({"escritorio_sin_nada_que_decir", a, {}, e, {}});
    }
    return v;
}

TEST(HudAMostrar, TablaDeCasos) {
    for (const auto& c : casos()) {
        SCOPED_TRACE(c.nombre);
        const auto r = hud::hud_a_mostrar(c.ajustes, c.prueba, c.entorno);
        ASSERT_EQ(r.has_value(), c.tam.has_value());
        if (!r) continue;
        EXPECT_EQ(r->hud.tam, *c.tam);
        EXPECT_EQ(r->forzado, c.forzado);
    }
}

TEST(HudAMostrar, HudPequenoLlevaSoloElGrabadorYLaPantalla) {
    Ajustes a;
    a.pantalla = "HDMI-1";
    auto e = en_juego();
    e.aviso = [] { return true; };
    auto r = hud::hud_a_mostrar(a, {}, e);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->hud.elementos.empty());  // the warnings come as lines of their own
    EXPECT_EQ(r->hud.posicion, "arriba_centro");
    EXPECT_EQ(r->hud.color_fondo, "#2a0006");
    EXPECT_EQ(r->hud.fondo, 85);
    EXPECT_EQ(r->pantalla, "HDMI-1");

    e.aviso = nullptr;
    e.textos_replay = [](const std::vector<std::string>&) { return std::optional<std::string>{"REC"}; };
    r = hud::hud_a_mostrar(a, {}, e);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->hud.elementos.size(), 1u);
    EXPECT_EQ(r->hud.elementos[0].id, "replay");
    EXPECT_TRUE(r->hud.elementos[0].activo);
    EXPECT_EQ(r->hud.color_fondo, Hud{}.color_fondo);
}

TEST(HudAMostrar, PerfilSeCompletaConLasSeccionesQueFaltan) {
    Hud corto;
    corto.elementos = {hud::seccion("fps", "FPS", "#ffffff", {"fps"}, true)};
    auto a = con_guardado("Corto", corto);
    auto e = en_juego();
    e.hud_perfil = "Corto";
    const auto r = hud::hud_a_mostrar(a, {}, e);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->hud.elementos.size(), hud::secciones_por_defecto().size());
    EXPECT_TRUE(r->hud.elementos[0].activo);
    EXPECT_FALSE(r->hud.elementos[1].activo);
}

TEST(RefrescarAjustes, RelecturaPorBanderaPrimeraVezYMinuto) {
    int lecturas = 0;
    auto leer = [&] {
        ++lecturas;
        Ajustes a;
        a.hud.tam = static_cast<std::uint32_t>(10 + lecturas);
        return a;
    };
    hud::CacheAjustes c;
    EXPECT_EQ(hud::refrescar_ajustes(c, false, 1000, leer).hud.tam, 11u);  // the first read
    hud::refrescar_ajustes(c, false, 1060, leer);
    EXPECT_EQ(lecturas, 1);
    hud::refrescar_ajustes(c, false, 1061, leer);
    EXPECT_EQ(lecturas, 2);
    hud::refrescar_ajustes(c, true, 1061, leer);  // raised flag
    EXPECT_EQ(lecturas, 3);
    hud::refrescar_ajustes(c, false, 5, leer);  // the clock went back: no time passed
    EXPECT_EQ(lecturas, 3);
}

TEST(Escalar, TamanoMargenesYRadio) {
    Hud h;
    h.tam = 16;
    h.margen_x = 12;
    h.margen_y = 12;
    h.radio = 6;
    // A 2160-line monitor the process sees as 1440 lines, and the other way round.
    auto r = hud::escalar(h, 1.5);
    EXPECT_EQ(r.tam, 24u);
    EXPECT_EQ(r.margen_x, 18);
    EXPECT_EQ(r.margen_y, 18);
    EXPECT_EQ(r.radio, 9);
    r = hud::escalar(h, 1440.0 / 2160.0);
    EXPECT_EQ(r.tam, 11u);
    EXPECT_EQ(r.margen_x, 8);
    EXPECT_EQ(r.radio, 4);
    // At least 8; the automatic radius stays; 1 changes nothing; huge factors saturate.
    h.radio = -1;
    r = hud::escalar(h, 0.25);
    EXPECT_EQ(r.tam, 8u);
    EXPECT_EQ(r.radio, -1);
    EXPECT_EQ(hud::escalar(h, 1.0), h);
    h.margen_x = -12;
    r = hud::escalar(h, 1e12);
    EXPECT_EQ(r.margen_x, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.tam, std::numeric_limits<std::uint32_t>::max());
    // Halves go away from zero.
    h.margen_x = 5;
    EXPECT_EQ(hud::escalar(h, 0.5).margen_x, 3);
    h.margen_x = -5;
    EXPECT_EQ(hud::escalar(h, 0.5).margen_x, -3);
}

TEST(Posicion, CadaEsquinaEnUnSegundoMonitor) {
    // The second monitor, right of a 1920-wide first one.
    const plataforma::Rectangulo m{1920, 0, 2560, 1440};
    Hud h;
    h.margen_x = 10;
    h.margen_y = 20;
    struct P {
        const char* posicion;
        std::int32_t x, y;
    };
    const P tabla[] = {
        {"arriba_izq", 1930, 20},     {"arriba_centro", 1920 + (2560 - 201) / 2, 20},
        {"arriba_der", 4480 - 200 - 10, 20}, {"abajo_izq", 1930, 1440 - 100 - 20},
        {"abajo_centro", 1920 + (2560 - 201) / 2, 1320}, {"abajo_der", 4270, 1320},
        {"Arriba_der", 1930, 20},  // case counts: unknown is the top left
        {"", 1930, 20},
    };
    for (const auto& p : tabla) {
        SCOPED_TRACE(p.posicion);
        h.posicion = p.posicion;
        const std::int32_t ancho = std::string_view{p.posicion}.ends_with("centro") ? 201 : 200;
        const auto r = hud::posicion(h, m, ancho, 100);
        EXPECT_EQ(r.x, p.x);
        EXPECT_EQ(r.y, p.y);
    }
    // A picture wider than the monitor centres to the left of it: halving rounds towards zero.
    h.posicion = "arriba_centro";
    EXPECT_EQ(hud::posicion(h, {0, 0, 100, 100}, 101, 10).x, 0);
    EXPECT_EQ(hud::posicion(h, {0, 0, 100, 100}, 103, 10).x, -1);
}

TEST(PeriodoRefresco, LimitadoEntre250Y5000) {
    Hud h;
    h.intervalo_ms = 100;
    EXPECT_EQ(hud::periodo_refresco(h).count(), 250);
    h.intervalo_ms = 60000;
    EXPECT_EQ(hud::periodo_refresco(h).count(), 5000);
    h.intervalo_ms = 1000;
    EXPECT_EQ(hud::periodo_refresco(h).count(), 1000);
}

}  // namespace
