#pragma once
// The desktop's notifications: a title and a line of text shown by the system, outside the
// application's windows.
#include <memory>
#include <string>

#include "nucleo/resultado.hpp"

namespace plataforma {

class Notificaciones {
public:
    virtual ~Notificaciones() = default;
    [[nodiscard]] virtual nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) = 0;
};

std::shared_ptr<Notificaciones> notificaciones();
void fijar_notificaciones(std::shared_ptr<Notificaciones> n);  // nullptr: back to the host's

// The host's: org.freedesktop.Notifications on the session bus. `bus`: another bus address
// (tests); empty: the session bus.
std::shared_ptr<Notificaciones> notificaciones_dbus(std::string bus = {});

}  // namespace plataforma
