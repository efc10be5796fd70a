#pragma once
// What a test's fake D-Bus service does on a private bus: connect to it, and take its well-known
// name there.
#include <gio/gio.h>

#include <string>

namespace apoyo {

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

}  // namespace apoyo
