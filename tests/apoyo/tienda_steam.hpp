#pragma once
// A fake Steam store on loopback answering the application details of the app ids a test gives it;
// any other app id gets a server error, so an unexpected request shows up as a failed fetch.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "apoyo/servidor_http.hpp"
#include "nucleo/json.hpp"

namespace apoyo {

class TiendaSteamFalsa {
    // Before the server, so they outlive its handler threads.
    mutable std::mutex mu_;
    std::map<std::string, RespuestaFalsa> respuestas_;
    std::vector<std::string> consultas_;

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
