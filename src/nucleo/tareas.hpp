#pragma once
// The task runtime: a worker pool for asynchronous commands, a blocking pool for file, archive,
// SQLite and HTTP work, and named long-lived threads. Every body runs inside one wrapper that
// catches a fault, records it for the fault report and lets the application go on.
//
// The runtime belongs to a context (nucleo/contexto.hpp): these functions act on the calling
// thread's, its tasks run with that context set, and a Hilo runs with the context of the thread
// that started it. The context stops its runtime when it ends.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace nucleo {

// Runs on the worker pool / the blocking pool. Never throws; a fault in `tarea` is recorded.
void lanzar(std::string nombre, std::function<void()> tarea);
void lanzar_bloqueante(std::string nombre, std::function<void()> tarea);

// Waits (bounded) until both pools are idle; tests use it. False when the time ran out.
bool esperar_tareas(std::chrono::milliseconds limite);

// Stops the runtime before what the tasks use goes away. From this call on, work launched from
// outside the pools is refused: it never runs, and its function object is destroyed on the
// launching thread (so a task's "dropped" path, a destructor that answers, runs at once). Work
// already accepted runs to its end, and so does work a running task launches meanwhile (a
// follow-up save is not lost). Then both pools are joined. True when everything ended within
// `limite`. False when the time ran out: the tasks still running are named in a diagnostic line
// and their pools are left behind so the caller is not held (what those pools still had queued
// is dropped unrun, taking its "dropped" path; their threads are joined by a later stop or
// reanudar_tareas once they have ended); also false, doing nothing, when called from a task.
// Idempotent: a second call finds nothing to wait for. Launching stays refused until
// reanudar_tareas.
bool detener_tareas(std::chrono::milliseconds limite = std::chrono::seconds{10});

// Accepts work again after detener_tareas (fresh pools start on the next launch). Harmless when
// the runtime is running. An application never calls it: its runtime ends with its context.
void reanudar_tareas();

// A fault caught in a thread or task.
struct FalloHilo {
    std::string hilo;     // name of the thread or task
    std::string mensaje;  // what() of the exception, or "excepción desconocida"
    std::string donde;    // the innermost frames where it was thrown, "" when not known
    std::string traza;    // the stack where it was thrown, in plataforma::traza_actual's form; "" when not known
};

// The fault hook: called on the faulting thread, after the fault, never while the wrapper
// holds a lock. One hook at a time; returns the previous one.
using ManejadorFallo = std::function<void(const FalloHilo&)>;
ManejadorFallo fijar_manejador_fallos(ManejadorFallo m);

// Faults recorded since start (the last 50), newest last.
std::vector<FalloHilo> fallos_registrados();

// Runs `cuerpo` inside the wrapper: catches, records and reports any fault. Returns false
// when the body failed.
bool ejecutar_protegido(const std::string& nombre, const std::function<void()>& cuerpo);

// The name of the calling thread, as given to Hilo or to the pool ("" when unnamed).
const std::string& nombre_hilo_actual();

// The interface thread runs the window system's loop: whatever blocks it freezes every window,
// so network calls refuse to run there. The shell marks its loop thread while the loop runs.
// The mark belongs to the calling thread only and ends with it.
void marcar_hilo_interfaz();
void desmarcar_hilo_interfaz();
bool en_hilo_interfaz();

// Marks the calling thread for a scope and then puts back what it was.
class MarcaHiloInterfaz {
public:
    MarcaHiloInterfaz();
    ~MarcaHiloInterfaz();
    MarcaHiloInterfaz(const MarcaHiloInterfaz&) = delete;
    MarcaHiloInterfaz& operator=(const MarcaHiloInterfaz&) = delete;

private:
    bool anterior_;
};

// A named long-lived thread with a stop token, joined (after a stop request) on destruction.
class Hilo {
public:
    Hilo() = default;
    Hilo(std::string nombre, std::function<void(std::stop_token)> cuerpo);
    // For a thread owned by a piece of the calling context, which stops and joins it when the
    // context ends: it works for that context without keeping it alive.
    static Hilo de_pieza(std::string nombre, std::function<void(std::stop_token)> cuerpo);
    Hilo(Hilo&&) noexcept = default;
    Hilo& operator=(Hilo&&) noexcept = default;
    ~Hilo();

    void parar();        // requests a stop and joins
    bool en_marcha() const;
    const std::string& nombre() const { return nombre_; }

private:
    Hilo(std::string nombre, std::function<void(std::stop_token)> cuerpo, bool retener);
    std::string nombre_;
    std::shared_ptr<std::atomic<bool>> vivo_;  // false once the body has returned
    std::jthread hilo_;
};

}  // namespace nucleo
