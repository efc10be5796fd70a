/*
 * Gives each game the release date known locally and offers the result as an asynchronous command.
 * The command works on a copy of the library and computes the dates while the requirements cache
 * is held, because the lookup reads that cache by reference.
 */
#include "savevyr/bd/fechas.hpp"

#include <stdexcept>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "puente/despachador.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/steam.hpp"

namespace savevyr::bd {

std::map<std::string, std::uint64_t> fechas_salida(tiendas::Estado& tiendas, const std::vector<biblioteca::Juego>& juegos,
                                                   const std::optional<std::filesystem::path>& carpeta_steam,
                                                   const Requisitos& requisitos) {
    std::map<std::string, std::uint64_t> r;
    // The app cache is parsed at most once per modification of appinfo.vdf, for the application.
    std::optional<std::shared_ptr<const tiendas::TablaApps>> tabla;
    for (const auto& juego : juegos) {
        const Requisito* req = nullptr;
        if (auto it = requisitos.find(juego.id); it != requisitos.end()) req = &it->second;
        std::optional<std::uint32_t> appid;
        if (juego.tienda == biblioteca::Tienda::steam) {
            // A Steam game relies on its own store id alone; the app id in its requirements serves
            // games of other stores.
            appid = nucleo::texto::leer_u32(juego.id_tienda);
        } else if (req) {
            appid = req->appid;
        }
        std::optional<std::uint64_t> fecha;
        if (carpeta_steam && appid) {
            // The outer optional means "not asked yet" and a null pointer inside means "no table",
            // so a missing table is not requested again for each game.
            if (!tabla) tabla = tiendas::steam::tabla_apps(tiendas, *carpeta_steam);
            if (*tabla) {
                if (auto it = (*tabla)->find(*appid); it != (*tabla)->end()) fecha = it->second.lanzamiento;
            }
        }
        // Also reached by a Steam game whose id cannot be read or is not in the table.
        if (!fecha && req) fecha = req->fecha;
        if (fecha) r[juego.id] = *fecha;
    }
    return r;
}

void registrar_comandos_fechas(puente::Despachador& d, std::shared_ptr<const VecinosFechas> v) {
    // Checked once at registration, so the command can use all three without testing them.
    if (!v->biblioteca || !v->requisitos || !v->tiendas) throw std::logic_error("the release dates need their neighbours");
    d.asincrono("fechas_salida", [v](puente::Llamada&) -> nucleo::Resultado<Json> {
        auto juegos = v->biblioteca->copia();
        if (!juegos) return nucleo::fallo("poisoned lock: another task failed inside");
        const auto steam = tiendas::steam::carpeta_steam();
        std::map<std::string, std::uint64_t> fechas;
        v->requisitos->con_requisitos([&](const Requisitos& req) { fechas = fechas_salida(*v->tiendas, *juegos, steam, req); });
        Json j = Json::object();
        for (const auto& [id, fecha] : fechas) nucleo::json::anadir_nueva(j, id, fecha);
        return j;
    });
}

}  // namespace savevyr::bd
