#pragma once
// Taking entries out of the library and giving them back. A hidden entry keeps the user's answer
// on whether it is a game (a contribution), stays out of every later listing and is shown among
// the hidden entries with those the rules database hides on its own.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/juegos/estado.hpp"
#include "nucleo/resultado.hpp"

namespace biblioteca {

// A copy of the library's game, or "No se encuentra el juego {id}"; the lock sentence when the
// library lock is poisoned.
nucleo::Resultado<Juego> juego_de_biblioteca(Biblioteca& b, std::string_view id);

// Marks the entry (replacing an earlier mark) and takes it out of the library map at once. An
// installed game with a folder joins the hidden installed games (once). With sending switched on
// (`envio_activado`), a contribution pass starts without its waits.
[[nodiscard]] nucleo::Resultado<void> clasificar_quitar(const Vecinos& v, const std::optional<fs::path>& carpeta_datos,
                                                        std::string_view id, bool es_juego, bool envio_activado);

// Drops the entry's mark; a not-a-game entry of the rules database is shown from then on. The map
// is left alone: the entry comes back with the next listing. Never fails.
void devolver_a_biblioteca(const Vecinos& v, const std::optional<fs::path>& carpeta_datos, std::string_view id);

// The user's marks, then the entries the rules database hid that carry no mark, sorted by the
// lower-cased name (stable).
std::vector<tiendas::Oculto> entradas_ocultas(const Vecinos& v, const std::optional<fs::path>& carpeta_datos);

}  // namespace biblioteca
