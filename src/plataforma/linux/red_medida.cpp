#include "plataforma/red_medida.hpp"

#include <gio/gio.h>

#include "plataforma/linux/dbus.hpp"

namespace plataforma {

Medida conexion_medida(const std::string& bus) {
    std::string error;
    GDBusConnection* c = dbus::conectar(G_BUS_TYPE_SYSTEM, bus, error);
    if (!c) return Medida::desconocida;
    dbus::Error e;
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager",
                                              "org.freedesktop.DBus.Properties", "Get",
                                              g_variant_new("(ss)", "org.freedesktop.NetworkManager", "Metered"),
                                              G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e.e);
    g_object_unref(c);
    if (!r) return Medida::desconocida;
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    Medida m = Medida::desconocida;
    // NMMetered: 1 yes, 2 no, 3 guessed yes, 4 guessed no; 0 unknown.
    if (v && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
        const auto n = g_variant_get_uint32(v);
        if (n == 1 || n == 3) m = Medida::si;
        else if (n == 2 || n == 4) m = Medida::no;
    }
    if (v) g_variant_unref(v);
    g_variant_unref(r);
    return m;
}

}  // namespace plataforma
