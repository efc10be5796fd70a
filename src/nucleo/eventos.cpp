#include "nucleo/eventos.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/contexto.hpp"

namespace nucleo {

namespace {

// One context's listeners.
struct Bus {
    std::mutex m;
    std::map<std::uint64_t, std::shared_ptr<Oyente>> oyentes;
    std::uint64_t siguiente = 1;
};

Bus& bus() { return contexto().pieza<Bus>(); }

}  // namespace

void emitir(const std::string& nombre, const Json& carga) {
    // Listeners are called outside the lock, so one may subscribe or emit in turn.
    std::vector<std::shared_ptr<Oyente>> copia;
    {
        auto& b = bus();
        std::lock_guard g(b.m);
        for (auto& [id, o] : b.oyentes) copia.push_back(o);
    }
    for (auto& o : copia) (*o)(nombre, carga);
}

std::uint64_t suscribir(Oyente oyente) {
    auto& b = bus();
    std::lock_guard g(b.m);
    auto id = b.siguiente++;
    b.oyentes.emplace(id, std::make_shared<Oyente>(std::move(oyente)));
    return id;
}

void desuscribir(std::uint64_t id) {
    auto& b = bus();
    std::lock_guard g(b.m);
    b.oyentes.erase(id);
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
