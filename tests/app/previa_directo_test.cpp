// The stream test and the scene preview through the real start-up, on a private X server, with a
// fixture camera in place of the machine's (no camera exists on the test machines).
#include <gtest/gtest.h>

#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/camaras.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/prueba/camaras_falsas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/ajustes.hpp"
#include "replay/directo_ajustes.hpp"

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

    Json ok(const std::string& comando, Json argumentos = Json::object()) {
        auto r = a->llamar(comando, std::move(argumentos));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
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

}  // namespace
}  // namespace prueba_previa_directo
