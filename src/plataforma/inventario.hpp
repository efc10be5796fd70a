#pragma once
// The hardware inventory's pass of system facts: one JSON object in the forms the inventory
// rules read (processor, graphics adapters with their PCI ids, memory modules, drives, displays
// with their monitor codes, peripherals with their USB ids, network). Parts this host cannot
// tell are left empty, zero or null.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace plataforma {

struct DispositivoBluetooth;

class Inventario {
public:
    virtual ~Inventario() = default;
    // May block; the scan runs it on a worker of its own.
    virtual Json consulta_sistema() = 0;
};

std::shared_ptr<Inventario> inventario();
void fijar_inventario(std::shared_ptr<Inventario> i);  // nullptr: back to the host's

// The host's: /proc, /sys, /run/udev/data and /etc under `raiz` (a fixture tree in tests); the
// displays in use come from the monitor facility, the country from the locale variables of the
// environment facility.
std::shared_ptr<Inventario> inventario_linux(std::filesystem::path raiz = "/");

// A display adapter's name as the inventory gives it, from the PCI id list under `raiz`.
std::string nombre_grafica_pci(const std::filesystem::path& raiz, std::uint16_t vendedor, std::uint16_t dispositivo);

// ---- the sound devices present now --------------------------------------------------------

// Sound devices as device records (`id`, `nombre`, `bus`, `padre`, `nombre_padre`), the rows the
// headset rules read. The inventory lists headsets from the same rows.
class AparatosSonido {
public:
    virtual ~AparatosSonido() = default;
    // The sound cards present now with a USB device behind them; the built-in chips have no
    // name a player would know. Reads small files only.
    virtual std::vector<Json> tarjetas_usb() = 0;
};

std::shared_ptr<AparatosSonido> aparatos_sonido();
void fijar_aparatos_sonido(std::shared_ptr<AparatosSonido> a);  // nullptr: back to the host's

// The host's: the cards under `raiz`/sys/class/sound (a fixture tree in tests).
std::shared_ptr<AparatosSonido> aparatos_sonido_linux(std::filesystem::path raiz = "/");

// The record of a Bluetooth audio set: one that takes music, or failing that one that only
// carries calls. None for a device without an address or that is an input device.
std::optional<Json> fila_sonido_bluetooth(const DispositivoBluetooth& d);

// ---- readers of single files, each bounded for any bytes ----------------------------------

// A populated memory slot, with its SMBIOS memory type code (26 DDR4, 34 DDR5, ...).
struct ModuloMemoria {
    std::uint64_t bytes = 0;
    std::uint32_t mts = 0;  // configured speed
    std::uint32_t max = 0;  // rated speed
    std::uint32_t tipo = 0;
    std::string marca;
    std::string modelo;
    bool operator==(const ModuloMemoria&) const = default;
};

// The "E:" properties of one udev database entry; later repeats win.
std::map<std::string, std::string> propiedades_udev(std::string_view entrada);
// The MEMORY_DEVICE_n_* properties udev keeps for the firmware's memory table; empty slots left out.
std::vector<ModuloMemoria> modulos_udev(const std::map<std::string, std::string>& propiedades);
// The memory devices (type 17) of a raw SMBIOS structure table; empty slots left out.
std::vector<ModuloMemoria> modulos_smbios(std::string_view tabla);

// /proc/cpuinfo: the first processor's model name and vendor.
struct ProcesadorCpuinfo {
    std::string nombre;
    std::string marca;
};
ProcesadorCpuinfo leer_cpuinfo(std::string_view cpuinfo);

// /proc/swaps: the swap on disk in MiB (swap held in compressed memory is not a page file).
double leer_swaps(std::string_view swaps);

// os-release: KEY=value lines, values unquoted.
std::map<std::string, std::string> leer_os_release(std::string_view texto);

// The country of a locale name ("es_ES.UTF-8@euro" gives "ES"); empty when it names none.
std::string pais_de_locale(std::string_view locale);

// What an EDID block says of its monitor.
struct Edid {
    std::string codigo;  // "GSM5BBF"
    std::string fabricante;  // "GSM"
    std::string nombre;  // the monitor name descriptor, trimmed
    std::uint32_t ancho_cm = 0;
    std::uint32_t alto_cm = 0;
};
std::optional<Edid> leer_edid(std::string_view edid);

// The usage page and usage of each top-level collection of a HID report descriptor (a gamepad is
// page 1, usage 5), in the descriptor's order.
struct UsoHid {
    std::uint16_t pagina = 0;
    std::uint16_t uso = 0;
    bool operator==(const UsoHid&) const = default;
};
std::vector<UsoHid> usos_hid(std::string_view descriptor);

}  // namespace plataforma
