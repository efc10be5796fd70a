#pragma once
// A python3-dbusmock template serving on a private bus of its own (a system service's template
// too: the address is handed to the code under test, so no real system bus is ever reached).
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <string_view>
#include <vector>

#include "apoyo/bus_privado.hpp"

namespace apoyo {

class MockDbus {
public:
    // `plantilla`: the template's name ("logind", "power_profiles_daemon") or a template file's
    // path; `nombre`: the bus name it takes, waited for (real time, bounded) before the
    // constructor returns; `parametros`: the template's parameters as JSON text, when it has any.
    MockDbus(const char* plantilla, const char* nombre, const std::string& parametros = {}) : nombre_(nombre) {
        direccion_ = bus_.direccion();
        if (direccion_.empty()) {
            ADD_FAILURE() << "dbus-daemon did not start";
            return;
        }
        gchar** entorno = g_environ_setenv(g_get_environ(), "DBUS_SESSION_BUS_ADDRESS", direccion_.c_str(), TRUE);
        const gchar* argv[] = {"/usr/bin/python3", "-m", "dbusmock", "--session", "-t", plantilla,
                               parametros.empty() ? nullptr : "-p", parametros.c_str(), nullptr};
        GError* e = nullptr;
        lanzado_ = g_spawn_async(nullptr, const_cast<gchar**>(argv), entorno, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                 &pid_, &e);
        g_strfreev(entorno);
        if (!lanzado_) {
            ADD_FAILURE() << (e ? e->message : "no se lanza dbusmock");
            g_clear_error(&e);
            return;
        }
        c_ = conectar_bus(direccion_, &e);
        g_clear_error(&e);
        for (int k = 0; k < 300 && !listo(); ++k) g_usleep(100'000);
    }
    ~MockDbus() {
        if (c_) g_object_unref(c_);
        if (lanzado_) {
            ::kill(pid_, SIGTERM);
            int estado = 0;
            ::waitpid(pid_, &estado, 0);
            g_spawn_close_pid(pid_);
        }
    }
    MockDbus(const MockDbus&) = delete;
    MockDbus& operator=(const MockDbus&) = delete;

    bool listo() {
        if (!c_) return false;
        GVariant* r = g_dbus_connection_call_sync(c_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", nombre_),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (!r) return false;
        gboolean si = FALSE;
        g_variant_get(r, "(b)", &si);
        g_variant_unref(r);
        return si;
    }
    // The answer (the caller unrefs it), or null with a test failure.
    GVariant* llamar(const char* ruta, const char* interfaz, const char* metodo, GVariant* argumentos) {
        GError* e = nullptr;
        GVariant* r = g_dbus_connection_call_sync(c_, nombre_, ruta, interfaz, metodo, argumentos, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &e);
        if (!r) {
            ADD_FAILURE() << metodo << ": " << (e ? e->message : "?");
            g_clear_error(&e);
        }
        return r;
    }
    bool ordenar(const char* ruta, const char* interfaz, const char* metodo, GVariant* argumentos) {
        GVariant* r = llamar(ruta, interfaz, metodo, argumentos);
        if (r) g_variant_unref(r);
        return r != nullptr;
    }
    // The method calls the mock has recorded for the object, as "Metodo" names in order.
    std::vector<std::string> llamadas(const char* ruta) {
        std::vector<std::string> nombres;
        recorrer(ruta, [&](const char* metodo, GVariant*) { nombres.emplace_back(metodo); });
        return nombres;
    }
    // The text arguments of each recorded call to `metodo` on the object, in order (the other
    // arguments left out).
    std::vector<std::vector<std::string>> textos(const char* ruta, const char* metodo) {
        std::vector<std::vector<std::string>> r;
        recorrer(ruta, [&](const char* m, GVariant* argumentos) {
            if (std::string_view(m) != metodo) return;
            auto& textos = r.emplace_back();
            for (gsize i = 0; i < g_variant_n_children(argumentos); ++i) {
                GVariant* v = g_variant_get_child_value(argumentos, i);
                GVariant* dentro = g_variant_get_variant(v);  // "av": each argument boxed
                if (g_variant_is_of_type(dentro, G_VARIANT_TYPE_STRING))
                    textos.emplace_back(g_variant_get_string(dentro, nullptr));
                g_variant_unref(dentro);
                g_variant_unref(v);
            }
        });
        return r;
    }
    // Forgets the calls recorded so far for the object.
    bool olvidar_llamadas(const char* ruta) {
        return ordenar(ruta, "org.freedesktop.DBus.Mock", "ClearCalls", nullptr);
    }
    const std::string& direccion() const { return direccion_; }

private:
    // GetCalls answers a(tsav): when, the method, its arguments.
    template <class F>
    void recorrer(const char* ruta, F&& f) {
        GVariant* r = llamar(ruta, "org.freedesktop.DBus.Mock", "GetCalls", nullptr);
        if (!r) return;
        GVariant* lista = g_variant_get_child_value(r, 0);
        for (gsize i = 0; i < g_variant_n_children(lista); ++i) {
            GVariant* llamada = g_variant_get_child_value(lista, i);
            GVariant* metodo = g_variant_get_child_value(llamada, 1);
            GVariant* argumentos = g_variant_get_child_value(llamada, 2);
            f(g_variant_get_string(metodo, nullptr), argumentos);
            g_variant_unref(argumentos);
            g_variant_unref(metodo);
            g_variant_unref(llamada);
        }
        g_variant_unref(lista);
        g_variant_unref(r);
    }

    const char* nombre_;
    BusPrivado bus_;
    std::string direccion_;
    GPid pid_{};
    bool lanzado_ = false;
    GDBusConnection* c_ = nullptr;
};

}  // namespace apoyo
