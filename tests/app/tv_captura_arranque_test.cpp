// The TV server sending this screen, through the real start-up: an X server's desktop captured by
// the recorder, encoded by the CPU and read back from the live HLS playlist by ffprobe; the
// monitor list the TV page shows; and the PC's speakers muted around a "solo_tv" run on a
// private PulseAudio server, with the marker that survives a crash.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/pulse_privado.hpp"
#include "apoyo/solo_cpu.hpp"
#include "apoyo/temporal.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/x11_apoyo.hpp"
#include "replay/eleccion_codificador.hpp"
#include "replay/orden_salida.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/servidor.hpp"

namespace prueba_tv_captura {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using prueba_replay::salida_de;

class TvCapturaArranque : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* p : {"Xvfb", "ffprobe"})
            if (!apoyo_x11::hay_programa(p)) GTEST_SKIP() << p << " missing";
        if (const char* d = std::getenv("DISPLAY")) display_ = d;
        // The least picture that shows the size: the top quality keeps the monitor's own.
        x_ = std::make_unique<apoyo_x11::Xvfb>(std::nullopt, "320x240x24");
        ASSERT_FALSE(x_->nombre().empty());
        setenv("DISPLAY", x_->nombre().c_str(), 1);
        plataforma::fijar_codificadores(std::make_shared<apoyo::SoloCpuH264>());
        plataforma::fijar_adaptadores(red_);
        m_ = std::make_unique<plataforma::prueba::Maquina>();
        base_ = apoyo::puertos_libres(tvvyr::web::kPuertos);
        ASSERT_NE(base_, 0);
        m_->variable("KESTRUN_TVVYR_PUERTO", std::to_string(base_));
        // The capture runs on the recorder's clock: real time.
        nucleo::reloj::instalar(nullptr);
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        a_.reset();
        m_.reset();
        // Short key-frame intervals stay on for the process once a TV asked for them; the other
        // tests of this program record with the ordinary ones.
        replay::editor::gop_corto = 0;
        plataforma::fijar_adaptadores(nullptr);
        plataforma::fijar_codificadores(nullptr);
        if (display_) setenv("DISPLAY", display_->c_str(), 1);
        else unsetenv("DISPLAY");
    }

    void arrancar(const std::string& calidad, const std::string& sonido) {
        tvvyr::Ajustes aj;
        aj.calidad_web = calidad;
        aj.sonido_web = sonido;
        fs::create_directories(*nucleo::carpeta_datos());
        tvvyr::guardar_ajustes(aj);
        a_ = std::make_unique<apoyo::AplicacionPrueba>();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a_, {"kestrun"}).ok());
        // A key frame every half second, as after a TV's first missed one: the playlist's three
        // segments come in a second and a half instead of nine.
        (*a_)->tv_web().claves_cortas = true;
    }

    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = a_->llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        return r.exito ? *nucleo::json::analizar(r.json) : Json();
    }

    std::optional<std::string> display_;
    std::unique_ptr<apoyo_x11::Xvfb> x_;
    std::shared_ptr<plataforma::prueba::AdaptadoresFijos> red_ = std::make_shared<plataforma::prueba::AdaptadoresFijos>();
    std::unique_ptr<plataforma::prueba::Maquina> m_;
    std::unique_ptr<apoyo::AplicacionPrueba> a_;
    std::uint16_t base_ = 0;
};

TEST_F(TvCapturaArranque, la_lista_hls_en_directo_lleva_h264_del_tamano_elegido) {
    arrancar("muy_alta", "pc");
    const Json e = ok("tvvyr_web_empezar");
    ASSERT_EQ(e["activa"], true) << e.dump();
    const std::string codigo = e["codigo"];
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        std::this_thread::sleep_for(50ms);
        return ok("tvvyr_web_estado")["lista"] == Json(true);
    }, 60s));
    const Json listo = ok("tvvyr_web_estado");
    EXPECT_EQ(listo["codificador"], "libx264") << listo.dump();
    EXPECT_EQ(listo["activa"], true) << "the capture did not fail";
    const auto url = fmt::format("http://127.0.0.1:{}/{}/lista.m3u8", base_, codigo);
    // The one video stream, once under the playlist's program and once on its own.
    const std::string leido = salida_de("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 " + url + " 2>&1");
    std::istringstream lineas(leido);
    int vistas = 0;
    for (std::string l; std::getline(lineas, l);) {
        if (l.empty()) continue;
        EXPECT_EQ(l, "h264,320,240") << leido;
        ++vistas;
    }
    EXPECT_GE(vistas, 1) << leido;
    ok("tvvyr_web_parar");
    EXPECT_EQ(ok("tvvyr_web_estado")["activa"], false);
}

TEST_F(TvCapturaArranque, los_monitores_con_su_nombre) {
    arrancar("media", "pc");
    const Json l = ok("tvvyr_web_monitores");
    ASSERT_EQ(l.size(), 1u) << l.dump();
    // Xvfb names no output primary; the name is in the interface's language.
    EXPECT_TRUE(l[0]["nombre"].get<std::string>().ends_with(" 1 (320×240)")) << l.dump();
    EXPECT_TRUE(l[0]["id"].is_string());
}

TEST_F(TvCapturaArranque, solo_tv_calla_los_altavoces_mientras_dura_y_deja_la_marca) {
    apoyo::ServidorPulse pulse;
    if (!pulse.listo()) GTEST_SKIP() << pulse.error();
    const auto silenciada = [] { return salida_de("pactl get-sink-mute nulo 2>&1"); };
    ASSERT_EQ(silenciada(), "Mute: no\n");
    arrancar("muy_alta", "solo_tv");
    const fs::path marca = *nucleo::carpeta_datos() / "tvvyr_silencio.marca";
    ASSERT_EQ(ok("tvvyr_web_empezar")["activa"], true);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return fs::exists(marca); }, 60s));
    EXPECT_EQ(silenciada(), "Mute: yes\n");
    ok("tvvyr_web_parar");
    EXPECT_FALSE(fs::exists(marca));
    EXPECT_EQ(silenciada(), "Mute: no\n");
}

}  // namespace
}  // namespace prueba_tv_captura
