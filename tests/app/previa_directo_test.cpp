// The stream test, the scene preview and a stream with scene pictures through the real start-up, on
// a private X server, with a fixture camera in place of the machine's (no camera exists on the test
// machines) and ffmpeg listening for the stream.
#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/imagenes_apoyo.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/vigilancia_falsa.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/ajustes.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/directo_registro.hpp"
#include "replay/estado.hpp"
#include "replay_directo/pares_reales.hpp"

namespace prueba_previa_directo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SoloCpu final : public plataforma::Codificadores {
public:
    std::vector<plataforma::GraficaCodificadora> graficas() override { return {}; }
    std::vector<plataforma::CodificadorVideo> software() override { return {{"h264", "libx264"}}; }
};

std::string salida_de(const std::string& orden) {
    std::string r;
    FILE* p = ::popen(orden.c_str(), "r");
    if (!p) return r;
    char b[4096];
    while (auto n = std::fread(b, 1, sizeof b, p)) r.append(b, n);
    ::pclose(p);
    return r;
}

std::string base64_a_bytes(const std::string& b64) {
    std::string r(b64.size(), '\0');
    std::size_t n = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(r.data()), r.size(), b64.data(), b64.size(), nullptr, &n,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    r.resize(n);
    return r;
}

struct Entorno {
    std::optional<std::string> display;
    ~Entorno() {
        plataforma::fijar_codificadores(nullptr);
        plataforma::fijar_camaras(nullptr);
        if (display)
            setenv("DISPLAY", display->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
};

class PreviaDirecto : public ::testing::Test {
protected:
    void SetUp() override {
        if (!apoyo_x11::hay_programa("Xvfb")) GTEST_SKIP() << "Xvfb missing";
        if (const char* d = std::getenv("DISPLAY")) entorno_.display = d;
        x_ = std::make_unique<apoyo_x11::Xvfb>(std::nullopt, "320x240x24");
        ASSERT_FALSE(x_->nombre().empty());
        setenv("DISPLAY", x_->nombre().c_str(), 1);
        // The keys pressed on this X server reach the program through a connection of its own.
        plataforma::fijar_entrada_global(plataforma::entrada_x11(x_->nombre()));
        plataforma::fijar_codificadores(std::make_shared<SoloCpu>());
        plataforma::fijar_camaras(camaras);
        m = std::make_unique<plataforma::prueba::Maquina>();
        nucleo::reloj::instalar(nullptr);
        a = std::make_unique<apoyo::AplicacionPrueba>();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
        Json ajustes = replay::ajustes_por_defecto();
        ajustes["activo"] = true;
        ajustes["codificador"] = "cpu";
        ajustes["audio_discord"] = false;
        ajustes["audio_micro"] = false;
        ajustes["audio_resto"] = false;
        ok("replay_guardar", {{"ajustes", ajustes}});
    }

    // The input's X connections close while their server still runs: one left to the end of the
    // process would find it gone and Xlib would end the process there.
    void TearDown() override {
        a.reset();
        plataforma::fijar_entrada_global(nullptr);
    }

    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }

    Json estado() { return ok("replay_directo_estado"); }

    // The stream's status, polled as the page does until `f` holds (bounded).
    template <class F>
    bool estado_hasta(Json& e, F&& f, std::chrono::seconds limite = 60s) {
        return apoyo::esperar_hasta(
            [&] {
                std::this_thread::sleep_for(100ms);
                e = estado();
                return f(e);
            },
            limite);
    }

    // A scene showing only the camera with that id.
    void escena_con_camara(const std::string& camara) {
        replay::ajustes::Escenas e;
        replay::ajustes::EscenaPropia s;
        s.id = "cam";
        s.nombre = "Con cámara";
        replay::ajustes::Elemento c;
        c.tipo = "camara";
        c.camara = camara;
        c.x = c.y = 0;
        c.ancho = c.alto = 1;
        s.elementos = {c};
        e.propias = {s};
        Json j = Json(e);
        j["version"] = 2;
        ok("replay_directo_escenas", {{"escenas", j}});
    }

    // ffmpeg listening for RTMP, written to `recibido`, and the stream started to it: once it is
    // live, the receiver; nothing when it never goes live.
    std::unique_ptr<pares::Hijo> emitir(const fs::path& carpeta, const fs::path& recibido) {
        const auto puerto = pares::puerto_libre();
        auto receptor = std::make_unique<pares::Hijo>(
            std::vector<std::string>{"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i",
                                     "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app/k", "-c", "copy", recibido.string()},
            carpeta / "ffmpeg.salida");
        if (!pares::esperar_escucha(puerto)) return nullptr;
        ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app"},
                                      {"clave", "k"}, {"mbps", 2.0}, {"formato", nullptr}, {"resolucion", nullptr}, {"fps", 30}});
        EXPECT_EQ(ok("replay_directo_empezar", {{"plataformas", {"otro"}}}), Json(nullptr));
        const bool en_directo = apoyo::esperar_hasta(
            [&] {
                std::this_thread::sleep_for(100ms);
                const Json e = ok("replay_directo_estado");
                return e["destinos"].size() == 1 && e["destinos"][0]["fase"] == "directo";
            },
            60s);
        return en_directo ? std::move(receptor) : nullptr;
    }

    Entorno entorno_;
    std::unique_ptr<apoyo_x11::Xvfb> x_;
    std::shared_ptr<plataforma::prueba::CamarasFalsas> camaras = std::make_shared<plataforma::prueba::CamarasFalsas>();
    std::unique_ptr<plataforma::prueba::Maquina> m;
    std::unique_ptr<apoyo::AplicacionPrueba> a;
};

TEST_F(PreviaDirecto, la_prueba_da_un_jpeg_de_640x360_con_la_camara_y_sin_peticiones_nada) {
    // A camera in magenta (YUYV), 64×36.
    auto g = std::make_shared<plataforma::prueba::GuionCamara>();
    g->formatos = {{plataforma::kYuyv, 64, 36, 30, 1}};
    std::vector<std::uint8_t> cuadro(64 * 2 * 36);
    for (std::size_t i = 0; i < cuadro.size(); i += 4) cuadro[i] = 105, cuadro[i + 1] = 212, cuadro[i + 2] = 105, cuadro[i + 3] = 234;
    g->cuadros = {cuadro};
    g->paso = 128;
    camaras->lista = {{"/dev/video-fija", "Cámara de prueba"}};
    camaras->guiones["/dev/video-fija"] = g;
    escena_con_camara("/dev/video-fija");

    EXPECT_EQ(ok("replay_directo_probar", {{"si", true}})["probando"], Json(true));
    std::string url;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            const Json r = ok("replay_directo_previa", {{"escena", "cam"}});
            if (r.is_string() && g->aperturas.load() > 0) url = r.get<std::string>();
            return !url.empty() && g->abiertas.load() > 0 && url.size() > 2000;
        },
        60s));
    // A fresh picture once the camera delivers: ask a little longer.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(100ms);
        const Json r = ok("replay_directo_previa", {{"escena", "cam"}});
        if (r.is_string()) url = r.get<std::string>();
    }
    const std::string prefijo = "data:image/jpeg;base64,";
    ASSERT_EQ(url.rfind(prefijo, 0), 0u);
    const std::string jpeg = base64_a_bytes(url.substr(prefijo.size()));
    ASSERT_GT(jpeg.size(), 100u);
    apoyo::CarpetaTemporal t;
    const fs::path ruta = t.ruta() / "previa.jpg";
    apoyo::escribir(ruta, jpeg);
    if (apoyo_x11::hay_programa("identify")) {
        EXPECT_EQ(salida_de("identify -format '%w %h %Q' '" + ruta.string() + "'"), "640 360 72");
        // The camera covers the whole scene: its magenta is in the middle of the picture.
        const std::string centro = salida_de("convert '" + ruta.string() +
                                             "' -format '%[fx:int(255*p{320,180}.r)] %[fx:int(255*p{320,180}.g)] "
                                             "%[fx:int(255*p{320,180}.b)]' info:");
        int r = 0, v = 0, b = 0;
        ASSERT_EQ(std::sscanf(centro.c_str(), "%d %d %d", &r, &v, &b), 3) << centro;
        EXPECT_GT(r, 200) << centro;
        EXPECT_LT(v, 60) << centro;
        EXPECT_GT(b, 200) << centro;
    }
    // Without requests the video thread stops making pictures within 2 s, and the last one is
    // stale 3 s after it was made.
    std::this_thread::sleep_for(5200ms);
    EXPECT_EQ(ok("replay_directo_previa", {{"escena", "cam"}}), Json(nullptr));
    EXPECT_EQ(ok("replay_directo_probar", {{"si", false}})["probando"], Json(false));
}

TEST_F(PreviaDirecto, una_camara_ocupada_muestra_su_texto_en_el_estado) {
    auto g = std::make_shared<plataforma::prueba::GuionCamara>();
    g->fallo_apertura = plataforma::FalloCamara{plataforma::CausaCamara::Ocupada, "Device or resource busy"};
    camaras->lista = {{"/dev/video-fija", "Cámara de prueba"}};
    camaras->guiones["/dev/video-fija"] = g;
    escena_con_camara("/dev/video-fija");
    ok("replay_directo_probar", {{"si", true}});
    Json errores;
    ASSERT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            (void)ok("replay_directo_previa", {{"escena", "cam"}});
            errores = ok("replay_directo_estado")["camara_errores"];
            return !errores.empty();
        },
        60s));
    EXPECT_EQ(errores, Json::array({Json::array(
                           {"/dev/video-fija",
                            "No se puede encender la cámara: puede que otro programa la esté usando (Device or resource busy)"})}));
    ok("replay_directo_probar", {{"si", false}});
}

TEST_F(PreviaDirecto, un_directo_muestra_las_fotos_png_y_jpeg_que_la_pagina_anadio_a_su_escena) {
    if (!apoyo_x11::hay_programa("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    apoyo::CarpetaTemporal t;
    // The user's pictures, outside the data folder: a green PNG and an orange JPEG.
    const std::uint32_t verde = 0x20C040, naranja = 0xF08020;
    apoyo::escribir(t / "verde.png", apoyo_imagenes::png_rgba(64, 64, apoyo_imagenes::liso(64, 64, verde << 8 | 0xFF)));
    apoyo::escribir(t / "naranja.jpg", apoyo_imagenes::jpeg_rgba(64, 64, apoyo_imagenes::liso(64, 64, naranja << 8 | 0xFF)));
    std::vector<std::string> copias;
    for (const char* nombre : {"verde.png", "naranja.jpg"}) {
        a->shell->respuestas_dialogo.push_back(std::optional<std::string>((t / nombre).string()));
        const Json copia = ok("replay_directo_imagen");
        ASSERT_TRUE(copia.is_string()) << nombre;
        copias.push_back(copia.get<std::string>());
    }

    // The page's scene: black, the PNG top left and the JPEG top right, each in a 0.4 square.
    Json escenas = Json(replay::ajustes::Escenas{});
    escenas["version"] = 2;
    Json elementos = Json::array();
    for (std::size_t i = 0; i < copias.size(); ++i)
        elementos.push_back({{"tipo", "imagen"}, {"imagen", copias[i]}, {"x", i ? 0.55 : 0.05}, {"y", 0.1}, {"ancho", 0.4}, {"alto", 0.4}});
    escenas["propias"] = {{{"id", "fotos"}, {"nombre", "Fotos"}, {"fondo", "#000000"}, {"elementos", elementos}}};
    const Json vista = ok("replay_directo_escenas", {{"escenas", escenas}});
    ASSERT_EQ(vista["escenas"]["propias"][0]["elementos"].size(), 2u);

    const fs::path recibido = t / "directo.flv";
    auto receptor = emitir(t.ruta(), recibido);
    ASSERT_TRUE(receptor);
    // Some sixty frames sent, counted by the stream itself: a loaded machine sends them later,
    // not fewer.
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            const Json destinos = ok("replay_directo_estado")["destinos"];
            return !destinos.empty() && destinos[0]["enviadas"].get<std::uint64_t>() >= 60;
        },
        60s));
    EXPECT_EQ(ok("replay_directo_estado")["escenas_rotas"], Json::array());
    EXPECT_EQ(ok("replay_directo_parar_ya", {{"plataforma", nullptr}}), Json(nullptr));
    EXPECT_TRUE(receptor->esperar_fin(60s));
    const Json resumen = ok("replay_directo_estado")["resumen"];
    ASSERT_EQ(resumen["destinos"].size(), 1u) << resumen;
    EXPECT_GE(resumen["destinos"][0]["enviadas"].get<std::uint64_t>(), 60u);

    const auto cuadros = pares::cuadros_rgb(recibido, 320, 240, 10);
    ASSERT_FALSE(cuadros.empty()) << apoyo::leer(t / "ffmpeg.salida");
    const auto& cuadro = cuadros.back();
    const auto color = [&](int x, int y) { return pares::color_en(cuadro, 320, x, y); };
    const auto cerca = [](std::uint32_t a, std::uint32_t b) { return pares::cerca(a, b, 40); };
    // Each picture in the middle of its square, the background between them.
    EXPECT_TRUE(cerca(color(80, 72), verde)) << std::hex << color(80, 72);
    EXPECT_TRUE(cerca(color(240, 72), naranja)) << std::hex << color(240, 72);
    EXPECT_TRUE(cerca(color(160, 200), 0x000000)) << std::hex << color(160, 200);
}

// ffprobe's reading of a received or recorded file: its length in seconds, 0 when unreadable.
double duracion(const fs::path& archivo) {
    const auto j = nucleo::json::analizar(pares::sondear(archivo));
    if (!j || !j->contains("format") || !(*j)["format"].contains("duration")) return 0;
    return std::stod((*j)["format"]["duration"].get<std::string>());
}

TEST_F(PreviaDirecto, un_directo_grabado_conecta_cambia_de_escena_con_su_tecla_y_no_deja_actualizar) {
    for (const char* p : {"ffmpeg", "ffprobe", "mkvinfo", "xdotool"})
        if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
    apoyo::CarpetaTemporal t;
    const auto puerto = pares::puerto_libre();
    const std::string servidor = "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app";
    ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", servidor}, {"clave", "clave_de_prueba"}, {"mbps", 2.0},
                                  {"formato", nullptr}, {"resolucion", nullptr}, {"fps", 30}});
    ok("replay_directo_elegir", {{"plataformas", {"otro"}}});
    ok("replay_directo_general", {{"general", {{"grabar_directo", true}}}});

    // Nobody listens yet: the destination stays in "conectando" and tries again a few seconds later.
    EXPECT_EQ(ok("replay_directo_empezar", {{"plataformas", {"otro"}}}), Json(nullptr));
    Json e = estado();
    ASSERT_EQ(e["destinos"].size(), 1u);
    EXPECT_EQ(e["destinos"][0]["fase"], Json("conectando"));
    EXPECT_EQ(e["desde"], Json(0));
    EXPECT_EQ(a->llamar("actualizacion_instalar").error, "Para el directo antes de actualizar Kestrun");

    const fs::path recibido = t / "directo.flv";
    auto receptor = std::make_unique<pares::Hijo>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i", servidor + "/clave_de_prueba", "-c",
                                 "copy", recibido.string()},
        t / "ffmpeg.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) {
        const Json& d = x["destinos"][0];
        return d["fase"] == "directo" && d["kbps"].get<std::uint32_t>() > 0 && !d["salud"].get<std::string>().empty();
    })) << e;
    EXPECT_GT(e["desde"].get<std::int64_t>(), 0);
    EXPECT_EQ(e["desde"], e["destinos"][0]["desde"]);
    const auto al_aire = std::chrono::steady_clock::now();

    // The recording is written beside the user's recordings, and the clip list leaves it out meanwhile.
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) {
        return x["grabacion"].is_object() && !x["grabacion"]["ruta"].get<std::string>().empty();
    })) << e;
    const fs::path grabacion = e["grabacion"]["ruta"].get<std::string>();
    EXPECT_EQ(grabacion.parent_path().filename(), "Grabaciones");
    EXPECT_EQ(grabacion.parent_path().parent_path().filename(), "Directos");
    EXPECT_TRUE(fs::exists(grabacion));
    const double grabados = e["grabacion"]["segundos"].get<double>();
    for (const auto& c : ok("replay_clips")) EXPECT_NE(c["ruta"], Json(grabacion.string()));

    // The scene key, pressed on the X server the program grabbed it on, puts the next scene on the air.
    const Json antes = e["escena"];
    ASSERT_EQ(apoyo::correr_programa({"timeout", "10", "xdotool", "key", "alt+F7"}), 0);
    EXPECT_TRUE(estado_hasta(e, [&](const Json& x) { return x["escena"] != antes; }, 20s)) << e;
    // A few seconds on the air, the recording counting on.
    ASSERT_TRUE(estado_hasta(e, [&](const Json& x) {
        return std::chrono::steady_clock::now() - al_aire >= 3s && x["grabacion"].is_object() &&
               x["grabacion"]["segundos"].get<double>() > grabados;
    })) << e;

    EXPECT_EQ(ok("replay_directo_parar", {{"plataforma", nullptr}}), Json(nullptr));
    EXPECT_TRUE(receptor->esperar_fin(60s));
    EXPECT_GT(duracion(recibido), 1.0) << apoyo::leer(t / "ffmpeg.salida");
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) { return x["grabacion"].is_null() && x["resumen"].is_object(); })) << e;
    ASSERT_EQ(e["resumen"]["destinos"].size(), 1u) << e;
    EXPECT_EQ(e["resumen"]["destinos"][0]["id"], Json("otro"));
    EXPECT_GT(e["resumen"]["destinos"][0]["enviadas"].get<std::uint64_t>(), 0u);
    EXPECT_NE(pares::sondear(grabacion).find("\"codec_name\": \"h264\""), std::string::npos);
    EXPECT_GT(duracion(grabacion), 1.0);
    EXPECT_EQ(apoyo::correr_programa({"mkvinfo", grabacion.string()}), 0);
    // Finished, it is one of the user's recordings.
    bool listada = false;
    for (const auto& c : ok("replay_clips")) listada = listada || c["ruta"] == Json(grabacion.string());
    EXPECT_TRUE(listada);
}

TEST_F(PreviaDirecto, con_retraso_parar_sigue_mandando_lo_retenido) {
    for (const char* p : {"ffmpeg", "ffprobe"})
        if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
    apoyo::CarpetaTemporal t;
    const auto puerto = pares::puerto_libre();
    const std::string servidor = "rtmp://127.0.0.1:" + std::to_string(puerto) + "/app";
    const fs::path recibido = t / "directo.flv";
    auto receptor = std::make_unique<pares::Hijo>(
        std::vector<std::string>{"ffmpeg", "-v", "error", "-listen", "1", "-f", "flv", "-i", servidor + "/k", "-c", "copy",
                                 recibido.string()},
        t / "ffmpeg.salida");
    ASSERT_TRUE(pares::esperar_escucha(puerto));
    ok("replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", servidor}, {"clave", "k"}, {"mbps", 2.0},
                                  {"formato", nullptr}, {"resolucion", nullptr}, {"fps", 30}});
    ok("replay_directo_elegir", {{"plataformas", {"otro"}}});
    ok("replay_directo_general", {{"general", {{"retraso", 5}}}});

    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(ok("replay_directo_empezar", {{"plataformas", {"otro"}}}), Json(nullptr));
    Json e;
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) {
        return x["destinos"].size() == 1 && x["destinos"][0]["fase"] == "retraso";
    }));
    const auto empieza = e["destinos"][0]["empieza"].get<std::int64_t>();
    EXPECT_NEAR(static_cast<double>(empieza - replay::ahora_ms()), 5000.0, 1000.0);
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) { return x["destinos"][0]["fase"] == "directo"; })) << e;
    std::this_thread::sleep_for(3s);

    // A graceful stop keeps the destination sending what it holds, about the delay more.
    EXPECT_EQ(ok("replay_directo_parar", {{"plataforma", nullptr}}), Json(nullptr));
    const auto parada = std::chrono::steady_clock::now();
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) { return x["destinos"][0]["acaba"].get<std::int64_t>() != 0; }));
    EXPECT_NEAR(static_cast<double>(e["destinos"][0]["acaba"].get<std::int64_t>() - replay::ahora_ms()), 5000.0, 1000.0);
    EXPECT_EQ(e["activo"], Json(true));
    ASSERT_TRUE(estado_hasta(e, [](const Json& x) { return x["activo"] == false; }, 40s)) << e;
    EXPECT_GE(std::chrono::steady_clock::now() - parada, 4s);
    ASSERT_TRUE(receptor->esperar_fin(60s));
    // What was on the air until the stop reached the receiver: the held part too, not only what
    // had gone out before the stop (the stream's length less the delay).
    const double en_el_aire = std::chrono::duration<double>(parada - inicio).count();
    EXPECT_GT(duracion(recibido), en_el_aire - 5.0 + 2.5)
        << en_el_aire << " s on the air; " << apoyo::leer(t / "ffmpeg.salida");
    ASSERT_EQ(e["resumen"]["destinos"].size(), 1u) << e;
    EXPECT_EQ(e["resumen"]["destinos"][0]["id"], Json("otro"));
}

// The X screen all in one colour, as the capture will read it.
void pintar_pantalla(const char* color) {
    const std::string orden = std::string("xsetroot -solid '") + color + "'";
    ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
}

TEST_F(PreviaDirecto, un_clip_durante_el_directo_se_repite_en_su_elemento_con_la_etiqueta) {
    if (!apoyo_x11::hay_programa("ffmpeg") || !apoyo_x11::hay_programa("xsetroot"))
        GTEST_SKIP() << "ffmpeg or xsetroot missing";
    apoyo::CarpetaTemporal t;
    pintar_pantalla("#2040E0");
    // The screen on the left half, the replay on the right.
    Json escenas = Json(replay::ajustes::Escenas{});
    escenas["version"] = 2;
    escenas["propias"] = {{{"id", "juego"},
                           {"nombre", "Juego"},
                           {"fondo", "#000000"},
                           {"elementos",
                            {{{"tipo", "pantalla"}, {"x", 0}, {"y", 0}, {"ancho", 0.5}, {"alto", 1}, {"recortar", true}},
                             {{"tipo", "repeticion"}, {"x", 0.55}, {"y", 0.05}, {"ancho", 0.4}, {"alto", 0.9}}}}}};
    ok("replay_directo_escenas", {{"escenas", escenas}});
    Json general = Json(replay::ajustes::General{});
    general["clips_en_directo"] = true;
    general["repeticion_en_escena"] = true;
    ok("replay_directo_general", {{"general", general}});
    // The recorder keeps a buffer of the desktop, as in its test mode.
    ok("replay_probar", {{"activo", true}});
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            return ok("replay_estado")["grabando"].is_object();
        },
        60s));

    const fs::path recibido = t / "directo.flv";
    auto receptor = emitir(t.ruta(), recibido);
    ASSERT_TRUE(receptor);
    const auto pausa = [](std::chrono::milliseconds d) {
        const auto desde = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - desde < d) std::this_thread::sleep_for(50ms);
    };
    // Four seconds of a blue screen, then red: the replay brings the blue back.
    pausa(4s);
    pintar_pantalla("#E02020");
    pausa(1500ms);
    auto avisos = std::make_shared<plataforma::prueba::NotificacionesGrabadas>();
    plataforma::fijar_notificaciones(avisos);
    EXPECT_EQ(ok("replay_clip_ya"), Json(nullptr));
    // The clip is saved, then replayed: once its first picture is out, two seconds more of the
    // stream, counted in frames sent, so the replay's frames reach the viewers however late the
    // stream runs behind the screen.
    auto& grabador = (*a)->grabador();
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            return grabador.numero_repeticion.load() > 0;
        },
        120s))
        << "no replay picture";
    const auto enviadas = [&] {
        const Json d = ok("replay_directo_estado")["destinos"];
        return d.empty() ? std::uint64_t{0} : d[0]["enviadas"].get<std::uint64_t>();
    };
    const auto al_repetir = enviadas();
    EXPECT_TRUE(apoyo::esperar_hasta(
        [&] {
            std::this_thread::sleep_for(100ms);
            return enviadas() >= al_repetir + 60;
        },
        120s));
    // The store's source while the stream shows replays: an encoder whose H.264 this machine decodes.
    const Json grabando = ok("replay_estado")["grabando"];
    EXPECT_EQ(grabando["formato"], "h264") << grabando;
    EXPECT_FALSE(grabando["codificador"].get<std::string>().empty()) << grabando;
    EXPECT_EQ(ok("replay_directo_parar_ya", {{"plataforma", nullptr}}), Json(nullptr));
    EXPECT_TRUE(receptor->esperar_fin(60s));
    plataforma::fijar_notificaciones(nullptr);
    // The clip is saved; the replay tells nothing (a failure to start it would be a notice).
    for (const auto& n : avisos->mostradas())
        EXPECT_EQ(n.cuerpo.rfind("Clip guardado", 0), 0u) << n.cuerpo;

    const auto cuadros = pares::cuadros_rgb(recibido, 320, 240, 10);
    ASSERT_FALSE(cuadros.empty()) << apoyo::leer(t / "ffmpeg.salida");
    const auto cerca = pares::cerca;
    // A frame where the screen on the air is red while the replay (the scene of a moment ago,
    // fitted into its 128×216 element as 128×96 from y = 72) still shows it blue, under its label:
    // yellow letters in a box over the element's top.
    const auto repetido = [&](const std::vector<std::uint8_t>& c) {
        const auto color = [&](int x, int y) { return pares::color_en(c, 320, x, y); };
        int amarillos = 0;
        for (int y = 14; y < 36; ++y)
            for (int x = 176; x < 304; ++x) amarillos += cerca(color(x, y), 0xFACC15, 70);
        return cerca(color(30, 40), 0xE02020, 40) && cerca(color(188, 90), 0x2040E0, 50) && amarillos >= 5;
    };
    const auto& ultimo = cuadros.back();
    EXPECT_TRUE(std::any_of(cuadros.begin(), cuadros.end(), repetido))
        << cuadros.size() << " frames; the last: screen " << std::hex << pares::color_en(ultimo, 320, 30, 40) << ", replay "
        << pares::color_en(ultimo, 320, 188, 90);
}

}  // namespace
}  // namespace prueba_previa_directo
