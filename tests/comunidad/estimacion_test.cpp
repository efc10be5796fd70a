// A game's frame-rate estimate from own sessions, community tables and requirements, and the
// upscaler and frame-generation options of this PC's card.
#include <gtest/gtest.h>

#include <filesystem>

#include "apoyo/temporal.hpp"
#include "comunidad/estimacion.hpp"
#include "comunidad/requisitos.hpp"
#include "nucleo/json.hpp"

namespace {

namespace fs = std::filesystem;
namespace bd = savevyr::bd_vornelle;
using comunidad::OpcionGeneracion;

// The PC and the sessions both use these names by default, which is what makes a session count as
// this PC's own. Changing one side alone would empty most estimates.
constexpr const char* kGpu = "NVIDIA GeForce RTX 4070";
constexpr const char* kCpu = "AMD Ryzen 7 5800X";

// The screen has the same resolution as the community rows from fila().
requisitos::Hw pc(const char* gpu = kGpu, const char* cpu = kCpu) {
    requisitos::Hw h;
    h.gpu_modelo = gpu;
    h.cpu_modelo = cpu;
    h.ram_gb = 32;
    h.gpu_vram_gb = 12;
    h.pantalla = "2560x1440";
    h.pantalla_hz = 165;
    return h;
}

// The default of 90 seconds is above the minimum length that counts, and the 1% low is a fixed 70%
// of the average, so the tests can predict it.
fps::Sesion sesion(float media, Json graficos = Json::object(), std::uint64_t segundos = 90) {
    fps::Sesion s;
    s.id = "steam:1";
    s.gpu = kGpu;
    s.cpu = kCpu;
    s.segundos = segundos;
    s.fps_media = media;
    s.fps_1_bajo = media * 0.7f;
    s.graficos = std::move(graficos);
    return s;
}

// The 1% low is 75% of the average here, against 70% in sesion(), so the two sources can be told
// apart.
bd::GrupoFps fila(const char* gpu, float media, std::uint32_t equipos = 10) {
    bd::GrupoFps g;
    g.gpu = gpu;
    g.resolution = "2560x1440";
    g.quality = "alto";
    g.installations = equipos;
    g.fps_avg = media;
    g.fps_1low = media * 0.75f;
    return g;
}

TEST(EstimarFps, sin_ninguna_fuente_no_hay_estimacion) {
    EXPECT_FALSE(comunidad::estimar_fps(pc(), {}, nullptr, std::nullopt));
    // Sessions of another card are not this PC's.
    auto otra = sesion(100);
    // The processor still matches, which shows that the card alone is enough to discard a session.
    otra.gpu = "AMD Radeon RX 6600";
    EXPECT_FALSE(comunidad::estimar_fps(pc(), {otra}, nullptr, std::nullopt));
}

TEST(EstimarFps, una_partida_propia_en_ultra) {
    auto s = sesion(100, {{"calidad", "ultra"}, {"resolucion", "2560x1440"}});
    s.cuello = "gpu";
    auto e = comunidad::estimar_fps(pc(), {s}, nullptr, std::nullopt);
    ASSERT_TRUE(e);
    const Json j = comunidad::escribir_estimacion_fps(*e);
    EXPECT_EQ(j["fuente"], "tuyas");
    EXPECT_EQ(j["partidas"], 1);
    EXPECT_EQ(j["fps"], 100);
    EXPECT_EQ(j["fps_1_bajo"], 70);
    // A single session of the player's own gives a range of 12% on either side: 88 to 112 around
    // 100.
    EXPECT_EQ(j["fps_min"], 88);
    EXPECT_EQ(j["fps_max"], 112);
    EXPECT_EQ(j["limita"], "gpu");
    // The session was held back by the card, so it says nothing about how far the processor could
    // go, and null is written instead of a guess.
    EXPECT_TRUE(j["fps_cpu"].is_null());
    EXPECT_EQ(j["calidad"], "ultra");
    EXPECT_EQ(j["pantalla_hz"], 165);
    EXPECT_EQ(j["por_calidad"][3], Json::parse(R"({"calidad":"ultra","fps":100,"gpu":100,"cpu":null})"));
    // The measured 100 belongs to ultra, and the other levels are derived from it: high gives 100
    // / 0.8 = 125. The list runs from lowest to highest, with high at 2 and ultra at 3.
    EXPECT_EQ(j["por_calidad"][2], Json::parse(R"({"calidad":"alto","fps":125,"gpu":125,"cpu":null})"));
    EXPECT_EQ(j["por_calidad"][0]["calidad"], "bajo");
    // The written keys, in order.
    std::vector<std::string> claves;
    for (const auto& [k, v] : j.items()) claves.push_back(k);
    // Order matters here as well as presence, so a new field has to be added at its place in this
    // list.
    EXPECT_EQ(claves, (std::vector<std::string>{"fps", "fps_1_bajo", "fps_min", "fps_max", "resolucion", "calidad", "fuente",
                                                "equipos", "partidas", "misma_gpu", "por_calidad", "fps_gpu", "fps_cpu", "limita",
                                                "limita_seguro", "gpu_uso_pct", "sobrado", "pantalla_hz", "cpu_puntera",
                                                "ram_usada_gb", "vram_usada_gb", "ram_corta", "vram_corta", "escalado",
                                                "trazado_rayos", "opciones"}));
}

TEST(EstimarFps, partidas_que_no_cuentan) {
    auto corta = sesion(100, Json::object(), 30);         // under a minute
    auto limitada = sesion(60);                           // frame cap: only a lower bound
    limitada.cuello = "limite";
    // Generated frames inflate the rate, so 200 here would not show what the card really renders.
    auto generada = sesion(200, {{"generacion_frames", "DLSS"}});
    auto ociosa = sesion(100);
    // With the card at 10% use, the rate does not show what it can do.
    ociosa.gpu_uso_pct = 10;
    EXPECT_FALSE(comunidad::estimar_fps(pc(), {corta, generada, ociosa}, nullptr, std::nullopt));
    // A capped session raises the community figure to its own rate.
    bd::JuegoComunidad j;
    j.fps = {fila(kGpu, 40)};
    auto e = comunidad::estimar_fps(pc(), {limitada}, &j, std::nullopt);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fuente, "comunidad");
    // The community says 40, but this PC has already reached 60 under a cap, so 60 is the least it
    // can do. The source is still reported as the community.
    EXPECT_FLOAT_EQ(e->fps, 60);
}

TEST(EstimarFps, comunidad_de_otras_graficas_con_margen_del_25) {
    bd::JuegoComunidad j;
    j.fps = {fila("NVIDIA GeForce RTX 3070", 80, 30), fila("NVIDIA GeForce RTX 4080", 120, 5)};
    // 0.9 × 32 GB is 28.8 GB, so 30 GB in use is just enough to raise the memory warning.
    j.ram_used_gb = 30;
    auto e = comunidad::estimar_fps(pc(), {}, &j, std::nullopt);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fuente, "comunidad");
    EXPECT_FALSE(e->misma_gpu);
    // Both cards contribute to the figure: 30 + 5 installations.
    EXPECT_EQ(e->equipos, 35u);
    EXPECT_GT(e->fps, 0);
    EXPECT_FLOAT_EQ(e->fps_min, e->fps * 0.75f);
    EXPECT_FLOAT_EQ(e->fps_max, e->fps * 1.25f);
    EXPECT_TRUE(e->ram_corta);  // 30 GB used against 0.9 × 32
    EXPECT_FALSE(e->vram_corta);
    // The same card's rows win over every other card's.
    j.fps.push_back(fila(kGpu, 95, 3));
    e = comunidad::estimar_fps(pc(), {}, &j, std::nullopt);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->misma_gpu);
    EXPECT_FLOAT_EQ(e->fps, 95);
    EXPECT_FLOAT_EQ(e->fps_min, 95 * 0.9f);
}

TEST(EstimarFps, requisitos_como_ultima_fuente) {
    comunidad::Detalle d;
    d.nivel = "recomendado";
    requisitos::Req rec;
    rec.ram_gb = 16;
    rec.gpu_texto = kGpu;
    rec.cpu_texto = kCpu;
    d.recomendado = rec;
    auto h = pc();
    // The requirement figures are for 1080p, so the screen is set to that size to compare them
    // without any scaling for resolution.
    h.pantalla = "1920x1080";
    auto e = comunidad::estimar_fps(h, {}, nullptr, d);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fuente, "requisitos");
    // This very card and processor as the recommended ones: 90 and 125 frames a second at 1080p.
    EXPECT_NEAR(*e->fps_gpu, 90, 0.01);
    EXPECT_NEAR(*e->fps_cpu, 125, 0.01);
    // The lower of the two limits decides: 90 from the card against 125 from the processor, so the
    // card is named as the limit.
    EXPECT_NEAR(e->fps, 90, 0.01);
    EXPECT_EQ(e->limita, "gpu");
    // Requirements are the least precise source tested here, and the lower margin is the widest,
    // at 35%.
    EXPECT_FLOAT_EQ(e->fps_min, e->fps * 0.65f);
    EXPECT_FALSE(e->sobrado);
    // A PC whose scores the rater does not know gets no requirement figures.
    EXPECT_FALSE(comunidad::estimar_fps(pc("tarjeta rara", "procesador raro"), {}, nullptr, d));
}

TEST(Opciones, reglas_de_marca_y_serie) {
    struct Caso {
        const char* gpu;
        comunidad::Reescaladores marcas;
        std::optional<std::string> escalado;
        std::vector<OpcionGeneracion> generacion;
    };
    comunidad::Reescaladores dlss_fg{.dlss = true, .dlss_fg = true};
    comunidad::Reescaladores dlss_fsr_fg{.dlss = true, .dlss_fg = true, .fsr_fg = true};
    comunidad::Reescaladores nada{};
    comunidad::Reescaladores todo_menos_fg{.dlss = true, .fsr = true, .xess = true};
    comunidad::Reescaladores xess_fg{.xess = true, .xess_fg = true};
    // Each generation option holds its name, the frame multiple and the expected real gain, so
    // doubling is counted as 1.8 and not 2. The 40 series gets DLSS ×2, the 50 series up to ×4,
    // and the 30 series falls back to FSR if the game has it. AFMF appears for the RX 6600 without
    // any support from the game, but not for the RX 580.
    const Caso casos[] = {
        {"NVIDIA GeForce RTX 4070", dlss_fg, "DLSS", {{"DLSS", 2, 1.8f}}},
        {"NVIDIA GeForce RTX 5080", dlss_fg, "DLSS", {{"DLSS", 2, 1.8f}, {"DLSS", 3, 2.6f}, {"DLSS", 4, 3.4f}}},
        {"NVIDIA GeForce RTX 3080", dlss_fsr_fg, "DLSS", {{"FSR", 2, 1.72f}}},
        {"NVIDIA GeForce RTX 3080", dlss_fg, "DLSS", {}},
        {"NVIDIA GeForce GTX 1660", todo_menos_fg, "FSR", {}},
        {"AMD Radeon RX 580", nada, std::nullopt, {}},
        {"AMD Radeon RX 6600", nada, std::nullopt, {{"AFMF", 2, 1.65f}}},
        {"AMD Radeon RX 6600", xess_fg, "XeSS", {{"AFMF", 2, 1.65f}}},
        {"Intel Arc A770", xess_fg, "XeSS", {{"XeSS", 2, 1.8f}}},
        {"NVIDIA GeForce RTX 4070", xess_fg, "XeSS", {}},
    };
    for (const auto& c : casos) {
        // A new estimate for each row keeps options from one card out of the next; the empty
        // session list leaves the default gains in force.
        comunidad::Estimacion e;
        comunidad::rellenar_opciones(e, pc(c.gpu), {}, c.marcas);
        EXPECT_EQ(e.opciones.escalado, c.escalado) << c.gpu;
        EXPECT_EQ(e.opciones.generacion, c.generacion) << c.gpu;
    }
}

TEST(Opciones, ganancia_propia_de_la_generacion_y_coste_de_los_rayos) {
    const Json base = {{"resolucion", "2560x1440"}, {"calidad", "alto"}};
    Json con_fg = base;
    con_fg["generacion_frames"] = "DLSS";
    Json con_rt = base;
    con_rt["trazado_rayos"] = true;
    // sesion() always writes the RTX 4070, so the sessions are relabelled to match the PC used
    // here; otherwise they would be ignored. The list is taken by value, so the relabelled copy is
    // what comes back.
    auto en_5080 = [](std::vector<fps::Sesion> v) {
        for (auto& s : v) s.gpu = "NVIDIA GeForce RTX 5080";
        return v;
    };
    // The 80 is the mean of 60 and 100 without ray tracing. Including the ray-traced 60 would give
    // 73.3 and a gain of 1.8, the same as the default, and hide the measurement.
    auto sesiones = en_5080({sesion(132, con_fg), sesion(60, base), sesion(60, con_rt), sesion(100, base)});
    // 132 against the mean of the two 60 and 100 without: K = 132 / 80 = 1.65.
    comunidad::Estimacion e;
    comunidad::rellenar_opciones(e, pc("NVIDIA GeForce RTX 5080"), sesiones, {.dlss = true, .dlss_fg = true});
    // The larger multiples keep the default proportions: 2.6 / 1.8 × 1.65 = 2.38 and 3.4 / 1.8 ×
    // 1.65 = 3.12.
    EXPECT_EQ(e.opciones.generacion, (std::vector<OpcionGeneracion>{{"DLSS", 2, 1.65f}, {"DLSS", 3, 2.38f}, {"DLSS", 4, 3.12f}}));
    ASSERT_TRUE(e.opciones.rayos);
    EXPECT_FLOAT_EQ(*e.opciones.rayos, 0.75f);  // 60 against the mean of 60 and 100 without
    EXPECT_TRUE(e.opciones.tiene_rayos);

    sesiones = en_5080({sesion(132, con_fg), sesion(60, base), sesion(60, con_rt)});
    comunidad::Estimacion f;
    comunidad::rellenar_opciones(f, pc("NVIDIA GeForce RTX 5080"), sesiones, {.dlss = true, .dlss_fg = true});
    // Without the session of 100 the gain is 132 / 60 = 2.2, and the others follow: 2.6 / 1.8 ×
    // 2.2 = 3.18 and 3.4 / 1.8 × 2.2 = 4.16.
    EXPECT_EQ(f.opciones.generacion, (std::vector<OpcionGeneracion>{{"DLSS", 2, 2.2f}, {"DLSS", 3, 3.18f}, {"DLSS", 4, 4.16f}}));
    EXPECT_FLOAT_EQ(*f.opciones.rayos, 1.0f);  // 60 against 60

    sesiones = {sesion(60, con_rt), sesion(100, base)};
    comunidad::Estimacion g;
    comunidad::rellenar_opciones(g, pc(), sesiones, {});
    EXPECT_FLOAT_EQ(*g.opciones.rayos, 0.6f);
    sesiones = {sesion(10, con_rt), sesion(100, base)};
    comunidad::Estimacion h;
    comunidad::rellenar_opciones(h, pc(), sesiones, {});
    // The measured ratio is 10 / 100 = 0.1, which is raised to a floor of 0.15.
    EXPECT_FLOAT_EQ(*h.opciones.rayos, 0.15f);

    // Without own sessions the community's factors stand in.
    comunidad::Estimacion k;
    k.factor_generacion_comunidad = 2.2f;
    k.factor_rayos_comunidad = 0.5f;
    comunidad::rellenar_opciones(k, pc(), {}, {.dlss_fg = true});
    // The community's 2.2 takes the place of the default 1.8 for ×2.
    EXPECT_EQ(k.opciones.generacion, (std::vector<OpcionGeneracion>{{"DLSS", 2, 2.2f}}));
    EXPECT_FLOAT_EQ(*k.opciones.rayos, 0.5f);
    // The community factor gives a cost but does not mark ray tracing as present; in the case
    // above with own sessions, the mark was set.
    EXPECT_FALSE(k.opciones.tiene_rayos);
}

class Escaneo : public ::testing::Test {
protected:
    apoyo::CarpetaTemporal carpeta;
    // The folders are created on the way. One letter of content is enough because libraries are
    // recognised by name.
    void archivo(const std::string& ruta) {
        fs::create_directories((carpeta / ruta).parent_path());
        apoyo::escribir(carpeta / ruta, "x");
    }
};

TEST_F(Escaneo, bibliotecas_de_windows_en_la_carpeta) {
    archivo("bin/x64/nvngx_dlss.dll");
    archivo("bin/x64/sl.dlss_g.dll");
    // If this folder were entered, fsr would be set and the comparison below would fail.
    archivo("Content/ffx_fsr3.dll");          // not entered, whatever its case
    archivo("bin/libxess.exe");               // not a library
    archivo("a/b/c/d/e/f/g/h/i/j/libxess.dll");  // depth 10: entered
    archivo("a/b/c/d/e/f/g/h/i/j/k/ffx_framegeneration.dll");  // depth 11: not
    apoyo::CarpetaTemporal fuera;  // reached only through a link, which is not followed
    apoyo::escribir(fuera / "amd_fidelityfx_dx12.dll", "x");
    // The library behind the link is an FSR one, so following the link would also show up as an
    // extra flag.
    fs::create_directory_symlink(fuera.ruta(), carpeta / "bin/enlace");
    // The counter is passed by reference, so the budget is shared by the whole walk and not
    // renewed for each folder.
    std::size_t contadas = 0;
    comunidad::Reescaladores m;
    comunidad::buscar_reescaladores(carpeta.ruta(), 0, contadas, m);
    EXPECT_EQ(m, (comunidad::Reescaladores{.dlss = true, .dlss_fg = true, .xess = true}));

    // Past the budget nothing more is looked at.
    std::size_t agotado = comunidad::kEntradasEscaneo;
    // The folder still holds the libraries found above, so empty flags prove that the scan
    // stopped. The counter ends one past the limit because the entry that exceeds it is counted
    // before giving up.
    comunidad::Reescaladores nada;
    comunidad::buscar_reescaladores(carpeta.ruta(), 0, agotado, nada);
    EXPECT_EQ(nada, comunidad::Reescaladores{});
    EXPECT_EQ(agotado, comunidad::kEntradasEscaneo + 1);
}

TEST_F(Escaneo, una_carpeta_se_escanea_una_vez) {
    archivo("ffx_fsr2_api_x64.dll");
    EXPECT_EQ(comunidad::reescaladores_de(carpeta.ruta()), (comunidad::Reescaladores{.fsr = true}));
    // The second library arrives after the first scan and is not reported: the answer for a folder
    // is remembered, so later changes in it go unseen.
    archivo("nvngx_dlss.dll");
    EXPECT_EQ(comunidad::reescaladores_de(carpeta.ruta()), (comunidad::Reescaladores{.fsr = true}));
}

TEST(Pixeles, lados_y_errores) {
    // Comparing floats exactly works here because 3,686,400 is below 2^24 and is represented
    // without rounding.
    EXPECT_EQ(comunidad::pixeles("2560x1440"), 2560.f * 1440.f);
    EXPECT_EQ(comunidad::pixeles(" 1920 x 1080 "), 1920.f * 1080.f);
    // Only a lower-case x separates the sides. Spaces around the numbers are tolerated, but a
    // missing side gives no value instead of zero.
    EXPECT_EQ(comunidad::pixeles("1920X1080"), std::nullopt);
    EXPECT_EQ(comunidad::pixeles("x1080"), std::nullopt);
    EXPECT_EQ(comunidad::pixeles(""), std::nullopt);
}

}  // namespace
