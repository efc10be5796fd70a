/*
 * Picks out the Steam entries of the library that the current account neither has installed, nor
 * has played, nor owns. juegos_dudosos gathers the local facts first, then settles which owned
 * list to use: the cached one while it is fresh, or a new one from the contribution service if
 * sending is allowed. A stored result carries its account and time, so a switch of account makes
 * it stale at once. The owned app numbers are finally turned into text, because the library keeps
 * its store ids as strings.
 */
#include "tiendas/steam_cuenta.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_set>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "tiendas/steam.hpp"

namespace tiendas::steam {

namespace {

constexpr std::uint64_t kVigencia = 86400;       // a good list is kept a day
constexpr std::uint64_t kVigenciaError = 21600;  // a failure is retried after six hours
constexpr auto kTiempoPeticion = std::chrono::seconds(20);

// A cache that is missing or not of this shape counts as none. It is not reported; when it
// exists but is unusable, the next write sets it aside instead of going over it.
Cache leer_cache(const std::optional<fs::path>& ruta) {
    if (!ruta) return {};
    auto convertir = [](const Json& j) -> nucleo::Resultado<Cache> {
        if (!j.is_object()) return nucleo::fallo("expected an object");
        return nucleo::json::a_registro<Cache>(j);
    };
    return nucleo::cargar_con<Cache>(*ruta, convertir, nucleo::SiDanado::dejar).valor;
}

// A cache that cannot be written only costs a request at the next start.
void guardar_cache(const std::optional<fs::path>& ruta, const Cache& c) {
    if (!ruta) return;
    if (auto r = nucleo::escribir_atomico(*ruta, nucleo::json::escribir(Json(c))); !r)
        nucleo::diag("steam", "{}", r.mensaje());
}

// apps means something only when ok is true, and even then it may be empty.
struct Pedido {
    bool ok = false;
    std::vector<std::uint32_t> apps;
    std::string error;
};

Pedido pedir_propios(const FuentesDudosos& fuentes, std::uint32_t cuenta) {
    // servidor is used without a test, so it must be set whenever sending is on.
    std::optional<std::string> url = fuentes.servidor->servidor_contribuciones();
    if (!url || url->empty()) return {false, {}, "sin servidor"};
    nucleo::http::Peticion p;
    p.url = *url + (url->find('?') == std::string::npos ? "?" : "&") + "accion=steam_propios&steamid=" +
            std::to_string(kBaseSteamId + cuenta);
    p.tiempo_total = kTiempoPeticion;
    auto r = nucleo::http::enviar(p);
    if (!r) return {false, {}, r.mensaje()};
    if (r->estado < 200 || r->estado >= 300) return {false, {}, fmt::format("estado HTTP {}", r->estado)};
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return {false, {}, j.mensaje()};
    if (!j->is_object()) return {false, {}, "error"};
    auto ok = j->find("ok");
    // Only a boolean true counts as success; a missing "ok", or one sent as 1 or "true", falls
    // through to the error text.
    if (ok != j->end() && ok->is_boolean() && ok->get<bool>()) {
        auto apps = j->find("apps");
        return {true, apps != j->end() ? apps_de_respuesta(*apps) : std::vector<std::uint32_t>{}, ""};
    }
    auto e = j->find("error");
    return {false, {}, e != j->end() && e->is_string() ? e->get<std::string>() : "error"};
}

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::campo_escrito;

constexpr std::array kCamposCache{
    campo<&Cache::cuenta>("cuenta"),
    campo<&Cache::fecha>("fecha"),
    campo<&Cache::apps>("apps"),
    campo<&Cache::error>("error"),
};

// The page's answer, never read back.
constexpr std::array kCamposDudosos{
    campo_escrito<&Dudosos::ids>("ids"),
    campo_escrito<&Dudosos::con_steam>("con_steam"),
    campo_escrito<&Dudosos::privado>("privado"),
};

}  // namespace

void to_json(Json& j, const Cache& c) { nucleo::json::escribir_campos(j, c, kCamposCache); }

void from_json(const Json& j, Cache& c) {
    // Filled apart and moved in at the end, so a throw halfway leaves c as it was.
    Cache r;
    nucleo::json::leer_campos(j, r, kCamposCache);
    c = std::move(r);
}

void to_json(Json& j, const Dudosos& d) { nucleo::json::escribir_campos(j, d, kCamposDudosos); }

std::optional<fs::path> ruta_propios(const std::optional<fs::path>& carpeta_datos) {
    if (!carpeta_datos) return std::nullopt;
    return *carpeta_datos / kArchivoPropios;
}

std::vector<std::uint32_t> apps_de_respuesta(const Json& apps) {
    std::vector<std::uint32_t> v;
    if (!apps.is_array()) return v;
    for (const auto& a : apps) {
        // Numbers held as signed are taken too; strings, fractions and negatives are skipped.
        // 4294967297 becomes 1.
        if (a.is_number_unsigned()) v.push_back(static_cast<std::uint32_t>(a.get<std::uint64_t>()));
        else if (a.is_number_integer() && a.get<std::int64_t>() >= 0)
            v.push_back(static_cast<std::uint32_t>(a.get<std::int64_t>()));
    }
    return v;
}

Dudosos juegos_dudosos(Estado& estado, biblioteca::Biblioteca& biblioteca, const std::optional<fs::path>& carpeta_datos,
                       const FuentesDudosos& fuentes) {
    // A library that gives no copy counts as empty; con_steam and privado are still worked out
    // below.
    std::vector<biblioteca::Juego> juegos = biblioteca.copia().value_or(std::vector<biblioteca::Juego>{});

    auto carpeta = carpeta_steam();
    if (!carpeta) return {};
    auto cuenta = usuarios_steam(*carpeta);
    if (!cuenta) return {};

    std::unordered_set<std::string> jugados;
    for (const auto& [id, minutos] : minutos_localconfig(estado, *carpeta, *cuenta))
        if (minutos > 0) jugados.insert(id);

    const auto ruta = ruta_propios(carpeta_datos);
    const Cache cache = leer_cache(ruta);
    const auto ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
    // Unsigned subtraction would wrap for a stamp ahead of the clock, so that case gives age 0.
    const std::uint64_t edad = ahora > cache.fecha ? ahora - cache.fecha : 0;
    const bool misma_cuenta = cache.cuenta == *cuenta;

    std::vector<std::uint32_t> apps = cache.apps;
    std::string error = cache.error;
    // The limit depends on the stored error. At 30000 seconds old, a good list is still used
    // (under 86400) while a failure is asked again (over 21600).
    const bool vigente = misma_cuenta && edad < (cache.error.empty() ? kVigencia : kVigenciaError);
    if (!vigente && !fuentes.envio_activado) {
        // Sending is off: the account's id does not leave the machine. A list kept for this
        // account is still good local knowledge.
        if (!misma_cuenta) {
            apps.clear();
            error = "desactivado";
        }
    } else if (!vigente) {
        Pedido p = pedir_propios(fuentes, *cuenta);
        // A failure replaces the list only when there is none for this account or the service
        // answers "privado". Any other failure keeps the old list and leaves the file alone, so
        // the next call asks again.
        if (p.ok) {
            Cache nueva{*cuenta, ahora, std::move(p.apps), ""};
            guardar_cache(ruta, nueva);
            apps = std::move(nueva.apps);
            error.clear();
        } else if (!misma_cuenta || cache.apps.empty() || p.error == "privado") {
            guardar_cache(ruta, Cache{*cuenta, ahora, {}, p.error});
            apps.clear();
            error = std::move(p.error);
        }
    }

    std::unordered_set<std::string> propios;
    for (auto a : apps) propios.insert(std::to_string(a));

    Dudosos d;
    // With no owned list nothing is ruled out by ownership, so ids then holds every Steam entry
    // neither installed nor played; con_steam lets the caller tell.
    for (const auto& j : juegos)
        if (j.tienda == biblioteca::Tienda::steam && !j.instalado && !jugados.count(j.id_tienda) &&
            !propios.count(j.id_tienda))
            d.ids.push_back(j.id);
    d.con_steam = !apps.empty();
    // A successful answer without apps is reported as private too; "desactivado" or a failed
    // request is not.
    d.privado = error == "privado" || (apps.empty() && error.empty());
    return d;
}

}  // namespace tiendas::steam
