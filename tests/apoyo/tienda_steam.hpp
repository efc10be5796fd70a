#pragma once
// A fake Steam store on loopback answering the application details of the app ids a test gives it;
// any other app id gets a server error, so an unexpected request shows up as a failed fetch.
// The same server stands in for the store's search (unknown terms find nothing), the web API's
// item assets (unknown ids get a server error) and the image CDNs (every other path: 404 unless
// the test put an image there).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class TiendaSteamFalsa {
    // Before the server, so they outlive its handler threads.
    mutable std::mutex mu_;
    std::map<std::string, RespuestaFalsa> respuestas_;
    std::vector<std::string> consultas_;
    std::map<std::string, RespuestaFalsa> busquedas_;
    std::vector<std::string> terminos_;
    std::map<std::uint32_t, RespuestaFalsa> activos_;
    std::map<std::string, RespuestaFalsa> imagenes_;

public:
    TiendaSteamFalsa() {
        servidor.ruta("GET", "/api/appdetails", [this](const PeticionRecibida& p) {
            std::lock_guard g(mu_);
            consultas_.push_back(p.consulta);
            auto inicio = p.consulta.find("appids=");
            std::string id;
            if (inicio != std::string::npos) id = p.consulta.substr(inicio + 7, p.consulta.find('&', inicio) - inicio - 7);
            auto it = respuestas_.find(id);
            if (it == respuestas_.end()) return RespuestaFalsa{500, {}, "error"};
            return it->second;
        });
        servidor.ruta("GET", "/api/storesearch/", [this](const PeticionRecibida& p) {
            std::lock_guard g(mu_);
            const auto termino = valor(p.consulta, "term");
            terminos_.push_back(termino);
            auto it = busquedas_.find(termino);
            if (it == busquedas_.end()) return RespuestaFalsa{200, {{"Content-Type", "application/json"}}, R"({"total":0,"items":[]})"};
            return it->second;
        });
        servidor.ruta("GET", "/IStoreBrowseService/GetItems/v1/", [this](const PeticionRecibida& p) {
            std::lock_guard g(mu_);
            auto entrada = nucleo::json::analizar(valor(p.consulta, "input_json"));
            std::uint32_t id = 0;
            if (entrada && entrada->contains("ids") && !(*entrada)["ids"].empty())
                id = (*entrada)["ids"][0].value("appid", 0u);
            auto it = activos_.find(id);
            if (it == activos_.end()) return RespuestaFalsa{500, {}, "error"};
            return it->second;
        });
        servidor.prefijo("GET", "/", [this](const PeticionRecibida& p) {
            std::lock_guard g(mu_);
            auto it = imagenes_.find(p.objetivo);
            if (it == imagenes_.end()) return RespuestaFalsa{404, {}, "no"};
            return it->second;
        });
    }

    // A query value, percent-decoded ("" when absent).
    static std::string valor(const std::string& consulta, const std::string& nombre) {
        std::size_t i = 0;
        while (i <= consulta.size()) {
            auto fin = consulta.find('&', i);
            if (fin == std::string::npos) fin = consulta.size();
            auto par = consulta.substr(i, fin - i);
            if (par.starts_with(nombre + "=")) return nucleo::http::decodificar(par.substr(nombre.size() + 1)).value_or("");
            i = fin + 1;
        }
        return {};
    }

    // The search's answer for a term: these (name, id) results in order.
    void busqueda(const std::string& termino, const std::vector<std::pair<std::string, std::uint64_t>>& items) {
        Json lista = Json::array();
        for (const auto& [nombre, id] : items) lista.push_back({{"type", "app"}, {"name", nombre}, {"id", id}});
        busqueda(termino, RespuestaFalsa{200, {{"Content-Type", "application/json"}}, Json{{"total", items.size()}, {"items", lista}}.dump()});
    }
    void busqueda(const std::string& termino, RespuestaFalsa r) {
        std::lock_guard g(mu_);
        busquedas_[termino] = std::move(r);
    }
    // The search terms received, decoded, in order.
    std::vector<std::string> terminos() const {
        std::lock_guard g(mu_);
        return terminos_;
    }

    // The item assets of an app (members of "assets"; nothing: no store item at all).
    void activos(std::uint32_t appid, const Json& assets) {
        Json cuerpo = {{"response", {{"store_items", Json::array({{{"appid", appid}, {"assets", assets}}})}}}};
        activos(appid, RespuestaFalsa{200, {{"Content-Type", "application/json"}}, cuerpo.dump()});
    }
    void activos(std::uint32_t appid, RespuestaFalsa r) {
        std::lock_guard g(mu_);
        activos_[appid] = std::move(r);
    }

    // An image (or any answer) at a path of the image hosts: "/<host>/<path>[?query]".
    void imagen(const std::string& objetivo, std::string bytes, std::string tipo = "image/jpeg") {
        imagen(objetivo, RespuestaFalsa{200, {{"Content-Type", std::move(tipo)}}, std::move(bytes)});
    }
    void imagen(const std::string& objetivo, RespuestaFalsa r) {
        std::lock_guard g(mu_);
        imagenes_[objetivo] = std::move(r);
    }
    // The requests that reached the image paths, in order.
    std::vector<std::string> pedidas_imagenes() const {
        std::vector<std::string> r;
        for (const auto& p : servidor.peticiones())
            if (p.camino != "/api/appdetails" && p.camino != "/api/storesearch/" && p.camino != "/IStoreBrowseService/GetItems/v1/")
                r.push_back(p.objetivo);
        return r;
    }

    // The store's data of a game with these genres (in whatever language the test pretends).
    static Json datos(std::vector<std::string> generos, std::string descripcion = "Un juego") {
        Json g = Json::array();
        for (std::size_t i = 0; i < generos.size(); ++i)
            g.push_back({{"id", std::to_string(i + 1)}, {"description", generos[i]}});
        return {{"short_description", descripcion}, {"developers", {"Estudio"}}, {"publishers", {"Editora"}},
                {"genres", g}, {"release_date", {{"coming_soon", false}, {"date", "1 ene. 2020"}}},
                {"metacritic", {{"score", 85}}}};
    }

    void ficha(std::uint32_t appid, const Json& d) {
        Json cuerpo = {{std::to_string(appid), {{"success", true}, {"data", d}}}};
        poner(appid, RespuestaFalsa{200, {{"Content-Type", "application/json"}}, cuerpo.dump()});
    }
    void sin_datos(std::uint32_t appid) {
        Json cuerpo = {{std::to_string(appid), {{"success", false}}}};
        poner(appid, RespuestaFalsa{200, {{"Content-Type", "application/json"}}, cuerpo.dump()});
    }
    void poner(std::uint32_t appid, RespuestaFalsa r) {
        std::lock_guard g(mu_);
        respuestas_[std::to_string(appid)] = std::move(r);
    }

    // The query texts received, in order ("appids=570&l=spanish&cc=ES").
    std::vector<std::string> consultas() const {
        std::lock_guard g(mu_);
        return consultas_;
    }
    std::size_t cuantas() const { return consultas().size(); }

    ServidorHttp servidor;
};

}  // namespace apoyo
