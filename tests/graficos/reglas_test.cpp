/*
 * Checks the rules that turn raw settings text into what is shown of a game: numbers, quality
 * levels, the upscaler and frame generation. Nearly all are functions from a value to a result,
 * tested with tables. Frame generation is different: it changes an AjustesGraficos and uses the
 * upscaler already stored there, so the upscaler has to be found first. The tables also fix which
 * rule wins when a key or a list fits several.
 */
#include "graficos/reglas.hpp"

#include <gtest/gtest.h>

#include "graficos/graficos.hpp"

namespace {

using graficos::AjustesGraficos;
using graficos::Pares;

// The whole text has to be a number, with no trimming and no partial reading: "60fps" gives no
// value instead of 60. One leading "+" is accepted, two are not, and hexadecimal is refused.
TEST(Reglas, numeros_como_los_lee_el_juego) {
    struct Caso {
        const char* texto;
        std::optional<float> numero;
    };
    const Caso casos[] = {
        {"60", 60.0f}, {"60.0", 60.0f}, {"-1", -1.0f}, {"1e2", 100.0f}, {"+144", 144.0f}, {"144.000000", 144.0f},
        {"60fps", std::nullopt}, {"", std::nullopt}, {" 60", std::nullopt}, {"6 0", std::nullopt}, {"0x10", std::nullopt},
        {"++1", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(graficos::leer_numero(c.texto), c.numero);
    }
}

// Only texts with printable ASCII ends skip the full trim: every other end is trimmed as the
// common rule trims it.
TEST(Reglas, recortado_como_la_regla_comun) {
    // The expected result is not written out but taken from the common trim, so the quick way and
    // the full one cannot drift apart. The samples end in control characters, no-break and
    // ideographic spaces, accented letters and bytes that are not valid UTF-8. The split after
    // "\x7F" keeps the "a" from being read as another hex digit.
    for (const std::string t : {"", " ", "a", " a", "a ", "\ta\r", "\x7F", "\x7F" "a\x7F", "a=b", "\xC2\xA0x\xC2\xA0", "\xE3\x80\x80x",
                                "x\xE3\x80\x80", "\xC3\xA9t\xC3\xA9", "\xFFx\xFF", "~x~", "!\x0B"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(graficos::recortado(t), nucleo::texto::recortar(t));
    }
}

// Halves go up, so 2.5 gives 3 and not the even 2. Converting a float that does not fit an
// unsigned integer is undefined in C++, so the limits must be applied before the cast: negatives
// and NaN give 0, and 1e10 gives 4294967295.
TEST(Reglas, redondeo_y_truncado_con_los_limites_de_32_bits) {
    struct Caso {
        float v;
        std::uint32_t redondeado, truncado;
    };
    const Caso casos[] = {
        {0.5f, 1, 0}, {1.5f, 2, 1}, {2.5f, 3, 2}, {-0.5f, 0, 0}, {-7.0f, 0, 0}, {143.6f, 144, 143},
        {1e10f, 4294967295u, 4294967295u}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(graficos::redondeado(c.v), c.redondeado);
        EXPECT_EQ(graficos::truncado(c.v), c.truncado);
    }
}

// The thresholds are 0.75, 1.6 and 2.5, and a level equal to one belongs to the higher label. The
// label is chosen from the level before rounding: 0.7499 is "bajo" although its average shows as
// 0.75, and 2.4999 is "alto" although it shows as 2.5.
TEST(Reglas, etiqueta_de_calidad_por_umbrales_y_media_a_dos_decimales) {
    struct Caso {
        float nivel;
        const char* calidad;
        float media;
    };
    const Caso casos[] = {
        {0.0f, "bajo", 0.0f},   {0.7499f, "bajo", 0.75f}, {0.75f, "medio", 0.75f}, {1.59f, "medio", 1.59f},
        {1.6f, "alto", 1.6f},   {2.4999f, "alto", 2.5f},  {2.5f, "ultra", 2.5f},   {5.0f / 3.0f, "alto", 1.67f},
        {0.125f, "bajo", 0.13f}, {3.0f, "ultra", 3.0f},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nivel);
        const auto [calidad, media] = graficos::etiqueta_de_calidad(c.nivel);
        EXPECT_EQ(calidad, c.calidad);
        // Averages such as 1.67 have no exact float, so a few units in the last place are allowed.
        EXPECT_FLOAT_EQ(media, c.media);
    }
}

// The tables cannot be merged. "Very High" is worth 3 as the level of one setting but 2.4 as a
// preset, "lowest" and "EPIC" exist just as levels, and "optimal" just as a preset.
TEST(Reglas, palabras_de_nivel_y_de_preset_son_tablas_distintas) {
    struct Caso {
        const char* palabra;
        std::optional<float> nivel, preset;
    };
    // Case, "-" and "_" do not matter in "very high". A word in neither table, such as "custom" or
    // the empty text, gives no value instead of a level of 0, which would read as low.
    const Caso casos[] = {
        {"Very-High", 3.0f, 2.4f}, {"very_high", 3.0f, 2.4f}, {"Low", 0.0f, 0.0f},      {"lowest", 0.0f, std::nullopt},
        {"Normal", 1.0f, std::nullopt}, {"Medium", 1.0f, 1.0f}, {"High", 2.0f, 2.0f},   {"EPIC", 3.0f, std::nullopt},
        {"Ultra", 3.0f, 3.0f},   {"Ultra High", std::nullopt, 3.0f}, {"optimal", std::nullopt, 3.0f},
        {"badass", 3.0f, std::nullopt}, {"custom", std::nullopt, std::nullopt}, {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.palabra);
        EXPECT_EQ(graficos::nivel_de_palabra(c.palabra), c.nivel);
        EXPECT_EQ(graficos::nivel_de_preset(c.palabra), c.preset);
    }
}

// A pair can give three results. A quality word makes a complete text, such as "DLSS
// (rendimiento)"; a plain switch or number gives a candidate with just the name; and a switch that
// is off, a key that names no upscaler or one like DLSSSharpness gives nothing.
TEST(Reglas, etiqueta_de_escalado_de_un_par) {
    using graficos::Escalado;
    struct Caso {
        const char* clave;
        const char* valor;
        Escalado tipo;
        const char* texto;
    };
    // Quotes around a value are ignored, as in "\"Performance\"". Near misses such as "FsMode",
    // "DLSMode" and "ModoXES" must not match, since a false match would show an upscaler the game
    // does not name.
    const Caso casos[] = {
        {"r.FidelityFX.FSR3.QualityMode", "1", Escalado::candidato, "FSR"},
        {"bDLSSEnabled", "False", Escalado::nada, ""},
        {"DLSSMode", "Ultra_Quality", Escalado::completo, "DLSS (ultra calidad)"},
        {"DLSSMode", "UltraPerformance", Escalado::completo, "DLSS (ultra rendimiento)"},
        {"DLSSMode", "\"Performance\"", Escalado::completo, "DLSS (rendimiento)"},
        {"XeSSQuality", "Balanced", Escalado::completo, "XeSS (equilibrado)"},
        {"FidelityFXSetting", "Native", Escalado::completo, "FSR (nativo)"},
        {"DLSS", "DLAA", Escalado::completo, "DLSS (DLAA)"},
        {"UseXeSS", "true", Escalado::candidato, "XeSS"},
        {"DLSSSharpness", "0.5", Escalado::nada, ""},
        {"DLSSQuality", "none", Escalado::nada, ""},
        {"Upscaler", "Quality", Escalado::nada, ""},
        // Keys beyond plain short ASCII take the long way and must end where the short one does.
        {"\xC3\x9C" "berDlSsMode", "Quality", Escalado::completo, "DLSS (calidad)"},
        {"\xC3\x9C" "berMode", "Quality", Escalado::nada, ""},
        {"dLsS_mode", "balanced", Escalado::completo, "DLSS (equilibrado)"},
        // A key naming two upscalers takes the first of DLSS, FSR, XeSS, wherever each sits.
        {"XeSSFsrMode", "quality", Escalado::completo, "FSR (calidad)"},
        {"FidelityFXXeSSMode", "quality", Escalado::completo, "FSR (calidad)"},
        {"XessFsrDlssMode", "quality", Escalado::completo, "DLSS (calidad)"},
        {"FsMode", "quality", Escalado::nada, ""},
        {"FIDELITYFXMode", "quality", Escalado::completo, "FSR (calidad)"},
        {"DLSMode", "quality", Escalado::nada, ""},
        {"ModoXES", "quality", Escalado::nada, ""},
        {"DLSS\xC3\x9C" "ber", "quality", Escalado::completo, "DLSS (calidad)"},
    };
    // A key of 147 characters, with the name at its very end, must still be recognised. The next
    // check uses the same long start without an upscaler, so length alone gives no match.
    const std::string larga = std::string(140, 'a') + "FsrMode";
    EXPECT_EQ(graficos::etiqueta_de_escalado(larga, "Quality").texto, "FSR (calidad)");
    EXPECT_EQ(graficos::etiqueta_de_escalado(std::string(140, 'a') + "Mode", "Quality").tipo, Escalado::nada);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.clave) + "=" + c.valor);
        const auto e = graficos::etiqueta_de_escalado(c.clave, c.valor);
        EXPECT_EQ(e.tipo, c.tipo);
        // The text is compared just when something was found; for the other rows the type is the
        // whole answer.
        if (c.tipo != Escalado::nada) EXPECT_EQ(e.texto, c.texto);
    }
}

// A complete text ends the search, whereas a candidate is held and replaced by a later one.
TEST(Reglas, la_busqueda_de_escalado_toma_el_primer_texto_completo_o_el_ultimo_candidato) {
    // The DLSS switch is off and gives nothing, FSR becomes the candidate, and XeSS then takes its
    // place.
    EXPECT_EQ(graficos::escalado_de_pares({{"bDLSSEnabled", "False"}, {"r.FSR.Enable", "1"}, {"XeSSMode", "1"}}), "XeSS");
    // The FSR candidate gives way to the complete DLSS text, and the complete XeSS text after it
    // is no longer considered.
    EXPECT_EQ(graficos::escalado_de_pares({{"r.FSR.Enable", "1"}, {"DLSSQuality", "quality"}, {"XeSSQuality", "balanced"}}),
              "DLSS (calidad)");
    EXPECT_EQ(graficos::escalado_de_pares({{"Foo", "1"}}), std::nullopt);
}

// generacion_leida keeps "known to be off" apart from "not known". A key that is off gives true
// with no name; when no key decides, it stays false.
TEST(Reglas, generacion_de_frames) {
    struct Caso {
        const char* nombre;
        Pares pares;
        std::optional<std::string> escalado;
        bool leida;
        std::optional<std::string> generacion;
    };
    // A generic key borrows the upscaler's name, cutting "FSR (calidad)" to "FSR", and says "Sí"
    // if there is none. The value 2 turns a typed key on but does not settle a generic one: in
    // that row the search goes on and the next pair gives FSR. A word such as "Auto" is shown as
    // it is for a generic key, while an unknown word on a typed key decides nothing.
    const Caso casos[] = {
        {"genérica con FSR", {{"FrameGeneration", "True"}}, "FSR (calidad)", true, "FSR"},
        {"genérica sin escalado", {{"FrameGeneration", "True"}}, std::nullopt, true, "Sí"},
        {"genérica con XeSS", {{"bFrameGen", "on"}}, "XeSS", true, "XeSS"},
        {"con tipo y número", {{"bDLSSGEnabled", "2"}}, std::nullopt, true, "DLSS"},
        {"con tipo apagada", {{"bDLSSGEnabled", "0"}}, std::nullopt, true, std::nullopt},
        {"genérica con texto", {{"FrameGenerationMode", "\"Auto\""}}, std::nullopt, true, "Auto"},
        {"genérica con número sigue", {{"FrameGeneration", "2"}, {"r.FidelityFX.FI.Enabled", "1"}}, std::nullopt, true, "FSR"},
        {"genérica 1.0 no cuenta", {{"FrameGeneration", "1.0"}}, std::nullopt, false, std::nullopt},
        {"vacía cuenta como apagada", {{"XeFG", ""}}, std::nullopt, true, std::nullopt},
        {"con tipo y palabra rara", {{"XeSSFG", "maybe"}}, std::nullopt, false, std::nullopt},
        {"ninguna clave", {{"Shadows", "1"}}, std::nullopt, false, std::nullopt},
        {"interpolación", {{"FrameInterpolation", "enabled"}}, std::nullopt, true, "FSR"},
        // A key naming two kinds takes the first of DLSS, FSR, XeSS, then the generic one.
        {"FSR antes que XeSS", {{"XeFG_FrameInterpolation", "1"}}, std::nullopt, true, "FSR"},
        {"DLSS antes que todo", {{"FrameGen_XeSSFG_DLSSG", "1"}}, std::nullopt, true, "DLSS"},
        {"XeSS antes que la genérica", {{"FrameGenXeFG", "1"}}, std::nullopt, true, "XeSS"},
        {"casi una palabra", {{"FrameGe", "1"}}, std::nullopt, false, std::nullopt},
        {"en mayúsculas", {{"XEFG", "1"}}, std::nullopt, true, "XeSS"},
        {"con separadores fuera de ASCII", {{"Frame\xC2\xB7Gen", "1"}}, std::nullopt, true, "Sí"},
        {"sin f ni g no es ninguna", {{"DLSS_Mode", "1"}, {"Texture", "1"}}, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        AjustesGraficos a;
        // Set before the call because the generic rows take their name from it. A new object for
        // each row keeps one result from passing into the next.
        a.escalado = c.escalado;
        graficos::deteccion_de_generacion(a, c.pares);
        EXPECT_EQ(a.generacion_leida, c.leida);
        EXPECT_EQ(a.generacion_frames, c.generacion);
    }
}

// Pairs without a generation key leave both fields alone. Clearing them at the start of the call
// would erase what an earlier reading had found, here DLSS.
TEST(Reglas, sin_clave_de_generacion_lo_leido_antes_se_conserva) {
    AjustesGraficos a;
    a.generacion_leida = true;
    a.generacion_frames = "DLSS";
    graficos::deteccion_de_generacion(a, {{"Sombras", "3"}});
    EXPECT_TRUE(a.generacion_leida);
    EXPECT_EQ(a.generacion_frames, "DLSS");
}

}  // namespace
