// Recordings: the timeline that leaves pauses out, what is written at each pass, the disk checks,
// the writer on the fake clock into real files that ffprobe reads, and the control thread's
// record, pause, marker and stop orders with what the user is told.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "replay/ajustes.hpp"
#include "replay/almacen.hpp"
#include "replay/carpeta.hpp"
#include "replay/codificador.hpp"
#include "replay/control.hpp"
#include "replay/estado.hpp"
#include "replay/grabacion.hpp"
#include "replay/marcas.hpp"
#include "muestras_falsas.hpp"

namespace prueba_grabacion {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace al = replay::almacen;
using muestras_falsas::kS;
using Muestra = al::Muestra;

Muestra video(std::int64_t t, bool clave) {
    Muestra m;
    m.tiempo = t;
    m.duracion = kS / 10;
    m.clave = clave;
    return m;
}
Muestra sonido(std::int64_t t, std::uint8_t pista = 1) {
    Muestra m;
    m.tiempo = t;
    m.duracion = kS / 10;
    m.pista = pista;
    return m;
}
// Video at 10 fps with a key frame each second, and one audio packet per frame on each track.
void filtrar_tramo(replay::LineaGrabacion& l, std::int64_t desde, std::int64_t hasta, int pistas = 1) {
    for (std::int64_t t = desde; t < hasta; t += kS / 10) {
        replay::linea_filtrar(l, video(t, t % kS == 0));
        for (int p = 1; p <= pistas; ++p) replay::linea_filtrar(l, sonido(t, static_cast<std::uint8_t>(p)));
    }
}

TEST(LineaGrabacion, una_pausa_de_20_s_no_queda_y_se_sigue_en_una_clave) {
    auto l = replay::linea_nueva(1);
    filtrar_tramo(l, 0, 5 * kS);
    replay::linea_pausa(l, true);
    filtrar_tramo(l, 5 * kS, 25 * kS);
    replay::linea_pausa(l, false);
    // The resume comes between key frames: what precedes the next one is left out.
    filtrar_tramo(l, 25 * kS + kS / 2, 30 * kS);
    ASSERT_EQ(l.tramos.size(), 2u);
    EXPECT_EQ(l.tramos[0].fin, 5 * kS);
    EXPECT_EQ(l.tramos[1].inicio, 26 * kS);
    EXPECT_EQ(l.tramos[1].desfase, 21 * kS);

    std::vector<std::int64_t> tiempos_video;
    bool clave_tras_hueco = false;
    for (const auto& m : l.pendientes) {
        if (m.pista != 0) {
            EXPECT_LT(m.tiempo, 9 * kS) << "audio in a pause or before the resume's key frame stays out";
            continue;
        }
        if (!tiempos_video.empty() && tiempos_video.back() == 5 * kS - kS / 10) clave_tras_hueco = m.clave;
        tiempos_video.push_back(m.tiempo);
    }
    ASSERT_EQ(tiempos_video.size(), 90u);
    for (std::size_t i = 1; i < tiempos_video.size(); ++i)
        EXPECT_EQ(tiempos_video[i] - tiempos_video[i - 1], kS / 10) << "no gap at " << i;
    EXPECT_TRUE(clave_tras_hueco);
}

TEST(LineaGrabacion, el_sonido_que_vuelve_atras_no_entra) {
    auto l = replay::linea_nueva(2);
    replay::linea_filtrar(l, video(0, true));
    for (std::int64_t t : {kS / 10, 2 * kS / 10, 3 * kS / 10, kS / 10 + kS / 20, 3 * kS / 10, 4 * kS / 10})
        replay::linea_filtrar(l, sonido(t));
    replay::linea_filtrar(l, sonido(kS / 20, 2));  // the other track keeps its own order
    std::vector<std::pair<std::uint8_t, std::int64_t>> audio;
    for (const auto& m : l.pendientes)
        if (m.pista != 0) audio.emplace_back(m.pista, m.tiempo);
    EXPECT_EQ(audio, (std::vector<std::pair<std::uint8_t, std::int64_t>>{
                         {1, kS / 10}, {1, 2 * kS / 10}, {1, 3 * kS / 10}, {1, 4 * kS / 10}, {2, kS / 20}}));
}

TEST(LineaGrabacion, tras_una_pausa_el_sonido_no_empieza_dentro_del_anterior) {
    // Sound runs 70 ms behind the picture: the last sample before the pause starts 30 ms before
    // the picture's end and lasts 100 ms; after the resume the first one starts 20 ms after the
    // key frame. Moved back over the pause, it would start 50 ms inside the one before.
    auto l = replay::linea_nueva(1);
    for (std::int64_t t = 0; t < kS; t += kS / 10) {
        replay::linea_filtrar(l, video(t, t == 0));
        replay::linea_filtrar(l, sonido(t + kS * 7 / 100));
    }
    replay::linea_pausa(l, true);
    replay::linea_pausa(l, false);
    replay::linea_filtrar(l, video(3 * kS, true));
    for (std::int64_t t = 3 * kS + kS / 50; t < 4 * kS; t += kS / 10) replay::linea_filtrar(l, sonido(t));
    std::int64_t hasta = 0;
    std::size_t tras = 0;
    for (const auto& m : l.pendientes) {
        if (m.pista == 0) continue;
        EXPECT_GE(m.tiempo, hasta) << "a track never overlaps itself";
        hasta = m.tiempo + m.duracion;
        tras += m.tiempo > kS;
    }
    EXPECT_EQ(tras, 9u) << "only the one sample that would overlap stays out";
}

TEST(LineaGrabacion, pistas_de_audio_sin_tramo_o_desconocidas_no_entran) {
    auto l = replay::linea_nueva(1);
    replay::linea_filtrar(l, sonido(0));          // before any picture
    replay::linea_filtrar(l, video(kS / 10, false));  // no key frame yet
    replay::linea_filtrar(l, video(kS, true));
    replay::linea_filtrar(l, sonido(kS, 2));      // a track the recording does not have
    replay::linea_filtrar(l, sonido(kS));
    ASSERT_EQ(l.pendientes.size(), 2u);
    EXPECT_TRUE(l.pendientes[0].clave);
    EXPECT_EQ(l.pendientes[1].pista, 1);
}

TEST(PartirPendientes, se_escribe_hasta_la_clave_que_el_audio_ya_alcanzo) {
    auto l = replay::linea_nueva(1);
    filtrar_tramo(l, 0, 3 * kS);
    // Audio up to 2.9 s: the cut is the key frame at 2 s; the 1 s one is behind it.
    auto escrito = replay::partir_pendientes(l);
    ASSERT_FALSE(escrito.empty());
    for (const auto& m : escrito) EXPECT_LT(m.tiempo, 2 * kS);
    EXPECT_EQ(escrito.size(), 40u);
    ASSERT_FALSE(l.pendientes.empty());
    EXPECT_TRUE(l.pendientes.front().clave);
    EXPECT_EQ(l.pendientes.front().tiempo, 2 * kS);

    // With no video pending nothing is written, whatever audio waits.
    auto solo = replay::linea_nueva(1);
    EXPECT_TRUE(replay::partir_pendientes(solo).empty());
}

TEST(PartirPendientes, una_pista_que_calla_retiene_el_archivo_unos_10_s_como_mucho) {
    auto l = replay::linea_nueva(2);
    // The second track never sends: the audio mark never reaches a key frame.
    filtrar_tramo(l, 0, 9 * kS);
    for (auto& m : l.pendientes) ASSERT_NE(m.pista, 2);
    EXPECT_TRUE(replay::partir_pendientes(l).empty());
    filtrar_tramo(l, 9 * kS, 11 * kS);
    // The pending video now spans more than 10 s: cut at its newest key frame.
    auto escrito = replay::partir_pendientes(l);
    ASSERT_FALSE(escrito.empty());
    EXPECT_EQ(l.pendientes.front().tiempo, 10 * kS);
}

TEST(PartirPendientes, el_video_parado_mas_de_10_s_deja_pasar_todo) {
    auto l = replay::linea_nueva(1);
    filtrar_tramo(l, 0, kS);
    for (std::int64_t t = kS; t < 13 * kS; t += kS / 10) replay::linea_filtrar(l, sonido(t));
    const auto n = l.pendientes.size();
    EXPECT_EQ(replay::partir_pendientes(l).size(), n);
    EXPECT_TRUE(l.pendientes.empty());
}

TEST(RevisarDisco, avisa_una_vez_y_para_una_vez) {
    struct Caso {
        std::vector<std::uint64_t> libres;
        int poco, parar;
    };
    const Caso casos[] = {
        {{20'000'000'000, 10'000'000'000}, 0, 0},
        {{9'000'000'000, 9'000'000'000, 8'000'000'000}, 1, 0},
        {{1'900'000'000, 1'900'000'000}, 0, 1},
        {{9'000'000'000, 1'999'999'999, 1'000}, 1, 1},
        {{2'000'000'000}, 1, 0},
    };
    for (const auto& c : casos) {
        replay::AvisosDisco enviados;
        int poco = 0, parar = 0;
        for (auto libre : c.libres)
            if (auto o = replay::revisar_disco(libre, enviados)) {
                poco += std::holds_alternative<replay::orden::PocoDisco>(*o);
                parar += std::holds_alternative<replay::orden::Parar>(*o);
            }
        EXPECT_EQ(poco, c.poco) << c.libres.front();
        EXPECT_EQ(parar, c.parar) << c.libres.front();
    }
}

TEST(SiguienteArchivo, salta_los_nombres_con_su_gemelo_en_el_otro_contenedor) {
    apoyo::CarpetaTemporal tmp;
    std::FILE* f = std::fopen((tmp / "partida (2).mp4").c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::uint32_t n = 1;
    EXPECT_EQ(replay::siguiente_archivo(tmp / "partida.mkv", n), tmp / "partida (3).mkv");
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(replay::siguiente_archivo(tmp / "partida.mkv", n), tmp / "partida (4).mkv");
}

// ---- the writer into real files ---------------------------------------------------------------

std::string ejecutar(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}
double duracion(const fs::path& p) {
    return std::atof(ejecutar("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + p.string() + "'").c_str());
}

// `segundos` of 64×48 H.264 at 30 fps (a key frame each second) and a stereo tone in AAC from
// the capture's own encoders, in time order.
struct Grabado {
    std::vector<Muestra> muestras;
    std::vector<std::uint8_t> descripcion;
    std::vector<std::uint8_t> tipo_audio;
};
Grabado codificar(int segundos) {
    namespace co = replay::codificador;
    co::AjustesCodificador a;
    a.ancho = 64;
    a.alto = 48;
    a.fps = 30;
    a.bitrate = 1'000'000;
    a.baja_latencia = true;
    auto e = co::crear(a);
    EXPECT_TRUE(e.ok());
    auto almacen = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    co::CeldaCompartida celda;
    std::vector<std::uint8_t> y(64 * 48), uv(64 * 24, 128);
    for (int i = 0; i < segundos * 30; ++i) {
        for (std::size_t k = 0; k < y.size(); ++k) y[k] = static_cast<std::uint8_t>((k + static_cast<std::size_t>(i) * 3) & 0xFF);
        co::CuadroNv12 c{i * kS / 30, kS / 30, y.data(), 64, uv.data(), 64, i % 30 == 0};
        EXPECT_TRUE(replay::editor::procesar_muestra(*e, c, *almacen, celda).ok());
    }
    replay::editor::cerrar_codificador(*e);
    auto aac = replay::editor::crear_codificador_aac();
    EXPECT_TRUE(aac.ok());
    for (int b = 0; b < segundos * 50 + 10; ++b) {
        std::vector<std::int16_t> bloque(960 * 2);
        for (int i = 0; i < 960; ++i)
            bloque[2 * static_cast<std::size_t>(i)] = bloque[2 * static_cast<std::size_t>(i) + 1] =
                static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * (b * 960 + i) / 48000.0));
        EXPECT_TRUE(replay::editor::codificar_audio(**aac, bloque, b * kS / 50, *almacen, 1).ok());
    }
    Grabado g;
    g.muestras = *al::copiar_ultimos(*almacen, al::kVentanaSinFin);
    std::stable_sort(g.muestras.begin(), g.muestras.end(), [](const Muestra& x, const Muestra& y) { return x.tiempo < y.tiempo; });
    g.descripcion = *celda.bloquear()->descripcion;
    g.tipo_audio = replay::editor::descripcion_aac(**aac);
    return g;
}

class DiscoFijo final : public replay::EspacioDisco {
public:
    std::uint64_t libre(const fs::path&) override { return bytes.load(); }
    std::atomic<std::uint64_t> bytes{50'000'000'000};
};

class Escritor : public ::testing::Test {
protected:
    void SetUp() override {
        idioma::poner_idioma("es");
        // What the writer's disk check sends lands here.
        g_.emisor.bloquear()->emplace(canal_);
        receptor_.emplace(canal_);
    }
    void TearDown() override {
        if (r_) r_->hilo.parar();
    }
    void empezar(const fs::path& ruta, bool mkv, bool descritas = true) {
        if (descritas) {
            auto a = almacen_->cerrojo.bloquear();
            a->descripciones[0] = fuente_.descripcion;
            a->descripciones[1] = fuente_.descripcion;
        }
        tipos_->bloquear()->assign(1, fuente_.tipo_audio);
        replay::PedidoGrabacion p;
        p.ruta = ruta;
        p.pistas = {"Juego"};
        p.almacen = almacen_;
        p.tipos_audio = tipos_;
        p.mkv = mkv;
        p.disco = disco_;
        auto r = replay::empezar_grabacion(g_, std::move(p), "Juego A");
        ASSERT_TRUE(r.ok()) << r.mensaje();
        r_.emplace(std::move(*r));
    }
    // The capture delivers the samples of [desde, hasta) s, then one pass runs.
    void pase(double desde, double hasta, std::uint32_t epoca = 0) {
        ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
        {
            auto a = almacen_->cerrojo.bloquear();
            ASSERT_TRUE(a->captura);
            for (auto m : fuente_.muestras)
                if (m.tiempo >= desde * kS && m.tiempo < hasta * kS) {
                    m.epoca = epoca;
                    a->captura->push_back(m);
                }
        }
        reloj_->avanzar(500ms);
        // The pass is over once the writer waits again: flags set after this belong to the next.
        ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
    }
    // As the real capture delivers: the video encoder's delay makes each picture reach the store
    // after the sound of its moment, so a pass brings the sound of [a0, a1) s and the pictures of
    // [v0, v1) s; the epoch's description comes with its first picture.
    void entregar(double a0, double a1, double v0, double v1, std::uint32_t epoca = 0) {
        ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
        {
            auto a = almacen_->cerrojo.bloquear();
            ASSERT_TRUE(a->captura);
            for (auto m : fuente_.muestras)
                if (m.pista != 0 && m.tiempo >= a0 * kS && m.tiempo < a1 * kS) {
                    m.epoca = epoca;
                    a->captura->push_back(m);
                }
            for (auto m : fuente_.muestras)
                if (m.pista == 0 && m.tiempo >= v0 * kS && m.tiempo < v1 * kS) {
                    m.epoca = epoca;
                    a->descripciones.try_emplace(epoca, fuente_.descripcion);
                    a->captura->push_back(m);
                }
        }
        reloj_->avanzar(500ms);
        ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
    }
    nucleo::Resultado<double> terminar() {
        EXPECT_TRUE(reloj_->aguardar_esperas_de(500ms));
        r_->parar->store(true);
        r_->hilo.parar();
        auto c = r_->resultado->bloquear();
        auto res = c->value_or(nucleo::fallo("sin resultado"));
        r_.reset();
        return res;
    }

    plataforma::prueba::Maquina maquina_;
    nucleo::reloj::RelojFalso reloj_;
    replay::Grabador g_;
    std::shared_ptr<replay::Canal> canal_ = std::make_shared<replay::Canal>();
    std::optional<replay::Receptor> receptor_;
    inline static Grabado fuente_;
    std::shared_ptr<al::AlmacenCompartido> almacen_ = al::compartir(*al::crear(std::nullopt, al::kVentanaSinFin));
    std::shared_ptr<replay::audio::InfoCodecs> tipos_ = std::make_shared<replay::audio::InfoCodecs>();
    std::optional<replay::GrabacionEnMarcha> r_;
    apoyo::CarpetaTemporal tmp_;
    std::shared_ptr<DiscoFijo> disco_ = std::make_shared<DiscoFijo>();

public:
    static void SetUpTestSuite() { fuente_ = codificar(8); }
};

TEST_F(Escritor, una_pausa_no_queda_en_el_archivo_y_se_sigue_en_una_clave) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        const fs::path ruta = tmp_ / (mkv ? "partida.mkv" : "partida.mp4");
        empezar(ruta, mkv);
        pase(0, 1);
        pase(1, 2.5);
        r_->pausa->store(true);
        pase(2.5, 4);
        pase(4, 5.5);
        r_->pausa->store(false);
        // Resumed at 5.5 s: the picture starts again at the encoder's next key frame.
        pase(5.5, 7);
        std::int64_t reanuda = 7 * kS;
        int cuadros_tras = 0;
        for (const auto& m : fuente_.muestras)
            if (m.pista == 0 && m.tiempo >= 55 * kS / 10 && m.tiempo < 7 * kS) {
                if (m.clave) reanuda = std::min(reanuda, m.tiempo);
                if (m.tiempo >= reanuda) ++cuadros_tras;
            }
        ASSERT_LT(reanuda, 7 * kS);
        const double esperado = 2.5 + static_cast<double>(7 * kS - reanuda) / kS;
        ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
        {
            auto p = r_->progreso->bloquear();
            EXPECT_FALSE(p->pausada);
            EXPECT_NEAR(p->capturados, esperado, 0.05);
        }
        auto s = terminar();
        ASSERT_TRUE(s.ok()) << s.mensaje();
        EXPECT_NEAR(*s, esperado, 0.05);
        EXPECT_NEAR(duracion(ruta), esperado, 0.1);
        const std::string q = "'" + ruta.string() + "'";
        const std::string paquetes =
            ejecutar("ffprobe -v error -select_streams v -show_entries packet=pts_time,flags -of csv=p=0 " + q);
        // 2.5 s before the pause and what followed the key frame after it, with that key frame
        // where the pause was cut out.
        EXPECT_EQ(std::count(paquetes.begin(), paquetes.end(), '\n'), 75 + cuadros_tras) << paquetes;
        std::vector<std::string> lineas;
        for (std::size_t i = 0, j; (j = paquetes.find('\n', i)) != std::string::npos; i = j + 1)
            lineas.push_back(paquetes.substr(i, j - i));
        ASSERT_GT(lineas.size(), 75u);
        EXPECT_NE(lineas[75].find('K'), std::string::npos) << lineas[75];
        EXPECT_NEAR(std::atof(lineas[75].c_str()) - std::atof(lineas[74].c_str()), 1.0 / 30, 0.01) << "no gap";
        EXPECT_EQ(ejecutar("ffmpeg -v error -i " + q + " -f null - 2>&1"), "");
        EXPECT_FALSE(almacen_->cerrojo.bloquear()->captura) << "the store stops collecting";
        almacen_->cerrojo.bloquear()->captura.emplace();
    }
}

TEST_F(Escritor, un_reinicio_de_la_captura_sigue_en_el_archivo_siguiente) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    const fs::path ruta = tmp_ / "partida.mkv";
    empezar(ruta, true);
    pase(0, 2);
    pase(2, 3);
    pase(3, 5, 1);
    pase(5, 6, 1);
    auto s = terminar();
    ASSERT_TRUE(s.ok()) << s.mensaje();
    EXPECT_NEAR(*s, 6.0, 0.15);
    EXPECT_NEAR(duracion(ruta), 3.0, 0.2);
    EXPECT_NEAR(duracion(tmp_ / "partida (2).mkv"), 3.0, 0.2);
    EXPECT_EQ(ejecutar("mkvinfo '" + (tmp_ / "partida (2).mkv").string() + "' >/dev/null 2>&1 && echo bien"), "bien\n");
}

// First and last packet of a file's track ("v" or "a"): its start and its end, in seconds.
std::pair<double, double> extension_pista(const fs::path& p, const std::string& tipo) {
    const std::string s = ejecutar("ffprobe -v error -select_streams " + tipo +
                                   " -show_entries packet=pts_time,duration_time -of csv=p=0 '" + p.string() + "'");
    std::vector<std::pair<double, double>> v;
    for (std::size_t i = 0, j; (j = s.find('\n', i)) != std::string::npos; i = j + 1) {
        const std::string l = s.substr(i, j - i);
        const auto c = l.find(',');
        if (c != std::string::npos) v.emplace_back(std::atof(l.c_str()), std::atof(l.c_str() + c + 1));
    }
    if (v.empty()) return {-1, -1};
    return {v.front().first, v.back().first + v.back().second};
}

TEST_F(Escritor, el_sonido_que_llega_antes_que_la_primera_imagen_queda_en_el_archivo) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    for (double retraso : {0.3, 1.2}) {
        SCOPED_TRACE(retraso);
        const fs::path ruta = tmp_ / fmt::format("retraso {}.mkv", retraso);
        almacen_->cerrojo.bloquear()->descripciones.clear();
        empezar(ruta, true, false);
        for (double t = 0; t < 6; t += 0.5) entregar(t, t + 0.5, t - retraso, t + 0.5 - retraso);
        entregar(0, 0, 6 - retraso, 6);
        auto s = terminar();
        ASSERT_TRUE(s.ok()) << s.mensaje();
        EXPECT_NEAR(*s, 6.0, 0.1);
        const auto v = extension_pista(ruta, "v");
        const auto a = extension_pista(ruta, "a");
        EXPECT_NEAR(v.first, 0, 0.05);
        EXPECT_NEAR(v.second, 6.0, 0.1);
        // The sound of the first moments arrived before any picture and before the description.
        EXPECT_NEAR(a.first, v.first, 0.05);
        EXPECT_NEAR(a.second, v.second, 0.1);
        almacen_->cerrojo.bloquear()->captura.emplace();
    }
}

TEST_F(Escritor, un_reinicio_cuya_descripcion_llega_tarde_sigue_en_el_archivo_siguiente) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    const fs::path ruta = tmp_ / "reinicio.mkv";
    almacen_->cerrojo.bloquear()->descripciones.clear();
    empezar(ruta, true, false);
    for (double t = 0; t < 3; t += 0.5) entregar(t, t + 0.5, t - 0.5, t);
    entregar(3, 3.5, 2.5, 3);
    // The new encoder's first picture comes a pass after the new epoch's first sound.
    entregar(3.5, 4.5, 0, 0, 1);
    entregar(4.5, 5.5, 4, 5, 1);
    entregar(5.5, 7, 5, 7, 1);
    auto s = terminar();
    ASSERT_TRUE(s.ok()) << s.mensaje();
    EXPECT_NEAR(duracion(ruta), 3.0, 0.15);
    const fs::path segunda = tmp_ / "reinicio (2).mkv";
    ASSERT_TRUE(fs::exists(segunda));
    const auto v = extension_pista(segunda, "v");
    const auto a = extension_pista(segunda, "a");
    EXPECT_NEAR(v.second - v.first, 3.0, 0.1);
    EXPECT_NEAR(a.first, v.first, 0.05);
    EXPECT_NEAR(a.second, v.second, 0.1);
    EXPECT_NEAR(*s, 6.0, 0.2);
}

TEST_F(Escritor, al_parar_se_espera_el_sonido_hasta_la_ultima_imagen) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    const fs::path ruta = tmp_ / "parada.mkv";
    empezar(ruta, true);
    // The sound is mixed a second behind the picture.
    for (double t = 0; t < 5.5; t += 0.5) entregar(t - 1, t - 0.5, t, t + 0.5);
    r_->parar->store(true);
    entregar(4.5, 4.7, 0, 0);  // the pass that sees the stop: the picture stops at 5.5 s
    {
        // The sound up to the stop comes while the writer waits; later pictures stay out.
        auto a = almacen_->cerrojo.bloquear();
        ASSERT_TRUE(a->captura);
        for (auto m : fuente_.muestras)
            if ((m.pista != 0 && m.tiempo >= 47 * kS / 10 && m.tiempo < 55 * kS / 10) ||
                (m.pista == 0 && m.tiempo >= 57 * kS / 10 && m.tiempo < 65 * kS / 10))
                a->captura->push_back(m);
    }
    reloj_->avanzar(500ms);
    r_->hilo.parar();
    auto c = r_->resultado->bloquear();
    ASSERT_TRUE(c->has_value());
    ASSERT_TRUE(c->value().ok()) << c->value().mensaje();
    const auto v = extension_pista(ruta, "v");
    const auto a = extension_pista(ruta, "a");
    EXPECT_NEAR(v.second, 5.5, 0.05);
    EXPECT_NEAR(a.second, v.second, 0.05) << "the sound lasts as long as the picture";
}

// The mix runs a quarter second behind the picture and, while a bursty source is awaited, up to
// 3 s more: a loaded machine's sound reaches the store seconds after the last picture.
TEST_F(Escritor, al_parar_el_sonido_que_llega_con_el_retraso_de_la_mezcla_entra_entero) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    for (double retraso : {1.0, 4.5}) {
        SCOPED_TRACE(retraso);
        const fs::path ruta = tmp_ / fmt::format("retrasada {}.mkv", retraso);
        empezar(ruta, true);
        for (double t = 0; t < 6; t += 0.5) entregar(t - retraso, t + 0.5 - retraso, t, t + 0.5);
        r_->parar->store(true);
        // Passes go on while the sound catches up.
        for (double t = 6;; t += 0.5) {
            ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms)) << "the writer ended before the sound came, at " << t;
            {
                auto a = almacen_->cerrojo.bloquear();
                ASSERT_TRUE(a->captura);
                for (auto m : fuente_.muestras)
                    if (m.pista != 0 && m.tiempo >= (t - retraso) * kS && m.tiempo < (t + 0.5 - retraso) * kS)
                        a->captura->push_back(m);
            }
            reloj_->avanzar(500ms);
            if (t + 0.5 - retraso >= 6) break;
        }
        r_->hilo.parar();
        {
            auto c = r_->resultado->bloquear();
            ASSERT_TRUE(c->has_value());
            ASSERT_TRUE(c->value().ok()) << c->value().mensaje();
        }
        r_.reset();
        const auto v = extension_pista(ruta, "v");
        const auto a = extension_pista(ruta, "a");
        EXPECT_NEAR(v.second, 6.0, 0.05);
        EXPECT_NEAR(a.second, v.second, 0.05) << "the sound lasts as long as the picture";
        almacen_->cerrojo.bloquear()->captura.emplace();
    }
}

// A capture that just restarted gives its sound first and its encoder's first pictures (with their
// description) a pass later; a stop seen in between keeps what comes.
TEST_F(Escritor, un_parar_antes_de_la_primera_imagen_guarda_lo_que_llega_despues) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    const fs::path ruta = tmp_ / "antes de la imagen.mkv";
    almacen_->cerrojo.bloquear()->descripciones.clear();
    empezar(ruta, true, false);
    entregar(0, 1, 0, 0);
    r_->parar->store(true);
    entregar(1, 1.5, 0, 0);  // the pass that sees the stop: still no picture
    {
        // The encoder's first pictures, with its description; this pass ends the recording.
        auto a = almacen_->cerrojo.bloquear();
        a->descripciones[0] = fuente_.descripcion;
        for (auto m : fuente_.muestras)
            if ((m.pista == 0 && m.tiempo < 15 * kS / 10) || (m.pista != 0 && m.tiempo >= 15 * kS / 10 && m.tiempo < 2 * kS))
                a->captura->push_back(m);
    }
    reloj_->avanzar(500ms);
    r_->hilo.parar();
    auto c = r_->resultado->bloquear();
    ASSERT_TRUE(c->has_value());
    ASSERT_TRUE(c->value().ok()) << c->value().mensaje();
    EXPECT_NEAR(*c->value(), 1.5, 0.1);
    const auto v = extension_pista(ruta, "v");
    const auto a = extension_pista(ruta, "a");
    EXPECT_NEAR(v.second - v.first, 1.5, 0.1);
    EXPECT_NEAR(a.second, v.second, 0.1);
}

// A recording that ends before anything could be written leaves no file, not even the empty one
// the name's reservation left, and says why.
TEST_F(Escritor, parar_sin_nada_grabado_no_deja_archivo_y_dice_por_que) {
    struct Caso {
        const char* nombre;
        bool descritas;  // samples without their encoder's description cannot be written
        std::uint64_t libres;
        double hasta;
        const char* mensaje;
    } casos[] = {
        {"the encoder gave nothing yet", false, 50'000'000'000, 2, "Todavía no hay nada grabado"},
        {"the disk is full before anything was written", true, 1'500'000'000, 0, "El disco está lleno"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        const fs::path ruta = tmp_ / (std::string(c.nombre) + ".mkv");
        std::FILE* f = std::fopen(ruta.c_str(), "w");  // as the name's reservation leaves it
        std::fclose(f);
        almacen_->cerrojo.bloquear()->descripciones.clear();
        disco_->bytes = c.libres;
        empezar(ruta, true, c.descritas);
        pase(0, c.hasta);
        auto s = terminar();
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.mensaje(), c.mensaje);
        EXPECT_FALSE(fs::exists(ruta));
        almacen_->cerrojo.bloquear()->captura.emplace();
    }
}

TEST_F(Escritor, con_9_gb_libres_avisa_una_vez_y_con_1_9_gb_para) {
    const fs::path ruta = tmp_ / "disco.mkv";
    disco_->bytes = 9'000'000'000;
    empezar(ruta, true);
    for (int i = 0; i < 12; ++i) pase(0, 0);
    disco_->bytes = 1'900'000'000;
    for (int i = 0; i < 10; ++i) pase(0, 0);
    std::vector<std::string> recibidas;
    while (auto o = receptor_->intentar_recibir()) {
        if (std::holds_alternative<replay::orden::PocoDisco>(*o)) recibidas.push_back("PocoDisco");
        if (std::holds_alternative<replay::orden::Parar>(*o)) recibidas.push_back("Parar");
    }
    EXPECT_EQ(recibidas, (std::vector<std::string>{"PocoDisco", "Parar"}));
    EXPECT_TRUE(r_->progreso->bloquear()->sin_disco);
    (void)terminar();
}

// A real small disk (a tmpfs of its own), so every write meets the system's own ENOSPC.
class DiscoPequeno {
public:
    explicit DiscoPequeno(const fs::path& donde) : donde_(donde) {
        fs::create_directories(donde_);
        montado_ = ::mount("tmpfs", donde_.c_str(), "tmpfs", 0, "size=4m") == 0;
        error_ = errno;
    }
    ~DiscoPequeno() {
        if (montado_) ::umount2(donde_.c_str(), MNT_DETACH);
    }
    bool montado() const { return montado_; }
    std::string error() const { return std::strerror(error_); }
    // Takes every byte left.
    void llenar() const {
        std::FILE* f = std::fopen((donde_ / "relleno").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::setvbuf(f, nullptr, _IONBF, 0);
        const std::vector<char> b(4096, 'x');
        while (std::fwrite(b.data(), 1, b.size(), f) == b.size()) {
        }
        std::fclose(f);
    }

private:
    fs::path donde_;
    bool montado_ = false;
    int error_ = 0;
};

TEST_F(Escritor, un_disco_que_se_llena_deja_el_archivo_entero_hasta_donde_cupo_y_lo_dice) {
    if (ejecutar("command -v ffprobe").empty()) GTEST_SKIP() << "sin ffprobe";
    for (bool mkv : {true, false}) {
        SCOPED_TRACE(mkv ? "mkv" : "mp4");
        DiscoPequeno disco(tmp_ / (mkv ? "disco_mkv" : "disco_mp4"));
        if (!disco.montado()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disco.error();
        const fs::path ruta = tmp_ / (mkv ? "disco_mkv" : "disco_mp4") / (mkv ? "partida.mkv" : "partida.mp4");
        empezar(ruta, mkv);
        pase(0, 2);
        pase(2, 3);
        pase(3, 4);
        disco.llenar();
        // The next pass meets the full disk and the writer ends by itself.
        ASSERT_TRUE(reloj_->aguardar_esperas_de(500ms));
        {
            auto a = almacen_->cerrojo.bloquear();
            for (auto m : fuente_.muestras)
                if (m.tiempo >= 4 * kS && m.tiempo < 7 * kS) a->captura->push_back(m);
        }
        reloj_->avanzar(500ms);
        const auto progreso = r_->progreso;
        r_->hilo.parar();
        auto s = r_->resultado->bloquear()->value_or(nucleo::fallo("sin resultado"));
        r_.reset();
        ASSERT_TRUE(s.ok()) << "what was written stays and is counted: " << s.mensaje();
        EXPECT_GT(*s, 1.5);
        EXPECT_LT(*s, 4.1);
        EXPECT_TRUE(progreso->bloquear()->disco_lleno) << "the user is told the rest was lost";
        bool parar = false;
        while (auto o = receptor_->intentar_recibir()) parar = parar || std::holds_alternative<replay::orden::Parar>(*o);
        EXPECT_TRUE(parar) << "the recording stops by itself";
        const std::string q = "'" + ruta.string() + "'";
        EXPECT_EQ(ejecutar("ffmpeg -v error -i " + q + " -f null - 2>&1"), "") << "a whole, playable file";
        EXPECT_NEAR(duracion(ruta), *s, 0.25) << "its length is what it holds";
        if (mkv && !ejecutar("command -v mkvinfo").empty())
            EXPECT_EQ(ejecutar("mkvinfo " + q + " >/dev/null 2>&1 && echo bien"), "bien\n");
        almacen_->cerrojo.bloquear()->captura.emplace();
    }
}

}  // namespace
}  // namespace prueba_grabacion
