#include "plataforma/inventario.hpp"

#include "nucleo/json.hpp"
#include "plataforma/instancia.hpp"

namespace plataforma {

namespace {

class InventarioLinux final : public Inventario {
public:
    Json consulta_sistema() override { return Json::object(); }
};

constinit Instancia<Inventario> instancia_inventario([] { return inventario_linux(); });

}  // namespace

std::shared_ptr<Inventario> inventario_linux() { return std::make_shared<InventarioLinux>(); }

std::shared_ptr<Inventario> inventario() { return instancia_inventario.obtener(); }

void fijar_inventario(std::shared_ptr<Inventario> i) { instancia_inventario.fijar(std::move(i)); }

}  // namespace plataforma
