// The start, the window "main" and its way back, end to end on the headless shell: the same
// window operations, listener and schemes the real shell gives, a fixture machine, fake monitors
// and a recording tray.
#include <gtest/gtest.h>

#include <algorithm>

#include "apoyo/aplicacion.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/respuestas.hpp"
#include "apoyo/temporal.hpp"
#include "app/aplicacion.hpp"
#include "app/bandeja.hpp"
#include "app/entrada.hpp"
#include "app/esquemas.hpp"
#include "app/hilos_fondo.hpp"
#include "app/preparar.hpp"
#include "app/recursos.hpp"
#include "app/shell_sin_ventana.hpp"
#include "app/ventana_principal.hpp"
#include "configuracion/configuracion.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/json.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::Monitor;
using plataforma::Rectangulo;
using plataforma::prueba::MonitoresFalsos;



Rectangulo rectangulo(app::ShellSinVentana& shell) {
    if (!shell.existe_ventana("main")) return {};
    auto p = *shell.operar_ventana("main", "outer_position", Json::object());
    auto t = *shell.operar_ventana("main", "outer_size", Json::object());
    return {p["x"].get<int>(), p["y"].get<int>(), t["width"].get<int>(), t["height"].get<int>()};
}

// The chats as the return from potato mode meets them: they keep the setting they were asked with.
class ChatsDeVuelta final : public app::ventana::ChatsAlVolver {
public:
    std::optional<bool> reconectado;
    void reconectar_chats(bool reconectar) override { reconectado = reconectar; }
};

// Potato mode, never on, that counts how often it is asked to come back.
class PotatoDeVuelta final : public app::ventana::Potato {
public:
    int vueltas = 0;
    bool activo() override { return false; }
    void abrir_interfaz(app::Aplicacion&) override {}
    void volver_a_potato(app::Aplicacion&) override { ++vueltas; }
};

bool dentro(const Rectangulo& r, const Rectangulo& zona) {
    return r.x >= zona.x && r.y >= zona.y && r.derecha() <= zona.derecha() && r.abajo() <= zona.abajo();
}

class VentanaSinPantalla : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<MonitoresFalsos> monitores = std::make_shared<MonitoresFalsos>();
    std::optional<apoyo::AplicacionPrueba> a;
    app::ShellSinVentana* shell = nullptr;
    fs::path datos;

    void SetUp() override {
        datos = *nucleo::carpeta_datos();
        fs::create_directories(datos);
        monitores->fijar({MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
        a.emplace();
        ASSERT_TRUE(a->aplicacion);
        shell = a->shell.get();
    }
    void TearDown() override {
        a.reset();
        plataforma::fijar_monitores(nullptr);
    }

    app::Aplicacion& aplicacion() { return **a; }
    nucleo::Resultado<void> preparar(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "kestrun");
        return apoyo::preparar_aplicacion(aplicacion(), args);
    }
    // Lets the threads waiting on the fake clock see `d` pass, then runs what they posted.
    void avanzar(std::chrono::milliseconds d, int esperando) {
        ASSERT_TRUE(apoyo::esperar_hasta([&] { return maquina.reloj().esperando() >= esperando; }));
        maquina.reloj().avanzar(d);
    }
    template <class F>
    bool en_el_bucle(F f) {
        return apoyo::esperar_hasta([&] {
            shell->procesar_pendientes();
            return f();
        });
    }
};

// ---- first run ------------------------------------------------------------------------------

TEST_F(VentanaSinPantalla, primera_vez_al_92_por_ciento_del_monitor_del_puntero_y_dentro_de_su_zona_util) {
    struct Caso {
        const char* nombre;
        std::vector<Monitor> lista;
        std::optional<plataforma::Punto> puntero;
        double escala;
        int elegido;
    };
    const Caso casos[] = {
        {"un monitor con barra", {MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)}, std::nullopt, 1.0, 0},
        {"el del puntero, a escala 1,5",
         {MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true), MonitoresFalsos::monitor(1920, 0, 2560, 1440, 1.5, 40)},
         plataforma::Punto{2500, 700}, 1.5, 1},
        // 92 % of the monitor does not fit above a tall dock: the fit 300 ms later brings it in.
        {"barra alta", {MonitoresFalsos::monitor(0, 0, 1600, 1000, 1.0, 200, true)}, std::nullopt, 1.0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case is a first run: the placement the case before saved at its shutdown goes.
        fs::remove(datos / ".window-state.json");
        apoyo::AplicacionPrueba::Config config;
        config.instancia = c.nombre;
        apoyo::AplicacionPrueba ap(config);
        ASSERT_TRUE(ap.aplicacion);
        app::ShellSinVentana& s = *ap.shell;
        s.escala = c.escala;
        monitores->fijar(c.lista);
        monitores->fijar_puntero(c.puntero);
        ASSERT_TRUE(apoyo::preparar_aplicacion(*ap, {"kestrun"}));

        const Monitor& m = c.lista[c.elegido];
        auto esperada = app::ventana::primera_colocacion(m);
        auto v = *s.ventana("main");
        EXPECT_TRUE(v.visible);
        EXPECT_EQ(v.x, esperada.x);
        EXPECT_EQ(v.y, esperada.y);
        EXPECT_EQ(v.config.ancho, esperada.ancho);
        EXPECT_EQ(v.config.alto, esperada.alto);
        EXPECT_EQ(v.esquinas, static_cast<int>(std::lround(28 * c.escala)));

        // The fit runs 300 ms after the window was placed (other threads share the fake clock).
        EXPECT_TRUE(apoyo::esperar_hasta([&] {
            maquina.reloj().avanzar(100ms);
            s.procesar_pendientes();
            return dentro(rectangulo(s), m.zona_util);
        })) << rectangulo(s).x << "," << rectangulo(s).y << " " << rectangulo(s).ancho << "x" << rectangulo(s).alto;
    }
}

TEST_F(VentanaSinPantalla, con_sitio_recordado_no_se_coloca_de_nuevo) {
    ASSERT_TRUE(preparar());
    (void)shell->operar_ventana("main", "set_position", Json{{"x", 100}, {"y", 50}});
    (void)shell->operar_ventana("main", "set_size", Json{{"width", 1200}, {"height", 700}});
    // Closed to the tray: the placement is remembered.
    ASSERT_EQ(shell->avisar_ventana("main", app::EventoVentana::cierre_pedido), true);
    aplicacion().hilos().parar_todos();

    apoyo::AplicacionPrueba::Config config;
    config.instancia = "otra";
    apoyo::AplicacionPrueba otra(config);
    ASSERT_TRUE(otra.aplicacion);
    ASSERT_TRUE(apoyo::preparar_aplicacion(*otra, {"kestrun"}));
    auto v = *otra.shell->ventana("main");
    EXPECT_EQ(v.x, 100);
    EXPECT_EQ(v.y, 50);
    EXPECT_EQ(v.config.ancho, 1200);
    EXPECT_EQ(v.config.alto, 700);
}

// ---- memory of the web view ---------------------------------------------------------------------

TEST_F(VentanaSinPantalla, memoria_soltar_baja_la_vista_y_la_devuelve_a_los_1500_ms) {
    ASSERT_TRUE(app::ventana::crear_ventana_principal(aplicacion()));
    app::ventana::mostrar_principal(aplicacion());

    auto soltar = [&] {
        auto r = a->llamar("memoria_soltar");
        EXPECT_TRUE(r.exito) << r.error;
        shell->procesar_pendientes();
    };
    soltar();
    EXPECT_EQ(shell->ventana("main")->nivel_vista, 1);
    EXPECT_TRUE(shell->ventana("main")->vista_visible) << "the view stays on screen";

    // A second call before the first restores: only the newer one gives the memory back.
    avanzar(1000ms, 1);
    soltar();
    avanzar(1000ms, 2);
    ASSERT_TRUE(apoyo::esperar_hasta([&] {
        auto v = aplicacion().hilos().en_marcha();
        return std::count(v.begin(), v.end(), "memoria_soltar") == 1;
    }));
    shell->procesar_pendientes();
    EXPECT_EQ(shell->ventana("main")->nivel_vista, 1) << "the older call's restore is dropped";
    avanzar(500ms, 1);
    ASSERT_TRUE(en_el_bucle([&] { return shell->ventana("main")->nivel_vista == 0; }));

    // A window resting in the tray is left alone.
    ASSERT_TRUE(app::ventana::reposar(*shell, aplicacion().marcas_ventana()));
    shell->procesar_pendientes();
    ASSERT_EQ(shell->ventana("main")->nivel_vista, 1);
    soltar();
    EXPECT_EQ(maquina.reloj().esperando(), 0) << "no restore scheduled";
}

// ---- back from potato mode ----------------------------------------------------------------------

TEST_F(VentanaSinPantalla, volver_interfaz_crea_la_ventana_la_encaja_la_muestra_y_reconecta_los_chats) {
    auto chats = std::make_shared<ChatsDeVuelta>();
    aplicacion().vecindario().chats = chats;
    // Potato mode ran without the window; the tray is there.
    ASSERT_TRUE(app::bandeja::crear_bandeja(aplicacion()));
    ASSERT_FALSE(shell->ventana("main"));

    aplicacion().marcas_ventana().mostrar_al_volver.store(true);
    app::ventana::marcar_vuelta(aplicacion().marcas_ventana(), nucleo::reloj::monotono());
    app::ventana::volver_interfaz(aplicacion());
    auto v = shell->ventana("main");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->visible);
    EXPECT_TRUE(v->enfocada);
    EXPECT_FALSE(v->minimizada);
    EXPECT_FALSE(app::ventana::marca_vuelta(aplicacion().marcas_ventana()));
    auto registro = apoyo::leer(datos / app::ventana::kArchivoVuelta);
    EXPECT_NE(registro.find("(+0.00 s) interfaz a la vista"), std::string::npos) << registro;

    // The listener is in place: closing now goes to the tray.
    EXPECT_EQ(shell->avisar_ventana("main", app::EventoVentana::cierre_pedido), true);
    EXPECT_FALSE(shell->ventana("main")->visible);
    EXPECT_FALSE(shell->salida());

    // Three seconds later the chats reconnect with the user's setting.
    ASSERT_TRUE(en_el_bucle([&] {
        maquina.reloj().avanzar(100ms);
        return chats->reconectado.has_value();
    }));
    EXPECT_EQ(*chats->reconectado, configuracion::leer_general(aplicacion().configuracion()).reconectar_chat);
}

TEST_F(VentanaSinPantalla, volver_interfaz_sin_mostrar_y_sin_poder_crear_la_ventana) {
    auto potato = std::make_shared<PotatoDeVuelta>();
    aplicacion().vecindario().potato = potato;

    // Not asked to show: the window is made ready, hidden.
    app::ventana::volver_interfaz(aplicacion());
    ASSERT_TRUE(shell->ventana("main"));
    EXPECT_FALSE(shell->ventana("main")->visible);
    EXPECT_EQ(potato->vueltas, 0);

    // The window cannot be created (twice): potato mode comes back and the log says why.
    apoyo::AplicacionPrueba otra({.instancia = "sin ventana"});
    ASSERT_TRUE(otra.aplicacion);
    otra->vecindario().potato = potato;
    otra.shell->fallar_creacion = true;
    otra->marcas_ventana().mostrar_al_volver.store(true);
    app::ventana::volver_interfaz(*otra);
    EXPECT_FALSE(otra.shell->ventana("main"));
    EXPECT_EQ(potato->vueltas, 1);
    auto registro = apoyo::leer(datos / app::ventana::kArchivoVuelta);
    EXPECT_NE(registro.find("no se ha podido crear la interfaz: se abre POTATO"), std::string::npos) << registro;
}

// ---- the whole desktop start ------------------------------------------------------------------

// The desktop start builds its own application on a shell of its own. Its threads wait on the
// fake clock; when the start returns, none may be left waiting.
TEST_F(VentanaSinPantalla, cerrar_a_la_bandeja_sigue_y_salir_termina_con_todos_los_hilos_parados) {
    a.reset();
    auto escritorio = std::make_shared<app::ShellSinVentana>("escritorio");
    auto icono = std::make_shared<apoyo::IconoGrabado>();
    std::optional<bool> cancelado;
    std::optional<bool> visible_tras_cerrar;
    std::optional<int> salida_tras_cerrar;
    bool hilos_en_marcha = false;
    std::vector<std::string> esquemas;
    std::string guion;
    escritorio->en_hilo_principal([&] {
        esquemas = escritorio->esquemas_registrados();
        guion = escritorio->ventana("main")->guion_inicial;
        hilos_en_marcha = apoyo::esperar_hasta([&] { return maquina.reloj().esperando() > 0; });
        cancelado = escritorio->avisar_ventana("main", app::EventoVentana::cierre_pedido);
        visible_tras_cerrar = escritorio->ventana("main")->visible;
        salida_tras_cerrar = escritorio->salida();
        ASSERT_TRUE(icono->creado);
        icono->creado->al_elegir("salir");
    });
    EXPECT_EQ(app::arrancar_escritorio(escritorio, {"kestrun"}, icono), 0);

    EXPECT_EQ(esquemas, (std::vector<std::string>{"steamcache", "imagenes", "clips"}));
    EXPECT_NE(guion.find("window.__KESTRUN__.clips = \"http://127.0.0.1:"), std::string::npos) << guion;
    EXPECT_TRUE(hilos_en_marcha);
    EXPECT_EQ(cancelado, true);
    EXPECT_EQ(visible_tras_cerrar, false);
    EXPECT_FALSE(salida_tras_cerrar) << "closed to the tray, the application goes on";
    EXPECT_EQ(maquina.reloj().esperando(), 0) << "every background thread joined";
    EXPECT_TRUE(fs::exists(datos / ".window-state.json"));
}

TEST_F(VentanaSinPantalla, sin_la_opcion_de_bandeja_cerrar_termina) {
    a.reset();
    auto escritorio = std::make_shared<app::ShellSinVentana>("escritorio");
    apoyo::escribir(datos / "general.json", R"({"bandeja":false})");
    escritorio->en_hilo_principal([&] { escritorio->avisar_ventana("main", app::EventoVentana::cierre_pedido); });
    EXPECT_EQ(app::arrancar_escritorio(escritorio, {"kestrun"}, std::make_shared<apoyo::IconoGrabado>()), 0);
    EXPECT_EQ(maquina.reloj().esperando(), 0) << "every background thread joined";
}

// ---- the schemes through the shell ------------------------------------------------------------

TEST_F(VentanaSinPantalla, el_esquema_clips_sirve_rangos_solo_a_la_ventana_principal) {
    for (const char* e : app::esquemas::kEsquemas) shell->registrar_esquema(e, aplicacion().esquemas().manejador(e));
    apoyo::CarpetaTemporal tmp;
    const std::string bytes = "0123456789abcdef";
    apoyo::escribir(tmp / "clip.webm", bytes);
    aplicacion().esquemas().fijar_proveedor_clips([archivo = tmp / "clip.webm"](app::esquemas::Peticion p,
                                                                       app::esquemas::Responder r) {
        r(app::esquemas::responder_archivo(p, archivo, "video/webm"));
    });
    auto pedir = [&](const char* vista, std::optional<std::string> rango) {
        app::esquemas::Peticion p;
        p.webview = vista;
        p.ruta = "/clip.webm";
        if (rango) p.cabeceras.emplace_back("range", *rango);
        auto r = shell->pedir("clips", p);
        EXPECT_TRUE(r) << "answered";
        return r.value_or(app::esquemas::RespuestaEsquema{});
    };
    auto r = pedir("main", "bytes=4-");
    EXPECT_EQ(r.estado, 206);
    EXPECT_EQ(apoyo::cuerpo(r), bytes.substr(4));
    EXPECT_EQ(r.cabecera("Content-Range"), "bytes 4-15/16");
    EXPECT_EQ(pedir("main", "bytes=16-").estado, 416);
    EXPECT_EQ(apoyo::cuerpo(pedir("main", std::nullopt)), bytes);
    EXPECT_EQ(pedir("chats-barra", "bytes=0-").estado, 404) << "clips are for the main window only";
    EXPECT_FALSE(shell->pedir("desconocido", {})) << "no such scheme";
}

// The thread that runs the shell's queue plays the window system's loop: the network refuses it.
TEST(ShellSinVentanaHilo, quien_corre_la_cola_es_el_hilo_de_la_interfaz) {
    app::ShellSinVentana shell;
    std::optional<bool> en_cola;
    shell.en_hilo_principal([&] { en_cola = nucleo::en_hilo_interfaz(); });
    EXPECT_TRUE(shell.procesar_pendientes());
    EXPECT_EQ(en_cola, true);
    EXPECT_FALSE(nucleo::en_hilo_interfaz()) << "the mark ends with the queue's run";

    std::optional<bool> en_bucle;
    std::string red;
    shell.en_hilo_principal([&] {
        en_bucle = nucleo::en_hilo_interfaz();
        nucleo::http::Peticion p;
        p.url = "http://127.0.0.1:9/";
        auto r = nucleo::http::enviar(p);
        red = r ? "respondió" : r.mensaje();
        shell.salir(0);
    });
    std::thread bucle([&] { EXPECT_EQ(shell.ejecutar(), 0); });
    bucle.join();
    EXPECT_EQ(en_bucle, true);
    EXPECT_EQ(red, "No se puede usar la red desde el hilo de la interfaz");
}

}  // namespace
