#include "nucleo/tareas.hpp"

#include <cxxabi.h>
#include <pthread.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <fmt/core.h>

#include "nucleo/diag.hpp"
#include "plataforma/pila.hpp"

namespace nucleo {

namespace {

constexpr std::size_t kFallosGuardados = 50;
constexpr unsigned kHilosBloqueantes = 16;

thread_local std::string nombre_actual;

// The kernel keeps 15 bytes of a thread's name; the cut must not split a UTF-8 character.
void nombrar_hilo_sistema(const std::string& nombre) {
    std::size_t n = std::min<std::size_t>(nombre.size(), 15);
    while (n > 0 && n < nombre.size() && (static_cast<unsigned char>(nombre[n]) & 0xC0) == 0x80) --n;
    std::string corto = nombre.substr(0, n);
    pthread_setname_np(pthread_self(), corto.c_str());
}

struct RegistroFallos {
    std::mutex m;
    std::deque<FalloHilo> fallos;
    ManejadorFallo manejador;
};

RegistroFallos& registro_fallos() {
    static RegistroFallos r;
    return r;
}

void registrar_fallo(FalloHilo f) {
    auto& r = registro_fallos();
    ManejadorFallo manejador;
    {
        std::lock_guard g(r.m);
        r.fallos.push_back(f);
        while (r.fallos.size() > kFallosGuardados) r.fallos.pop_front();
        manejador = r.manejador;
    }
    diag("tareas", "fallo en «{}»: {}", f.hilo, f.mensaje);
    if (!manejador) return;
    // A hook that fails must not turn one fault into an endless chain of them.
    try {
        manejador(f);
    } catch (const std::exception& e) {
        diag("tareas", "el manejador de fallos falló: {}", e.what());
    } catch (...) {
        diag("tareas", "el manejador de fallos falló");
    }
}

// Where the exception being handled was thrown; read inside the handler, while it is current.
void lugar_del_fallo(FalloHilo& f) {
    try {
        if (auto l = plataforma::lanzamiento_actual()) {
            f.donde = std::move(l->donde);
            f.traza = std::move(l->traza);
        }
    } catch (...) {
        // Without memory for the text the fault is still reported, without its place.
    }
}

// A fixed set of named threads running one io_context until it runs out of work.
class Pool {
public:
    Pool(const std::string& prefijo, unsigned hilos) : guardia_(asio::make_work_guard(io_)) {
        hilos_.reserve(hilos);
        for (unsigned i = 0; i < hilos; ++i) {
            hilos_.emplace_back([this, nombre = fmt::format("{}-{}", prefijo, i + 1)] {
                nombrar_hilo_sistema(nombre);
                nombre_actual = nombre;
                io_.run();
            });
        }
    }
    ~Pool() { cerrar(); }

    void publicar(std::function<void()> f) { asio::post(io_, std::move(f)); }

    bool es_propio() const {
        auto yo = std::this_thread::get_id();
        return std::any_of(hilos_.begin(), hilos_.end(), [&](const std::jthread& h) { return h.get_id() == yo; });
    }

    // Lets the queued tasks finish, then joins: a queued save must not be dropped at exit.
    void cerrar() {
        guardia_.reset();
        for (auto& h : hilos_)
            if (h.joinable()) h.join();
    }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guardia_;
    std::vector<std::jthread> hilos_;
};

struct Tareas {
    Tareas() { registro_fallos(); }  // built first so it outlives the pools at exit
    ~Tareas() { cerrar_todo(); }

    void cerrar_todo() {
        // A task may launch more work while the pools drain: that lands in fresh pools,
        // which the next round drains too.
        for (;;) {
            std::unique_ptr<Pool> a, b;
            {
                std::lock_guard g(m);
                a = std::move(trabajo);
                b = std::move(bloqueo);
            }
            if (!a && !b) return;
            if (a) a->cerrar();
            if (b) b->cerrar();
        }
    }

    std::mutex m;  // creation of the pools and posting to them
    std::unique_ptr<Pool> trabajo;
    std::unique_ptr<Pool> bloqueo;

    std::mutex m_pendientes;
    std::condition_variable cv_pendientes;
    std::size_t pendientes = 0;
};

Tareas& tareas() {
    static Tareas t;
    return t;
}

void terminar_pendiente(Tareas& t) {
    std::lock_guard g(t.m_pendientes);
    if (--t.pendientes == 0) t.cv_pendientes.notify_all();
}

void publicar(std::string nombre, std::function<void()> tarea, bool bloqueante) {
    auto& t = tareas();
    {
        std::lock_guard g(t.m_pendientes);
        ++t.pendientes;
    }
    auto cuerpo = [&t, nombre, tarea = std::move(tarea)]() mutable {
        std::string anterior = std::exchange(nombre_actual, nombre);
        ejecutar_protegido(nombre, tarea);
        // Captures go before the task counts as done, so a waiter sees everything it released.
        tarea = nullptr;
        nombre_actual = std::move(anterior);
        terminar_pendiente(t);
    };
    try {
        std::lock_guard g(t.m);
        auto& pool = bloqueante ? t.bloqueo : t.trabajo;
        if (!pool) {
            unsigned n = bloqueante ? kHilosBloqueantes : std::max(2u, std::thread::hardware_concurrency());
            pool = std::make_unique<Pool>(bloqueante ? "bloqueante" : "trabajo", n);
        }
        pool->publicar(std::move(cuerpo));
    } catch (const std::exception& e) {
        registrar_fallo(FalloHilo{nombre, fmt::format("no se pudo lanzar: {}", e.what()), {}, {}});
        terminar_pendiente(t);
    }
}

}  // namespace

void lanzar(std::string nombre, std::function<void()> tarea) {
    publicar(std::move(nombre), std::move(tarea), false);
}

void lanzar_bloqueante(std::string nombre, std::function<void()> tarea) {
    publicar(std::move(nombre), std::move(tarea), true);
}

bool esperar_tareas(std::chrono::milliseconds limite) {
    auto& t = tareas();
    std::unique_lock l(t.m_pendientes);
    return t.cv_pendientes.wait_for(l, limite, [&] { return t.pendientes == 0; });
}

void detener_tareas() {
    auto& t = tareas();
    {
        std::lock_guard g(t.m);
        if ((t.trabajo && t.trabajo->es_propio()) || (t.bloqueo && t.bloqueo->es_propio())) {
            diag("tareas", "detener_tareas llamado desde una tarea: ignorado");
            return;
        }
    }
    t.cerrar_todo();
}

ManejadorFallo fijar_manejador_fallos(ManejadorFallo m) {
    auto& r = registro_fallos();
    std::lock_guard g(r.m);
    return std::exchange(r.manejador, std::move(m));
}

std::vector<FalloHilo> fallos_registrados() {
    auto& r = registro_fallos();
    std::lock_guard g(r.m);
    return {r.fallos.begin(), r.fallos.end()};
}

bool ejecutar_protegido(const std::string& nombre, const std::function<void()>& cuerpo) {
    FalloHilo f;
    f.hilo = nombre;
    try {
        cuerpo();
        return true;
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must keep unwinding
    } catch (const std::exception& e) {
        f.mensaje = e.what();
        lugar_del_fallo(f);
    } catch (...) {
        f.mensaje = "excepción desconocida";
        lugar_del_fallo(f);
    }
    // The catch above has finished unwinding: the guards the body held are released (and
    // poisoned) before anyone hears of the fault.
    registrar_fallo(std::move(f));
    return false;
}

const std::string& nombre_hilo_actual() { return nombre_actual; }

Hilo::Hilo(std::string nombre, std::function<void(std::stop_token)> cuerpo)
    : nombre_(std::move(nombre)), vivo_(std::make_shared<std::atomic<bool>>(true)) {
    try {
        hilo_ = std::jthread([nombre = nombre_, cuerpo = std::move(cuerpo), vivo = vivo_](std::stop_token parada) {
            nombrar_hilo_sistema(nombre);
            nombre_actual = nombre;
            ejecutar_protegido(nombre, [&] { cuerpo(parada); });
            vivo->store(false);
        });
    } catch (const std::exception& e) {
        vivo_->store(false);
        registrar_fallo(FalloHilo{nombre_, fmt::format("no se pudo crear el hilo: {}", e.what()), {}, {}});
    }
}

Hilo::~Hilo() { parar(); }

void Hilo::parar() {
    if (!hilo_.joinable()) return;
    hilo_.request_stop();
    if (hilo_.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself; it is already on its way out once its body returns.
        hilo_.detach();
        return;
    }
    hilo_.join();
}

bool Hilo::en_marcha() const { return hilo_.joinable() && vivo_ && vivo_->load(); }

}  // namespace nucleo
