#pragma once
// The hardware inventory's pass of system facts: one JSON object in the forms the inventory
// rules read (processor, graphics adapters with their PCI ids, memory modules, drives, displays
// with their monitor codes, peripherals with their USB ids, network). Parts this host cannot
// tell are left out.
#include <memory>

#include "nucleo/json_fwd.hpp"

namespace plataforma {

class Inventario {
public:
    virtual ~Inventario() = default;
    // May block; the scan runs it on a worker of its own.
    virtual Json consulta_sistema() = 0;
};

std::shared_ptr<Inventario> inventario();
void fijar_inventario(std::shared_ptr<Inventario> i);  // nullptr: back to the host's

// The host's: not gathered yet, so an empty object (the scan then keeps the profile it has).
std::shared_ptr<Inventario> inventario_linux();

}  // namespace plataforma
