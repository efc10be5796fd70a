#pragma once
// The one pass over every store and launcher on this machine: each scanner in a fixed order,
// the owned-but-not-installed games, then one order and one entry per game.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "biblioteca/biblioteca.hpp"

namespace tiendas {
struct Estado;
}

namespace biblioteca {

// The steps of a scan as the page counts them: one per store source, and the last for what the
// library adds after the stores (games without a launcher, emulated games).
inline constexpr std::size_t kPasosEscaneo = 20;

// Tells every window how far a scan has gone ("biblioteca_progreso" {hechas, total}).
void avisar_escaneo(std::size_t hechas);

// Every store game found, installed first, without repeats, sorted by name. Never fails: a source
// that cannot be read adds nothing.
std::vector<Juego> escanear_tiendas(tiendas::Estado& estado);

// The final order and de-duplication of the scan: installed before not installed; repeated ids
// dropped; installed games of one store in the same folder kept once; a not-installed game with
// the name key of an earlier game of its store dropped; then by name.
void ordenar_y_depurar(std::vector<Juego>& juegos);

// (store, name key): the key two copies of one game share within a store.
std::pair<std::string, std::string> clave_de_juego(const Juego& j);

}  // namespace biblioteca
