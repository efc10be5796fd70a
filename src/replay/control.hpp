#pragma once
// The recorder's control thread: the only place that decides what the screen capture follows
// (the game being played, the desktop in test mode, what a stream or a remote viewer needs),
// starts and stops it, and keeps a lost game's last moments for 45 s.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/ventana_activa.hpp"
#include "replay/ajustes.hpp"
#include "replay/estado.hpp"
#include "replay/grabacion.hpp"
#include "replay/video.hpp"
#include "replay/vigia.hpp"

namespace replay {

// A library game the recorder may capture: its display name and install folder.
struct JuegoGrabable {
    std::string nombre;
    std::string carpeta;
};

// The library as the recorder asks it, by the ids the running-game watcher reports.
class BibliotecaGrabador {
public:
    virtual ~BibliotecaGrabador() = default;
    // Nothing when the game is not in the library or has no folder.
    virtual std::optional<JuegoGrabable> juego(const std::string& id) = 0;
};

// Starts captures; the recorder's own is replay::arrancar_grabador.
class Capturas {
public:
    virtual ~Capturas() = default;
    virtual nucleo::Resultado<std::unique_ptr<CapturaEnMarcha>> arrancar(const ArranqueCaptura& a,
                                                                        std::shared_ptr<ObjetivoCaptura> objetivo) = 0;
};
std::shared_ptr<Capturas> capturas_del_grabador(Grabador& g);

// A game's install folder as its processes' paths are compared with it: forward slashes, lower
// case, one trailing slash.
std::string carpeta_comparable(std::string_view carpeta);

// The game whose processes run from `carpeta` (comparable form): its largest visible window's
// process and monitor, else its lowest process id on the primary monitor.
std::shared_ptr<ObjetivoCaptura> objetivo_juego(std::string carpeta);
// Of the desktop's windows, the one that shows the game: visible, owned by no other window, of
// one of `pids`, with a known size; the largest, the first of equal ones.
std::optional<plataforma::VentanaSuperior> ventana_del_juego(const std::vector<plataforma::VentanaSuperior>& ventanas,
                                                            const std::unordered_set<std::uint32_t>& pids);
// The monitor a window is on: the one it overlaps most; the primary when it overlaps none.
plataforma::Rectangulo monitor_de_ventana(const std::vector<plataforma::Monitor>& monitores,
                                          const plataforma::Rectangulo& ventana);
// For the TV: the program in front, wherever it is. The last other program's window stays the
// answer while the application's own window (or none) is in front; its monitor is the window's
// when `seguir`, else `fijo`.
std::shared_ptr<ObjetivoCaptura> objetivo_primer_plano(bool seguir, plataforma::Rectangulo fijo);
// Answers `primera` to the first question, then asks `objetivo`.
std::shared_ptr<ObjetivoCaptura> primero_guardado(std::shared_ptr<ObjetivoCaptura> objetivo, RespuestaObjetivo primera);

// The target the instant-replay buffer follows: the desktop ("") in test mode; with `activo`,
// the first running game the settings allow; else none.
std::optional<std::string> objetivo_buffer(const Ajustes& a, const std::vector<std::string>& juegos, bool probando);

// The body of "replayvyr-datos": 1.5 s after a capture started, copies the encoder and codec it
// really uses into the status (while that capture is still the one shown), and its final error.
void hilo_datos(Grabador& g, std::shared_ptr<CeldasVideo> celdas, std::string juego, std::optional<std::uint64_t> desde);

// The control thread's state and its steps; hilo_control drives it with orders and time-outs.
class Control {
public:
    Control(std::shared_ptr<BibliotecaGrabador> biblioteca, std::shared_ptr<Capturas> capturas, Grabador& g);
    ~Control();

    // False once the loop must end (`Salir`, answered).
    bool orden(OrdenGrabador o);
    // The wait ran out: a lapsed remote request is dropped; a capture in its grace period is
    // looked at again.
    void tiempo_agotado();
    // How long to wait for the next order.
    std::chrono::milliseconds espera() const;
    void reevaluar();

    // For tests: what is captured now ("" the desktop), and whether it waits out its grace.
    std::optional<std::string> objetivo_capturado() const;
    bool en_gracia() const;
    std::uint32_t segundos_capturados() const;
    // For tests: the running recording's file, if one runs.
    std::optional<std::filesystem::path> ruta_grabacion() const;

private:
    struct Activa {
        std::string objetivo;
        std::string nombre;
        std::unique_ptr<CapturaEnMarcha> captura;
        std::uint32_t segundos = 0;
        bool sin_buffer = false;
        bool perdida = false;
        nucleo::reloj::Mono::time_point plazo{};
    };
    void parar_captura_activa();
    void arrancar(const std::string& objetivo, const std::optional<std::string>& buffer);
    std::uint32_t segundos_de(const std::string& objetivo) const;
    void clip_ya();
    void grabar();
    void parar_grabacion();
    // The user's stop: a game still running is not recorded again on its own.
    void parar_por_el_usuario();
    void anotar_parado();
    void empezar_si_toca();
    void pausar();
    void marcar();

    std::shared_ptr<BibliotecaGrabador> biblioteca_;
    std::shared_ptr<Capturas> capturas_;
    Grabador& g_;
    Ajustes ajustes_;
    std::vector<std::string> juegos_;
    bool probando_ = false;
    bool reiniciar_ = false;
    std::optional<Activa> activa_;
    // The "replayvyr-datos" threads still running; the finished ones are let go at each start.
    std::vector<nucleo::Hilo> datos_;
    // The clip threads still writing.
    std::vector<nucleo::Hilo> clips_;
    // The target a recording was asked for ("" the desktop), and the recording once it runs.
    std::optional<std::string> objetivo_grabacion_;
    std::optional<GrabacionEnMarcha> grabacion_;
    // Games whose recording the user stopped: not recorded again on their own while they run.
    std::vector<std::string> parados_;
};

// The thread body ("replayvyr"): runs until `Salir` or until every sender is gone.
void hilo_control(Grabador& g, Receptor receptor, std::shared_ptr<BibliotecaGrabador> biblioteca, std::shared_ptr<Capturas> capturas);

}  // namespace replay
