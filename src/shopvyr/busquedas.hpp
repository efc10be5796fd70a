#pragma once
// One page of a search in each of the four stores: the request each store understands for the
// user's filters, and the reader of its answer into the shared game records. Every search blocks
// on the network and runs on its caller's blocking task or thread.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "shopvyr/registros.hpp"

namespace shopvyr {

class Estado;

using Consulta = std::vector<std::pair<std::string, std::string>>;

// The words every store is asked for: trimmed at both ends, at most their first 100 characters.
std::string texto_busqueda(const Filtros& f);
// A price cap as the stores take it: an optional "+" then digits only, fitting 32 bits.
std::optional<std::uint32_t> tope_precio(std::string_view precio);
// A number rounded to the nearest whole one, halves away from zero, held to the 64-bit range;
// not-a-number gives 0.
std::int64_t redondeo_saturado(double x);
// A page index whose next page cannot be counted is refused with this sentence.
std::string error_pagina();

// --- Steam --------------------------------------------------------------------------------------

Consulta consulta_steam(const Filtros& f, std::uint32_t pagina, std::uint32_t tamano, std::string_view idioma);
// The app ids of the results' HTML in order, each once; a bundle's list of ids is no app id.
std::vector<std::uint64_t> ids_de_html(std::string_view html);
// The currency Steam prices are shown in for a country.
std::string divisa_steam(std::string_view pais);
std::optional<std::string> imagen_steam(std::string_view formato, std::string_view archivo);
std::optional<JuegoTienda> juego_steam(const Json& articulo, const std::map<std::uint32_t, std::string>& etiquetas,
                                       std::string_view divisa);
nucleo::Resultado<std::vector<JuegoTienda>> juegos_steam(Estado& e, std::span<const std::uint64_t> ids);
nucleo::Resultado<PaginaTienda> buscar_steam(Estado& e, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano);

// --- GOG ----------------------------------------------------------------------------------------

nucleo::Resultado<Consulta> consulta_gog(const Filtros& f, std::uint32_t pagina, std::uint32_t tamano,
                                         std::string_view pais);
std::optional<JuegoTienda> juego_gog(const Json& producto);
nucleo::Resultado<PaginaTienda> leer_gog(std::string_view cuerpo);
nucleo::Resultado<PaginaTienda> buscar_gog(Estado& e, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano);

// --- Epic ---------------------------------------------------------------------------------------

// The store's GraphQL query, sent as it stands.
extern const std::string_view kConsultaEpic;
// `ahora`: the moment the date window ends at, in Unix seconds.
Json cuerpo_epic(const Filtros& f, std::uint32_t pagina, std::uint32_t tamano, std::string_view pais,
                 std::string_view locale, std::int64_t ahora);
enum class EnLista { sin_lista, dentro, fuera };
EnLista pais_en_lista(const Json& elemento, std::string_view miembro, std::string_view pais);
std::optional<std::string> imagen_epic(const Json& elemento, std::initializer_list<std::string_view> tipos);
std::optional<std::string> genero_epic(const Json& etiqueta);
std::optional<JuegoTienda> juego_epic(const Json& elemento, std::string_view pais, std::int64_t ahora);
nucleo::Resultado<PaginaTienda> leer_epic(std::string_view cuerpo, std::string_view pais, std::int64_t ahora);
nucleo::Resultado<PaginaTienda> buscar_epic(Estado& e, const Filtros& f, std::uint32_t pagina, std::uint32_t tamano);

// --- Microsoft Store ----------------------------------------------------------------------------

Json filtro_microsoft(std::string_view id, std::span<const std::string> opciones);
std::vector<std::string> bandas_precio(std::uint32_t tope);
// The filters object the store is sent; nothing when the genre has no store genre.
std::optional<Json> filtros_microsoft(const Filtros& f, std::string_view pais);
std::string clave_microsoft(const Filtros& f, std::string_view pais);
Json cuerpo_microsoft(const Json& filtros, const std::optional<std::string>& token, std::string_view texto);
std::optional<JuegoTienda> juego_microsoft(const Json& producto);
struct RespuestaMicrosoft {
    std::vector<JuegoTienda> juegos;
    std::uint64_t total = 0;
    std::optional<std::string> siguiente;
};
nucleo::Resultado<RespuestaMicrosoft> leer_microsoft(std::string_view cuerpo);
nucleo::Resultado<PaginaTienda> buscar_microsoft(Estado& e, const Filtros& f, std::uint32_t pagina);

}  // namespace shopvyr
