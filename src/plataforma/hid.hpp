#pragma once
// Access to the machine's HID interfaces: the list of interfaces (ids, interface number, top-level
// usage page and usage, strings), reports in and out of an open interface with a time-out, and the
// value capabilities of an interface's report descriptor. Behind an interface so that tests drive
// scripted devices; the host's goes through hidapi's hidraw backend and /sys/class/hidraw.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plataforma/descriptor_hid.hpp"

namespace plataforma::hid {

// One top-level collection of one interface of one device: a device with several collections on
// an interface is listed once per collection, with the same path.
struct Interfaz {
    std::string ruta;
    std::uint16_t vendedor = 0;
    std::uint16_t producto = 0;
    int interfaz = -1;  // USB interface number; -1 when the bus has none (Bluetooth)
    std::uint16_t pagina = 0;
    std::uint16_t uso = 0;
    std::string producto_texto, fabricante, serie;
    bool operator==(const Interfaz&) const = default;
};

// Why a transfer gave nothing: the device refused or errored, or did not answer in time.
enum class Fallo { falla, no_contesta };

struct Transferencia {
    std::vector<std::uint8_t> bytes;
    std::optional<Fallo> fallo;
    bool ok() const { return !fallo; }
};

// One open interface. Buffers start with the report id byte (0 when the device uses none).
class Abierto {
public:
    virtual ~Abierto() = default;
    virtual bool escribir(std::span<const std::uint8_t> informe) = 0;
    // The next input report, waiting at most `espera`: empty when none came, none on a read error.
    virtual std::optional<std::vector<std::uint8_t>> leer(std::size_t maximo, std::chrono::milliseconds espera) = 0;
    virtual Transferencia enviar_caracteristica(std::span<const std::uint8_t> informe) = 0;
    // A feature (or, on request, input) report asked for by id, at most `largo` bytes with the id.
    virtual Transferencia leer_caracteristica(std::uint8_t id, std::size_t largo) = 0;
    virtual Transferencia leer_entrada(std::uint8_t id, std::size_t largo) = 0;
};

class Acceso {
public:
    virtual ~Acceso() = default;
    // Every interface; none when the facility cannot be had at all (no hidraw, no library).
    virtual std::optional<std::vector<Interfaz>> enumerar() = 0;
    // None when the interface cannot be opened for reading and writing (no permission, gone).
    virtual std::unique_ptr<Abierto> abrir(const Interfaz& i) = 0;
    // The interface's report descriptor, read; none when it cannot be read or parsed.
    virtual std::optional<Descriptor> descriptor(const Interfaz& i) = 0;
};

std::shared_ptr<Acceso> acceso();
void fijar_acceso(std::shared_ptr<Acceso> a);  // nullptr: back to the host's

// The host's; report descriptors come from `raiz`/sys/class/hidraw/<node>/device/report_descriptor.
std::shared_ptr<Acceso> acceso_linux(std::filesystem::path raiz = "/");

}  // namespace plataforma::hid
