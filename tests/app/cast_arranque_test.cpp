// The cast commands and the tray's Chromecast entry through the real start-up, against a receiver
// written here at 192.168.77.2:8009 in a namespace of the test's own, the application in the PC's
// at 192.168.77.1.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/espacios_red.hpp"
#include "apoyo/temporal.hpp"
#include "app/bandeja.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "tvvyr/receptor_falso.hpp"

namespace prueba_cast_arranque {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::prueba::AdaptadoresFijos;

std::string contenido(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> textos(const std::vector<app::bandeja::Entrada>& menu) {
    std::vector<std::string> r;
    for (const auto& e : menu) r.push_back(e.id.empty() ? "-" : e.id + "=" + e.texto);
    return r;
}

TEST(CastArranque, enviar_seguir_y_parar_con_la_entrada_de_la_bandeja) {
    std::signal(SIGPIPE, SIG_IGN);
    prueba::Maquina maquina;
    apoyo::CasaConTv casa{"cx"};
    if (!casa.posible()) GTEST_SKIP() << "no network namespaces here";
    ASSERT_TRUE(casa.lista());
    apoyo::CarpetaTemporal carpeta;
    ASSERT_EQ(prueba_cast::certificado(carpeta.ruta(), "a").size(), 64u);
    auto tv = apoyo::en_espacio(casa.tv, [&] {
                  return std::make_unique<prueba_cast::Receptor>(carpeta.ruta(), "a", 8009, AdaptadoresFijos::ipv4(192, 168, 77, 2));
              }).get();
    auto red = std::make_shared<AdaptadoresFijos>(std::vector{AdaptadoresFijos::adaptador("veth", AdaptadoresFijos::ipv4(192, 168, 77, 1), true)});
    plataforma::fijar_adaptadores(red);
    maquina.variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
    const fs::path datos = *nucleo::carpeta_datos();

    apoyo::en_espacio(casa.pc, [&] {
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(apoyo::preparar_aplicacion(*a, {"kestrun"}).ok());
        // The tray's Chromecast entry, "" when it has none.
        auto menu = [&] {
            a.shell->procesar_pendientes();
            for (const auto& e : textos(a.icono->creado->menu))
                if (e.starts_with("cast=")) return e;
            return std::string();
        };
        auto json = [&](const std::string& c, Json args = Json::object()) {
            auto r = a.llamar(c, std::move(args));
            EXPECT_TRUE(r.exito) << c << ": " << r.error;
            return r.exito ? *nucleo::json::analizar(r.json) : Json();
        };
        auto esperar_estado = [&](auto prueba) {
            Json e;
            for (int i = 0; i < 2000; ++i) {
                e = json("tvvyr_cast_estado");
                if (prueba(e)) break;
                std::this_thread::sleep_for(5ms);
            }
            return e;
        };

        EXPECT_EQ(nucleo::json::escribir(json("tvvyr_cast_estado")), R"({"activo":false,"equipo":null,"fase":"","error":null,"cortafuegos":false})");
        const auto t = [](const char* x) { return std::string(idioma::traducir(x)); };
        const std::string enviar = "cast=" + idioma::traducir("Enviar a «{tv}»", {{"tv", "Sala"}});
        EXPECT_EQ(menu(), "") << "no device saved yet";

        // Refusals come before anything is saved or started.
        EXPECT_EQ(a.error("tvvyr_cast_enviar", {{"reciente", true}}).empty(), false);
        EXPECT_EQ(a.error("tvvyr_cast_enviar", {{"equipo", {{"id", "x"}, {"nombre", "X"}, {"modelo", ""}, {"ip", "10.1.1.1"}, {"puerto", 8009}}},
                                                {"reciente", true}}),
                  t("Ese Chromecast no está en la misma red de casa que el PC."));

        const Json sala = {{"id", "sala-id"}, {"nombre", "Sala"}, {"modelo", "Chromecast"}, {"ip", "192.168.77.2"}, {"puerto", 8009}};
        Json e = json("tvvyr_cast_enviar", {{"equipo", sala}, {"reciente", true}});
        EXPECT_EQ(e["activo"], true);
        EXPECT_EQ(e["fase"], "conectando");
        EXPECT_EQ(e["equipo"], sala);
        EXPECT_NE(contenido(datos / "tvvyr.json").find(R"("cast":{"id":"sala-id","nombre":"Sala","modelo":"Chromecast","ip":"192.168.77.2","puerto":8009})"),
                  std::string::npos);
        EXPECT_EQ(json("tvvyr_web_estado")["activa"], true) << "the cast started the TV server";
        EXPECT_EQ(menu(), "cast=" + t("Parar el Chromecast"));

        // The receiver cannot open its player: the cast ends with the sentence, which stays readable.
        ASSERT_GE(tv->esperar(2).size(), 2u);
        tv->enviar("receiver-0", tvvyr::cast::kEspacioReceptor, {{"type", "LAUNCH_ERROR"}});
        e = esperar_estado([](const Json& j) { return j["activo"] == false; });
        EXPECT_EQ(e["fase"], "acabado");
        EXPECT_EQ(e["error"], t("El Chromecast no ha abierto el reproductor."));
        // Read after the user switches language, the sentence is said in the new one.
        const std::string idioma_antes = idioma::codigo_actual();
        for (const char* codigo : {"en", "de"}) {
            json("idioma_cambiar", {{"idioma", codigo}});
            EXPECT_EQ(json("tvvyr_cast_estado")["error"], idioma::catalogo().traducir("El Chromecast no ha abierto el reproductor.", codigo))
                << codigo;
        }
        json("idioma_cambiar", {{"idioma", idioma_antes}});
        EXPECT_EQ(json("tvvyr_web_estado")["activa"], false) << "and the TV server it started stopped with it";
        EXPECT_EQ(menu(), enviar);

        // The tray sends to the saved device again; a search first, which finds nothing here.
        EXPECT_EQ(json("tvvyr_cast_parar"), Json(nullptr));
        EXPECT_EQ(json("tvvyr_cast_estado")["fase"], "");
        const auto antes = contenido(datos / "tvvyr.json");
        tv->cerrar_conexion();
        e = json("tvvyr_cast_enviar", {{"equipo", sala}, {"reciente", true}});
        EXPECT_EQ(e["activo"], true);
        EXPECT_EQ(contenido(datos / "tvvyr.json"), antes) << "the same device is not saved again";
        EXPECT_EQ(json("tvvyr_cast_parar"), Json(nullptr));
        EXPECT_EQ(json("tvvyr_cast_estado")["activo"], false);
        EXPECT_EQ(menu(), enviar);
    }).get();
    plataforma::fijar_adaptadores(nullptr);
}

}  // namespace
}  // namespace prueba_cast_arranque
