/*
 * Registers suerte_logros and computes its answer, an object from game id to the unlocked fraction
 * of that game's achievements. The handler first copies the Steam games' id pairs out of the
 * shared library map, then hands them to logros, which needs nothing but those pairs and the Steam
 * folder and account it finds itself.
 */
#include "app/suerte.hpp"

#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "savevyr/bd/steam_reglas.hpp"
#include "tiendas/steam.hpp"

namespace app::suerte {

std::map<std::string, double> logros(const std::vector<std::pair<std::string, std::string>>& pares) {
    std::map<std::string, double> r;
    const auto carpeta = tiendas::steam::carpeta_steam();
    if (!carpeta) return r;
    const auto cuenta = tiendas::steam::usuarios_steam(*carpeta);
    if (!cuenta) return r;
    for (const auto& [id, appid] : pares) {
        auto l = savevyr::steam_reglas::logros_steam(*carpeta, *cuenta, appid);
        // A total of zero would make the division below meaningless; 12 unlocked of 48 gives 0.25.
        if (!l || l->total == 0) continue;
        r[id] = static_cast<double>(l->conseguidos) / static_cast<double>(l->total);
    }
    return r;
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<biblioteca::Biblioteca> biblioteca) {
    d.asincrono("suerte_logros", [biblioteca](puente::Llamada&) -> nucleo::Resultado<Json> {
        std::vector<std::pair<std::string, std::string>> pares;
        {
            // Held only to copy the pairs: the files are read unlocked.
            auto g = biblioteca->mapa().bloquear();
            if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
            for (const auto& [id, j] : *g)
                if (j.tienda == biblioteca::Tienda::steam) pares.emplace_back(id, j.id_tienda);
        }
        // Made an object up front, so no games gives {} and not null.
        Json r = Json::object();
        for (const auto& [id, parte] : logros(pares)) r[id] = parte;
        return r;
    });
}

}  // namespace app::suerte
