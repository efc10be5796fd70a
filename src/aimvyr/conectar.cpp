/*
 * Registers the aim trainer's page commands on the dispatcher and implements the capabilities that
 * other areas call on its saved runs, its hall choice and its game folders. The command handlers
 * share one immutable Vecinos, whose Estado holds the cached run list and the hall's check time.
 * Saving a run that carries a ticket also starts a contribution pass, which reads runs and marks
 * the sent ones through PartidasParaContribuir. Changes to the list go through functions that take
 * Estado, so they all work on the same cached copy.
 */
#include "aimvyr/conectar.hpp"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include "aimvyr/cache.hpp"
#include "aimvyr/envio.hpp"
#include "aimvyr/resultados.hpp"
#include "contribuir/compartir.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"

namespace aimvyr {

namespace {

using nucleo::Resultado;

// conectar refuses a null comunidad before it registers any command, so this dereference needs no
// check of its own.
Json estado_hall(const Vecinos& v) { return Json(contribuir::estado_compartir(*v.comunidad)); }

}  // namespace

// With no stored choice the answer is yes; only an explicit false turns sharing off.
bool HallDeAjustes::compartir_en_hall() { return leer_ajustes().compartir.value_or(true); }

Json PartidasParaContribuir::partidas() { return leer_datos(*estado_); }

// Nothing comes back when the run's date cannot be sent, as preparar_envio decides.
std::optional<Json> PartidasParaContribuir::registro_partida(const Json& partida, std::string_view apodo, bool compartir) {
    return preparar_envio(partida, apodo, compartir);
}

// Runs are matched by their `fecha`, so two runs with the same date are both marked. The change is
// made to a copy inside juntar_datos, which hands over the current list; a run saved since the
// pass read its list is therefore kept.
void PartidasParaContribuir::marcar_partidas_enviadas(const std::vector<std::uint64_t>& fechas) {
    if (fechas.empty()) return;
    juntar_datos(*estado_, [&](const Json& actual) -> std::optional<Json> {
        Json nueva = actual;
        for (auto& p : nueva) {
            auto f = p.is_object() ? p.find("fecha") : p.end();
            // The sign is checked before the unsigned read below: a stored -1 would otherwise turn
            // into 18446744073709551615. Elements that are not objects, or have no whole-number
            // date, stay in the list untouched.
            if (f == p.end() || !f->is_number_integer() || (!f->is_number_unsigned() && f->get<std::int64_t>() < 0)) continue;
            if (std::find(fechas.begin(), fechas.end(), f->get<std::uint64_t>()) != fechas.end())
                p[supabase::kAimvyrEnviada] = true;
        }
        return nueva;
    });
}

void PartidasDelEstado::juntar_partidas(const std::function<std::optional<Json>(const Json& actual)>& fusion) {
    juntar_datos(*estado_, fusion);
}

// Without a Steam folder the result is empty. Otherwise the Rust folder and the prefix users are
// filled in independently, so either may be missing while the other is found.
Lugares LugaresDeSteam::lugares() {
    Lugares l;
    l.steam = tiendas::steam::carpeta_steam();
    if (!l.steam) return l;
    for (const auto& j : tiendas::steam::leer_biblioteca(*tiendas_)) {
        // The store id is compared as text. The search ends at the first match even when that
        // entry has no folder, which leaves `rust` unset.
        if (j.id_tienda != "252490") continue;
        if (j.carpeta) l.rust = fs::path(*j.carpeta);
        break;
    }
    for (const auto& biblio : tiendas::steam::bibliotecas_steam(*l.steam)) {
        // A fresh error code per library: one without a readable compatdata folder yields no
        // prefixes, and the loop goes on to the next library.
        std::error_code ec;
        for (fs::directory_iterator it(biblio / "steamapps" / "compatdata", ec), fin; !ec && it != fin; it.increment(ec)) {
            const fs::path usuario = it->path() / "pfx" / "drive_c" / "users" / "steamuser";
            // Kept apart from `ec`, which is the loop's own stop condition; an error on one prefix
            // must not end the walk over the rest.
            std::error_code e2;
            if (!fs::is_directory(usuario, e2)) continue;
            // Inside a prefix the known folders are the profile's own.
            l.usuarios.push_back({usuario / "AppData" / "Local", usuario / "AppData" / "Roaming", usuario, std::nullopt, std::nullopt});
        }
    }
    return l;
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    // The handlers dereference these two without checking, so a missing one stops the start-up
    // here instead of failing on a later command.
    if (!v.estado || !v.comunidad) throw std::logic_error("aimvyr: falta su estado o el de la comunidad");
    c.anotar("aimvyr", "pasada", v.pasada);
    c.anotar("aimvyr", "lugares", v.lugares);
    // The move comes after both notes above, which still read `v`. From here each handler that
    // captures this pointer keeps the neighbours alive for as long as it is registered.
    auto vecinos = std::make_shared<const Vecinos>(std::move(v));

    d.sincrono("aimvyr_resultados", [vecinos](puente::Llamada&) -> Resultado<Json> { return leer_datos(*vecinos->estado); });
    d.sincrono("aimvyr_guardar", [vecinos](puente::Llamada& ll) -> Resultado<Json> {
        auto resultado = ll.argumento<Json>("resultado");
        if (!resultado) return resultado.error();
        bool con_ticket = false;
        // guardar_partida consumes the run, so whether it had a ticket comes back through the
        // flag. A failed save starts no pass, even with a ticket.
        auto r = guardar_partida(*vecinos->estado, std::move(*resultado), &con_ticket);
        // The pass decides what is worth sending; it runs on its own thread.
        if (r && con_ticket) vecinos->pasada->pasada_aimvyr();
        return r;
    });
    d.sincrono("aimvyr_borrar", [vecinos](puente::Llamada& ll) -> Resultado<Json> {
        auto fecha = ll.argumento<std::int64_t>("fecha");
        if (!fecha) return fecha.error();
        return borrar_partida(*vecinos->estado, *fecha);
    });
    d.sincrono("aimvyr_hall", [vecinos](puente::Llamada&) -> Resultado<Json> { return estado_hall(*vecinos); });
    d.sincrono("aimvyr_compartir", [vecinos](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        cambiar_compartir(*vecinos->estado, *si);
        // The reply is built after the change, in the same shape as aimvyr_hall gives.
        return estado_hall(*vecinos);
    });
    d.sincrono("aimvyr_ajustes", [](puente::Llamada&) -> Resultado<Json> {
        auto a = leer_ajustes();
        // Null tells the page that no interface settings are stored.
        return a.interfaz ? *a.interfaz : Json(nullptr);
    });
    d.sincrono("aimvyr_ajustes_guardar", [vecinos](puente::Llamada& ll) -> Resultado<Json> {
        auto ajustes = ll.argumento<Json>("ajustes");
        if (!ajustes) return ajustes.error();
        if (auto r = guardar_interfaz(*vecinos->estado, *ajustes); !r) return r.error();
        return Json(nullptr);
    });
    // Asynchronous because leer_cache blocks on the file and, at most once a minute, on the
    // network. The minute is kept in marca_hall, so repeated page visits share it.
    d.asincrono("aimvyr_ranking", [vecinos](puente::Llamada&) -> Resultado<Json> {
        // The page shows its "no hall of fame" notice on null, whatever went wrong.
        try {
            auto doc = leer_cache("aimvyr", "aimvyr_hall.json", vecinos->estado->marca_hall);
            return doc ? *doc : Json(nullptr);
        } catch (const std::exception& e) {
            nucleo::diag("aimvyr", "hall: {}", e.what());
            return Json(nullptr);
        }
    });
    d.asincrono("aimvyr_sensibilidades", [vecinos](puente::Llamada&) -> Resultado<Json> {
        // The page only fills its fields from this: a scan that fails answers nothing found.
        try {
            return Json(leer_sensibilidades(vecinos->lugares->lugares()));
        } catch (const std::exception& e) {
            nucleo::diag("aimvyr", "sensibilidades: {}", e.what());
            return Json::array();
        }
    });
}

}  // namespace aimvyr
