// The export's rules on their own: the cut on key frames, the choice between copying and
// encoding the audio again, the mixing blocks, and the command's argument.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nucleo/json.hpp"
#include "replay/almacen.hpp"
#include "replay/codificador.hpp"
#include "replay/editor/exportar.hpp"
#include "replay/leer_clip.hpp"
#include "replay/sonido_clip.hpp"

namespace prueba_exportar {
namespace {

namespace ed = replay::editor;
namespace al = replay::almacen;
// One second in the 100 ns units that sample times use.
constexpr std::int64_t S = 10'000'000;
// An offset of 7 s exposes code that takes sample times as counted from zero.
constexpr std::int64_t B = 7 * S;  // the clip's first frame is not at 0

// 6 s of 30 fps video from B with key frames at 0, 2 and 4 s, and an audio packet beside each
// second.
std::vector<al::Muestra> clip_30fps() {
    std::vector<al::Muestra> r;
    for (int i = 0; i < 180; ++i) {
        al::Muestra m;
        // Multiplying before dividing keeps whole seconds exact: i = 30 gives S. Adding up S / 30
        // = 333,333 thirty times would give 9,999,990 and miss the second.
        m.tiempo = B + i * S / 30;
        m.duracion = S / 30;
        m.clave = i % 60 == 0 ? 1 : 0;
        r.push_back(m);
        if (i % 30 == 0) {
            al::Muestra a;
            a.tiempo = m.tiempo;
            a.pista = 1;
            // Audio packets are marked as key too, so a search that forgot to check the track
            // would start a cut at 1 or 3 s, where there is no key frame of video.
            a.clave = 1;
            r.push_back(a);
        }
    }
    return r;
}

std::int64_t tiempo_de(const std::vector<al::Muestra>& m, std::size_t i) { return m[i].tiempo - B; }

TEST(CorteExportado, el_corte_empieza_en_una_clave_y_acaba_antes_del_final_pedido) {
    const auto m = clip_30fps();
    struct Caso {
        const char* nombre;
        double desde, hasta;
        std::int64_t primera, ultima;  // times of the first and last video taken, from B
    };
    // The start moves back to a key frame and the end is exclusive. For 3.1 to 3.5 the cut begins
    // at 2 s; frame 105 lies exactly at 3.5 s and stays out, so the last one is frame 104, at 3 s
    // and 14/30.
    const Caso casos[] = {
        {"3.1 to 3.5 starts at the 2 s key frame", 3.1, 3.5, 2 * S, 3 * S + 14 * S / 30},
        {"2.0 on a key frame", 2.0, 2.5, 2 * S, 2 * S + 14 * S / 30},
        {"less than 1 ms before a key frame catches it", 1.99925, 2.5, 2 * S, 2 * S + 14 * S / 30},
        {"2 ms before does not", 1.998, 2.5, 0, 2 * S + 14 * S / 30},
        {"an end before the first frame takes everything", -3, -1, 0, 179 * S / 30},
        {"past the end", 4.5, 100, 4 * S, 179 * S / 30},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = ed::elegir_corte(m, c.desde, c.hasta);
        ASSERT_TRUE(r.ok()) << r.mensaje();
        ASSERT_FALSE(r->video.empty());
        EXPECT_EQ(tiempo_de(m, r->video.front()), c.primera);
        EXPECT_EQ(tiempo_de(m, r->video.back()), c.ultima);
        EXPECT_EQ(r->base, B);
        // inicio is the absolute time of the key frame chosen, not the start that was asked for.
        EXPECT_EQ(r->inicio - B, c.primera);
        // The indices point into the mixed list, where audio sits between the video frames.
        for (std::size_t i : r->video) EXPECT_EQ(m[i].pista, 0);
    }
    // A key frame up to 1 ms after the requested start still starts the cut.
    for (auto [despues, dentro] : {std::pair{std::int64_t{10'000}, true}, {std::int64_t{10'001}, false}}) {
        // 10,000 units are 1 ms and still count; with 10,001 the key frame is too late and the cut
        // falls back to the previous one, at B.
        auto otra = m;
        for (auto& x : otra)
            if (x.pista == 0 && x.tiempo == B + 2 * S) x.tiempo += despues;
        auto r = ed::elegir_corte(otra, 2.0, 3);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->inicio, dentro ? B + 2 * S + despues : B) << despues;
    }
}

TEST(CorteExportado, un_final_que_no_va_despues_del_principio_o_un_clip_sin_claves) {
    const auto m = clip_30fps();
    for (auto [desde, hasta] : {std::pair{5.0, 5.0}, {7.0, 3.0}}) {
        auto r = ed::elegir_corte(m, desde, hasta);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), "El final tiene que ir después del principio");
    }
    auto sin_claves = m;
    // The audio packets keep their key mark, so the error also shows that they cannot stand in for
    // a key frame of video.
    for (auto& x : sin_claves)
        if (x.pista == 0) x.clave = 0;
    auto r = ed::elegir_corte(sin_claves, 0, 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "el clip no tiene imágenes completas");
    // Huge times saturate instead of wrapping around.
    auto lejos = ed::elegir_corte(m, -1e300, 1e300);
    // 1e300 seconds does not fit in 64 bits, and converting such a double to an integer is
    // undefined in C++. The end must therefore stop at the maximum, also once the clip's base is
    // taken into account.
    ASSERT_TRUE(lejos.ok());
    EXPECT_EQ(lejos->inicio, B);
    EXPECT_EQ(lejos->fin, std::numeric_limits<std::int64_t>::max());
}

TEST(SonidoExportado, copiar_o_comprimir_de_nuevo) {
    struct Caso {
        const char* nombre;
        std::vector<ed::PistaElegida> pistas;
        bool juntar;
        std::size_t en_clip;
        bool copia;
        std::vector<std::string> nombres;
    };
    const std::vector<std::string> clip = {"Juego", "Micro", "PC"};
    // Copying needs each chosen track at a volume of about 1, with the tolerance ending between
    // 1.004 and 1.006, and no real mix: joining a single track is still a copy. An entry past
    // en_clip is dropped first, so its 0.2 does not force encoding.
    const Caso casos[] = {
        {"two tracks at 1", {{true, 1}, {true, 1}}, false, 3, true, {"Juego", "Micro"}},
        {"two tracks mixed", {{true, 1}, {true, 1}}, true, 3, false, {"Juego + Micro"}},
        {"one track mixed is copied under its own name", {{false, 1}, {true, 1}}, true, 3, true, {"Micro"}},
        {"1.004 copies", {{true, 1.004f}}, false, 3, true, {"Juego"}},
        {"1.006 encodes again", {{true, 1.006f}}, false, 3, false, {"Juego"}},
        {"an inactive track moves the others up", {{false, 1}, {true, 1}, {true, 1}}, false, 3, true, {"Micro", "PC"}},
        {"entries beyond the clip's tracks change nothing", {{true, 1}, {true, 1}, {true, 1}, {true, 0.2f}}, false, 3, true,
         {"Juego", "Micro", "PC"}},
        {"nothing chosen and mixed: one empty name", {{false, 1}}, true, 3, true, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto e = ed::pistas_elegidas(c.pistas, c.en_clip);
        EXPECT_EQ(ed::se_copia(e, c.juntar), c.copia);
        // Names are joined only when a mix really happens. A lone track that is copied despite
        // juntar keeps its own name, as in the "Micro" case.
        EXPECT_EQ(ed::nombres_de_salida(e, c.juntar && !c.copia, clip), c.nombres);
    }
    EXPECT_EQ(ed::nombres_de_salida({}, true, clip), std::vector<std::string>{""});
    // Volumes are clamped to 0..2.
    const auto e = ed::pistas_elegidas(std::vector<ed::PistaElegida>{{true, 3}, {true, -1}, {true, NAN}}, 3);
    // A volume of zero does not drop a track: the three entries stay, and NaN, which passes
    // through ordinary comparisons unnoticed, ends up as 0.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].ganancia, 2.0f);
    EXPECT_EQ(e[1].ganancia, 0.0f);
    EXPECT_EQ(e[2].ganancia, 0.0f);
    // indice is the track's position in the clip, needed later to read the right one.
    EXPECT_EQ(e[1].indice, 1u);
}

TEST(SonidoExportado, diez_segundos_en_once_bloques_con_el_silencio_del_final) {
    struct Bloque {
        std::size_t salida;
        std::size_t valores;
        std::int64_t tiempo;
    };
    std::vector<Bloque> bloques;
    std::vector<std::pair<std::size_t, std::uint64_t>> leidos;
    // Track 1 is left out on purpose: the reader must be asked for clip indices 0 and 2, not for
    // positions 0 and 1 in this list.
    const std::vector<ed::Elegida> dos = {{0, 1.0f}, {2, 0.5f}};
    const std::int64_t inicio = 3 * S;
    auto r = ed::mezclar_bloques(
        dos, true, 1000, 480'000, inicio,
        [&](std::size_t i, std::uint64_t a, std::uint64_t n) -> nucleo::Resultado<std::vector<std::int16_t>> {
            leidos.emplace_back(i, a);
            // Sound is interleaved stereo, so n frames are 2 * n values.
            return std::vector<std::int16_t>(2 * n, 1000);
        },
        [&](std::size_t k, std::span<const std::int16_t> v, std::int64_t t) -> nucleo::Resultado<void> {
            bloques.push_back({k, v.size(), t});
            return nucleo::hecho();
        });
    ASSERT_TRUE(r.ok());
    // 480,000 frames at 48 kHz make ten blocks of one second, and the eleventh is the silence
    // added at the end.
    ASSERT_EQ(bloques.size(), 11u);
    for (std::size_t b = 0; b < 10; ++b) {
        EXPECT_EQ(bloques[b].salida, 0u);
        EXPECT_EQ(bloques[b].valores, 96'000u);
        EXPECT_EQ(bloques[b].tiempo, inicio + static_cast<std::int64_t>(b) * S);
    }
    // 4,800 values are 2,400 frames, or 50 ms.
    EXPECT_EQ(bloques[10].valores, 4'800u);
    EXPECT_EQ(bloques[10].tiempo, inicio + 10 * S);
    // The silence after the cut is not read from the tracks.
    ASSERT_EQ(leidos.size(), 20u);
    EXPECT_EQ(leidos[0], (std::pair<std::size_t, std::uint64_t>{0, 1000}));
    EXPECT_EQ(leidos[1], (std::pair<std::size_t, std::uint64_t>{2, 1000}));
    // Within a block the tracks are read in turn, so the last entry is track 2 in the tenth block,
    // from frame 1,000 + 432,000.
    EXPECT_EQ(leidos[19], (std::pair<std::size_t, std::uint64_t>{2, 1000 + 9 * 48'000}));
}

TEST(SonidoExportado, la_mezcla_suma_con_ganancia_y_recorta_sin_dar_la_vuelta) {
    std::vector<std::vector<std::int16_t>> salidas(2);
    auto mezclar = [&](std::vector<ed::Elegida> elegidas, bool juntar, std::int16_t a, std::int16_t b) {
        for (auto& s : salidas) s.clear();
        auto r = ed::mezclar_bloques(
            elegidas, juntar, 0, 10, 0,
            [&](std::size_t i, std::uint64_t, std::uint64_t n) -> nucleo::Resultado<std::vector<std::int16_t>> {
                return std::vector<std::int16_t>(2 * n, i == 0 ? a : b);
            },
            [&](std::size_t k, std::span<const std::int16_t> v, std::int64_t) -> nucleo::Resultado<void> {
                // Keeps the first block of each output; the silent one that follows would
                // otherwise overwrite the values under test. This relies on the clearing at the
                // top of the lambda.
                if (salidas[k].empty()) salidas[k].assign(v.begin(), v.end());
                return nucleo::hecho();
            });
        ASSERT_TRUE(r.ok());
    };
    mezclar({{0, 1.0f}, {1, 1.0f}}, true, 30000, 30000);
    EXPECT_EQ(salidas[0][0], 32767);
    // The sum is clipped to -1 and then scaled by 32,767, hence -32,767 and not -32,768.
    mezclar({{0, 1.0f}, {1, 2.0f}}, true, -30000, -30000);
    EXPECT_EQ(salidas[0][0], -32767);
    mezclar({{0, 0.5f}, {1, 1.0f}}, true, 8192, 4096);
    EXPECT_EQ(salidas[0][0], 8191);  // (0.125 + 0.125) * 32767, truncated
    // Apart: each track its own output with its own gain.
    mezclar({{0, 0.5f}, {1, 2.0f}}, false, 16384, 4096);
    // Both come to a quarter of full scale: 16,384 / 32,768 * 0.5 and 4,096 / 32,768 * 2. Then
    // 0.25 * 32,767 = 8,191.75 is truncated.
    EXPECT_EQ(salidas[0][0], 8191);
    EXPECT_EQ(salidas[1][0], 8191);
    // A failed read ends the mixing with its sentence.
    auto r = ed::mezclar_bloques(
        std::vector<ed::Elegida>{{0, 1.0f}}, false, 0, 10, 0,
        [](std::size_t, std::uint64_t, std::uint64_t) -> nucleo::Resultado<std::vector<std::int16_t>> {
            return nucleo::fallo("No se pudo leer el sonido (x)");
        },
        [](std::size_t, std::span<const std::int16_t>, std::int64_t) -> nucleo::Resultado<void> { return nucleo::hecho(); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "No se pudo leer el sonido (x)");
}

// Real AAC packets of a tone, their times shifted from packet `desde` on by `retraso`.
ed::PistasSonido tono_con_retraso(int desde, std::int64_t retraso) {
    auto aac = ed::crear_codificador_aac();
    EXPECT_TRUE(aac.ok());
    auto tienda = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    std::vector<std::int16_t> tono(2 * 48'000);
    for (std::size_t i = 0; i < 48'000; ++i)
        tono[2 * i] = tono[2 * i + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 48'000));
    EXPECT_TRUE(ed::comprimir_bloque(**aac, tono, 0, *tienda, 1).ok());
    // The lock is held in g while the packets are taken out of the store.
    auto g = tienda->cerrojo.bloquear();
    ed::PistasSonido p;
    p.pistas.emplace_back(al::sacar_muestras(*g));
    // Each packet from desde on moves by the same amount, so the track has a single gap, right
    // before that packet, and stays regular after it.
    for (std::size_t k = static_cast<std::size_t>(desde); k < p.pistas[0].size(); ++k) p.pistas[0][k].tiempo += retraso;
    return p;
}

// The longest run of silent frames.
std::size_t hueco_mayor(const std::vector<std::int16_t>& v, std::size_t desde, std::size_t hasta) {
    std::size_t mayor = 0, racha = 0;
    for (std::size_t i = desde; i < hasta; ++i) {
        // A frame is silent when both channels are exactly zero. A tone touches zero at its
        // crossings, which is why callers allow short runs instead of demanding none.
        racha = v[2 * i] == 0 && v[2 * i + 1] == 0 ? racha + 1 : 0;
        mayor = std::max(mayor, racha);
    }
    return mayor;
}

TEST(SonidoExportado, un_trozo_5_ms_tarde_sigue_al_anterior_y_uno_20_ms_tarde_deja_silencio) {
    auto a_tiempo = tono_con_retraso(20, 0);
    auto cinco = tono_con_retraso(20, 50'000);
    auto veinte = tono_con_retraso(20, 200'000);
    // Makes sure packet 20 exists and has sound after it. At 1,024 frames each, one second is
    // about 47 packets, and packet 20 begins near frame 20,480, well inside the range searched
    // below.
    ASSERT_GT(a_tiempo.pistas[0].size(), 30u);
    for (auto* p : {&a_tiempo, &cinco, &veinte}) {
        auto v = ed::leer_sonido(*p, 0, 0, 40'000);
        ASSERT_TRUE(v.ok()) << v.mensaje();
        const std::size_t hueco = hueco_mayor(*v, 5'000, 35'000);
        if (p == &veinte) {
            // 200,000 units are 20 ms, which is 960 frames at 48 kHz.
            EXPECT_NEAR(static_cast<double>(hueco), 960.0, 2.0);
        } else {
            // Had the 5 ms delay been honoured, it would show as 240 silent frames.
            EXPECT_LT(hueco, 8u);
        }
    }
}

// A track encoded again is decoded window after window; where two windows meet, the sound must
// go on as if it had been decoded in one go: no silence, no jump.
TEST(SonidoExportado, una_pista_larga_compuesta_de_nuevo_sigue_sin_saltos_entre_ventanas) {
    constexpr std::size_t kCuadros = 25 * 48'000;
    auto aac = ed::crear_codificador_aac();
    ASSERT_TRUE(aac.ok());
    auto tienda = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    std::vector<std::int16_t> tono(2 * kCuadros);
    for (std::size_t i = 0; i < kCuadros; ++i)
        tono[2 * i] = tono[2 * i + 1] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 48'000));
    ASSERT_TRUE(ed::comprimir_bloque(**aac, tono, 0, *tienda, 1).ok());
    ed::ClipAbierto clip;
    clip.nombres_audio = {"Juego"};
    clip.muestras = al::sacar_muestras(*tienda->cerrojo.bloquear());

    // Half volume rules out copying the packets, so the track has to be decoded, scaled and
    // encoded again.
    const std::vector<ed::PistaElegida> mitad = {{true, 0.5f}};
    auto r = ed::sonido_exportado(clip, mitad, false, false, 0, 24 * S);
    ASSERT_TRUE(r.ok()) << r.mensaje();
    ed::ClipAbierto exportado;
    exportado.nombres_audio = {"Juego"};
    exportado.muestras = r->muestras;
    // The exported packets are decoded in turn, so the checks below look at the sound a listener
    // would get.
    auto v = ed::leer_sonido(ed::sonido_de(exportado), 0, 0, 24 * 48'000);
    ASSERT_TRUE(v.ok()) << v.mensaje();

    // The first 0.1 s and the last second are skipped, so the edges of the encoded sound do not
    // count as gaps.
    EXPECT_LT(hueco_mayor(*v, 4'800, 23 * 48'000), 8u);
    // A 440 Hz tone at 4,000 moves by at most about 230 from one frame to the next.
    int salto = 0;
    std::size_t donde = 0;
    // Both channels were written with the same tone, so the left one is enough.
    for (std::size_t i = 4'800; i + 1 < 23 * 48'000; ++i)
        if (const int d = std::abs((*v)[2 * (i + 1)] - (*v)[2 * i]); d > salto) {
            salto = d;
            donde = i;
        }
    // The limit leaves room for what AAC alters in the waveform. A join half a cycle off at a peak
    // would jump by about 8,000.
    EXPECT_LT(salto, 400) << "at frame " << donde;
}

TEST(ArgumentoExportar, campos_exigidos_y_opcionales) {
    struct Caso {
        const char* texto;
        bool vale;
    };
    // Unknown keys are ignored and vertical may be absent, null or a number. A missing juntar or
    // volumen, or a string where a number belongs, refuses the whole argument.
    const Caso casos[] = {
        {R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[{"activa":true,"volumen":1}],"juntar":false})", true},
        {R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[],"juntar":true,"vertical":null,"otra":7})", true},
        {R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[],"juntar":true,"vertical":0.25})", true},
        {R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[]})", false},
        {R"({"ruta":"/a.mkv","desde":"1","hasta":2.5,"pistas":[],"juntar":true})", false},
        {R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[{"activa":true}],"juntar":true})", false},
        {R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[],"juntar":true,"vertical":"medio"})", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        auto j = nucleo::json::analizar(c.texto);
        // The text itself must parse, so that a refusal can only come from leer_exportar.
        ASSERT_TRUE(j.ok());
        auto e = ed::leer_exportar(*j);
        EXPECT_EQ(e.ok(), c.vale) << (e.ok() ? "" : e.mensaje());
    }
    auto e = ed::leer_exportar(*nucleo::json::analizar(
        R"({"ruta":"/a.mkv","desde":1,"hasta":2.5,"pistas":[{"activa":false,"volumen":1.5}],"juntar":true,"vertical":0.25})"));
    ASSERT_TRUE(e.ok());
    // 2.5, 1.5 and 0.25 are exact in binary, so plain equality is enough even though volumen is
    // compared as a float.
    EXPECT_EQ(e->hasta, 2.5);
    ASSERT_EQ(e->pistas.size(), 1u);
    EXPECT_FALSE(e->pistas[0].activa);
    EXPECT_EQ(e->pistas[0].volumen, 1.5f);
    EXPECT_EQ(e->vertical, 0.25);
}

}  // namespace
}  // namespace prueba_exportar
