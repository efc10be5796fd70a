#pragma once
// The Bluetooth devices this machine knows: those paired with it, connected or not, as the
// system's Bluetooth service lists them. On this host: BlueZ over the system D-Bus.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <string_view>

namespace plataforma {

struct DispositivoBluetooth {
    std::string direccion;  // "A0:B1:C2:D3:E4:F5"
    std::string nombre;     // what the user calls it (the alias), else what it announces
    std::string anunciado;  // the name the device itself announces
    std::string icono;      // the service's kind of device: "audio-headset", "input-gaming", ...
    // The Device ID record: source 1 is the Bluetooth SIG's vendor list, 2 the USB one; 0: none.
    std::uint16_t fuente = 0, vid = 0, pid = 0;
    std::vector<std::string> uuids;  // its services, lower case
    bool emparejado = false;
    bool conectado = false;
    // The charge the device reports through BlueZ's battery service, percent; none without it.
    std::optional<std::uint8_t> bateria;
    bool operator==(const DispositivoBluetooth&) const = default;
};

class Bluetooth {
public:
    virtual ~Bluetooth() = default;
    // May block briefly; empty when there is no Bluetooth service to ask.
    virtual std::vector<DispositivoBluetooth> dispositivos() = 0;
};

std::shared_ptr<Bluetooth> bluetooth();
void fijar_bluetooth(std::shared_ptr<Bluetooth> b);  // nullptr: back to the host's

// BlueZ on the system bus, or on the bus at `direccion` (a test's private bus).
std::shared_ptr<Bluetooth> bluetooth_bluez(std::string direccion = "");

// The Device ID modalias BlueZ gives ("usb:v054Cp0CE6d0100") into `d`; false when it is not one.
bool leer_modalias(std::string_view modalias, DispositivoBluetooth& d);

// The devices of an object manager's answer: its managed objects ("a{oa{sa{sv}}}") in GVariant's
// serialised form, as the bus delivered them. Anything that is not that form gives nothing.
std::vector<DispositivoBluetooth> dispositivos_bluez(std::string_view objetos);

}  // namespace plataforma
