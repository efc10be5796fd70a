/*
 * Checks how The Witcher 3's settings text becomes a graphics record, from single values up to the
 * choice of file on disk. Numeric settings are placed between four preset values to get a level
 * from 0 to 3, and the mean of those levels names the quality. Window, upscaler and
 * frame-generation values are read from their own sections. The last test writes two dated files
 * and checks that the later one is read, both by game name and from a given path.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"

namespace {

using apoyo::MaquinaGraficos;

// These viewport lines are enough for a record by themselves, so tests can append a section and
// look at its effect alone.
const char* kVista = "[Viewport]\nResolution=\"2560x1440\"\nFullScreenMode=1\nVSync=TRUE\n";

TEST(Witcher3, niveles_interpolados) {
    struct Caso {
        const char* seccion;
        const char* clave;
        const char* valor;
        std::optional<float> nivel;
    };
    // Values between two presets are interpolated: 2950 lies halfway from 2400 (level 1) to 3500
    // (level 2), so it gives 1.5. Values outside the range stop at 0 or 3. Section and key match
    // in any letter case, but the right key in another section gives no level.
    const Caso casos[] = {
        {"Rendering", "GrassDensity", "2950", 1.5f},
        {"Rendering", "GrassDensity", "1000", 0.0f},
        {"Rendering", "GrassDensity", "1400", 0.0f},
        {"Rendering", "GrassDensity", "9000", 3.0f},
        {"rendering", "grassdensity", "4750", 3.0f},
        {"Rendering", "TerrainScreenSpaceErrorThreshold", "2.5", 1.5f},
        {"Rendering", "TerrainScreenSpaceErrorThreshold", "1", 3.0f},
        {"Rendering", "TerrainScreenSpaceErrorThreshold", "5", 0.0f},
        {"Foliage", "MaxVisibilityDepth", "18", 2.5f},
        {"Rendering", "GrassDensity", "mucha", std::nullopt},
        {"Otra", "GrassDensity", "3500", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.clave) + "=" + c.valor);
        const auto e = graficos::entradas_witcher3(std::string("[") + c.seccion + "]\n" + c.clave + "=" + c.valor + "\n");
        std::optional<float> nivel;
        // The last field marks a row whose values fall as quality rises: 2.5 lies between 3 and 2
        // and gives 1.5. Each text holds one setting, so at most one row can supply a level.
        for (const auto& f : {graficos::FilaWitcher3{"Rendering", "GrassDensity", {1400, 2400, 3500, 4750}, false},
                              graficos::FilaWitcher3{"Rendering", "TerrainScreenSpaceErrorThreshold", {4, 3, 2, 1.6f}, true},
                              graficos::FilaWitcher3{"Foliage", "MaxVisibilityDepth", {4, 8, 12, 24}, false}})
            if (auto n = graficos::nivel_witcher3(e, f)) nivel = n;
        if (c.nivel) {
            ASSERT_TRUE(nivel);
            EXPECT_NEAR(*nivel, *c.nivel, 1e-5);
        } else {
            EXPECT_FALSE(nivel);
        }
    }
}

// Resolution appears twice: the first value fills the record, while detalles keeps the last, 1x1.
// Both graded settings give 1.5, and that mean is named medio, not rounded up to alto. With both
// kinds of frame generation on, FSR is the one named. Values under [Visuals] stay out of detalles.
TEST(Witcher3, registro_completo) {
    const std::string texto = std::string("[viewport]\nResolution=\"2560x1440\"\nFullScreenMode=2\nVSync=true\n") +
                              "[Engine]\nLimitFPS=+60\n[Rendering/RT]\nEnableRT=True\n"
                              "[Rendering]\nGrassDensity=2950\nTerrainScreenSpaceErrorThreshold=2.5\n"
                              "[PostProcess]\nAAMode=7\nXESSQuality=2\nDLSSGMode=1\nFSRFramegen=true\n"
                              "[Visuals]\nGamma=1.2\n[Viewport]\nResolution=1x1\n";
    auto a = graficos::leer_witcher3(texto, "user.settings");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->motor, "REDengine 3");
    EXPECT_EQ(a->resolucion, "2560x1440");
    EXPECT_EQ(a->pantalla, "completa");
    EXPECT_EQ(a->vsync, true);
    EXPECT_EQ(a->limite_fps, 60u);
    EXPECT_EQ(a->trazado_rayos, true);
    EXPECT_EQ(a->calidad, "medio");
    EXPECT_FLOAT_EQ(*a->calidad_media, 1.5f);
    EXPECT_EQ(a->escalado, "XeSS (ultra calidad plus)");
    EXPECT_TRUE(a->generacion_leida);
    EXPECT_EQ(a->generacion_frames, "FSR");
    EXPECT_EQ(a->detalles.count("Gamma"), 0u);
    EXPECT_EQ(a->detalles.at("AAMode"), "7");
    EXPECT_EQ(a->detalles.at("Resolution"), "1x1");
}

TEST(Witcher3, escalado_por_aamode) {
    struct Caso {
        const char* post;
        std::optional<std::string> escalado;
    };
    // AAMode picks the upscaler, 7 for XeSS and 5 for FSR, and then just that upscaler's quality
    // key is read. A number without a level word, such as 1 or 9 for XeSS, leaves the bare name.
    // When AAMode is repeated the first one counts, so 5 then 7 gives FSR.
    const Caso casos[] = {
        {"AAMode=7\nXESSQuality=1\n", "XeSS"},       {"AAMode=7\nXESSQuality=9\n", "XeSS"},
        {"AAMode=7\nXESSQuality=7\n", "XeSS (ultra rendimiento)"},
        {"AAMode=5\nFSR2Quality=3\n", "FSR (equilibrado)"}, {"AAMode=5\n", "FSR"},
        {"AAMode=5\nFSR2Quality=6\n", "FSR"},       {"AAMode=2\nFSR2Quality=3\n", std::nullopt},
        {"AAMode=5\nAAMode=7\nXESSQuality=3\n", "FSR"},
    };
    for (const auto& c : casos) {
        auto a = graficos::leer_witcher3(std::string(kVista) + "[PostProcess]\n" + c.post, "u");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->escalado, c.escalado) << c.post;
    }
}

TEST(Witcher3, generacion_y_registro_minimo) {
    // Both keys are present and off: the answer is known and no name is set. The bare viewport
    // text below leaves generacion_leida false instead.
    auto a = graficos::leer_witcher3(std::string(kVista) + "[PostProcess]\nFSRFramegen=false\nDLSSGMode=0\n", "u");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->generacion_leida);
    EXPECT_EQ(a->generacion_frames, std::nullopt);
    a = graficos::leer_witcher3(kVista, "u");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->generacion_leida);
    // Quality alone makes no record; a window mode alone does.
    EXPECT_FALSE(graficos::leer_witcher3("[Rendering]\nGrassDensity=4750\n[Viewport]\nResolution=1920-1080\n", "u"));
    EXPECT_TRUE(graficos::leer_witcher3("[Viewport]\nFullScreenMode=0\n", "u"));
}

TEST(Witcher3Busqueda, el_archivo_escrito_el_ultimo_por_la_busqueda_y_el_despacho) {
    MaquinaGraficos m;
    const auto carpeta = m.usuario() / "Documents" / "The Witcher 3";
    // Encoded as UTF-16, so reading 2560x1440 at the end also proves that the file was decoded.
    const auto dx11 = m.escribir(carpeta / "user.settings", apoyo::codificar(kVista, apoyo::Codificacion::utf16le), 10);
    const auto dx12 = m.escribir(carpeta / "dx12user.settings", "[Viewport]\nFullScreenMode=0\n", 20);
    auto a = graficos::leer_ajustes("The Witcher 3: Wild Hunt", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, dx12.string());
    EXPECT_EQ(a->pantalla, "ventana");
    // The dates are now 30 against 20. The call below is given just the dx12 path and still has to
    // return the other file, which is now the later one.
    MaquinaGraficos::fecha(dx11, 30);
    a = graficos::leer_engine_ini({dx12}, {});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, dx11.string());
    EXPECT_EQ(a->resolucion, "2560x1440");
}

}  // namespace
