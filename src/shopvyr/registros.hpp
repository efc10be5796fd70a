#pragma once
// The records every store search, the search across stores, the wishlist and the store page
// share: what the user filters by, one store's offer of a game, a game found in the stores and
// one store search's answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace shopvyr {

struct Filtros {
    std::string texto;
    std::optional<std::uint32_t> genero;  // a Steam tag id of the genre table
    std::string precio;                   // "", "gratis" or a whole amount in the user's currency
    bool oferta = false;
    std::string orden;  // "", "novedades", "opiniones" or "precio"
};
// Members of the wrong type are refused with a sentence naming the member; unknown ones are ignored.
nucleo::Resultado<Filtros> leer_filtros(const Json& j);

struct PrecioTienda {
    std::string tienda;  // "steam", "gog", "epic" or "xbox"
    std::string ruta;    // the game's key in that store
    bool gratis = false;
    std::optional<std::string> precio;
    std::optional<std::string> precio_antes;  // only while there is a discount
    std::int64_t descuento = 0;
    std::optional<std::int64_t> centimos;
    std::string divisa;
};
void to_json(Json& j, const PrecioTienda& p);

struct IdiomaJuego {
    bool texto = false;
    bool voces = false;
};
// {"texto":…,"voces":…}, or null when the store does not say.
Json idioma_json(const std::optional<IdiomaJuego>& i);

struct JuegoTienda {
    std::string tienda;
    std::optional<std::uint64_t> appid;
    std::string nombre;
    std::optional<std::string> portada;
    std::optional<std::string> fondo;
    std::vector<PrecioTienda> precios;
    std::optional<std::string> opinion;
    std::optional<std::int64_t> opinion_pct;
    std::int64_t opinion_nota = 0;
    std::int64_t opiniones = 0;
    std::optional<double> nota_gog;  // written as null when not finite
    std::optional<std::int64_t> fecha;
    std::vector<std::string> generos;
    std::string descripcion;
    std::vector<std::string> desarrolladores;
    std::optional<IdiomaJuego> idioma;
    bool deseado_steam = false;
    std::vector<std::string> tienes;
    std::optional<std::string> gratis_lootvyr;
};
void to_json(Json& j, const JuegoTienda& g);

struct PaginaTienda {
    std::vector<JuegoTienda> juegos;
    std::uint64_t total = 0;
};

// A fresh record of a store: everything else empty, null or zero.
JuegoTienda juego_nuevo(std::string_view tienda, std::string_view nombre);

// Writes the games under the key "juegos" of `destino` (an object, or null that becomes one).
void escribir_juegos(Json& destino, const std::vector<JuegoTienda>& juegos);

// The match key of a game's name: its letters and digits, lower-cased. Equal keys are one game.
std::string clave_nombre(std::string_view nombre);

}  // namespace shopvyr
