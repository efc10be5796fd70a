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

namespace apoyo {

// A session bus of the test's own; its address comes back on the daemon's standard output.
class BusPrivado {
public:
    BusPrivado() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(p[1], STDOUT_FILENO);
            int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, STDERR_FILENO);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--print-address", "--nofork",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(p[1]);
        pollfd pf{p[0], POLLIN, 0};
        char c = 0;
        while (::poll(&pf, 1, 10000) > 0 && read(p[0], &c, 1) == 1 && c != '\n') direccion_ += c;
        close(p[0]);
    }
    ~BusPrivado() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    BusPrivado(const BusPrivado&) = delete;
    BusPrivado& operator=(const BusPrivado&) = delete;
    const std::string& direccion() const { return direccion_; }

private:
    pid_t pid_ = -1;
    std::string direccion_;
};

struct Recibida {
    std::string aplicacion, titulo, cuerpo;
    std::uint32_t reemplaza = 0;
    std::int32_t caducidad = 0;
};

// org.freedesktop.Notifications on the private bus, served from a thread of its own with its own
// main context; it records what it receives.
class ServidorNotificaciones {
public:
    explicit ServidorNotificaciones(std::string direccion) : direccion_(std::move(direccion)) {
        hilo_ = std::thread([this] { servir(); });
        std::unique_lock l(m_);
        cv_.wait_for(l, std::chrono::seconds(20), [&] { return listo_; });
    }
    ~ServidorNotificaciones() {
        {
            std::lock_guard g(m_);
            if (bucle_) g_main_loop_quit(bucle_);
        }
        if (hilo_.joinable()) hilo_.join();
    }
    // Notify is answered from now on with a D-Bus error carrying this text.
    void rechazar(std::string motivo) {
        std::lock_guard g(m_);
        rechazo_ = std::move(motivo);
    }
    bool propietario() {
        std::lock_guard g(m_);
        return propietario_;
    }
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

    void servir() {
        GMainContext* ctx = g_main_context_new();
        g_main_context_push_thread_default(ctx);
        GError* e = nullptr;
        GDBusConnection* c = conectar_bus(direccion_, &e);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        bool propietario = false;
        if (c) {
            GDBusInterfaceVTable tabla{&ServidorNotificaciones::al_llamar, nullptr, nullptr, {}};
            g_dbus_connection_register_object(c, "/org/freedesktop/Notifications", info->interfaces[0], &tabla, this,
                                              nullptr, nullptr);
            propietario = pedir_nombre(c, "org.freedesktop.Notifications", 4u /* do not queue */, &e);
        }
        GMainLoop* bucle = g_main_loop_new(ctx, FALSE);
        {
            std::lock_guard g(m_);
            bucle_ = bucle;
            propietario_ = propietario;
            listo_ = true;
        }
        cv_.notify_all();
        if (c) g_main_loop_run(bucle);
        {
            std::lock_guard g(m_);
            bucle_ = nullptr;
        }
        g_main_loop_unref(bucle);
        if (c) {
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
        g_dbus_node_info_unref(info);
        g_clear_error(&e);
        g_main_context_pop_thread_default(ctx);
        g_main_context_unref(ctx);
    }

    std::string direccion_;
    std::thread hilo_;
    std::mutex m_;
    std::condition_variable cv_;
    GMainLoop* bucle_ = nullptr;
    bool listo_ = false;
    bool propietario_ = false;
    std::vector<Recibida> recibidas_;
    std::optional<std::string> rechazo_;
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
