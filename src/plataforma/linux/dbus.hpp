#pragma once
// What the platform's D-Bus users share: each asks rarely, so each question opens a connection of
// its own, to the address it was given or to the default bus of its kind, and closes it after.
#include <gio/gio.h>

#include <string>

namespace plataforma::dbus {

struct Error {
    GError* e = nullptr;
    ~Error() { g_clear_error(&e); }
    std::string texto() const { return e && e->message ? e->message : "D-Bus"; }
};

// Null, with the reason in `error`, when there is no such bus.
inline GDBusConnection* conectar(GBusType tipo, const std::string& direccion, std::string& error) {
    Error e;
    std::string donde = direccion;
    if (donde.empty()) {
        gchar* d = g_dbus_address_get_for_bus_sync(tipo, nullptr, &e.e);
        if (!d) {
            error = e.texto();
            return nullptr;
        }
        donde = d;
        g_free(d);
    }
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        donde.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &e.e);
    if (!c) error = e.texto();
    return c;
}

}  // namespace plataforma::dbus
