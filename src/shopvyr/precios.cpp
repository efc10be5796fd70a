// The price-comparison service: find the game (by Steam app id, else by its exact title), read its
// current deals and historical low, name the stores from the service's list, and keep the answer
// for half an hour. Steam, GOG and the Epic store are left out: the card shows them already.
#include "shopvyr/precios.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "shopvyr/busquedas.hpp"
#include "shopvyr/peticiones.hpp"
#include "shopvyr/registros.hpp"

namespace shopvyr {

namespace {

using Consulta = std::vector<std::pair<std::string, std::string>>;

// The whole text must be the number: "9.50" gives 9.5, while "9.50 USD", a leading space or an
// empty text gives nothing. from_chars also accepts "inf" and "nan", hence the finite check.
std::optional<double> numero(std::string_view t) {
    double x = 0;
    auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
    if (ec != std::errc{} || fin != t.data() + t.size() || !std::isfinite(x)) return std::nullopt;
    return x;
}

// The service writes its numbers as texts; a plain JSON number is read too.
std::optional<double> numero_json(const Json& v, std::string_view clave) {
    if (!v.is_object()) return std::nullopt;
    auto it = v.find(clave);
    if (it == v.end()) return std::nullopt;
    if (it->is_string()) return numero(it->get_ref<const std::string&>());
    if (it->is_number()) {
        const double x = it->get<double>();
        if (std::isfinite(x)) return x;
    }
    return std::nullopt;
}

// Two decimals whatever the reply wrote, so "9.5" becomes "9.50 $". A missing key or an unreadable
// number gives nothing rather than a zero price.
std::optional<std::string> precio_json(const Json& v, std::string_view clave) {
    auto x = numero_json(v, clave);
    if (!x) return std::nullopt;
    return fmt::format("{:.2f} $", *x);
}

// The id goes back to the service in a link: letters, digits and its own escapes only.
bool id_oferta_valido(std::string_view id) {
    if (id.empty() || id.size() > 200) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%')) return false;
    return true;
}

// A request that failed and a body that is not JSON both come back as a failure, so callers test
// the result once. The shape of the JSON is still theirs to check.
nucleo::Resultado<Json> pedir_json(const Estado& e, std::string_view ruta, const Consulta& consulta) {
    auto r = pedir(pedir_precios(e, ruta, consulta));
    if (!r) return nucleo::fallo(r.mensaje());
    return nucleo::json::analizar(r->cuerpo);
}

// Best effort: any failure leaves the stored names as they were, and the deals are then listed
// under their store ids.
void pedir_tiendas(const Estado& e, MemoriaPrecios& memoria) {
    auto r = pedir_json(e, "stores", {});
    if (!r) {
        nucleo::diag("shopvyr", "tiendas del servicio de precios: {}", r.mensaje());
        return;
    }
    if (!r->is_array()) return;
    std::map<std::string, std::string> t;
    for (const auto& x : *r) {
        auto id = texto_json(x, {"storeID"});
        auto nombre = texto_json(x, {"storeName"});
        if (id && nombre) t[*id] = *nombre;
    }
    // An empty list is not stored, so it cannot wipe names that another lookup has stored
    // meanwhile, and the next lookup that finds none asks again.
    if (!t.empty()) memoria.fijar_tiendas(std::move(t));
}

}  // namespace

// A deal needs a store id, an acceptable deal id and a readable price; lacking one of them drops
// that deal alone. Without a deals array the list stays empty, and the historical low is still
// read.
OtrasTiendas leer_ofertas(const Json& juego, const std::map<std::string, std::string>& tiendas) {
    OtrasTiendas o;
    const Json* ofertas = valor_json(juego, {"deals"});
    if (ofertas && ofertas->is_array()) {
        for (const auto& d : *ofertas) {
            auto tienda = texto_json(d, {"storeID"});
            if (!tienda || *tienda == "1" || *tienda == "7" || *tienda == "25") continue;
            auto id = texto_json(d, {"dealID"});
            if (!id || !id_oferta_valido(*id)) continue;
            auto precio = precio_json(d, "price");
            if (!precio) continue;
            OfertaOtraTienda x;
            auto ahorro = numero_json(d, "savings");
            // An unreadable saving counts as no discount and does not drop the deal. This must be
            // set before the earlier price is decided below.
            x.descuento = ahorro ? redondeo_saturado(*ahorro) : 0;
            auto it = tiendas.find(*tienda);
            // A store id missing from the names, say 99, is shown as "#99".
            x.nombre = it != tiendas.end() ? it->second : "#" + *tienda;
            x.precio = std::move(*precio);
            if (x.descuento >= 1) x.precio_antes = precio_json(d, "retailPrice");
            x.oferta = std::move(*id);
            o.tiendas.push_back(std::move(x));
        }
    }
    if (const Json* barato = valor_json(juego, {"cheapestPriceEver"})) o.minimo_historico = precio_json(*barato, "price");
    return o;
}

Json escribir_otras(const OtrasTiendas& o) {
    Json lista = Json::array();
    for (const auto& t : o.tiendas) {
        Json x = Json::object();
        x["nombre"] = t.nombre;
        x["precio"] = t.precio;
        // Absent values are written as null, so every object carries the same keys.
        x["precio_antes"] = t.precio_antes ? Json(*t.precio_antes) : Json(nullptr);
        x["descuento"] = t.descuento;
        x["oferta"] = t.oferta;
        lista.push_back(std::move(x));
    }
    Json j = Json::object();
    j["tiendas"] = std::move(lista);
    j["minimo_historico"] = o.minimo_historico ? Json(*o.minimo_historico) : Json(nullptr);
    return j;
}

std::optional<std::string> texto_dolares(std::string_view texto) {
    auto x = numero(texto);
    if (!x) return std::nullopt;
    return fmt::format("{:.2f} $", *x);
}

// The prefixes keep the two kinds of key apart: app id 220 gives "steam:220", a game named "220"
// gives "nombre:220".
std::string clave_precios(std::optional<std::uint64_t> appid, std::string_view nombre) {
    if (appid) return fmt::format("steam:{}", *appid);
    return "nombre:" + clave_nombre(nombre);
}

std::optional<std::variant<OtrasTiendas, NoEncontrado>> MemoriaPrecios::buscar(const std::string& clave) const {
    std::lock_guard g(mu_);
    auto it = respuestas_.find(clave);
    // An answer aged exactly kVida is already too old. It is not erased here; that waits until
    // guardar finds the memory full.
    if (it == respuestas_.end() || nucleo::reloj::monotono() - it->second.momento >= kVida) return std::nullopt;
    return it->second.respuesta;
}

void MemoriaPrecios::guardar(const std::string& clave, std::variant<OtrasTiendas, NoEncontrado> respuesta) {
    const auto ahora = nucleo::reloj::monotono();
    std::lock_guard g(mu_);
    // Expired answers are purged only when the limit is reached. If 300 are held and 20 have
    // expired, 280 remain and the new one fits; if none has, the new answer is dropped and its
    // game will be asked for again.
    if (respuestas_.size() >= kMaximo) std::erase_if(respuestas_, [&](const auto& p) { return ahora - p.second.momento >= kVida; });
    if (respuestas_.size() >= kMaximo) return;
    respuestas_.insert_or_assign(clave, Entrada{ahora, std::move(respuesta)});
}

std::size_t MemoriaPrecios::cuantas() const {
    std::lock_guard g(mu_);
    return respuestas_.size();
}

// Returns a copy, so the caller reads the names without holding the lock.
std::map<std::string, std::string> MemoriaPrecios::tiendas() const {
    std::lock_guard g(mu_tiendas_);
    return tiendas_;
}

void MemoriaPrecios::fijar_tiendas(std::map<std::string, std::string> t) {
    std::lock_guard g(mu_tiendas_);
    tiendas_ = std::move(t);
}

// Memory first, then the service: one request finds the game's id, a second reads its deals. No
// lock of the memory is held during a request, so two threads may look up the same game at once;
// the later answer simply replaces the earlier.
Precios precios_otras_tiendas(const Estado& e, MemoriaPrecios& memoria, std::optional<std::uint64_t> appid,
                              std::string_view nombre) {
    const std::string clave = clave_precios(appid, nombre);
    // The memory's variant has no failure alternative, so each held value is converted to the
    // wider Precios.
    if (auto r = memoria.buscar(clave)) return std::visit([](auto v) -> Precios { return v; }, std::move(*r));

    auto lista = appid ? pedir_json(e, "games", {{"steamAppID", std::to_string(*appid)}})
                       : pedir_json(e, "games", {{"title", std::string(nombre)}, {"exact", "1"}, {"limit", "5"}});
    if (!lista || !lista->is_array()) {
        nucleo::diag("shopvyr", "servicio de precios: {}", lista ? "la lista de juegos no es una lista" : lista.mensaje());
        // Returned without storing, so the next call tries again instead of repeating the failure
        // for half an hour.
        return FalloPrecios{};
    }
    std::optional<std::string> id;
    if (appid) {
        if (!lista->empty()) id = texto_json((*lista)[0], {"gameID"});
    } else {
        // Names are compared by their keys, not letter by letter. The first entry that matches
        // decides, even if it has no readable game id.
        const std::string buscado = clave_nombre(nombre);
        for (const auto& x : *lista) {
            auto externo = texto_json(x, {"external"});
            if (externo && clave_nombre(*externo) == buscado) {
                id = texto_json(x, {"gameID"});
                break;
            }
        }
    }
    // Stays so when no id was found. This outcome is remembered too, which spares the service
    // repeated questions about a game it does not list.
    std::variant<OtrasTiendas, NoEncontrado> respuesta = NoEncontrado{};
    if (id) {
        auto juego = pedir_json(e, "games", {{"id", *id}});
        if (!juego) {
            nucleo::diag("shopvyr", "servicio de precios, juego {}: {}", *id, juego.mensaje());
            return FalloPrecios{};
        }
        // Store names are fetched only once a game has been found and while none are held, then
        // serve later lookups.
        if (memoria.tiendas().empty()) pedir_tiendas(e, memoria);
        respuesta = leer_ofertas(*juego, memoria.tiendas());
    }
    // Stored as a copy, because the next line moves the answer out to the caller.
    memoria.guardar(clave, respuesta);
    return std::visit([](auto v) -> Precios { return v; }, std::move(respuesta));
}

}  // namespace shopvyr
