// The phone's mouse, keys and typing through the real start-up, on a desktop of the test's own (an
// X server no one else uses): the app's phone, once the user switched "Ratón y teclado" on, types
// into the window with the focus; a browser's phone never does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apoyo/aplicacion.hpp"
#include "apoyo/telefono_prueba.hpp"
#include "app/aplicacion.hpp"
#include "idioma/idioma.hpp"
#include "movil/servidor.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/raton.hpp"
#include "plataforma/teclado.hpp"
#include "plataforma/ventana_que_lee.hpp"
#include "plataforma/x11_apoyo.hpp"

namespace {

namespace fs = std::filesystem;

TEST(MovilEscritorio, el_texto_las_teclas_y_el_raton_del_movil_llegan_a_la_ventana_delante) {
    prueba::Maquina maquina;
    const std::uint16_t base = apoyo::puertos_libres(movil::kPuertos);
    ASSERT_NE(base, 0);
    apoyo_x11::Xvfb x;
    ASSERT_FALSE(x.nombre().empty()) << "Xvfb did not start";
    apoyo_x11::VentanaQueLee ventana(x.nombre());
    ASSERT_TRUE(ventana.lista());
    plataforma::fijar_teclado(plataforma::teclado_x11(x.nombre()));
    plataforma::fijar_raton(plataforma::raton_x11(x.nombre()));
    struct Devolver {
        ~Devolver() {
            plataforma::fijar_teclado(nullptr);
            plataforma::fijar_raton(nullptr);
        }
    } devolver;

    const fs::path datos = *nucleo::carpeta_datos();
    fs::create_directories(datos);
    std::ofstream(datos / "remotevyr.json") << R"({"encendido":true})";
    maquina.variable("KESTRUN_REMOTEVYR_PUERTO", std::to_string(base));
    apoyo::AplicacionPrueba a;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
    idioma::poner_idioma("es");
    auto& e = a->movil();
    apoyo::TelefonoPrueba app(base, movil::nuevo_codigo(e.vinculo, true));
    apoyo::TelefonoPrueba navegador(base, movil::nuevo_codigo(e.vinculo, false), "127.0.0.8");
    ASSERT_TRUE(app.vinculado());
    ASSERT_TRUE(navegador.vinculado());

    const char* escribir = R"({"orden":"escribir","texto":"Hola ñ😀\nya"})";
    EXPECT_EQ(app.orden(escribir).second, R"({"error":"Activa «Ratón y teclado» en Remotevyr, dentro de Kestrun."})");
    ASSERT_TRUE(a.llamar("movil_raton", {{"si", true}}).exito);
    EXPECT_EQ(navegador.orden(escribir).first, "400 Bad Request");
    EXPECT_EQ(app.orden(escribir), apoyo::TelefonoPrueba::Respuesta("200 OK", "{}"));
    EXPECT_EQ(app.orden(R"({"orden":"tecla","id":"espacio"})").first, "200 OK");
    EXPECT_EQ(app.orden(R"({"orden":"escribir","texto":"fin"})").first, "200 OK");
    // The line break was not typed: the phone sends it as the "intro" key.
    EXPECT_EQ(ventana.leer(13), U"Hola ñ😀ya fin");
    for (const char* o : {R"({"orden":"raton","x":30,"y":-40})", R"({"orden":"raton_clic","id":"der"})", R"({"orden":"rueda","y":240})"})
        EXPECT_EQ(app.orden(o).first, "200 OK") << o;
}

}  // namespace
