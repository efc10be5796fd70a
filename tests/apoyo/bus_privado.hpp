#pragma once
// A private bus of a test's own, and what a test's fake D-Bus service does on it: connect to it,
// take its well-known name there, and serve from a thread of its own.
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "apoyo/hijo.hpp"

namespace apoyo {

// A session bus of the test's own; its address comes back on the daemon's standard output. Not
// GLib's test bus: that one forks a copy of the whole test program to watch it, and the copy ends
// through exit(), where the leak checker, finding none of the program's threads in it, reports
// what those threads keep as leaked. The daemon ends with the thread that started it instead.
class BusPrivado {
public:
    BusPrivado() {
        int p[2];
        if (pipe2(p, O_CLOEXEC) != 0) return;
        const pid_t padre = ::getpid();
        pid_ = fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != padre) _exit(1);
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
        // A loaded machine may take long to start it; the bound only ends a daemon that never does.
        while (::poll(&pf, 1, 60000) > 0 && read(p[0], &c, 1) == 1 && c != '\n') direccion_ += c;
        close(p[0]);
    }
    ~BusPrivado() { apoyo::terminar_hijo(pid_); }
    BusPrivado(const BusPrivado&) = delete;
    BusPrivado& operator=(const BusPrivado&) = delete;
    const std::string& direccion() const { return direccion_; }

private:
    pid_t pid_ = -1;
    std::string direccion_;
};

inline GDBusConnection* conectar_bus(const std::string& direccion, GError** error) {
    return g_dbus_connection_new_for_address_sync(
        direccion.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
}

// True when the connection became the name's primary owner.
inline bool pedir_nombre(GDBusConnection* c, const char* nombre, guint32 banderas, GError** error) {
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                              "RequestName", g_variant_new("(su)", nombre, banderas),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, error);
    if (!r) return false;
    guint32 respuesta = 0;
    g_variant_get(r, "(u)", &respuesta);
    g_variant_unref(r);
    return respuesta == 1;
}

// A fake service's thread with its own main context: it connects to the bus, has `registrar` put
// the service's objects on the connection (with the interfaces of `xml`), takes `nombre` (none:
// the service stays nameless) and serves until destroyed. The constructor returns once that is done or has failed. Declare it after
// everything its callbacks use, so it stops first.
class BucleBus {
public:
    using Registrar = std::function<void(GDBusConnection*, GDBusNodeInfo*)>;
    BucleBus(std::string direccion, const char* nombre, const char* xml, Registrar registrar)
        : direccion_(std::move(direccion)), nombre_(nombre), xml_(xml), registrar_(std::move(registrar)) {
        hilo_ = std::thread([this] { servir(); });
        std::unique_lock l(m_);
        cv_.wait_for(l, std::chrono::seconds(20), [&] { return listo_; });
    }
    ~BucleBus() {
        {
            std::lock_guard g(m_);
            parar_ = true;
            if (bucle_) g_main_loop_quit(bucle_);
        }
        if (hilo_.joinable()) hilo_.join();
    }
    BucleBus(const BucleBus&) = delete;
    BucleBus& operator=(const BucleBus&) = delete;

    bool propietario() {
        std::lock_guard g(m_);
        return propietario_;
    }

private:
    void servir() {
        GMainContext* ctx = g_main_context_new();
        g_main_context_push_thread_default(ctx);
        GError* e = nullptr;
        GDBusConnection* c = conectar_bus(direccion_, &e);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml_, nullptr);
        bool propietario = false;
        if (c) {
            registrar_(c, info);
            if (nombre_) propietario = pedir_nombre(c, nombre_, 4u /* do not queue */, &e);
        }
        GMainLoop* bucle = g_main_loop_new(ctx, FALSE);
        // Ready only once the loop runs: a quit asked before g_main_loop_run is forgotten by it,
        // and the destructor would wait for the thread for good.
        struct Arranque {
            BucleBus* yo;
            GMainLoop* bucle;
            bool propietario;
        } arranque{this, bucle, propietario};
        auto anunciar = [](gpointer d) -> gboolean {
            auto* a = static_cast<Arranque*>(d);
            {
                std::lock_guard g(a->yo->m_);
                a->yo->bucle_ = a->bucle;
                a->yo->propietario_ = a->propietario;
                a->yo->listo_ = true;
                if (a->yo->parar_) g_main_loop_quit(a->bucle);
            }
            a->yo->cv_.notify_all();
            return G_SOURCE_REMOVE;
        };
        if (c) {
            GSource* s = g_idle_source_new();
            g_source_set_callback(s, anunciar, &arranque, nullptr);
            g_source_attach(s, ctx);
            g_source_unref(s);
            g_main_loop_run(bucle);
        } else {
            anunciar(&arranque);
        }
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
    const char* nombre_;
    const char* xml_;
    Registrar registrar_;
    std::mutex m_;
    std::condition_variable cv_;
    GMainLoop* bucle_ = nullptr;
    bool listo_ = false;
    bool parar_ = false;
    bool propietario_ = false;
    std::thread hilo_;
};

}  // namespace apoyo
