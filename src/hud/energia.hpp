#pragma once
// The PC's own battery, from the power supplies the kernel lists (/sys/class/power_supply):
// its charge, whether mains power comes in, whether it charges, and the time left on battery.
#include <cstdint>
#include <optional>
#include <vector>

namespace plataforma {
struct FuenteAlimentacion;
}

namespace hud {

struct Energia {
    std::uint8_t nivel = 0;
    bool enchufado = false;
    bool cargando = false;
    std::optional<std::uint32_t> minutos;  // left on battery, when known
    bool operator==(const Energia&) const = default;
};

// None on a machine without a battery of its own (peripherals' batteries do not count), or
// whose battery gives no charge level within 0..100.
std::optional<Energia> estado_energia(const std::vector<plataforma::FuenteAlimentacion>& fuentes);
// The platform's power supplies.
std::optional<Energia> estado_energia();

}  // namespace hud
