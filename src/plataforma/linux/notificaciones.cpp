/*
 * Sends a desktop notification as one D-Bus call on the session bus and hands out the shared
 * object that does it. mostrar connects, calls Notify and disconnects within the same call, so
 * nothing but the bus address outlives a notification. Callers reach the object through
 * notificaciones(), and fijar_notificaciones puts another one in its place.
 */
#include "plataforma/notificaciones.hpp"

#include <gio/gio.h>

#include <fmt/core.h>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"

namespace plataforma {

namespace {

constexpr const char* kServicio = "org.freedesktop.Notifications";
constexpr const char* kObjeto = "/org/freedesktop/Notifications";
constexpr const char* kAplicacion = "Vornelle Kestrun";
// A notification server answers at once; a missing one must not hold the caller.
constexpr int kEsperaMs = 5000;

class NotificacionesDbus final : public Notificaciones {
public:
    explicit NotificacionesDbus(std::string bus) : bus_(std::move(bus)) {}

    nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) override {
        // A connection of our own, closed after each notification: they are rare, and a shared
        // connection would need a main loop this thread does not run.
        std::string sin_bus;
        GDBusConnection* c = dbus::conectar(G_BUS_TYPE_SESSION, bus_, sin_bus);
        if (!c) return nucleo::fallo_traducible("Sin bus de sesión: {error}", {{"error", std::string(sin_bus)}});
        dbus::Error e;
        GVariantBuilder acciones;
        // g_variant_new below ends both builders and takes what they hold, so neither is cleared
        // here. Both stay empty: no action buttons and no hints.
        g_variant_builder_init(&acciones, G_VARIANT_TYPE("as"));
        GVariantBuilder pistas;
        g_variant_builder_init(&pistas, G_VARIANT_TYPE("a{sv}"));
        // The 0 asks for a new notification instead of replacing an earlier one, the empty string
        // gives no icon, and -1 leaves the display time to the server. The result is a floating
        // reference that the call below consumes, so args is not released.
        GVariant* args = g_variant_new("(susssasa{sv}i)", kAplicacion, 0u, "", titulo.c_str(), cuerpo.c_str(), &acciones,
                                       &pistas, -1);
        GVariant* r = g_dbus_connection_call_sync(c, kServicio, kObjeto, kServicio, "Notify", args,
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kEsperaMs, nullptr, &e.e);
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
        if (!r) return nucleo::fallo_traducible("No se pudo mostrar la notificación: {error}",
                {{"error", std::string(e.texto())}});
        g_variant_unref(r);
        return nucleo::hecho();
    }

private:
    std::string bus_;
};

constinit Instancia<Notificaciones> instancia_notificaciones([] { return notificaciones_dbus(); });

}  // namespace

std::shared_ptr<Notificaciones> notificaciones_dbus(std::string bus) {
    return std::make_shared<NotificacionesDbus>(std::move(bus));
}

std::shared_ptr<Notificaciones> notificaciones() { return instancia_notificaciones.obtener(); }

void fijar_notificaciones(std::shared_ptr<Notificaciones> n) { instancia_notificaciones.fijar(std::move(n)); }

}  // namespace plataforma
