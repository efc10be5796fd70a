#include "plataforma/registro_eventos.hpp"

#include <mutex>

namespace plataforma {

namespace {

// This host keeps no application event log: every query finds nothing.
class SinRegistro : public RegistroEventos {
public:
    std::vector<std::string> consultar(std::string_view, std::string_view, std::size_t) override { return {}; }
};

std::mutex m_registro_eventos;
std::shared_ptr<RegistroEventos> registro_instalado;

}  // namespace

std::shared_ptr<RegistroEventos> registro_eventos() {
    std::lock_guard g(m_registro_eventos);
    if (!registro_instalado) registro_instalado = std::make_shared<SinRegistro>();
    return registro_instalado;
}

void fijar_registro_eventos(std::shared_ptr<RegistroEventos> r) {
    std::lock_guard g(m_registro_eventos);
    registro_instalado = std::move(r);
}

}  // namespace plataforma
