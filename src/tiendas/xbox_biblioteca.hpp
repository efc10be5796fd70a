#pragma once
// Xbox and Microsoft Store games the user owns or has through Game Pass, read from the caches of
// the Microsoft Store and the Xbox app; the title cleaning and the Game Pass list.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/json_fwd.hpp"

namespace tiendas {

struct Estado;

struct PropioXbox {
    std::string producto;
    std::string titulo;
    std::optional<std::string> paquete;  // the package family name before its first "_"
    bool game_pass = false;
};

// "xbox:" with the package when there is one, else with the product.
std::string id_xbox(const PropioXbox& p);
// The name key of the cleaned title.
std::string clave_titulo(std::string_view titulo);
// Letters and digits only, each in lower case.
std::string clave_nombre(std::string_view texto);

// The ids of the owned games that come through Game Pass; nothing when its lock is unusable.
std::optional<std::vector<std::string>> lista_game_pass(Estado& estado);

}  // namespace tiendas

namespace tiendas::xbox_biblioteca {

struct Derecho {
    std::string producto;
    std::string tipo;
    std::vector<std::string> productos;
    std::vector<std::string> titulos;
    bool vigente = false;
};

std::string limpiar_titulo(std::string_view titulo);

// One element of "Entitlements"; nothing when it has no product. `ahora` in UTC seconds.
std::optional<Derecho> leer_derecho(const Json& elemento, std::int64_t ahora);

// The Store cache files: an entitlement list (nothing when the text is not JSON) and the titles
// of a library cache by product id.
std::optional<std::vector<Derecho>> derechos_de_texto(std::string_view texto, std::int64_t ahora);
void titulos_de_texto(std::string_view texto, std::map<std::string, std::string>& titulos);

// The owned games, reusing the last result while no cache file changed.
std::vector<biblioteca::Juego> leer_propios(Estado& estado);

}  // namespace tiendas::xbox_biblioteca
