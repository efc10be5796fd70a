#pragma once
// The machine's power supplies as the kernel lists them: the PC's own battery and mains adapter
// (scope "System", or no scope at all on older drivers) and the batteries of peripherals whose
// drivers publish one (scope "Device": HID devices, game controllers, wireless mice).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

struct FuenteAlimentacion {
    std::string nombre;      // the supply's own name ("BAT0", "ps-controller-battery-a0:b1:…")
    std::string tipo;        // "Battery", "Mains", "USB", …
    std::string ambito;      // "System", "Device" or empty when the driver does not say
    std::string estado;      // "Charging", "Discharging", "Full", "Not charging", "Unknown" or empty
    std::string nivel_texto; // the coarse level of drivers without a percent: "Full", "High", "Normal", "Low", "Critical"
    std::string modelo;
    std::string fabricante;
    std::optional<int> capacidad;        // percent, as given (may exceed 100 on a confused driver)
    std::optional<bool> en_linea;        // mains and USB supplies: power is coming in
    std::optional<bool> presente;        // batteries: a battery is in its bay
    std::optional<std::int64_t> segundos_para_vaciar;
    std::optional<std::int64_t> energia_ahora, potencia_ahora;  // µWh, µW
    std::optional<std::int64_t> carga_ahora, corriente_ahora;   // µAh, µA
    bool operator==(const FuenteAlimentacion&) const = default;
};

class Alimentacion {
public:
    virtual ~Alimentacion() = default;
    // Every supply, in name order; empty when none can be read. Reads small files only.
    virtual std::vector<FuenteAlimentacion> fuentes() = 0;
};

std::shared_ptr<Alimentacion> alimentacion();
void fijar_alimentacion(std::shared_ptr<Alimentacion> a);  // nullptr: back to the host's

// The host's: `raiz`/sys/class/power_supply/*/uevent.
std::shared_ptr<Alimentacion> alimentacion_linux(std::filesystem::path raiz = "/");

// One supply's uevent text ("POWER_SUPPLY_NAME=BAT0" lines). `nombre` stands for the name when
// the text gives none. Lines it does not know, and numbers that do not parse, are left out.
FuenteAlimentacion leer_uevent(std::string_view texto, std::string_view nombre = {});

}  // namespace plataforma
