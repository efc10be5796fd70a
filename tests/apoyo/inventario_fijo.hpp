#pragma once
// The system inventory a scan reads, held fixed to one answer instead of the host's.
#include <utility>

#include "nucleo/json.hpp"
#include "plataforma/inventario.hpp"

namespace apoyo {

class InventarioFijo final : public plataforma::Inventario {
public:
    explicit InventarioFijo(Json c) : c_(std::move(c)) {}
    Json consulta_sistema() override { return c_; }

private:
    Json c_;
};

}  // namespace apoyo
