// The catalogues and the Unreal writer grow in proportion to the file: eight times the entries
// cost at most ten times the processor time of this thread (a search of what was made so far,
// or a pass over the text per entry, costs about sixty-four).
#include <gtest/gtest.h>

#include <string>

#include "apoyo/crecimiento_lineal.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/escritores.hpp"

namespace {

using apoyo::kRazonOchoVecesEstricta;

// Switches of every kind each catalogue offers, one per line, all different.
std::string unreal(std::size_t n) {
    std::string t = "[/Script/Engine.GameUserSettings]\r\n";
    for (std::size_t i = 0; i < n; ++i) t += "bOpcion" + std::to_string(i) + "=True\r\n";
    return t;
}

std::string rage(std::size_t n) {
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <graphics>\n";
    for (std::size_t i = 0; i < n; ++i) t += "    <Opcion" + std::to_string(i) + " value=\"true\" />\n";
    return t + "  </graphics>\n</Settings>\n";
}

std::string dunia(std::size_t n) {
    std::string t = "<GamerProfile>\n  <RenderProfile Quality=\"high\" />\n  <quality ";
    for (std::size_t i = 0; i < n; ++i) t += "Parte" + std::to_string(i) + "Quality=\"high\" ";
    return t + "/>\n</GamerProfile>\n";
}

TEST(CrecimientoGraficos, catalogos) {
    struct Caso {
        const char* que;
        std::string (*preparar)(std::size_t);
        std::vector<graficos_editar::AjusteEditable> (*catalogo)(std::string_view);
    };
    const Caso casos[] = {
        {"Unreal switches", unreal, graficos_editar::catalogo_unreal},
        {"RAGE elements", rage, graficos_editar::catalogo_rage},
        {"Dunia attributes", dunia, graficos_editar::catalogo_dunia},
    };
    for (const auto& c : casos) {
        // Every entry is offered: the work measured is the one that grows.
        EXPECT_GE(c.catalogo(c.preparar(100)).size(), 100u) << c.que;
        auto medir = [&](const std::string& t) { (void)c.catalogo(t); };
        EXPECT_LT(apoyo::razon_lineal(250, c.preparar, medir, kRazonOchoVecesEstricta), kRazonOchoVecesEstricta) << c.que;
    }
}

// Many quality groups set at once, and many keys changed one by one.
TEST(CrecimientoGraficos, escribir_unreal) {
    auto grupos = [](std::size_t n) {
        std::string t = "[ScalabilityGroups]\r\n";
        for (std::size_t i = 0; i < n; ++i) t += "sg.Grupo" + std::to_string(i) + "=1\r\n";
        return t;
    };
    auto calidad = [](const std::string& t) {
        std::string x = t;
        graficos_editar::escribir_unreal(x, {{"@calidad", "3"}});
    };
    EXPECT_LT(apoyo::razon_lineal(250, grupos, calidad, kRazonOchoVecesEstricta), kRazonOchoVecesEstricta);

    struct Entrada {
        std::string texto;
        graficos_editar::Cambios cambios;
    };
    auto claves = [](std::size_t n) {
        Entrada e{"[/Script/Engine.GameUserSettings]\r\n", {}};
        for (std::size_t i = 0; i < n; ++i) {
            e.texto += "Clave" + std::to_string(i) + "=1\r\n";
            e.cambios["Clave" + std::to_string(i)] = "2";
        }
        return e;
    };
    auto cambiar = [](const Entrada& e) {
        std::string x = e.texto;
        graficos_editar::escribir_unreal(x, e.cambios);
    };
    EXPECT_LT(apoyo::razon_lineal(250, claves, cambiar, kRazonOchoVecesEstricta), kRazonOchoVecesEstricta);
}

// What one pass writes is what one pass per change wrote: the last change of a line wins, the
// section of a key is where it first appears (in any case), and lines keep their spacing and ends.
TEST(CrecimientoGraficos, escribir_unreal_de_una_vez) {
    const std::string texto =
        "[ScalabilityGroups]\r\n"
        "sg.ShadowQuality=1\r\n"
        "  SG.TextureQuality  = 1\r\n"
        "sg.ResolutionQuality=100.000000\r\n"
        "[/Script/Engine.GameUserSettings]\r\n"
        "bUseVSync=False\r\n"
        "FrameRateLimit=0.000000\r\n"
        "ResolutionSizeX=1920\n"
        "[otra]\r\n"
        "sg.ShadowQuality=0\r\n"
        "resolutionsizex=5\r\n";
    std::string t = texto;
    graficos_editar::escribir_unreal(t, {{"@calidad", "3"},
                                         {"sg.ShadowQuality", "2"},
                                         {"@resolucion", "2560x1440"},
                                         {"bUseVSync", "1"},
                                         {"FrameRateLimit", "144"}});
    EXPECT_EQ(t,
              "[ScalabilityGroups]\r\n"
              "sg.ShadowQuality=2\r\n"
              "  SG.TextureQuality  = 1\r\n"  // the overall level sets the keys spelled "sg." only
              "sg.ResolutionQuality=100.000000\r\n"
              "[/Script/Engine.GameUserSettings]\r\n"
              "bUseVSync=True\r\n"
              "FrameRateLimit=144.000000\r\n"
              "ResolutionSizeX=2560\n"
              "[otra]\r\n"
              "sg.ShadowQuality=3\r\n"
              "resolutionsizex=5\r\n");
}

}  // namespace
