#include "nucleo/eventos.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace nucleo {

namespace {
std::mutex cerrojo_oyentes;
std::map<std::uint64_t, std::shared_ptr<Oyente>> oyentes;
std::uint64_t siguiente_oyente = 1;
}  // namespace

void emitir(const std::string& nombre, const Json& carga) {
    // Listeners are called outside the lock, so one may subscribe or emit in turn.
    std::vector<std::shared_ptr<Oyente>> copia;
    {
        std::lock_guard g(cerrojo_oyentes);
        for (auto& [id, o] : oyentes) copia.push_back(o);
    }
    for (auto& o : copia) (*o)(nombre, carga);
}

std::uint64_t suscribir(Oyente oyente) {
    std::lock_guard g(cerrojo_oyentes);
    auto id = siguiente_oyente++;
    oyentes.emplace(id, std::make_shared<Oyente>(std::move(oyente)));
    return id;
}

void desuscribir(std::uint64_t id) {
    std::lock_guard g(cerrojo_oyentes);
    oyentes.erase(id);
}

}  // namespace nucleo
