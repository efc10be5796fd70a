#pragma once
// One contribution pass: everything new the user agreed to share, sent as one envelope, and only
// after the server took it remembered as sent. Blocks for the whole pass, network included: never
// on the interface thread. All memory of earlier passes lives in the data folder's files.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/json.hpp"

namespace biblioteca {
struct Juego;
}

namespace contribuir {

struct Vecinos;

inline constexpr std::uint64_t kEsperaTrasEnvio = 3600;
inline constexpr std::uint64_t kEsperaTrasError = 600;
inline constexpr std::uint64_t kRenovarHardware = 2'592'000;
inline constexpr std::size_t kSesionesPorPasada = 50;
inline constexpr std::size_t kMaximoSobre = 204'800;
inline constexpr std::size_t kMaximoHuellas = 5000;
inline constexpr std::uint32_t kFormatoEnvio = 2;

// "en curso", "desactivado", "espera", "nada nuevo", "limite", "servidor no disponible", "error" or
// "enviado". Never throws.
std::string enviar_contribuciones(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos, bool forzar);

// The seven lists the size limit may halve: each one of two or more entries keeps its larger half.
// False when none could be cut.
bool partir_listas(std::vector<std::vector<Json>*> listas);

// A pass on a thread of its own; its result is logged unless it says nothing happened.
void lanzar_envio(std::shared_ptr<const Vecinos> v, std::vector<biblioteca::Juego> juegos, bool forzar);
// Whether the background launcher logs this result.
bool resultado_se_anota(const std::string& resultado);

// After a game closed: 30 s later, with no game and no stress test running, one forced pass over
// the library's games, then the catalogue's own send.
void envio_al_cerrar_juego(std::shared_ptr<const Vecinos> v, const std::function<std::vector<biblioteca::Juego>()>& juegos,
                           const std::function<void()>& programar_catalogo);

}  // namespace contribuir
