// Two application objects with their own data folders, side by side in one process, built by the
// real start-up: each keeps its own events, runtime, network state, data files and caches.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "app/esquemas.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "hw/estado.hpp"
#include "hw/hw.hpp"
#include "idioma/idioma.hpp"
#include "nube/estado.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DosAplicaciones : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    apoyo::CarpetaTemporal otra;
    std::optional<apoyo::AplicacionPrueba> a;
    std::optional<apoyo::AplicacionPrueba> b;
    fs::path datos_a, datos_b;

    void SetUp() override {
        datos_a = *nucleo::carpeta_datos();
        fs::create_directories(datos_a);
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        // The second application's data folder comes from another APPDATA; the first keeps its own.
        maquina.entorno().fijar_carpeta(plataforma::Carpeta::appdata, otra.ruta());
        datos_b = *nucleo::carpeta_datos_del_entorno();
        ASSERT_NE(datos_a, datos_b);
        fs::create_directories(datos_b);
        b.emplace();
        ASSERT_TRUE(b->aplicacion);
        // Each with its window "main", whose page calls the commands and hears the events.
        ASSERT_TRUE(a->shell->crear_ventana(app::ventana::config_principal()));
        ASSERT_TRUE(b->shell->crear_ventana(app::ventana::config_principal()));
    }
    void TearDown() override {
        b.reset();
        a.reset();
    }

    // Runs `f` as work of application `x` on the test's thread.
    template <class F>
    auto como(apoyo::AplicacionPrueba& x, F f) {
        nucleo::Ambito ambito(x->contexto_nucleo());
        return f();
    }
};

TEST_F(DosAplicaciones, cada_una_tiene_su_carpeta_de_datos) {
    EXPECT_EQ(como(*a, [] { return nucleo::carpeta_datos(); }), datos_a);
    EXPECT_EQ(como(*b, [] { return nucleo::carpeta_datos(); }), datos_b);
}

TEST_F(DosAplicaciones, los_eventos_de_una_no_llegan_a_la_otra) {
    std::atomic<int> oidos_a{0}, oidos_b{0};
    auto sus_a = como(*a, [&] {
        return std::make_unique<nucleo::Suscripcion>([&](const std::string& n, const Json&) {
            if (n == "solo_a") ++oidos_a;
            if (n == "solo_b") oidos_a += 100;
        });
    });
    auto sus_b = como(*b, [&] {
        return std::make_unique<nucleo::Suscripcion>([&](const std::string& n, const Json&) {
            if (n == "solo_b") ++oidos_b;
            if (n == "solo_a") oidos_b += 100;
        });
    });
    // From a task of each runtime, as areas emit.
    como(*a, [] { nucleo::lanzar("emitir_a", [] { nucleo::emitir("solo_a", Json{{"x", 1}}); }); });
    como(*b, [] { nucleo::lanzar("emitir_b", [] { nucleo::emitir("solo_b", Json{{"x", 2}}); }); });
    ASSERT_TRUE(como(*a, [] { return nucleo::esperar_tareas(120s); }));
    ASSERT_TRUE(como(*b, [] { return nucleo::esperar_tareas(120s); }));
    EXPECT_EQ(oidos_a.load(), 1);
    EXPECT_EQ(oidos_b.load(), 1);

    // And each shell forwards only its own application's events to its windows.
    a->shell->procesar_pendientes();
    b->shell->procesar_pendientes();
    auto recibidos = [](app::ShellSinVentana& s) {
        std::vector<std::string> n;
        auto v = s.ventana(app::ventana::kPrincipal);
        if (!v) return n;
        for (const auto& [nombre, carga] : v->eventos) n.push_back(nombre);
        return n;
    };
    EXPECT_EQ(recibidos(*a->shell), std::vector<std::string>{"solo_a"});
    EXPECT_EQ(recibidos(*b->shell), std::vector<std::string>{"solo_b"});
}

TEST_F(DosAplicaciones, cerrar_una_no_para_las_tareas_ni_la_red_de_la_otra) {
    (*a)->cerrar();
    std::atomic<bool> corrio_a{false}, corrio_b{false};
    como(*a, [&] { nucleo::lanzar("tras_cerrar", [&] { corrio_a = true; }); });
    como(*b, [&] { nucleo::lanzar("sigue", [&] { corrio_b = true; }); });
    ASSERT_TRUE(como(*b, [] { return nucleo::esperar_tareas(120s); }));
    EXPECT_TRUE(corrio_b.load());
    EXPECT_FALSE(corrio_a.load()) << "a closed runtime is never reopened";
    EXPECT_TRUE(como(*a, [] { return nucleo::http::todo_cancelado(); }));
    EXPECT_FALSE(como(*b, [] { return nucleo::http::todo_cancelado(); }));
    // The other one still answers its pages.
    EXPECT_TRUE(b->llamar("general_estado").exito);
    EXPECT_FALSE(a->llamar("general_estado").exito);
}

TEST_F(DosAplicaciones, los_archivos_y_las_caches_son_de_cada_una) {
    auto r = a->llamar("potato_al_iniciar", {{"activo", true}, {"plus", nullptr}});
    ASSERT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(fs::exists(datos_a / "general.json"));
    EXPECT_FALSE(fs::exists(datos_b / "general.json"));

    auto estado = [](apoyo::AplicacionPrueba& x) {
        auto e = x.llamar("general_estado");
        EXPECT_TRUE(e.exito) << e.error;
        auto j = nucleo::json::analizar(e.json);
        EXPECT_TRUE(j) << e.json;
        return j && j->value("potato_al_iniciar", false);
    };
    EXPECT_TRUE(estado(*a));
    EXPECT_FALSE(estado(*b)) << "the settings read by one are not the other's";
}

TEST_F(DosAplicaciones, cada_una_habla_su_idioma) {
    ASSERT_TRUE(a->llamar("idioma_cambiar", {{"idioma", "de"}}).exito);
    ASSERT_TRUE(b->llamar("idioma_cambiar", {{"idioma", "fr"}}).exito);
    EXPECT_EQ(como(*a, [] { return idioma::codigo_actual(); }), "de");
    EXPECT_EQ(como(*b, [] { return idioma::codigo_actual(); }), "fr");
    // A refusal written deep in the dispatcher comes back in each one's own language.
    auto a_dice = a->llamar("potato_entrar");
    auto b_dice = b->llamar("potato_entrar");
    EXPECT_EQ(a_dice.error.rfind("„potato_entrar“ ist noch nicht verfügbar", 0), 0u) << a_dice.error;
    EXPECT_EQ(b_dice.error.rfind("« potato_entrar » n'est pas encore disponible", 0), 0u) << b_dice.error;
    // A third application's running state still starts in the source language.
    nucleo::Ambito otra_aplicacion(nucleo::Contexto::crear(datos_a));
    EXPECT_EQ(idioma::codigo_actual(), "es");
}

TEST_F(DosAplicaciones, cada_una_sirve_sus_esquemas_desde_su_carpeta) {
    // Each one's image provider hears of its own data folder; a clip provider set on one is not
    // the other's.
    auto eco = [](std::optional<fs::path> datos, app::esquemas::Peticion, app::esquemas::Responder r) {
        app::esquemas::RespuestaEsquema x;
        x.cuerpo = datos ? datos->string() : "";
        r(std::move(x));
    };
    (*a)->esquemas().fijar_proveedor_imagenes(eco);
    (*b)->esquemas().fijar_proveedor_imagenes(eco);
    (*a)->esquemas().fijar_proveedor_clips([](app::esquemas::Peticion p, app::esquemas::Responder r) {
        r(app::esquemas::responder_bytes(p, "clip de a", "video/mp4"));
    });
    (*b)->esquemas().fijar_proveedor_clips(nullptr);

    auto pedir = [](apoyo::AplicacionPrueba& x, const char* esquema) {
        std::mutex m;
        std::condition_variable cv;
        std::optional<app::esquemas::RespuestaEsquema> r;
        app::esquemas::Peticion p;
        p.webview = "main";
        p.ruta = "/algo";
        // Asked from the test's own thread, as the web engine calls with no application set.
        x->esquemas().manejador(esquema)(p, [&](app::esquemas::RespuestaEsquema y) {
            std::lock_guard g(m);
            r = std::move(y);
            cv.notify_all();
        });
        std::unique_lock l(m);
        EXPECT_TRUE(cv.wait_for(l, 120s, [&] { return r.has_value(); }));
        return r.value_or(app::esquemas::RespuestaEsquema{});
    };
    EXPECT_EQ(pedir(*a, "imagenes").cuerpo, datos_a.string());
    EXPECT_EQ(pedir(*b, "imagenes").cuerpo, datos_b.string());
    EXPECT_EQ(pedir(*a, "clips").cuerpo, "clip de a");
    EXPECT_EQ(pedir(*b, "clips").estado, 404);
}

TEST_F(DosAplicaciones, el_perfil_del_equipo_y_el_vigia_del_conector_son_de_cada_una) {
    auto perfil = [](const fs::path& datos, const char* cpu) {
        hw::Hw h;
        h.cpu_modelo = cpu;
        apoyo::escribir(datos / "hw.json", hw::texto_hw(h));
    };
    perfil(datos_a, "Procesador A");
    perfil(datos_b, "Procesador B");
    auto cpu = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("hw_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? j->value("cpu_modelo", "") : std::string("?");
    };
    EXPECT_EQ(cpu(*a), "Procesador A");
    EXPECT_EQ(cpu(*b), "Procesador B");
    // The cached profile is the application object's own, whichever application the calling
    // thread works for: a change to one's cache is what its command answers, and the other's
    // answer stays.
    como(*b, [&] {
        auto g = hw::bloquear_hw((*a)->hw());
        (*g)->cpu_modelo = "Cambiado en A";
    });
    EXPECT_EQ(cpu(*a), "Cambiado en A");
    EXPECT_EQ(cpu(*b), "Procesador B");
    EXPECT_EQ(como(*b, [&] { return hw::leer_hw((*b)->hw())->cpu_modelo; }), "Procesador B");

    // The connector watch's settings, once read, are each one's own too.
    ASSERT_TRUE(a->llamar("conector_cambiar", {{"activo", false}, {"cargada", true}, {"sonido", true}}).exito);
    EXPECT_FALSE(conector::leer_ajustes(*(*a)->hw().conector).activo);
    EXPECT_TRUE(conector::leer_ajustes(*(*b)->hw().conector).activo);
    EXPECT_EQ(b->llamar("conector_ajustes").json, R"({"activo":true,"cargada":true,"sonido":true,"ultimo":null})");
}

TEST_F(DosAplicaciones, los_atajos_la_pantalla_la_cancelacion_y_el_idioma_pedido_son_de_cada_una) {
    // The shortcuts' cache, filled for A from a thread working for B: A's command answers it,
    // B's keeps the defaults.
    como(*b, [&] { *(*a)->configuracion().atajos.bloquear() = configuracion::Atajos{{2, 49}, {3, 88}}; });
    auto texto_hud = [](apoyo::AplicacionPrueba& x) {
        auto r = x.llamar("atajos_estado");
        EXPECT_TRUE(r.exito) << r.error;
        auto j = nucleo::json::analizar(r.json);
        return j && j->is_object() ? (*j)["hud"].value("texto", "") : std::string("?");
    };
    EXPECT_EQ(texto_hud(*a), "Ctrl+1");
    EXPECT_EQ(texto_hud(*b), "Ctrl+Alt+H");

    // The screen a page reports goes to its own application's fault report.
    ASSERT_TRUE(a->llamar("fallo_pantalla", {{"pantalla", "biblioteca"}}).exito);
    EXPECT_EQ(configuracion::pantalla_actual((*a)->configuracion()), "biblioteca");
    EXPECT_EQ(configuracion::pantalla_actual((*b)->configuracion()), "");

    // Cancelling the cloud sign-in in one leaves the other's waiting sign-in alone.
    ASSERT_TRUE(a->llamar("nube_cancelar_conectar").exito);
    EXPECT_TRUE((*a)->estado_nube().cancelar_conexion.load());
    EXPECT_FALSE((*b)->estado_nube().cancelar_conexion.load());

    // A language request in flight for A, marked from B's thread, refuses A's next one before
    // anything is sent; B's mark stays down.
    como(*b, [&] { (*a)->supabase().pidiendo_idioma = true; });
    auto r = a->llamar("idioma_pedir", {{"pedido", "eu"}, {"idioma", "es"}});
    EXPECT_FALSE(r.exito);
    EXPECT_EQ(r.error, "ya pedido");
    EXPECT_FALSE((*b)->supabase().pidiendo_idioma);
}

}  // namespace
