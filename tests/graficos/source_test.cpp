/*
 * Checks how a Source engine video.txt becomes the common settings record, first from text handed
 * straight to the reader and then through the search for a game's file. Most tests build their
 * text with video() and pass a path beside it, because the frame limit comes from another file in
 * the same folder. The newer family of keys and the older one are tested side by side, since they
 * rate quality and upscaling differently. The last test fixes which file wins when both Steam's
 * user data and the game folder hold one.
 */
#include <gtest/gtest.h>

#include "apoyo/maquina_graficos.hpp"
#include "graficos/graficos.hpp"

namespace {

namespace fs = std::filesystem;
using apoyo::MaquinaGraficos;

// Writes the pairs in the given order and keeps repeated keys, which a map would lose and the test
// on repeated lines needs. Quotes inside a key or value are not escaped.
std::string video(const std::vector<std::pair<std::string, std::string>>& pares) {
    std::string t = "\"video.cfg\"\n{\n";
    for (const auto& [k, v] : pares) t += "\t\"" + k + "\"\t\t\"" + v + "\"\n";
    return t + "}\n";
}

TEST(Source, familia_nueva_niveles_escalado_y_limite) {
    MaquinaGraficos m;
    const auto cfg = m.usuario() / "cfg";
    // The values are uneven on purpose: a level written as 2.000000 comes out as "2", a key in
    // mixed case is still read, and an FSR level of 2.7 is named as quality even with a DLSS line
    // present.
    const auto ruta = m.escribir(cfg / "cs2_video.txt",
                                 video({{"setting.videocfg_shadow_quality", "3"},
                                        {"setting.videocfg_texture_detail", "2.000000"},
                                        {"setting.r_texturefilteringquality", "5"},
                                        {"setting.shaderquality", "1"},
                                        {"setting.videocfg_particle_detail", "3"},
                                        {"setting.videocfg_ao_detail", "2"},
                                        {"Setting.MSAA_Samples", "4"},
                                        {"setting.videocfg_fsr_detail", "2.7"},
                                        {"setting.dlss_mode", "quality"},
                                        {"setting.defaultres", "0"},
                                        {"setting.defaultresheight", "0"}}));
    // Sits beside the video file, where the reader looks for the frame limit. Its first line has
    // the key in capitals and a value that is not a number.
    m.escribir(cfg / "cs2_machine_convars.vcfg",
               "\"config\"\n{\n\t\"FPS_MAX\"\t\t\"x\"\n\t\"fps_max\"\t\t\"144\"\n}\n");
    // The text and its path go in separately: the first is parsed, the second leads to the
    // neighbouring file.
    auto a = graficos::leer_video_txt(*graficos::leer_texto_bom(ruta), ruta.string());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->motor, "Source");
    EXPECT_EQ(a->calidad, "ultra");
    // The mean is kept to two decimals, hence 2.86. The details below show the levels as the file
    // gives them.
    EXPECT_FLOAT_EQ(*a->calidad_media, 2.86f);
    EXPECT_EQ(a->detalles, (std::map<std::string, std::string>{{"Antialiasing (MSAA)", "4"},
                                                              {"Filtrado de texturas", "5"},
                                                              {"Oclusión ambiental", "2"},
                                                              {"Partículas", "3"},
                                                              {"Sombras", "3"},
                                                              {"Sombreado", "1"},
                                                              {"Texturas", "2"}}));
    EXPECT_EQ(a->escalado, "FSR (calidad)");
    // A resolution of zero is reported as written and not treated as missing.
    EXPECT_EQ(a->resolucion, "0x0");
    // The first fps_max line decides, even when it is not a number.
    EXPECT_EQ(a->limite_fps, std::nullopt);
    // Again the first line decides, now with a number: the limit is 0 and not 60, and 0 is a value
    // of its own, distinct from having no limit.
    m.escribir(cfg / "cs2_machine_convars.vcfg", "\"fps_max\" \"0\"\n\"fps_max\" \"60\"\n");
    a = graficos::leer_video_txt(*graficos::leer_texto_bom(ruta), ruta.string());
    EXPECT_EQ(a->limite_fps, 0u);
}

TEST(Source, bordes_de_la_familia_nueva_y_la_antigua) {
    struct Caso {
        const char* nombre;
        std::vector<std::pair<std::string, std::string>> pares;
        std::optional<std::string> calidad;
        // Optional in type, but every case must fill it, because the loop dereferences it.
        std::optional<float> media;
        std::optional<std::string> escalado;
    };
    // The edges of the scale: a filtering level of 6 gives a mean no higher than 3, and levels 0
    // and 1 give a mean of 0.5, which is still "bajo". A DLSS line names the upscaling in the old
    // family and is ignored in the new one.
    const Caso casos[] = {
        {"filtrado 6 con tope", {{"setting.videocfg_x", "1"}, {"setting.r_texturefilteringquality", "6"}}, "ultra", 3.0f, {}},
        {"sin fsr, dlss no cuenta", {{"setting.videocfg_shadow_quality", "0"}, {"setting.dlss", "1"}}, "bajo", 0.0f, {}},
        {"fsr 0", {{"setting.videocfg_shadow_quality", "0"}, {"setting.videocfg_fsr_detail", "0"}}, "bajo", 0.0f, {}},
        {"antigua gpu 0 y cpu 1", {{"setting.gpu_level", "0"}, {"setting.cpu_level", "1"}}, "bajo", 0.5f, {}},
        {"antigua con dlss", {{"setting.gpu_level", "2"}, {"setting.dlss", "1"}}, "alto", 2.0f, "DLSS"},
        {"antigua sombreado tal cual", {{"setting.shaderquality", "1"}}, "medio", 1.0f, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The path points to a folder with no file of convars, so no frame limit is expected in
        // any case.
        auto a = graficos::leer_video_txt(video(c.pares), "/no/video.txt");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->calidad, c.calidad);
        EXPECT_FLOAT_EQ(*a->calidad_media, *c.media);
        EXPECT_EQ(a->escalado, c.escalado);
        EXPECT_EQ(a->limite_fps, std::nullopt);
    }
    // Neither line holds a quoted key with a quoted value, so there is no record at all, not an
    // empty one.
    EXPECT_FALSE(graficos::leer_video_txt("setting.gpu_level 3\n// \"comentario\"\n", "v"));
}

// A key given more than once, in any case, takes its last value; the others around it keep theirs.
TEST(Source, la_ultima_linea_de_una_clave_gana) {
    auto a = graficos::leer_video_txt(video({{"setting.defaultres", "800"},
                                             {"Setting.DefaultResHeight", "600"},
                                             {"setting.gpu_level", "0"},
                                             {"SETTING.DEFAULTRES", "2560"},
                                             {"setting.mat_vsync", "1"},
                                             {"setting.defaultresheight", "1440"},
                                             {"Setting.GPU_Level", "3"},
                                             {"setting.mat_vsync", "0"}}),
                                      "v");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->resolucion, "2560x1440");
    EXPECT_EQ(a->vsync, false);
    // Compared with a file that has just the last level, so the earlier 0 must leave no trace in
    // the quality.
    EXPECT_EQ(a->calidad, graficos::leer_video_txt(video({{"setting.gpu_level", "3"}}), "v")->calidad);
}

TEST(Source, modo_de_ventana_y_vsync) {
    struct Caso {
        // An empty optional leaves the line out of the file, which is not the same as a value that
        // cannot be read, such as "x" or "no".
        std::optional<std::string> completa, borde;
        std::optional<std::string> pantalla;
    };
    // Full screen set to 1 wins over the border setting. With 0, a border value of 1 gives
    // borderless and anything else a window. When full screen is absent or unreadable, a border
    // value of 1 is still enough for borderless, but 0 says too little and the mode stays empty.
    const Caso casos[] = {
        {"1", "1", "completa"},  {"0", {}, "ventana"},        {"0", "1", "sin bordes"},    {"0", "no", "ventana"},
        {"0", "0", "ventana"},   {{}, "1", "sin bordes"},     {"x", "1", "sin bordes"},    {{}, "0", std::nullopt},
        {"x", "no", std::nullopt}, {{}, {}, std::nullopt},
    };
    for (const auto& c : casos) {
        // The resolution is there so that a case with neither line still gives a record to look
        // at.
        std::vector<std::pair<std::string, std::string>> p = {{"setting.defaultres", "1"}, {"setting.defaultresheight", "1"}};
        if (c.completa) p.emplace_back("setting.fullscreen", *c.completa);
        if (c.borde) p.emplace_back("setting.nowindowborder", *c.borde);
        auto a = graficos::leer_video_txt(video(p), "v");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->pantalla, c.pantalla) << c.completa.value_or("-") << " " << c.borde.value_or("-");
    }
    // A number other than zero turns it on, but 0.5 counts as off, and text that is not a number
    // leaves the setting unknown.
    for (auto [v, esperado] : std::vector<std::pair<const char*, std::optional<bool>>>{
             {"1", true}, {"2", true}, {"0.5", false}, {"no", std::nullopt}}) {
        auto a = graficos::leer_video_txt(video({{"setting.defaultres", "1"}, {"setting.defaultresheight", "1"},
                                                 {"setting.mat_vsync", v}}),
                                          "v");
        EXPECT_EQ(a->vsync, esperado) << v;
    }
}

TEST(SourceBusqueda, video_de_steam_antes_que_el_de_la_carpeta_y_sin_sustituto) {
    MaquinaGraficos m;
    const auto steam = m.steam();
    const auto juego = m.maquina.unidad('D') / "Juego";
    // At first this is the one video file written, so it is the one chosen.
    const auto en_carpeta = m.escribir(juego / "game" / "cfg" / "video.txt", video({{"setting.gpu_level", "3"}}));
    auto a = graficos::leer_ajustes("Juego", juego, {}, std::string("730"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, en_carpeta.string());
    // Written in UTF-16, so choosing it also shows that the search decodes the file before parsing
    // it.
    const auto cuenta = m.escribir(MaquinaGraficos::cfg_steam(steam, "1", "730") / "cs2_video.txt",
                                   apoyo::codificar(video({{"setting.videocfg_shadow_quality", "1"}}), apoyo::Codificacion::utf16le));
    a = graficos::leer_ajustes("Juego", juego, {}, std::string("730"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origen, cuenta.string());
    // A file under the user data that gives nothing is not replaced by the game folder's.
    m.escribir(cuenta, "vacío");
    // The folder's file still holds a valid level here, so an empty result means the search
    // stopped at the first file it found.
    EXPECT_FALSE(graficos::leer_ajustes("Juego", juego, {}, std::string("730")));
    // Through the dispatcher by its name.
    EXPECT_TRUE(graficos::leer_engine_ini({juego / "game" / "cfg" / "GameUserSettings.ini", en_carpeta}, {}));
}

}  // namespace
