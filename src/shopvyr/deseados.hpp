#pragma once
// The store page's wishlist: one local list in the data folder, newest first, and what the page
// shows under its wishlist tab: that list with current prices, then the user's Steam wishlist.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "shopvyr/busqueda.hpp"
#include "shopvyr/registros.hpp"

namespace puente {
class Despachador;
}
namespace biblioteca {
class Biblioteca;
}

namespace shopvyr {

class Estado;

inline constexpr std::size_t kMaxDeseados = 300;

struct Deseado {
    std::string nombre;
    std::string tienda;  // a store key that makes a link
    std::string ruta;    // that store's key of the game
    std::optional<std::uint64_t> appid;
    std::optional<std::string> portada;
    std::int64_t anadido = 0;  // seconds since 1970 UTC
};

std::optional<std::filesystem::path> ruta_deseados();

// Strict: a missing or ill-typed member, or a negative or fractional appid, refuses the whole list.
nucleo::Resultado<std::vector<Deseado>> deseados_de_json(const Json& j);
// Pretty, two spaces, appid and portada always present; "[]" when empty.
std::string texto_deseados(const std::vector<Deseado>& lista);

// The stored list, read under the data files' common rules (retried, a damaged file set aside);
// empty whenever it cannot be had.
std::vector<Deseado> leer_deseados();

// Adds (`si`) or removes the given entries. "sin carpeta", "Enlace no permitido", the full-list
// sentence, or the read failure of a file that exists and could not be read (never written over).
nucleo::Resultado<void> desear(const std::vector<Deseado>& juegos, bool si);
std::vector<std::string> claves_deseados();

// The account last used on this PC, from a loginusers.vdf text: its 17-digit key.
std::optional<std::string> cuenta_de_login(std::string_view texto);
// The same from the Steam client's folder, when there is one.
std::optional<std::string> cuenta_steam();

struct ListaSteam {
    std::string estado;  // "bien", "vacia", "sin_cuenta" or "sin_red"
    std::vector<std::uint64_t> ids;
};
// A GetWishlist reply's items, most recently added first, at most 300.
std::vector<std::uint64_t> ids_lista_steam(const Json& respuesta);
ListaSteam lista_steam(const std::optional<std::string>& cuenta);

// Merges `g` into a record of the same game (equal appids, or equal name keys with no store
// offered under two keys), else appends it.
void anadir_resultado(std::vector<JuegoTienda>& lista, JuegoTienda g);
// One non-Steam entry looked up in its own store: the result whose first price has its key.
std::optional<JuegoTienda> buscar_en_su_tienda(Estado& e, const Deseado& d);

struct Deseados {
    std::vector<JuegoTienda> juegos;
    std::string steam;
    std::vector<std::string> fallos;
};
Deseados deseados_con_precios(Estado& e, const std::optional<std::string>& cuenta, const Propios& propios);
Json deseados_json(const Deseados& d);

void conectar_deseados(puente::Despachador& d, std::shared_ptr<Estado> estado, std::shared_ptr<biblioteca::Biblioteca> biblioteca);

}  // namespace shopvyr
