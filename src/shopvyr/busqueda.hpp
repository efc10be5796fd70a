#pragma once
// The store page's search: one store, or all four at once with their answers merged into one
// list, with the user's currency, its price caps and the stores that did not answer.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "shopvyr/registros.hpp"

namespace biblioteca {
class Biblioteca;
}

namespace shopvyr {

class Estado;
struct IndicePropios;

struct Busqueda {
    std::vector<JuegoTienda> juegos;
    std::uint64_t total = 0;
    bool mas = false;
    std::vector<std::string> fallos;     // display names of the stores that did not answer, in the stores' order
    std::vector<std::string> ilegibles;  // and of those that answered what cannot be read
    std::string moneda;
    std::array<std::uint32_t, 4> topes{};
};
Json busqueda_json(const Busqueda& b);

// The caps the price filter offers for a currency, ascending.
std::array<std::uint32_t, 4> topes_de_moneda(std::string_view moneda);

// The lists taken in turns, first records first; records with the same name key become one, at
// the place of the first.
std::vector<JuegoTienda> mezclar_listas(std::vector<std::vector<JuegoTienda>> listas);
// Released games before upcoming ones, each group latest first; no date counts as 0.
void ordenar_novedades(std::vector<JuegoTienda>& juegos, std::int64_t ahora);
// The currency most price entries are in (the first counted wins a tie); "" without any.
std::string divisa_mayoritaria(const std::vector<JuegoTienda>& juegos);

// `tienda`: "steam", "gog", "epic" or "xbox" searches that store alone; anything else all four.
// Blocks on the network.
// `propios` is asked once, after the stores have answered.
using Propios = std::function<IndicePropios()>;
nucleo::Resultado<Busqueda> buscar_en_tiendas(Estado& e, std::string_view tienda, const Filtros& f, std::uint32_t pagina,
                                              const Propios& propios);
nucleo::Resultado<Busqueda> buscar_en_tiendas(Estado& e, std::string_view tienda, const Filtros& f, std::uint32_t pagina,
                                              biblioteca::Biblioteca& b);

}  // namespace shopvyr
