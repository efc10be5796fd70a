// fps_ajustes.json under the common rules and one lock, and the capture tool's fetch and check.
#include "fps/ajustes.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "apoyo/contexto.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "plataforma/prueba/maquina.hpp"

namespace prueba_ajustes {

namespace fs = std::filesystem;

fs::path archivo() { return *nucleo::ruta_datos("fps_ajustes.json"); }

TEST(AjustesFps, lectura) {
    struct Caso {
        const char* que;
        std::optional<std::string> texto;  // nothing: no file
        fps::Ajustes esperado;
        bool apartado;
    };
    const Caso casos[] = {
        {"no file", std::nullopt, {false, false}, false},
        {"one key", R"({"activado":true})", {true, false}, false},
        {"both, other keys ignored", R"({"x":1,"permiso_pedido":true,"activado":true})", {true, true}, false},
        {"a repeated key", R"({"activado":true,"activado":false})", {false, false}, true},
        {"not JSON", "{activado", {false, false}, true},
        {"a key of the wrong type", R"({"activado":"sí"})", {false, false}, true},
    };
    for (const auto& c : casos) {
        plataforma::prueba::Maquina m;
        fs::create_directories(archivo().parent_path());
        if (c.texto) apoyo::escribir(archivo(), *c.texto);
        EXPECT_EQ(fps::leer_ajustes(), c.esperado) << c.que;
        EXPECT_EQ(fs::exists(archivo()), c.texto && !c.apartado) << c.que;
        const auto nombres = apoyo::entradas(archivo().parent_path());
        const bool apartado = std::any_of(nombres.begin(), nombres.end(),
                                          [](const std::string& n) { return n.starts_with("fps_ajustes.json.dañado-"); });
        EXPECT_EQ(apartado, c.apartado) << c.que;
    }
}

TEST(AjustesFps, se_escriben_compactos_y_en_orden) {
    plataforma::prueba::Maquina m;
    ASSERT_TRUE(fps::guardar_ajustes({true, false}));
    EXPECT_EQ(apoyo::leer(archivo()), R"({"activado":true,"permiso_pedido":false})");
}

TEST(AjustesFps, dos_cambios_a_la_vez_no_se_pierden) {
    plataforma::prueba::Maquina m;
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        ASSERT_TRUE(fps::guardar_ajustes({}));
        std::thread a(apoyo::en_este_contexto([] { (void)fps::cambiar_ajustes([](fps::Ajustes& x) { x.activado = true; }); }));
        std::thread b(apoyo::en_este_contexto([] { (void)fps::cambiar_ajustes([](fps::Ajustes& x) { x.permiso_pedido = true; }); }));
        a.join();
        b.join();
        ASSERT_EQ(fps::leer_ajustes(), (fps::Ajustes{true, true})) << vuelta;
    }
}

// ---- the tool -----------------------------------------------------------------------------------

TEST(HerramientaFps, se_trae_de_un_archivo_local_y_se_comprueba) {
    plataforma::prueba::Maquina m;
    apoyo::CarpetaTemporal t;
    const std::string programa = "#!/bin/sh\necho capturando\n";
    apoyo::escribir(t / "programa", programa);
    const fps::OrigenHerramienta bueno{"file://" + (t / "programa").string(), nucleo::http::sha256(programa)};
    EXPECT_FALSE(fps::presentmon_descargado());
    EXPECT_FALSE(fps::presentmon_verificado(bueno));
    ASSERT_TRUE(fps::descargar_presentmon(bueno));
    EXPECT_TRUE(fps::presentmon_descargado());
    EXPECT_TRUE(fps::presentmon_verificado(bueno));
    EXPECT_EQ(apoyo::leer(*fps::ruta_presentmon()), programa);
    EXPECT_EQ(fs::status(*fps::ruta_presentmon()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);

    // A tool whose bytes changed on disk is present but no longer the accepted one.
    apoyo::escribir(*fps::ruta_presentmon(), programa + "rm -rf ~\n");
    EXPECT_TRUE(fps::presentmon_descargado());
    EXPECT_FALSE(fps::presentmon_verificado(bueno));
}

TEST(HerramientaFps, una_huella_distinta_no_deja_archivo) {
    struct Caso {
        const char* que;
        std::string cuerpo;
        std::string huella;
        std::string error;
    };
    const std::string grande(fps::kTamanoMaximoHerramienta + 1, 'x');
    const Caso casos[] = {
        {"other bytes", "otro", nucleo::http::sha256("programa"),
         "La descarga de PresentMon no coincide con la oficial: no se ha guardado"},
        {"past the cap, even with its own digest", grande, nucleo::http::sha256(grande),
         "La descarga de PresentMon no coincide con la oficial: no se ha guardado"},
    };
    for (const auto& c : casos) {
        plataforma::prueba::Maquina m;
        apoyo::CarpetaTemporal t;
        apoyo::escribir(t / "programa", c.cuerpo);
        auto r = fps::descargar_presentmon({"file://" + (t / "programa").string(), c.huella});
        ASSERT_FALSE(r) << c.que;
        EXPECT_EQ(r.error().mensaje, c.error) << c.que;
        EXPECT_FALSE(fps::presentmon_descargado()) << c.que;
        EXPECT_FALSE(fs::exists(fs::path(*fps::ruta_presentmon()).parent_path()) &&
                     !apoyo::entradas(fs::path(*fps::ruta_presentmon()).parent_path()).empty())
            << c.que;
    }
}

TEST(HerramientaFps, por_http_en_local) {
    plataforma::prueba::Maquina m;
    apoyo::ServidorHttp s;
    s.responder("GET", "/bueno", 200, "programa", "application/octet-stream");
    s.responder("GET", "/falta", 404, "no", "text/plain");
    const auto huella = nucleo::http::sha256("programa");
    auto falta = fps::descargar_presentmon({s.url("/falta"), huella});
    EXPECT_FALSE(falta);
    EXPECT_FALSE(fps::presentmon_descargado());
    ASSERT_TRUE(fps::descargar_presentmon({s.url("/bueno"), huella}));
    EXPECT_TRUE(fps::presentmon_verificado({s.url("/bueno"), huella}));
    // Present already: not fetched again.
    s.olvidar_peticiones();
    ASSERT_TRUE(fps::descargar_presentmon({s.url("/bueno"), huella}));
    EXPECT_EQ(s.cuantas(), 0u);
}

}  // namespace prueba_ajustes
