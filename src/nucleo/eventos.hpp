#pragma once
// Named events from the native side to every window. The shell subscribes once and forwards;
// tests subscribe in-process. Each context (nucleo/contexto.hpp) has its own listeners: an event
// reaches those of the context of the thread that emits it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nucleo/json_fwd.hpp"

namespace nucleo {

void emitir(const std::string& nombre, const Json& carga);

using Oyente = std::function<void(const std::string& nombre, const Json& carga)>;
std::uint64_t suscribir(Oyente oyente);
void desuscribir(std::uint64_t id);

class Contexto;

// Subscription for one scope, to the events of the context current where it is made.
class Suscripcion {
public:
    explicit Suscripcion(Oyente o);
    ~Suscripcion();
    Suscripcion(const Suscripcion&) = delete;
    Suscripcion& operator=(const Suscripcion&) = delete;

private:
    std::shared_ptr<Contexto> contexto_;
    std::uint64_t id_ = 0;
};

}  // namespace nucleo
