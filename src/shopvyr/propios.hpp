#pragma once
// What the searches' records are finished with: the marks of the games the user already has and
// of the ones the deals feed gives away now, one game's records from two stores made one, and the
// order by lowest price in one currency.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shopvyr/registros.hpp"

namespace biblioteca {
class Biblioteca;
struct Juego;
}  // namespace biblioteca
namespace lootvyr {
struct Oferta;
}

namespace shopvyr {

struct JuegoPropio {
    std::string tienda;     // the library's store key
    std::string id_tienda;  // the store's own id of the game
    std::string clave;      // the name key of its name
};
struct JuegoRegalado {
    std::string tienda;  // the store key of the feed entry's store ("otra" when unknown)
    std::string clave;
};
// Built once per answer, from copies: nothing of it is kept.
struct IndicePropios {
    std::vector<JuegoPropio> biblioteca;
    std::vector<JuegoRegalado> regalos;
};

IndicePropios indice_propios(const std::vector<biblioteca::Juego>& juegos, const std::vector<lootvyr::Oferta>& ofertas);
// The library state's games (or the saved library's) and the deals feed's current entries.
IndicePropios indice_propios(biblioteca::Biblioteca& b);

// `clave`: the record's name key; `id_steam`: its Steam app id in decimal, when it has one.
bool coincide_propio(std::string_view clave, const std::optional<std::string>& id_steam, const JuegoPropio& j);
// Fills `tienes` and `gratis_lootvyr` of every record, replacing what they held.
void marcar_propios(std::vector<JuegoTienda>& juegos, const IndicePropios& indice);

// `b`'s prices of stores `a` lacks join `a`'s, and `a` takes the few members it lacks from `b`.
void fusionar_juego(JuegoTienda& a, JuegoTienda&& b);

// The lowest hundredths among the record's prices in `divisa`; the 64-bit maximum without one.
std::int64_t menor_precio(const JuegoTienda& g, std::string_view divisa);
// Stable: equal prices keep their order, records without a price in `divisa` go last.
void ordenar_por_precio(std::vector<JuegoTienda>& juegos, std::string_view divisa);

}  // namespace shopvyr
