#pragma once
// The task runtime: a worker pool for asynchronous commands, a blocking pool for file, archive,
// SQLite and HTTP work, and named long-lived threads. Every body runs inside one wrapper that
// catches a fault, records it for the fault report and lets the application go on.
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

// Joins both pools; called once at exit.
void detener_tareas();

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

// A named long-lived thread with a stop token, joined (after a stop request) on destruction.
class Hilo {
public:
    Hilo() = default;
    Hilo(std::string nombre, std::function<void(std::stop_token)> cuerpo);
    Hilo(Hilo&&) noexcept = default;
    Hilo& operator=(Hilo&&) noexcept = default;
    ~Hilo();

    void parar();        // requests a stop and joins
    bool en_marcha() const;
    const std::string& nombre() const { return nombre_; }

private:
    std::string nombre_;
    std::shared_ptr<std::atomic<bool>> vivo_;  // false once the body has returned
    std::jthread hilo_;
};

}  // namespace nucleo
