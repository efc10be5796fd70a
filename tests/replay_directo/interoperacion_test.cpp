// The publisher and the WebSocket client against real peers on loopback: nginx's RTMP module and
// ffmpeg listening for RTMP (each file read back by ffprobe), RTMPS through stunnel with a
// certificate of the test authority and of another, and a python WebSocket echo server behind
// stunnel.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "pares_reales.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "replay/directo/publicar.hpp"
#include "replay/directo/websocket.hpp"
#include "replay/estado.hpp"
#include "tls_prueba.hpp"

namespace {

using namespace replay::directo;
namespace fs = std::filesystem;

// A publisher of one output fed with the test stream; it ends when the output leaves.
struct Emision {
    // The output registered in the recorder and the publisher's input must agree on platform, id
    // and channel: parar removes the output by the first two, and enviar feeds the channel both
    // share. The thread starts last, once the input is complete.
    Emision(DestinoRtmp d, std::string clave) {
        plataforma::fijar_notificaciones(avisos);
        salida->plataforma = "otro";
        salida->id = 7;
        salida->canal = canal;
        anadir_salida(g, salida);
        entrada.plataforma = "otro";
        entrada.id = 7;
        entrada.nombre = "Otro servidor";
        entrada.bitrate = 2'000'000;
        entrada.destino = std::move(d);
        entrada.clave = std::move(clave);
        entrada.canal = canal;
        // The wrapper makes the new thread work in the context of the one that creates it. The
        // lambda holds this, so the object must stay where it is until the join.
        hilo = std::thread(apoyo::en_este_contexto([this] {
            publicar(g, entrada);
            // Set only after publicar has returned, so a test can wait for a publisher that gives
            // up by itself.
            fin = true;
        }));
    }
    // The thread is joined first, as it may still raise notifications and uses the members about
    // to be destroyed.
    ~Emision() {
        parar();
        plataforma::fijar_notificaciones(nullptr);
    }
    // Removing the output is what makes publicar return, so it has to come before the join. The
    // joinable check lets the destructor call this again after a test already has.
    void parar() {
        quitar_salida(g, "otro", 7);
        if (hilo.joinable()) hilo.join();
    }
    void enviar(const std::vector<MensajeDirecto>& paquetes) {
        // Does not wait for room: a full channel fails the test.
        for (const auto& p : paquetes) ASSERT_TRUE(canal->intentar_enviar(p));
    }

    replay::Grabador g;
    std::shared_ptr<plataforma::prueba::NotificacionesGrabadas> avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    std::shared_ptr<CanalDirecto> canal = std::make_shared<CanalDirecto>(capacidad_canal_salida);
    std::shared_ptr<SalidaDirecto> salida = std::make_shared<SalidaDirecto>();
    EntradaPublicador entrada;
    std::atomic<bool> fin{false};
    std::thread hilo;
};

// Headers and sound are left out, so that the count can be compared with the publisher's enviadas.
std::size_t fotogramas(const std::vector<MensajeDirecto>& p) {
    return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [](const MensajeDirecto& m) { return std::holds_alternative<Video>(m); }));
}

// What ffprobe says of a file the peers wrote: H.264 and AAC, metadata, times rising from 0.
void comprobar_archivo(const fs::path& archivo, std::size_t minimo_video) {
    ASSERT_TRUE(fs::exists(archivo)) << archivo;
    auto j = nucleo::json::analizar(pares::sondear(archivo));
    ASSERT_TRUE(j) << j.mensaje();
    std::vector<std::string> codecs;
    for (const auto& s : (*j)["streams"]) codecs.push_back(s["codec_name"].get<std::string>());
    // The order of the streams in the file does not matter, so the names are sorted before
    // comparing.
    std::sort(codecs.begin(), codecs.end());
    EXPECT_EQ(codecs, (std::vector<std::string>{"aac", "h264"}));
    for (const auto& s : (*j)["streams"])
        if (s["codec_name"] == "h264") {
            EXPECT_EQ(s["width"], 320);
            EXPECT_EQ(s["height"], 240);
        }
    std::size_t video = 0;
    // Starts below zero so that a first frame at 0.0 passes the strict comparison further down.
    double anterior = -1;
    bool primero = true;
    for (const auto& p : (*j)["packets"]) {
        if (p["codec_type"] != "video") continue;
        // Decoding times are used because they must rise in file order, which presentation times
        // need not do when frames are reordered.
        const double t = std::stod(p["dts_time"].get<std::string>());
        if (primero) EXPECT_EQ(t, 0.0);
        primero = false;
        // Strictly greater, so two frames with the same time fail as well.
        EXPECT_GT(t, anterior);
        anterior = t;
        ++video;
    }
    EXPECT_GE(video, minimo_video);
}

// Each test declares this first, so it is destroyed last, after the publisher, the child processes
// and the tunnels that use its folder.
struct Entorno {
    prueba::Maquina maquina;
    nucleo::Ambito ambito{nucleo::Contexto::crear()};
    plataforma::prueba::NombresLocales nombres;
    apoyo::CarpetaTemporal carpeta;
};

TEST(Interoperacion, nginx_rtmp_graba_lo_publicado) {
    Entorno e;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(e.carpeta.ruta(), 2));
    const auto puerto = pares::puerto_libre();
    auto nginx = pares::nginx_rtmp(e.carpeta / "nginx", puerto);
    Emision emision(DestinoRtmp{"rtmp://rtmp.test:" + std::to_string(puerto) + "/app", "rtmp.test", "app", puerto, false},
                    "clave");
    emision.enviar(paquetes);
    const auto total = fotogramas(paquetes);
    // Up to two frames may still be unsent: with 60 in total, 58 is enough to go on.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return emision.entrada.estadisticas->enviadas.load() + 2 >= total; }));
    emision.parar();
    // Read after parar has joined the thread, so the figure is final and can serve as the minimum
    // for the file.
    const auto enviadas = emision.entrada.estadisticas->enviadas.load();
    // nginx may still be reading what was sent when the publisher is done: the recording is
    // complete once nginx has read the stream's end and closed the file, not when it is stopped.
    const auto grabado = e.carpeta / "nginx/grabado/clave.flv";
    // Existing is not enough, as nginx creates the file when publishing starts; it must also have
    // let go of it.
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(grabado) && !nginx->tiene_abierto(grabado); }));
    nginx.reset();
    // nginx's recorder keeps no stream metadata of its own input; ffmpeg shows it below. Every
    // frame sent is in the file.
    comprobar_archivo(grabado, enviadas);
    EXPECT_TRUE(emision.avisos->mostradas().empty());
}

TEST(Interoperacion, ffmpeg_a_la_escucha_recibe_el_directo) {
    Entorno e;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(e.carpeta.ruta(), 2));
    const auto puerto = pares::puerto_libre();
    const auto salida = e.carpeta / "recibido.flv";
    // With -listen 1 ffmpeg acts as the RTMP server and takes the stream without re-encoding. The
    // info level is needed because the checks on its log below look for the description of the
    // input.
    pares::Hijo ffmpeg({"ffmpeg", "-hide_banner", "-v", "info", "-listen", "1", "-f", "flv", "-i",
                        "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app/clave", "-c", "copy", salida.string()},
                       e.carpeta / "ffmpeg.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));  // a probe would be the one connection it takes
    Emision emision(DestinoRtmp{"rtmp://rtmp.test:" + std::to_string(puerto) + "/app", "rtmp.test", "app", puerto, false},
                    "clave");
    emision.enviar(paquetes);
    const auto total = fotogramas(paquetes);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return emision.entrada.estadisticas->enviadas.load() + 2 >= total; }));
    emision.parar();
    // ffmpeg leaves by itself once the publisher has disconnected. The file is complete only then,
    // so it is not probed earlier.
    ASSERT_TRUE(ffmpeg.esperar_fin(std::chrono::seconds(60)));
    // Allows for the same two frames that the wait above lets go unsent; total - 2 is the least
    // that was sent.
    comprobar_archivo(salida, total - 2);
    // ffmpeg read the stream's metadata message as it describes its input.
    const auto registro = apoyo::leer(e.carpeta / "ffmpeg.salida");
    EXPECT_NE(registro.find("encoder         : Vornelle Kestrun"), std::string::npos) << registro;
    EXPECT_NE(registro.find("320x240"), std::string::npos) << registro;
}

// Both halves use the same nginx, the same host name and the same trusted authority. Only the
// signer of the tunnel's certificate changes, so that alone decides whether the stream gets
// through.
TEST(Interoperacion, rtmps_por_stunnel_con_la_autoridad_de_prueba_y_con_otra) {
    Entorno e;
    const auto paquetes = pares::paquetes_flv(pares::flv_de_prueba(e.carpeta.ruta(), 1));
    const auto puerto = pares::puerto_libre();
    auto nginx = pares::nginx_rtmp(e.carpeta / "nginx", puerto);
    plataforma::prueba::AutoridadDePrueba confianza(prueba_tls::autoridad().pem);
    {
        const auto [cert, clave] = prueba_tls::autoridad().emitir({"rtmps.test"}, "rtmps");
        const auto tls = pares::puerto_libre();
        // stunnel ends the TLS on its own port and passes plain RTMP on to nginx. Declared before
        // the publisher, it stays up until the publisher's thread has been joined.
        auto tunel = pares::stunnel(e.carpeta.ruta(), tls, puerto, cert, clave);
        // The last field is true here and false in the plain RTMP tests: it selects TLS for the
        // connection.
        Emision emision(DestinoRtmp{"rtmps://rtmps.test:" + std::to_string(tls) + "/app", "rtmps.test", "app", tls, true},
                        "segura");
        emision.enviar(paquetes);
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return emision.entrada.estadisticas->enviadas.load() + 2 >= fotogramas(paquetes); }));
        // Looked at before parar, while the output is still publishing.
        EXPECT_EQ(emision.entrada.estado->bloquear()->fase, "directo");
        emision.parar();
        // Only the file's existence is awaited, since nginx keeps running for the second half and
        // the contents are checked in the tests above.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(e.carpeta / "nginx/grabado/segura.flv"); }));
    }
    {
        const auto [cert, clave] = prueba_tls::otra_autoridad().emitir({"rtmps.test"}, "ajena");
        const auto tls = pares::puerto_libre();
        auto tunel = pares::stunnel(e.carpeta.ruta(), tls, puerto, cert, clave);
        Emision emision(DestinoRtmp{"rtmps://rtmps.test:" + std::to_string(tls) + "/app", "rtmps.test", "app", tls, true},
                        "ajena");
        // Nothing is sent and parar is not called: the publisher has to end by itself when the
        // certificate is refused.
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return emision.fin.load(); }));
        // The part in brackets is OpenSSL's own wording for a chain whose issuer is not among the
        // trusted ones.
        EXPECT_EQ(emision.entrada.estado->bloquear()->error.mensaje,
                  "No se pudo conectar con el servidor (unable to get local issuer certificate).");
        EXPECT_FALSE(fs::exists(e.carpeta / "nginx/grabado/ajena.flv"));
    }
}

TEST(Interoperacion, eco_websocket_de_python_tras_stunnel) {
    Entorno e;
    const auto eco = pares::puerto_libre();
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before python opens it. The default for path lets the handler be called with one argument or
    // with two.
    std::ofstream(e.carpeta / "eco.py") << "import asyncio, sys, websockets\n"
                                           "async def eco(ws, path=None):\n"
                                           "    async for m in ws:\n"
                                           "        await ws.send(m)\n"
                                           "async def main():\n"
                                           "    async with websockets.serve(eco, '127.0.0.1', int(sys.argv[1]), max_size=None):\n"
                                           "        await asyncio.Future()\n"
                                           "asyncio.run(main())\n";
    pares::Hijo python({"/usr/bin/python3", (e.carpeta / "eco.py").string(), std::to_string(eco)}, e.carpeta / "eco.salida");
    ASSERT_TRUE(pares::esperar_puerto(eco));
    const auto [cert, clave] = prueba_tls::autoridad().emitir({"eventsub.twitch.test"}, "ws");
    const auto tls = pares::puerto_libre();
    auto tunel = pares::stunnel(e.carpeta.ruta(), tls, eco, cert, clave);
    plataforma::prueba::AutoridadDePrueba confianza(prueba_tls::autoridad().pem);
    auto w = replay::chat::abrir_websocket_en("eventsub.twitch.test", tls, "/", [] { return true; });
    ASSERT_TRUE(w) << w.mensaje();
    // The sizes sit on both sides of each change in how WebSocket writes a length: up to 125 in
    // the second byte, 126 to 65535 in 16 more bits, and from 65536 in 64 bits. The longer ones
    // also exceed the 8192-byte read buffer, so the frame must be put together from several reads.
    for (std::size_t largo : {std::size_t{5}, std::size_t{125}, std::size_t{126}, std::size_t{65535}, std::size_t{65536}, std::size_t{200'000}}) {
        SCOPED_TRACE(largo);
        std::vector<std::uint8_t> texto(largo);
        // Repeats a to z, so index 27 is b again. It is valid text for opcode 1, and lost or
        // shifted bytes would show in the comparison.
        for (std::size_t i = 0; i < largo; ++i) texto[i] = static_cast<std::uint8_t>('a' + i % 26);
        // A true result here means that the write failed.
        ASSERT_FALSE(replay::chat::escribir_trama(*w->conexion, 1, texto));
        std::optional<replay::chat::Trama> trama;
        std::vector<std::uint8_t> b(8192);
        ASSERT_TRUE(apoyo::esperar_hasta([&] {
            // The pending bytes are tried before reading, as they may already hold the whole
            // frame. While it is incomplete there is no frame to take, and the step goes on to
            // read more.
            auto r = replay::chat::leer_trama(w->pendiente);
            if (r && *r) {
                trama = std::move(**r);
                return true;
            }
            const auto l = w->conexion->leer(b);
            // Appends only the bytes actually read, not the whole buffer. A read that ends in an
            // error adds nothing, and the next attempt tries again.
            if (!l.error) w->pendiente.insert(w->pendiente.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(l.bytes));
            return false;
        }));
        EXPECT_EQ(trama->opcode, 1);
        EXPECT_EQ(trama->datos, texto);
        // Removes the whole frame, header included, which is why total is used and not the
        // payload's size. Whatever follows stays for the next round.
        w->pendiente.erase(w->pendiente.begin(), w->pendiente.begin() + static_cast<std::ptrdiff_t>(trama->total));
    }
}

}  // namespace
