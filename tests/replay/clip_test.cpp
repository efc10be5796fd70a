// Saving a clip: sizes, the space check, the name taken by exclusive creation, one encoder's
// samples per clip, the cut at the end of the sound and no file left behind by a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "muestras_falsas.hpp"
#include "nucleo/reloj.hpp"
#include "replay/clip.hpp"

namespace prueba_clip {
namespace {

using namespace muestras_falsas;
namespace fs = std::filesystem;

// Sizes use decimal units and megabytes are cut, not rounded: 999'999'999 bytes stay at "999 MB"
// instead of reaching 1000, and the unit changes at exactly 1'000'000'000.
TEST(Clip, tamanos_y_espacio_necesario) {
    const struct {
        std::uint64_t bytes;
        const char* texto;
    } tamanos[] = {{0, "0 MB"}, {999'999'999, "999 MB"}, {1'000'000'000, "1,0 GB"}, {1'531'000'000, "1,5 GB"},
                   {12'345'678'901, "12,3 GB"}};
    for (const auto& t : tamanos) EXPECT_EQ(replay::texto_tamano(t.bytes), t.texto) << t.bytes;

    // A clip of 1'500'000'000 bytes asks for 31'000'000 more. cabe_clip then wants another
    // 200'000'000 free on top of the figure it is given, and the limit itself still fits:
    // 1'731'000'000 passes and one byte less doesn't.
    EXPECT_EQ(replay::espacio_necesario(1'500'000'000), 1'531'000'000u);
    EXPECT_TRUE(replay::cabe_clip(1'531'000'000, 1'731'000'000));
    EXPECT_FALSE(replay::cabe_clip(1'531'000'000, 1'730'999'999));
    const auto max = std::numeric_limits<std::uint64_t>::max();
    // Near the top of 64 bits a wrapped sum would turn into a small number, and a huge clip would
    // seem to fit.
    EXPECT_EQ(replay::espacio_necesario(max - 10), max) << "the sum saturates";
    EXPECT_FALSE(replay::cabe_clip(max - 10, max - 1));
    EXPECT_TRUE(replay::cabe_clip(1'000'000, max)) << "free space unknown";
}

TEST(Clip, segundos_anunciados) {
    // Halves round up: 295'000'000 units are 29.5 s and give 30, one unit less gives 29. An end at
    // or before the start gives 0, since a negative difference would become a huge count in the
    // unsigned result.
    const struct {
        std::int64_t desde, hasta;
        std::uint32_t segundos;
    } casos[] = {{0, 295'000'000, 30}, {0, 294'999'999, 29}, {5 * kS, 5 * kS, 0}, {10 * kS, 0, 0}, {0, 5'000'000, 1}};
    for (const auto& c : casos) EXPECT_EQ(replay::segundos_redondeados(c.desde, c.hasta), c.segundos) << c.hasta;
}

TEST(Clip, el_nombre_se_toma_creando_el_archivo) {
    apoyo::CarpetaTemporal tmp;
    const auto c = tmp.ruta();
    auto uno = replay::reservar_nombre(c, "Juego 2026-01-01 10-00-00", true);
    ASSERT_TRUE(uno.ok());
    EXPECT_EQ(uno->filename(), "Juego 2026-01-01 10-00-00.mkv");
    auto dos = replay::reservar_nombre(c, "Juego 2026-01-01 10-00-00", true);
    ASSERT_TRUE(dos.ok());
    EXPECT_EQ(dos->filename(), "Juego 2026-01-01 10-00-00 (2).mkv");
    // The other container's file takes the name too.
    auto tres = replay::reservar_nombre(c, "Juego 2026-01-01 10-00-00", false);
    ASSERT_TRUE(tres.ok());
    EXPECT_EQ(tres->filename(), "Juego 2026-01-01 10-00-00 (3).mp4");
    // A missing folder is a failure. reservar_nombre doesn't make it, so the folder has to exist
    // before a name is asked for.
    EXPECT_FALSE(replay::reservar_nombre(tmp / "no existe", "x", true).ok());

    // Many threads in the same second: every one gets its own file.
    std::vector<std::thread> hilos;
    // Guards rutas alone. The reservation runs outside the lock, so the threads really compete for
    // the name.
    std::mutex m;
    std::set<fs::path> rutas;
    for (int i = 0; i < 8; ++i)
        hilos.emplace_back([&] {
            auto r = replay::reservar_nombre(c, "Otro", false);
            std::lock_guard l(m);
            if (r.ok()) rutas.insert(*r);
        });
    // Joining first lets the set be read without the lock. The set keeps one of each path, so two
    // threads given the same file would leave fewer than 8 entries.
    for (auto& h : hilos) h.join();
    EXPECT_EQ(rutas.size(), 8u);
}

TEST(Clip, un_clip_guarda_las_muestras_de_un_solo_codificador) {
    Tienda t;
    t.describir(descripcion_h264(64, 48));
    t.meter(0, 0, true, clave_h264());
    t.meter(1, 0, true, {0xA0});
    t.meter(0, kS / 30, false, no_clave_h264());
    // The encoder restarts at another size: a new description opens a new epoch.
    t.describir(descripcion_h264(128, 96));
    // Sound of the new epoch that comes before its first key frame is left out as well, or the
    // clip would open with sound and no picture to decode.
    t.meter(1, 2 * kS / 30, true, {0xA1});
    t.meter(0, 2 * kS / 30, false, no_clave_h264());  // before its first key frame
    t.meter(0, 3 * kS / 30, true, clave_h264(0x33));
    t.meter(1, 3 * kS / 30, true, {0xA2});
    t.meter(0, 4 * kS / 30, false, no_clave_h264());
    // The same description again changes nothing.
    t.describir(descripcion_h264(128, 96));
    // Expected in the clip. Had the repeated description opened an epoch, this frame would stand
    // apart from the samples before it, in an epoch without a key frame.
    t.meter(0, 5 * kS / 30, false, no_clave_h264());

    auto c = al::copiar_para_clip(*t.a, al::kVentanaSinFin);
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c->descripcion);
    EXPECT_EQ(*c->descripcion, descripcion_h264(128, 96));
    std::vector<std::int64_t> tiempos;
    // One epoch throughout, because the single description in the copy has to hold for each sample
    // in it.
    for (const auto& m : c->muestras) {
        EXPECT_EQ(m.epoca, c->muestras.front().epoca);
        tiempos.push_back(m.tiempo);
    }
    EXPECT_EQ(tiempos, (std::vector<std::int64_t>{3 * kS / 30, 3 * kS / 30, 4 * kS / 30, 5 * kS / 30}));
    EXPECT_EQ(c->muestras.front().pista, 0) << "it starts on the key frame";

    // An empty store is a success with no samples; it is guardar_clip_de that turns this into a
    // failure with a message.
    Tienda vacia;
    auto v = al::copiar_para_clip(*vacia.a, al::kVentanaSinFin);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(v->muestras.empty());
}

// A sound sample stays only if its time is later than the last one kept on its track. With 0, 10,
// 20, 12, 30 the 12 goes because 20 was kept, and 30 stays; of two samples at 10 the second goes.
// Track 0 passes untouched.
TEST(Clip, el_sonido_que_vuelve_atras_se_deja_fuera) {
    struct Caso {
        const char* que;
        std::vector<std::pair<std::uint8_t, std::int64_t>> entra;  // track, time
        std::vector<std::pair<std::uint8_t, std::int64_t>> sale;
    };
    const Caso casos[] = {
        {"in order", {{0, 0}, {1, 0}, {1, 10}, {2, 5}, {2, 15}}, {{0, 0}, {1, 0}, {1, 10}, {2, 5}, {2, 15}}},
        {"an overlap after a restart", {{1, 0}, {1, 10}, {1, 20}, {1, 12}, {1, 30}}, {{1, 0}, {1, 10}, {1, 20}, {1, 30}}},
        {"the same time twice", {{1, 10}, {1, 10}, {1, 11}}, {{1, 10}, {1, 11}}},
        {"each track on its own", {{1, 50}, {2, 0}, {2, 10}, {1, 40}}, {{1, 50}, {2, 0}, {2, 10}}},
        {"video is left as it comes", {{0, 30}, {0, 10}, {1, 0}}, {{0, 30}, {0, 10}, {1, 0}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        std::vector<al::Muestra> m;
        for (auto [pista, tiempo] : c.entra) {
            al::Muestra x;
            x.pista = pista;
            x.tiempo = tiempo;
            m.push_back(x);
        }
        replay::quitar_sonido_atrasado(m);
        std::vector<std::pair<std::uint8_t, std::int64_t>> sale;
        for (const auto& x : m) sale.emplace_back(x.pista, x.tiempo);
        EXPECT_EQ(sale, c.sale);
    }
}

// A key frame that goes back wins over the frames kept before it: after 0, 10, 20, 30, a key frame
// at 15 removes 20 and 30, and the clip goes on 10, 15, 25. A frame that goes back without being a
// key frame is dropped itself, since no decoding can start on it. Sound keeps its place in both
// cases.
TEST(Clip, el_video_que_vuelve_atras_deja_fuera_la_cola_de_la_pasada_vieja) {
    struct Caso {
        const char* que;
        std::vector<std::tuple<std::uint8_t, std::int64_t, bool>> entra;  // track, time, key frame
        std::vector<std::pair<std::uint8_t, std::int64_t>> sale;
    };
    const Caso casos[] = {
        {"in order", {{0, 0, true}, {1, 0, true}, {0, 10, false}, {0, 20, true}}, {{0, 0}, {1, 0}, {0, 10}, {0, 20}}},
        {"a restart's key frame before the old run's end",
         {{0, 0, true}, {0, 10, false}, {1, 12, true}, {0, 20, false}, {0, 30, false}, {0, 15, true}, {0, 25, false}},
         {{0, 0}, {0, 10}, {1, 12}, {0, 15}, {0, 25}}},
        {"a key frame at the same time as the last frame", {{0, 0, true}, {0, 10, false}, {0, 10, true}, {0, 20, false}},
         {{0, 0}, {0, 10}, {0, 20}}},
        {"a lone frame that goes back", {{0, 0, true}, {0, 20, false}, {0, 15, false}, {0, 30, false}},
         {{0, 0}, {0, 20}, {0, 30}}},
        {"sound is left as it comes", {{1, 30, true}, {1, 10, true}, {0, 0, true}}, {{1, 30}, {1, 10}, {0, 0}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        std::vector<al::Muestra> m;
        for (auto [pista, tiempo, clave] : c.entra) {
            al::Muestra x;
            x.pista = pista;
            x.tiempo = tiempo;
            x.clave = clave;
            m.push_back(x);
        }
        replay::quitar_video_atrasado(m);
        std::vector<std::pair<std::uint8_t, std::int64_t>> sale;
        for (const auto& x : m) sale.emplace_back(x.pista, x.tiempo);
        EXPECT_EQ(sale, c.sale);
    }
}

class GuardarClip : public ::testing::Test {
protected:
    void SetUp() override {
        // The failure tests compare whole Spanish sentences, so the language is fixed before each
        // test.
        idioma::poner_idioma("es");
    }
    replay::PedidoClip pedido(Tienda& t, bool mkv) {
        replay::PedidoClip p;
        // Not created here: the save makes this folder, and archivos() gives an empty list while
        // it is missing.
        p.carpeta = tmp_ / "Juego";
        p.nombre = "Juego";
        p.pistas = {"Juego", "Micro"};
        p.almacen = t.a;
        p.tipos_audio = std::make_shared<replay::audio::InfoCodecs>(
            std::vector<std::optional<Bytes>>{Bytes{1}, std::nullopt});
        p.juego = "Juego";
        p.segundos = 60;
        p.mkv = mkv;
        return p;
    }
    // 3 s of video at 30 fps with a key frame each second, and 2 s of sound.
    void llenar(Tienda& t) {
        t.describir(descripcion_h264());
        // The product comes before the division, so frame 30 lands exactly on kS and rounding
        // doesn't build up. Key frames are 0, 30 and 60.
        for (int i = 0; i < 90; ++i) t.meter(0, i * kS / 30, i % 30 == 0, i % 30 == 0 ? clave_h264() : no_clave_h264());
        for (int i = 0; i < 20; ++i) t.meter(1, i * kS / 10, true, {0xA0}, kS / 10);
    }
    std::vector<std::string> archivos() {
        std::vector<std::string> r;
        std::error_code ec;
        // The error code makes a folder that can't be opened look empty instead of throwing. The
        // order of a directory walk is unspecified, hence the sort.
        for (const auto& e : fs::directory_iterator(tmp_ / "Juego", ec)) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    }

    nucleo::reloj::RelojFalso reloj_;
    apoyo::CarpetaTemporal tmp_;
};

TEST_F(GuardarClip, acaba_con_el_sonido_y_dos_en_el_mismo_segundo_conviven) {
    Tienda t;
    llenar(t);
    const std::string hora = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H-%M-%S");
    for (bool mkv : {true, true, false}) {
        auto r = replay::guardar_clip_de(pedido(t, mkv));
        ASSERT_TRUE(r.ok()) << r.mensaje();
        // The sound ends at 20 × 0.1 s = 2 s, so frames 60 to 89 go and 2 s remain of the 3 s of
        // video.
        EXPECT_EQ(r->segundos, 2u) << "the frames from the end of the sound on are left out";
    }
    // Sorted by byte, the blank in " (2)" comes before the dot of ".mkv", so the first clip saved
    // is last here.
    EXPECT_EQ(archivos(), (std::vector<std::string>{"Juego " + hora + " (2).mkv", "Juego " + hora + " (3).mp4",
                                                    "Juego " + hora + ".mkv"}));
    for (const auto& a : archivos()) EXPECT_GT(fs::file_size(tmp_ / "Juego" / a), 1000u) << a;
}

TEST_F(GuardarClip, fallos_sin_archivo_a_medias) {
    {
        Tienda vacia;
        auto r = replay::guardar_clip_de(pedido(vacia, true));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), "Todavía no hay nada grabado");
    }
    {
        // Samples but no description: the encoder gave nothing usable yet.
        Tienda t;
        t.meter(0, 0, true, clave_h264());
        auto r = replay::guardar_clip_de(pedido(t, true));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.mensaje(), "Todavía no hay nada grabado");
    }
    {
        // A description the writer cannot describe a track from: the reserved file goes.
        Tienda t;
        t.describir(descripcion_h264());
        // Flagged as a key frame but carrying the bytes that other tests give to frames that
        // aren't, so there is something to save and the failure comes later.
        t.meter(0, 0, true, no_clave_h264());
        auto r = replay::guardar_clip_de(pedido(t, false));
        ASSERT_FALSE(r.ok());
        // The macro evaluates its message only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(archivos().empty()) << archivos().front();
    }
    {
        // The game's folder can't be made: a file stands there.
        Tienda t;
        llenar(t);
        auto p = pedido(t, true);
        p.carpeta = tmp_ / "archivo";
        { std::ofstream(p.carpeta) << "x"; }
        EXPECT_FALSE(replay::guardar_clip_de(p).ok());
    }
}

}  // namespace
}  // namespace prueba_clip
