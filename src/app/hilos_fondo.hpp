#pragma once
// The long-lived activities started at set-up, in one table: which thread starts in which start
// mode, in which order, and when it first runs and repeats. Every thread started here belongs to
// the application's set, stopped and joined when the application ends.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace nucleo {
class Hilo;
}

namespace app::hilos {

using std::chrono::milliseconds;

// ---- the application's set ------------------------------------------------------------------

// Every long-lived thread of one application object: started here, stopped and joined together
// when the application ends. Owned by the application object; nothing here is process-wide.
class Conjunto {
public:
    Conjunto();
    ~Conjunto();  // stops and joins what is still running
    Conjunto(const Conjunto&) = delete;
    Conjunto& operator=(const Conjunto&) = delete;

    // Starts a named thread in the set. False when it could not be created.
    bool arrancar(std::string nombre, std::function<void(std::stop_token)> cuerpo);

    // Waits `primero`, runs `pasada`, then waits `luego` and runs it again, for ever; without
    // `luego` it runs once. Every wait ends early when the set is stopped.
    bool arrancar_periodico(std::string nombre, milliseconds primero, std::optional<milliseconds> luego,
                            std::function<void()> pasada);

    // A short check on the set's one beat: `pasada` runs first after `primero`, then again after
    // the time each pass answers, until a pass answers nothing. Checks due at the same moment run
    // in one wake of one thread, so a machine at rest is not woken once per check. A pass holds
    // back every other, so nothing slow (network, large files) belongs here; a fault in it ends
    // that check alone and is recorded under its name. False when the beat's thread could not be
    // created; the check is then dropped.
    using Pasada = std::function<std::optional<milliseconds>()>;
    bool arrancar_en_compas(std::string nombre, milliseconds primero, Pasada pasada);

    // Takes a thread an area started itself into the set.
    void adoptar(nucleo::Hilo hilo);

    // Names of the threads still running, in start order, then of the checks on the beat.
    std::vector<std::string> en_marcha();

    // Asks every thread to stop and joins them all; threads started meanwhile are stopped too.
    void parar_todos();
    // The application ends: stops and joins every thread, and any thread started afterwards is
    // stopped at once.
    void cerrar();

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// ---- the table --------------------------------------------------------------------------------

enum class ModoInicio : std::uint8_t { normal, potato, potato_plus };

// What decides which threads start.
struct Condiciones {
    ModoInicio modo = ModoInicio::normal;
    bool carpeta_datos = true;               // the data folder resolves
    std::vector<std::string> extras;         // the chosen POTATO MODE+ extras
    bool plus_hasta_cerrar = false;          // a POTATO MODE+ game is pending
    bool reinicio_plus = false;              // fresh restart marker asking to end POTATO MODE+ with a game
    bool reinicio_volver_normal = false;     // fresh restart marker ending a temporary potato mode
    bool tienda_sin_minimizado = false;      // store build started without "--minimizado"
    bool mostrada = true;                    // the application is shown at start
    bool abrir_chats = false;                // the chat settings open the chats at start
    bool vigilar = false;                    // the game-session watcher is needed
};

// One row: the set-up step that starts it, its name ("" for unnamed ones, told apart by `clave`)
// and its timing (`primero` before the first pass, `luego` between passes; no `luego`: once).
struct Fila {
    int paso = 0;
    std::string clave;   // the thread's name, or a key for an unnamed one
    bool nombrado = true;
    std::optional<milliseconds> primero;
    std::optional<milliseconds> luego;
};

// The rows that start under these conditions, in start order.
std::vector<Fila> hilos_a_arrancar(const Condiciones& c);

// Whether an extra counts as chosen in POTATO MODE+ ("horas" comes with "copias"); every extra
// counts outside POTATO MODE+.
bool extra_activo(const Condiciones& c, std::string_view nombre);

// ---- who runs each thread ------------------------------------------------------------------

// The body of a thread by key: it gets the row and starts the thread itself, so it may keep its
// own timing; it answers whether the thread was created. The application object fills the table
// before set-up; a key without a body is skipped (its area is not built yet).
using Arrancador = std::function<bool(const Fila&)>;
using Arrancadores = std::map<std::string, Arrancador, std::less<>>;

// Starts the rows of one set-up step; answers the keys that started.
std::vector<std::string> arrancar_paso(const Arrancadores& arrancadores, int paso, const std::vector<Fila>& filas);

}  // namespace app::hilos
