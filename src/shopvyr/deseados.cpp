/*
 * Keeps the user's wishes in a JSON file and shows them, with current prices, together with the
 * Steam account's own wish list. In this code desear alone writes the file, loading, editing and
 * rewriting it under the file's lock. deseados_con_precios gathers both lists, asks Steam for the
 * app ids of both in one call and the other stores by name, then passes the answers through
 * anadir_resultado, which joins records of the same game. A store that fails costs a local wish
 * its price, not its place in the list.
 */
#include "shopvyr/deseados.hpp"

#include <algorithm>
#include <climits>
#include <array>
#include <mutex>
#include <stop_token>
#include <utility>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/enlaces.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/propios.hpp"
#include "shopvyr/regiones.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/vdf.hpp"

namespace shopvyr {

using nucleo::Resultado;
using nucleo::fallo;

namespace {

constexpr std::size_t kNombreMax = 200;
constexpr std::size_t kPortadaMax = 500;
// Sizes both the thread array and the step between batches, so the two cannot disagree.
constexpr std::size_t kLote = 5;

// A missing key and a value of another type give the same error, which names the key.
Resultado<std::string> texto_de(const Json& o, const char* clave) {
    auto it = o.find(clave);
    if (it == o.end() || !it->is_string()) return fallo(fmt::format("deseado sin «{}» de texto", clave));
    return it->get<std::string>();
}

// Strict on types: one wrong field fails the whole wish. Unknown keys are ignored, and appid,
// portada and anadido may be absent.
Resultado<Deseado> deseado_de_json(const Json& o) {
    if (!o.is_object()) return fallo("un deseado no es un objeto");
    Deseado d;
    auto n = texto_de(o, "nombre");
    if (!n) return n.error();
    auto t = texto_de(o, "tienda");
    if (!t) return t.error();
    auto r = texto_de(o, "ruta");
    if (!r) return r.error();
    d.nombre = std::move(*n);
    d.tienda = std::move(*t);
    d.ruta = std::move(*r);
    if (auto it = o.find("appid"); it != o.end() && !it->is_null()) {
        // Unsigned is tested first because an id above INT64_MAX does not fit the signed read. The
        // second branch takes non-negative values held as signed; -1 or 2.5 ends in the error.
        if (it->is_number_unsigned()) d.appid = it->get<std::uint64_t>();
        else if (it->is_number_integer() && it->get<std::int64_t>() >= 0) d.appid = static_cast<std::uint64_t>(it->get<std::int64_t>());
        else return fallo("«appid» de un deseado no es un número natural");
    }
    if (auto it = o.find("portada"); it != o.end() && !it->is_null()) {
        if (!it->is_string()) return fallo("«portada» de un deseado no es texto");
        d.portada = it->get<std::string>();
    }
    if (auto it = o.find("anadido"); it != o.end()) {
        if (it->is_number_unsigned() && it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
            d.anadido = static_cast<std::int64_t>(it->get<std::uint64_t>());
        else if (it->is_number_integer()) d.anadido = it->get<std::int64_t>();
        else return fallo("«anadido» de un deseado no es un entero");
    }
    return d;
}

const nucleo::json::TopeLista kTopes[] = {{"", kMaxDeseados}};

nucleo::Cargado<std::vector<Deseado>> cargar_deseados(const std::filesystem::path& ruta) {
    return nucleo::cargar_con_topes<std::vector<Deseado>>(
        ruta, [](const Json& j) { return deseados_de_json(j); }, nucleo::SiDanado::apartar, kTopes);
}

// Walks whole characters, not bytes, so Unicode spaces count as blank; siguiente moves i forward.
// An empty name is blank too.
bool nombre_en_blanco(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (!nucleo::utf8::es_espacio(nucleo::utf8::siguiente(s, i))) return false;
    }
    return true;
}

std::string clave_de(const Deseado& d) { return d.tienda + ":" + d.ruta; }

}  // namespace

std::optional<std::filesystem::path> ruta_deseados() {
    auto base = nucleo::carpeta_datos();
    if (!base) return std::nullopt;
    return *base / "shopvyr" / "deseados.json";
}

// All or nothing: the first bad entry fails the list. It reads both the file and the page's
// argument, so the two follow the same rules.
Resultado<std::vector<Deseado>> deseados_de_json(const Json& j) {
    if (!j.is_array()) return fallo("la lista de deseados no es una lista");
    std::vector<Deseado> r;
    // The cap limits the memory taken up front, not the number of entries read.
    r.reserve(std::min(j.size(), kMaxDeseados));
    for (const auto& e : j) {
        auto d = deseado_de_json(e);
        if (!d) return d.error();
        r.push_back(std::move(*d));
    }
    return r;
}

std::string texto_deseados(const std::vector<Deseado>& lista) {
    Json a = Json::array();
    for (const auto& d : lista) {
        Json o = Json::object();
        o["nombre"] = d.nombre;
        o["tienda"] = d.tienda;
        o["ruta"] = d.ruta;
        // An absent id or cover is written as null, which deseado_de_json reads back as absent.
        o["appid"] = d.appid ? Json(*d.appid) : Json(nullptr);
        o["portada"] = d.portada ? Json(*d.portada) : Json(nullptr);
        o["anadido"] = d.anadido;
        a.push_back(std::move(o));
    }
    return nucleo::json::escribir(a, nucleo::json::Formato::bonito);
}

std::vector<Deseado> leer_deseados() {
    auto ruta = ruta_deseados();
    if (!ruta) return {};
    return cargar_deseados(*ruta).valor;
}

Resultado<void> desear(const std::vector<Deseado>& juegos, bool si) {
    auto ruta = ruta_deseados();
    if (!ruta) return fallo(idioma::traducir("sin carpeta"));
    // The whole batch is checked before the lock and the load, so one refused game leaves the file
    // untouched. Removing goes through the same check as adding.
    for (const auto& d : juegos) {
        if (!enlace_tienda(d.tienda, d.ruta, false) || nombre_en_blanco(d.nombre))
            return fallo(idioma::traducir("Enlace no permitido"));
    }
    // Held from the load to the write. Without it, two commands could start from the same list and
    // the later write would drop the other's change.
    std::lock_guard g(nucleo::cerrojo_archivo(*ruta));
    auto cargado = cargar_deseados(*ruta);
    // A file that is there but could not be read still holds the user's wishes: writing the new
    // short list over it would lose them all.
    if (cargado.estado == nucleo::Carga::sin_leer)
        return fallo(idioma::traducir("No se pudo leer «{archivo}»", {{"archivo", "deseados.json"}}));
    auto lista = std::move(cargado.valor);
    // Store and path together identify a wish. Removing matches first serves both cases: it is the
    // whole work when si is false, and when adding it turns a repeated wish into a move to the
    // front. It also frees the places before the limit is tested, so a full list accepts a game it
    // already holds.
    std::erase_if(lista, [&](const Deseado& e) {
        return std::any_of(juegos.begin(), juegos.end(), [&](const Deseado& d) { return d.tienda == e.tienda && d.ruta == e.ruta; });
    });
    if (si) {
        const std::int64_t ahora = nucleo::reloj::segundos_utc();
        for (const auto& d : juegos) {
            // Leaving here discards the edited copy: the file is written after the loop, so
            // neither the removals nor the games already added are kept.
            if (lista.size() >= kMaxDeseados)
                return fallo(idioma::traducir("Tu lista de deseados está llena ({n})", {{"n", std::to_string(kMaxDeseados)}}));
            Deseado n;
            n.nombre = nucleo::utf8::primeros(d.nombre, kNombreMax);
            n.tienda = d.tienda;
            n.ruta = d.ruta;
            n.appid = d.appid;
            // A cover that does not qualify is dropped and the wish is kept without it; the
            // longest accepted is 499 bytes.
            if (d.portada && d.portada->starts_with("https://") && d.portada->size() < kPortadaMax) n.portada = d.portada;
            n.anadido = ahora;
            // Newest first: adding A and then B in one batch leaves B ahead of A.
            lista.insert(lista.begin(), std::move(n));
        }
    }
    // The error is not looked at: if the folder cannot be made, the write below fails as well.
    std::error_code ec;
    std::filesystem::create_directories(ruta->parent_path(), ec);
    // The safe write leaves the old file whole when it fails; the command answers null either way.
    (void)nucleo::escribir_atomico(*ruta, texto_deseados(lista));
    return nucleo::hecho();
}

std::vector<std::string> claves_deseados() {
    std::vector<std::string> r;
    for (const auto& d : leer_deseados()) r.push_back(clave_de(d));
    return r;
}

// Accounts are ranked by the pair of recent mark and timestamp, compared in that order: (true,
// 100) beats (false, 900). With no account marked, the latest timestamp decides.
std::optional<std::string> cuenta_de_login(std::string_view texto) {
    const tiendas::Vdf raiz = tiendas::leer_vdf(texto);
    const tiendas::Vdf* usuarios = tiendas::vdf_hijo(raiz, "users");
    if (!usuarios) return std::nullopt;
    std::optional<std::string> mejor;
    std::pair<bool, std::uint64_t> mejor_par{};
    for (const auto& h : usuarios->hijos) {
        // Accepts keys of exactly 17 digits as account ids and passes over anything else under
        // users.
        if (h.clave.size() != 17 || !std::all_of(h.clave.begin(), h.clave.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string* mr = tiendas::vdf_texto(h.valor, "MostRecent");
        const std::string* ts = tiendas::vdf_texto(h.valor, "Timestamp");
        // A missing or unreadable timestamp counts as 0, so the account still takes part.
        std::pair<bool, std::uint64_t> par{mr && *mr == "1", ts ? leer_entero<std::uint64_t>(*ts, Signo::mas).value_or(0) : 0};
        // Equal pairs: the later account in the file wins.
        if (!mejor || par >= mejor_par) {
            mejor = h.clave;
            mejor_par = par;
        }
    }
    return mejor;
}

std::optional<std::string> cuenta_steam() {
    auto carpeta = tiendas::steam::carpeta_steam();
    if (!carpeta) return std::nullopt;
    auto b = nucleo::leer_bytes(*carpeta / "config" / "loginusers.vdf");
    // A missing file and an unreadable one both mean no account, which lista_steam reports as
    // sin_cuenta.
    if (b.estado != nucleo::Carga::leido) return std::nullopt;
    return cuenta_de_login(b.datos);
}

std::vector<std::uint64_t> ids_lista_steam(const Json& respuesta) {
    const Json* items = valor_json(respuesta, {"response", "items"});
    std::vector<std::pair<std::int64_t, std::uint64_t>> pares;
    if (items && items->is_array()) {
        for (const auto& it : *items) {
            auto id = entero_json(it, {"appid"});
            // Entries without a usable id are skipped; a negative one would become a huge number
            // in the unsigned cast.
            if (!id || *id < 0) continue;
            pares.emplace_back(entero_json(it, {"date_added"}).value_or(0), static_cast<std::uint64_t>(*id));
        }
    }
    // Latest added first, before the cut below, so a list that is too long loses its oldest
    // wishes. Dates 5, none and 9 come out as 9, 5, none, since no date counts as 0.
    std::stable_sort(pares.begin(), pares.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::uint64_t> ids;
    for (std::size_t i = 0; i < pares.size() && i < kMaxDeseados; ++i) ids.push_back(pares[i].second);
    return ids;
}

ListaSteam lista_steam(const std::optional<std::string>& cuenta) {
    if (!cuenta) return {"sin_cuenta", {}};
    auto r = pedir(peticion(base_api_steam() + "/IWishlistService/GetWishlist/v1/", {{"steamid", *cuenta}}, std::chrono::seconds(15)));
    if (!r) return {"sin_red", {}};
    auto j = nucleo::json::analizar(r->cuerpo);
    if (!j) return {"sin_red", {}};
    auto ids = ids_lista_steam(*j);
    // An answer without an items list ends here too, and is reported as an empty wish list.
    if (ids.empty()) return {"vacia", {}};
    return {"bien", std::move(ids)};
}

void anadir_resultado(std::vector<JuegoTienda>& lista, JuegoTienda g) {
    // Computed once, before g can be moved from. An empty key matches nobody by name, or all games
    // without a usable name would become one.
    const std::string clave = clave_nombre(g.nombre);
    for (auto& e : lista) {
        // Equal app ids settle the match for this entry before its name is looked at.
        if (e.appid && g.appid && *e.appid == *g.appid) {
            fusionar_juego(e, std::move(g));
            return;
        }
        if (clave.empty() || clave_nombre(e.nombre) != clave) continue;
        // The same store with two different paths means two products that share a name. If both
        // records have a gog price, one at path a and the other at path b, they stay apart; gog
        // and epic prices do not conflict and are merged.
        const bool contradice = std::any_of(e.precios.begin(), e.precios.end(), [&](const PrecioTienda& a) {
            return std::any_of(g.precios.begin(), g.precios.end(),
                               [&](const PrecioTienda& b) { return a.tienda == b.tienda && a.ruta != b.ruta; });
        });
        if (contradice) continue;
        fusionar_juego(e, std::move(g));
        return;
    }
    lista.push_back(std::move(g));
}

std::optional<JuegoTienda> buscar_en_su_tienda(Estado& e, const Deseado& d) {
    Filtros f;
    f.texto = d.nombre;
    // A placeholder, since the result must hold something; each store branch replaces it.
    Resultado<PaginaTienda> p = fallo("");
    if (d.tienda == "gog") p = buscar_gog(e, f, 0, 10);
    else if (d.tienda == "epic") p = buscar_epic(e, f, 0, 10);
    else if (d.tienda == "xbox") p = buscar_microsoft(e, f, 0);
    else return std::nullopt;
    if (!p) return std::nullopt;
    for (auto& g : p->juegos) {
        // The stores are asked by name, so the wished product is recognised by its exact path
        // among the results of the first page. If it is not there, the outcome is the same as a
        // failed search: nothing.
        if (!g.precios.empty() && g.precios.front().ruta == d.ruta) return std::move(g);
    }
    return std::nullopt;
}

Deseados deseados_con_precios(Estado& e, const std::optional<std::string>& cuenta, const Propios& propios) {
    Deseados r;
    auto steam = lista_steam(cuenta);
    r.steam = steam.estado;
    const auto locales = leer_deseados();

    std::vector<std::uint64_t> ids;
    for (const auto& d : locales) {
        if (d.tienda != "steam") continue;
        // The local wishes go first, and an id present in both lists is asked for once. A path
        // that is not a number is left out here and shown later without a price.
        if (auto id = leer_entero<std::uint64_t>(d.ruta, Signo::mas); id && std::find(ids.begin(), ids.end(), *id) == ids.end())
            ids.push_back(*id);
    }
    for (auto id : steam.ids)
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    std::vector<JuegoTienda> de_steam;
    if (!ids.empty()) {
        auto j = juegos_steam(e, ids);
        if (j) de_steam = std::move(*j);
        else r.fallos.emplace_back("Steam");
    }

    // The other stores, five lookups at a time, each batch finished before the next starts.
    std::vector<std::optional<JuegoTienda>> encontrados(locales.size());
    std::vector<std::size_t> otros;
    // Stores positions, not wishes, so that each answer lands in the slot of its own wish. Twelve
    // such wishes run as batches of 5, 5 and 2.
    for (std::size_t i = 0; i < locales.size(); ++i)
        if (locales[i].tienda != "steam") otros.push_back(i);
    for (std::size_t a = 0; a < otros.size(); a += kLote) {
        std::array<nucleo::Hilo, kLote> hilos;
        for (std::size_t k = 0; k < kLote && a + k < otros.size(); ++k) {
            const std::size_t i = otros[a + k];
            // The threads share locals by reference without a lock: encontrados already has its
            // full size and each thread writes a different slot. The index is captured by value
            // because it ends with this loop step.
            hilos[k] = nucleo::Hilo("shopvyr_deseado", [&e, &locales, &encontrados, i](std::stop_token) {
                encontrados[i] = buscar_en_su_tienda(e, locales[i]);
            });
        }
        // The lookup ignores its stop token, so stopping does not cut it short. Places left unused
        // in the last batch hold empty threads.
        for (auto& h : hilos) h.parar();
    }

    for (std::size_t i = 0; i < locales.size(); ++i) {
        const auto& d = locales[i];
        std::optional<JuegoTienda> g;
        if (d.tienda == "steam") {
            auto it = std::find_if(de_steam.begin(), de_steam.end(),
                                   [&](const JuegoTienda& s) { return s.appid && std::to_string(*s.appid) == d.ruta; });
            // Copied, not moved: the loop over de_steam below passes over the same record again.
            if (it != de_steam.end()) g = *it;
        } else {
            g = std::move(encontrados[i]);
        }
        // No price was found, so the wish is rebuilt from what the file holds. The entry keeps
        // store and path, which the page needs to open or remove it.
        if (!g) {
            g = juego_nuevo(d.tienda, d.nombre);
            g->appid = d.appid;
            g->portada = d.portada;
            PrecioTienda p;
            p.tienda = d.tienda;
            p.ruta = d.ruta;
            g->precios.push_back(std::move(p));
        }
        anadir_resultado(r.juegos, std::move(*g));
    }
    for (auto& s : de_steam) {
        // Tells games on the Steam account's list from those asked for because of a local wish.
        // The latter are already in the result and meet their own record again by app id.
        s.deseado_steam = s.appid && std::find(steam.ids.begin(), steam.ids.end(), *s.appid) != steam.ids.end();
        anadir_resultado(r.juegos, std::move(s));
    }
    marcar_propios(r.juegos, propios());
    return r;
}

Json deseados_json(const Deseados& d) {
    Json j = Json::object();
    escribir_juegos(j, d.juegos);
    j["steam"] = d.steam;
    j["fallos"] = d.fallos;
    return j;
}

void conectar_deseados(puente::Despachador& d, std::shared_ptr<Estado> estado, std::shared_ptr<biblioteca::Biblioteca> biblioteca) {
    d.sincrono("shopvyr_desear", [](puente::Llamada& ll) -> Resultado<Json> {
        auto juegos = ll.argumento<Json>("juegos");
        if (!juegos) return juegos.error();
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        auto lista = deseados_de_json(*juegos);
        // The reader's detailed message is for the file; the page gets the same sentence as for a
        // refused link.
        if (!lista) return fallo(idioma::traducir("Enlace no permitido"));
        if (auto r = desear(*lista, *si); !r) return r.error();
        return Json(nullptr);
    });
    d.sincrono("shopvyr_deseados_claves", [](puente::Llamada&) -> Resultado<Json> { return Json(claves_deseados()); });
    d.asincrono("shopvyr_deseados", [estado, biblioteca](puente::Llamada&) -> Resultado<Json> {
        auto r = nucleo::esperar_en_bloqueante<Json>(
            "shopvyr_deseados",
            [estado, biblioteca]() -> Resultado<Json> {
                auto b = biblioteca;
                return deseados_json(deseados_con_precios(*estado, cuenta_steam(), [b] { return indice_propios(*b); }));
            },
            idioma::traducir("La tarea se interrumpió"));
        // An interrupted task is answered as an empty list with sin_red, so the page receives its
        // usual shape and not an error.
        if (!r) {
            Deseados vacio;
            vacio.steam = "sin_red";
            return deseados_json(vacio);
        }
        return r;
    });
}

}  // namespace shopvyr
