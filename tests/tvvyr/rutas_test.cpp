// The TV server's stream routes against a real server on loopback, fed with fragments cut from an
// ffmpeg-made fragmented MP4: fetching, waiting, 410s and the 4 MiB bound; the player's state;
// HLS read by ffprobe and ffmpeg; the progressive MP4; file mode with byte ranges (curl too); and
// a recording rewritten for the TV into its private copy.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "apoyo/clip_grabado.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/temporal.hpp"
#include "replay/orden_salida.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "replay/fragmentos_tv.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/video/video.hpp"
#include "tvvyr/web/copia.hpp"
#include "tvvyr/web/emision.hpp"
#include "tvvyr/web/rutas.hpp"
#include "tvvyr/web/servidor.hpp"

namespace prueba_rutas_tv {
namespace {

namespace tw = tvvyr::web;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using plataforma::prueba::AdaptadoresFijos;

bool hay(const char* programa) { return std::system(fmt::format("command -v {} >/dev/null 2>&1", programa).c_str()) == 0; }

using prueba_replay::salida_de;

// Two seconds of picture per fragment, each starting with a keyframe, in the live stream's
// timescale: an init segment and six fragments. A live HLS reader starts three segments from the
// end, so three of them hold more than the four seconds it is asked to read.
struct Corte {
    Bytes inicio;
    std::vector<Bytes> trozos;
    std::string codecs;
};

const Corte& corte() {
    static const Corte c = [] {
        Corte r;
        apoyo::CarpetaTemporal tmp;
        const auto ruta = tmp / "f.mp4";
        const int rc = std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=160x120:rate=30 -t 12 -c:v libx264 -pix_fmt yuv420p "
                                    "-profile:v high -g 60 -keyint_min 60 -sc_threshold 0 -video_track_timescale 10000000 "
                                    "-movflags frag_keyframe+empty_moov+default_base_moof -f mp4 -y " +
                                    ruta.string())
                                       .c_str());
        if (rc != 0) return r;
        std::ifstream f(ruta, std::ios::binary);
        const Bytes b((std::istreambuf_iterator<char>(f)), {});
        const auto cajas = tw::leer_cajas(b, 0, b.size());
        if (cajas.size() < 4) return r;
        r.inicio.assign(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cajas[1].fin));
        for (std::size_t i = 2; i + 1 < cajas.size(); i += 2)
            r.trozos.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(cajas[i].datos - 8),
                                  b.begin() + static_cast<std::ptrdiff_t>(cajas[i + 1].fin));
        const std::string s(r.inicio.begin(), r.inicio.end());
        const auto avcc = s.find("avcC");
        if (avcc != std::string::npos) {
            std::span<const std::uint8_t> reg(r.inicio.data() + avcc + 4, r.inicio.size() - avcc - 4);
            r.codecs = tw::cadena_codecs(replay::mkv::CodecVideo::H264, reg, false);
        }
        return r;
    }();
    return c;
}

class RutasDelCodigo : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<AdaptadoresFijos> red = std::make_shared<AdaptadoresFijos>();
    tw::Estado e;
    std::uint16_t base = apoyo::puertos_libres(tw::kPuertos);
    std::string k = "123456";
    void SetUp() override {
        ASSERT_NE(base, 0);
        plataforma::fijar_adaptadores(red);
        e.primer_puerto = base;
    }
    void TearDown() override {
        tw::parar(e);
        plataforma::fijar_adaptadores(nullptr);
    }
    tw::Compartido& c() { return *e.servidor->compartido; }
    void empezar(std::optional<std::filesystem::path> archivo = std::nullopt) {
        auto r = tw::empezar(e, {k, "alta", "tv", "", archivo});
        ASSERT_TRUE(r.ok()) << r.mensaje();
    }
    // The init segment and the first `n` fragments of the fixture, as the capture publishes them.
    void publicar(std::size_t n, bool imagen = true) {
        const auto& f = corte();
        ASSERT_GE(f.trozos.size(), n);
        {
            std::lock_guard l(c().emision.cerrojo);
            c().emision.inicio = std::make_shared<const Bytes>(f.inicio);
            c().emision.inicio_imagen = std::make_shared<const Bytes>(f.inicio);
            c().emision.codecs = f.codecs;
            c().emision.codecs_imagen = f.codecs;
            c().emision.alto = 120;
            c().emision.dur = 1.0 / 30;
            c().emision.extra = 0.1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            replay::fmp4::publicar_trozo(c().emision, tw::kFragmentos, f.trozos[i], true);
            if (imagen) replay::fmp4::publicar_trozo(c().emision, tw::kSoloVideo, f.trozos[i], true);
        }
    }
    std::string url(std::string_view ruta) const { return fmt::format("http://127.0.0.1:{}/{}/{}", base, k, ruta); }
    std::optional<std::string> get(std::string_view ruta, std::string extra = {}) {
        apoyo::Conexion con(base);
        con.enviar(fmt::format("GET /{}/{} HTTP/1.1\r\nHost: 127.0.0.1\r\n{}Connection: close\r\n\r\n", k, ruta, extra));
        return con.respuesta(10s);
    }
};

std::string estado_de(const std::optional<std::string>& r) { return r ? r->substr(0, r->find("\r\n")) : "(nada)"; }
std::string cuerpo_de(const std::string& r) { return r.substr(r.find("\r\n\r\n") + 4); }
std::optional<std::string> cabecera_de(const std::string& r, std::string_view nombre) {
    return tw::cabecera(r.substr(0, r.find("\r\n\r\n") + 2), nombre);
}

TEST_F(RutasDelCodigo, info_sin_nada_y_con_imagen) {
    empezar();
    auto r = get("info");
    ASSERT_EQ(estado_de(r), "HTTP/1.1 200 OK");
    EXPECT_EQ(cuerpo_de(*r), fmt::format("{{\"numero\":{},\"listo\":false,\"codecs\":\"\",\"error\":null,\"alto\":0,\"ultimo\":null,"
                                         "\"acabada\":false,\"pcm\":false,\"imagen\":false,\"codecs_imagen\":\"\","
                                         "\"ultimo_imagen\":null,\"sonido\":0,\"dur\":0.0,\"extra\":0.0}}",
                                         c().numero.load()));
    if (!hay("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    publicar(3);
    {
        std::lock_guard l(c().emision.cerrojo);
        c().emision.dur = std::numeric_limits<double>::quiet_NaN();
        c().emision.error = nucleo::fallo("Sin codificador");
    }
    r = get("info");
    const Json j = Json::parse(cuerpo_de(*r));
    EXPECT_EQ(j["listo"], true);
    EXPECT_EQ(j["ultimo"], 2);
    EXPECT_EQ(j["ultimo_imagen"], 2);
    EXPECT_EQ(j["codecs"], corte().codecs);
    EXPECT_EQ(j["error"], "Sin codificador");
    EXPECT_TRUE(j["dur"].is_null()) << "a frame length that is not finite is null";
    EXPECT_EQ(j["alto"], 120);
}

// The stream's failure keeps its template: the TV, asking again after the PC switched language,
// hears it in the new one, the system's own words inside as they came.
TEST_F(RutasDelCodigo, el_error_de_info_se_dice_en_el_idioma_de_cada_peticion) {
    const std::string antes = idioma::codigo_actual();
    empezar();
    {
        std::lock_guard l(c().emision.cerrojo);
        c().emision.error = nucleo::fallo_traducible("{frase} ({detalle})", {},
                                                     {{"frase", nucleo::fallo_traducible("No se ha podido coger la pantalla", {})},
                                                      {"detalle", nucleo::fallo("no DRM device")}});
    }
    const auto& cat = idioma::catalogo();
    for (const char* codigo : {"en", "de"}) {
        idioma::poner_idioma(codigo);
        auto r = get("info");
        ASSERT_EQ(estado_de(r), "HTTP/1.1 200 OK");
        EXPECT_EQ(Json::parse(cuerpo_de(*r))["error"],
                  idioma::rellenar(cat.traducir("{frase} ({detalle})", codigo),
                                   {{"frase", cat.traducir("No se ha podido coger la pantalla", codigo)}, {"detalle", "no DRM device"}}))
            << codigo;
    }
    idioma::poner_idioma(antes);
}

// A key fragment that is not the newest is a start point only while it is at most 3 s old.
TEST_F(RutasDelCodigo, el_ultimo_clave_caduca_a_los_3_s_si_no_es_el_mas_nuevo) {
    nucleo::reloj::RelojFalso reloj;
    empezar();
    auto& q = c().emision;
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {1}, true);
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {2}, false);
    reloj->avanzar(3000ms);
    EXPECT_EQ(tw::ultimo(c(), tw::kFragmentos), 0u);
    reloj->avanzar(1ms);
    EXPECT_EQ(tw::ultimo(c(), tw::kFragmentos), std::nullopt);
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {3}, true);
    reloj->avanzar(4000ms);
    EXPECT_EQ(tw::ultimo(c(), tw::kFragmentos), 2u) << "the newest one whatever its age";
}

TEST_F(RutasDelCodigo, trozos_desde_espera_caduca_y_no_pasa_de_4_mib) {
    nucleo::reloj::RelojFalso reloj;
    empezar();
    auto& q = c().emision;
    using R = tw::Recogida;
    // The next number waits until it is published.
    std::thread pub([&] {
        // Whether the reader is already waiting or finds the piece at once, the answer is the
        // same; the pause only makes the waiting path the usual one.
        std::this_thread::sleep_for(100ms);
        replay::fmp4::publicar_trozo(q, tw::kFragmentos, {7, 7}, true);
    });
    auto r = tw::trozos_desde(c(), tw::kFragmentos, 0, 4000ms, 3000ms, true);
    pub.join();
    ASSERT_EQ(r.tipo, R::trozos);
    EXPECT_EQ(r.piezas.size(), 1u);
    EXPECT_EQ(r.bytes, 2u);
    // Two above the next number is gone at once; one above it waits and finds nothing.
    EXPECT_EQ(tw::trozos_desde(c(), tw::kFragmentos, 3, 4000ms, 3000ms, true).tipo, R::ido);
    // The clock moves on until the reader gives up: its deadline passes however late it read it.
    std::atomic<bool> vuelto{false};
    std::thread mover([&] {
        while (!vuelto.load()) {
            reloj->avanzar(1000ms);
            std::this_thread::sleep_for(5ms);
        }
    });
    EXPECT_EQ(tw::trozos_desde(c(), tw::kFragmentos, 1, 4000ms, 3000ms, true).tipo, R::nada);
    vuelto = true;
    mover.join();
    // 3.2 s old and not the newest: gone, counted late; the newest is served whatever its age.
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {8}, true);
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {9}, true);
    reloj->avanzar(3200ms);
    const auto tardes = c().tardes.load();
    EXPECT_EQ(tw::trozos_desde(c(), tw::kFragmentos, 1, 0ms, 3000ms, true).tipo, R::ido) << "still in the store, too old";
    EXPECT_EQ(c().tardes.load(), tardes + 1);
    EXPECT_EQ(tw::trozos_desde(c(), tw::kFragmentos, 2, 0ms, 3000ms, true).tipo, R::trozos);
    {
        std::lock_guard l(q.cerrojo);
        ASSERT_EQ(q.colas[tw::kFragmentos].trozos.front().secuencia, 1u) << "number 1 was not trimmed";
    }
    // Sound: 0.6 s old and not the newest is gone, without counting.
    replay::fmp4::publicar_trozo(q, tw::kSonido, {1}, true);
    replay::fmp4::publicar_trozo(q, tw::kSonido, {2}, true);
    reloj->avanzar(600ms);
    EXPECT_EQ(tw::trozos_desde(c(), tw::kSonido, 0, 0ms, 500ms, false).tipo, R::ido);
    EXPECT_EQ(c().tardes.load(), tardes + 1);
    // An old number takes every newer piece, up to 4 MiB (the first one always).
    replay::fmp4::publicar_trozo(q, tw::kSoloVideo, Bytes(3u << 20), true);
    replay::fmp4::publicar_trozo(q, tw::kSoloVideo, Bytes(512u << 10), false);
    replay::fmp4::publicar_trozo(q, tw::kSoloVideo, Bytes(1u << 20), false);
    replay::fmp4::publicar_trozo(q, tw::kSoloVideo, Bytes(5u << 20), false);
    r = tw::trozos_desde(c(), tw::kSoloVideo, 0, 0ms, 3000ms, true);
    EXPECT_EQ(r.piezas.size(), 2u);
    EXPECT_EQ(r.bytes, (3u << 20) + (512u << 10));
    r = tw::trozos_desde(c(), tw::kSoloVideo, 3, 0ms, 3000ms, true);
    EXPECT_EQ(r.piezas.size(), 1u) << "a piece above the bound alone still goes";
}

// The single fetch's answers over HTTP: X-Trozos, 410 with X-Sigue for sound, 503 once ended.
TEST_F(RutasDelCodigo, respuestas_de_un_trozo) {
    empezar();
    auto& q = c().emision;
    for (std::uint8_t i = 0; i < 3; ++i) replay::fmp4::publicar_trozo(q, tw::kFragmentos, {i, i}, i == 0);
    auto r = get("trozo/1");
    ASSERT_EQ(estado_de(r), "HTTP/1.1 200 OK");
    EXPECT_EQ(cabecera_de(*r, "x-trozos"), "2");
    EXPECT_EQ(cabecera_de(*r, "content-type"), "video/mp4");
    EXPECT_EQ(cuerpo_de(*r), std::string("\1\1\2\2"));
    EXPECT_EQ(estado_de(get("trozo/5")), "HTTP/1.1 410 Gone");
    // Trimmed: the store keeps pieces for 5 s, so number 0 leaves once newer ones come.
    {
        std::lock_guard l(q.cerrojo);
        q.colas[tw::kSonido].trozos.push_back({nucleo::reloj::monotono(), std::make_shared<const Bytes>(Bytes{9}), 4, 1});
        q.colas[tw::kSonido].secuencia = 5;
    }
    r = get("sonido/2");
    ASSERT_EQ(estado_de(r), "HTTP/1.1 410 Gone");
    EXPECT_EQ(cabecera_de(*r, "x-sigue"), "5");
    {
        std::lock_guard l(q.cerrojo);
        q.acabada = true;
    }
    tw::avisar(q);
    EXPECT_EQ(estado_de(get("trozo/3")), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(estado_de(get("sonido/5")), "HTTP/1.1 204 No Content");
    EXPECT_EQ(estado_de(get("inicio.mp4")), "HTTP/1.1 503 Service Unavailable") << "no init segment yet";
}

// Everything a server sends on one request until it closes, within a bound.
std::string hasta_cerrar(std::uint16_t puerto, const std::string& peticion, std::chrono::milliseconds limite = 8s,
                         std::size_t bastan = SIZE_MAX) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in d{};
    d.sin_family = AF_INET;
    d.sin_port = htons(puerto);
    ::inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
    std::string r;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&d), sizeof d) == 0) {
        ::send(fd, peticion.data(), peticion.size(), MSG_NOSIGNAL);
        const auto fin = std::chrono::steady_clock::now() + limite;
        char b[4096];
        while (std::chrono::steady_clock::now() < fin) {
            pollfd pf{fd, POLLIN, 0};
            if (::poll(&pf, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(fd, b, sizeof b, 0);
            if (n <= 0) break;
            r.append(b, static_cast<std::size_t>(n));
            if (r.size() >= bastan) break;
        }
    }
    ::close(fd);
    return r;
}

// The streamed form writes each fragment as it arrives and ends with the stream.
TEST_F(RutasDelCodigo, el_corrido_escribe_cada_trozo_al_llegar) {
    empezar();
    auto& q = c().emision;
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {'a'}, true);
    std::string leido;
    std::thread lector([&] { leido = hasta_cerrar(base, fmt::format("GET /{}/trozo/0/corrido HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", k)); });
    // The reader is past the first piece once the viewer is marked twice; waiting on the store is
    // enough here: each publication wakes it.
    for (int i = 0; i < 200 && !ultima_visita(c()); ++i) std::this_thread::sleep_for(5ms);
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {'b'}, false);
    replay::fmp4::publicar_trozo(q, tw::kFragmentos, {'c'}, false);
    {
        std::lock_guard l(q.cerrojo);
        q.acabada = true;
    }
    tw::avisar(q);
    lector.join();
    EXPECT_EQ(estado_de(leido), "HTTP/1.1 200 OK");
    EXPECT_EQ(cabecera_de(leido, "content-length"), std::nullopt);
    EXPECT_EQ(cabecera_de(leido, "connection"), "close");
    EXPECT_EQ(cuerpo_de(leido), "abc");
    // A number already trimmed: the same 410 as the single fetch, closing.
    for (int i = 0; i < 3; ++i) replay::fmp4::publicar_trozo(q, tw::kSoloVideo, {1}, true);
    {
        std::lock_guard l(q.cerrojo);
        q.colas[tw::kSoloVideo].trozos.pop_front();
    }
    leido = hasta_cerrar(base, fmt::format("GET /{}/imagen/0/corrido HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", k));
    EXPECT_EQ(estado_de(leido), "HTTP/1.1 410 Gone");
    EXPECT_EQ(cabecera_de(leido, "connection"), "close");
}

TEST(RangosTv, tabla) {
    struct Caso {
        std::optional<std::string> valor;
        std::uint64_t tamano;
        std::optional<std::array<std::uint64_t, 2>> rango;
        bool parcial;
    };
    const Caso casos[] = {
        {std::nullopt, 1000, {{0, 999}}, false},
        {"bytes=0-", 1000, {{0, 999}}, true},
        {"bytes=-500", 1000, {{500, 999}}, true},
        {"bytes=-5000", 1000, {{0, 999}}, true},
        {"bytes=500-100", 1000, std::nullopt, true},
        {"bytes=-", 1000, std::nullopt, true},
        {"bytes=-0", 1000, std::nullopt, true},
        {"bytes=10-19", 1000, {{10, 19}}, true},
        {"bytes= 10 - 5000", 1000, {{10, 999}}, true},
        {"bytes=1000-", 1000, std::nullopt, true},
        {"bytes=x-", 1000, {{0, 999}}, true},  // a start that does not parse is 0
        {"items=0-1", 1000, {{0, 999}}, false},
        {"bytes", 1000, {{0, 999}}, false},
        {std::nullopt, 0, std::nullopt, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor.value_or("(none)"));
        auto r = tw::leer_rango(c.valor, c.tamano);
        ASSERT_EQ(r.has_value(), c.rango.has_value());
        if (!r) continue;
        EXPECT_EQ(r->inicio, (*c.rango)[0]);
        EXPECT_EQ(r->fin, (*c.rango)[1]);
        EXPECT_EQ(r->parcial, c.parcial);
    }
}

// The media playlist: complete segments only, the sequence at `claves − k`, lengths from the
// decode times, the target rounded up and at least 4.
TEST_F(RutasDelCodigo, la_lista_de_medios_cuenta_segmentos_completos) {
    if (!hay("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    empezar();
    publicar(4, false);
    {
        std::lock_guard l(c().emision.cerrojo);
        c().emision.claves = 10;  // six keys were trimmed before these four
    }
    auto l = tw::lista_medios(c());
    ASSERT_TRUE(l);
    const auto n = c().numero.load();
    EXPECT_EQ(l->segmentos, 3u);
    EXPECT_EQ(l->texto, fmt::format("#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:6\n"
                                    "#EXT-X-INDEPENDENT-SEGMENTS\n#EXT-X-START:TIME-OFFSET=-9.0\n"
                                    "#EXT-X-MAP:URI=\"hls/{0}/inicio.mp4?cast=1\"\n"
                                    "#EXTINF:2.000000,\nhls/{0}/0.m4s?cast=1\n#EXTINF:2.000000,\nhls/{0}/1.m4s?cast=1\n"
                                    "#EXTINF:2.000000,\nhls/{0}/2.m4s?cast=1\n",
                                    n));
    EXPECT_EQ(estado_de(get(fmt::format("hls/{}/1.m4s", n + 1))), "HTTP/1.1 404 Not Found") << "a stale stream number";
    auto seg = get(fmt::format("hls/{}/1.m4s", n));
    ASSERT_EQ(estado_de(seg), "HTTP/1.1 200 OK");
    EXPECT_EQ(cabecera_de(*seg, "access-control-allow-origin"), "*");
    EXPECT_EQ(cuerpo_de(*seg).size(), corte().trozos[1].size());
}

TEST_F(RutasDelCodigo, la_lista_espera_y_da_503_a_los_20_s) {
    nucleo::reloj::RelojFalso reloj;
    empezar();
    replay::fmp4::publicar_trozo(c().emision, tw::kFragmentos, {1}, true);
    {
        std::lock_guard l(c().emision.cerrojo);
        c().emision.inicio = std::make_shared<const Bytes>(Bytes{0});
        c().emision.codecs = "avc1.640028";
    }
    const auto antes = reloj->dormido();
    auto r = get("medios.m3u8");
    EXPECT_EQ(estado_de(r), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(cabecera_de(*r, "access-control-allow-origin"), "*");
    EXPECT_GE(reloj->dormido() - antes, 20000ms);
    EXPECT_LE(reloj->dormido() - antes, 20400ms);
}

// A cast to a receiver that plays AV1: its playlist waits for the AV1 stream and marks the peer so
// that the capture switches; other players still get H.264.
TEST_F(RutasDelCodigo, un_cast_que_quiere_av1_espera_la_lista_en_av1) {
    if (!hay("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    nucleo::reloj::RelojFalso reloj;
    empezar();
    publicar(6, false);
    tvvyr::cast::av1_para_cast = true;
    struct Fuera {
        ~Fuera() { tvvyr::cast::av1_para_cast = false; }
    } fuera;
    auto r = get("lista.m3u8");
    ASSERT_EQ(estado_de(r), "HTTP/1.1 200 OK") << "without the cast mark the flag is not this player's";
    EXPECT_NE(cuerpo_de(*r).find("CODECS=\"" + corte().codecs + "\""), std::string::npos) << *r;

    const auto antes = reloj->dormido();
    r = get("lista.m3u8?cast=1");
    EXPECT_EQ(estado_de(r), "HTTP/1.1 503 Service Unavailable") << "the H.264 stream is not the cast's";
    EXPECT_GE(reloj->dormido() - antes, 20000ms);
    {
        auto av1 = c().soporta_av1.bloquear();
        auto it = av1->find("127.0.0.1");
        ASSERT_NE(it, av1->end());
        EXPECT_TRUE(it->second);
    }
    {
        std::lock_guard l(c().emision.cerrojo);
        c().emision.codecs = "av01.0.08M.08";
    }
    c().av1_activo = true;
    r = get("lista.m3u8?cast=1");
    ASSERT_EQ(estado_de(r), "HTTP/1.1 200 OK");
    EXPECT_NE(cuerpo_de(*r).find("CODECS=\"av01.0.08M.08\""), std::string::npos) << *r;
}

// What a Chromecast and ffmpeg read: the master playlist, the media playlist, its init and
// segments, decoded with rising timestamps.
TEST_F(RutasDelCodigo, ffprobe_y_ffmpeg_leen_el_hls) {
    if (!hay("ffmpeg") || !hay("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
    empezar();
    publicar(6, false);
    auto maestra = get("lista.m3u8");
    ASSERT_EQ(estado_de(maestra), "HTTP/1.1 200 OK");
    EXPECT_EQ(cuerpo_de(*maestra), fmt::format("#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-INDEPENDENT-SEGMENTS\n"
                                               "#EXT-X-STREAM-INF:BANDWIDTH=20000000,CODECS=\"{}\"\nmedios.m3u8?cast=1\n",
                                               corte().codecs));
    int rc = -1;
    const auto flujos = salida_de(fmt::format("ffprobe -v error -show_streams {} 2>&1", url("lista.m3u8")), &rc);
    EXPECT_EQ(rc, 0) << flujos;
    EXPECT_NE(flujos.find("codec_name=h264"), std::string::npos) << flujos;
    const auto tiempos = salida_de(
        fmt::format("ffmpeg -v error -i {} -t 4 -f framemd5 - 2>&1", url("lista.m3u8")), &rc);
    EXPECT_EQ(rc, 0) << tiempos;
    // Each frame line: stream, dts, pts, duration, size, hash; dts must rise.
    std::regex linea(R"(^0,\s*(-?\d+),)");
    long antes = std::numeric_limits<long>::min();
    int cuadros = 0;
    std::istringstream in(tiempos);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, linea)) continue;
        const long dts = std::stol(m[1]);
        EXPECT_GT(dts, antes) << l;
        antes = dts;
        ++cuadros;
    }
    EXPECT_GE(cuadros, 110) << "four seconds at 30 frames per second";
}

TEST_F(RutasDelCodigo, ffprobe_lee_el_mp4_progresivo_y_el_inicio_con_un_trozo) {
    if (!hay("ffmpeg") || !hay("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
    empezar();
    publicar(3);
    apoyo::CarpetaTemporal tmp;
    // The progressive answer never ends while the stream lives: the init segment and the newest
    // keyframe fragment, read off it, are a file.
    const auto& f = corte();
    const std::string cabeza = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nCache-Control: no-store\r\n"
                               "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
    const auto leido = hasta_cerrar(base, fmt::format("GET /{}/directo.mp4 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", k), 8s,
                                    cabeza.size() + f.inicio.size() + f.trozos[2].size());
    ASSERT_EQ(leido.substr(0, cabeza.size()), cabeza);
    apoyo::escribir(tmp / "directo.mp4", leido.substr(cabeza.size()));
    int rc = -1;
    auto info = salida_de(fmt::format("ffprobe -v error -show_entries stream=codec_name,width -of csv=p=0 {} 2>&1",
                                      (tmp / "directo.mp4").string()),
                          &rc);
    EXPECT_EQ(rc, 0) << info;
    EXPECT_EQ(info, "h264,160\n");
    auto ini = get("inicio.mp4");
    auto trozo = get("trozo/2");
    ASSERT_EQ(estado_de(ini), "HTTP/1.1 200 OK");
    ASSERT_EQ(estado_de(trozo), "HTTP/1.1 200 OK");
    apoyo::escribir(tmp / "dos.mp4", cuerpo_de(*ini) + cuerpo_de(*trozo));
    auto cuadros = salida_de(fmt::format("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 {} 2>&1",
                                         (tmp / "dos.mp4").string()),
                             &rc);
    EXPECT_EQ(rc, 0) << cuadros;
    EXPECT_EQ(cuadros, "60\n");
}

// File mode: the file with ranges, as curl asks for them, and the file page.
TEST_F(RutasDelCodigo, el_archivo_con_rangos) {
    apoyo::CarpetaTemporal tmp;
    std::string datos(700'000, '\0');
    for (std::size_t i = 0; i < datos.size(); ++i) datos[i] = static_cast<char>('a' + i % 26);
    apoyo::escribir(tmp / "v.mp4", datos);
    empezar(tmp / "v.mp4");
    auto pagina = get("");
    ASSERT_EQ(estado_de(pagina), "HTTP/1.1 200 OK");
    EXPECT_NE(cuerpo_de(*pagina).find("/archivo"), std::string::npos);
    EXPECT_NE(cuerpo_de(*pagina).find("controls"), std::string::npos);
    auto todo = get("archivo");
    ASSERT_EQ(estado_de(todo), "HTTP/1.1 200 OK");
    EXPECT_EQ(cuerpo_de(*todo), datos) << "three 256 KiB pieces";
    EXPECT_EQ(cabecera_de(*todo, "accept-ranges"), "bytes");
    EXPECT_EQ(cabecera_de(*todo, "content-type"), "video/mp4");
    if (!hay("curl")) GTEST_SKIP() << "curl missing";
    struct Caso {
        const char* rango;
        int codigo;
        std::size_t desde, largo;
    };
    const Caso casos[] = {{"0-", 206, 0, 700'000}, {"-500", 206, 699'500, 500}, {"500-100", 416, 0, 0}, {"262140-262150", 206, 262140, 11}};
    for (const auto& cs : casos) {
        SCOPED_TRACE(cs.rango);
        int rc = -1;
        const auto salida = tmp / "parte";
        const auto codigo = salida_de(
            fmt::format("curl -s -r {} -o {} -w '%{{http_code}}' {}", cs.rango, salida.string(), url("archivo")), &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(codigo, std::to_string(cs.codigo));
        if (cs.codigo == 206) EXPECT_EQ(apoyo::leer(salida), datos.substr(cs.desde, cs.largo));
    }
    auto r = get("archivo", "Range: bytes=700000-\r\n");
    EXPECT_EQ(estado_de(r), "HTTP/1.1 416 Range Not Satisfiable");
    EXPECT_EQ(cabecera_de(*r, "content-range"), "bytes */700000");
}

// A TV that goes away in the middle of a file: the kernel's copy fails, the connection's thread
// ends, nothing ends the program (the default action of SIGPIPE is in force), and the next TV is
// served.
TEST_F(RutasDelCodigo, un_tv_que_se_va_a_mitad_del_archivo_no_tumba_el_servidor) {
    apoyo::CarpetaTemporal tmp;
    { std::ofstream(tmp / "v.mp4"); }
    std::filesystem::resize_file(tmp / "v.mp4", 64u << 20);  // far more than the socket buffers hold
    empezar(tmp / "v.mp4");
    struct Senal {
        void (*antes)(int) = std::signal(SIGPIPE, SIG_DFL);
        ~Senal() { std::signal(SIGPIPE, antes); }
    } senal;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in d{};
        d.sin_family = AF_INET;
        d.sin_port = htons(base);
        ::inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&d), sizeof d), 0);
        const std::string pedido = fmt::format("GET /{}/archivo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", k);
        ASSERT_EQ(::send(fd, pedido.data(), pedido.size(), MSG_NOSIGNAL), static_cast<ssize_t>(pedido.size()));
        char b[4096];
        pollfd pf{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&pf, 1, 10'000), 1);
        EXPECT_GT(::recv(fd, b, sizeof b, 0), 0) << "the file had started";
        const linger corte{1, 0};  // closed with a reset, the rest unread
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &corte, sizeof corte);
        ::close(fd);
    }
    {
        std::unique_lock l(c().cerrojo_hilos);
        EXPECT_TRUE(c().sin_hilos.wait_for(l, 20s, [&] { return c().conexiones.load() == 0; })) << "the sender is still stuck";
    }
    auto r = get("archivo", "Range: bytes=1000-1009\r\n");
    ASSERT_EQ(estado_de(r), "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(cuerpo_de(*r), std::string(10, '\0'));
}

// A recording rewritten for the TV: its own writer's MKV becomes an MP4 in a private folder,
// which the stop removes; files of other kinds are served as they are; a damaged one starts
// nothing.
TEST_F(RutasDelCodigo, una_grabacion_se_prepara_en_una_copia_privada) {
    apoyo::CarpetaTemporal tmp;
    const auto clip = tmp / "clip.MKV";
    apoyo::ClipGrabado g;
    g.segundos = 1;
    auto hecho = apoyo::grabar_clip(clip, g);
    ASSERT_TRUE(hecho.ok()) << hecho.mensaje();
    auto r = tvvyr::preparar_video(e, clip, {k, "alta", "tv", "", std::nullopt});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    const auto copia = *c().archivo;
    EXPECT_NE(copia, clip);
    EXPECT_TRUE(tw::es_copia(copia));
    EXPECT_EQ(copia.filename(), "video.mp4");
    EXPECT_EQ(r->archivo, "clip.MKV") << "the state names the recording, not its copy";
    struct stat st{};
    ASSERT_EQ(::lstat(copia.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(copia.parent_path().parent_path(), std::filesystem::path(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : std::filesystem::temp_directory_path().c_str()));
    if (hay("ffprobe")) {
        int rc = -1;
        auto s = salida_de(fmt::format("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 {} 2>&1", url("archivo")), &rc);
        EXPECT_EQ(rc, 0) << s;
        EXPECT_EQ(s, "h264\naac\n");
    }
    // A second recording while the first is watched: stop, a new copy, the old one gone.
    r = tvvyr::preparar_video(e, clip, {k, "alta", "tv", "", std::nullopt});
    ASSERT_TRUE(r.ok()) << r.mensaje();
    EXPECT_FALSE(std::filesystem::exists(copia.parent_path()));
    const auto segunda = *c().archivo;
    tw::parar(e);
    EXPECT_FALSE(std::filesystem::exists(segunda.parent_path())) << "the stop removes the copy and its folder";
    // Served as they are.
    for (const char* nombre : {"clip.mkv.mp4", "clip.webm", "sin_extension"}) {
        SCOPED_TRACE(nombre);
        apoyo::escribir(tmp / nombre, "datos");
        r = tvvyr::preparar_video(e, tmp / nombre, {k, "alta", "tv", "", std::nullopt});
        ASSERT_TRUE(r.ok()) << r.mensaje();
        EXPECT_EQ(*c().archivo, tmp / nombre);
    }
    // Not a recording: the sentence with the reason, and no server.
    apoyo::escribir(tmp / "roto.mkv", "esto no es un mkv");
    r = tvvyr::preparar_video(e, tmp / "roto.mkv", {k, "alta", "tv", "", std::nullopt});
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.mensaje().starts_with("No se ha podido preparar ese vídeo para la TV (")) << r.mensaje();
    EXPECT_TRUE(r.mensaje().ends_with(")"));
    EXPECT_FALSE(e.servidor);
    r = tvvyr::preparar_video(e, tmp / "no_esta.mp4", {k, "alta", "tv", "", std::nullopt});
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(e.servidor);
}

// The player page: texts in, no "</" inside the script, and a script an ES5 parser accepts.
TEST(PaginasTv, el_reproductor_lleva_sus_textos) {
    const auto p = tw::pagina_tv();
    EXPECT_NE(p.find("<title>Vornelle TVvyr</title>"), std::string::npos);
    EXPECT_NE(p.find("html,body{margin:0;height:100%;background:#07080f;color:#fff;font-family:Arial,Helvetica,sans-serif}"),
              std::string::npos);
    EXPECT_NE(p.find("\"pulsa\":\"Pulsa OK en el mando para empezar\""), std::string::npos);
    EXPECT_EQ(p.find("{{"), std::string::npos);
    for (const auto& pagina : {p, tw::pagina_archivo()}) {
        const auto guion = pagina.substr(pagina.find("<script>") + 8, pagina.find("</script>") - pagina.find("<script>") - 8);
        EXPECT_EQ(guion.find("</"), std::string::npos);
        if (!std::filesystem::exists("/usr/share/nodejs/acorn")) GTEST_SKIP() << "acorn missing";
        // Old TV browsers know ES5 only: acorn at ecmaVersion 5 refuses anything newer.
        apoyo::CarpetaTemporal tmp;
        apoyo::escribir(tmp / "g.js", guion);
        int rc = -1;
        const auto s = salida_de(fmt::format("NODE_PATH=/usr/share/nodejs node -e \"require('acorn').parse("
                                             "require('fs').readFileSync('{}','utf8'),{{ecmaVersion:5}})\" 2>&1",
                                             (tmp / "g.js").string()),
                                 &rc);
        EXPECT_EQ(rc, 0) << s;
    }
}

TEST(PaginasTv, el_analizador_rechaza_un_guion_moderno) {
    if (!std::filesystem::exists("/usr/share/nodejs/acorn")) GTEST_SKIP() << "acorn missing";
    apoyo::CarpetaTemporal tmp;
    apoyo::escribir(tmp / "g.js", "var f = (a) => a;");
    int rc = -1;
    salida_de(fmt::format("NODE_PATH=/usr/share/nodejs node -e \"require('acorn').parse(require('fs').readFileSync('{}','utf8'),"
                          "{{ecmaVersion:5}})\" 2>&1",
                          (tmp / "g.js").string()),
              &rc);
    EXPECT_NE(rc, 0) << "the check above would prove nothing";
}

}  // namespace
}  // namespace prueba_rutas_tv
