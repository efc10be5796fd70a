#pragma once
// Game cards: the Steam store's facts about a game (description, developers, publishers, genres,
// release date, Metacritic score), fetched once per game and language and kept in "fichas.json"
// in the data folder. The file is held parsed in one table per application (its cards state); every
// call may come from any blocking thread.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace fichas {

struct Estado;

namespace fs = std::filesystem;

inline constexpr const char* kArchivo = "fichas.json";

struct DatosTienda {
    std::string descripcion;
    std::vector<std::string> desarrolladores;
    std::vector<std::string> editores;
    std::vector<std::string> generos;
    std::string fecha;                       // as the store writes it, in the card's language
    std::optional<std::uint32_t> metacritic;
    std::uint64_t guardado = 0;              // UTC seconds of the fetch
};
void to_json(Json& j, const DatosTienda& d);
void from_json(const Json& j, DatosTienda& d);  // missing keys keep their defaults

using Fichas = std::map<std::string, DatosTienda>;
using MapaGeneros = std::map<std::string, std::vector<std::string>>;

// A Steam app id as the page or a cover address gives it: ASCII digits only, fitting 32 bits.
// Anything else is nothing, before any key, path or address is built from it.
std::optional<std::uint32_t> appid_valido(std::string_view appid);

// The interface language as the store knows it: (code of the card keys, store language name).
std::pair<std::string, std::string> idioma_steam();
// The key of a card in the current language: "570" in Spanish, "en:570", "pt-BR:570"...
std::string clave(std::uint32_t appid);

// The card of a game in the current language: the stored one while it is younger than 120 days,
// else fetched from the store and stored. Nothing for an invalid id or when the store has none.
// Blocking; a stop requested on `parada` cuts the request short. When it asked the store in English
// with US prices (the question the requirements ask too) and `en_ingles` is given, the answer's
// body is left there, so the same card needs no second request for its requirements.
std::optional<DatosTienda> ficha_steam(Estado& estado, const fs::path& ruta, std::string_view appid,
                                       std::stop_token parada = {}, std::optional<std::string>* en_ingles = nullptr);

// The genres of the stored card in the current language; nothing without a card or genres. No request.
std::optional<std::vector<std::string>> generos_de_ficha(Estado& estado, const fs::path& ruta, std::string_view appid);

// App id → stored genres, for the ids that have some (keys as given).
MapaGeneros generos_guardados(Estado& estado, const fs::path& carpeta_datos, const std::vector<std::string>& appids);
Json mapa_generos_json(const MapaGeneros& m);

// Whether the store answered without data for this card key during this run.
bool ya_intentada(Estado& estado, const std::string& k);
// The ids (valid ones, each key once, in order) without a stored card in this language that the
// store has not already answered without data for.
std::vector<std::string> appids_sin_ficha(Estado& estado, const fs::path& ruta, const std::vector<std::string>& appids);

// The card-completion pass: fetches, one every 1.5 s, the cards the given ids lack, and sends
// "generos_guardados" with the genre map of all of them after every tenth card got and after the
// last id. Ends early when a stop is requested.
void hilo_fichas(Estado& estado, const fs::path& carpeta_datos, const std::vector<std::string>& appids,
                 std::stop_token parada);

// ---- the readers and writers of outside text ----------------------------------------------

// fichas.json: key → card. A repeated key or a value of the wrong type fails the whole file.
nucleo::Resultado<Fichas> leer_fichas(std::string_view bytes);
std::string escribir_fichas(const Fichas& f);

// What a store answer to /api/appdetails says about one app id.
enum class Respuesta { no_json, sin_datos, ficha };
struct Leida {
    Respuesta tipo = Respuesta::no_json;
    DatosTienda ficha;
};
Leida leer_respuesta(std::string_view cuerpo, std::uint32_t appid, std::uint64_t ahora);

// Markup dropped, character references decoded, white space trimmed at both ends.
std::string limpiar_descripcion(std::string_view texto);
std::string decodificar_entidades(std::string_view texto);

// The store's address (KESTRUN_TIENDA_STEAM_URL overrides it), without a trailing "/".
std::string base_tienda();

}  // namespace fichas
