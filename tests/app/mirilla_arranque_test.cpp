// The crosshair's commands, overlay thread and shortcut through the real start-up: every answer
// against its declaration, Counter-Strike 2's values from a fixture Steam folder, the refusals in
// the page's language, and Ctrl+Alt+X on a real X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../plataforma/x11_apoyo.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "app/hilos_fondo.hpp"
#include "idioma/idioma.hpp"
#include "mirilla/conectar.hpp"
#include "mirilla/hilo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/capas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/teclas_globales.hpp"
#include "puente/formas_comprobar.hpp"

namespace {

namespace fs = std::filesystem;

class MirillaArranque : public ::testing::Test {
protected:
    plataforma::prueba::Maquina m;
    // A private X server outlives the application: a shortcut keeper that finds its server gone
    // connects again, and must not find another test's server under the same display number.
    std::optional<apoyo_x11::Xvfb> servidor;
    std::optional<apoyo::AplicacionPrueba> a;
    std::string idioma_antes = idioma::codigo_actual();

    void arrancar() {
        fs::create_directories(*nucleo::carpeta_datos());
        a.emplace();
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        idioma::poner_idioma("es");
    }
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
        plataforma::fijar_teclas_globales(nullptr);
        plataforma::fijar_ventanas_capa(nullptr);
    }
    Json ok(const std::string& comando, Json args = Json::object()) {
        auto r = a->llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << comando << ": " << r.error;
        if (!r.exito) return Json();
        Json j = *nucleo::json::analizar(r.json);
        const auto fallos = puente::formas::comprobar_respuesta(comando, j);
        EXPECT_TRUE(fallos.empty()) << comando << ": " << r.json << "\n" << ::testing::PrintToString(fallos);
        return j;
    }
    mirilla::Estado& estado() { return *(*a)->mirilla().estado; }
};

TEST_F(MirillaArranque, los_comandos_responden_lo_declarado) {
    const fs::path steam = m.ruta("C:\\Program Files (x86)\\Steam");
    const fs::path cfg = steam / "userdata" / "4242" / "730" / "local" / "cfg";
    fs::create_directories(cfg);
    std::ofstream(cfg / "cs2_user_convars_0_slot0.vcfg") << "\"config\"\n{\n\t\"cl_crosshairsize\"\t\t\"2.5\"\n}\n";
    m.registro("HKCU\\Software\\Valve\\Steam", "SteamPath", "C:\\Program Files (x86)\\Steam");
    arrancar();
    Json e = ok("mirilla_estado");
    EXPECT_EQ(e["mirilla"]["forma"], "cruz");
    estado().cambiada = false;
    e = ok("mirilla_guardar", {{"mirilla", {{"grosor", 4}}}, {"activa", true}, {"juegos", {"steam:1"}}});
    EXPECT_EQ(e["juegos"], Json({"steam:1"}));
    EXPECT_TRUE(estado().cambiada.exchange(false));
    e = ok("mirilla_guardar", {{"mirilla", {{"grosor", 5}}}, {"activa", true}});
    EXPECT_EQ(e["anteriores"][0]["mirilla"]["grosor"], 4);
    EXPECT_EQ(ok("mirilla_probar", {{"mirilla", {{"forma", "punto"}}}}), nullptr);
    EXPECT_TRUE(estado().prueba.bloquear()->has_value());
    EXPECT_EQ(ok("mirilla_probar"), nullptr);
    e = ok("mirilla_guardar_nombre", {{"nombre", " Verde "}, {"mirilla", {{"color", "#00ff00"}}}});
    EXPECT_EQ(e["guardadas"][0]["nombre"], "Verde");
    e = ok("mirilla_renombrar", {{"lista", "guardadas"}, {"indice", 0}, {"nombre", "Lima"}});
    EXPECT_EQ(e["guardadas"][0]["nombre"], "Lima");
    e = ok("mirilla_borrar", {{"lista", "anteriores"}, {"indice", 0}});
    EXPECT_TRUE(e["anteriores"].empty());
    const Json codigo = ok("mirilla_exportar", {{"mirilla", e["mirilla"]}});
    EXPECT_EQ(ok("mirilla_importar", {{"codigo", codigo}}), e["mirilla"]);
    EXPECT_EQ(ok("mirilla_de_cs2"), Json({{"cl_crosshairsize", "2.5"}}));

    // A game's profile offers the crosshairs saved by name.
    EXPECT_EQ(ok("perfil_juego", {{"id", "steam:1"}})["mirillas"], Json({"Lima"}));

    // Without Steam the answer is empty, never a refusal.
    fs::remove_all(steam);
    EXPECT_EQ(ok("mirilla_de_cs2"), Json::object());
}

TEST_F(MirillaArranque, los_rechazos_de_un_codigo_en_la_lengua_de_la_pagina) {
    arrancar();
    idioma::poner_idioma("fr");
    auto r = a->llamar("mirilla_importar", {{"codigo", "VRNQ-HUD-abc"}});
    ASSERT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Ce n'est pas un code de viseur Vornelle (il commence par VRNQ-MIRA-)");
    r = a->llamar("mirilla_importar", {{"codigo", "VRNQ-MIRA-e30="}});
    ASSERT_FALSE(r.exito);
    EXPECT_EQ(r.error, "Le code est incomplet ou a été mal copié");
}

// The shortcut as a user presses it: Ctrl+Alt+X on a real X server, sent by xdotool, hides and
// shows the crosshair while it is wanted (here: a preview, with no game running), and the key is
// let go for other programs when nothing wants it.
TEST_F(MirillaArranque, el_atajo_en_un_servidor_x_real) {
    if (!apoyo_x11::hay_programa("Xvfb") || !apoyo_x11::hay_programa("xdotool")) GTEST_SKIP() << "no Xvfb/xdotool";
    auto& x = servidor.emplace();
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    const std::string pulsar = "DISPLAY=" + x.nombre() + " xdotool key ctrl+alt+x";
    plataforma::fijar_teclas_globales(plataforma::teclas_x11(x.nombre()));
    plataforma::fijar_ventanas_capa(plataforma::ventanas_capa_x11(x.nombre()));
    arrancar();
    ok("mirilla_probar", {{"mirilla", Json::object()}});
    auto otro = plataforma::teclas_x11(x.nombre());
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        m.reloj().avanzar(mirilla::kPasadaOculta);
        auto r = otro->registrar(1, 3, 'X');
        if (r.toma == plataforma::Toma::aceptado) otro->soltar(1);
        return r.toma == plataforma::Toma::rechazado;
    })) << "the keeper takes the key while the preview shows";
    EXPECT_FALSE(estado().oculta.load());
    ASSERT_EQ(std::system(pulsar.c_str()), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return estado().oculta.load(); })) << "the press hides the crosshair";
    ASSERT_EQ(std::system(pulsar.c_str()), 0);
    ASSERT_TRUE(apoyo::esperar_hasta([&] { return !estado().oculta.load(); })) << "and the next one shows it";

    ok("mirilla_probar", {{"mirilla", nullptr}});
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        m.reloj().avanzar(mirilla::kPasadaOculta);
        auto r = otro->registrar(1, 3, 'X');
        return r.toma == plataforma::Toma::aceptado;
    })) << "nothing wants it: let go";
    otro->soltar(1);
}

}  // namespace
