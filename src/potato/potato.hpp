#pragma once
// POTATO MODE in the main process: starting, feeding and ending the interface process, carrying
// out its orders, restarting into a chosen mode, ending a temporary session, forwarding a lab
// run's progress, and whether an extra may run. The threads that enter and leave the mode around
// games and restarts are here too.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/horas.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "potato/capacidades.hpp"
#include "potato/estado.hpp"
#include "potato/reinicio.hpp"
#include "potato_ui/canal.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
struct Vecinos;
}  // namespace biblioteca
namespace sesiones {
struct Estado;
class Graficos;
}  // namespace sesiones
namespace configuracion {
struct Estado;
}

namespace potato {

// The store's display name and colour in the interface's list.
struct Tienda {
    std::string nombre;
    std::string color;
};
// Exact, case-sensitive key; a key outside the table is its own name in grey ("#8a93b2"). Only
// "sinlauncher" is translated, each time.
Tienda color_tienda(std::string_view clave);

// The installed games of `juegos`, in their order, as the interface lists them; the later of the
// library's and the play-time record's last play.
std::vector<potato_ui::JuegoPotato> juegos_potato(const std::vector<biblioteca::Juego>& juegos,
                                                  const horas::Mapa& horas);

// A progress fraction as the interface gets it: clamped to 0..1 (not a number: 0) in steps of 2 %.
std::int32_t porcentaje(float avance);

// The restart modes and the first argument each gives the new process.
inline constexpr const char* kArgumentosModo[] = {"--normal", "--potato", "--potato-plus"};

// What potato mode works with, handed over once by the application before anything can call it.
struct Vecinos {
    std::shared_ptr<Shell> shell;
    std::shared_ptr<Hilos> hilos;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<horas::Horas> horas;
    // Launching and scanning: the library's own neighbours, which the library's commands keep. Held
    // weakly, since they hold potato mode's answer of whether games are watched.
    std::weak_ptr<const biblioteca::Vecinos> juegos;
    std::shared_ptr<sesiones::Estado> sesiones;
    std::shared_ptr<sesiones::Graficos> graficos;
    std::shared_ptr<configuracion::Estado> configuracion;
    // The benchmark area's flags: asks the running benchmark to stop; a benchmark or stress test
    // runs. Held weakly: that area keeps the settings' neighbours, potato mode's restart among them.
    std::weak_ptr<std::atomic<bool>> bench_parar;
    std::weak_ptr<const std::atomic<bool>> prueba_en_curso;
    std::shared_ptr<const std::atomic<std::uint64_t>> copias_pendientes;  // save copies after a game
};

class Modo : public std::enable_shared_from_this<Modo> {
public:
    explicit Modo(std::shared_ptr<Estado> estado);
    // Every neighbour is required (std::logic_error otherwise).
    void conectar(Vecinos v);

    Estado& estado() { return *e_; }
    bool activo() const { return e_->activo.load(); }

    // ---- the interface process ----
    // Starts it unless one runs; its first messages follow from its order reader's thread.
    void abrir_interfaz();
    // One message as a line on the interface's input; dropped when none runs or it has gone.
    void enviar(const Json& mensaje);
    void enviar_juegos(const std::vector<biblioteca::Juego>& juegos);
    void avisar_jugando(const std::vector<std::string>& ids);
    void avisar_version(const std::string& version);
    // A lab run's progress step, sent only when the phase or its 2 % step changes.
    void avisar_bench(const std::string& fase, float avance);

    // ---- what the orders and the other areas end in ----
    nucleo::Resultado<void> lanzar_juego(const biblioteca::Juego& juego);
    // 0 normal, 1 potato mode, 2 POTATO MODE+. Does not come back when the restart starts.
    void volver_normal(int modo);
    void cerrar_temporal();
    bool extra_activo(std::string_view extra);

    // ---- start-up and the session watcher ----
    void iniciar(bool plus, std::vector<std::string> extras);
    void aplicar_reinicio(const Reinicio& r);
    bool hay_plus_hasta_cerrar();
    bool hace_falta_vigilar();
    // Window "main" could not be made: a lasting potato mode instead.
    void volver_a_potato();
    // The watcher closed the main window for a game: a temporary session, its interface shown only
    // when the tray asks; `visible`: the window was on screen.
    void entrar_temporal(bool visible);
    // After the POTATO MODE+ game: the way back to the kept mode, when there is one.
    void iniciar_vuelta_de_plus();
    void anotar_vuelta(const char* texto) { v_->shell->anotar_vuelta(texto); }

    // ---- a lab run with the main window closed ----
    bool puede_tomar_pantalla();
    void tomar_pantalla();
    void devolver_pantalla();

    // ---- threads of the start ----
    bool arrancar_biblioteca();
    bool arrancar_revisar_plus();
    bool arrancar_revisar_temporal();

    // The application ends: the interface is asked to leave (then killed) and reaped.
    void cerrar();

private:
    void leer_ordenes(nucleo::Descriptor salida, std::uint32_t generacion, std::stop_token parada);
    void primeros_mensajes(std::uint32_t generacion);
    void atender(const potato_ui::Orden& o);
    void interfaz_cerrada(std::uint32_t generacion, std::stop_token parada);
    void terminar_interfaz(bool por_principal);
    bool libre();
    void cancelar_bench();
    bool hay_juego();
    void hilo_biblioteca();
    void hilo_volver_de_plus(std::stop_token parada);
    std::string plus_hasta_cerrar();

    std::shared_ptr<Estado> e_;
    std::shared_ptr<const Vecinos> v_;
};

}  // namespace potato
