/*
 * Checks the store that keeps the latest video and audio samples, packed into chunks held in
 * memory or in numbered files. Samples enter at the back, and as newer ones arrive those older
 * than the window leave at the front; video is track 0 and the window follows its key frames.
 * Clips are made from copies of the sample list, and a copied sample keeps its chunk alive after
 * the store has let it go. A shared store is reached through its lock, which the caller takes
 * before pushing with the helper below.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "replay/almacen.hpp"

namespace {

namespace fs = std::filesystem;
namespace al = replay::almacen;

constexpr std::int64_t S = 10'000'000;  // one second in 100 ns units

// The filler byte tells samples apart when they are read back.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t relleno = 0xAB) {
    return std::vector<std::uint8_t>(n, relleno);
}

// Uses EXPECT because ASSERT returns without a value and does not compile in a function that
// returns one.
al::Almacen crear(std::int64_t ventana, const std::optional<fs::path>& carpeta = std::nullopt) {
    auto a = al::crear(carpeta, ventana);
    EXPECT_TRUE(a.ok()) << (a.ok() ? "" : a.mensaje());
    return std::move(*a);
}

// Every sample gets a length of 1/30 s; the tests depend on the start times alone. The ASSERT
// leaves this helper and not the test that called it.
void meter(al::Almacen& a, std::uint8_t pista, std::int64_t t, bool clave, std::size_t n = 16,
           std::uint8_t relleno = 0xAB) {
    auto b = bytes(n, relleno);
    auto r = al::meter_muestra(a, pista, t, S / 30, clave, b);
    ASSERT_TRUE(r.ok()) << r.mensaje();
}

std::vector<std::string> archivos(const fs::path& carpeta) { return apoyo::entradas(carpeta); }

TEST(Almacen, el_limite_del_trozo_cabe_justo_y_un_byte_mas_abre_otro) {
    struct Caso {
        const char* nombre;
        std::uint64_t primero;
        std::uint64_t segundo;
        bool mismo_trozo;
    };
    // A sample is never split over two chunks. 100 bytes after size - 100 fill the chunk exactly,
    // 101 open another. A first sample larger than a chunk still gets one to itself. In the last
    // case 10 + (size - 9) is one byte too many, so most of a chunk stays unused.
    const Caso casos[] = {
        {"cabe justo", al::kTamanoTrozo - 100, 100, true},
        {"un byte de más", al::kTamanoTrozo - 100, 101, false},
        {"primero mayor que un trozo", al::kTamanoTrozo + 5, 1, false},
        {"trozo casi vacío pero sin sitio", 10, al::kTamanoTrozo - 9, false},
    };
    for (bool en_disco : {false, true}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.nombre) + (en_disco ? " en disco" : " en memoria"));
            apoyo::CarpetaTemporal tmp;
            auto carpeta = en_disco ? std::optional<fs::path>(tmp / ".temporal") : std::nullopt;
            auto a = crear(al::kVentanaSinFin, carpeta);
            meter(a, 0, 0, true, c.primero, 1);
            meter(a, 0, 1, false, c.segundo, 2);
            ASSERT_EQ(a.muestras.size(), 2u);
            EXPECT_EQ(a.muestras[0].trozo == a.muestras[1].trozo, c.mismo_trozo);
            EXPECT_EQ(a.trozos, c.mismo_trozo ? 1u : 2u);
            // Positions count within the chunk, so a sample that opens a new one starts at 0
            // again.
            EXPECT_EQ(a.muestras[1].posicion, c.mismo_trozo ? c.primero : 0u);
            // Each sample reads back as exactly its own bytes.
            auto uno = al::leer_trozo(a.muestras[0]);
            auto dos = al::leer_trozo(a.muestras[1]);
            ASSERT_TRUE(uno.ok() && dos.ok());
            EXPECT_EQ(*uno, bytes(c.primero, 1));
            EXPECT_EQ(*dos, bytes(c.segundo, 2));
            if (en_disco)
                EXPECT_EQ(archivos(*carpeta).size(), c.mismo_trozo ? 1u : 2u);
        }
    }
}

// A clip can only start at a key frame, so the front moves from key to key and not sample by
// sample. With keys every 2 s the store holds between 30 s and just under 32 s: at 33 s the front
// is the key at 2 s, and at 34 s it becomes the one at 4 s.
TEST(Almacen, con_clave_cada_2_s_y_ventana_de_30_s_el_frente_es_siempre_una_clave) {
    auto a = crear(30 * S);
    const std::int64_t paso = S / 10;
    for (std::int64_t i = 0; i < 1200; ++i) {
        const std::int64_t t = i * paso;
        meter(a, 0, t, t % (2 * S) == 0);
        meter(a, 1, t + paso / 2, true);
        ASSERT_EQ(a.muestras.front().pista, 0) << "at " << t;
        ASSERT_EQ(a.muestras.front().clave, 1) << "at " << t;
        // The key list is trimmed together with the samples, so its first time is that of the
        // front sample.
        ASSERT_EQ(a.claves.front(), a.muestras.front().tiempo);
        const std::int64_t lapso = a.ultimo_video - a.muestras.front().tiempo;
        if (t >= 32 * S) {
            ASSERT_GE(lapso, 30 * S) << "at " << t;
            ASSERT_LT(lapso, 32 * S) << "at " << t;
        }
    }
    // The absolute position of the front counts every dropped sample.
    EXPECT_EQ(a.descartadas + a.muestras.size(), 2400u);
}

TEST(Almacen, el_audio_que_sigue_tras_parar_el_video_recorta_a_su_tiempo_menos_la_ventana) {
    auto a = crear(10 * S);
    // The sole key frame is at 0, so the video gives no later key to trim to.
    for (std::int64_t t = 0; t < 5 * S; t += S) {
        meter(a, 0, t, t == 0);
        meter(a, 1, t, true);
    }
    // Video stops at 4 s; audio goes on for another 20 s.
    for (std::int64_t t = 5 * S; t <= 24 * S; t += S) {
        meter(a, 1, t, true);
        // While audio is at most 10 s ahead of the last video sample, at 4 s, nothing is dropped.
        // At 15 s the rule changes to the audio's own time: everything before 15 - 10 = 5 s goes,
        // the video included.
        if (t - 4 * S <= 10 * S) {
            EXPECT_EQ(a.muestras.front().tiempo, 0) << "nothing goes while audio is within the window";
        } else {
            EXPECT_EQ(a.muestras.front().tiempo, t - 10 * S);
        }
    }
    EXPECT_TRUE(a.claves.empty()) << "the key frame at 0 left with its sample";
    for (const auto& m : a.muestras) EXPECT_GE(m.tiempo, 14 * S);
}

// The samples span almost 5000 s and include regular key frames, so any finite trimming would
// show.
TEST(Almacen, la_ventana_sin_fin_nunca_recorta) {
    auto a = crear(al::kVentanaSinFin);
    for (std::int64_t i = 0; i < 50; ++i) {
        meter(a, 0, i * 100 * S, i % 5 == 0);
        meter(a, 1, i * 100 * S + 1, true);
    }
    EXPECT_EQ(a.muestras.size(), 100u);
    EXPECT_EQ(a.descartadas, 0u);
}

TEST(Almacen, los_archivos_de_trozo_se_numeran_y_se_borran_al_avanzar_la_ventana_salvo_si_una_copia_los_retiene) {
    apoyo::CarpetaTemporal tmp;
    const fs::path carpeta = tmp / ".temporal";
    auto compartido = al::compartir(crear(4 * S, carpeta));
    const std::size_t medio = al::kTamanoTrozo / 2;  // two samples fill a chunk
    auto meter_video = [&](std::int64_t t) {
        auto g = compartido->cerrojo.bloquear();
        // The filler is the second of the sample, so its bytes tell which one was read back.
        meter(*g, 0, t, true, medio, static_cast<std::uint8_t>(t / S));
    };
    meter_video(0);
    meter_video(1 * S);
    meter_video(2 * S);
    // Two halves fill a chunk: seconds 0 and 1 are in the first file, second 2 opens the second.
    EXPECT_EQ(archivos(carpeta), (std::vector<std::string>{"trozo_1.bin", "trozo_2.bin"}));

    // A clip being written holds the samples of the first chunk.
    auto copia = al::copiar_ultimos(*compartido, 10 * S);
    ASSERT_TRUE(copia.ok());
    ASSERT_EQ(copia->size(), 3u);

    // The nine samples take five files. At 8 s the 4 s window starts at second 4, which is in the
    // third file, so the store no longer needs the first two; they stay because the copy holds
    // seconds 0 to 2.
    for (std::int64_t t = 3; t <= 8; ++t) meter_video(t * S);
    EXPECT_EQ(archivos(carpeta),
              (std::vector<std::string>{"trozo_1.bin", "trozo_2.bin", "trozo_3.bin", "trozo_4.bin", "trozo_5.bin"}));
    auto leido = al::leer_trozo(copia->front());
    ASSERT_TRUE(leido.ok()) << leido.mensaje();
    EXPECT_EQ(*leido, bytes(medio, 0));

    // Dropping the copy releases the last hold on those two chunks, and their files go with them.
    copia->clear();
    EXPECT_EQ(archivos(carpeta), (std::vector<std::string>{"trozo_3.bin", "trozo_4.bin", "trozo_5.bin"}));

    al::cerrar(*compartido->cerrojo.bloquear());
    EXPECT_FALSE(fs::exists(carpeta));
}

TEST(Almacen, un_trozo_que_no_se_pudo_crear_gasta_su_numero_y_el_primer_error_se_conserva) {
    apoyo::CarpetaTemporal tmp;
    const fs::path carpeta = tmp / ".temporal";
    auto a = crear(al::kVentanaSinFin, carpeta);
    // Fills the first chunk exactly, so the next sample has to open a new one.
    meter(a, 0, 0, true, al::kTamanoTrozo);
    // A folder in the way makes creating the file fail, even for a privileged user.
    fs::create_directory(carpeta / "trozo_2.bin");
    fs::create_directory(carpeta / "trozo_3.bin");
    auto b = bytes(10);
    auto r1 = al::meter_muestra(a, 0, S, S, false, b);
    ASSERT_FALSE(r1.ok());
    auto r2 = al::meter_muestra(a, 1, S, S, true, b);
    ASSERT_FALSE(r2.ok());
    // The texts differ because the second attempt went on to trozo_3.bin: a failed number is not
    // tried again.
    EXPECT_NE(r1.mensaje(), r2.mensaje());
    ASSERT_TRUE(a.error);
    // The second failure does not replace the first, which is the one that tells where the trouble
    // began.
    EXPECT_EQ(*a.error, r1.mensaje());
    EXPECT_NE(a.error->find("trozo_2.bin"), std::string::npos);
    EXPECT_EQ(a.muestras.size(), 1u) << "failed samples are not stored";
    // Counts numbers handed out and not files: one chunk in use and two that failed.
    EXPECT_EQ(a.trozos, 3u);

    meter(a, 0, 2 * S, false, 10, 7);
    EXPECT_TRUE(fs::is_regular_file(carpeta / "trozo_4.bin"));
    EXPECT_EQ(a.muestras.back().trozo, a.trozo_actual);
    EXPECT_EQ(*al::leer_trozo(a.muestras.back()), bytes(10, 7));
    // A later success does not clear the stored error.
    EXPECT_EQ(*a.error, r1.mensaje());
}

TEST(Almacen, al_crear_un_enlace_en_la_carpeta_se_quita_sin_seguirlo) {
    apoyo::CarpetaTemporal tmp;
    fs::create_directory(tmp / "ajena");
    apoyo::escribir(tmp / "ajena" / "partida.sav", "no tocar");
    // The link points at a folder with a file in it, so emptying the temporary folder through the
    // link would delete that file.
    fs::create_directory_symlink(tmp / "ajena", tmp / ".temporal");
    auto a = crear(S, tmp / ".temporal");
    EXPECT_EQ(apoyo::leer(tmp / "ajena" / "partida.sav"), "no tocar");
    EXPECT_FALSE(fs::is_symlink(tmp / ".temporal"));
    EXPECT_TRUE(fs::is_directory(tmp / ".temporal"));

    // A real folder from an earlier run is emptied, and a link inside it is not followed.
    apoyo::escribir(tmp / ".temporal" / "trozo_9.bin", "viejo");
    fs::create_directory_symlink(tmp / "ajena", tmp / ".temporal" / "enlace");
    auto b = crear(S, tmp / ".temporal");
    EXPECT_TRUE(archivos(tmp / ".temporal").empty());
    EXPECT_EQ(apoyo::leer(tmp / "ajena" / "partida.sav"), "no tocar");
}

TEST(Almacen, crear_falla_si_la_carpeta_no_se_puede_hacer) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "archivo", "x");
    // The parent is a regular file, so the folder cannot be made whatever rights the user has.
    auto a = al::crear(tmp / "archivo" / ".temporal", S);
    EXPECT_FALSE(a.ok());
}

TEST(Almacen, un_clip_de_solo_lectura_no_admite_muestras_y_una_lectura_corta_es_error) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "clip.mp4", "0123456789");
    auto t = al::trozo_solo_lectura(tmp / "clip.mp4");
    ASSERT_TRUE(t.ok());
    auto a = crear(S);
    // Puts the read-only clip where the next sample would be written; the push has to be refused
    // and the clip left as it was.
    a.trozo_actual = *t;
    auto b = bytes(3);
    auto r = al::meter_muestra(a, 0, 0, 0, true, b);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "Este clip solo se puede leer");
    EXPECT_EQ(*a.error, "Este clip solo se puede leer");

    struct Caso {
        std::uint64_t posicion, largo;
        const char* esperado;  // nullptr: an error
    };
    // The file has 10 bytes. 8 + 3 goes one past the end, and position 11 is an error even for a
    // length of 0. For ~0 - 1 with length 4 the sum wraps around to 2, so a check that just adds
    // the two would take it for a valid range.
    const Caso casos[] = {{2, 3, "234"}, {0, 10, "0123456789"}, {8, 3, nullptr},
                          {11, 0, nullptr}, {~0ull - 1, 4, nullptr}, {0, ~0ull, nullptr}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.posicion) + "+" + std::to_string(c.largo));
        al::Muestra m;
        m.trozo = *t;
        m.posicion = c.posicion;
        m.largo = c.largo;
        auto leido = al::leer_trozo(m);
        ASSERT_EQ(leido.ok(), c.esperado != nullptr);
        if (c.esperado) EXPECT_EQ(std::string(leido->begin(), leido->end()), c.esperado);
    }
}

TEST(Almacen, el_error_que_guarda_el_almacen_sale_en_el_idioma_del_usuario) {
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "clip.mp4", "0123");
    const struct {
        const char* codigo;
        const char* solo_lectura;
        const char* corto;  // after the path
    } casos[] = {{"es", "Este clip solo se puede leer", " se acaba antes de lo esperado"},
                 {"de", "Dieser Clip ist schreibgeschützt", " endet früher als erwartet"},
                 {"ja", "このクリップは読み取り専用です", " が予想より早く終わっています"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Set before the errors arise, because the store keeps the finished text.
        idioma::poner_idioma(c.codigo);
        auto t = al::trozo_solo_lectura(tmp / "clip.mp4");
        ASSERT_TRUE(t.ok());
        auto a = crear(S);
        a.trozo_actual = *t;
        auto b = bytes(3);
        (void)al::meter_muestra(a, 0, 0, 0, true, b);
        EXPECT_EQ(a.error, c.solo_lectura);
        // The file has 4 bytes, so reading 5 from position 2 runs past its end.
        EXPECT_EQ((*t)->leer(2, 5).mensaje(), (tmp / "clip.mp4").string() + c.corto);
    }
    // The language outlives this test, and other tests here compare the Spanish texts.
    idioma::poner_idioma("es");
}

TEST(Almacen, copiar_ultimos_empieza_en_la_clave_adecuada) {
    struct Caso {
        const char* nombre;
        std::int64_t lapso;
        std::int64_t desde;  // first time in the copy; -1: empty copy
    };
    // Video every second to 20 s, key frames at 0, 5, 10, 15, 20; audio every second offset by
    // -0.5 s, pushed after the video of the same second.
    const Caso casos[] = {
        {"lapso de 7 s: la clave de 10 s", 7 * S, 10 * S},
        {"lapso justo en una clave", 10 * S, 10 * S},
        {"lapso mayor que todo: la clave más vieja", 100 * S, 0},
        {"lapso 0: la última clave", 0, 20 * S},
    };
    auto compartido = al::compartir(crear(al::kVentanaSinFin));
    {
        auto g = compartido->cerrojo.bloquear();
        for (std::int64_t s = 0; s <= 20; ++s) {
            meter(*g, 0, s * S, s % 5 == 0);
            meter(*g, 1, s * S - S / 2, true);
        }
        // Audio running ahead of the newest video: pushed before nothing, timed after K.
        meter(*g, 1, 20 * S + S / 2, true);
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto copia = al::copiar_ultimos(*compartido, c.lapso);
        ASSERT_TRUE(copia.ok());
        ASSERT_FALSE(copia->empty());
        // The key frame comes first only when no audio timed after it was pushed before it.
        std::int64_t minimo = copia->front().tiempo;
        for (const auto& m : *copia) minimo = std::min(minimo, m.tiempo);
        EXPECT_EQ(minimo, c.desde);
        std::size_t esperadas = 0;
        // Samples are chosen by time and not by place in the list: the audio at 9.5 s was pushed
        // after the key at 10 s, yet a copy from 10 s leaves it out.
        for (const auto& m : compartido->cerrojo.bloquear()->muestras) esperadas += m.tiempo >= c.desde;
        EXPECT_EQ(copia->size(), esperadas);
        EXPECT_TRUE(std::any_of(copia->begin(), copia->end(),
                                [&](const al::Muestra& m) { return m.pista == 0 && m.clave && m.tiempo == c.desde; }));
    }
}

// Without a video key frame there is no place to start, and that gives an empty list and not an
// error.
TEST(Almacen, copiar_ultimos_de_un_almacen_vacio_o_solo_audio_da_lista_vacia) {
    auto vacio = al::compartir(crear(S));
    EXPECT_TRUE(al::copiar_ultimos(*vacio, S)->empty());
    auto audio = al::compartir(crear(S));
    for (int i = 0; i < 5; ++i) meter(*audio->cerrojo.bloquear(), 1, i * S / 50, true);
    EXPECT_TRUE(al::copiar_ultimos(*audio, S)->empty());
}

TEST(Almacen, copiar_ultimos_con_el_cerrojo_envenenado_da_error) {
    auto compartido = al::compartir(crear(S));
    meter(*compartido->cerrojo.bloquear(), 0, 0, true);
    // The guard marks the lock as poisoned, as if its holder had failed halfway through a change.
    // From here on operations must refuse the data.
    compartido->cerrojo.bloquear().envenenar();
    EXPECT_FALSE(al::copiar_ultimos(*compartido, S).ok());
    EXPECT_FALSE(compartido->bytes_muestras());
    // The audio step drops its packet on a poisoned lock.
    auto b = bytes(4);
    al::guardar_muestra(*compartido, 1, S, S, b);
    // Healed just so that the test can look inside: the one sample from before is there and the
    // dropped packet is not.
    compartido->cerrojo.sanar();
    EXPECT_EQ(compartido->cerrojo.bloquear()->muestras.size(), 1u);
}

TEST(Almacen, las_muestras_metidas_durante_una_copia_entran_en_ella) {
    // More than one batch of the copy, with a writer pushing between batches.
    auto compartido = al::compartir(crear(al::kVentanaSinFin));
    // Large enough that the copy has to release the lock between batches; one byte per sample
    // keeps the memory small.
    const std::int64_t antes = 45'000;
    {
        auto g = compartido->cerrojo.bloquear();
        for (std::int64_t i = 0; i < antes; ++i) meter(*g, 0, i, i == 0, 1);
    }
    std::atomic<bool> fin{false};
    std::atomic<std::int64_t> metidas{0};
    std::thread escritor([&] {
        // The upper limit ends the writer even if the flag is never seen, and it bounds the memory
        // used.
        for (std::int64_t i = antes; !fin.load() && i < antes + 200'000; ++i) {
            meter(*compartido->cerrojo.bloquear(), 0, i, false, 1);
            metidas.store(i - antes + 1);
        }
    });
    auto copia = al::copiar_ultimos(*compartido, al::kVentanaSinFin);
    fin = true;
    // Joined before any ASSERT, because leaving the test with the thread still joinable would end
    // the whole program.
    escritor.join();
    ASSERT_TRUE(copia.ok());
    // Everything there before the copy, then an unbroken run of what came during it.
    ASSERT_GE(copia->size(), static_cast<std::size_t>(antes));
    ASSERT_LE(copia->size(), static_cast<std::size_t>(antes + metidas.load()));
    // Each time equals its index, so a sample lost or taken twice between two batches shows at
    // once.
    for (std::size_t i = 0; i < copia->size(); ++i) ASSERT_EQ((*copia)[i].tiempo, static_cast<std::int64_t>(i));
}

TEST(Almacen, vaciar_suelta_muestras_y_trozo_pero_conserva_contadores_captura_y_error) {
    auto a = crear(al::kVentanaSinFin);
    // Opens the capture list; until it exists, samples are not collected in it.
    a.captura.emplace();
    a.error = "anterior";
    meter(a, 0, 5 * S, true);
    meter(a, 1, 5 * S, true);
    a.epoca = 3;
    al::vaciar(a);
    EXPECT_TRUE(a.muestras.empty());
    EXPECT_TRUE(a.claves.empty());
    // The emptied samples count as dropped, so absolute positions go on from where they were.
    EXPECT_EQ(a.descartadas, 2u);
    EXPECT_EQ(a.ultimo_video, 5 * S);
    EXPECT_EQ(*a.error, "anterior");
    ASSERT_TRUE(a.captura);
    EXPECT_EQ(a.captura->size(), 2u);
    meter(a, 0, 6 * S, true);
    EXPECT_EQ(a.trozos, 2u) << "the next sample starts a new chunk";
    // A sample takes the epoch that the store has when it is pushed.
    EXPECT_EQ(a.muestras.front().epoca, 3u);
}

TEST(Almacen, la_captura_recibe_cada_muestra_sin_recorte_y_se_toma_dejandola_abierta) {
    auto a = crear(2 * S);
    meter(a, 0, 0, true);  // before collection starts
    a.captura.emplace();
    for (std::int64_t t = 1; t <= 10; ++t) meter(a, 0, t * S, true);
    // With a 2 s window and a key each second, those at 8, 9 and 10 s remain. The capture list is
    // not trimmed and has all ten.
    EXPECT_EQ(a.muestras.size(), 3u);
    auto tomadas = al::tomar_captura(a);
    ASSERT_EQ(tomadas.size(), 10u);
    EXPECT_EQ(tomadas.front().tiempo, S);
    ASSERT_TRUE(a.captura);
    // Taking the samples leaves an empty list and not a closed one, so collecting goes on without
    // another emplace.
    EXPECT_TRUE(a.captura->empty());
    meter(a, 1, 11 * S, true);
    EXPECT_EQ(al::tomar_captura(a).size(), 1u);

    auto fuera = al::sacar_muestras(a);
    // The three video samples plus the audio at 11 s, which is just 1 s ahead of the video and so
    // trims nothing.
    EXPECT_EQ(fuera.size(), 4u);
    EXPECT_TRUE(a.muestras.empty());
}

TEST(Almacen, guardar_muestra_marca_clave_y_bytes_muestras_suma_lo_guardado) {
    auto compartido = al::compartir(crear(al::kVentanaSinFin));
    auto b = bytes(100);
    al::guardar_muestra(*compartido, 2, 7, 213'333, b);
    al::guardar_muestra(*compartido, 1, 8, 213'333, std::span(b).first(20));
    // Asked before the lock is taken below, because bytes_muestras locks the store itself. 100 +
    // 20 bytes were stored.
    EXPECT_EQ(compartido->bytes_muestras(), 120u);
    auto g = compartido->cerrojo.bloquear();
    EXPECT_EQ(g->muestras[0].clave, 1);
    EXPECT_EQ(g->muestras[0].pista, 2);
    EXPECT_EQ(g->muestras[0].duracion, 213'333);
    // Both packets share a chunk, so the second starts right after the 100 bytes of the first.
    EXPECT_EQ(g->muestras[1].posicion, 100u);
    EXPECT_TRUE(g->claves.empty()) << "audio packets are no video key frames";
}

}  // namespace
