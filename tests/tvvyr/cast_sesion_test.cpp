// The cast session against a receiver written here, at 192.168.77.2:8009 in a namespace of the
// test's own, with the PC and its real TV server at 192.168.77.1: the launch, the load and what
// the receiver reports, the repairs, the ends, and the stop. Time is the fake clock's.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "receptor_falso.hpp"
#include "replay/fragmentos_tv.hpp"
#include "tvvyr/cast/calidad.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/red.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/servidor.hpp"

namespace prueba_cast_sesion {
namespace {

using namespace std::chrono_literals;
namespace cast = tvvyr::cast;
namespace tw = tvvyr::web;
using plataforma::prueba::AdaptadoresFijos;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPc = AdaptadoresFijos::ipv4(192, 168, 77, 1);
constexpr std::uint32_t kTv = AdaptadoresFijos::ipv4(192, 168, 77, 2);

// ---- what needs no receiver --------------------------------------------------------------------

TEST(CastReglas, misma_red_de_casa) {
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> casa{{AdaptadoresFijos::ipv4(192, 168, 1, 10), 24}};
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> otra{{AdaptadoresFijos::ipv4(192, 168, 2, 10), 24}};
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> sin_prefijo{{AdaptadoresFijos::ipv4(10, 9, 9, 9), 0}};
    struct Caso {
        std::uint32_t tv;
        const std::vector<std::pair<std::uint32_t, std::uint8_t>>& pc;
        bool vale;
    } casos[] = {
        {AdaptadoresFijos::ipv4(192, 168, 1, 50), casa, true},
        {AdaptadoresFijos::ipv4(192, 168, 1, 50), otra, false},
        {AdaptadoresFijos::ipv4(192, 168, 1, 10), casa, false},  // the PC's own address
        {AdaptadoresFijos::ipv4(10, 200, 0, 1), sin_prefijo, true},  // a prefix of 0 is a /8
        {AdaptadoresFijos::ipv4(11, 9, 9, 1), sin_prefijo, false},
        {AdaptadoresFijos::ipv4(8, 8, 8, 8), {{AdaptadoresFijos::ipv4(8, 8, 8, 1), 24}}, false},  // not private
    };
    for (const auto& c : casos) EXPECT_EQ(cast::en_la_red_de_casa(c.tv, c.pc), c.vale) << tvvyr::texto_ipv4(c.tv);
    for (const char* malo : {"", "sala", "192.168.1", "192.168.1.256", "192.168.1.5 ", "::1"}) EXPECT_FALSE(cast::leer_ipv4(malo)) << malo;
    EXPECT_EQ(cast::leer_ipv4("192.168.1.5"), AdaptadoresFijos::ipv4(192, 168, 1, 5));
}

TEST(CastReglas, calidad_segun_modelo) {
    EXPECT_EQ(cast::calidad_para_modelo("Chromecast", "muy_alta"), "media");
    EXPECT_EQ(cast::calidad_para_modelo("Chromecast", "alta"), "media");
    EXPECT_EQ(cast::calidad_para_modelo("Chromecast", "baja"), "baja");
    EXPECT_EQ(cast::calidad_para_modelo("Chromecast Ultra", "muy_alta"), "alta");
    EXPECT_EQ(cast::calidad_para_modelo("Chromecast Ultra", "alta"), "alta");
    EXPECT_EQ(cast::calidad_para_modelo("chromecast", "muy_alta"), "muy_alta");
}

TEST(CastReglas, la_carga_de_hls_y_de_archivo) {
    EXPECT_EQ(nucleo::json::escribir(cast::mensaje_carga("http://192.168.77.1:8765/123456/lista.m3u8?cast=1", "video/mp4", "s-1", 3)),
              R"({"type":"LOAD","requestId":3,"sessionId":"s-1","autoplay":true,"media":{"contentId":"http://192.168.77.1:8765/123456/lista.m3u8?cast=1",)"
              R"("contentUrl":"http://192.168.77.1:8765/123456/lista.m3u8?cast=1","contentType":"application/x-mpegurl","streamType":"LIVE",)"
              R"("metadata":{"metadataType":0,"title":"Vornelle Kestrun · TVvyr"},"hlsSegmentFormat":"fmp4","hlsVideoSegmentFormat":"fmp4"}})");
    const auto archivo = cast::mensaje_carga("http://h:1/1/archivo?cast=1", "video/webm", "s", 2);
    EXPECT_EQ(archivo["media"]["contentType"], "video/webm");
    EXPECT_EQ(archivo["media"]["streamType"], "BUFFERED");
    EXPECT_FALSE(archivo["media"].contains("hlsSegmentFormat"));
    EXPECT_TRUE(cast::es_archivo("http://h:1/1/archivo?cast=1"));
    EXPECT_FALSE(cast::es_archivo("http://h:1/1/directo.mp4?x=/archivo"));
}

TEST(CastReglas, el_retraso_cuenta_desde_que_avanza) {
    const auto t0 = nucleo::reloj::Mono::time_point{} + 100s;
    cast::Avance a;
    EXPECT_EQ(cast::retraso(a, t0, true, 1.0), 0);  // first sight: no reference yet
    EXPECT_FALSE(a.referencia_instante);
    EXPECT_EQ(cast::retraso(a, t0 + 1s, true, 1.0), 0);  // not advancing: still none
    EXPECT_EQ(cast::retraso(a, t0 + 2s, true, 2.0), 0);  // advances: the reference is (t0+2, 2)
    ASSERT_TRUE(a.referencia_instante);
    EXPECT_DOUBLE_EQ(cast::retraso(a, t0 + 12s, true, 3.0), 9.0);
    EXPECT_EQ(cast::retraso(a, t0 + 13s, true, 20.0), 0);  // ahead: the reference moves
    EXPECT_DOUBLE_EQ(cast::retraso(a, t0 + 14s, true, 20.5), 0.5);
}

TEST(CastReglas, arrancar_rechaza_antes_de_tocar_nada) {
    prueba::Maquina maquina;
    auto red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("eth0", AdaptadoresFijos::ipv4(192, 168, 2, 10), true)});
    plataforma::fijar_adaptadores(red);
    auto web = std::make_shared<tw::Estado>();
    const tw::Opciones o{"123456", "alta", "tv", "", std::nullopt};
    auto r = cast::empezar(web, {"id", "Sala", "Chromecast", "192.168.1.50", 8009, {}}, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "Ese Chromecast no está en la misma red de casa que el PC.");
    r = cast::empezar(web, {"id", "Sala", "Chromecast", "sala.local", 8009, {}}, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje(), "La dirección del Chromecast no vale.");
    EXPECT_FALSE(tw::estado(*web).activa);
    EXPECT_EQ(nucleo::json::escribir(cast::escribir_estado(cast::estado())),
              R"({"activo":false,"equipo":null,"fase":"","error":null,"cortafuegos":false})");
    plataforma::fijar_adaptadores(nullptr);
}

// ---- a session ---------------------------------------------------------------------------------

// An ffmpeg-made H.264 stream cut into 2 s keyframe fragments, as the capture publishes them.
struct Corte {
    Bytes inicio;
    std::vector<Bytes> trozos;
};
const Corte& corte() {
    static const Corte c = [] {
        Corte r;
        apoyo::CarpetaTemporal tmp;
        const auto ruta = tmp / "f.mp4";
        if (std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=30 -t 12 -c:v libx264 -pix_fmt yuv420p -g 60 "
                         "-keyint_min 60 -sc_threshold 0 -video_track_timescale 10000000 "
                         "-movflags frag_keyframe+empty_moov+default_base_moof -f mp4 -y " +
                         ruta.string())
                            .c_str()) != 0)
            return r;
        std::ifstream f(ruta, std::ios::binary);
        const Bytes b((std::istreambuf_iterator<char>(f)), {});
        const auto cajas = tw::leer_cajas(b, 0, b.size());
        if (cajas.size() < 4) return r;
        r.inicio.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cajas[1].fin));
        for (std::size_t i = 2; i + 1 < cajas.size(); i += 2)
            r.trozos.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(cajas[i].datos - 8),
                                  b.begin() + static_cast<std::ptrdiff_t>(cajas[i + 1].fin));
        return r;
    }();
    return c;
}

class SesionCast : public ::testing::Test {
public:
    prueba::Maquina maquina;
    apoyo::CarpetaTemporal carpeta;
    apoyo::CasaConTv casa{"cs"};
    std::shared_ptr<AdaptadoresFijos> red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", kPc, true)});
    std::shared_ptr<tw::Estado> web = std::make_shared<tw::Estado>();
    std::unique_ptr<prueba_cast::Receptor> tv;
    std::shared_ptr<nucleo::Contexto> contexto = nucleo::contexto_compartido();
    tvvyr::Equipo equipo{"sala-id", "Sala", "Chromecast", "192.168.77.2", 8009, {}};

    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        if (!casa.posible()) GTEST_SKIP() << "network namespaces need root";
        ASSERT_TRUE(casa.lista());
        ASSERT_EQ(prueba_cast::certificado(carpeta.ruta(), "a").size(), 64u);
        plataforma::fijar_adaptadores(red);
        tv = apoyo::en_espacio(casa.tv, [this] { return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), "a", 8009, kTv); }).get();
    }
    void TearDown() override {
        tvvyr::parar_servidor(*web);
        tw::parar(*web);
        tv.reset();
        plataforma::fijar_adaptadores(nullptr);
    }

    // On the PC's side of the link, with this test's clock and data folder.
    template <class F>
    auto en_pc(F f) {
        return apoyo::en_espacio(casa.pc, [this, f = std::move(f)]() mutable {
                   nucleo::Ambito a(contexto);
                   return f();
               })
            .get();
    }
    void empezar() {
        auto r = en_pc([this] { return cast::empezar(web, equipo, {"123456", "alta", "tv", "", std::nullopt}); });
        ASSERT_TRUE(r.ok()) << r.mensaje();
        EXPECT_TRUE(r->activo);
        EXPECT_EQ(r->fase, "conectando");
    }
    // Any cast stopped, and a fresh receiver in place for the next case.
    void de_nuevo() {
        en_pc([this] {
            tvvyr::parar_servidor(*web);
            return 0;
        });
        tv->cerrar_conexion();
        tv.reset();
        tv = apoyo::en_espacio(casa.tv, [this] { return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), "a", 8009, kTv); }).get();
    }
    // Waits (bounded) until the cast's state passes `prueba`.
    template <class P>
    cast::Estado esperar_estado(P prueba) {
        cast::Estado e;
        for (int i = 0; i < 2000; ++i) {
            e = cast::estado();
            if (prueba(e)) break;
            std::this_thread::sleep_for(5ms);
        }
        return e;
    }
    cast::Estado esperar_fin() {
        return esperar_estado([](const cast::Estado& e) { return !e.activo; });
    }
    // The messages of this type the PC sent, after waiting for the `n`th of all.
    std::vector<tvvyr::cast::Mensaje> de_tipo(std::size_t n, const std::string& tipo) {
        std::vector<tvvyr::cast::Mensaje> r;
        for (auto& m : tv->esperar(n))
            if (m.carga.is_object() && m.carga.value("type", "") == tipo) r.push_back(m);
        return r;
    }
    void estado_receptor(const std::string& sesion = "ses-1") {
        tv->enviar("receiver-0", cast::kEspacioReceptor,
                   {{"type", "RECEIVER_STATUS"},
                    {"requestId", 1},
                    {"status", {{"applications", Json::array({{{"appId", "CC1AD845"}, {"transportId", "web-7"}, {"sessionId", sesion}}})}}}});
    }
    void medios(Json s) { tv->enviar("web-7", cast::kEspacioMedios, {{"type", "MEDIA_STATUS"}, {"status", Json::array({std::move(s)})}}); }
    // Launched and loaded: CONNECT, LAUNCH, then CONNECT to the player and its first LOAD.
    Json lanzado() {
        empezar();
        auto llegados = tv->esperar(2);
        EXPECT_GE(llegados.size(), 2u);
        estado_receptor();
        auto cargas = de_tipo(4, "LOAD");
        EXPECT_EQ(cargas.size(), 1u);
        return cargas.empty() ? Json() : cargas[0].carga;
    }
    static std::size_t contar(const std::vector<tvvyr::cast::Mensaje>& recibidos, const char* tipo) {
        std::size_t n = 0;
        for (auto& m : recibidos)
            if (m.carga.is_object() && m.carga.value("type", "") == tipo) ++n;
        return n;
    }
    // Every message the receiver sent so far has been handled by the session, and a whole loop
    // turn has run on the clock as it now stands: the PONG of a second PING comes from a later
    // turn than the first's.
    void sincronizar() {
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            const auto antes = contar(tv->esperar(0), "PONG");
            tv->enviar("receiver-0", cast::kEspacioLatido, {{"type", "PING"}});
            tv->esperar_que([&](const auto& r) { return contar(r, "PONG") > antes; });
        }
    }
    std::size_t cuantas_cargas() { return contar(tv->esperar(0), "LOAD"); }
    // Waits (bounded) until the receiver has `n` LOADs; the last one.
    Json esperar_cargas(std::size_t n) {
        tv->esperar_que([&](const auto& r) { return contar(r, "LOAD") >= n; });
        Json ultima;
        std::size_t k = 0;
        for (auto& m : tv->esperar(0))
            if (m.carga.is_object() && m.carga.value("type", "") == "LOAD" && ++k <= n) ultima = m.carga;
        EXPECT_EQ(cuantas_cargas(), n) << tv->diario();
        return ultima;
    }
    void publicar(std::size_t n) {
        const auto& f = corte();
        std::lock_guard ranura(web->cerrojo_servidor);
        auto& c = *web->servidor->compartido;
        {
            std::lock_guard l(c.emision.cerrojo);
            c.emision.inicio = std::make_shared<const Bytes>(f.inicio);
            c.emision.inicio_imagen = std::make_shared<const Bytes>(f.inicio);
            c.emision.codecs = "avc1.64000c";
            c.emision.codecs_imagen = "avc1.64000c";
            c.emision.alto = 120;
        }
        for (std::size_t i = 0; i < n; ++i) {
            replay::fmp4::publicar_trozo(c.emision, tw::kFragmentos, f.trozos[i], true);
            replay::fmp4::publicar_trozo(c.emision, tw::kSoloVideo, f.trozos[i], true);
        }
    }
};

TEST_F(SesionCast, lanza_carga_hls_que_la_tv_descarga_y_para_con_stop_y_close) {
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe missing";
    ASSERT_FALSE(corte().trozos.empty());
    empezar();
    auto llegados = tv->esperar(2);
    ASSERT_GE(llegados.size(), 2u);
    EXPECT_EQ(llegados[0].destino, "receiver-0");
    EXPECT_EQ(nucleo::json::escribir(llegados[0].carga), R"({"type":"CONNECT"})");
    EXPECT_EQ(nucleo::json::escribir(llegados[1].carga), R"({"type":"LAUNCH","appId":"CC1AD845","requestId":1})");
    EXPECT_EQ(llegados[1].espacio, cast::kEspacioReceptor);
    EXPECT_TRUE(tw::estado(*web).activa);  // the cast started the TV server
    EXPECT_EQ(tw::estado(*web).calidad, "media");  // a first Chromecast gets less than "alta"

    estado_receptor();
    auto todos = tv->esperar(4);
    ASSERT_GE(todos.size(), 4u);
    EXPECT_EQ(todos[2].destino, "web-7");
    EXPECT_EQ(todos[2].espacio, cast::kEspacioConexion);
    EXPECT_EQ(todos[3].destino, "web-7");
    EXPECT_EQ(todos[3].espacio, cast::kEspacioMedios);
    const auto& carga = todos[3].carga;
    EXPECT_EQ(carga["requestId"], 2);
    EXPECT_EQ(carga["sessionId"], "ses-1");
    const std::string url = carga["media"]["contentUrl"];
    EXPECT_EQ(url, fmt::format("http://192.168.77.1:{}/123456/lista.m3u8?cast=1", *tw::puerto(*web)));
    EXPECT_EQ(esperar_estado([](const cast::Estado& e) { return e.fase == "cargando"; }).fase, "cargando");

    // The TV fetches the playlist and its segments over the link, as a receiver does.
    publicar(6);
    const auto salida = carpeta / "ffprobe.txt";
    const int rc = std::system(fmt::format("ip netns exec {} ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
                                           "-of default=nw=1:nk=1 '{}' > {} 2>&1",
                                           casa.tv, url, salida.string())
                                   .c_str());
    std::ifstream f(salida);
    const std::string codec((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(rc, 0) << codec;
    // Every variant of the playlist is H.264.
    EXPECT_TRUE(codec == "h264\n" || codec == "h264\nh264\n") << codec;

    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 0.5}});
    EXPECT_EQ(esperar_estado([](const cast::Estado& e) { return e.fase == "viendo"; }).fase, "viendo");

    en_pc([this] {
        tvvyr::parar_servidor(*web);
        return 0;
    });
    auto fin = de_tipo(7, "CLOSE");
    todos = tv->esperar(7);
    ASSERT_GE(todos.size(), 7u);
    EXPECT_EQ(nucleo::json::escribir(todos[4].carga), R"({"type":"STOP","sessionId":"ses-1","requestId":3})");
    EXPECT_EQ(todos[4].destino, "receiver-0");
    ASSERT_EQ(fin.size(), 2u);
    EXPECT_EQ(fin[0].destino, "web-7");
    EXPECT_EQ(fin[1].destino, "receiver-0");
    EXPECT_FALSE(tw::estado(*web).activa);  // the server the cast started stops with it
    EXPECT_EQ(cast::estado().fase, "");
}

TEST_F(SesionCast, los_finales_con_error) {
    struct Caso {
        const char* nombre;
        std::function<void(SesionCast&)> guion;
        std::string error;
    } casos[] = {
        {"LAUNCH_ERROR",
         [](SesionCast& t) {
             t.empezar();
             t.tv->esperar(2);
             t.tv->enviar("receiver-0", cast::kEspacioReceptor, {{"type", "LAUNCH_ERROR"}});
         },
         "El Chromecast no ha abierto el reproductor."},
        {"otra sesión",
         [](SesionCast& t) {
             t.lanzado();
             t.estado_receptor("ses-2");
         },
         "Otro aparato está usando la TV."},
        {"INTERRUPTED tras cargar",
         [](SesionCast& t) {
             t.lanzado();
             t.medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 0.0}});
             t.esperar_estado([](const cast::Estado& e) { return e.fase == "viendo"; });
             t.medios({{"mediaSessionId", 1}, {"playerState", "IDLE"}, {"idleReason", "INTERRUPTED"}});
         },
         "La TV ha cerrado el vídeo."},
        {"CLOSE del reproductor",
         [](SesionCast& t) {
             t.lanzado();
             t.tv->enviar("web-7", cast::kEspacioConexion, {{"type", "CLOSE"}});
         },
         "La TV ha cerrado el vídeo."},
        {"20 s de silencio",
         [](SesionCast& t) {
             t.empezar();
             t.tv->esperar(2);
             t.sincronizar();
             t.maquina.reloj().avanzar(20001ms);
         },
         "Se ha perdido la conexión con el Chromecast."},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.guion(*this);
        const auto e = esperar_fin();
        EXPECT_FALSE(e.activo);
        EXPECT_EQ(e.fase, "acabado");
        EXPECT_EQ(e.error, c.error);
        EXPECT_FALSE(e.cortafuegos);
        EXPECT_FALSE(tw::estado(*web).activa) << "the cast had started the TV server";
        // No STOP goes to a receiver that ended the cast.
        for (auto& m : tv->esperar(0)) EXPECT_NE(m.carga.value("type", ""), "STOP");
        de_nuevo();
    }
}

TEST_F(SesionCast, load_failed_pasa_a_mp4_y_un_invalid_request_ajeno_no_cuenta) {
    lanzado();
    // Another request's refusal is not the LOAD's.
    tv->enviar("web-7", cast::kEspacioMedios, {{"type", "INVALID_REQUEST"}, {"requestId", 99}});
    tv->enviar("web-7", cast::kEspacioMedios, {{"type", "LOAD_FAILED"}, {"requestId", 2}});
    auto cargas = de_tipo(5, "LOAD");
    ASSERT_EQ(cargas.size(), 2u);
    EXPECT_TRUE(std::string(cargas[1].carga["media"]["contentUrl"]).ends_with("/directo.mp4?cast=1"));
    EXPECT_EQ(cargas[1].carga["media"]["contentType"], "video/mp4");
    EXPECT_FALSE(cargas[1].carga["media"].contains("hlsSegmentFormat"));
    EXPECT_EQ(cargas[1].carga["requestId"], 3);
    EXPECT_TRUE(cast::estado().activo);
}

TEST_F(SesionCast, un_reposo_vacio_antes_de_cargar_se_ignora_y_tras_reproducir_recarga) {
    lanzado();
    medios({{"mediaSessionId", 1}, {"playerState", "IDLE"}});
    sincronizar();
    EXPECT_TRUE(cast::estado().activo);
    EXPECT_EQ(cuantas_cargas(), 1u);
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 0.0}});
    EXPECT_EQ(esperar_estado([](const cast::Estado& e) { return e.fase == "viendo"; }).fase, "viendo");
    medios({{"mediaSessionId", 1}, {"playerState", "IDLE"}, {"idleReason", "ERROR"}});
    EXPECT_EQ(esperar_estado([](const cast::Estado& e) { return e.fase == "cargando"; }).fase, "cargando");
    // Counted: the reload waits 2 s of the (fake) clock.
    maquina.reloj().avanzar(1999ms);
    sincronizar();
    EXPECT_EQ(cuantas_cargas(), 1u);
    maquina.reloj().avanzar(1ms);
    esperar_cargas(2);
    EXPECT_TRUE(cast::estado().activo);
}

TEST_F(SesionCast, una_imagen_parada_se_recarga_pasados_8_s) {
    lanzado();
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 1.0}});
    esperar_estado([](const cast::Estado& e) { return e.fase == "viendo"; });
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 2.0}});  // advancing: the reference
    sincronizar();
    maquina.reloj().avanzar(8000ms);
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 2.0}});  // exactly 8 s behind: not yet
    sincronizar();
    EXPECT_EQ(cuantas_cargas(), 1u);
    EXPECT_EQ(cast::estado().fase, "viendo");
    maquina.reloj().avanzar(1ms);
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 2.0}});
    EXPECT_EQ(esperar_estado([](const cast::Estado& e) { return e.fase == "cargando"; }).fase, "cargando");
    sincronizar();
    EXPECT_EQ(cuantas_cargas(), 2u);
}

TEST_F(SesionCast, la_cuarta_carga_fallida_acaba_y_sin_visita_de_la_tv_culpa_al_cortafuegos) {
    auto carga = lanzado();
    for (int intento = 1; intento <= 4; ++intento) {
        SCOPED_TRACE(intento);
        // A refusal of the LOAD itself counts (in the progressive form as well).
        tv->enviar("web-7", cast::kEspacioMedios, {{"type", "INVALID_REQUEST"}, {"requestId", carga["requestId"]}});
        if (intento == 4) break;
        sincronizar();
        const auto n = cuantas_cargas();
        maquina.reloj().avanzar(2000ms);
        carga = esperar_cargas(n + 1);
        ASSERT_TRUE(carga.is_object());
    }
    const auto e = esperar_fin();
    EXPECT_EQ(e.fase, "acabado");
    EXPECT_EQ(e.error, cast::aviso_cortafuegos());
    EXPECT_TRUE(e.cortafuegos);
}

// The TV must fetch something of the stream within 30 s of the first LOAD, or the firewall is
// blamed; a TV that fetched is never blamed on that deadline.
TEST_F(SesionCast, treinta_s_sin_que_la_tv_pida_nada_culpan_al_cortafuegos) {
    for (const bool pide : {false, true}) {
        SCOPED_TRACE(pide ? "the TV fetched" : "the TV never fetched");
        lanzado();
        if (pide) {
            // A segment that is not there yet: answered at once, and the viewer marked.
            const auto url = fmt::format("http://192.168.77.1:{}/123456/hls/0/inicio.mp4?cast=1", *tw::puerto(*web));
            EXPECT_EQ(std::system(fmt::format("ip netns exec {} curl -s -o /dev/null --max-time 5 '{}'", casa.tv, url).c_str()), 0);
        }
        // The receiver's PINGs keep the channel alive while the clock runs.
        maquina.reloj().avanzar(15000ms);
        sincronizar();
        maquina.reloj().avanzar(15000ms);
        sincronizar();
        EXPECT_TRUE(cast::estado().activo) << "30 s exactly: not yet";
        // Meanwhile the 20 s without progress reloaded, which is not an end (a turn later).
        sincronizar();
        esperar_cargas(2);
        EXPECT_TRUE(cast::estado().activo);
        maquina.reloj().avanzar(1ms);
        // A PING wakes the loop at once rather than at its next read time-out.
        tv->enviar("receiver-0", cast::kEspacioLatido, {{"type", "PING"}});
        if (!pide) {
            const auto e = esperar_fin();
            EXPECT_EQ(e.fase, "acabado");
            EXPECT_EQ(e.error, cast::aviso_cortafuegos());
            EXPECT_TRUE(e.cortafuegos);
            EXPECT_FALSE(tw::estado(*web).activa);
        } else {
            sincronizar();
            const auto e = cast::estado();
            EXPECT_TRUE(e.activo);
            EXPECT_FALSE(e.cortafuegos);
        }
        de_nuevo();
    }
}

// A graphics card that encodes AV1, as the catalogue sees it.
class ConAv1 final : public plataforma::Codificadores {
public:
    std::vector<plataforma::GraficaCodificadora> graficas() override {
        return {{0x300, "Tarjeta", true, {{"av1", "av1_vaapi"}, {"h264", "h264_vaapi"}}}};
    }
    std::vector<plataforma::CodificadorVideo> software() override { return {{"h264", "libx264"}}; }
};

// A device that should play AV1 is offered it; when the first try fails before any progress the
// device never gets AV1 again this run, and the reload comes 1 s later without counting.
TEST_F(SesionCast, el_av1_que_falla_se_retira_para_ese_equipo) {
    plataforma::fijar_codificadores(std::make_shared<ConAv1>());
    struct Fuera {
        ~Fuera() { plataforma::fijar_codificadores(nullptr); }
    } fuera;
    struct Caso {
        const char* nombre;
        std::function<void(SesionCast&)> falla;
    } casos[] = {
        {"IDLE ERROR", [](SesionCast& t) { t.medios({{"mediaSessionId", 1}, {"playerState", "IDLE"}, {"idleReason", "ERROR"}}); }},
        {"LOAD_FAILED", [](SesionCast& t) { t.tv->enviar("web-7", cast::kEspacioMedios, {{"type", "LOAD_FAILED"}, {"requestId", 2}}); }},
    };
    static int vez = 0;
    for (auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A catalogue of this card's, and a device this process never withdrew AV1 from.
        contexto = nucleo::Contexto::crear(*nucleo::carpeta_datos());
        equipo.id = fmt::format("streamer-{}", ++vez);
        equipo.modelo = "Google TV Streamer";
        lanzado();
        EXPECT_TRUE(cast::av1_para_cast.load());
        {
            std::lock_guard ranura(web->cerrojo_servidor);
            std::lock_guard l(web->servidor->compartido->emision.cerrojo);
            web->servidor->compartido->emision.codecs = "av01.0.08M.08";
        }
        c.falla(*this);
        sincronizar();
        EXPECT_FALSE(cast::av1_para_cast.load());
        EXPECT_EQ(cuantas_cargas(), 1u);
        maquina.reloj().avanzar(999ms);
        sincronizar();
        EXPECT_EQ(cuantas_cargas(), 1u);
        maquina.reloj().avanzar(1ms);
        const auto otra = esperar_cargas(2);
        // Still the playlist: the progressive form is for a receiver that cannot read it.
        EXPECT_TRUE(std::string(otra["media"]["contentUrl"]).ends_with("/lista.m3u8?cast=1")) << otra.dump();
        // Not counted: three more counted failures are needed before the end; one does not end it.
        EXPECT_TRUE(cast::estado().activo);
        de_nuevo();

        // The same device again: no AV1 this time.
        lanzado();
        EXPECT_FALSE(cast::av1_para_cast.load());
        de_nuevo();
    }
}

// A recorded video plays to its end: FINISHED ends the cast with no error and no STOP, and the TV
// server it started stops with it. The video is loaded whole, never polled or reloaded.
TEST_F(SesionCast, un_video_que_acaba_termina_el_cast_sin_error) {
    const auto video = carpeta / "partida.webm";
    std::ofstream(video) << "webm";
    auto r = en_pc([&] { return cast::empezar(web, equipo, {"123456", "alta", "tv", "", video}); });
    ASSERT_TRUE(r.ok()) << r.mensaje();
    tv->esperar(2);
    estado_receptor();
    auto cargas = de_tipo(4, "LOAD");
    ASSERT_EQ(cargas.size(), 1u);
    const auto& medio = cargas[0].carga["media"];
    EXPECT_EQ(medio["contentUrl"], fmt::format("http://192.168.77.1:{}/123456/archivo?cast=1", *tw::puerto(*web)));
    EXPECT_EQ(medio["contentType"], "video/webm");
    EXPECT_EQ(medio["streamType"], "BUFFERED");
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 1.0}});
    EXPECT_EQ(esperar_estado([](const cast::Estado& e) { return e.fase == "viendo"; }).fase, "viendo");
    // A paused video falls behind the clock: no reload for that, nor a status poll.
    maquina.reloj().avanzar(12500ms);
    sincronizar();
    maquina.reloj().avanzar(12500ms);
    medios({{"mediaSessionId", 1}, {"playerState", "PLAYING"}, {"currentTime", 1.0}});
    sincronizar();
    EXPECT_EQ(cuantas_cargas(), 1u);
    medios({{"mediaSessionId", 1}, {"playerState", "IDLE"}, {"idleReason", "FINISHED"}});
    const auto e = esperar_fin();
    EXPECT_EQ(e.fase, "acabado");
    EXPECT_EQ(e.error, std::nullopt);
    EXPECT_FALSE(e.cortafuegos);
    EXPECT_FALSE(tw::estado(*web).activa);
    for (auto& m : tv->esperar(0)) {
        EXPECT_NE(m.carga.value("type", ""), "STOP");
        EXPECT_NE(m.carga.value("type", ""), "GET_STATUS");
    }
    EXPECT_TRUE(std::filesystem::exists(video)) << "the user's own video is never removed";
}

}  // namespace
}  // namespace prueba_cast_sesion
