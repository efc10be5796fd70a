#include "plataforma/bluetooth.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <optional>

#include "nucleo/utf8.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/linux/dbus.hpp"

namespace plataforma {

namespace {

// BlueZ answers from memory; a service that hangs must not hold up the inventory.
constexpr int kEsperaBluezMs = 3000;

std::optional<std::uint16_t> hex4_modalias(std::string_view t) {
    if (t.size() != 4) return std::nullopt;
    std::uint16_t v = 0;
    for (char c : t) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = static_cast<std::uint16_t>(v * 16 + d);
    }
    return v;
}

std::string texto_bluez(GVariant* propiedades, const char* nombre) {
    GVariant* v = g_variant_lookup_value(propiedades, nombre, G_VARIANT_TYPE_STRING);
    if (!v) return {};
    gsize n = 0;
    const gchar* s = g_variant_get_string(v, &n);
    std::string r = nucleo::utf8::con_sustitucion(std::string_view(s, n));
    g_variant_unref(v);
    return r;
}

bool booleano_bluez(GVariant* propiedades, const char* nombre) {
    GVariant* v = g_variant_lookup_value(propiedades, nombre, G_VARIANT_TYPE_BOOLEAN);
    if (!v) return false;
    bool r = g_variant_get_boolean(v);
    g_variant_unref(v);
    return r;
}

std::vector<DispositivoBluetooth> de_objetos_bluez(GVariant* objetos) {
    std::vector<DispositivoBluetooth> r;
    GVariantIter it;
    g_variant_iter_init(&it, objetos);
    const gchar* ruta = nullptr;
    GVariant* interfaces = nullptr;
    while (g_variant_iter_next(&it, "{&o@a{sa{sv}}}", &ruta, &interfaces)) {
        GVariant* p = g_variant_lookup_value(interfaces, "org.bluez.Device1", G_VARIANT_TYPE_VARDICT);
        GVariant* pila = g_variant_lookup_value(interfaces, "org.bluez.Battery1", G_VARIANT_TYPE_VARDICT);
        g_variant_unref(interfaces);
        DispositivoBluetooth d;
        if (pila) {
            if (GVariant* v = g_variant_lookup_value(pila, "Percentage", G_VARIANT_TYPE_BYTE)) {
                d.bateria = g_variant_get_byte(v);
                g_variant_unref(v);
            }
            g_variant_unref(pila);
        }
        if (!p) continue;
        d.direccion = texto_bluez(p, "Address");
        d.anunciado = texto_bluez(p, "Name");
        d.nombre = texto_bluez(p, "Alias");
        if (d.nombre.empty()) d.nombre = d.anunciado;
        d.icono = texto_bluez(p, "Icon");
        leer_modalias(texto_bluez(p, "Modalias"), d);
        if (GVariant* u = g_variant_lookup_value(p, "UUIDs", G_VARIANT_TYPE_STRING_ARRAY)) {
            gsize n = 0;
            const gchar** lista = g_variant_get_strv(u, &n);
            for (gsize i = 0; i < n; ++i) {
                std::string s = nucleo::utf8::con_sustitucion(lista[i]);
                std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
                d.uuids.push_back(std::move(s));
            }
            g_free(lista);
            g_variant_unref(u);
        }
        // Older BlueZ has no separate bond flag; either one means the pairing is kept.
        d.emparejado = booleano_bluez(p, "Paired") || booleano_bluez(p, "Bonded");
        d.conectado = booleano_bluez(p, "Connected");
        g_variant_unref(p);
        r.push_back(std::move(d));
    }
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.direccion < b.direccion; });
    return r;
}

class BluetoothBluez final : public Bluetooth {
public:
    explicit BluetoothBluez(std::string direccion) : direccion_(std::move(direccion)) {}

    std::vector<DispositivoBluetooth> dispositivos() override {
        std::string error;
        GDBusConnection* c = dbus::conectar(G_BUS_TYPE_SYSTEM, direccion_, error);
        if (!c) return {};
        dbus::Error e;
        // Never start the Bluetooth service just to ask it: absent is an answer.
        GVariant* r = g_dbus_connection_call_sync(c, "org.bluez", "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                                                  nullptr, G_VARIANT_TYPE("(a{oa{sa{sv}}})"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kEsperaBluezMs, nullptr, &e.e);
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
        if (!r) return {};
        GVariant* objetos = g_variant_get_child_value(r, 0);
        auto lista = de_objetos_bluez(objetos);
        g_variant_unref(objetos);
        g_variant_unref(r);
        return lista;
    }

private:
    std::string direccion_;
};

constinit Instancia<Bluetooth> instancia_bluetooth([] { return bluetooth_bluez(); });

}  // namespace

bool leer_modalias(std::string_view m, DispositivoBluetooth& d) {
    std::uint16_t fuente = 0;
    if (m.substr(0, 4) == "usb:") {
        fuente = 2;
        m.remove_prefix(4);
    } else if (m.substr(0, 10) == "bluetooth:") {
        fuente = 1;
        m.remove_prefix(10);
    } else {
        return false;
    }
    if (m.size() < 10 || m[0] != 'v' || m[5] != 'p') return false;
    auto vid = hex4_modalias(m.substr(1, 4)), pid = hex4_modalias(m.substr(6, 4));
    if (!vid || !pid) return false;
    d.fuente = fuente;
    d.vid = *vid;
    d.pid = *pid;
    return true;
}

std::vector<DispositivoBluetooth> dispositivos_bluez(std::string_view objetos) {
    GBytes* b = g_bytes_new(objetos.data(), objetos.size());
    GVariant* v = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE("a{oa{sa{sv}}}"), b, FALSE));
    g_bytes_unref(b);
    auto r = de_objetos_bluez(v);
    g_variant_unref(v);
    return r;
}

std::shared_ptr<Bluetooth> bluetooth_bluez(std::string direccion) { return std::make_shared<BluetoothBluez>(std::move(direccion)); }

std::shared_ptr<Bluetooth> bluetooth() { return instancia_bluetooth.obtener(); }

void fijar_bluetooth(std::shared_ptr<Bluetooth> b) { instancia_bluetooth.fijar(std::move(b)); }

}  // namespace plataforma
