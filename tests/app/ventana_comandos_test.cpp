// The commands that act on the calling window, on the headless shell.
#include <gtest/gtest.h>

#include "apoyo/despacho.hpp"
#include "app/shell_sin_ventana.hpp"
#include "app/ventana_principal.hpp"

namespace {

// Fixture that registers the window commands on a test dispatcher and points them at a headless
// shell holding one window. Tests set a starting state directly on the shell, send a command
// through the dispatcher, then read the window's recorded state.
class VentanaComandos : public ::testing::Test, protected apoyo::Despacho {
protected:
    std::shared_ptr<app::ShellSinVentana> shell = std::make_shared<app::ShellSinVentana>();
    app::ventana::Marcas marcas;

    void SetUp() override {
        app::ventana::registrar_comandos_ventana(d, *shell, marcas);
        app::ConfigVentana c;
        // Commands in these tests act on the window labelled "main", so the window must carry that
        // label to be found.
        c.etiqueta = "main";
        ASSERT_TRUE(shell->crear_ventana(c).ok());
    }
    // Returns a copy, so each check must call it again to see the state after the latest command.
    app::ShellSinVentana::Ventana principal() { return *shell->ventana("main"); }
    // Goes straight to the shell, so the starting state does not depend on the commands under
    // test.
    void operar(const char* op) { ASSERT_TRUE(shell->operar_ventana("main", op, Json::object()).ok()); }
};

TEST_F(VentanaComandos, enfocar_restaura_la_ventana_minimizada) {
    operar("minimize");
    auto r = llamar("play_vyr_enfocar");
    EXPECT_TRUE(r.exito);
    EXPECT_EQ(r.json, "null");
    EXPECT_FALSE(principal().minimizada);
    EXPECT_TRUE(principal().enfocada);
}

// Entering full screen clears the maximised flag, so the earlier state has to be remembered
// between the two calls for leaving to restore it.
TEST_F(VentanaComandos, pantalla_completa_desde_maximizada_vuelve_maximizada) {
    operar("toggle_maximize");
    ASSERT_TRUE(principal().maximizada);
    EXPECT_TRUE(llamar("ventana_pantalla_completa", Json{{"activa", true}}).exito);
    EXPECT_TRUE(principal().pantalla_completa);
    EXPECT_FALSE(principal().maximizada);
    EXPECT_TRUE(llamar("ventana_pantalla_completa", Json{{"activa", false}}).exito);
    EXPECT_FALSE(principal().pantalla_completa);
    EXPECT_TRUE(principal().maximizada);
}

TEST_F(VentanaComandos, pantalla_completa_desde_normal_vuelve_normal) {
    EXPECT_TRUE(llamar("ventana_pantalla_completa", Json{{"activa", true}}).exito);
    // Asking twice must succeed and must not replace the remembered state: one exit still returns
    // to a normal window.
    EXPECT_TRUE(llamar("ventana_pantalla_completa", Json{{"activa", true}}).exito);  // already there
    EXPECT_TRUE(llamar("ventana_pantalla_completa", Json{{"activa", false}}).exito);
    EXPECT_FALSE(principal().pantalla_completa);
    EXPECT_FALSE(principal().maximizada);
}

// A missing key and a wrong type give different errors; the text "si" is not converted to true.
TEST_F(VentanaComandos, argumento_que_falta_o_no_es_booleano_lo_rechaza_el_puente) {
    auto falta = error("ventana_pantalla_completa");
    EXPECT_NE(falta.find(puente::texto_falta_clave("ventana_pantalla_completa", "activa")), std::string::npos) << falta;
    auto e = error("ventana_pantalla_completa", Json{{"activa", "si"}});
    EXPECT_NE(e.find("invalid type"), std::string::npos) << e;
}

TEST_F(VentanaComandos, la_sala_3d_se_enciende_y_se_apaga_en_la_ventana_que_llama) {
    EXPECT_FALSE(principal().sala_3d);
    EXPECT_TRUE(llamar("ventana_sala_3d", Json{{"activa", true}}).exito);
    EXPECT_TRUE(principal().sala_3d);
    // The shell's own query must agree with the recorded state.
    EXPECT_EQ(shell->operar_ventana("main", "is_room_3d", Json::object())->get<bool>(), true);
    EXPECT_TRUE(llamar("ventana_sala_3d", Json{{"activa", false}}).exito);
    EXPECT_FALSE(principal().sala_3d);
    // The number 1 is not taken as true either.
    EXPECT_NE(error("ventana_sala_3d", Json{{"activa", 1}}).find("invalid type"), std::string::npos);
}

TEST_F(VentanaComandos, una_ventana_que_ya_no_existe_da_su_error) {
    app::ShellSinVentana sin_ventana;
    // Registering the same names again makes later calls reach this empty shell instead of the
    // fixture's.
    app::ventana::registrar_comandos_ventana(d, sin_ventana, marcas);  // a shell without that window
    EXPECT_TRUE(llamar("play_vyr_enfocar").exito);  // focus failures are ignored
    // Unlike focusing, full screen passes the shell's error on to the caller.
    auto r = llamar("ventana_pantalla_completa", Json{{"activa", true}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "window not found: main");
}

}  // namespace
