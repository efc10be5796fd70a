#pragma once
// A HID device's report descriptor read into what the features ask of a HID interface: its
// top-level collections, the byte length of each report kind and its value capabilities (the
// fields that carry a number rather than buttons), and the value of one capability in a report.
// Report buffers follow the Windows convention: the first byte is the report id (0 when the
// device uses none), the report's fields follow it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma::hid {

enum class Tipo : char { entrada = 'E', salida = 'S', caracteristica = 'F' };

struct Coleccion {
    std::uint16_t pagina = 0;
    std::uint16_t uso = 0;
    bool operator==(const Coleccion&) const = default;
};

struct CapacidadValor {
    Tipo tipo = Tipo::entrada;
    std::uint8_t informe = 0;  // report id, 0 when the device uses none
    std::uint16_t pagina = 0;
    std::uint16_t uso = 0;
    std::int32_t minimo = 0;   // logical range
    std::int32_t maximo = 0;
    std::uint16_t bits = 0;    // of one field
    std::uint16_t cuenta = 0;  // fields with this usage, one after the other
    std::uint32_t desde = 0;   // bit offset of the first field after the report id byte
    std::uint16_t coleccion = 0;  // the collection it sits in, in the order collections open
    bool operator==(const CapacidadValor&) const = default;
};

struct Descriptor {
    std::vector<Coleccion> superiores;  // top-level collections
    std::vector<CapacidadValor> valores;
    // The longest report of each kind, report id byte included; 0 when the kind has none.
    std::uint32_t largo_entrada = 0, largo_salida = 0, largo_caracteristica = 0;
    // The report ids of each kind, in the order they first appear.
    std::vector<std::uint8_t> informes_entrada, informes_caracteristica;
};

// The kernel never hands over a longer one.
inline constexpr std::size_t kMaximoDescriptor = 4096;

nucleo::Resultado<Descriptor> leer_descriptor(std::span<const std::uint8_t> bytes);

// The capability's first field in `informe`; none when the buffer is another report's or too short.
std::optional<std::int64_t> valor_uso(const CapacidadValor& c, std::span<const std::uint8_t> informe);

}  // namespace plataforma::hid
