/*
 * Checks how headers, frames and sound are handed out to the live outputs and to the stream's own
 * recording. Each test fills a Grabador with outputs that write into in-memory receivers, or with
 * a bare channel, feeds it through repartir, and then looks at what arrived and at the counters.
 * Channel size is the main lever: a small channel is full after one or two items, so the moment a
 * frame is lost is known exactly. The lists live behind a lock that is taken for each access and
 * released before the next repartir.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "salida_recogida.hpp"

namespace prueba_directo_registro {
namespace {

namespace di = replay::directo;
using prueba_replay::Recogida;

// The bit rate is fixed, so two qualities made here differ in resolution alone and two calls with
// the same text describe the same quality.
di::CalidadPedida calidad(const char* res) {
    di::CalidadPedida c;
    c.resolucion = res;
    c.bitrate = 6'000'000;
    return c;
}

// The three bytes repeat the low byte of the time; the tests tell frames apart by the time itself
// and use the bytes for their address alone.
di::Video video(std::int64_t t, bool clave) {
    return {std::make_shared<const std::vector<std::uint8_t>>(3, static_cast<std::uint8_t>(t)), t, clave};
}
di::Sonido sonido(std::int64_t t) { return {std::make_shared<const std::vector<std::uint8_t>>(2, 7), t}; }

// Keeps the order of arrival, so comparing the result also catches frames that were swapped or
// repeated.
std::vector<std::int64_t> tiempos(const std::vector<di::Video>& v) {
    std::vector<std::int64_t> r;
    for (const auto& x : v) r.push_back(x.tiempo);
    return r;
}

// An output whose channel is full misses a frame: it then gets no frame until a key frame, while
// headers and sound keep reaching it; every frame it did not get is counted, and a slow output
// never holds up the others.
TEST(Repartir, una_salida_que_pierde_un_cuadro_espera_al_siguiente_clave) {
    replay::Grabador g;
    const auto q = calidad("720");
    // The slow receiver has room for two items, which frames 0 and 1 use up.
    auto lenta = std::make_shared<Recogida>(2), rapida = std::make_shared<Recogida>(), otra = std::make_shared<Recogida>();
    auto s_lenta = prueba_replay::salida_a("twitch", 1, q, lenta);
    *g.salidas_directo.bloquear() = {s_lenta, prueba_replay::salida_a("kick", 2, q, rapida),
                                     prueba_replay::salida_a("youtube", 3, calidad("1080"), otra)};
    di::repartir(g, q, video(0, true));
    di::repartir(g, q, video(1, false));
    di::repartir(g, q, video(2, false));  // the slow channel is full: lost
    // This read is also a step of the test: without it the channel would still be full and frame 3
    // would be lost for lack of room, not because of the wait.
    EXPECT_EQ(lenta->videos().size(), 2u);  // drained: room again
    di::repartir(g, q, video(3, false));     // waiting for a key frame: not offered
    di::repartir(g, q, di::Cabecera{{1, 2}, "avc1", 1280, 720, 30});
    di::repartir(g, std::nullopt, sonido(4));
    // The header and the sound have filled the two places again; emptying them lets key frame 5
    // in.
    lenta->copia();
    di::repartir(g, q, video(5, true));
    di::repartir(g, q, video(6, false));

    EXPECT_EQ(tiempos(lenta->videos()), (std::vector<std::int64_t>{0, 1, 5, 6}));
    EXPECT_EQ(lenta->cabeceras().size(), 1u) << "headers flow while it waits";
    // Four frames, one header and one sound make six.
    EXPECT_EQ(lenta->copia().size(), 6u) << "and sound too";
    EXPECT_EQ(tiempos(rapida->videos()), (std::vector<std::int64_t>{0, 1, 2, 3, 5, 6}));
    EXPECT_EQ(otra->videos().size(), 0u) << "another quality's frames are not its";
    EXPECT_EQ(otra->copia().size(), 1u) << "unfiltered sound reaches every output";
    // The guard lives until the end of the test, so it is taken after the last repartir.
    auto r = g.salidas_directo.bloquear();
    // Frame 2 met a full channel and frame 3 was held back during the wait: both count as lost.
    EXPECT_EQ((*r)[0]->contadores.perdidos, 2u);
    // The delivered count takes in headers and sound as well as frames: the same six items as
    // above.
    EXPECT_EQ((*r)[0]->entregados, 6u);
    EXPECT_FALSE((*r)[0]->esperando_clave);
    EXPECT_EQ((*r)[1]->contadores.perdidos, 0u);
}

TEST(Repartir, una_salida_terminada_o_cerrada_no_recibe_nada) {
    replay::Grabador g;
    const auto q = calidad("720");
    auto fin = std::make_shared<Recogida>(), cerrada = std::make_shared<Recogida>();
    auto s_fin = prueba_replay::salida_a("twitch", 1, q, fin);
    s_fin->terminada->store(true);
    auto s_cerrada = prueba_replay::salida_a("kick", 2, q, cerrada);
    cerrada->canal->cerrar();
    *g.salidas_directo.bloquear() = {s_fin, s_cerrada};
    di::repartir(g, q, video(0, true));
    EXPECT_TRUE(fin->copia().empty());
    EXPECT_TRUE(cerrada->copia().empty());
    // A closed channel refuses the frame just as a full one does, so even a key frame counts as
    // lost and leaves the output waiting.
    EXPECT_TRUE(s_cerrada->esperando_clave);
    EXPECT_EQ(s_cerrada->contadores.perdidos, 1u);
}

// The stream's recording: a frame it misses sets its resynchronise flag; then only key frames,
// headers and sound are offered until one frame gets through.
TEST(Repartir, la_grabacion_del_directo_se_resincroniza_en_un_clave) {
    replay::Grabador g;
    const auto q = calidad("1080");
    auto canal = std::make_shared<di::CanalDirecto>(1);
    {
        // The inner block drops the guard before repartir needs the same recording.
        auto r = g.grabacion_directo.bloquear();
        r->canal = canal;
        r->calidad = q;
    }
    // A zero wait takes what is there or comes back empty at once, so an empty result means
    // nothing was offered.
    auto sacar = [&] { return canal->recibir(std::chrono::milliseconds(0)); };
    di::repartir(g, q, video(0, true));
    di::repartir(g, q, video(1, false));  // full: missed
    EXPECT_TRUE(g.grabacion_directo.bloquear()->resincronizar);
    // Takes frame 0 out. With the single place free, frame 2 can be absent only because of the
    // flag.
    ASSERT_TRUE(sacar());
    di::repartir(g, q, video(2, false));  // skipped: not a key frame
    EXPECT_FALSE(sacar());
    di::repartir(g, std::nullopt, sonido(3));
    ASSERT_TRUE(sacar()) << "sound is offered while resynchronising";
    di::repartir(g, calidad("720"), video(4, true));
    EXPECT_FALSE(sacar()) << "another quality's frames are not the recording's";
    di::repartir(g, q, video(5, true));
    auto m = sacar();
    ASSERT_TRUE(m);
    EXPECT_EQ(std::get<di::Video>(*m).tiempo, 5);
    EXPECT_FALSE(g.grabacion_directo.bloquear()->resincronizar);
    // A frame that is not a key frame gets through again, which shows that key frame 5 ended the
    // resynchronising.
    di::repartir(g, q, video(6, false));
    EXPECT_TRUE(sacar());
}

TEST(Repartir, las_copias_comparten_los_bytes_del_cuadro) {
    replay::Grabador g;
    const auto q = calidad("720");
    auto a = std::make_shared<Recogida>(), b = std::make_shared<Recogida>();
    *g.salidas_directo.bloquear() = {prueba_replay::salida_a("twitch", 1, q, a), prueba_replay::salida_a("kick", 2, q, b)};
    const auto v = video(0, true);
    di::repartir(g, q, v);
    // Comparing addresses, not contents: equal bytes in a fresh copy would fail here.
    EXPECT_EQ(a->videos().front().datos.get(), v.datos.get());
    EXPECT_EQ(b->videos().front().datos.get(), v.datos.get());
}

TEST(CanalDirecto, la_espera_del_lector_acaba_al_cerrar_o_al_llegar_algo) {
    di::CanalDirecto c(4);
    EXPECT_FALSE(c.recibir(std::chrono::milliseconds(1)));
    EXPECT_TRUE(c.intentar_enviar(sonido(1)));
    EXPECT_TRUE(c.recibir(std::chrono::milliseconds(0)));
    c.cerrar();
    EXPECT_FALSE(c.intentar_enviar(sonido(2)));
    // If closing did not end the wait, this would hold the test for an hour.
    EXPECT_FALSE(c.recibir(std::chrono::hours(1))) << "a closed, empty channel answers at once";
}

// An output that joins a running encoder gets its last header at once, then frames from the next
// key frame on.
TEST(Repartir, una_salida_que_llega_tarde_recibe_la_ultima_cabecera_y_espera_un_clave) {
    replay::Grabador g;
    const auto q = calidad("720");
    const di::Cabecera cab{{1, 0x64, 0, 0x1F}, "avc1", 1280, 720, 60};
    // Stored before either output exists, as if an encoder of this quality had already sent its
    // header.
    g.cabeceras_directo.bloquear()->emplace_back(q, cab);
    auto r = std::make_shared<Recogida>(), otra = std::make_shared<Recogida>();
    di::anadir_salida(g, prueba_replay::salida_a("twitch", 1, q, r));
    di::anadir_salida(g, prueba_replay::salida_a("kick", 2, calidad("1080"), otra));
    // Not a key frame, so the newcomer must not get it: a fresh output starts out waiting.
    di::repartir(g, q, video(1, false));
    di::repartir(g, q, video(2, true));
    const auto todo = r->copia();
    // The stored header and key frame 2; frame 1 is absent.
    ASSERT_EQ(todo.size(), 2u);
    EXPECT_EQ(std::get<di::Cabecera>(todo[0]), cab);
    EXPECT_EQ(std::get<di::Video>(todo[1]).tiempo, 2);
    EXPECT_TRUE(otra->copia().empty()) << "no header of another quality";
}

}  // namespace
}  // namespace prueba_directo_registro
