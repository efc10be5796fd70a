#include "nucleo/eventos.hpp"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/contexto.hpp"

namespace nucleo {

namespace {

// One listener. A call in flight keeps it alive and is waited for on unsubscribing: the listener's
// captures usually belong to the subscriber, and a call that outlived `desuscribir` would write into
// what the subscriber has already destroyed.
struct Entrada {
    explicit Entrada(Oyente o) : oyente(std::move(o)) {}
    Oyente oyente;
    std::mutex m;
    std::condition_variable cv;
    bool vivo = true;
    std::multiset<std::thread::id> en_curso;  // the threads inside `oyente` now
};

// One context's listeners.
struct Bus {
    std::mutex m;
    std::map<std::uint64_t, std::shared_ptr<Entrada>> oyentes;
    std::uint64_t siguiente = 1;
};

Bus& bus() { return contexto().pieza<Bus>(); }

}  // namespace

void emitir(const std::string& nombre, const Json& carga) {
    // Listeners are called outside the bus's lock, so one may subscribe, unsubscribe or emit in turn.
    std::vector<std::shared_ptr<Entrada>> copia;
    {
        auto& b = bus();
        std::lock_guard g(b.m);
        for (auto& [id, o] : b.oyentes) copia.push_back(o);
    }
    const auto yo = std::this_thread::get_id();
    for (auto& e : copia) {
        {
            std::lock_guard g(e->m);
            if (!e->vivo) continue;
            e->en_curso.insert(yo);
        }
        struct Salida {
            Entrada& e;
            std::thread::id yo;
            ~Salida() {
                std::lock_guard g(e.m);
                e.en_curso.erase(e.en_curso.find(yo));
                e.cv.notify_all();
            }
        } salida{*e, yo};
        e->oyente(nombre, carga);
    }
}

std::uint64_t suscribir(Oyente oyente) {
    auto& b = bus();
    std::lock_guard g(b.m);
    auto id = b.siguiente++;
    b.oyentes.emplace(id, std::make_shared<Entrada>(std::move(oyente)));
    return id;
}

void desuscribir(std::uint64_t id) {
    std::shared_ptr<Entrada> e;
    {
        auto& b = bus();
        std::lock_guard g(b.m);
        auto it = b.oyentes.find(id);
        if (it == b.oyentes.end()) return;
        e = std::move(it->second);
        b.oyentes.erase(it);
    }
    // Other threads' calls end first; this thread's own (a listener unsubscribing itself) cannot be
    // waited for, and its caller is still inside it anyway.
    const auto yo = std::this_thread::get_id();
    std::unique_lock g(e->m);
    e->vivo = false;
    e->cv.wait(g, [&] { return e->en_curso.size() == e->en_curso.count(yo); });
}

Suscripcion::Suscripcion(Oyente o) : contexto_(contexto_compartido()) {
    Ambito a(contexto_);
    id_ = suscribir(std::move(o));
}

Suscripcion::~Suscripcion() {
    Ambito a(contexto_);
    desuscribir(id_);
}

}  // namespace nucleo
