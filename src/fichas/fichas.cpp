/*
 * Keeps the store cards of games in memory and on disk, and asks the store for those that are
 * absent or too old. A request goes through the in-memory table first, then the set of keys known
 * to have no data, then the network, and a card that arrives is written back to both table and
 * file. The table is tied to one path at a time, and its lock is released before any request is
 * sent. Where locks nest, the order is the file's lock, the table's, then the no-data set's.
 */
#include "fichas/fichas.hpp"

#include <atomic>
#include <mutex>
#include <set>

#include <fmt/core.h>

#include "fichas/estado.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"

namespace fichas {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kEdadMaxima = 10'368'000;  // 120 days
constexpr auto kEntreFichas = 1500ms;
constexpr auto kTiempoPeticion = 8s;
// 8 MiB: 8 shifted left by 20 bits is 8,388,608 bytes.
constexpr std::size_t kRespuestaMaxima = 8u << 20;
constexpr const char* kTiendaSteam = "https://store.steampowered.com";

// A file that cannot be parsed is set aside (the next write then starts a new one beside it) and
// counts as no cards; one that cannot be read is remembered, so the next write moves it aside first.
Fichas cargar(const fs::path& ruta) {
    // Absent, unreadable and damaged files all give an empty map, so callers have no error to
    // handle.
    auto b = nucleo::leer_bytes(ruta);
    if (b.estado != nucleo::Carga::leido) return {};
    auto f = leer_fichas(b.datos);
    if (!f) {
        nucleo::apartar_danado(ruta, f.mensaje());
        return {};
    }
    return std::move(*f);
}

// Loads the file on first use or when another path is asked for; otherwise the map in memory
// answers, and a change made to the file from outside is not noticed. The reference is good only
// while the caller holds the guard.
Fichas& fichas_de(nucleo::Cerrojo<TablaFichas>::Guardia& g, const fs::path& ruta) {
    if (!g->ruta || *g->ruta != ruta) {
        g->fichas = cargar(ruta);
        // Set after the load: if cargar throws, the old path stays and the next call loads again.
        g->ruta = ruta;
    }
    return g->fichas;
}

// Returns a copy, so the caller can wait on the network without holding the table's lock.
std::optional<DatosTienda> guardada(Estado& estado, const fs::path& ruta, const std::string& k) {
    auto g = estado.fichas.bloquear();
    auto& f = fichas_de(g, ruta);
    if (auto it = f.find(k); it != f.end()) return it->second;
    return std::nullopt;
}

void guardar(Estado& estado, const fs::path& ruta, const std::string& k, const DatosTienda& ficha) {
    // The file's own lock keeps the rewrites one at a time; the table's lock is taken inside it.
    std::lock_guard escritura(nucleo::cerrojo_archivo(ruta));
    auto g = estado.fichas.bloquear();
    // The whole file is rewritten from this map, so the stored cards must be loaded before the new
    // one goes in, or they would be lost.
    auto& f = fichas_de(g, ruta);
    f.insert_or_assign(k, ficha);
    // A failed write keeps the card in memory; escribir_atomico has already said why.
    (void)nucleo::escribir_atomico(ruta, escribir_fichas(f));
}

}  // namespace

// The digit check comes before the conversion, so a sign, a space or a suffix as in "570a" is
// refused whatever the number reader accepts.
std::optional<std::uint32_t> appid_valido(std::string_view appid) {
    if (appid.empty()) return std::nullopt;
    for (char c : appid)
        if (c < '0' || c > '9') return std::nullopt;
    return nucleo::texto::leer_u32(appid);
}

// Codes are compared whole, so "pt" does not match "pt-BR". A language outside the table gets
// English cards under the "en" code.
std::pair<std::string, std::string> idioma_steam() {
    static constexpr std::pair<std::string_view, std::string_view> kTabla[] = {
        {"es", "spanish"},  {"de", "german"},   {"fr", "french"},      {"it", "italian"},  {"pl", "polish"},
        {"ru", "russian"},  {"ja", "japanese"}, {"pt-BR", "brazilian"}, {"zh-CN", "schinese"},
    };
    const std::string& actual = idioma::codigo_actual();
    for (const auto& [codigo, nombre] : kTabla)
        if (codigo == actual) return {std::string(codigo), std::string(nombre)};
    return {"en", "english"};
}

// Each language has its own key, so changing the interface language neither overwrites nor reuses
// the other cards. These keys are in the stored file: a new format would leave the old cards
// unfound.
std::string clave(std::uint32_t appid) {
    auto codigo = idioma_steam().first;
    if (codigo == "es") return std::to_string(appid);
    return codigo + ":" + std::to_string(appid);
}

// An empty variable counts as unset. Trailing slashes go because ficha_steam appends a path that
// starts with one.
std::string base_tienda() {
    std::string base = kTiendaSteam;
    if (auto v = plataforma::entorno()->variable("KESTRUN_TIENDA_STEAM_URL"); v && !v->empty()) base = *v;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::optional<DatosTienda> ficha_steam(Estado& estado, const fs::path& ruta, std::string_view texto_appid,
                                       std::stop_token parada, std::optional<std::string>* en_ingles) {
    const auto appid = appid_valido(texto_appid);
    if (!appid) return std::nullopt;
    const auto [codigo, idioma_tienda] = idioma_steam();
    const std::string k = clave(*appid);

    // Kept past the age check, as an old card is still the answer when the refresh brings nothing
    // new.
    std::optional<DatosTienda> vieja = guardada(estado, ruta, k);
    if (vieja) {
        const auto ahora = nucleo::reloj::segundos_utc();
        // A clock that failed or runs behind the card's date gives age 0, which counts as fresh
        // and avoids an unsigned underflow.
        const std::uint64_t edad =
            ahora > 0 && static_cast<std::uint64_t>(ahora) > vieja->guardado ? static_cast<std::uint64_t>(ahora) - vieja->guardado : 0;
        if (edad <= kEdadMaxima || estado.sin_conexion.load()) return vieja;
    }
    if (estado.sin_datos.bloquear()->contains(k)) return std::nullopt;

    nucleo::http::Peticion p;
    p.url = fmt::format("{}/api/appdetails?appids={}&l={}&cc={}", base_tienda(), *appid, idioma_tienda,
                        codigo == "es" ? "ES" : "US");
    p.tiempo_conexion = kTiempoPeticion;
    p.tiempo_total = kTiempoPeticion;
    p.tamano_maximo = kRespuestaMaxima;
    p.parada = parada;
    auto r = nucleo::http::enviar(p);
    // Copied before the body is read as a card, so the caller gets it even if it turns out to hold
    // none.
    if (en_ingles && r && r->estado < 400 && idioma_tienda == "english") *en_ingles = r->cuerpo;

    // Starts as no_json, so a failed request and a status of 400 or more take the same branch as a
    // body that does not parse.
    Leida leida;
    if (r && r->estado < 400) leida = leer_respuesta(r->cuerpo, *appid, static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc())));
    switch (leida.tipo) {
        case Respuesta::no_json:
            // Only a failed refresh sets this. Without an old card to fall back on, later requests
            // still go out.
            if (vieja) estado.sin_conexion.store(true);
            return vieja;
        case Respuesta::sin_datos:
            // An answer without data is final for this run, while a failure is not noted here and
            // may be asked again.
            estado.sin_datos.bloquear()->insert(k);
            return vieja;
        case Respuesta::ficha:
            break;
    }
    guardar(estado, ruta, k, leida.ficha);
    return std::move(leida.ficha);
}

// Age is not looked at: the genres of an expired card are still returned.
std::optional<std::vector<std::string>> generos_de_ficha(Estado& estado, const fs::path& ruta, std::string_view texto_appid) {
    const auto appid = appid_valido(texto_appid);
    if (!appid) return std::nullopt;
    auto g = estado.fichas.bloquear();
    auto& f = fichas_de(g, ruta);
    auto it = f.find(clave(*appid));
    if (it == f.end() || it->second.generos.empty()) return std::nullopt;
    return it->second.generos;
}

MapaGeneros generos_guardados(Estado& estado, const fs::path& carpeta_datos, const std::vector<std::string>& appids) {
    MapaGeneros r;
    const auto ruta = carpeta_datos / kArchivo;
    for (const auto& id : appids)
        if (auto g = generos_de_ficha(estado, ruta, id)) r.insert_or_assign(id, std::move(*g));
    return r;
}

Json mapa_generos_json(const MapaGeneros& m) {
    Json j = Json::object();
    for (const auto& [id, generos] : m) nucleo::json::anadir_nueva(j, id, generos);
    return j;
}

bool ya_intentada(Estado& estado, const std::string& k) { return estado.sin_datos.bloquear()->contains(k); }

// The table stays locked for the whole pass. Two spellings of one id, such as "570" and "0570",
// share a key, so only the first is returned, written as given.
std::vector<std::string> appids_sin_ficha(Estado& estado, const fs::path& ruta, const std::vector<std::string>& appids) {
    std::vector<std::string> faltan;
    std::set<std::string> vistas;
    auto g = estado.fichas.bloquear();
    auto& f = fichas_de(g, ruta);
    for (const auto& id : appids) {
        auto appid = appid_valido(id);
        if (!appid) continue;
        auto k = clave(*appid);
        // The no-data set has its own lock, taken after the table's and never the other way.
        if (f.contains(k) || ya_intentada(estado, k) || !vistas.insert(k).second) continue;
        faltan.push_back(id);
    }
    return faltan;
}

// The list is worked out once at the start, and ficha_steam checks each key again, so a card
// stored meanwhile costs no request.
void hilo_fichas(Estado& estado, const fs::path& carpeta_datos, const std::vector<std::string>& appids,
                 std::stop_token parada) {
    const auto ruta = carpeta_datos / kArchivo;
    const auto faltan = appids_sin_ficha(estado, ruta, appids);

    std::size_t obtenidas = 0;
    for (std::size_t i = 0; i < faltan.size(); ++i) {
        if (parada.stop_requested()) return;
        if (ficha_steam(estado, ruta, faltan[i], parada)) ++obtenidas;
        // Nothing is sent while no card has been obtained. The map covers all the ids given,
        // including those that already had a card.
        if (obtenidas > 0 && (obtenidas % 10 == 0 || i + 1 == faltan.size()))
            nucleo::emitir("generos_guardados", mapa_generos_json(generos_guardados(estado, carpeta_datos, appids)));
        // The store limits how fast one machine may ask.
        if (!nucleo::reloj::esperar(parada, kEntreFichas)) return;
    }
}

}  // namespace fichas
