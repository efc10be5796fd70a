// Paired Bluetooth devices from BlueZ: a fake of its object manager on a private bus, and what
// the host does when there is no bus or no BlueZ on it.
#include "plataforma/bluetooth.hpp"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "apoyo/bus_privado.hpp"

namespace {

using plataforma::DispositivoBluetooth;

// org.bluez on a private bus, answering GetManagedObjects with the objects a test gives it in
// GVariant's text form.
class BluezFalso {
public:
    explicit BluezFalso(std::string objetos, bool tomar_nombre = true) : objetos_(std::move(objetos)) {
        direccion_ = bus_.direccion();
        bucle_.emplace(direccion_, tomar_nombre ? "org.bluez" : nullptr, kXml, [this](GDBusConnection* c, GDBusNodeInfo* info) {
            GDBusInterfaceVTable tabla{&BluezFalso::al_llamar, nullptr, nullptr, {}};
            g_dbus_connection_register_object(c, "/", info->interfaces[0], &tabla, this, nullptr, nullptr);
        });
    }
    ~BluezFalso() {
        bucle_.reset();
    }
    const std::string& direccion() const { return direccion_; }
    int llamadas() {
        std::lock_guard g(m_);
        return llamadas_;
    }

private:
    static constexpr const char* kXml = R"(<node><interface name="org.freedesktop.DBus.ObjectManager">
      <method name="GetManagedObjects"><arg type="a{oa{sa{sv}}}" direction="out"/></method>
    </interface></node>)";

    static void al_llamar(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                          GDBusMethodInvocation* inv, gpointer datos) {
        auto* yo = static_cast<BluezFalso*>(datos);
        {
            std::lock_guard g(yo->m_);
            ++yo->llamadas_;
        }
        GVariant* v = g_variant_parse(G_VARIANT_TYPE("a{oa{sa{sv}}}"), yo->objetos_.c_str(), nullptr, nullptr, nullptr);
        g_dbus_method_invocation_return_value(inv, g_variant_new_tuple(&v, 1));
    }

    std::string objetos_;
    apoyo::BusPrivado bus_;
    std::string direccion_;
    std::mutex m_;
    int llamadas_ = 0;
    std::optional<apoyo::BucleBus> bucle_;  // made once the bus is up, gone before it goes down
};

// An adapter, a paired headset with an alias, a pad whose service list came in upper case, a
// device BlueZ has only seen (no name, no Device ID), and a device object whose properties have
// the wrong types.
const char* const kObjetos = R"({
  objectpath '/org/bluez': {'org.freedesktop.DBus.Introspectable': @a{sv} {}},
  '/org/bluez/hci0': {'org.bluez.Adapter1': {'Address': <'00:1A:7D:DA:71:13'>, 'Powered': <true>}},
  '/org/bluez/hci0/dev_14_3F_A6_01_02_03': {
    'org.freedesktop.DBus.Properties': @a{sv} {},
    'org.bluez.Device1': {'Address': <'14:3F:A6:01:02:03'>, 'Name': <'WH-1000XM4'>, 'Alias': <'Auriculares de Ana'>,
      'Icon': <'audio-headset'>, 'Modalias': <'bluetooth:v054Cp0D58d0510'>, 'Paired': <true>, 'Connected': <false>,
      'UUIDs': <['0000110b-0000-1000-8000-00805f9b34fb', '0000111e-0000-1000-8000-00805f9b34fb']>},
    'org.bluez.Battery1': {'Percentage': <byte 0x52>, 'Source': <'HFP'>}},
  '/org/bluez/hci0/dev_98_7A_14_0A_0B_0C': {
    'org.bluez.Device1': {'Address': <'98:7A:14:0A:0B:0C'>, 'Name': <'Xbox Wireless Controller'>, 'Icon': <'input-gaming'>,
      'Modalias': <'usb:v045Ep0B13d0509'>, 'Bonded': <true>, 'Connected': <true>,
      'UUIDs': <['00001812-0000-1000-8000-00805F9B34FB']>},
    'org.bluez.Input1': {'ReconnectMode': <'device'>},
    'org.bluez.Battery1': {'Percentage': <uint32 40>}},
  '/org/bluez/hci0/dev_5C_F9_38_99_88_77': {'org.bluez.Device1': {'Address': <'5C:F9:38:99:88:77'>, 'Paired': <false>}},
  '/org/bluez/hci0/dev_00_00_00_00_00_01': {
    'org.bluez.Device1': {'Address': <uint32 7>, 'Name': <['x']>, 'Paired': <'yes'>, 'Modalias': <'usb:vZZZZp0000'>}}
})";

TEST(BluetoothBluez, lee_los_dispositivos_del_gestor_de_objetos) {
    BluezFalso bluez(kObjetos);
    auto lista = plataforma::bluetooth_bluez(bluez.direccion())->dispositivos();
    ASSERT_EQ(lista.size(), 4u);  // the adapter and the bare object are no devices
    // In address order; a property of the wrong type reads as absent.
    EXPECT_EQ(lista[0], (DispositivoBluetooth{}));
    DispositivoBluetooth cascos{"14:3F:A6:01:02:03",
                                "Auriculares de Ana",
                                "WH-1000XM4",
                                "audio-headset",
                                1,
                                0x054C,
                                0x0D58,
                                {"0000110b-0000-1000-8000-00805f9b34fb", "0000111e-0000-1000-8000-00805f9b34fb"},
                                true,
                                false,
                                0x52};
    EXPECT_EQ(lista[1], cascos);
    EXPECT_EQ(lista[2].direccion, "5C:F9:38:99:88:77");
    EXPECT_FALSE(lista[2].emparejado);
    EXPECT_EQ(lista[2].nombre, "");
    EXPECT_EQ(lista[2].fuente, 0);
    DispositivoBluetooth mando{"98:7A:14:0A:0B:0C",
                               "Xbox Wireless Controller",
                               "Xbox Wireless Controller",
                               "input-gaming",
                               2,
                               0x045E,
                               0x0B13,
                               {"00001812-0000-1000-8000-00805f9b34fb"},
                               true,
                               true,
                               std::nullopt};
    // A percentage of the wrong type reads as no battery.
    EXPECT_EQ(lista[3], mando);
}

TEST(BluetoothBluez, sin_bus_o_sin_bluez_no_hay_dispositivos) {
    EXPECT_TRUE(plataforma::bluetooth_bluez("unix:path=/nonexistent/kestrun-sin-bus")->dispositivos().empty());
    // A bus where nobody holds the name: answered at once, and BlueZ is not started to ask it.
    BluezFalso sin_nombre(kObjetos, false);
    auto antes = std::chrono::steady_clock::now();
    EXPECT_TRUE(plataforma::bluetooth_bluez(sin_nombre.direccion())->dispositivos().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(3));
    EXPECT_EQ(sin_nombre.llamadas(), 0);
}

TEST(BluetoothBluez, modalias) {
    struct Caso {
        const char* texto;
        bool vale;
        std::uint16_t fuente, vid, pid;
    } casos[] = {
        {"usb:v054Cp0CE6d0100", true, 2, 0x054C, 0x0CE6},
        {"bluetooth:v004Cp200Ed0100", true, 1, 0x004C, 0x200E},
        {"usb:v046dpb023", true, 2, 0x046D, 0xB023},  // no release part, lower case
        {"", false, 0, 0, 0},
        {"pci:v054Cp0CE6d0100", false, 0, 0, 0},
        {"usb:v054Cp0CE", false, 0, 0, 0},
        {"usb:v05 4p0CE6", false, 0, 0, 0},
        {"usb:x054Cp0CE6", false, 0, 0, 0},
    };
    for (const auto& c : casos) {
        DispositivoBluetooth d;
        EXPECT_EQ(plataforma::leer_modalias(c.texto, d), c.vale) << c.texto;
        EXPECT_EQ(d.fuente, c.fuente) << c.texto;
        EXPECT_EQ(d.vid, c.vid) << c.texto;
        EXPECT_EQ(d.pid, c.pid) << c.texto;
    }
}

// The serialised answer as the bus delivers it; bytes that are not one give nothing.
TEST(BluetoothBluez, respuesta_serializada) {
    GVariant* v = g_variant_ref_sink(g_variant_parse(G_VARIANT_TYPE("a{oa{sa{sv}}}"), kObjetos, nullptr, nullptr, nullptr));
    ASSERT_TRUE(v);
    std::string bytes(static_cast<const char*>(g_variant_get_data(v)), g_variant_get_size(v));
    g_variant_unref(v);
    auto lista = plataforma::dispositivos_bluez(bytes);
    ASSERT_EQ(lista.size(), 4u);
    EXPECT_EQ(lista[1].nombre, "Auriculares de Ana");
    for (std::size_t n = 0; n < bytes.size(); n += 13) EXPECT_LE(plataforma::dispositivos_bluez(bytes.substr(0, n)).size(), 4u);
    EXPECT_TRUE(plataforma::dispositivos_bluez("").empty());
    EXPECT_TRUE(plataforma::dispositivos_bluez(std::string(64, '\xff')).empty());
}

}  // namespace
