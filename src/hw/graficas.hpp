#pragma once
// Which graphics adapters are real, which are integrated, their order, their PCI ids, and the
// specific name of an integrated GPU told by the processor's model.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace hw {

struct IdsPci {
    std::uint16_t ven = 0;
    std::uint16_t dev = 0;
    std::uint16_t subsys_ven = 0;
    std::uint16_t subsys_dev = 0;
    bool operator==(const IdsPci&) const = default;
};

std::string normalizar_modelo(std::string_view nombre);
bool es_integrada(std::string_view nombre_grafica);
std::string grafica_integrada_de_cpu(std::string_view nombre_grafica, std::string_view nombre_cpu);
std::optional<std::string> grafica_ryzen(std::uint32_t numero, std::string_view sufijo);
std::optional<IdsPci> ids_pci(std::string_view id_pnp);
bool nombre_microsoft(std::string_view nombre);
bool grafica_basica(const Json& entrada);
bool grafica_virtual(std::string_view nombre);

struct GraficaReal {
    std::string nombre;
    float vram_gib = 0;
};
std::vector<GraficaReal> graficas_reales(const std::vector<Json>& gpus);
// Negative: a goes first. Discrete before integrated, then more memory first.
int orden_graficas(const GraficaReal& a, const GraficaReal& b);
// Sorted stably by orden_graficas.
void ordenar_graficas(std::vector<GraficaReal>& g);

}  // namespace hw
