/*
 * Turns one list of games per store into the answer shape of that store's endpoint. The search
 * handlers registered in the constructor go through responder, which counts the request, copies
 * the store's settings under the mutex and builds the body from that copy with a lambda for the
 * store. Steam needs two requests: its search gives only app ids, and the item batch gives the
 * names, prices and dates, both numbered from the same list. A test sets the stores first, lets
 * the application search, then reads the counts.
 */
#pragma once
// The four stores the store page searches, faked on one loopback server: Steam's search, tags and
// item batch, the GOG catalogue, Epic's GraphQL endpoint and the Xbox web store's front door.
// Each store answers the games a test gives it, with a total, a status and a delay of its own;
// the requests run concurrently, so every handler only reads what the test set beforehand.
//
//   apoyo::TiendasFalsas t;
//   for (auto& [var, valor] : t.variables()) maquina.entorno().fijar_variable(var, valor);
//   t.fijar("gog", {{{"Juego", 500}}, 12});
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "apoyo/tienda_steam.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

// The constructor lets a test write {"Juego", 500}, a game of 5.00 EUR with no release date. No
// value in centimos means the answers carry no amount, which differs from 0, sent as a price of
// zero.
struct JuegoFalso {
    JuegoFalso(std::string n, std::optional<std::int64_t> c = 500, std::string d = "EUR", std::optional<std::int64_t> f = {})
        : nombre(std::move(n)), centimos(c), divisa(std::move(d)), fecha(f) {}
    std::string nombre;
    std::optional<std::int64_t> centimos = 500;
    std::string divisa = "EUR";
    std::optional<std::int64_t> fecha;  // Unix seconds of 00:00 UTC of the release day
};

// total is independent of the number of games, so {{{"Juego", 500}}, 12} announces twelve results
// and lists one, as a first page would.
struct TiendaFalsa {
    TiendaFalsa(std::vector<JuegoFalso> j = {}, std::int64_t t = 0, int e = 200, std::chrono::milliseconds d = {},
                std::optional<std::string> s = {})
        : juegos(std::move(j)), total(t), estado(e), demora(d), siguiente(std::move(s)) {}
    std::vector<JuegoFalso> juegos;
    std::int64_t total = 0;
    // With a status other than 200 the body is "{}", unless cuerpo is set.
    int estado = 200;
    std::chrono::milliseconds demora{0};
    std::optional<std::string> siguiente;  // the Microsoft Store's continuation token
    // Not a constructor parameter: assign it after building the object. It is used whatever the
    // status.
    std::optional<std::string> cuerpo;     // answered as it stands, in place of the games' answer
};

class TiendasFalsas {
    // Guards the maps, which the server's handlers and the test's thread both use. It is not
    // recursive, so no method may call another that locks it while holding it.
    mutable std::mutex mu_;
    std::map<std::string, TiendaFalsa> tiendas_;
    std::map<std::string, int> pedidas_;

public:
    ServidorHttp servidor{8};

    TiendasFalsas() {
        // Gives each store an empty entry, so the at() lookups succeed and a store the test never
        // sets answers with no games.
        for (const char* t : {"steam", "gog", "epic", "xbox"}) tiendas_[t] = {};
        servidor.responder("GET", "/tagdata/populartags/spanish", 200, R"([{"tagid":1,"name":"Acción"}])");
        servidor.ruta("GET", "/tagdata/populartags/english", [](const PeticionRecibida&) {
            return RespuestaFalsa{200, {}, R"([{"tagid":1,"name":"Action"}])"};
        });
        servidor.ruta("GET", "/search/results/", [this](const PeticionRecibida& p) {
            auto r = responder("steam", [](const TiendaFalsa& t) {
                std::string html;
                // The app id is the position plus 1000: the first game is 1000, the second 1001.
                // The item batch must number them the same way.
                for (std::size_t i = 0; i < t.juegos.size(); ++i) html += "<a data-ds-appid=\"" + std::to_string(1000 + i) + "\"></a>";
                return Json{{"total_count", t.total}, {"results_html", html}};
            });
            // Locked only after responder has returned, since responder takes the same mutex.
            std::lock_guard g(mu_);
            if (auto it = galletas_.find(valor_consulta(p.consulta, "term")); it != galletas_.end())
                r.cabeceras.emplace_back("Set-Cookie", it->second);
            return r;
        });
        // Ignores the ids asked for and returns every Steam game. It does not go through
        // responder, so it is not counted and the store's status, delay and fixed body do not
        // apply to it.
        servidor.ruta("GET", "/IStoreBrowseService/GetItems/v1/", [this](const PeticionRecibida&) {
            auto t = tienda("steam");
            Json items = Json::array();
            for (std::size_t i = 0; i < t.juegos.size(); ++i) {
                const auto& j = t.juegos[i];
                Json item = {{"appid", 1000 + i}, {"success", 1}, {"name", j.nombre}};
                if (j.centimos)
                    item["best_purchase_option"] = {{"formatted_final_price", precio(*j.centimos)},
                                                    {"final_price_in_cents", std::to_string(*j.centimos)}};
                // Steam gets the date as Unix seconds; the other stores get it as text.
                if (j.fecha) item["release"] = {{"steam_release_date", *j.fecha}};
                items.push_back(item);
            }
            return RespuestaFalsa{200, {}, nucleo::json::escribir(Json{{"response", {{"store_items", items}}}})};
        });
        servidor.ruta("GET", "/v1/catalog", [this](const PeticionRecibida& p) {
            // Passing the search text lets an answer set with fijar_gog take precedence over the
            // general one.
            return responder("gog", texto_gog(p.consulta), [](const TiendaFalsa& t) {
                Json productos = Json::array();
                for (const auto& j : t.juegos) {
                    Json p = {{"slug", slug(j.nombre)}, {"title", j.nombre}};
                    if (j.centimos)
                        p["price"] = {{"final", precio(*j.centimos)},
                                      {"finalMoney", {{"amount", fmt_importe(*j.centimos)}, {"currency", j.divisa}}}};
                    if (j.fecha) p["releaseDate"] = fecha_texto(*j.fecha);
                    productos.push_back(p);
                }
                return Json{{"productCount", t.total}, {"products", productos}};
            });
        });
        servidor.ruta("POST", "/graphql", [this](const PeticionRecibida&) {
            return responder("epic", [](const TiendaFalsa& t) {
                Json elementos = Json::array();
                for (const auto& j : t.juegos) {
                    Json e = {{"title", j.nombre}, {"productSlug", slug(j.nombre)}};
                    // Amounts go out as whole cents with decimals set to 2, so 500 reads as 5.00.
                    // Both prices are equal, so no discount is shown.
                    if (j.centimos)
                        e["price"] = {{"totalPrice", {{"discountPrice", *j.centimos}, {"originalPrice", *j.centimos},
                                                      {"currencyCode", j.divisa}, {"currencyInfo", {{"decimals", 2}}},
                                                      {"fmtPrice", {{"discountPrice", precio(*j.centimos)}}}}}};
                    if (j.fecha) e["releaseDate"] = fecha_texto(*j.fecha) + "T00:00:00.000Z";
                    elementos.push_back(e);
                }
                return Json{{"data", {{"Catalog", {{"searchStore", {{"paging", {{"total", t.total}}}, {"elements", elementos}}}}}}}};
            });
        });
        // Browsing and searching share one answer and one count, under "xbox".
        for (const char* camino : {"/xboxcomfd/browse", "/xboxcomfd/search/games"})
            servidor.ruta("POST", camino, [this](const PeticionRecibida&) {
                return responder("xbox", [](const TiendaFalsa& t) {
                    Json productos = Json::array();
                    for (const auto& j : t.juegos) {
                        Json p = {{"productId", slug(j.nombre)}, {"title", j.nombre}};
                        if (j.fecha) p["releaseDate"] = fecha_texto(*j.fecha) + "T00:00:00Z";
                        // A game without a price still has a purchaseable entry, with the currency
                        // but no listPrice. Otherwise cents become units: 500 is sent as 5.0.
                        Json compra = {{"currency", j.divisa}};
                        if (j.centimos) compra["listPrice"] = static_cast<double>(*j.centimos) / 100;
                        p["specificPrices"] = {{"purchaseable", Json::array({compra})}};
                        productos.push_back(p);
                    }
                    Json canal = {{"totalItems", t.total}};
                    // Left out entirely when there is no token, rather than sent as null.
                    if (t.siguiente) canal["encodedCT"] = *t.siguiente;
                    return Json{{"channels", {{"X", canal}}}, {"productSummaries", productos}};
                });
            });
    }

    // What the application must be pointed at.
    std::vector<std::pair<std::string, std::string>> variables() const {
        // Every variable gets the same base address; the request paths tell the stores apart.
        const auto b = servidor.base();
        return {{"KESTRUN_TIENDA_STEAM_URL", b}, {"KESTRUN_API_STEAM_URL", b}, {"KESTRUN_CATALOGO_GOG_URL", b},
                {"KESTRUN_GRAPHQL_EPIC_URL", b}, {"KESTRUN_TIENDA_XBOX_URL", b}};
    }

    // Replaces the store's whole entry but leaves its request count as it was.
    void fijar(const std::string& clave, TiendaFalsa t) {
        std::lock_guard g(mu_);
        tiendas_[clave] = std::move(t);
    }
    // A Set-Cookie header Steam's search adds to its answer for this text alone.
    void galleta_steam(const std::string& texto, std::string galleta) {
        std::lock_guard g(mu_);
        galletas_[texto] = std::move(galleta);
    }
    // What GOG answers a search for this text alone ("" for a search without text).
    void fijar_gog(const std::string& texto, TiendaFalsa t) {
        std::lock_guard g(mu_);
        gog_por_texto_[texto] = std::move(t);
    }
    // Returns a copy, so the caller can read it without the lock. An unknown key throws
    // std::out_of_range.
    TiendaFalsa tienda(const std::string& clave) const {
        std::lock_guard g(mu_);
        return tiendas_.at(clave);
    }
    // Searches each store received (Steam's item batches not counted).
    int pedidas(const std::string& clave) const {
        std::lock_guard g(mu_);
        auto it = pedidas_.find(clave);
        return it == pedidas_.end() ? 0 : it->second;
    }

    // Lowercases letters and digits and turns each run of anything else into one "-", with none at
    // either end: "Hola, Mundo!" gives "hola-mundo". A name with nothing usable gives "x". The
    // loop variable is unsigned because std::isalnum is undefined for negative values, which UTF-8
    // bytes could otherwise be.
    static std::string slug(const std::string& nombre) {
        std::string s;
        for (unsigned char c : nombre)
            if (std::isalnum(c)) s += static_cast<char>(std::tolower(c));
            else if (!s.empty() && s.back() != '-') s += '-';
        while (!s.empty() && s.back() == '-') s.pop_back();
        return s.empty() ? "x" : s;
    }

private:
    std::map<std::string, TiendaFalsa> gog_por_texto_;
    std::map<std::string, std::string> galletas_;

    static std::string valor_consulta(const std::string& consulta, const std::string& nombre) {
        return TiendaSteamFalsa::valor(consulta, nombre);
    }
    // "like:portal" gives "portal". A request without a query gives "", the key fijar_gog uses for
    // a search without text.
    static std::string texto_gog(const std::string& consulta) {
        auto v = valor_consulta(consulta, "query");
        return v.starts_with("like:") ? v.substr(5) : v;
    }
    // For stores without answers per text. Passing nullopt skips that lookup, whereas an empty
    // string would be looked up as a text.
    template <class F>
    RespuestaFalsa responder(const std::string& clave, F cuerpo) {
        return responder(clave, std::nullopt, std::move(cuerpo));
    }
    template <class F>
    RespuestaFalsa responder(const std::string& clave, std::optional<std::string> texto, F cuerpo) {
        // Copied under the lock and used after it is released, so building the body does not hold
        // up other requests and a later fijar cannot change this answer. The count goes up first,
        // so searches answered with an error status count too.
        TiendaFalsa t;
        {
            std::lock_guard g(mu_);
            ++pedidas_[clave];
            auto it = texto ? gog_por_texto_.find(*texto) : gog_por_texto_.end();
            t = it != gog_por_texto_.end() ? it->second : tiendas_.at(clave);
        }
        // The fixed body wins, then the lambda's JSON for status 200, then "{}". The lambda is not
        // called in the other cases.
        RespuestaFalsa r{t.estado, {{"Content-Type", "application/json"}},
                         t.cuerpo ? *t.cuerpo : t.estado == 200 ? nucleo::json::escribir(cuerpo(t)) : "{}"};
        r.demora = t.demora;
        return r;
    }
    // Pads the cents to two digits: 1205 gives "12.05" and 500 gives "5.00". Expects an amount of
    // zero or more.
    static std::string fmt_importe(std::int64_t c) {
        auto resto = std::to_string(c % 100);
        return std::to_string(c / 100) + "." + (resto.size() < 2 ? "0" + resto : resto);
    }
    // The sign is the same for every game; divisa is sent only in the separate currency fields.
    static std::string precio(std::int64_t c) { return fmt_importe(c) + " €"; }
    // Uses UTC, so the day does not depend on the machine's time zone: 86400 gives "1970-01-02".
    static std::string fecha_texto(std::int64_t t) {
        std::time_t s = static_cast<std::time_t>(t);
        std::tm tm{};
        gmtime_r(&s, &tm);
        char b[16];
        std::strftime(b, sizeof b, "%Y-%m-%d", &tm);
        return b;
    }
};

}  // namespace apoyo
