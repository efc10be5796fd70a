// The recorder's own live encoder feeding the publisher on a real X screen: ffmpeg listening for
// RTMP writes a file that decodes without a message; when that receiver dies the destination
// reconnects, and a new receiver gets the stream back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "apoyo/grabador.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "pares_reales.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/directo/publicar.hpp"
#include "replay/estado.hpp"
#include "replay/codificador.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace {

using namespace replay::directo;
namespace fs = std::filesystem;

class PantallaFija final : public replay::ObjetivoCaptura {
public:
    // The answer is the same each time and covers the whole 320 by 240 test screen, so the capture
    // sees no change of target or size during the test.
    replay::RespuestaObjetivo preguntar() override { return {false, 0, {0, 0, 320, 240}}; }
};

std::string errores_al_decodificar(const fs::path& archivo) {
    // With the error level and stderr joined to the output, a clean decode prints nothing, so an
    // empty string is what the test expects. The path goes between single quotes and must not
    // contain one.
    const std::string orden = "ffmpeg -v error -i '" + archivo.string() + "' -f null - 2>&1";
    std::string r;
    if (FILE* p = ::popen(orden.c_str(), "r")) {
        char b[512];
        while (const auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
        ::pclose(p);
    }
    return r;
}

TEST(DirectoDesdeLaCaptura, el_codificador_en_vivo_llega_a_ffmpeg_y_vuelve_tras_perder_al_receptor) {
    if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb missing";
    apoyo_x11::Xvfb x(std::nullopt, "320x240x24");
    ASSERT_FALSE(x.nombre().empty());
    std::optional<std::string> antes;
    // DISPLAY belongs to the whole process, so the old value is kept and put back at the end. It
    // is copied into a string because setenv may replace the memory getenv points to.
    if (const char* d = std::getenv("DISPLAY")) antes = d;
    setenv("DISPLAY", x.nombre().c_str(), 1);

    nucleo::Ambito ambito(nucleo::Contexto::crear());
    plataforma::prueba::NombresLocales nombres;
    auto avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(avisos);
    apoyo::CarpetaTemporal carpeta;

    auto& g = apoyo::grabador();
    CalidadPedida q;
    q.formato = "h264";
    q.resolucion = "240";
    q.bitrate = 1'000'000;
    q.fps = 30;
    auto salida = std::make_shared<SalidaDirecto>();
    salida->plataforma = "otro";
    salida->id = 3;
    salida->calidad = q;
    // This channel joins the two halves: the encoder writes to it through the registered output
    // and publicar reads from it through the same pointer in its input.
    salida->canal = std::make_shared<CanalDirecto>(capacidad_canal_salida);
    anadir_salida(g, salida);

    // Both receivers use this one port. The publisher keeps its original address, so the second
    // receiver has to listen where the first one did.
    const auto puerto = pares::puerto_libre();
    auto receptor = [&](const char* nombre) {
        auto h = std::make_unique<pares::Hijo>(
            std::vector<std::string>{"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i",
                                     "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app/k", "-c", "copy",
                                     (carpeta / nombre).string()},
            carpeta / (std::string(nombre) + ".salida"));
        // ffmpeg needs time to open its port. Returning earlier would let the publisher connect to
        // nothing and count a failure the test does not expect.
        EXPECT_TRUE(pares::esperar_escucha(puerto));
        return h;
    };
    auto primero = receptor("uno.flv");

    EntradaPublicador e;
    e.plataforma = "otro";
    e.id = 3;
    e.nombre = "Otro servidor";
    e.bitrate = q.bitrate;
    e.destino = DestinoRtmp{"rtmp://rtmp.test:" + std::to_string(puerto) + "/app", "rtmp.test", "app", puerto, false};
    e.clave = "k";
    e.canal = salida->canal;
    // The thread gets its own copy of the input. These pointers lead to the state and counters
    // that both copies share, which is how the test follows the publisher.
    auto estado = e.estado;
    auto estadisticas = e.estadisticas;
    std::thread hilo(apoyo::en_este_contexto([&g, e] { publicar(g, e); }));

    replay::ArranqueCaptura a;
    a.peticion.ancho = 320;
    a.peticion.alto = 240;
    a.peticion.fps = 30;
    a.peticion.bitrate = 2'000'000;
    a.peticion.grabador = true;
    a.peticion.codec = replay::codificador::Codec::H264;
    a.segundos = 30;
    auto captura = replay::arrancar_grabador(apoyo::grabador(), a, std::make_shared<PantallaFija>());
    ASSERT_TRUE(captura.ok()) << captura.mensaje();

    // Waiting for 45 and not for the first one shows a stream that keeps flowing.
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estadisticas->enviadas.load() >= 45; }));
    EXPECT_EQ(estado->bloquear()->fase, "directo");
    EXPECT_EQ(estado->bloquear()->formato, "H.264");
    primero.reset();  // the receiver dies
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estado->bloquear()->fase == "reconectando"; }));
    auto segundo = receptor("dos.flv");
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estado->bloquear()->fase == "directo"; }));
    // The count is taken after the return, so what was sent to the first receiver cannot satisfy
    // the next wait.
    const auto antes_de_volver = estadisticas->enviadas.load();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estadisticas->enviadas.load() >= antes_de_volver + 45; }));
    EXPECT_EQ(estado->bloquear()->cortes, 1u);

    // Removing the output lets publicar finish, so it must come before the join. The second ffmpeg
    // then sees the connection end and completes its file, which has to happen before the file is
    // decoded.
    quitar_salida(g, "otro", 3);
    hilo.join();
    EXPECT_TRUE(segundo->esperar_fin(std::chrono::seconds(60)));
    captura->reset();
    plataforma::fijar_notificaciones(nullptr);
    if (antes) setenv("DISPLAY", antes->c_str(), 1);
    else unsetenv("DISPLAY");

    // An almost empty file could also decode without a message, so the size is checked first.
    EXPECT_TRUE(fs::file_size(carpeta / "dos.flv") > 1000);
    EXPECT_EQ(errores_al_decodificar(carpeta / "dos.flv"), "");
    EXPECT_EQ(avisos->mostradas(), (std::vector<plataforma::prueba::Notificacion>{
                                       {"Replayvyr", "Se ha cortado: volviendo a conectar con Otro servidor…"}}));
}

}  // namespace
