#pragma once
// The application object as the program builds it (app::construir_aplicacion), on the headless
// shell, with a tray that records what it is given. Tests of start-up, windows and commands use
// it so they exercise exactly the wiring the program uses.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/aplicacion.hpp"
#include "app/bandeja.hpp"
#include "app/shell_sin_ventana.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"

namespace apoyo {

// The tray as the shell's facility records it.
class IconoGrabado final : public app::bandeja::Icono {
public:
    std::optional<Config> creado;
    std::vector<std::string> tooltips;
    int menus = 0;  // menus given after the icon was made
    bool fallar = false;
    nucleo::Resultado<void> crear(Config c) override;
    bool poner_menu(std::string_view, const std::vector<app::bandeja::Entrada>& m) override;
    bool poner_tooltip(std::string_view, const std::string& t) override;
    bool poner_texto(std::string_view, std::string_view, const std::string&) override;
};

class AplicacionPrueba {
public:
    struct Config {
        bool bandeja = true;           // the shell has a tray
        bool servidor_clips = false;   // the loopback clip server (off unless a test needs it)
        bool tienda_ms = false;
        std::string instancia = "prueba";
        // The updater's background checks: off unless a test is about them, so the fake clock's
        // waiters are only the ones a test counts on.
        bool buscar_actualizaciones = false;
        std::chrono::milliseconds espera_hilo_principal{2000};
        // A fixture PC for the requirements commands.
        std::shared_ptr<requisitos::Equipo> equipo;
        std::shared_ptr<comunidad::Comparacion> comparacion;
    };
    AplicacionPrueba();
    explicit AplicacionPrueba(Config c);
    ~AplicacionPrueba();  // the shutdown order, then the shell

    std::shared_ptr<app::ShellSinVentana> shell;
    std::shared_ptr<IconoGrabado> icono;
    // The application's running state, set on the test's thread while this object lives (so the
    // test's own waits, subscriptions and file reads are this application's); its data folder is
    // the environment's when the object is built.
    std::shared_ptr<nucleo::Contexto> estado_nucleo;
    std::optional<nucleo::Ambito> ambito;
    std::unique_ptr<app::Aplicacion> aplicacion;

    app::Aplicacion& operator*() { return *aplicacion; }
    app::Aplicacion* operator->() { return aplicacion.get(); }

    // A page call from view `webview` through the bridge, answered within a bound (the test
    // fails when no answer comes).
    puente::Respuesta llamar(const std::string& comando, Json argumentos = Json::object(),
                             const std::string& webview = "main");
    // The error sentence of a call that must be rejected.
    std::string error(const std::string& comando, Json argumentos = Json::object());
    // A call handed straight to the application's own dispatcher, as the bridge hands it, from
    // the main window; answered within a bound (a measuring run on a loaded machine wants more).
    puente::Respuesta despachar(const std::string& comando, Json argumentos = Json::object(),
                                std::chrono::milliseconds limite = std::chrono::seconds(120));
};

// The set-up routine as the program runs it: on the interface thread, which the test's own thread
// stands in for while it runs (work it hands to the main loop runs in place, and a network call
// there is refused as it would be in the program).
nucleo::Resultado<void> preparar_aplicacion(app::Aplicacion& app, const std::vector<std::string>& args);

}  // namespace apoyo
