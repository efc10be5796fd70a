// The whole set-up routine on the headless shell, a fixture machine and a recording tray.
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "app/bandeja.hpp"
#include "puente/despachador.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "app/recursos.hpp"
#include "app/shell_sin_ventana.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "biblioteca/horas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tray as the shell's facility records it.
class IconoGrabado final : public app::bandeja::Icono {
public:
    std::optional<Config> creado;
    std::vector<std::string> tooltips;
    bool fallar = false;
    nucleo::Resultado<void> crear(Config c) override {
        if (fallar) return nucleo::fallo("sin bandeja");
        creado = std::move(c);
        return nucleo::hecho();
    }
    bool poner_menu(std::string_view, const std::vector<app::bandeja::Entrada>& m) override {
        if (!creado) return false;
        creado->menu = m;
        return true;
    }
    bool poner_tooltip(std::string_view, const std::string& t) override {
        tooltips.push_back(t);
        return creado.has_value();
    }
    bool poner_texto(std::string_view, std::string_view, const std::string&) override { return creado.has_value(); }
};

class PrepararAplicacion : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<IconoGrabado> icono = std::make_shared<IconoGrabado>();
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    app::ShellSinVentana shell;
    puente::Despachador despachador;
    app::ContextoShell contexto = app::generar_contexto(app::tabla_embebida());
    app::Aplicacion aplicacion{shell, despachador, contexto};
    fs::path datos;
    std::vector<std::string> lineas;
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        app::bandeja::fijar_icono(icono);
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
        configuracion::olvidar_para_prueba();
        app::hilos::olvidar_para_prueba();
        app::ventana::reposo.store(false);
        anterior = nucleo::capturar_diag([this](const std::string& l) { lineas.push_back(l); });
    }
    void TearDown() override {
        app::hilos::parar_todos();
        nucleo::capturar_diag(anterior);
        app::bandeja::fijar_icono(nullptr);
        plataforma::fijar_monitores(nullptr);
        app::preparar::pasos() = {};
        app::hilos::olvidar_para_prueba();
        configuracion::olvidar_para_prueba();
    }

    nucleo::Resultado<void> preparar(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "kestrun");
        return app::preparar::preparar_aplicacion(aplicacion, args);
    }
    bool en_marcha(const std::string& nombre) {
        auto v = app::hilos::en_marcha();
        return std::find(v.begin(), v.end(), nombre) != v.end();
    }
};

TEST_F(PrepararAplicacion, arranque_normal_muestra_la_ventana_y_pone_la_bandeja) {
    apoyo::escribir(datos / "horas.json", R"({"10":{"segundos":60,"ultima_vez":1,"sesiones":1}})");
    ASSERT_TRUE(preparar());

    auto v = shell.ventana("main");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->visible);
    EXPECT_FALSE(v->config.decorada);
    EXPECT_TRUE(app::preparar::hora_de_apertura());

    ASSERT_TRUE(icono->creado);
    EXPECT_EQ(icono->creado->id, "kestrun");
    EXPECT_EQ(icono->creado->tooltip, "Vornelle Kestrun");
    EXPECT_EQ(icono->creado->menu.size(), 3u);

    // Play time is managed state from now on.
    std::optional<std::uint64_t> segundos;
    despachador.sincrono("horas_jugadas", [&](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto g = ll.estado<horas::Horas>().mapa.bloquear();
        segundos = g->at("10").segundos;
        return Json(nullptr);
    });
    puente::Invocacion inv;
    inv.comando = "horas_jugadas";
    inv.contestar = [](puente::Respuesta) {};
    despachador.despachar(std::move(inv));
    EXPECT_EQ(segundos, 60u);

    for (const char* n : {"fallos", "ajustes_remotos", "uso", "bateria-bandeja"}) EXPECT_TRUE(en_marcha(n)) << n;
    EXPECT_FALSE(en_marcha("memoria_escondida"));
}

TEST_F(PrepararAplicacion, salir_del_menu_termina_con_cero) {
    ASSERT_TRUE(preparar());
    icono->creado->al_elegir("salir");
    EXPECT_EQ(shell.ejecutar(), 0);
}

TEST_F(PrepararAplicacion, minimizado_se_queda_escondida_y_reposa_a_los_8_segundos) {
    ASSERT_TRUE(preparar({"--minimizado"}));
    EXPECT_FALSE(shell.ventana("main")->visible);
    ASSERT_TRUE(en_marcha("memoria_escondida"));
    // Other threads wait on the same clock: advance only once the hidden window's own wait began.
    ASSERT_TRUE(maquina.reloj().aguardar_esperas_de(8s));
    maquina.reloj().avanzar(8s);
    ASSERT_TRUE(apoyo::hasta_que([&] {
        shell.procesar_pendientes();
        return app::ventana::reposo.load();
    }));
}

TEST_F(PrepararAplicacion, minimizado_tras_una_actualizacion_se_muestra_y_quita_la_marca) {
    apoyo::escribir(datos / "actualizando", "");
    ASSERT_TRUE(preparar({"--minimizado"}));
    EXPECT_TRUE(shell.ventana("main")->visible);
    EXPECT_FALSE(fs::exists(datos / "actualizando"));
    EXPECT_FALSE(en_marcha("memoria_escondida"));
}

TEST_F(PrepararAplicacion, la_marca_de_reinicio_solo_se_lee_con_reinicio) {
    apoyo::escribir(datos / "reinicio.json", R"({"inicios":{},"volver_normal":false,"escrito":1})");
    std::optional<app::preparar::Reinicio> aplicado;
    app::preparar::pasos().aplicar_reinicio = [&](app::Aplicacion&, const app::preparar::Reinicio& r) { aplicado = r; };
    ASSERT_TRUE(preparar());
    EXPECT_TRUE(fs::exists(datos / "reinicio.json")) << "not read without --reinicio";
    app::hilos::parar_todos();

    app::ShellSinVentana otro;
    app::Aplicacion otra{otro, despachador, contexto};
    ASSERT_TRUE(app::preparar::preparar_aplicacion(otra, {"kestrun", "--reinicio"}));
    EXPECT_FALSE(fs::exists(datos / "reinicio.json"));
    EXPECT_FALSE(aplicado) << "written in 1970: stale";
}

TEST_F(PrepararAplicacion, sin_bandeja_el_arranque_falla) {
    icono->fallar = true;
    auto r = preparar();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sin bandeja");
}

TEST_F(PrepararAplicacion, potato_sin_su_area_abre_la_ventana_normal) {
    apoyo::escribir(datos / "general.json", R"({"potato_al_iniciar":true})");
    ASSERT_TRUE(preparar());
    EXPECT_TRUE(shell.ventana("main"));
    EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [](auto& l) { return l.find("POTATO") != std::string::npos; }));

    app::hilos::parar_todos();
    app::ShellSinVentana otro;
    app::Aplicacion otra{otro, despachador, contexto};
    std::optional<app::hilos::ModoInicio> modo;
    app::preparar::pasos().iniciar_potato = [&](app::Aplicacion&, app::hilos::ModoInicio m, const std::vector<std::string>&) {
        modo = m;
    };
    ASSERT_TRUE(app::preparar::preparar_aplicacion(otra, {"kestrun", "--potato-plus"}));
    EXPECT_EQ(modo, app::hilos::ModoInicio::potato_plus);
    EXPECT_FALSE(otro.ventana("main")) << "no window in potato mode";
    EXPECT_FALSE(en_marcha("bateria-bandeja")) << "POTATO MODE+ runs only the chosen extras";
}

// An environment whose data folder cannot be resolved.
class EntornoSinCarpeta final : public plataforma::Entorno {
public:
    std::optional<std::string> variable(std::string_view) const override { return std::nullopt; }
    std::optional<fs::path> carpeta(plataforma::Carpeta) const override { return std::nullopt; }
    std::string usuario() const override { return "u"; }
    std::string equipo() const override { return "e"; }
    std::map<char, fs::path> unidades() const override { return {}; }
};

TEST_F(PrepararAplicacion, sin_carpeta_de_datos_no_arranca_ni_crea_la_ventana) {
    plataforma::fijar_entorno(std::make_shared<EntornoSinCarpeta>());
    ASSERT_FALSE(nucleo::carpeta_datos());
    auto r = preparar();
    plataforma::fijar_entorno(nullptr);
    EXPECT_FALSE(r);
    EXPECT_FALSE(shell.ventana("main"));
    EXPECT_FALSE(en_marcha("fallos"));
}

}  // namespace

namespace {

TEST_F(PrepararAplicacion, cerrar_con_bandeja_esconde_y_reposa_sin_ella_termina) {
    ASSERT_TRUE(preparar());
    ASSERT_TRUE(shell.ventana("main")->visible);
    EXPECT_TRUE(app::ventana::al_evento_ventana(aplicacion, app::EventoVentana::cierre_pedido)) << "close cancelled";
    EXPECT_FALSE(shell.ventana("main")->visible);
    EXPECT_TRUE(app::ventana::reposo.load());
    auto contador = app::ventana::contador_reposo.load();
    EXPECT_TRUE(app::ventana::al_evento_ventana(aplicacion, app::EventoVentana::cierre_pedido));
    EXPECT_EQ(app::ventana::contador_reposo.load(), contador) << "a second rest does nothing";

    // "Abrir Vornelle Kestrun" brings it back awake.
    icono->creado->al_elegir("abrir");
    EXPECT_TRUE(shell.ventana("main")->visible);
    EXPECT_FALSE(app::ventana::reposo.load());

    configuracion::cambiar_general([](configuracion::Ajustes& a) { a.bandeja = false; });
    app::ventana::al_evento_ventana(aplicacion, app::EventoVentana::cierre_pedido);
    EXPECT_EQ(shell.ejecutar(), 0) << "the application ends";
}

}  // namespace
