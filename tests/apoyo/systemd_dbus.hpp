#pragma once
// The service manager's D-Bus face on a private bus: org.freedesktop.systemd1 with StartUnit and
// GetUnit, and each loaded unit's MainPID, as the platform's service client asks them. Which units
// are loaded and what a start does is the test's; the calls it received are recorded.
#include <gio/gio.h>

#include <condition_variable>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/bus_privado.hpp"

namespace apoyo {

class SystemdFalso {
public:
    explicit SystemdFalso(std::string direccion)
        : bus_(std::move(direccion), "org.freedesktop.systemd1", kXml, [this](GDBusConnection* c, GDBusNodeInfo* info) {
              info_ = info;
              GDBusInterfaceVTable tabla{&SystemdFalso::al_llamar, nullptr, nullptr, {}};
              g_dbus_connection_register_object(c, "/org/freedesktop/systemd1", info->interfaces[0], &tabla, this,
                                                nullptr, nullptr);
          }) {}
    SystemdFalso(const SystemdFalso&) = delete;
    SystemdFalso& operator=(const SystemdFalso&) = delete;

    bool propietario() { return bus_.propietario(); }
    // A unit file appears (the installer wrote it) or goes; a gone unit has no process.
    void cargar(const std::string& unidad, bool si) {
        std::lock_guard g(m_);
        if (si) unidades_.emplace(unidad, 0u);
        else unidades_.erase(unidad);
    }
    bool cargada(const std::string& unidad) {
        std::lock_guard g(m_);
        return unidades_.count(unidad) > 0;
    }
    // What a start of a loaded unit does; it answers the unit's main process.
    void al_arrancar(std::function<std::uint32_t(const std::string&)> f) {
        std::lock_guard g(m_);
        arrancar_ = std::move(f);
    }
    // "StartUnit <unit>" / "GetUnit <unit>" / "MainPID <unit>", in order.
    std::vector<std::string> llamadas() {
        std::lock_guard g(m_);
        return llamadas_;
    }

private:
    static constexpr const char* kXml = R"(<node>
      <interface name="org.freedesktop.systemd1.Manager">
        <method name="StartUnit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
        <method name="GetUnit"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
      </interface>
      <interface name="org.freedesktop.systemd1.Service">
        <property name="MainPID" type="u" access="read"/>
      </interface></node>)";

    // The manager's own escaping of a unit name into an object path.
    static std::string ruta_de(const std::string& unidad) {
        std::string r = "/org/freedesktop/systemd1/unit/";
        for (unsigned char c : unidad) {
            if (std::isalnum(c)) {
                r += static_cast<char>(c);
            } else {
                char b[4];
                std::snprintf(b, sizeof b, "_%02x", c);
                r += b;
            }
        }
        return r;
    }

    static void al_llamar(GDBusConnection* c, const gchar*, const gchar*, const gchar*, const gchar* metodo,
                          GVariant* args, GDBusMethodInvocation* inv, gpointer datos) {
        auto* yo = static_cast<SystemdFalso*>(datos);
        const gchar* unidad = nullptr;
        g_variant_get_child(args, 0, "&s", &unidad);
        const std::string u = unidad ? unidad : "";
        std::function<std::uint32_t(const std::string&)> arrancar;
        bool cargada = false;
        {
            std::lock_guard g(yo->m_);
            yo->llamadas_.push_back(std::string(metodo) + " " + u);
            cargada = yo->unidades_.count(u) > 0;
            arrancar = yo->arrancar_;
        }
        if (!cargada)
            return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.systemd1.NoSuchUnit",
                                                              ("Unit " + u + " not found.").c_str());
        const std::string ruta = ruta_de(u);
        if (std::string(metodo) == "StartUnit") {
            const std::uint32_t pid = arrancar ? arrancar(u) : 0;
            std::lock_guard g(yo->m_);
            yo->unidades_[u] = pid;
        }
        yo->registrar_unidad(c, u, ruta);
        g_dbus_method_invocation_return_value(inv, g_variant_new("(o)", ruta.c_str()));
    }

    static GVariant* al_leer(GDBusConnection*, const gchar*, const gchar* ruta, const gchar*, const gchar*, GError**,
                             gpointer datos) {
        auto* yo = static_cast<SystemdFalso*>(datos);
        std::lock_guard g(yo->m_);
        std::uint32_t pid = 0;
        for (const auto& [u, p] : yo->unidades_)
            if (ruta_de(u) == ruta) {
                pid = p;
                yo->llamadas_.push_back("MainPID " + u);
            }
        return g_variant_new_uint32(pid);
    }

    void registrar_unidad(GDBusConnection* c, const std::string& unidad, const std::string& ruta) {
        {
            std::lock_guard g(m_);
            if (registradas_.count(unidad)) return;
            registradas_[unidad] = true;
        }
        GDBusInterfaceVTable tabla{nullptr, &SystemdFalso::al_leer, nullptr, {}};
        g_dbus_connection_register_object(c, ruta.c_str(), info_->interfaces[1], &tabla, this, nullptr, nullptr);
    }

    std::mutex m_;
    GDBusNodeInfo* info_ = nullptr;  // the bus's, while it serves
    std::map<std::string, std::uint32_t> unidades_;  // loaded units and their main process (0: none)
    std::map<std::string, bool> registradas_;
    std::function<std::uint32_t(const std::string&)> arrancar_;
    std::vector<std::string> llamadas_;
    BucleBus bus_;  // last: it stops before what its calls use goes
};

}  // namespace apoyo
