/*
 * Checks how recording settings become concrete figures (output size, bitrate, quantiser, audio
 * tracks, clip and memory size) and how the list of video encoders behind them is built and
 * searched. The calculation tests first install a fake machine, then adjust its monitors, free
 * memory or graphics cards, and only then call the functions under test, which read those fakes.
 * The catalogue tests work on fake encoder lists or on a catalogue written by hand. Expected
 * figures are literals, so a change to a formula, a limit or a default setting shows up here.
 */
#include <gtest/gtest.h>

#include "hud/ajustes.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/equipo_falso.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "replay/ajustes.hpp"
#include "replay/calculo.hpp"
#include "replay/capacidades.hpp"
#include "replay/codificadores_falsos.hpp"
#include "tvvyr/codificadores.hpp"

namespace {

using prueba_replay::ConCodificadores;
using replay::Ajustes;

// A machine whose encoders and primary monitor the test chooses.
struct Equipo {
    // The fakes are held by shared pointer so that a test can still change them after they are
    // installed, as when it empties the monitor list or sets the free memory.
    plataforma::prueba::Maquina maquina;
    ConCodificadores codificadores;
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::shared_ptr<plataforma::prueba::EquipoFalso> equipo = std::make_shared<plataforma::prueba::EquipoFalso>();

    // Installs one primary monitor of the given size at the origin, and the given software
    // encoders. There are no graphics cards unless a test adds them before its first query.
    Equipo(std::int32_t ancho, std::int32_t alto, std::vector<plataforma::CodificadorVideo> software) {
        plataforma::Monitor m;
        m.area = {0, 0, ancho, alto};
        m.primario = true;
        monitores->fijar({m});
        plataforma::fijar_monitores(monitores);
        plataforma::fijar_equipo(equipo);
        codificadores.falsos->lista_software = std::move(software);
    }
    // Takes out both fakes this constructor registered, so that the next test does not calculate
    // with this one's monitor or memory.
    ~Equipo() {
        plataforma::fijar_monitores(nullptr);
        plataforma::fijar_equipo(nullptr);
    }
};

// The lists differ in which formats the CPU can encode, which decides what "auto" or an
// unavailable format turns into.
const std::vector<plataforma::CodificadorVideo> kSoloH264 = {{"h264", "libx264"}};
const std::vector<plataforma::CodificadorVideo> kHevcH264 = {{"hevc", "libx265"}, {"h264", "libx264"}};
const std::vector<plataforma::CodificadorVideo> kLosTres = {{"av1", "libsvtav1"}, {"hevc", "libx265"}, {"h264", "libx264"}};

// Only the encoder and the format are set. Everything else keeps its default, so the expected
// figures below also pin the defaults: native size, 60 fps, normal quality and four separate
// tracks.
Ajustes en_cpu(std::string formato) {
    Ajustes a;
    a.codificador = "cpu";
    a.formato = std::move(formato);
    return a;
}

// The normal bitrate is width x height x fps x 0.16: 1920 x 1080 x 60 x 0.16 = 19,906,560 bits per
// second, times 0.6 for HEVC. A clip adds 0.16 Mbps per track: (19.90656 + 4 x 0.16) x 30 / 8 =
// 77.0496 MB. Memory holds two seconds more plus a fixed 8 MB: 20.54656 x 32 / 8 + 8 = 90.18624.
TEST(CalculoReplay, las_cifras_a_1080p_60_con_cuatro_pistas_y_30_segundos) {
    Equipo e(1920, 1080, kHevcH264);
    // Given in bytes and expected back as 2500, so a megabyte is a million bytes here, not 1024 x
    // 1024.
    e.equipo->libre = 2'500'000'000;
    struct Caso {
        const char* nombre;
        Ajustes ajustes;
        std::uint32_t bitrate;
        std::optional<std::uint32_t> qp;
        double max_mbps, mbps_normal;
        std::uint32_t pistas;
        double mb_clip, mb_memoria;
    };
    // Without a constant quantiser the qp is empty, yet the bitrate and the sizes stay those of
    // the normal case.
    Ajustes sin_qp = en_cpu("h264");
    sin_qp.qp_constante = false;
    // Microphone and rest of the PC stay on, but mixing them leaves one track, so the clip is 1.8
    // MB smaller than with four.
    Ajustes mezcla = en_cpu("h264");
    mezcla.pistas_separadas = false;
    mezcla.audio_juego = mezcla.audio_discord = false;
    Ajustes mudo = en_cpu("h264");
    mudo.audio_juego = mudo.audio_discord = mudo.audio_micro = mudo.audio_resto = false;
    // A custom rate is held between 1 and 100 Mbps here: 500 becomes 100 and 0.5 becomes 1. Zero
    // counts as not set and gives the normal bitrate, though still without a qp.
    auto personal = [](double mbps) {
        Ajustes a = en_cpu("h264");
        a.calidad = "personalizada";
        a.mbps = mbps;
        return a;
    };
    const Caso casos[] = {
        {"normal h264", en_cpu("h264"), 19'906'560, 23, 100, 20, 4, 77.0496, 90.18624},
        {"sin qp", sin_qp, 19'906'560, std::nullopt, 100, 20, 4, 77.0496, 90.18624},
        {"normal hevc", en_cpu("hevc"), 11'943'936, 23, 60, 12, 4, 47.18976, 58.335744},
        {"personalizada 500", personal(500), 100'000'000, std::nullopt, 100, 20, 4, 377.4, 410.56},
        {"personalizada 0.5", personal(0.5), 1'000'000, std::nullopt, 100, 20, 4, 6.15, 14.56},
        {"personalizada 0", personal(0), 19'906'560, std::nullopt, 100, 20, 4, 77.0496, 90.18624},
        {"una pista mezclada", mezcla, 19'906'560, 23, 100, 20, 1, 75.2496, 88.26624},
        {"sin sonido", mudo, 19'906'560, 23, 100, 20, 0, 74.6496, 87.62624},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = replay::calcular(c.ajustes, 30);
        EXPECT_EQ(r.ancho, 1920u);
        EXPECT_EQ(r.alto, 1080u);
        EXPECT_EQ(r.fps, 60u);
        // The table holds whole bits per second and the result is in Mbps. The value is not
        // rounded, unlike mbps_normal, where 19.90656 shows as 20.
        EXPECT_DOUBLE_EQ(r.mbps, c.bitrate / 1e6);
        EXPECT_EQ(r.qp, c.qp);
        EXPECT_DOUBLE_EQ(r.max_mbps, c.max_mbps);
        EXPECT_DOUBLE_EQ(r.mbps_normal, c.mbps_normal);
        EXPECT_EQ(r.pistas, c.pistas);
        EXPECT_EQ(r.segundos, 30u);
        EXPECT_DOUBLE_EQ(r.mb_clip, c.mb_clip);
        EXPECT_DOUBLE_EQ(r.mb_memoria, c.mb_memoria);
        EXPECT_DOUBLE_EQ(r.ram_libre, 2500.0);
    }
}

// The third argument selects a desktop recording, where the rest-of-the-PC source is dropped
// before tracks are counted. With all four sources on, that leaves three.
TEST(CalculoReplay, el_escritorio_no_tiene_pista_del_resto_del_pc) {
    Equipo e(1920, 1080, kHevcH264);
    Ajustes a = en_cpu("h264");
    EXPECT_EQ(replay::calcular(a, 30).pistas, 4u);
    EXPECT_EQ(replay::calcular(a, 30, true).pistas, 3u);
    a.audio_juego = a.audio_discord = a.audio_micro = false;
    EXPECT_EQ(replay::calcular(a, 30, true).pistas, 0u) << "only the rest of the PC: nothing on the desktop";
    a.pistas_separadas = false;
    // Mixing must not invent a track: the only source left is the one the desktop drops, so the
    // count is 0. Away from the desktop the same settings give 1.
    EXPECT_EQ(replay::calcular(a, 30, true).pistas, 0u);
    EXPECT_EQ(replay::calcular(a, 30).pistas, 1u);
}

TEST(CalculoReplay, los_casos_pequenos_y_el_tope_de_segundos) {
    Equipo e(1280, 720, kSoloH264);
    // Unknown free memory is reported as 0 and does not stop the calculation.
    e.equipo->libre = std::nullopt;
    Ajustes a = en_cpu("h264");
    a.calidad = "baja";
    a.fps = 30;
    a.audio_discord = a.audio_micro = a.audio_resto = false;
    auto r = replay::calcular(a, 5);
    // Low quality uses 0.08 instead of 0.16: 1280 x 720 x 30 x 0.08 = 2,211,840 bits per second.
    EXPECT_DOUBLE_EQ(r.mbps, 2.21184);
    EXPECT_DOUBLE_EQ(r.mbps_normal, 4);
    // The ceiling is five times the normal rate, rounded last: 4.42368 x 5 = 22.1184 gives 22,
    // whereas starting from the rounded 4 would give 20.
    EXPECT_DOUBLE_EQ(r.max_mbps, 22);
    EXPECT_DOUBLE_EQ(r.mb_clip, 1.4824);
    // Seven seconds of video and one track, plus the fixed part: (2.21184 + 0.16) x 7 / 8 + 8 =
    // 10.07536.
    EXPECT_DOUBLE_EQ(r.mb_memoria, 10.07536);
    EXPECT_EQ(r.qp, 28u);
    EXPECT_DOUBLE_EQ(r.ram_libre, 0);

    a.resolucion = "360";
    a.audio_juego = false;
    r = replay::calcular(a, 5);
    EXPECT_EQ(r.ancho, 640u);
    EXPECT_EQ(r.alto, 360u);
    // At 640 x 360 and 30 fps the formula gives about 0.55 Mbps, so the floor of 2 applies. The
    // normal rate, about 1.1, is raised to 2 as well, and the ceiling becomes 5 x 2 = 10.
    EXPECT_DOUBLE_EQ(r.mbps, 2);
    EXPECT_DOUBLE_EQ(r.mbps_normal, 2);
    EXPECT_DOUBLE_EQ(r.max_mbps, 10);
    EXPECT_DOUBLE_EQ(r.mb_clip, 1.25);
    EXPECT_DOUBLE_EQ(r.mb_memoria, 9.75);

    // The length is cut to two hours, and the result reports the cut value rather than the one
    // asked for.
    EXPECT_EQ(replay::calcular(a, 9000).segundos, 7200u);
    // An unsaved frame rate is used as it is.
    a.fps = 45;
    EXPECT_EQ(replay::calcular(a, 5).fps, 45u);
}

TEST(CalculoReplay, sin_monitor_se_calcula_para_1080p) {
    Equipo e(0, 0, kSoloH264);
    // Replaces the constructor's monitor with an empty list, which is the case under test: no
    // monitor at all rather than one of size zero.
    e.monitores->fijar({});
    auto r = replay::calcular(en_cpu("h264"), 30);
    EXPECT_EQ(r.ancho, 1920u);
    EXPECT_EQ(r.alto, 1080u);
}

TEST(CalculoReplay, tamano_de_salida) {
    struct Caso {
        const char* resolucion;
        std::uint32_t w, h, ancho, alto;
    };
    // A resolution is a target height that keeps the proportions and never enlarges: "1080" on a
    // 720-line screen stays at 720. Width stops at 4096, so 5120 x 1440 becomes 4096 x 1152, and
    // 300 x 200 rises to the minimum of 320 x 240. Sizes come out even: 480 lines of 16:9 would be
    // 853 wide and give 852. "+720" reads as 720, while "-720" and empty text mean native.
    const Caso casos[] = {
        {"720", 1920, 1080, 1280, 720},  {"nativa", 1920, 1080, 1920, 1080}, {"1080", 1280, 720, 1280, 720},
        {"1440", 5120, 1440, 4096, 1152}, {"nativa", 300, 200, 320, 240},     {"480", 1920, 1080, 852, 480},
        {"+720", 1920, 1080, 1280, 720}, {"-720", 1920, 1080, 1920, 1080},   {"", 1920, 1080, 1920, 1080},
    };
    for (const auto& c : casos) {
        auto [w, h] = replay::tamano_salida(c.resolucion, c.w, c.h);
        EXPECT_EQ(w, c.ancho) << c.resolucion << " " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.alto) << c.resolucion << " " << c.w << "x" << c.h;
    }
}

TEST(CalculoReplay, formato_efectivo_segun_lo_que_ofrece_el_codificador) {
    struct Caso {
        std::vector<plataforma::CodificadorVideo> software;
        const char* pedido;
        const char* efectivo;
    };
    // "auto" takes AV1 when it is offered, then H.264, and HEVC only when it is alone. A format
    // the encoder lacks is replaced in the same way, and with no encoders the answer is still
    // "h264".
    const Caso casos[] = {
        {kHevcH264, "auto", "h264"}, {kLosTres, "auto", "av1"}, {kLosTres, "hevc", "hevc"},
        {kHevcH264, "av1", "h264"},  {{{"hevc", "libx265"}}, "auto", "hevc"}, {{}, "auto", "h264"},
    };
    for (const auto& c : casos) {
        // The catalogue is probed once per application: each case is an application of its own.
        nucleo::Ambito ambito(nucleo::Contexto::crear());
        Equipo e(1920, 1080, c.software);
        EXPECT_EQ(replay::formato_efectivo(en_cpu(c.pedido)), c.efectivo) << c.pedido;
    }
}

TEST(CalculoReplay, el_codificador_elegido_tiene_que_estar_en_el_catalogo) {
    Equipo e(1920, 1080, kSoloH264);
    // Set before the first query, because the catalogue is not probed again within one
    // application. The card's number 0x300 gives the id "gpu:300".
    e.codificadores.falsos->lista_graficas = {{0x300, "Tarjeta", true, {{"hevc", "hevc_vaapi"}}}};
    EXPECT_EQ(replay::codificador_elegido("cpu"), "cpu");
    EXPECT_EQ(replay::codificador_elegido("gpu:300"), "gpu:300");
    EXPECT_EQ(replay::codificador_elegido("gpu:301"), "grafica");
    // Ids are compared as text, so a leading zero makes it a different id, and "CPU" fails on its
    // case. Whatever is not found falls back to "grafica".
    EXPECT_EQ(replay::codificador_elegido("gpu:0300"), "grafica");
    EXPECT_EQ(replay::codificador_elegido("grafica"), "grafica");
    EXPECT_EQ(replay::codificador_elegido("CPU"), "grafica");
}

// The factor scales the H.264 bitrate, and an unknown format counts as H.264. An unknown quality
// name takes the normal qp of 23, while a custom rate has none because the bitrate decides.
TEST(CalculoReplay, factor_y_qp) {
    EXPECT_DOUBLE_EQ(replay::factor_de_formato("hevc"), 0.6);
    EXPECT_DOUBLE_EQ(replay::factor_de_formato("av1"), 0.5);
    EXPECT_DOUBLE_EQ(replay::factor_de_formato("h264"), 1);
    EXPECT_DOUBLE_EQ(replay::factor_de_formato("otro"), 1);
    const std::pair<const char*, std::optional<std::uint32_t>> casos[] = {
        {"baja", 28}, {"normal", 23}, {"alta", 20}, {"ultra", 16}, {"personalizada", std::nullopt}, {"rara", 23}};
    for (const auto& [calidad, qp] : casos) {
        Ajustes a;
        a.calidad = calidad;
        EXPECT_EQ(replay::qp_de_ajustes(a), qp) << calidad;
    }
}

// Cards keep the order they are listed in and the CPU goes last. A card without encoders is left
// out, even one flagged as driving the primary screen.
TEST(CatalogoCodificadores, graficas_con_codificador_y_luego_la_cpu) {
    ConCodificadores c;
    c.falsos->lista_graficas = {
        {0x300, "Radeon", false, {{"h264", "h264_vaapi"}, {"hevc", "hevc_vaapi"}}},
        {0x10, "Sin nada", true, {}},
        {0xab00, "Arc", true, {{"av1", "av1_vaapi"}}},
    };
    c.falsos->lista_software = {{"h264", "libx264"}};
    const auto cat = tvvyr::crear_catalogo_codificadores();
    ASSERT_EQ(cat.size(), 3u);
    EXPECT_EQ(cat[0].id, "gpu:300");
    // The card lists H.264 first, but the entry puts HEVC ahead: codecs follow the catalogue's own
    // order, not the driver's.
    EXPECT_EQ(cat[0].codificadores,
              (std::vector<std::pair<std::string, tvvyr::Codec>>{{"hevc_vaapi", tvvyr::Codec::hevc},
                                                                 {"h264_vaapi", tvvyr::Codec::h264}}));
    EXPECT_EQ(cat[1].id, "gpu:ab00");
    EXPECT_EQ(cat[2].id, "cpu");
    EXPECT_EQ(cat[2].nombre, "");

    using Lista = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "cpu"), (Lista{{"h264", "libx264"}}));
    // Here the id is read as a hexadecimal number, so upper case and a plus sign still find the
    // card, unlike in codificador_elegido, which compares text. A valid number with no matching
    // card gives an empty list.
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "gpu:AB00"), (Lista{{"av1", "av1_vaapi"}}));
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "gpu:+300"), (Lista{{"hevc", "hevc_vaapi"}, {"h264", "h264_vaapi"}}));
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "gpu:999"), Lista{});
    // The automatic choice: the device driving the primary screen.
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "grafica"), (Lista{{"av1", "av1_vaapi"}}));
    // With no number after the colon, the id is treated as the automatic choice.
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "gpu:"), (Lista{{"av1", "av1_vaapi"}}));
}

// With no card flagged as primary, each codec comes from the first card that has it: H.264 from
// the first, HEVC from the second. The CPU's AV1 stays out although no card offers that codec.
TEST(CatalogoCodificadores, sin_grafica_principal_la_union_de_las_graficas_sin_la_cpu) {
    std::vector<tvvyr::Dispositivo> cat = {
        {"gpu:1", "A", {{"h264_a", tvvyr::Codec::h264}}, false},
        {"gpu:2", "B", {{"hevc_b", tvvyr::Codec::hevc}, {"h264_b", tvvyr::Codec::h264}}, false},
        {"cpu", "", {{"libsvtav1", tvvyr::Codec::av1}}, false},
    };
    using Lista = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "grafica"), (Lista{{"hevc", "hevc_b"}, {"h264", "h264_a"}}));
    // Empties the catalogue: with no devices the automatic choice gives an empty list, not an
    // error.
    cat.pop_back();
    cat.pop_back();
    cat.pop_back();
    EXPECT_EQ(tvvyr::codecs_de_codificador(cat, "grafica"), Lista{});
}

TEST(CatalogoCodificadores, el_primero_de_cada_codec_por_dispositivo_y_sin_ninguno_un_catalogo_vacio) {
    // H.264 appears twice on purpose: the first name wins, and "h264_otro" must not reach the
    // catalogue either.
    const plataforma::GraficaCodificadora g{0x300, "Radeon", false, {{"h264", "h264_vaapi"}, {"h264", "h264_otro"}, {"hevc", "hevc_vaapi"}}};
    using C = std::optional<tvvyr::Codificador>;
    EXPECT_EQ(tvvyr::codificador_en_grafica(tvvyr::Codec::h264, g), (C{{"h264_vaapi", tvvyr::Codec::h264}}));
    EXPECT_EQ(tvvyr::codificador_en_grafica(tvvyr::Codec::hevc, g), (C{{"hevc_vaapi", tvvyr::Codec::hevc}}));
    EXPECT_EQ(tvvyr::codificador_en_grafica(tvvyr::Codec::av1, g), C{});
    EXPECT_EQ(tvvyr::codificador_software(tvvyr::Codec::av1, {{"av1", "libsvtav1"}, {"h264", "libx264"}}),
              (C{{"libsvtav1", tvvyr::Codec::av1}}));
    EXPECT_EQ(tvvyr::codificador_software(tvvyr::Codec::h264, {}), C{});
    ConCodificadores c;
    // The same test builds the catalogue again after filling the lists, so this function has to
    // read the encoders on each call and keep nothing.
    EXPECT_TRUE(tvvyr::crear_catalogo_codificadores().empty());
    // A card with hardware HEVC and H.264 but no AV1, and the software H.264: two entries.
    c.falsos->lista_graficas = {g};
    c.falsos->lista_software = {{"h264", "libx264"}};
    const auto cat = tvvyr::crear_catalogo_codificadores();
    ASSERT_EQ(cat.size(), 2u);
    EXPECT_EQ(cat[0].codificadores, (std::vector<tvvyr::Codificador>{{"hevc_vaapi", tvvyr::Codec::hevc}, {"h264_vaapi", tvvyr::Codec::h264}}));
    EXPECT_EQ(cat[1].codificadores, (std::vector<tvvyr::Codificador>{{"libx264", tvvyr::Codec::h264}}));
}

// The number packs domain, bus, slot and function as domain << 16 | bus << 8 | slot << 3 |
// function, all read as hexadecimal: bus 03 alone gives 0x300, the value behind "gpu:300".
TEST(CatalogoCodificadores, direcciones_pci) {
    EXPECT_EQ(plataforma::numero_pci("0000:03:00.0"), 0x300u);
    EXPECT_EQ(plataforma::numero_pci("0001:0a:1f.7"), (1ull << 16 | 0x0a << 8 | 0x1f << 3 | 7));
    EXPECT_EQ(plataforma::numero_pci("0000:03:00"), std::nullopt);
    // The slot has five bits, so 0x1f is the highest. Accepting 0x20 would spill into the bus bits
    // and give the number of another device.
    EXPECT_EQ(plataforma::numero_pci("0000:03:20.0"), std::nullopt);
    EXPECT_EQ(plataforma::numero_pci("card0"), std::nullopt);
}

}  // namespace
