// The whole set-up routine on the headless shell, a fixture machine and a recording tray.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/temporal.hpp"
#include "app/adaptadores.hpp"
#include "app/aplicacion.hpp"
#include "app/bandeja.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "app/recursos.hpp"
#include "app/shell_sin_ventana.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "potato/potato.hpp"
#include "supabase/informe_fallo.hpp"
#include "supabase/supabase.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Potato mode as the set-up routine meets it: it opens, and keeps what it was handed.
class PotatoAlIniciarFalso final : public app::preparar::Potato {
public:
    std::optional<app::hilos::ModoInicio> modo;
    std::optional<app::preparar::Reinicio> reinicio;
    nucleo::Resultado<void> iniciar_potato(app::Aplicacion&, app::hilos::ModoInicio m,
                                           const std::vector<std::string>&) override {
        modo = m;
        return nucleo::hecho();
    }
    void aplicar_reinicio(app::Aplicacion&, const app::preparar::Reinicio& r) override { reinicio = r; }
    bool hay_plus_hasta_cerrar() override { return false; }
    bool hace_falta_vigilar() override { return true; }
};



class PrepararAplicacion : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<plataforma::prueba::MonitoresFalsos> monitores = std::make_shared<plataforma::prueba::MonitoresFalsos>();
    std::optional<apoyo::AplicacionPrueba> a;
    app::ShellSinVentana* shell = nullptr;
    apoyo::IconoGrabado* icono = nullptr;
    fs::path datos;
    std::mutex m_lineas;
    std::vector<std::string> lineas;  // diagnostics come from the started threads too
    nucleo::CapturaDiag anterior;

    void SetUp() override {
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        monitores->fijar({plataforma::prueba::MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
        anterior = nucleo::capturar_diag([this](const std::string& l) {
            std::lock_guard g(m_lineas);
            lineas.push_back(l);
        });
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        shell = a->shell.get();
        icono = a->icono.get();
    }
    void TearDown() override {
        a.reset();
        nucleo::capturar_diag(anterior);
        plataforma::fijar_monitores(nullptr);
    }

    app::Aplicacion& aplicacion() { return **a; }
    nucleo::Resultado<void> preparar(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "kestrun");
        return apoyo::preparar_aplicacion(aplicacion(), args);
    }
    static bool en_marcha(app::Aplicacion& app, const std::string& nombre) {
        auto v = app.hilos().en_marcha();
        return std::find(v.begin(), v.end(), nombre) != v.end();
    }
    bool en_marcha(const std::string& nombre) { return en_marcha(aplicacion(), nombre); }
    bool dicho(std::string_view texto) {
        std::lock_guard g(m_lineas);
        return std::any_of(lineas.begin(), lineas.end(), [&](auto& l) { return l.find(texto) != std::string::npos; });
    }
};

// A fault report written after the real start-up says whether the window was closed for a game,
// as the session reactions left it.
TEST_F(PrepararAplicacion, un_informe_de_fallo_dice_si_la_ventana_se_cerro_para_jugar) {
    ASSERT_TRUE(preparar());
    for (bool por_juego : {false, true}) {
        SCOPED_TRACE(por_juego ? "closed for a game" : "open");
        aplicacion().sesiones().potato_por_juego = por_juego;
        informe_fallo::InfoFallo info;
        info.mensaje = por_juego ? "fallo jugando" : "fallo sin jugar";  // the same fault twice is reported once
        info.donde = por_juego ? "b" : "a";
        informe_fallo::crear_informe_fallo(info);
        auto cola = supabase::leer_fallos_pendientes(datos);
        ASSERT_FALSE(cola.empty());
        const std::string esperado = por_juego ? "al jugar: true" : "al jugar: false";
        EXPECT_NE(cola.back().detalle.find(esperado), std::string::npos) << cola.back().detalle;
    }
}

// A game starting closes the main window to free its memory; the window is made anew once the
// game has ended. That close is not the user's: whatever closing the window means to the user
// (the tray, or without one the end of the application), the application goes on with the game.
TEST_F(PrepararAplicacion, cerrar_la_ventana_para_jugar_no_acaba_la_aplicacion) {
    // Closing the window ends the application for this user.
    apoyo::escribir(datos / "general.json", R"({"bienvenida":true,"bandeja":false})");
    ASSERT_TRUE(preparar());
    app::adaptadores::VentanaDeLaAplicacion ventana(aplicacion());
    ASSERT_TRUE(ventana.existe_principal());
    ventana.cerrar_principal();
    while (shell->procesar_pendientes()) {
    }
    EXPECT_FALSE(shell->salida()) << "the application ended";
    EXPECT_FALSE(ventana.existe_principal());
    EXPECT_TRUE(ventana.crear_principal());
    EXPECT_TRUE(shell->ventana("main"));
}

TEST_F(PrepararAplicacion, arranque_normal_muestra_la_ventana_y_pone_la_bandeja) {
    apoyo::escribir(datos / "horas.json", R"({"10":{"segundos":60,"ultima_vez":1,"sesiones":1}})");
    ASSERT_TRUE(preparar());

    auto v = shell->ventana("main");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->visible);
    EXPECT_FALSE(v->config.decorada);
    EXPECT_TRUE(app::preparar::hora_de_apertura(aplicacion().apertura()));

    ASSERT_TRUE(icono->creado);
    EXPECT_EQ(icono->creado->id, "kestrun");
    EXPECT_EQ(icono->creado->tooltip, "Vornelle Kestrun");
    // Open, the TV entry, the separator and quit.
    ASSERT_EQ(icono->creado->menu.size(), 4u);
    EXPECT_EQ(icono->creado->menu[1], (app::bandeja::Entrada{"tv", idioma::traducir("Jugar en la TV")}));

    // Play time is loaded into the application's state.
    {
        auto g = aplicacion().horas().mapa.bloquear();
        ASSERT_TRUE(g->count("10"));
        EXPECT_EQ(g->at("10").segundos, 60u);
    }

    for (const char* n : {"fallos", "ajustes_remotos", "uso", "bateria-bandeja"}) EXPECT_TRUE(en_marcha(n)) << n;
    EXPECT_FALSE(en_marcha("memoria_escondida"));
}

// The saved library reaches the library's map from the start, before the window's page asks for
// its first cards.
TEST_F(PrepararAplicacion, la_biblioteca_guardada_se_lee_al_arrancar_sin_que_la_pagina_la_pida) {
    std::vector<biblioteca::Juego> guardados(2);
    guardados[0].id = "steam:400";
    guardados[0].nombre = "Portal";
    guardados[1].id = "steam:620";
    guardados[1].nombre = "Portal 2";
    ASSERT_TRUE(biblioteca::guardar_biblioteca(datos, guardados));
    ASSERT_TRUE(preparar());
    EXPECT_TRUE(apoyo::esperar_hasta([&] { return aplicacion().biblioteca().mapa().bloquear()->size() == 2u; }));
    auto g = aplicacion().biblioteca().mapa().bloquear();
    ASSERT_TRUE(g->count("steam:620"));
    EXPECT_EQ(g->at("steam:620").nombre, "Portal 2");
}

TEST_F(PrepararAplicacion, salir_del_menu_termina_con_cero) {
    ASSERT_TRUE(preparar());
    icono->creado->al_elegir("salir");
    EXPECT_EQ(shell->ejecutar(), 0);
}

TEST_F(PrepararAplicacion, minimizado_se_queda_escondida_y_reposa_a_los_8_segundos) {
    ASSERT_TRUE(preparar({"--minimizado"}));
    EXPECT_FALSE(shell->ventana("main")->visible);
    ASSERT_TRUE(en_marcha("memoria_escondida"));
    // Other threads of the start wait on the fake clock too, so the rest's own wait may begin
    // only after the clock has moved: never before 8 s, and then in small steps until it comes.
    maquina.reloj().avanzar(7900ms);
    shell->procesar_pendientes();
    EXPECT_FALSE(aplicacion().marcas_ventana().reposo.load()) << "not before 8 s";
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        maquina.reloj().avanzar(100ms);
        shell->procesar_pendientes();
        return aplicacion().marcas_ventana().reposo.load();
    }));
}

TEST_F(PrepararAplicacion, minimizado_tras_una_actualizacion_se_muestra_y_quita_la_marca) {
    apoyo::escribir(datos / "actualizando", "");
    ASSERT_TRUE(preparar({"--minimizado"}));
    EXPECT_TRUE(shell->ventana("main")->visible);
    EXPECT_FALSE(fs::exists(datos / "actualizando"));
    EXPECT_FALSE(en_marcha("memoria_escondida"));
}

TEST_F(PrepararAplicacion, la_marca_de_reinicio_solo_se_lee_con_reinicio) {
    apoyo::escribir(datos / "reinicio.json", R"({"inicios":{},"volver_normal":false,"escrito":1})");
    auto potato = std::make_shared<PotatoAlIniciarFalso>();
    aplicacion().vecindario().pasos.potato = potato;
    ASSERT_TRUE(preparar());
    EXPECT_TRUE(fs::exists(datos / "reinicio.json")) << "not read without --reinicio";
    a.reset();

    apoyo::AplicacionPrueba otra;
    ASSERT_TRUE(otra.aplicacion);
    otra->vecindario().pasos.potato = potato;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*otra, {"kestrun", "--reinicio"}));
    EXPECT_FALSE(fs::exists(datos / "reinicio.json"));
    EXPECT_FALSE(potato->reinicio) << "written in 1970: stale";
}

TEST_F(PrepararAplicacion, sin_bandeja_el_arranque_falla) {
    icono->fallar = true;
    auto r = preparar();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.mensaje(), "sin bandeja");
}

TEST_F(PrepararAplicacion, al_iniciar_en_potato_no_hay_ventana_web) {
    apoyo::escribir(datos / "general.json", R"({"potato_al_iniciar":true})");
    ASSERT_TRUE(preparar());
    EXPECT_FALSE(shell->ventana("main"));
    EXPECT_TRUE(aplicacion().potato().activo());
    EXPECT_TRUE(aplicacion().potato().estado().quieto.load()) << "background work holds back";
    EXPECT_TRUE(en_marcha("bateria-bandeja")) << "plain potato mode keeps every extra";
    a.reset();

    auto potato = std::make_shared<PotatoAlIniciarFalso>();
    apoyo::AplicacionPrueba otra;
    ASSERT_TRUE(otra.aplicacion);
    otra->vecindario().pasos.potato = potato;
    ASSERT_TRUE(apoyo::preparar_aplicacion(*otra, {"kestrun", "--potato-plus"}));
    EXPECT_EQ(potato->modo, app::hilos::ModoInicio::potato_plus);
    EXPECT_FALSE(otra.shell->ventana("main")) << "no window in potato mode";
    EXPECT_FALSE(en_marcha(*otra, "bateria-bandeja")) << "POTATO MODE+ runs only the chosen extras";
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
    // The data folder is resolved when the application is built: this one starts without any.
    a.reset();
    plataforma::fijar_entorno(std::make_shared<EntornoSinCarpeta>());
    a.emplace();
    ASSERT_TRUE(a->aplicacion);
    shell = a->shell.get();
    ASSERT_FALSE(nucleo::carpeta_datos());
    auto r = preparar();
    plataforma::fijar_entorno(nullptr);
    EXPECT_FALSE(r);
    EXPECT_FALSE(shell->ventana("main"));
    EXPECT_FALSE(en_marcha("fallos"));
}

}  // namespace

namespace {

TEST_F(PrepararAplicacion, cerrar_con_bandeja_esconde_y_reposa_sin_ella_termina) {
    ASSERT_TRUE(preparar());
    ASSERT_TRUE(shell->ventana("main")->visible);
    EXPECT_TRUE(app::ventana::al_evento_ventana(aplicacion(), app::EventoVentana::cierre_pedido)) << "close cancelled";
    EXPECT_FALSE(shell->ventana("main")->visible);
    EXPECT_TRUE(aplicacion().marcas_ventana().reposo.load());
    auto contador = aplicacion().marcas_ventana().contador_reposo.load();
    EXPECT_TRUE(app::ventana::al_evento_ventana(aplicacion(), app::EventoVentana::cierre_pedido));
    EXPECT_EQ(aplicacion().marcas_ventana().contador_reposo.load(), contador) << "a second rest does nothing";

    // "Abrir Vornelle Kestrun" brings it back awake.
    icono->creado->al_elegir("abrir");
    EXPECT_TRUE(shell->ventana("main")->visible);
    EXPECT_FALSE(aplicacion().marcas_ventana().reposo.load());

    ASSERT_TRUE(configuracion::cambiar_general(aplicacion().configuracion(), [](configuracion::Ajustes& a) { a.bandeja = false; }));
    app::ventana::al_evento_ventana(aplicacion(), app::EventoVentana::cierre_pedido);
    EXPECT_EQ(shell->ejecutar(), 0) << "the application ends";
}

}  // namespace
