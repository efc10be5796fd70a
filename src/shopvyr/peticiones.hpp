#pragma once
// What every request to a store's public web interface shares: how it is made and judged, the
// failure sentence, the readers of values in a JSON reply, the Steam storefront country and
// language that Steam requests carry, and the Steam item batch.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/http.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

namespace shopvyr {

// Where each search of the Microsoft Store goes on from: the continuation token of a search's
// page, kept for the process. Emptied whole before it would pass 200 entries.
class CursoresMicrosoft {
public:
    std::optional<std::string> buscar(const std::string& clave) const;
    void guardar(std::string clave, std::string token);
    std::size_t cuantos() const;

private:
    mutable std::mutex mu_;
    std::map<std::string, std::string> tokens_;
};

// The area's process-wide state, owned by the application object.
class Estado {
public:
    // `version`: the application's, for the price service's User-Agent.
    explicit Estado(std::string version = {}) : version_(std::move(version)) {}

    std::optional<std::string> pais() const;
    void fijar_pais(std::string pais);
    std::optional<nucleo::reloj::Mono::time_point> ultimo_intento() const;
    void anotar_intento(nucleo::reloj::Mono::time_point t);
    const std::string& version() const { return version_; }

    // Serialises the country detection alone; held across its request.
    std::mutex deteccion;

    // The popular tags of one Steam language: a fetch in another language replaces them.
    struct Etiquetas {
        std::string idioma;
        std::map<std::uint32_t, std::string> nombres;
    };
    std::optional<std::map<std::uint32_t, std::string>> etiquetas(std::string_view idioma) const;
    void guardar_etiquetas(std::string idioma, std::map<std::uint32_t, std::string> nombres);

    CursoresMicrosoft cursores;

private:
    std::string version_;
    mutable std::mutex mu_pais_;
    std::optional<std::string> pais_;
    mutable std::mutex mu_intento_;
    std::optional<nucleo::reloj::Mono::time_point> intento_;
    mutable std::mutex mu_etiquetas_;
    Etiquetas etiquetas_;
};

// Where the stores are. The Steam addresses are the ones game data uses (KESTRUN_TIENDA_STEAM_URL,
// KESTRUN_API_STEAM_URL); the price service and the maker's site are build settings
// (KESTRUN_PRECIOS_URL, KESTRUN_WEB_URL). None ends in "/".
std::string base_tienda_steam();
std::string base_api_steam();
std::string base_precios();
std::string web_propia();
// Where the other stores are (none ends in "/"): the Steam image host (KESTRUN_ACTIVOS_STEAM_URL),
// the GOG catalogue (KESTRUN_CATALOGO_GOG_URL), the Epic store site (KESTRUN_GRAPHQL_EPIC_URL) and
// the Xbox web store (KESTRUN_TIENDA_XBOX_URL).
std::string base_activos_steam();
std::string base_catalogo_gog();
std::string base_epic();
std::string base_xbox();
// The GOG store's web site, where its game pages are (KESTRUN_WEB_GOG_URL).
std::string base_web_gog();

// A GET to `base` + query parameters (encoded here) with a time-out.
nucleo::http::Peticion peticion(std::string url, const std::vector<std::pair<std::string, std::string>>& consulta,
                                std::chrono::seconds tiempo);
// Sends it: a reply with a 2xx status, else a failure (no connection, time-out, an error status).
nucleo::Resultado<nucleo::http::Respuesta> pedir(const nucleo::http::Peticion& p);

// "No se ha podido hablar con {tienda}" in the interface language.
std::string error_tienda(std::string_view tienda);
// A store that answered with what cannot be read (not JSON, too deep, a key of the wrong type): it
// did answer, so its sentence says so, and the search names it apart from the ones that did not.
nucleo::Fallo respuesta_ilegible(std::string_view tienda, std::string_view detalle);
bool es_ilegible(const nucleo::Fallo& f);
// The answer's JSON, or a store's unreadable answer.
nucleo::Resultado<Json> leer_respuesta(std::string_view tienda, std::string_view cuerpo);

// Values at a path of object keys: a string copied; a whole number that fits 64 signed bits, or a
// string holding one with an optional sign. Anything else: nothing.
std::optional<std::string> texto_json(const Json& valor, std::span<const std::string_view> ruta);
std::optional<std::int64_t> entero_json(const Json& valor, std::span<const std::string_view> ruta);
std::optional<std::string> texto_json(const Json& valor, std::initializer_list<std::string_view> ruta);
// The value itself at such a path, or null when a step is missing or goes through no object.
const Json* valor_json(const Json& valor, std::initializer_list<std::string_view> ruta);
std::optional<std::int64_t> entero_json(const Json& valor, std::initializer_list<std::string_view> ruta);

// Steam's language name and language numbers of an interface language code; without one, of the
// current language.
std::string idioma_steam(std::string_view idioma);
std::string idioma_steam();
std::vector<std::int64_t> idiomas_steam(std::string_view idioma);
std::vector<std::int64_t> idiomas_steam();

// The country a "steamCountry=XX%7C…" cookie value carries, upper-cased; nothing for any other.
std::optional<std::string> pais_de_galleta(std::string_view valor);
// Stores the country the reply's cookies carry (the last one wins), if any.
void pais_de_cookies(Estado& e, const nucleo::http::Respuesta& r);
// Notes now as the last failed detection: none is tried again for 300 seconds.
void anotar_intento_pais(Estado& e);
// The known country, else the region of the user's first interface language, else "US". Never
// waits and never asks the network.
std::string pais_conocido(const Estado& e);
// The Steam storefront country, detected once per process from a store reply's cookies; may
// block for the detection (6 s) and for another thread's.
std::string pais_steam(Estado& e);

// The input of one batch of the Steam item request, as sent.
std::string entrada_articulos(std::span<const std::uint64_t> ids, const Estado& e, bool extras);
// Steam's store items for these app ids (asked 50 at a time), without the failed or hidden ones;
// `extras` asks for screenshots and supported languages too. A failed batch fails the call.
nucleo::Resultado<std::vector<Json>> articulos_steam(Estado& e, std::span<const std::uint64_t> ids, bool extras);

// "VornelleKestrun/<version> (+<site>)": what the application calls itself to a store that asks.
std::string agente_propio(const Estado& e);

// The prepared request to the price-comparison service for a path ("games", "stores").
nucleo::http::Peticion pedir_precios(const Estado& e, std::string_view ruta,
                                     const std::vector<std::pair<std::string, std::string>>& consulta = {});

}  // namespace shopvyr
