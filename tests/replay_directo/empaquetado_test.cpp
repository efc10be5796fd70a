// What a live output sends: its timeline, its drops, audio and video in time order, the FLV tag
// bodies and metadata, and the health measure.
#include "replay/directo/empaquetado.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "idioma/idioma.hpp"
#include "replay/directo/rtmp.hpp"

namespace {

using namespace replay::directo;

std::shared_ptr<const std::vector<std::uint8_t>> datos(std::vector<std::uint8_t> d) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(d));
}

Cabecera cabecera(std::string etiqueta, std::vector<std::uint8_t> privado = {1, 2, 3}, std::uint32_t fps = 30) {
    return Cabecera{std::move(privado), std::move(etiqueta), 1280, 720, fps};
}
Video video(std::int64_t ms, bool clave, std::uint8_t b = 0x65) { return Video{datos({b, 0xAA}), ms * 10'000, clave}; }
Sonido sonido(std::int64_t ms) { return Sonido{datos({0x21, 0x10}), ms * 10'000}; }

// Everything that can go out now, as (time, video) pairs, with its tags.
struct Enviado {
    std::int64_t tiempo;
    bool video;
    std::vector<Etiqueta> etiquetas;
};
std::vector<Enviado> soltar(Empaquetado& e, std::int64_t ahora) {
    std::vector<Enviado> r;
    while (auto x = e.siguiente(ahora)) r.push_back({x->tiempo, x->video, e.preparar(*x)});
    return r;
}

TEST(Empaquetado, el_primer_fotograma_clave_va_en_cero_y_el_sonido_anterior_se_pierde) {
    Empaquetado e(6'000'000);
    e.tomar(cabecera("avc1"), 0, 0);
    EXPECT_FALSE(e.tomar(sonido(5000), 0, 0));   // before any key frame: dropped, not a lost frame
    EXPECT_TRUE(e.tomar(video(5010, false), 0, 0));  // no key frame yet
    EXPECT_FALSE(e.tomar(video(5033, true), 0, 0));
    e.tomar(sonido(5033), 0, 0);
    const auto s = soltar(e, 0);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].tiempo, 0);
    EXPECT_TRUE(s[0].video);
    EXPECT_EQ(s[1].tiempo, 0);
    EXPECT_FALSE(s[1].video);
    // Metadata, the sequence header, then the frame; the audio header before the first audio.
    ASSERT_EQ(s[0].etiquetas.size(), 3u);
    EXPECT_EQ(s[0].etiquetas[0].tipo, 18);
    EXPECT_EQ(s[0].etiquetas[1].datos, (std::vector<std::uint8_t>{0x17, 0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(s[0].etiquetas[2].datos, (std::vector<std::uint8_t>{0x17, 0x01, 0, 0, 0, 0x65, 0xAA}));
    EXPECT_TRUE(s[0].etiquetas[2].fotograma);
    ASSERT_EQ(s[1].etiquetas.size(), 2u);
    EXPECT_EQ(s[1].etiquetas[0].datos, (std::vector<std::uint8_t>{0xAF, 0x00, 0x11, 0x90}));
    EXPECT_EQ(s[1].etiquetas[1].datos, (std::vector<std::uint8_t>{0xAF, 0x01, 0x21, 0x10}));
    EXPECT_EQ(s[1].etiquetas[1].id_chunk, 4u);
    EXPECT_EQ(s[0].etiquetas[2].id_chunk, 6u);
}

TEST(Empaquetado, tras_una_cabecera_nueva_la_linea_sigue_34_ms_despues) {
    Empaquetado e(6'000'000);
    e.tomar(cabecera("avc1"), 0, 0);
    e.tomar(video(100, true), 0, 0);
    e.tomar(video(133, false), 0, 0);
    e.tomar(video(166, false), 0, 0);
    soltar(e, 0);
    EXPECT_EQ(e.ultimo_video(), 67);
    // The encoder restarts with a new configuration and its own clock.
    e.tomar(cabecera("avc1", {9, 9}), 0, 0);
    EXPECT_TRUE(e.tomar(video(7, false), 0, 0));
    e.tomar(video(10, true), 0, 0);
    e.tomar(video(43, false), 0, 0);
    const auto s = soltar(e, 0);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].tiempo, 100);
    EXPECT_EQ(s[1].tiempo, 133);
    ASSERT_EQ(s[0].etiquetas.size(), 2u);  // metadata was sent already
    EXPECT_EQ(s[0].etiquetas[0].datos, (std::vector<std::uint8_t>{0x17, 0, 0, 0, 0, 9, 9}));
    EXPECT_EQ(s[0].etiquetas[0].tiempo, 100u);
}

TEST(Empaquetado, con_181_paquetes_esperando_a_30_fps_se_salta_hasta_el_siguiente_clave) {
    Empaquetado e(6'000'000);
    e.tomar(cabecera("avc1"), 0, 0);
    e.tomar(video(0, true), 0, 0);
    EXPECT_FALSE(e.tomar(video(33, false), 180, 0));
    EXPECT_TRUE(e.tomar(video(66, false), 181, 0));
    EXPECT_TRUE(e.tomar(video(100, false), 10, 0));  // still waiting for a key frame
    EXPECT_FALSE(e.tomar(video(133, true), 400, 0));  // a key frame always goes in
    EXPECT_FALSE(e.tomar(video(166, false), 10, 0));
    std::vector<std::int64_t> tiempos;
    for (const auto& s : soltar(e, 0)) tiempos.push_back(s.tiempo);
    EXPECT_EQ(tiempos, (std::vector<std::int64_t>{0, 33, 133, 167}));
}

TEST(Empaquetado, los_tiempos_de_video_caen_en_la_rejilla_y_siempre_avanzan) {
    // Times as a loaded capture hands them: late, early, two on one tick, one going back.
    const struct {
        std::uint32_t fps;
        std::vector<std::int64_t> llegadas;
        std::vector<std::int64_t> enviados;
    } casos[] = {
        {30, {0, 33, 66, 100, 116, 150, 149, 200, 201, 333}, {0, 33, 67, 100, 133, 167, 200, 233, 267, 333}},
        {60, {0, 16, 33, 41, 50, 1000}, {0, 17, 33, 50, 67, 1000}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fps);
        Empaquetado e(6'000'000);
        e.tomar(cabecera("avc1", {1, 2, 3}, c.fps), 0, 0);
        for (std::size_t i = 0; i < c.llegadas.size(); ++i) e.tomar(video(c.llegadas[i], i == 0), 0, 0);
        std::vector<std::int64_t> tiempos;
        for (const auto& s : soltar(e, 0)) tiempos.push_back(s.tiempo);
        EXPECT_EQ(tiempos, c.enviados);
        // Read back at the stream's rate, as ffmpeg does, no two frames share a tick.
        for (std::size_t i = 1; i < tiempos.size(); ++i)
            EXPECT_LT(std::llround(tiempos[i - 1] * c.fps / 1000.0), std::llround(tiempos[i] * c.fps / 1000.0)) << i;
    }
}

TEST(Empaquetado, el_video_espera_al_sonido_con_limites) {
    Empaquetado e(6'000'000);
    e.tomar(cabecera("avc1"), 0, 0);
    e.tomar(video(0, true), 0, 0);
    e.tomar(sonido(0), 0, 0);
    for (int i = 1; i <= 10; ++i) e.tomar(video(i * 33, false), 0, 0);
    // Audio only reached 0: the frames after it wait.
    auto s = soltar(e, 100);
    ASSERT_EQ(s.size(), 2u);
    e.tomar(sonido(200), 0, 100);
    s = soltar(e, 100);
    ASSERT_EQ(s.size(), 7u);  // 33..198, then the audio at 200; video from 231 waits
    EXPECT_EQ(s.back().tiempo, 200);
    EXPECT_FALSE(s.back().video);
    EXPECT_EQ(soltar(e, 2099).size(), 0u);
    // Audio that stays quiet for two seconds no longer holds video back.
    s = soltar(e, 2100);
    EXPECT_EQ(s.size(), 4u);

    // Never more than 1500 ms behind the newest entry.
    Empaquetado f(6'000'000);
    f.tomar(cabecera("avc1"), 0, 0);
    f.tomar(video(0, true), 0, 0);
    f.tomar(sonido(0), 0, 0);
    soltar(f, 0);
    f.tomar(video(33, false), 0, 0);
    f.tomar(video(1567, false), 0, 0);
    s = soltar(f, 0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].tiempo, 33);

    // Never more than 600 entries.
    Empaquetado g(6'000'000);
    g.tomar(cabecera("avc1", {1}, 1000), 0, 0);
    g.tomar(video(0, true), 0, 0);
    g.tomar(sonido(0), 0, 0);
    soltar(g, 0);
    for (int i = 1; i <= 601; ++i) g.tomar(video(i, false), 0, 0);
    s = soltar(g, 0);
    EXPECT_EQ(s.size(), 1u);
}

TEST(Empaquetado, sonido_con_el_mismo_tiempo_se_pierde) {
    Empaquetado e(6'000'000);
    e.tomar(cabecera("avc1"), 0, 0);
    e.tomar(video(0, true), 0, 0);
    e.tomar(sonido(21), 0, 0);
    e.tomar(sonido(21), 0, 0);
    e.tomar(sonido(20), 0, 0);
    e.tomar(sonido(42), 0, 0);
    e.tomar(video(100, false), 0, 0);
    std::vector<std::int64_t> audio;
    for (const auto& s : soltar(e, 0))
        if (!s.video) audio.push_back(s.tiempo);
    EXPECT_EQ(audio, (std::vector<std::int64_t>{21, 42}));
}

TEST(Empaquetado, formas_mejoradas_y_metadatos) {
    struct Caso {
        const char* etiqueta;
        std::uint8_t clave;
        std::uint8_t otro;
        double codigo;
    };
    const Caso casos[] = {{"hvc1", 0x93, 0xA3, 1752589105.0}, {"av01", 0x91, 0xA1, 1635135537.0}, {"avc1", 0x17, 0x27, 7.0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.etiqueta);
        Empaquetado e(6'000'000);
        e.tomar(cabecera(c.etiqueta, {7, 7}), 0, 0);
        e.tomar(video(0, true), 0, 0);
        e.tomar(video(33, false), 0, 0);
        e.tomar(video(66, true), 0, 0);
        const auto s = soltar(e, 0);
        ASSERT_EQ(s.size(), 3u);
        const auto meta = decodificar_amf(s[0].etiquetas[0].datos);
        ASSERT_TRUE(meta);
        ASSERT_EQ(meta->size(), 3u);
        EXPECT_EQ((*meta)[0].texto, "@setDataFrame");
        EXPECT_EQ((*meta)[1].texto, "onMetaData");
        const auto& o = (*meta)[2].objeto;
        ASSERT_EQ(o.size(), 12u);
        EXPECT_EQ(s[0].etiquetas[0].datos[29], 0x08);  // an ECMA array
        const char* claves[] = {"width", "height", "framerate", "videocodecid", "videodatarate", "audiocodecid",
                                "audiodatarate", "audiosamplerate", "audiosamplesize", "audiochannels", "stereo", "encoder"};
        for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(o[i].clave, claves[i]);
        EXPECT_EQ(o[3].valor.numero, c.codigo);
        EXPECT_EQ(o[4].valor.numero, 6000.0);
        EXPECT_EQ(o[11].valor.texto, "Vornelle Kestrun");
        const std::string cc = c.etiqueta;
        const auto& cab = s[0].etiquetas[1].datos;
        const auto& f0 = s[0].etiquetas[2].datos;
        if (cc == "avc1") {
            EXPECT_EQ(cab, (std::vector<std::uint8_t>{0x17, 0, 0, 0, 0, 7, 7}));
            EXPECT_EQ(f0, (std::vector<std::uint8_t>{0x17, 1, 0, 0, 0, 0x65, 0xAA}));
        } else {
            std::vector<std::uint8_t> esperado{0x90};
            esperado.insert(esperado.end(), cc.begin(), cc.end());
            esperado.insert(esperado.end(), {7, 7});
            EXPECT_EQ(cab, esperado);
            std::vector<std::uint8_t> marco{c.clave};
            marco.insert(marco.end(), cc.begin(), cc.end());
            marco.insert(marco.end(), {0x65, 0xAA});
            EXPECT_EQ(f0, marco);
        }
        EXPECT_EQ(s[1].etiquetas[0].datos[0], c.otro);
        EXPECT_EQ(s[2].etiquetas.size(), 1u);  // a later key frame needs no header again
    }
}

TEST(Empaquetado, cada_hueco_de_la_rejilla_cuenta_como_perdido_venga_de_donde_venga) {
    Empaquetado e(6'000'000);
    e.tomar(cabecera("avc1"), 0, 0);
    e.tomar(video(0, true), 0, 0);
    e.tomar(video(33, false), 0, 0);
    e.tomar(video(133, false), 0, 0);  // two frames the capture never made
    soltar(e, 0);
    EXPECT_EQ(e.huecos(), 2u);
    // Dropped by the queue: the gap shows once the next key frame goes out.
    EXPECT_TRUE(e.tomar(video(167, false), 500, 0));
    EXPECT_TRUE(e.tomar(video(200, false), 0, 0));
    e.tomar(video(233, true), 0, 0);
    soltar(e, 0);
    EXPECT_EQ(e.huecos(), 4u);
    // While no connection takes them, and then a new encoder: its first frame follows on.
    e.nueva_conexion();
    EXPECT_TRUE(e.tomar_sin_conexion(video(267, false)));
    e.tomar(cabecera("avc1", {7}), 0, 0);
    e.tomar(video(5, true), 0, 0);
    const auto s = soltar(e, 0);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].tiempo, 267);
    EXPECT_EQ(e.huecos(), 4u);
}

TEST(Salud, un_directo_por_debajo_de_su_ritmo_nunca_va_bien) {
    // 30 fps due; frames sent per one-second sample, nothing counted lost yet.
    const struct {
        int por_segundo;
        int nivel;
    } casos[] = {{30, 0}, {28, 0}, {24, 1}, {10, 2}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.por_segundo);
        Salud s;
        std::uint64_t enviadas = 1;
        int nivel = -1;
        for (int i = 0; i < 5; ++i) {
            nivel = s.muestra(0, 1, 0, 30u, enviadas, 0).nivel;
            enviadas += static_cast<std::uint64_t>(c.por_segundo);
        }
        EXPECT_EQ(nivel, c.nivel);
    }
}

TEST(Salud, niveles_por_cola_y_perdidas) {
    // 30 fps: 77 packets per second.
    {
        Salud s;
        EXPECT_EQ(s.muestra(0, 1, 0, 30u, 0, 0).nivel, 0);
        const auto m = s.muestra(0, 1, 92, 30u, 30, 0);  // 1.2 s
        EXPECT_NEAR(m.cola, 92.0 / 77.0, 1e-9);
        EXPECT_EQ(m.nivel, 1);
        // Back under 0.4 s: still "justa" for four samples, "bien" at the fifth.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(s.muestra(0, 1, 10, 30u, 60 + i * 30, 0).nivel, 1) << i;
        EXPECT_EQ(s.muestra(0, 1, 10, 30u, 300, 0).nivel, 0);
    }
    struct Caso {
        std::uint64_t enviadas;
        std::uint64_t perdidas;
        int nivel;
    };
    const Caso casos[] = {{99, 1, 2}, {149, 1, 1}, {100, 0, 0}};
    for (const auto& c : casos) {
        Salud s;
        (void)s.muestra(0, 1, 0, 30u, 0, 0);
        EXPECT_EQ(s.muestra(0, 1, 0, 30u, c.enviadas, c.perdidas).nivel, c.nivel) << c.enviadas;
    }
    {
        Salud s;
        EXPECT_EQ(s.muestra(0, 1, 193, 30u, 0, 0).nivel, 2);  // 2.5 s
        EXPECT_EQ(s.muestra(2'000'000, 2, 0, std::nullopt, 0, 0).kbps, 8000u);
    }
    {
        // A slowly growing backlog over 0.4 s turns "justa" at the fourth rise.
        Salud s;
        int nivel = 0;
        for (int i = 1; i <= 4; ++i) nivel = s.muestra(0, 1, static_cast<std::size_t>(31 + i * 5), 30u, 0, 0).nivel;
        EXPECT_EQ(nivel, 1);
    }
    EXPECT_FALSE(texto_aviso_subida(0));
    EXPECT_EQ(texto_aviso_subida(1)->mensaje, "La subida va justa: baja los Mbps antes de que se corte.");
    EXPECT_EQ(texto_aviso_subida(2)->mensaje, "Tu subida no da para estos Mbps: baja los Mbps del directo.");
}

// The advice names what the counters show: frames missing while nothing waits to be sent were
// lost before the upload (a lower rate or size helps, more Mbps would not); a queue that fills,
// or one that filled while the frames went missing, is the upload.
TEST(Salud, el_consejo_nombra_la_causa_que_dicen_los_contadores) {
    idioma::poner_idioma("es");
    struct Muestra {
        std::size_t pendientes;  // 77 a second at 30 fps
        std::uint64_t enviadas, perdidas;
    };
    const struct Caso {
        const char* nombre;
        std::vector<Muestra> muestras;
        int nivel;
        Causa causa;
        const char* aviso;
    } casos[] = {
        {"half the frames lost, the queue empty",
         {{0, 1, 0}, {0, 16, 14}}, 2, Causa::Equipo,
         "Este PC no llega a hacer las imágenes del directo: baja sus imágenes por segundo o su resolución."},
        {"a few frames short of the rate, the queue empty",
         {{0, 1, 0}, {0, 25, 0}, {0, 49, 0}, {0, 73, 0}, {0, 97, 0}}, 1, Causa::Equipo,
         "Este PC va justo para hacer las imágenes del directo: baja sus imágenes por segundo o su resolución."},
        {"the queue past 2.5 s, nothing lost",
         {{0, 1, 0}, {193, 31, 0}}, 2, Causa::Subida, "Tu subida no da para estos Mbps: baja los Mbps del directo."},
        {"frames lost after the queue held a second",
         {{0, 1, 0}, {92, 31, 0}, {5, 40, 20}}, 2, Causa::Subida, "Tu subida no da para estos Mbps: baja los Mbps del directo."},
        {"a queue over a second, nothing lost",
         {{0, 1, 0}, {92, 31, 0}}, 1, Causa::Subida, "La subida va justa: baja los Mbps antes de que se corte."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Salud s;
        Medida m;
        for (const auto& x : c.muestras) m = s.muestra(0, 1, x.pendientes, 30u, x.enviadas, x.perdidas);
        EXPECT_EQ(m.nivel, c.nivel);
        EXPECT_EQ(m.causa, c.causa);
        const auto aviso = texto_aviso_subida(m.nivel, m.causa);
        EXPECT_EQ(aviso.has_value(), c.aviso != nullptr);
        EXPECT_EQ(aviso ? aviso->mensaje : std::string(), c.aviso ? std::string(c.aviso) : std::string());
    }
}

}  // namespace
