// A scene on the air end to end: a real X screen painted with a known colour, the recorder's
// capture drawing the scene (the screen on the left half, a picture the user chose through the
// picture command's dialog top right, a text) into its live encoder, the publisher sending it to
// ffmpeg listening for RTMP, and the received frames decoded: each rectangle holds its colour. Then
// the game is marked covered with the privacy switch on, and the stream shows the pause card (the
// watchdog's own judging of a raised window is tested through the real start-up, in the app tests).
#include <gtest/gtest.h>

#include <cairo.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "apoyo/grabador.hpp"
#include "apoyo/contexto.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/contexto.hpp"
#include "pares_reales.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/capacidades.hpp"
#include "replay/directo/publicar.hpp"
#include "replay/escena.hpp"
#include "replay/escena_guardar.hpp"
#include "replay/estado.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace prueba_escena_directo {
namespace {

using namespace replay::directo;
namespace fs = std::filesystem;
namespace aj = replay::ajustes;

constexpr int W = 320, H = 240;

class PantallaFija final : public replay::ObjetivoCaptura {
public:
    replay::RespuestaObjetivo preguntar() override { return {false, 0, {0, 0, W, H}}; }
};

// The picture command's file dialog, answering the picture the user picks.
class DialogoImagen final : public replay::DialogoCarpeta {
public:
    explicit DialogoImagen(fs::path ruta) : ruta_(std::move(ruta)) {}
    nucleo::Resultado<std::optional<std::string>> elegir_carpeta(const std::string&, const std::string&) override {
        return std::optional<std::string>();
    }
    nucleo::Resultado<std::optional<std::string>> elegir_abrir(const std::string&, const std::string&,
                                                              const std::vector<std::string>&) override {
        return std::optional<std::string>(ruta_.string());
    }

private:
    fs::path ruta_;
};

std::uint32_t rgb(const std::vector<std::uint8_t>& c, int x, int y) { return pares::color_en(c, W, x, y); }

bool cerca(std::uint32_t a, std::uint32_t b, int tol = 40) { return pares::cerca(a, b, tol); }

void png_liso(const fs::path& ruta, std::uint32_t color) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, ruta.c_str());
    cairo_surface_destroy(s);
}

aj::Elemento elemento(const char* tipo, float x, float y, float ancho, float alto) {
    aj::Elemento e;
    e.tipo = tipo;
    e.x = x;
    e.y = y;
    e.ancho = ancho;
    e.alto = alto;
    return e;
}

TEST(EscenaEnDirecto, la_escena_llega_a_ffmpeg_y_la_tapa_muestra_el_cartel) {
    if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("ffmpeg")) GTEST_SKIP() << "Xvfb or ffmpeg missing";
    apoyo_x11::Xvfb x(std::nullopt, "320x240x24");
    ASSERT_FALSE(x.nombre().empty());
    std::optional<std::string> antes;
    if (const char* d = std::getenv("DISPLAY")) antes = d;
    setenv("DISPLAY", x.nombre().c_str(), 1);
    // The game's screen: one known colour all over.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t azul = 0x2040E0;
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, raiz, XCB_GC_FOREGROUND, &azul);
    xcb_rectangle_t todo{0, 0, W, H};
    xcb_poly_fill_rectangle(c, raiz, gc, 1, &todo);
    xcb_free_gc(c, gc);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    nucleo::Ambito ambito(nucleo::Contexto::crear());
    plataforma::prueba::NombresLocales nombres;
    auto avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(avisos);
    apoyo::CarpetaTemporal carpeta;
    // The data folder (the scene pictures') in the test's own folder; the real clock drives the
    // capture.
    std::optional<std::string> appdata;
    if (const char* a = std::getenv("APPDATA")) appdata = a;
    setenv("APPDATA", (carpeta / "datos").c_str(), 1);

    // The scene set in use: "juego" with the screen, a green picture and a yellow text; "vuelvo"
    // the pause card.
    // The picture, outside the data folder, brought in as the page's picture command does.
    png_liso(carpeta / "verde.png", 0x20C040);
    DialogoImagen dialogo(carpeta / "verde.png");
    const auto copia = replay::escena::elegir_imagen(dialogo);
    ASSERT_TRUE(copia.ok() && *copia) << copia.mensaje();
    aj::Escenas e;
    aj::EscenaPropia juego;
    juego.id = "juego";
    juego.nombre = "Juego";
    juego.fondo = "#000000";
    auto pantalla = elemento("pantalla", 0, 0, 0.5f, 1);
    pantalla.recortar = true;
    auto imagen = elemento("imagen", 0.55f, 0.05f, 0.4f, 0.4f);
    imagen.imagen = **copia;
    auto texto = elemento("texto", 0.55f, 0.6f, 0.4f, 0.3f);
    texto.texto = "\xE2\x96\x88\xE2\x96\x88\xE2\x96\x88";  // full blocks: the colour fills its box
    texto.color = "#FFE000";
    texto.tam = 0.25f;
    // A fixture camera in magenta over the screen's lower left.
    auto camaras = std::make_shared<plataforma::prueba::CamarasFalsas>();
    auto guion = std::make_shared<plataforma::prueba::GuionCamara>();
    guion->formatos = {{plataforma::kYuyv, 64, 36, 30, 1}};
    std::vector<std::uint8_t> magenta(64 * 2 * 36);
    for (std::size_t i = 0; i < magenta.size(); i += 4) magenta[i] = 105, magenta[i + 1] = 212, magenta[i + 2] = 105, magenta[i + 3] = 234;
    guion->cuadros = {magenta};
    guion->paso = 128;
    camaras->lista = {{"/dev/video-fija", "Cámara de prueba"}};
    camaras->guiones["/dev/video-fija"] = guion;
    plataforma::fijar_camaras(camaras);
    auto camara = elemento("camara", 0.05f, 0.7f, 0.3f, 0.25f);
    camara.camara = "/dev/video-fija";
    juego.elementos = {pantalla, imagen, texto, camara};
    aj::EscenaPropia vuelvo;
    vuelvo.id = "vuelvo";
    vuelvo.nombre = "Ahora vuelvo";
    auto cartel = elemento("vuelvo", 0, 0, 1, 1);
    cartel.minutos = 5;
    vuelvo.elementos = {cartel};
    e.propias = {juego, vuelvo};
    e.pausa = "vuelvo";
    e.privacidad = true;
    e.version = 2;
    auto& g = apoyo::grabador();
    replay::chat::aplicar_escenas(g, replay::escena::normalizar_escenas(e));
    *g.escena_directo.bloquear() = "juego";
    g.directo_activo = true;

    CalidadPedida q;
    q.formato = "h264";
    q.resolucion = "240";
    q.bitrate = 2'000'000;
    q.fps = 30;
    auto salida = std::make_shared<SalidaDirecto>();
    salida->plataforma = "otro";
    salida->id = 9;
    salida->calidad = q;
    salida->canal = std::make_shared<CanalDirecto>(capacidad_canal_salida);
    anadir_salida(g, salida);

    const auto puerto = pares::puerto_libre();
    const fs::path recibido = carpeta / "escena.flv";
    auto receptor = std::make_unique<pares::Hijo>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i",
                                 "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app/k", "-c", "copy", recibido.string()},
        carpeta / "escena.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));
    EntradaPublicador p;
    p.plataforma = "otro";
    p.id = 9;
    p.nombre = "Otro servidor";
    p.bitrate = q.bitrate;
    p.destino = DestinoRtmp{"rtmp://rtmp.test:" + std::to_string(puerto) + "/app", "rtmp.test", "app", puerto, false};
    p.clave = "k";
    p.canal = salida->canal;
    auto estadisticas = p.estadisticas;
    std::thread hilo(apoyo::en_este_contexto([&g, p] { publicar(g, p); }));

    replay::ArranqueCaptura a;
    a.peticion.ancho = W;
    a.peticion.alto = H;
    a.peticion.fps = 30;
    a.peticion.bitrate = 2'000'000;
    a.peticion.grabador = true;
    a.peticion.codec = replay::codificador::Codec::H264;
    a.segundos = 30;
    auto captura = replay::arrancar_grabador(apoyo::grabador(), a, std::make_shared<PantallaFija>());
    ASSERT_TRUE(captura.ok()) << captura.mensaje();

    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estadisticas->enviadas.load() >= 90; }));
    // Another window over the game: the stream shows the pause scene.
    g.juego_tapado = true;
    EXPECT_TRUE(replay::video::escena_con_pantalla(g));
    const auto tapado_desde = estadisticas->enviadas.load();
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return estadisticas->enviadas.load() >= tapado_desde + 90; }));

    quitar_salida(g, "otro", 9);
    hilo.join();
    EXPECT_TRUE(receptor->esperar_fin(std::chrono::seconds(60)));
    captura->reset();
    xcb_disconnect(c);
    plataforma::fijar_notificaciones(nullptr);
    plataforma::fijar_camaras(nullptr);
    g.juego_tapado = false;
    g.directo_activo = false;
    *g.escenas_directo.bloquear() = std::nullopt;
    if (antes) setenv("DISPLAY", antes->c_str(), 1);
    else unsetenv("DISPLAY");
    if (appdata) setenv("APPDATA", appdata->c_str(), 1);
    else unsetenv("APPDATA");

    const auto escena = pares::cuadro_rgb(recibido, 1.5);
    ASSERT_EQ(escena.size(), std::size_t(W) * H * 3);
    EXPECT_TRUE(cerca(rgb(escena, 40, 60), azul)) << std::hex << rgb(escena, 40, 60);  // the screen, off the pointer
    EXPECT_TRUE(cerca(rgb(escena, 240, 60), 0x20C040)) << std::hex << rgb(escena, 240, 60);  // the picture
    EXPECT_TRUE(cerca(rgb(escena, 240, 190), 0xFFE000, 60)) << std::hex << rgb(escena, 240, 190);  // the text
    EXPECT_TRUE(cerca(rgb(escena, 300, 230), 0x000000)) << std::hex << rgb(escena, 300, 230);  // the background
    EXPECT_TRUE(cerca(rgb(escena, 60, 200), 0xFF00FF)) << std::hex << rgb(escena, 60, 200);  // the camera
    // The last frames: the pause card, and no screen anywhere.
    const auto cuadros = pares::cuadros_rgb(recibido, W, H, 10);
    ASSERT_FALSE(cuadros.empty());
    const auto& pausa = cuadros.back();
    EXPECT_FALSE(cerca(rgb(pausa, 40, 60), azul)) << std::hex << rgb(pausa, 40, 60);
    EXPECT_TRUE(cerca(rgb(pausa, 60, 90), 0x07060F, 30)) << std::hex << rgb(pausa, 60, 90);  // the card
}

}  // namespace
}  // namespace prueba_escena_directo
