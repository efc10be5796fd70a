#pragma once
// A shell without a window system, for tests: windows are records of their state, scripts and
// events are kept per view, the event loop is a queue the test drives.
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
        int x = 0;
        int y = 0;
        std::vector<std::string> guiones;                      // evaluated, in order
        std::vector<std::pair<std::string, Json>> eventos;     // delivered, in order
    };

    // `instancia`: the key that makes two shells the same application (the data folder).
    explicit ShellSinVentana(std::string instancia = "prueba");
    ~ShellSinVentana() override;

    void vincular(Aplicacion* aplicacion) override { aplicacion_ = aplicacion; }
    bool motor_web_presente() override { return motor_presente; }
    bool preguntar(const std::string& titulo, const std::string& texto) override;
    void abrir_direccion(const std::string& url) override;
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

    // ---- for the tests ----
    bool motor_presente = true;
    bool respuesta_pregunta = false;
    std::vector<std::pair<std::string, std::string>> preguntas;  // title, text
    std::vector<std::string> direcciones;
    bool fallar_creacion = false;

    // A window's record (a copy); nothing when it does not exist.
    std::optional<Ventana> ventana(std::string_view etiqueta);
    // Runs what is queued for the main thread; true when something ran.
    bool procesar_pendientes();
    // Posts a page message as view `webview` would and waits (bounded) for its answer, running
    // the main-thread queue meanwhile. `manejador` is "kestrun" or "kestrun_ventana".
    std::optional<Respuesta> llamar(Aplicacion& app, const std::string& webview, const std::string& mensaje,
                                    const std::string& manejador = "kestrun",
                                    std::chrono::milliseconds limite = std::chrono::seconds(10));

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> cola_;
    std::optional<int> salida_;
    std::map<std::string, Ventana, std::less<>> ventanas_;
    std::string instancia_;
    std::function<void()> al_repetir_;
    bool reclamada_ = false;
    Aplicacion* aplicacion_ = nullptr;
};

}  // namespace app
