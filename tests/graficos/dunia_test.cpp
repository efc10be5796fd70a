/*
 * Tests the reading of the GamerProfile.xml used by Far Cry games. A helper wraps RenderProfile
 * attributes and extra elements in a small document, which the tests pass to graficos::leer_dunia
 * to check the resulting record. The attribute lookup, graficos::atributo_xml, is tested by itself
 * on odd and damaged markup, and the last test finds a file on disk through
 * graficos::leer_ajustes.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"

namespace {

using apoyo::MaquinaGraficos;

std::string perfil(const std::string& render, const std::string& resto = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GamerProfile>\n  <RenderProfile " + render + " />\n" + resto +
           "</GamerProfile>\n";
}

TEST(Dunia, atributo_xml) {
    struct Caso {
        const char* texto;
        const char* elemento;
        const char* atributo;
        std::optional<std::string> valor;
    };
    // Names match whole and without regard to case: TextureQuality does not answer for Quality,
    // nor RenderProfileX for RenderProfile. Only the first element of that name is searched, up to
    // its closing bracket. A tab right after the element name prevents a match, but a line break
    // with a tab, or a no-break space, is accepted between attributes. Text cut short gives
    // nothing.
    const Caso casos[] = {
        {"<RenderProfile TextureQuality=\"high\" Quality=\"low\">", "RenderProfile", "Quality", "low"},
        {"<renderprofile QUALITY=\"Ultra\">", "RenderProfile", "quality", "Ultra"},
        {"<renderprofile\tQUALITY=\"Ultra\">", "RenderProfile", "quality", std::nullopt},
        {"<RenderProfile A=\"1\"\xC2\xA0Quality=\"y\">", "RenderProfile", "Quality", "y"},
        {"<RenderProfile A=\"1\"\n\tQuality=\"z\"/>", "RenderProfile", "Quality", "z"},
        {"<RenderProfile A=\"1\"> Quality=\"fuera\"", "RenderProfile", "Quality", std::nullopt},
        {"<RenderProfile Quality=\"sin cierre", "RenderProfile", "Quality", std::nullopt},
        {"<RenderProfileX Quality=\"a\"><RenderProfile Quality=\"b\">", "RenderProfile", "Quality", "b"},
        {"<RenderProfile A=\"1\"><RenderProfile Quality=\"segundo\">", "RenderProfile", "Quality", std::nullopt},
        {"<<a><<RenderProfile Quality=\"c\">", "RenderProfile", "Quality", "c"},
        {"<x/><RenderProfile", "RenderProfile", "Quality", std::nullopt},
        {"<RenderProfile Qualit", "RenderProfile", "Quality", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto v = graficos::atributo_xml(c.texto, c.elemento, c.atributo);
        EXPECT_EQ(v ? std::optional<std::string>(std::string(*v)) : std::nullopt, c.valor);
    }
}

TEST(Dunia, calidad_del_perfil_o_media_de_los_atributos) {
    // Keys lose their Quality ending, so the bare Quality attribute gets an empty key.
    // WaterQuality holds a number instead of a level name, and the entry written with spaces is
    // not taken as an attribute, so neither appears in detalles.
    const std::string calidad = "  <quality TextureQuality=\"high\" ShadowQuality=\"low\" WaterQuality=\"2\" Texture Quality =\"ultra\" Quality=\"low\" />\n";
    auto a = graficos::leer_dunia(perfil("Quality=\"Ultra\"", calidad), "GamerProfile.xml");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->motor, "Dunia (Far Cry)");
    EXPECT_EQ(a->calidad, "ultra");
    EXPECT_EQ(a->calidad_media, 3.0f);
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{{"", "low"}, {"Shadow", "low"}, {"Texture", "high"}}));
    // Custom names no level, so the average decides: high is 2 and low is 0, which gives 1.0 and
    // therefore medio.
    a = graficos::leer_dunia(perfil("Quality=\"custom\"", "<quality TextureQuality=\"high\" ShadowQuality=\"low\"/>"), "g");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->calidad, "medio");
    EXPECT_EQ(a->calidad_media, 1.0f);
    // Very High counts as 2.4, between high at 2 and ultra at 3, and is still reported as alto.
    a = graficos::leer_dunia(perfil("Quality=\"Very High\""), "g");
    ASSERT_TRUE(a);
    EXPECT_FLOAT_EQ(*a->calidad_media, 2.4f);
    EXPECT_EQ(a->calidad, "alto");
    // VSync and a frame lock alone do not make a record.
    EXPECT_FALSE(graficos::leer_dunia(perfil("Quality=\"custom\" VSync=\"1\" FrameRateLockEnabled=\"1\""), "g"));
}

TEST(Dunia, modo_de_video_y_resolucion) {
    struct Caso {
        std::string texto;
        std::optional<std::string> resolucion, pantalla;
    };
    // VideoModeProfile picks the element: 1 takes size and window mode from
    // VideoModeProfileFullscreen, while 0 takes the mode from VideoModeProfileWindow and here the
    // size from ResolutionX and ResolutionY. Without it the Fullscreen attribute decides, where 1
    // is full screen and the text true is a window. The two sizes are joined as text with an x
    // between them, with no trimming.
    const Caso casos[] = {
        {perfil("VideoModeProfile=\"1\"", "<VideoModeProfileFullscreen width=\"2560\" height=\"1440\" windowMode=\"1\"/>"),
         "2560x1440", "sin bordes"},
        {perfil("VideoModeProfile=\"1\"", "<VideoModeProfileFullscreen width=\"2560\" height=\"1440\" windowMode=\"0\"/>"),
         "2560x1440", "completa"},
        {perfil("VideoModeProfile=\"0\" ResolutionX=\"800\" ResolutionY=\"600\"",
                "<VideoModeProfileWindow windowMode=\"2\"/>"),
         "800x600", "ventana"},
        {perfil("ResolutionX=\"1920\" ResolutionY=\"1080\" Fullscreen=\"1\"", "<VideoMode windowMode=\"2\"/>"), "1920x1080",
         "completa"},
        {perfil("ResolutionX=\"1920\" ResolutionY=\"1080\" Fullscreen=\"true\""), "1920x1080", "ventana"},
        {perfil("ResolutionX=\" 1920\" ResolutionY=\"x\""), " 1920xx", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto a = graficos::leer_dunia(c.texto, "g");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->resolucion, c.resolucion);
        EXPECT_EQ(a->pantalla, c.pantalla);
        EXPECT_EQ(a->calidad, std::nullopt);
    }
}

TEST(Dunia, fps_escala_vsync_fsr_y_trazado) {
    struct Caso {
        const char* render;
        const char* config;
        std::optional<std::uint32_t> fps, escala;
        std::optional<bool> vsync, rayos;
        std::optional<std::string> escalado;
    };
    // A lock that is off, or whose value is not a whole number, such as 144.0, reads as 0; with no
    // lock attributes the limit stays empty. FrameRateLock stands in when FrameRateLockValue is
    // absent. The scale is a factor turned into a percentage, 0.85 to 85, with -1 held at 0.
    // VSyncPreset beats VSync, and one Dxr attribute at 1 is enough for ray tracing. FSR mode 4
    // adds no mode name.
    const Caso casos[] = {
        {"FrameRateLockEnabled=\"1\" FrameRateLockValue=\"+144\" ResolutionScale=\"0.85\"", "", 144u, 85u, {}, {}, {}},
        {"FrameRateLockEnabled=\"1\" FrameRateLockValue=\"144.0\" ResolutionScale=\"1.25\"", "", 0u, 125u, {}, {}, {}},
        {"FrameRateLockEnabled=\"1\" FrameRateLock=\"60\" ResolutionScale=\"-1\"", "", 60u, 0u, {}, {}, {}},
        {"FrameRateLockEnabled=\"0\" FrameRateLockValue=\"60\" ResolutionScale=\"auto\"", "", 0u, {}, {}, {}, {}},
        {"VSyncPreset=\"OFF\" VSync=\"1\" DxrShadows=\"0\"", "", {}, {}, false, false, {}},
        {"VSync=\"2\" DxrReflections=\"1\" DxrShadows=\"0\"", "", {}, {}, true, true, {}},
        {"A=\"1\"", "<ResolutionConfig FidelityFxSuperResolutionEnabled=\"1\" FidelityFxSuperResolutionMode=\"2\"/>", {}, {},
         {}, {}, "FSR (equilibrado)"},
        {"A=\"1\"", "<ResolutionConfig FidelityFxSuperResolutionEnabled=\"1\" FidelityFxSuperResolutionMode=\"4\"/>", {}, {},
         {}, {}, "FSR"},
        {"A=\"1\"", "<ResolutionConfig FidelityFxSuperResolutionEnabled=\"true\" FidelityFxSuperResolutionMode=\"1\"/>", {},
         {}, {}, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.render);
        // Quality is set in every row because VSync or a frame lock alone would give no record.
        auto a = graficos::leer_dunia(perfil(std::string("Quality=\"low\" ") + c.render, c.config), "g");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->limite_fps, c.fps);
        EXPECT_EQ(a->escala_render, c.escala);
        EXPECT_EQ(a->vsync, c.vsync);
        EXPECT_EQ(a->trazado_rayos, c.rayos);
        EXPECT_EQ(a->escalado, c.escalado);
    }
}

TEST(DuniaBusqueda, far_cry_5_por_su_carpeta_de_my_games) {
    MaquinaGraficos m;
    const auto xml = m.escribir(m.mis_juegos() / "Far Cry 5" / "GamerProfile.xml",
                                apoyo::codificar(perfil("Quality=\"high\""), apoyo::Codificacion::utf16le));
    // The registered mark is ignored when the name is matched to the folder, but the number
    // counts: Far Cry alone does not find Far Cry 5.
    auto a = graficos::leer_ajustes("Far Cry® 5", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, xml.string());
    EXPECT_EQ(a->calidad, "alto");
    EXPECT_FALSE(graficos::leer_ajustes("Far Cry", std::nullopt, {}, std::nullopt));
}

}  // namespace
