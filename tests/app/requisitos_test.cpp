// The requirements through the real start-up: a listing hands its games to the worker, which
// fills the cache from fake stores on loopback and tells the page; the levels and the detail
// answer for a fixture PC and nothing without one; the aim results are read on every call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../biblioteca/maquina_tiendas.hpp"
#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/requisitos_fijos.hpp"
#include "apoyo/temporal.hpp"
#include "apoyo/tienda_steam.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "fichas/capacidades.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"

namespace {

using namespace std::chrono_literals;

using apoyo::ComparacionFija;
using apoyo::EquipoFijo;

// Page calls come from the main window.
void con_ventana(apoyo::AplicacionPrueba& a) {
    app::ConfigVentana principal;
    principal.etiqueta = "main";
    ASSERT_TRUE(a->crear_ventana(principal));
}

Json json_de(const puente::Respuesta& r) { return nucleo::json::analizar(r.json).valor_o(Json()); }

TEST(RequisitosApp, un_listado_llena_la_cache_desde_las_tiendas_y_avisa) {
    maquina_tiendas::MaquinaConTiendas t;
    apoyo::TiendaSteamFalsa steam;
    apoyo::ServidorHttp epic;
    t.m.entorno().fijar_variable("KESTRUN_TIENDA_STEAM_URL", steam.servidor.base());
    t.m.entorno().fijar_variable("KESTRUN_TIENDA_EPIC_URL", epic.base());
    steam.ficha(10, {{"pc_requirements", {{"minimum", "Memory: 8 GB"}, {"recommended", "Memory: 32 GB"}}}});
    steam.ficha(20, {{"pc_requirements", {{"minimum", "Memory: 4 GB"}}}, {"release_date", {{"date", "14 Nov, 2023"}}}});
    epic.prefijo("GET", "/", [](const apoyo::PeticionRecibida&) { return apoyo::RespuestaFalsa{404, {}, "{}"}; });
    epic.responder("GET", "/api/en-US/content/products/fortaleza", 200,
                   Json({{"systems", {{{"systemType", "Windows"}, {"details", {{{"title", "Memory"}, {"minimum", "64 GB"}}}}}}}}).dump());

    apoyo::AplicacionPrueba::Config c;
    c.equipo = std::make_shared<EquipoFijo>();
    auto comparacion = std::make_shared<ComparacionFija>();
    c.comparacion = comparacion;
    apoyo::AplicacionPrueba a(c);
    comparacion->fichas = &a->fichas();
    con_ventana(a);
    std::atomic<int> avisos = 0;
    nucleo::Suscripcion sus([&](const std::string& nombre, const Json&) {
        if (nombre == "requisitos") ++avisos;
    });
    ASSERT_TRUE(a.llamar("listar_juegos").exito);
    // The worker paces itself on the application clock: move it past each pause.
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        if (t.m.reloj().aguardar_esperas_de(1600ms, 1, 5ms)) t.m.reloj().avanzar(1600ms);
        return avisos.load() > 0 && !*a->estado_biblioteca().requisitos_en_curso.bloquear();
    }, 30s));

    auto niveles = json_de(a.llamar("requisitos_niveles"));
    EXPECT_EQ(niveles.value("steam:10", ""), "minimo");
    EXPECT_EQ(niveles.value("steam:20", ""), "minimo");
    EXPECT_EQ(niveles.value("epic:Fort", ""), "no");
    auto detalle = json_de(a.llamar("requisitos_detalle", {{"id", "steam:10"}}));
    ASSERT_TRUE(detalle.is_object()) << detalle.dump();
    EXPECT_EQ(detalle.dump(),
              R"({"nivel":"minimo","minimo":{"ram_gb":8.0,"gpu":null,"cpu":null,"vram_gb":null,"gpu_texto":"","cpu_texto":""},)"
              R"("recomendado":{"ram_gb":32.0,"gpu":null,"cpu":null,"vram_gb":null,"gpu_texto":"","cpu_texto":""}})");
    EXPECT_TRUE(json_de(a.llamar("requisitos_detalle", {{"id", "steam:999"}})).is_null());
    // What the worker stored was saved.
    auto guardado = requisitos::leer_requisitos(apoyo::leer(*requisitos::ruta_requisitos()));
    ASSERT_TRUE(guardado);
    EXPECT_TRUE(guardado->count("epic:Fort"));
}

TEST(RequisitosApp, sin_perfil_de_equipo_no_hay_niveles_ni_detalle) {
    plataforma::prueba::Maquina m;
    comunidad::Entrada e;
    e.fecha = 5;
    e.minimo = requisitos::Req{8.0f, std::nullopt, std::nullopt, std::nullopt, "", ""};
    apoyo::escribir(*nucleo::ruta_datos("requisitos.json"), requisitos::escribir_requisitos({{"steam:1", e}}));
    apoyo::AplicacionPrueba a;
    con_ventana(a);
    EXPECT_EQ(a.llamar("requisitos_niveles").json, "{}");
    EXPECT_EQ(a.llamar("requisitos_detalle", {{"id", "steam:1"}}).json, "null");
}

// Without a fixture PC the levels come from the hardware profile saved in hw.json; the comparison
// with requirements is not built, so a game with requirements has no verdict yet, and one
// without them is left out.
TEST(RequisitosApp, el_perfil_guardado_del_equipo_da_niveles) {
    plataforma::prueba::Maquina m;
    comunidad::Entrada e;
    e.fecha = 5;
    e.minimo = requisitos::Req{8.0f, std::nullopt, std::nullopt, std::nullopt, "", ""};
    apoyo::escribir(*nucleo::ruta_datos("requisitos.json"), requisitos::escribir_requisitos({{"steam:1", e}}));
    apoyo::escribir(*nucleo::ruta_datos("hw.json"),
                    R"({"cpu_modelo": "Intel Core i5-12400F", "gpu_modelo": "NVIDIA GeForce RTX 3060", "ram_gb": 16})");
    apoyo::AplicacionPrueba a;
    con_ventana(a);
    EXPECT_EQ(json_de(a.llamar("requisitos_niveles")), Json({{"steam:1", "sin_datos"}}));
}

TEST(RequisitosApp, niveles_de_un_equipo_fijo) {
    plataforma::prueba::Maquina m;
    comunidad::Entrada con, sin_sets, sin_fecha;
    con.fecha = 5;
    con.minimo = requisitos::Req{8.0f, std::nullopt, std::nullopt, std::nullopt, "", ""};
    sin_sets.fecha = 5;
    sin_fecha.minimo = con.minimo;
    apoyo::escribir(*nucleo::ruta_datos("requisitos.json"),
                    requisitos::escribir_requisitos({{"steam:1", con}, {"steam:2", sin_sets}, {"steam:3", sin_fecha}}));
    apoyo::AplicacionPrueba::Config c;
    c.equipo = std::make_shared<EquipoFijo>();
    c.comparacion = std::make_shared<ComparacionFija>();
    apoyo::AplicacionPrueba a(c);
    con_ventana(a);
    EXPECT_EQ(json_de(a.llamar("requisitos_niveles")), Json({{"steam:1", "minimo"}, {"steam:2", "sin_datos"}}));
}

TEST(RequisitosApp, una_memoria_no_finita_se_escribe_null) {
    plataforma::prueba::Maquina m;
    comunidad::Entrada e;
    e.fecha = 5;
    e.minimo = requisitos::Req{std::numeric_limits<float>::infinity(), 100, std::nullopt, std::nanf(""), "g", "c"};
    apoyo::escribir(*nucleo::ruta_datos("requisitos.json"), requisitos::escribir_requisitos({{"steam:1", e}}));
    apoyo::AplicacionPrueba::Config c;
    c.equipo = std::make_shared<EquipoFijo>();
    auto comparacion = std::make_shared<ComparacionFija>();
    c.comparacion = comparacion;
    apoyo::AplicacionPrueba a(c);
    comparacion->fichas = &a->fichas();
    con_ventana(a);
    {
        auto g = requisitos::cache_requisitos(a->fichas());
        g->mapa["steam:1"] = e;
    }
    auto d = json_de(a.llamar("requisitos_detalle", {{"id", "steam:1"}}));
    ASSERT_TRUE(d.is_object()) << d.dump();
    EXPECT_TRUE(d["minimo"]["ram_gb"].is_null());
    EXPECT_TRUE(d["minimo"]["vram_gb"].is_null());
    EXPECT_EQ(d["minimo"]["gpu"], 100);
    EXPECT_TRUE(d["recomendado"].is_null());
}

}  // namespace
