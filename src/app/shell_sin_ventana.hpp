#pragma once
// A shell without a window system, for tests: windows are records of their state, scripts and
// events are kept per view, the event loop is a queue the test drives.
//
// Positions are physical pixels, sizes are kept logical and answered in physical pixels at the
// shell's scale factor, as a window system with one scale for every monitor would. A change of
// size or of the minimised state reaches the window's listener through the queue, as the window
// system's report would.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "app/shell.hpp"

namespace app {

class ShellSinVentana final : public Shell {
public:
    struct Ventana {
        ConfigVentana config;
        bool visible = false;
        bool minimizada = false;
        bool maximizada = false;
        bool enfocada = false;
        bool pantalla_completa = false;
        bool sala_3d = false;                                  // GPU compositing and pointer lock
        int x = 0;                                             // physical
        int y = 0;
        std::optional<int> esquinas;                           // corner diameter; nothing: square
        int nivel_vista = 0;                                   // the web view's memory level
        bool vista_visible = true;                             // the web view inside the window
        std::string guion_inicial;                             // what the view runs before its page
        std::vector<std::string> guiones;                      // evaluated, in order
        std::vector<std::pair<std::string, Json>> eventos;     // delivered, in order
    };

    struct Vista {
        std::string ventana;                                   // the window it is in
        ConfigVista config;                                    // position and size as last set
        bool visible = true;
        bool enfocada = false;
        bool silenciada = false;
        int datos_borrados = 0;                                // "clear_data" calls
        std::string url;                                       // the page it shows now
        std::vector<std::string> navegaciones;                 // "navigate" calls that went, in order
        std::string guion_inicial;
        std::vector<std::pair<std::string, Json>> eventos;
    };

    // `instancia`: the key that makes two shells the same application (the data folder).
    explicit ShellSinVentana(std::string instancia = "prueba");
    ~ShellSinVentana() override;

    void vincular(Aplicacion* aplicacion) override { aplicacion_ = aplicacion; }
    bool motor_web_presente() override { return motor_presente; }
    bool preguntar(const std::string& titulo, const std::string& texto) override;
    void abrir_direccion(const std::string& url) override;
    nucleo::Resultado<std::optional<std::string>> elegir_archivo(const DialogoArchivo& d) override;
    bool reclamar_instancia(std::function<void()> al_repetir) override;
    nucleo::Resultado<void> crear_ventana(const ConfigVentana& c) override;
    bool existe_ventana(std::string_view etiqueta) override;
    std::vector<std::string> ventanas() override;
    nucleo::Resultado<Json> operar_ventana(std::string_view etiqueta, std::string_view operacion,
                                           const Json& argumentos) override;
    std::optional<EstadoVentana> estado_ventana(std::string_view etiqueta) override;
    void evaluar(std::string_view etiqueta, const std::string& script) override;
    void entregar_evento(std::string_view etiqueta, const std::string& nombre, const Json& carga) override;
    void en_hilo_principal(std::function<void()> f) override;
    int ejecutar() override;
    void salir(int codigo) override;
    void registrar_esquema(const std::string& nombre,
                           std::function<void(esquemas::Peticion, esquemas::Responder)> manejador) override;
    void escuchar_ventana(std::string_view etiqueta, OyenteVentana oyente) override;
    nucleo::Resultado<void> crear_vista(std::string_view ventana, const ConfigVista& c) override;
    std::vector<std::string> vistas() override;
    nucleo::Resultado<void> operar_vista(std::string_view etiqueta, std::string_view operacion,
                                         const Json& argumentos) override;
    void borrar_datos_origen(std::string_view etiqueta, const std::string& origen, AlBorrar fin) override;

    // ---- for the tests ----
    double escala = 1.0;        // physical pixels per logical pixel
    bool motor_presente = true;
    bool respuesta_pregunta = false;
    std::vector<std::pair<std::string, std::string>> preguntas;  // title, text
    std::vector<std::string> direcciones;
    // File dialogs shown, in order, and what the next ones answer (cancelled when none is left).
    std::vector<DialogoArchivo> dialogos;
    std::deque<nucleo::Resultado<std::optional<std::string>>> respuestas_dialogo;
    bool fallar_creacion = false;
    // Origins cleared (view or window, origin), in order; a clearing that never answers, or that
    // fails with this text.
    std::vector<std::pair<std::string, std::string>> origenes_borrados;
    bool borrado_sin_respuesta = false;
    std::optional<std::string> fallo_borrado;

    // A window's record (a copy); nothing when it does not exist.
    std::optional<Ventana> ventana(std::string_view etiqueta);
    // Runs what is queued for the main thread; true when something ran.
    bool procesar_pendientes();
    // The exit code once salir was called.
    std::optional<int> salida();
    // What the window system reports to a window's listener. A close request the listener does
    // not keep closes the window; for "main" that ends the loop with 0, as the real shell does.
    // Answers the listener's answer (false without one); nothing when the window does not exist.
    std::optional<bool> avisar_ventana(std::string_view etiqueta, EventoVentana evento);
    // A request of a registered scheme as view `webview` would send it; waits (bounded) for the
    // answer, running the main-thread queue meanwhile. Nothing for an unknown scheme or no answer.
    std::optional<esquemas::RespuestaEsquema> pedir(const std::string& esquema, esquemas::Peticion p,
                                             std::chrono::milliseconds limite = std::chrono::seconds(120));
    std::vector<std::string> esquemas_registrados();
    std::optional<Vista> vista(std::string_view etiqueta);
    // A page of a view asks to go to `url`, as a link or a script would: answers whether the view
    // went there. `ventana_nueva`: the page asked for a new window (none is ever opened).
    bool navegar_vista(std::string_view etiqueta, const std::string& url, bool ventana_nueva = false);
    // Posts a page message as view `webview` would and returns at once, as a page does: the
    // answer goes to `contestar` whenever it comes, so a command that waits on a later one (a
    // link waiting for its cancellation) does not hold the next. False when the view cannot post.
    bool publicar(Aplicacion& app, const std::string& webview, const std::string& mensaje, puente::Contestar contestar,
                  const std::string& manejador = "kestrun");
    // Posts a page message as view `webview` would and waits (bounded, generously: a loaded
    // machine slows an answer without losing it) for its answer, running the main-thread queue
    // meanwhile. `manejador` is "kestrun" or "kestrun_ventana".
    std::optional<puente::Respuesta> llamar(Aplicacion& app, const std::string& webview, const std::string& mensaje,
                                    const std::string& manejador = "kestrun",
                                    std::chrono::milliseconds limite = std::chrono::seconds(120));

private:
    std::mutex m_;
    puente::CarpetasDialogo carpetas_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> cola_;
    std::optional<int> salida_;
    std::map<std::string, Ventana, std::less<>> ventanas_;
    std::map<std::string, OyenteVentana, std::less<>> oyentes_;
    std::map<std::string, Vista, std::less<>> vistas_;
    std::map<std::string, std::function<void(esquemas::Peticion, esquemas::Responder)>> esquemas_;
    std::vector<std::string> orden_esquemas_;
    std::string instancia_;
    std::function<void()> al_repetir_;
    bool reclamada_ = false;
    Aplicacion* aplicacion_ = nullptr;

    // Runs the main-thread queue until `listo` holds or the time is up.
    bool esperar_con_cola(std::chrono::steady_clock::time_point fin, const std::function<bool()>& listo);
    // A close the listener did not keep.
    void cerrar(std::string_view etiqueta);
    void destruir(std::string_view etiqueta);
    // Queues the listener's report of a resize or a (un)minimise.
    void avisar_cambio(const std::string& etiqueta);
};

}  // namespace app
