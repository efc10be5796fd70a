#pragma once
// The Chromecast search: one short multicast DNS browse for "_googlecast._tcp.local" on the home
// network, with the DNS reader it needs. Blocking: run it on a blocking thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "tvvyr/ajustes.hpp"

namespace tvvyr::cast {

inline constexpr const char* kServicio = "_googlecast._tcp.local";
inline constexpr std::uint16_t kPuertoCast = 8009;
// A flood of distinct answers on the home network cannot grow the search's list past this.
inline constexpr std::size_t kMaxEquipos = 256;

// The PTR question for the service, asking for unicast answers.
std::array<std::uint8_t, 40> consulta();

struct Nombre {
    std::string texto;       // labels joined with "."
    std::size_t siguiente;   // offset just after the name where it was read
};
// The name at `desde`, following compression pointers; nothing when it runs out of the packet or
// needs a 64th label or pointer (which is what bounds a pointer loop).
std::optional<Nombre> leer_nombre(std::span<const std::uint8_t> paquete, std::size_t desde);

// The devices one packet describes; `origen` (host byte order) stands in for a missing address.
std::vector<Equipo> leer_paquete(std::span<const std::uint8_t> paquete, std::uint32_t origen);

// 2 to 15 seconds.
std::uint64_t limitar_segundos(std::uint64_t segundos);

// First of each id (full lower-casing) kept, then a stable sort by lower-cased name.
void ordenar_equipos(std::vector<Equipo>& equipos);

// The devices heard within `segundos` (clamped), or a sentence. With `buscado`, the search ends
// after the pass in which a device with that id (ASCII case ignored) answered.
nucleo::Resultado<std::vector<Equipo>> buscar(std::uint64_t segundos, const std::optional<std::string>& buscado);

}  // namespace tvvyr::cast
