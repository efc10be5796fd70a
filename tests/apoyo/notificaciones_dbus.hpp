#pragma once
// A session bus of the test's own with a notification server on it that records what it gets,
// and DBUS_SESSION_BUS_ADDRESS pointed there for one test: notifications checked as the desktop
// receives them.
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/bus_privado.hpp"
#include "apoyo/hijo.hpp"

namespace apoyo {

struct Recibida {
    std::string aplicacion, titulo, cuerpo;
    std::uint32_t reemplaza = 0;
    std::int32_t caducidad = 0;
};

// org.freedesktop.Notifications on the private bus, served from a thread of its own with its own
// main context; it records what it receives.
class ServidorNotificaciones {
public:
    explicit ServidorNotificaciones(std::string direccion)
        : bus_(std::move(direccion), "org.freedesktop.Notifications", kXml, [this](GDBusConnection* c, GDBusNodeInfo* info) {
              GDBusInterfaceVTable tabla{&ServidorNotificaciones::al_llamar, nullptr, nullptr, {}};
              g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", info->interfaces[0], &tabla, this,
                                                nullptr, nullptr);
          }) {}
    // Notify is answered from now on with a D-Bus error carrying this text.
    void rechazar(std::string motivo) {
        std::lock_guard g(m_);
        rechazo_ = std::move(motivo);
    }
    bool propietario() { return bus_.propietario(); }
    std::vector<Recibida> recibidas() {
        std::lock_guard g(m_);
        return recibidas_;
    }

private:
    static constexpr const char* kXml = R"(<node><interface name="org.freedesktop.Notifications">
      <method name="Notify">
        <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
        <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
        <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
      </method>
    </interface></node>)";

    static void al_llamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
                          GDBusMethodInvocation* inv, gpointer datos) {
        auto* yo = static_cast<ServidorNotificaciones*>(datos);
        const gchar *aplicacion = nullptr, *icono = nullptr, *titulo = nullptr, *cuerpo = nullptr;
        guint32 reemplaza = 0;
        gint32 caducidad = 0;
        g_variant_get(args, "(&su&s&s&s@as@a{sv}i)", &aplicacion, &reemplaza, &icono, &titulo, &cuerpo, nullptr,
                      nullptr, &caducidad);
        std::optional<std::string> rechazo;
        {
            std::lock_guard g(yo->m_);
            yo->recibidas_.push_back({aplicacion, titulo, cuerpo, reemplaza, caducidad});
            rechazo = yo->rechazo_;
        }
        if (rechazo)
            return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.DBus.Error.Failed", rechazo->c_str());
        g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", 7u));
    }

    std::mutex m_;
    std::vector<Recibida> recibidas_;
    std::optional<std::string> rechazo_;
    BucleBus bus_;  // last: it stops before what its calls use goes
};

// DBUS_SESSION_BUS_ADDRESS for one test, put back afterwards.
class VariableBus {
public:
    explicit VariableBus(const std::string& valor) {
        if (const char* v = std::getenv(kNombre)) antes_ = v;
        setenv(kNombre, valor.c_str(), 1);
    }
    ~VariableBus() {
        if (antes_) setenv(kNombre, antes_->c_str(), 1);
        else unsetenv(kNombre);
    }

private:
    static constexpr const char* kNombre = "DBUS_SESSION_BUS_ADDRESS";
    std::optional<std::string> antes_;
};

}  // namespace apoyo
