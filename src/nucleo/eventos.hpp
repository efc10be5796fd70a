#pragma once
// Named events from the native side to every window. The shell subscribes once and forwards;
// tests subscribe in-process.
#include <cstdint>
#include <functional>
#include <string>

#include "nucleo/json_fwd.hpp"

namespace nucleo {

void emitir(const std::string& nombre, const Json& carga);

using Oyente = std::function<void(const std::string& nombre, const Json& carga)>;
std::uint64_t suscribir(Oyente oyente);
void desuscribir(std::uint64_t id);

// Subscription for one scope.
class Suscripcion {
public:
    explicit Suscripcion(Oyente o) : id_(suscribir(std::move(o))) {}
    ~Suscripcion() { desuscribir(id_); }
    Suscripcion(const Suscripcion&) = delete;
    Suscripcion& operator=(const Suscripcion&) = delete;

private:
    std::uint64_t id_;
};

}  // namespace nucleo
