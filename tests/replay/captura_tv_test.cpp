// The TV's live capture: the quality table, the bit rate's steps, the codec the viewers allow,
// the pause while nobody watches, the sound packets and the PC's speakers, with a capture
// instance that hands out the recorder's own H.264 on the fake clock; what it publishes is read
// back by ffprobe.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "muestras_falsas.hpp"
#include "nucleo/reloj.hpp"
#include "orden_salida.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "replay/captura_tv.hpp"
#include "replay/codificador.hpp"
#include "replay/config_video.hpp"
#include "replay/superficies.hpp"
#include "replay/tramos.hpp"
#include "tvvyr/web/servidor.hpp"

namespace prueba_captura_tv {
namespace {

using namespace std::chrono_literals;
using muestras_falsas::Bytes;
using muestras_falsas::kS;
namespace al = replay::almacen;
namespace tw = tvvyr::web;
using replay::codificador::Codec;

// ---- run parameters ---------------------------------------------------------------------------

TEST(CapturaTvParametros, la_tabla_de_calidades) {
    // Each row gives the quality text, the monitor's size and whether AV1 and HEVC may be used,
    // then the parameters expected. The H.264 rates agree with width × height × fps × 0.12 under a
    // lower bound that depends on the quality: 1920 × 1080 × 30 × 0.12 = 7,464,960 becomes
    // 10,000,000 for "media". With the same quality and monitor, HEVC takes 70 % of the H.264 rate
    // and AV1 60 %.
    const struct {
        const char* calidad;
        std::uint32_t mw, mh;
        bool av1, hevc;
        std::uint32_t ancho, alto, fps, bitrate;
        Codec codec;
    } casos[] = {
        {"muy_alta", 2560, 1440, false, false, 2560, 1440, 60, 30'000'000, Codec::H264},  // 26,542,080 raised
        {"muy_alta", 2560, 1440, false, true, 2560, 1440, 60, 21'000'000, Codec::Hevc},
        {"muy_alta", 2560, 1440, true, true, 2560, 1440, 60, 18'000'000, Codec::Av1},    // AV1 wins over HEVC
        {"muy_alta", 3840, 2160, false, false, 3840, 2160, 30, 30'000'000, Codec::H264},  // above 1440: 30 fps
        {"muy_alta", 4096, 2160, false, false, 4096, 2160, 30, 31'850'496, Codec::H264},  // inside the bounds
        {"media", 2560, 1440, false, false, 1920, 1080, 30, 10'000'000, Codec::H264},
        {"MEDIA", 2560, 1440, false, false, 1920, 1080, 30, 10'000'000, Codec::H264},
        {"", 2560, 1440, false, false, 1920, 1080, 30, 10'000'000, Codec::H264},
        {"baja", 1920, 1080, false, false, 1280, 720, 30, 5'000'000, Codec::H264},
        {"alta", 1920, 1080, false, false, 1920, 1080, 60, 20'000'000, Codec::H264},
        {"alta", 1920, 1080, false, true, 1920, 1080, 60, 14'000'000, Codec::Hevc},
        {"media", 0, 0, false, false, 1920, 1080, 30, 10'000'000, Codec::H264},  // no monitor size: 1920 × 1080
    };
    for (const auto& c : casos) {
        // The checks share one loop, so the trace is what tells which row failed.
        SCOPED_TRACE(std::string(c.calidad) + " " + std::to_string(c.mw) + "x" + std::to_string(c.mh));
        const auto p = tw::parametros_tv(c.calidad, "tv", c.mw, c.mh, c.av1, c.hevc);
        EXPECT_EQ(p.ancho, c.ancho);
        EXPECT_EQ(p.alto, c.alto);
        EXPECT_EQ(p.fps, c.fps);
        EXPECT_EQ(p.bitrate, c.bitrate);
        EXPECT_EQ(p.codec, c.codec);
        // A frame's duration is in units of 100 ns and rounds down: 333,333 at 30 fps, 166,666 at
        // 60.
        EXPECT_EQ(p.duracion, 10'000'000 / c.fps);
    }
}

TEST(CapturaTvParametros, los_modos_de_sonido) {
    // The three flags are, in order, whether sound goes to the viewers, whether it is the whole
    // PC's sound, and whether the PC's own speakers are muted. Unknown or empty text behaves like
    // "tv", so a misspelt mode never mutes the PC.
    const struct {
        const char* sonido;
        bool enviado, todo, silenciar;
    } casos[] = {
        {"pc", false, true, false},
        {"juego", true, false, false},
        {"solo_tv", true, true, true},
        {"tv", true, true, false},
        {"SOLO_TV", true, true, false},  // exact texts only
        {"", true, true, false},
    };
    for (const auto& c : casos) {
        const auto p = tw::parametros_tv("media", c.sonido, 1920, 1080, false, false);
        EXPECT_EQ(p.sonido, c.enviado) << c.sonido;
        EXPECT_EQ(p.todo_el_pc, c.todo) << c.sonido;
        EXPECT_EQ(p.silenciar, c.silenciar) << c.sonido;
    }
}

// ---- bit rate ----------------------------------------------------------------------------------

// The bit rate after each of `segundos` seconds, noting only the changes: (second, new rate).
std::vector<std::pair<int, std::uint32_t>> cambios(tw::Adaptacion& a, int segundos, std::uint32_t tarde, std::uint32_t tardes) {
    std::vector<std::pair<int, std::uint32_t>> r;
    // Seconds count from 1, so a change made by the very first call is noted as second 1.
    for (int s = 1; s <= segundos; ++s)
        if (auto n = tw::paso_bitrate(a, tarde, tardes)) r.emplace_back(s, *n);
    return r;
}

TEST(CapturaTvBitrate, sube_un_diez_por_ciento_tras_veinte_segundos_buenos_y_luego_cada_diez) {
    // The argument is both the starting rate and the ceiling. The next line lowers the current
    // rate to 75 % of it to leave room to climb.
    auto a = tw::crear_adaptacion(10'000'000);
    a.actual = 7'500'000;
    // Each step multiplies by 1.1: 7,500,000 → 8,250,000 → 9,075,000 → 9,982,500. The next would
    // be 10,980,750 and is cut to the ceiling of 10,000,000.
    const std::vector<std::pair<int, std::uint32_t>> esperado = {
        {20, 8'250'000}, {30, 9'075'000}, {40, 9'982'500}, {50, 10'000'000}};
    // The run goes on to second 80, thirty seconds past the last step, to show that a rate already
    // at its ceiling reports no further change.
    EXPECT_EQ(cambios(a, 80, 500, 0), esperado);  // 500 ms late is still a good second
}

TEST(CapturaTvBitrate, los_segundos_malos_bajan_con_pausa_de_cinco_hasta_el_suelo) {
    auto a = tw::crear_adaptacion(10'000'000);
    // Each drop keeps 75 %: 10,000,000 → 7,500,000 → 5,625,000 → 4,218,750. The next would be
    // 3,164,062, so it stops at the floor of 4,000,000, and the remaining bad seconds up to 40
    // report nothing.
    const std::vector<std::pair<int, std::uint32_t>> esperado = {
        {1, 7'500'000}, {6, 5'625'000}, {11, 4'218'750}, {16, 4'000'000}};
    EXPECT_EQ(cambios(a, 40, 0, 3), esperado);
    // A lateness beyond 500 ms without late requests is bad too, and a bad second starts the
    // count of good ones again.
    auto b = tw::crear_adaptacion(10'000'000);
    // 501 ms is the first lateness that counts as bad; the climbing test above passes 500 and
    // still gets its raises.
    EXPECT_EQ(tw::paso_bitrate(b, 501, 0), 7'500'000u);
    // Nineteen good seconds are one short of the twenty that would raise the rate, so each call
    // must return nothing.
    for (int i = 0; i < 19; ++i) EXPECT_FALSE(tw::paso_bitrate(b, 0, 0));
    EXPECT_EQ(tw::paso_bitrate(b, 0, 1), 5'625'000u);  // the cool-down is long over
    EXPECT_EQ(b.buenos, 0u);
}

// ---- sound packets -----------------------------------------------------------------------------

std::uint64_t u32_le(const Bytes& b, std::size_t i) {
    // The result is 64 bits wide so that a caller can shift it left by 32 to rebuild a 64-bit
    // position; in 32 bits that shift would be undefined. The caller must make sure that i + 3 is
    // inside the buffer.
    return std::uint64_t(b[i]) | std::uint64_t(b[i + 1]) << 8 | std::uint64_t(b[i + 2]) << 16 | std::uint64_t(b[i + 3]) << 24;
}

TEST(CapturaTvSonido, el_silencio_de_los_bordes_se_corta) {
    replay::audio::BloquePcm b;
    b.inicio = 48'000;
    // Samples are interleaved, left then right, so 600 frames take 1,200 values.
    b.muestras.assign(2 * 600, 0);
    // Frames 100 to 579 carry sound, 480 in total, with 100 silent frames before them and 20
    // after.
    for (std::size_t f = 100; f < 580; ++f) {
        b.muestras[2 * f] = static_cast<std::int16_t>(f == 100 ? 0 : -2);  // the first sounding frame: right only
        b.muestras[2 * f + 1] = static_cast<std::int16_t>(f);
    }
    // One nonzero channel is enough for a frame to count as sound: frame 100 has a silent left
    // side and must still be the first one kept.
    const auto p = tw::paquete_sonido(b);
    ASSERT_TRUE(p);
    // Twelve header bytes come first (a 32-bit frame count and a 64-bit start position), then four
    // bytes per frame: two channels of 16 bits.
    ASSERT_EQ(p->size(), 12u + 480u * 4u);
    EXPECT_EQ(u32_le(*p, 0), 480u);
    // The position moves forward with the cut: 48,000 + 100 frames of removed silence = 48,100.
    // The shift binds tighter than the bitwise or, so just the high half is moved up.
    EXPECT_EQ(u32_le(*p, 4) | u32_le(*p, 8) << 32, 48'100u);
    EXPECT_EQ((*p)[12], 0);    // left of frame 100
    EXPECT_EQ((*p)[14], 100);  // right of frame 100, little-endian
    // Byte 16 is the left sample of frame 101. As 16 bits, -2 is 0xFFFE, and the low byte goes
    // first.
    EXPECT_EQ((*p)[16], 0xFE);  // -2
    EXPECT_EQ((*p)[17], 0xFF);

    replay::audio::BloquePcm mudo{5'000, std::vector<std::int16_t>(960, 0)};
    // A block with no sound in it gives no packet at all instead of one with zero frames; the
    // empty block on the next line does the same.
    EXPECT_FALSE(tw::paquete_sonido(mudo));
    EXPECT_FALSE(tw::paquete_sonido({}));
    // A position before the stream's start counts from 0; a position past 32 bits keeps its high half.
    replay::audio::BloquePcm antes{-300, {0, 0, 7, 7}};
    // The start is raised to 0 before the silent frame is counted, which gives 0 + 1 = 1. Cutting
    // first would give -299 and end at 0.
    EXPECT_EQ(u32_le(*tw::paquete_sonido(antes), 4), 1u);
    // The start is 3 × 2^32 + 5, so the low half must read 5 and the high half 3.
    replay::audio::BloquePcm lejos{(std::int64_t(3) << 32) + 5, {1, 1}};
    const auto l = *tw::paquete_sonido(lejos);
    EXPECT_EQ(u32_le(l, 4), 5u);
    EXPECT_EQ(u32_le(l, 8), 3u);
}

// ---- timeline and encoder data -------------------------------------------------------------------

al::Muestra muestra(std::uint8_t pista, std::int64_t t, bool clave = false) {
    al::Muestra m;
    m.pista = pista;
    m.tiempo = t;
    // Track 0 is the video, with frames a thirtieth of a second long; any other track gets sound
    // of 20 ms, which is 200,000 units of 100 ns.
    m.duracion = pista ? 200'000 : kS / 30;
    m.clave = clave ? 1 : 0;
    return m;
}

TEST(CapturaTvTramos, espera_la_clave_y_tras_una_pausa_quita_su_hueco) {
    // One sound track, so `ultimos` has a slot for track 1 alone, at index 0.
    auto t = replay::crear_tramos(1);
    // The two non-key frames and the sound at 300 come before the first key frame, so no window is
    // open for them and they are dropped.
    replay::tramos::anadir(t, {muestra(0, 100), muestra(0, 200), muestra(1, 300), muestra(0, 1'000'000, true),
                               muestra(1, 1'100'000)});
    ASSERT_EQ(t.ventanas.size(), 1u);
    EXPECT_EQ(t.ventanas[0].inicio, 1'000'000);
    // The first window needs no shift: its samples keep the times they came with.
    EXPECT_EQ(t.ventanas[0].desfase, 0);
    ASSERT_EQ(t.muestras.size(), 2u);
    EXPECT_EQ(t.muestras[0].tiempo, 1'000'000);
    EXPECT_EQ(t.ultimos[0], 1'100'000);
    // The end is the furthest one reached by any sample: the frame ends at 1,333,333, later than
    // the sound's 1,100,000 + 200,000 = 1,300,000.
    EXPECT_EQ(t.fin_max, 1'000'000 + kS / 30);

    // The owner's pause: the window closes at 5 s and video waits for a key frame.
    t.ventanas.back().fin = 5'000'000;
    t.esperar_clave = true;
    // The list is emptied by the test itself, so that the next checks see just what the second
    // call adds.
    t.muestras.clear();
    // The key frame at 8,000,000 opens the second window. What comes before it falls in the gap
    // and is lost, and what comes after is moved back by the gap's length.
    replay::tramos::anadir(t, {muestra(1, 6'000'000), muestra(0, 7'000'000), muestra(0, 8'000'000, true),
                               muestra(1, 8'100'000), muestra(5, 8'200'000)});
    ASSERT_EQ(t.ventanas.size(), 2u);
    // The shift is the new window's start minus the old one's end: 8,000,000 - 5,000,000 =
    // 3,000,000. The sound at 8,100,000 therefore lands at 5,100,000 and the timeline has no hole.
    EXPECT_EQ(t.ventanas[1].desfase, 3'000'000);
    ASSERT_EQ(t.muestras.size(), 3u);  // the sound between the windows and the non-key frame are gone
    EXPECT_EQ(t.muestras[0].tiempo, 5'000'000);
    EXPECT_EQ(t.muestras[1].tiempo, 5'100'000);
    EXPECT_EQ(t.muestras[2].pista, 5);  // a track without a slot is kept, unnoted
    EXPECT_EQ(t.ultimos[0], 5'100'000);
    // Paused: video goes; sound inside the open window stays.
    t.pausado = true;
    t.muestras.clear();
    // Even a key frame is refused while paused, so a pause can't be ended by the encoder happening
    // to make one.
    replay::tramos::anadir(t, {muestra(0, 9'000'000, true), muestra(1, 9'000'000)});
    ASSERT_EQ(t.muestras.size(), 1u);
    EXPECT_EQ(t.muestras[0].pista, 1);
}

TEST(CapturaTvTramos, las_pistas_con_formato_acaban_en_la_primera_sin_el) {
    using F = std::vector<std::optional<std::vector<std::uint8_t>>>;
    const std::vector<std::string> dos = {"Juego", "Micro"};
    // The result is a leading run of the names: the first track without a format ends the list,
    // and formats beyond the last name are ignored.
    EXPECT_EQ(replay::pistas_con_formato(dos, F{Bytes{1}, std::nullopt}), std::vector<std::string>{"Juego"});
    // The second track has its format, but the first has not, so nothing is returned.
    EXPECT_EQ(replay::pistas_con_formato(dos, F{std::nullopt, Bytes{1}}), std::vector<std::string>{});
    EXPECT_EQ(replay::pistas_con_formato(dos, F{Bytes{1}, Bytes{2}, Bytes{3}}), dos);
    EXPECT_EQ(replay::pistas_con_formato({"Juego"}, F{Bytes{1}, Bytes{2}}), std::vector<std::string>{"Juego"});
}

TEST(CapturaTvWifi, la_banda_de_2_4_ghz) {
    // Both ends of the band, 2412 and 2484 MHz, are inside it. The first element spells out
    // std::pair because the list's type is deduced from it alone.
    for (auto [mhz, si] : {std::pair{2411u, false}, {2412u, true}, {2437u, true}, {2484u, true}, {2485u, false}, {5180u, false}, {0u, false}})
        EXPECT_EQ(tw::frecuencia_24_ghz(mhz), si) << mhz;
}

// The second is the primary one.
std::vector<plataforma::Monitor> dos_monitores() {
    using plataforma::prueba::MonitoresFalsos;
    // The monitor that isn't primary goes first in the list and to the left of the origin, so code
    // that took the first entry, or refused negative coordinates, would fail the tests.
    auto a = MonitoresFalsos::monitor(-1920, 0, 1920, 1080);
    a.dispositivo = "DP-1";
    auto b = MonitoresFalsos::monitor(0, 0, 2560, 1440, 1.0, 0, true);
    b.dispositivo = "DP-2";
    return {a, b};
}

TEST(CapturaTvMonitor, el_monitor_elegido) {
    auto m = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    // The fake is installed for the whole process, so it has to be taken out again at the end of
    // the test.
    plataforma::fijar_monitores(m);
    EXPECT_FALSE(tw::monitor_elegido(""));  // no monitor at all
    m->fijar(dos_monitores());
    const plataforma::Rectangulo izq{-1920, 0, 1920, 1080}, principal{0, 0, 2560, 1440};
    // Names must match exactly. Empty text, "juego", a name in another case and a monitor that
    // isn't there fall back to the primary one.
    for (auto [opcion, r] : {std::pair{"", principal}, {"juego", principal}, {"DP-1", izq}, {"DP-2", principal},
                             {"dp-1", principal}, {"DP-9", principal}})
        EXPECT_EQ(tw::monitor_elegido(opcion), r) << opcion;
    plataforma::fijar_monitores(nullptr);
}

// ---- the thread, with a capture instance on the fake clock ------------------------------------------

// Thirty frames of the recorder's own H.264, 160 × 96, a key frame every 15.
struct Clip {
    // Samples as the recorder's store gives them back, in encoded form; `descripcion` is what the
    // encoder published about its stream.
    std::vector<al::Muestra> muestras;
    Bytes descripcion;
};

const Clip& clip() {
    // The clip is encoded once per process and then only read. The fixture's SetUp asks for it
    // before any capture thread starts, so the encoding never happens inside a run.
    static const Clip c = [] {
        namespace co = replay::codificador;
        namespace ed = replay::editor;
        Clip r;
        co::AjustesCodificador a;
        // Encoding on the CPU lets the tests run on a machine without a suitable graphics card.
        a.dispositivo = {co::Dispositivo::Tipo::Cpu, 0};
        a.ancho = 160;
        a.alto = 96;
        a.fps = 30;
        a.bitrate = 300'000;
        a.baja_latencia = true;
        auto enc = co::crear_codificador(a);
        // Any failure returns a clip without samples, which SetUp turns into a failed test.
        if (!enc) return r;
        auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
        co::CeldaCompartida celda;
        // NV12 layout: a full-size brightness plane and a half-height plane of interleaved colour,
        // where 128 means grey.
        Bytes y(160 * 96), uv(160 * 48, 128);
        for (int i = 0; i < 30; ++i) {
            // The brightness climbs from 16 to 16 + 6 × 29 = 190, so each picture differs from the
            // one before and the value never overflows its byte.
            std::fill(y.begin(), y.end(), static_cast<std::uint8_t>(16 + 6 * i));
            co::CuadroNv12 f{i * kS / 30, kS / 30, y.data(), 160, uv.data(), 160, i % 15 == 0};
            if (!ed::procesar_muestra(*enc, f, *almacen, celda)) return r;
        }
        (void)ed::vaciar_codificador(*enc, *almacen, celda);
        ed::cerrar_codificador(*enc);
        // Read after the encoder has been drained and closed, so frames it was still holding are
        // in the store too.
        r.muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
        if (celda.bloquear()->descripcion) r.descripcion = *celda.bloquear()->descripcion;
        return r;
    }();
    return c;
}

// What the test wants of the runs, and what they did.
struct Guion {
    // Guards what the capture thread and the test both touch while a run is on. `cada_pasada` and
    // `cero` are read without it, so they may be set only while no run is on.
    std::mutex m;
    std::vector<tw::PedidoInstancia> pedidos;
    std::vector<bool> en_espera_al_arrancar;
    std::vector<std::uint32_t> numeros;
    std::vector<std::chrono::milliseconds> paradas;  // fake time of each instance's end
    // When set, the start fails before the request is noted, so `pedidos` holds successful starts
    // only.
    std::optional<std::string> fallo_arranque;
    std::optional<std::string> error;
    std::vector<replay::audio::BloquePcm> sonido;
    std::vector<bool> silenciar;  // every call, in order
    std::vector<bool> marcas;
    // The pretend speakers' mute state. Muting swaps the value and returns the old one, as the
    // capture needs to know whether the PC was already silent.
    std::optional<bool> salida_silenciada = false;  // nothing: the PC has no output
    // Called at every pass of a run, in the capture thread, with the fake time since the start.
    std::function<void(tw::Compartido&, std::size_t run, std::chrono::milliseconds)> cada_pasada;
    // Zero of the times the tests look at. It isn't moved between the instances of one run, so
    // times keep growing across restarts; a test that starts a second capture sets it again.
    nucleo::reloj::Mono::time_point cero;
    std::chrono::milliseconds ahora() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono() - cero);
    }
};

// A capture instance driven by the script in `Guion`. It lives for one run: the constructor notes
// the start, each `tomar` hands out the frames due by now, and the destructor writes down when the
// run ended.
class Falsa final : public tw::InstanciaTv {
public:
    Falsa(Guion& g, tw::Compartido& c, std::size_t run) : g_(g), c_(c), run_(run), inicio_(nucleo::reloj::monotono()) {}
    ~Falsa() override {
        // The lock isn't recursive, so an instance must not be destroyed by code that already
        // holds it.
        std::lock_guard l(g_.m);
        g_.paradas.push_back(g_.ahora());
    }
    std::optional<nucleo::Fallo> error() override {
        std::lock_guard l(g_.m);
        if (!g_.error) return std::nullopt;
        return nucleo::fallo(*g_.error);
    }
    std::vector<al::Muestra> tomar() override {
        // Called before anything is produced and without the lock, because some scripts take the
        // lock themselves and would otherwise deadlock.
        if (g_.cada_pasada) g_.cada_pasada(c_, run_, g_.ahora());
        std::vector<al::Muestra> r;
        const auto pasado = nucleo::reloj::monotono() - inicio_;
        // Microseconds × 10 gives units of 100 ns. After one second that is 10,000,000, and with
        // frames of 333,333 exactly 30 have become due.
        const std::int64_t ticks = std::chrono::duration_cast<std::chrono::microseconds>(pasado).count() * 10;
        const auto& cl = clip().muestras;
        // A frame is there one frame's time after the moment it shows.
        while (std::int64_t(siguiente_ + 1) * (kS / 30) <= ticks) {
            // The clip repeats when it runs out: frame 30 is clip frame 0 again, a key frame, so
            // key frames keep coming every 15. An empty clip would divide by zero here, hence the
            // check in SetUp.
            al::Muestra m = cl[siguiente_ % cl.size()];
            // The clip's own time would jump back at each repeat, so the time is worked out from
            // the running index.
            m.tiempo = std::int64_t(siguiente_) * (kS / 30);
            r.push_back(m);
            ++siguiente_;
        }
        return r;
    }
    replay::DatosCodificador datos() override { return {clip().descripcion, {}}; }
    std::string nombre_codificador() override { return "libx264"; }
    bool con_sonido_crudo() override { return true; }
    std::vector<replay::audio::BloquePcm> sonido_crudo() override {
        std::lock_guard l(g_.m);
        // Moving the blocks out leaves the list empty, so each one is delivered a single time.
        return std::exchange(g_.sonido, {});
    }

private:
    Guion& g_;
    tw::Compartido& c_;
    std::size_t run_;
    nucleo::reloj::Mono::time_point inicio_;
    // Number of the next frame to give. It keeps counting past the clip's length and starts again
    // at 0 with a new instance.
    std::size_t siguiente_ = 0;
};

// Runs the real capture loop in its own thread with the machine replaced by fakes. The thread
// holds pointers to members of the fixture, so it has to be joined before they go away or are
// replaced.
class CapturaTvHilo : public ::testing::Test {
protected:
    nucleo::reloj::RelojFalso reloj;
    tw::Estado estado;
    std::shared_ptr<tw::Compartido> c = std::make_shared<tw::Compartido>();
    Guion g;
    std::atomic<std::uint32_t> bitrate_nuevo{0};
    std::atomic<bool> pedir_clave{false};
    std::atomic<std::uint8_t> gop_corto{0};
    // AV1 first, then HEVC. It is read through a callback while a capture runs, so tests change it
    // only before starting one.
    tw::CodecEspectadores grafica{true, true};  // what the machine's graphics card encodes
    std::thread hilo;
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();

    void SetUp() override {
        // Error messages are compared word for word in Spanish, so the language can't depend on
        // the machine.
        idioma::poner_idioma("es");
        monitores->fijar(dos_monitores());
        plataforma::fijar_monitores(monitores);
        ASSERT_FALSE(clip().muestras.empty());
        c->estado = &estado;
        c->numero = tw::nuevo_numero(estado);
        g.cero = nucleo::reloj::monotono();
    }
    void TearDown() override {
        // Runs even when an assertion has ended the test early; without the join, destroying a
        // running std::thread would end the whole process.
        parar();
        plataforma::fijar_monitores(nullptr);
    }

    // Starts one capture with the given settings. The previous thread must have been joined
    // already, as assigning over a joinable std::thread terminates the program.
    void empezar(std::string calidad = "media", std::string sonido = "tv", std::string monitor = "") {
        tw::ArgumentosCaptura a;
        a.monitor = std::move(monitor);
        a.calidad = std::move(calidad);
        a.sonido = std::move(sonido);
        a.compartido = c;
        a.arrancar = [this](const tw::PedidoInstancia& p) -> nucleo::Resultado<std::unique_ptr<tw::InstanciaTv>> {
            std::lock_guard l(g.m);
            if (g.fallo_arranque) return nucleo::fallo(*g.fallo_arranque);
            g.pedidos.push_back(p);
            g.en_espera_al_arrancar.push_back(c->en_espera.load());
            g.numeros.push_back(c->numero.load());
            // The run's number is the index of the request just added, so the first instance is
            // run 0.
            return std::unique_ptr<tw::InstanciaTv>(std::make_unique<Falsa>(g, *c, g.pedidos.size() - 1));
        };
        a.salida.silenciar = [this](bool s) -> nucleo::Resultado<bool> {
            std::lock_guard l(g.m);
            g.silenciar.push_back(s);
            // The call is noted before this check, so a failed attempt to mute still appears in
            // `silenciar`.
            if (!g.salida_silenciada) return nucleo::fallo("El PC no tiene ninguna salida de sonido.");
            return std::exchange(*g.salida_silenciada, s);
        };
        a.salida.marca = [this](bool s) {
            std::lock_guard l(g.m);
            g.marcas.push_back(s);
        };
        a.bitrate_nuevo = &bitrate_nuevo;
        a.pedir_clave = &pedir_clave;
        a.gop_corto = &gop_corto;
        a.wifi_24 = [] { return true; };
        a.codecs_de_la_grafica = [this] { return grafica; };
        hilo = std::thread([a = std::move(a)]() mutable { tw::captura(std::move(a)); });
    }
    void parar() {
        c->parar = true;
        if (hilo.joinable()) hilo.join();
    }
    // Joins without asking the capture to stop. The script must end the run itself, through
    // `parar` or an error, or this waits for ever.
    void esperar_fin() {
        if (hilo.joinable()) hilo.join();
    }
    std::size_t piezas(int tipo) {
        std::lock_guard l(c->emision.cerrojo);
        return c->emision.colas[static_cast<std::size_t>(tipo)].trozos.size();
    }
    bool acabada() {
        // Takes the broadcast's lock, so a test must not call it while holding that lock.
        std::lock_guard l(c->emision.cerrojo);
        return c->emision.acabada;
    }
};

// A viewer watching all along, stopping the run at `fin`.
auto mirando_hasta(std::chrono::milliseconds fin) {
    return [fin](tw::Compartido& c, std::size_t, std::chrono::milliseconds t) {
        // Marked at each pass, so the viewer is always recent and the run neither pauses nor skips
        // its bit rate checks.
        tw::marcar_espectador(c, "192.168.1.30");
        if (t >= fin) c.parar = true;
    };
}

TEST_F(CapturaTvHilo, publica_los_inicios_y_los_trozos_que_ffprobe_lee) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing";
    g.cada_pasada = mirando_hasta(2'000ms);
    {
        std::lock_guard l(g.m);
        g.sonido.push_back({48'000, std::vector<std::int16_t>(960, 0)});  // silence: nothing
        // Three frames from 48,480 with sound in the middle one alone, so the packet should hold
        // one frame, at 48,481.
        g.sonido.push_back({48'480, {0, 0, 5, -5, 0, 0}});
    }
    empezar();
    esperar_fin();
    ASSERT_EQ(g.pedidos.size(), 1u);
    // The request follows the quality table although the instance hands out 160 × 96 pictures.
    EXPECT_EQ(g.pedidos[0].p.ancho, 1920u);
    EXPECT_EQ(g.pedidos[0].p.alto, 1080u);
    EXPECT_EQ(g.pedidos[0].monitor, (plataforma::Rectangulo{0, 0, 2560, 1440}));
    EXPECT_FALSE(g.pedidos[0].p.seguir);
    EXPECT_EQ(g.pedidos[0].p.codec, Codec::H264);
    EXPECT_EQ(bitrate_nuevo.load(), 10'000'000u);
    EXPECT_EQ(c->bitrate.load(), 10'000'000u);
    EXPECT_FALSE(c->justa.load());
    EXPECT_TRUE(c->wifi_24.load());
    EXPECT_TRUE(acabada());

    apoyo::CarpetaTemporal tmp;
    std::size_t claves = 0, av = 0, imagen = 0;
    {
        std::lock_guard l(c->emision.cerrojo);
        auto& e = c->emision;
        ASSERT_TRUE(e.inicio && e.inicio_imagen);
        EXPECT_TRUE(e.codecs.starts_with("avc1.")) << e.codecs;
        EXPECT_EQ(e.codecs, e.codecs_imagen);  // no sound track had its format yet
        EXPECT_EQ(e.codificador, "libx264");
        EXPECT_EQ(e.alto, 96u);  // the track's own size, as the encoder made it
        EXPECT_TRUE(e.pcm);
        EXPECT_DOUBLE_EQ(e.dur, 333'333 / 1e7);
        // Three frame durations, about a tenth of a second at 30 fps.
        EXPECT_DOUBLE_EQ(e.extra, 3 * 333'333 / 1e7);
        EXPECT_FALSE(e.error);
        // Sixty frames in two seconds: one picture-only piece each; the A/V stream holds each
        // frame back until the next gives its duration.
        imagen = e.colas[tw::kSoloVideo].trozos.size();
        av = e.colas[tw::kFragmentos].trozos.size();
        // One frame of margin on each side, as the last pass may fall just before or after the
        // two-second mark.
        EXPECT_GE(imagen, 59u);
        EXPECT_LE(imagen, 61u);
        EXPECT_EQ(av, imagen - 1);
        for (const auto& t : e.colas[tw::kFragmentos].trozos) claves += t.bandera;
        EXPECT_EQ(claves, e.claves);
        EXPECT_EQ(e.colas[tw::kSoloVideo].trozos.front().bandera, 1);
        ASSERT_EQ(e.colas[tw::kSonido].trozos.size(), 1u);
        const Bytes& s = *e.colas[tw::kSonido].trozos.front().bytes;
        // 48,481 is 0xBD61, stored low byte first. The last four bytes are the samples 5 and -5,
        // the latter 0xFFFB.
        EXPECT_EQ(s, (Bytes{1, 0, 0, 0, 0x61, 0xBD, 0, 0, 0, 0, 0, 0, 5, 0, 0xFB, 0xFF}));  // 1 frame at 48,481
        for (auto [nombre, inicio, tipo] : {std::tuple{"av.mp4", e.inicio, tw::kFragmentos},
                                            std::tuple{"imagen.mp4", e.inicio_imagen, tw::kSoloVideo}}) {
            // The start block followed by the pieces in order makes a complete file, just as a
            // player would receive them.
            std::ofstream f(tmp / nombre, std::ios::binary);
            f.write(reinterpret_cast<const char*>(inicio->data()), static_cast<std::streamsize>(inicio->size()));
            for (const auto& t : e.colas[static_cast<std::size_t>(tipo)].trozos)
                f.write(reinterpret_cast<const char*>(t.bytes->data()), static_cast<std::streamsize>(t.bytes->size()));
        }
    }
    EXPECT_EQ(claves, 4u);  // frames 0, 15, 30 and 45 (the key frame at 60 is held back)
    const auto leer = [&](const char* nombre) {
        // Counting makes ffprobe decode the stream, so a piece that can't be decoded shows up as a
        // missing frame or as an error.
        return prueba_replay::salida_de("ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 " +
                                        (tmp / nombre).string());
    };
    EXPECT_EQ(leer("av.mp4"), "h264,160,96," + std::to_string(av) + "\n");
    EXPECT_EQ(leer("imagen.mp4"), "h264,160,96," + std::to_string(imagen) + "\n");
}

TEST_F(CapturaTvHilo, sin_nadie_mirando_se_pone_en_espera_a_los_30_s_y_vuelve_con_la_primera_visita) {
    empezar("baja", "tv", "DP-1");
    // No script is set, so nobody is ever marked as watching.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return c->en_espera.load(); }));
    {
        std::lock_guard l(g.m);
        // This relies on the instance being destroyed before the waiting flag goes up; in the
        // other order the list could still be empty here.
        ASSERT_EQ(g.paradas.size(), 1u);
        // The first check once the run is more than 30 s old: at 31 s.
        EXPECT_GT(g.paradas[0], 30'000ms);
        EXPECT_LE(g.paradas[0], 31'100ms);
    }
    {
        std::lock_guard l(c->emision.cerrojo);
        // Going to sleep empties the broadcast but doesn't finish it, since the same capture will
        // go on later.
        EXPECT_FALSE(c->emision.inicio);
        EXPECT_EQ(c->emision.colas[tw::kSoloVideo].trozos.size(), 0u);
        EXPECT_FALSE(c->emision.acabada);
    }
    const std::uint32_t antes = c->numero.load();
    // The visit alone has to wake the capture; nothing else in the test asks for a new run.
    tw::marcar_espectador(*c, "192.168.1.30");
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::lock_guard l(g.m);
        return g.pedidos.size() == 2;
    }));
    parar();
    EXPECT_FALSE(c->en_espera.load());
    // The flag is already down when the second instance starts, not lowered some time afterwards.
    EXPECT_EQ(g.en_espera_al_arrancar, (std::vector<bool>{false, false}));
    EXPECT_NE(g.numeros[1], antes);  // players notice a new stream
    EXPECT_EQ(g.pedidos[1].p.alto, 720u);
    EXPECT_EQ(g.pedidos[1].p.ancho, 1280u);
    EXPECT_EQ(g.pedidos[1].monitor, (plataforma::Rectangulo{-1920, 0, 1920, 1080}));
    EXPECT_TRUE(acabada());
}

TEST_F(CapturaTvHilo, el_codec_sigue_lo_que_pueden_todos_los_que_miran) {
    *c->soporta_av1.bloquear() = {{"192.168.1.30", true}};
    *c->soporta_hevc.bloquear() = {{"192.168.1.30", true}, {"192.168.1.31", true}};
    // Run 0 starts before anyone has been seen, so it uses H.264. The first TV can take AV1, which
    // gives run 1. There the second TV joins, and HEVC is what both can play, which gives run 2.
    g.cada_pasada = [](tw::Compartido& c, std::size_t run, std::chrono::milliseconds) {
        tw::marcar_espectador(c, "192.168.1.30");
        if (run >= 1) tw::marcar_espectador(c, "192.168.1.31");  // a second TV, not AV1-capable
        if (run >= 2) c.parar = true;
    };
    empezar("alta", "tv", "juego");
    esperar_fin();
    ASSERT_EQ(g.pedidos.size(), 3u);
    EXPECT_EQ(g.pedidos[0].p.codec, Codec::H264);
    EXPECT_TRUE(g.pedidos[0].p.seguir);
    EXPECT_EQ(g.pedidos[1].p.codec, Codec::Av1);
    // "alta" is 20,000,000 in H.264: 60 % of it for AV1, and 70 % for HEVC in the next run.
    EXPECT_EQ(g.pedidos[1].p.bitrate, 12'000'000u);
    EXPECT_EQ(g.pedidos[2].p.codec, Codec::Hevc);
    EXPECT_EQ(g.pedidos[2].p.bitrate, 14'000'000u);
    EXPECT_TRUE(c->hevc_activo.load());
    EXPECT_FALSE(c->av1_activo.load());
    // Each switch within the second that noticed it.
    EXPECT_LE(g.paradas[0], 1'100ms);
    EXPECT_LE(g.paradas[1] - g.paradas[0], 1'100ms);
    EXPECT_NE(g.numeros[0], g.numeros[1]);
    EXPECT_NE(g.numeros[1], g.numeros[2]);
}

TEST_F(CapturaTvHilo, sin_av1_en_la_grafica_un_tele_que_puede_lo_ve_en_hevc_y_sin_ninguno_en_h264) {
    *c->soporta_av1.bloquear() = {{"192.168.1.30", true}};
    *c->soporta_hevc.bloquear() = {{"192.168.1.30", true}};
    grafica = {false, true};
    g.cada_pasada = [](tw::Compartido& c, std::size_t run, std::chrono::milliseconds t) {
        tw::marcar_espectador(c, "192.168.1.30");
        // Time is the second way out, for a capture that never changes codec. The second half of
        // this test ends that way.
        if (run >= 1 || t >= 2'500ms) c.parar = true;
    };
    empezar();
    esperar_fin();
    ASSERT_EQ(g.pedidos.size(), 2u);
    EXPECT_EQ(g.pedidos[1].p.codec, Codec::Hevc);
    EXPECT_FALSE(c->av1_activo.load());

    // A machine that encodes neither with its card stays on H.264 for every TV.
    c = std::make_shared<tw::Compartido>();
    // A fresh shared state is needed because the first capture left its stop request and its
    // finished broadcast in the old one.
    c->estado = &estado;
    *c->soporta_av1.bloquear() = {{"192.168.1.30", true}};
    *c->soporta_hevc.bloquear() = {{"192.168.1.30", true}};
    grafica = {false, false};
    g.pedidos.clear();
    g.cero = nucleo::reloj::monotono();
    empezar();
    esperar_fin();
    // The run lasted 2.5 s, long enough for the codec check that made the switch in the first
    // half, and still nothing restarted.
    ASSERT_EQ(g.pedidos.size(), 1u);
    EXPECT_EQ(g.pedidos[0].p.codec, Codec::H264);
}

TEST_F(CapturaTvHilo, una_peticion_de_reinicio_vacia_y_arranca_otra_vez) {
    g.cada_pasada = [](tw::Compartido& c, std::size_t run, std::chrono::milliseconds t) {
        tw::marcar_espectador(c, "192.168.1.30");
        // The exchange lets the restart be asked for once, at the first pass from 500 ms on, and
        // leaves short key frame spacing switched on for the next run.
        if (run == 0 && t >= 500ms && !c.estado->claves_cortas.exchange(true)) c.reiniciar = true;
        if (run == 0 && t >= 500ms) c.estado->clave_pedida = true;
        if (run == 1) c.parar = true;
    };
    empezar();
    esperar_fin();
    ASSERT_EQ(g.pedidos.size(), 2u);
    // The request is used up by the restart; if it stayed set, the new run would be restarted as
    // well.
    EXPECT_FALSE(c->reiniciar.load());
    EXPECT_EQ(gop_corto.load(), 1);  // the new encoder makes a key frame every half second
    // The viewers' request for a key frame has been passed on to the encoder's flag, and the
    // original cleared so that it isn't served twice.
    EXPECT_TRUE(pedir_clave.load());
    EXPECT_FALSE(estado.clave_pedida.load());
}

TEST_F(CapturaTvHilo, segundos_tardios_bajan_el_bitrate_y_la_marcan_justa) {
    g.cada_pasada = [](tw::Compartido& c, std::size_t, std::chrono::milliseconds t) {
        tw::marcar_espectador(c, "192.168.1.30");
        // Set again at each pass, so the check finds late requests however often the counter is
        // emptied.
        c.tardes = 2;
        // Stopping at 1.5 s leaves room for one check, hence a single drop: 10,000,000 × 0.75 =
        // 7,500,000.
        if (t >= 1'500ms) c.parar = true;
    };
    empezar();
    esperar_fin();
    EXPECT_EQ(bitrate_nuevo.load(), 7'500'000u);
    EXPECT_EQ(c->bitrate.load(), 7'500'000u);
    EXPECT_TRUE(c->justa.load());
}

TEST_F(CapturaTvHilo, sin_espectador_reciente_el_bitrate_no_se_toca) {
    g.cada_pasada = [](tw::Compartido& c, std::size_t, std::chrono::milliseconds t) {
        c.tardes = 2;
        // Well short of the 30 s without viewers that would put the capture to sleep, so the run
        // stays awake throughout.
        if (t >= 2'500ms) c.parar = true;
    };
    empezar();
    esperar_fin();
    EXPECT_EQ(c->bitrate.load(), 10'000'000u);
    EXPECT_EQ(c->tardes.load(), 2u);  // not even read
}

TEST_F(CapturaTvHilo, si_la_captura_no_arranca_el_error_queda_en_la_emision) {
    g.fallo_arranque = "sin pantalla";
    // "solo_tv" is chosen because it is the mode that mutes the PC; with another one the last
    // check would prove nothing.
    empezar("media", "solo_tv");
    esperar_fin();
    std::lock_guard l(c->emision.cerrojo);
    EXPECT_EQ(c->emision.error->mensaje, "No se ha podido coger la pantalla (sin pantalla)");
    EXPECT_TRUE(c->emision.acabada);
    EXPECT_TRUE(g.silenciar.empty());  // nothing was muted
}

TEST_F(CapturaTvHilo, solo_tv_calla_el_pc_y_le_devuelve_el_sonido_tambien_tras_un_fallo) {
    g.cada_pasada = [this](tw::Compartido&, std::size_t, std::chrono::milliseconds t) {
        if (t < 300ms) return;
        std::lock_guard l(g.m);
        // By 300 ms the PC is muted and the mark is set, before the failure comes.
        EXPECT_EQ(g.marcas, std::vector<bool>{true});
        // The instance reports this the next time it is asked, which ends the run with an error
        // instead of a stop request.
        g.error = "la gráfica se fue";
    };
    empezar("media", "solo_tv");
    esperar_fin();
    // Muted once and given back once, although the run ended in an error.
    EXPECT_EQ(g.silenciar, (std::vector<bool>{true, false}));
    EXPECT_EQ(g.marcas, (std::vector<bool>{true, false}));
    EXPECT_EQ(g.salida_silenciada, false);
    std::lock_guard l(c->emision.cerrojo);
    EXPECT_EQ(c->emision.error->mensaje, "la gráfica se fue");
    EXPECT_TRUE(c->emision.acabada);
}

TEST_F(CapturaTvHilo, solo_tv_con_el_pc_ya_callado_o_sin_salida_no_deja_marca) {
    // True stands for speakers that were muted beforehand, and the empty value for a PC without a
    // sound output.
    for (std::optional<bool> antes : {std::optional<bool>(true), std::optional<bool>()}) {
        SCOPED_TRACE(antes ? "ya callado" : "sin salida");
        // The previous round left its stop request set, so each round needs a new shared state.
        c = std::make_shared<tw::Compartido>();
        c->estado = &estado;
        g.silenciar.clear();
        g.marcas.clear();
        g.salida_silenciada = antes;
        g.cero = nucleo::reloj::monotono();
        g.cada_pasada = mirando_hasta(200ms);
        empezar("media", "solo_tv");
        esperar_fin();
        // One attempt to mute and no call to undo it: the capture gives back only the silence it
        // caused itself.
        EXPECT_EQ(g.silenciar, std::vector<bool>{true});
        EXPECT_TRUE(g.marcas.empty());
        EXPECT_EQ(g.salida_silenciada, antes);  // still muted after the run
    }
}

}  // namespace
}  // namespace prueba_captura_tv
