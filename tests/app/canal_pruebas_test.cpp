// The native side for the front end's browser tests: the real application object on the headless
// shell and a fixture machine, reached by the page through the loopback channel of
// tests/apoyo/canal.hpp. It lives in a test program on purpose (no build of the program carries
// it), and serves only when the browser tests start it:
//
//   KESTRUN_CANAL_PRUEBAS=1 test_app --gtest_filter=CanalPruebas.servir
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apoyo/aplicacion.hpp"
#include "apoyo/canal.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;

TEST(CanalPruebas, servir) {
    const char* activo = std::getenv("KESTRUN_CANAL_PRUEBAS");
    if (!activo || std::string(activo) != "1") GTEST_SKIP() << "only for the front end's browser tests";

    plataforma::prueba::Maquina maquina;
    auto monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
    plataforma::fijar_monitores(monitores);
    fs::create_directories(*nucleo::carpeta_datos());
    configuracion::olvidar_para_prueba();
    supabase::olvidar_para_prueba();

    {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(a.aplicacion);
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // The set-up routine opens the main window; its page is the one the browser shows.
        ASSERT_TRUE(a.shell->existe_ventana("main"));
        apoyo::servir_canal(a);
    }
    plataforma::fijar_monitores(nullptr);
    configuracion::olvidar_para_prueba();
    supabase::olvidar_para_prueba();
}

}  // namespace
