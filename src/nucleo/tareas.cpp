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
#include <map>
#include <mutex>
#include <optional>

#include <fmt/core.h>

#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/sistema.hpp"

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
        if (auto l = sistema()->lanzamiento_actual()) {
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
    // The threads work for `dueno`, the context whose runtime owns the pool and outlives them.
    Pool(const std::string& prefijo, unsigned hilos, Contexto* dueno) : guardia_(asio::make_work_guard(io_)) {
        hilos_.reserve(hilos);
        for (unsigned i = 0; i < hilos; ++i) {
            ++vivos_;
            try {
                hilos_.emplace_back([this, dueno, nombre = fmt::format("{}-{}", prefijo, i + 1)] {
                    fijar_contexto_del_hilo(dueno);
                    nombrar_hilo_sistema(nombre);
                    nombre_actual = nombre;
                    io_.run();
                    --vivos_;
                });
            } catch (...) {
                --vivos_;
                cerrar();
                throw;
            }
        }
    }
    ~Pool() { cerrar(); }

    // `f` is told whether the pool was left behind by a stop that timed out: then it must not
    // start its task.
    void publicar(std::function<void(bool descartar)> f) {
        asio::post(io_, [f = std::move(f), descartar = descartar_] { f(descartar->load()); });
    }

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

    // Starts no queued task any more: each is dropped unrun as a thread comes free, and the
    // threads leave once the tasks that hold them end.
    void abandonar() {
        descartar_->store(true);
        guardia_.reset();
    }

    bool terminado() const { return vivos_.load() == 0; }

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guardia_;
    std::shared_ptr<std::atomic<bool>> descartar_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<unsigned> vivos_{0};  // threads not yet out of run()
    std::vector<std::jthread> hilos_;
};

// Pools whose threads never ended, kept reachable for the life of the process: destroying one
// would free what a still-running task is using.
std::vector<Pool*>& pools_sueltos() {
    static auto* v = new std::vector<Pool*>;
    return *v;
}

// One context's runtime. The context stops it before it drops anything else its tasks may use.
struct Tareas {
    explicit Tareas(Contexto& c) : dueno(&c) {
        registro_fallos();  // built first so it outlives the pools at exit
        c.al_cerrar([this] { detener(std::chrono::seconds{10}); });
    }
    ~Tareas() {
        // Nobody stopped the runtime before its context ended: do it now, as well as it can be done.
        detener(std::chrono::seconds{10});
        std::vector<std::unique_ptr<Pool>> terminados, quedan;
        {
            std::lock_guard g(m);
            terminados = recoger_abandonados();
            quedan = std::move(abandonados);
        }
        terminados.clear();
        for (auto& p : quedan) pools_sueltos().push_back(p.release());
    }

    // True when no task of the current pools' generation is left; false on timeout.
    bool detener(std::chrono::milliseconds limite) {
        {
            std::vector<std::unique_ptr<Pool>> terminados;
            {
                std::lock_guard g(m);
                aceptando = false;
                terminados = recoger_abandonados();
            }
        }
        bool a_tiempo;
        std::string sin_terminar;
        {
            std::unique_lock l(m_pendientes);
            a_tiempo = cv_pendientes.wait_for(l, limite, [&] { return pendientes == 0; });
            for (const auto& [nombre, n] : corriendo) {
                if (!sin_terminar.empty()) sin_terminar += ", ";
                sin_terminar += n > 1 ? fmt::format("{} ×{}", nombre, n) : nombre;
            }
        }
        std::unique_ptr<Pool> a, b;
        {
            std::lock_guard g(m);
            a = std::move(trabajo);
            b = std::move(bloqueo);
        }
        if (a_tiempo) {
            // Nothing is queued or running and nothing new is accepted: the joins are immediate.
            if (a) a->cerrar();
            if (b) b->cerrar();
            return true;
        }
        diag("tareas", "las tareas no terminaron a tiempo al detener: {}",
             sin_terminar.empty() ? std::string("(en cola)") : sin_terminar);
        std::lock_guard g(m);
        for (auto* p : {&a, &b}) {
            if (!*p) continue;
            (*p)->abandonar();
            abandonados.push_back(std::move(*p));
        }
        return false;
    }

    // Under `m`: takes out the left-behind pools whose threads have all ended, for the caller
    // to join outside the lock.
    std::vector<std::unique_ptr<Pool>> recoger_abandonados() {
        std::vector<std::unique_ptr<Pool>> fuera;
        for (auto& p : abandonados)
            if (p->terminado()) fuera.push_back(std::move(p));
        std::erase(abandonados, nullptr);
        return fuera;
    }

    bool es_propio() const { return (trabajo && trabajo->es_propio()) || (bloqueo && bloqueo->es_propio()); }

    Contexto* dueno;
    std::mutex m;  // the pools, the accepting flag, and posting to the pools
    std::unique_ptr<Pool> trabajo;
    std::unique_ptr<Pool> bloqueo;
    bool aceptando = true;
    std::vector<std::unique_ptr<Pool>> abandonados;

    std::mutex m_pendientes;
    std::condition_variable cv_pendientes;
    std::size_t pendientes = 0;             // accepted and not yet destroyed
    std::map<std::string, int> corriendo;  // running now, by name (named when a stop times out)
};

Tareas& tareas() { return contexto().pieza<Tareas>(); }

// One task from its launch to its end. It counts as pending for as long as it exists, whether it
// ran or was dropped unrun (refused at launch, or queued in a pool a timed-out stop left behind).
struct Encargo {
    Encargo(Tareas& t, std::string nombre, std::function<void()> tarea)
        : t(t), nombre(std::move(nombre)), tarea(std::move(tarea)) {
        std::lock_guard g(t.m_pendientes);
        ++t.pendientes;
    }
    Encargo(const Encargo&) = delete;
    Encargo& operator=(const Encargo&) = delete;
    ~Encargo() {
        // Captures go before the task counts as done, so a waiter sees everything it released.
        // An unrun task's captures answer for it here.
        tarea = nullptr;
        std::lock_guard g(t.m_pendientes);
        if (--t.pendientes == 0) t.cv_pendientes.notify_all();
    }

    void correr() {
        {
            std::lock_guard g(t.m_pendientes);
            ++t.corriendo[nombre];
        }
        std::string anterior = std::exchange(nombre_actual, nombre);
        ejecutar_protegido(nombre, tarea);
        tarea = nullptr;
        nombre_actual = std::move(anterior);
        std::lock_guard g(t.m_pendientes);
        if (auto it = t.corriendo.find(nombre); it != t.corriendo.end() && --it->second == 0) t.corriendo.erase(it);
    }

    Tareas& t;
    std::string nombre;
    std::function<void()> tarea;
};

void publicar(std::string nombre, std::function<void()> tarea, bool bloqueante) {
    auto& t = tareas();
    auto encargo = std::make_shared<Encargo>(t, nombre, std::move(tarea));
    bool rechazada = false;
    try {
        std::lock_guard g(t.m);
        // While the runtime stops, only the running tasks may add work: it is part of what
        // they were accepted to do.
        if (!t.aceptando && !t.es_propio()) {
            rechazada = true;
        } else {
            auto& pool = bloqueante ? t.bloqueo : t.trabajo;
            if (!pool) {
                unsigned n = bloqueante ? kHilosBloqueantes : std::max(2u, std::thread::hardware_concurrency());
                pool = std::make_unique<Pool>(bloqueante ? "bloqueante" : "trabajo", n, t.dueno);
            }
            pool->publicar([encargo](bool descartar) {
                if (!descartar) encargo->correr();
            });
        }
    } catch (const std::exception& e) {
        registrar_fallo(FalloHilo{nombre, fmt::format("no se pudo lanzar: {}", e.what()), {}, {}});
    }
    if (rechazada) diag("tareas", "«{}» no se lanza: las tareas se están deteniendo", nombre);
    // Outside the lock: when the task was not posted, its captures are destroyed right here.
    encargo.reset();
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

bool detener_tareas(std::chrono::milliseconds limite) {
    auto& t = tareas();
    {
        std::lock_guard g(t.m);
        if (t.es_propio()) {
            diag("tareas", "detener_tareas llamado desde una tarea: ignorado");
            return false;
        }
    }
    return t.detener(limite);
}

void reanudar_tareas() {
    auto& t = tareas();
    std::vector<std::unique_ptr<Pool>> terminados;
    std::lock_guard g(t.m);
    t.aceptando = true;
    terminados = t.recoger_abandonados();
    // `terminados` is declared before the guard, so it is destroyed after the lock is released.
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

namespace {
thread_local bool hilo_interfaz = false;
}  // namespace

void marcar_hilo_interfaz() { hilo_interfaz = true; }
void desmarcar_hilo_interfaz() { hilo_interfaz = false; }
bool en_hilo_interfaz() { return hilo_interfaz; }

MarcaHiloInterfaz::MarcaHiloInterfaz() : anterior_(std::exchange(hilo_interfaz, true)) {}
MarcaHiloInterfaz::~MarcaHiloInterfaz() { hilo_interfaz = anterior_; }

Hilo::Hilo(std::string nombre, std::function<void(std::stop_token)> cuerpo)
    : Hilo(std::move(nombre), std::move(cuerpo), true) {}

Hilo Hilo::de_pieza(std::string nombre, std::function<void(std::stop_token)> cuerpo) {
    return Hilo(std::move(nombre), std::move(cuerpo), false);
}

Hilo::Hilo(std::string nombre, std::function<void(std::stop_token)> cuerpo, bool retener)
    : nombre_(std::move(nombre)), vivo_(std::make_shared<std::atomic<bool>>(true)) {
    try {
        // The thread works for the context of whoever started it, and keeps it alive until its
        // body returns, unless that context owns the thread.
        hilo_ = std::jthread([nombre = nombre_, cuerpo = std::move(cuerpo), vivo = vivo_,
                              dueno = retener ? contexto_compartido() : nullptr,
                              crudo = &contexto()](std::stop_token parada) mutable {
            std::optional<Ambito> ambito;
            if (dueno) ambito.emplace(std::move(dueno));
            else fijar_contexto_del_hilo(crudo);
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
