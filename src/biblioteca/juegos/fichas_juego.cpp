/*
 * Serves three bridge commands over the library map: one game's card, a search for missing covers,
 * and a preload of the library's images. The two bulk commands copy what they need while holding
 * the map's lock and do the slow work after releasing it. The cover search locks twice, first to
 * list the games and then to store the results, so the library may change in between. The preload
 * is guarded by a flag in the shared state, which stays set until its thread's body is gone.
 */
#include "biblioteca/juegos/fichas_juego.hpp"

#include "biblioteca/juegos/comandos.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "fichas/imagenes.hpp"
#include "fichas/portadas.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "savevyr/bd/steam_reglas.hpp"
#include "tiendas/steam.hpp"

namespace biblioteca {

namespace {

constexpr const char* kFichasEnvenenado = "poisoned lock: another task failed inside";

// Clears the preload mark when the thread's body is gone, also when it could not start.
class LiberarPrecarga {
public:
    explicit LiberarPrecarga(std::shared_ptr<Estado> e) : estado_(std::move(e)) {}
    // A copy would clear the mark a second time, possibly while the thread still runs, so the
    // guard is shared by pointer instead.
    LiberarPrecarga(const LiberarPrecarga&) = delete;
    LiberarPrecarga& operator=(const LiberarPrecarga&) = delete;
    ~LiberarPrecarga() { estado_->precarga_en_curso.store(false); }

private:
    std::shared_ptr<Estado> estado_;
};

// Both keys are present in the answer from the start. Each part is filled on its own, so a failure
// in one leaves it null without losing the other.
Json ficha_juego(fichas::Estado& estado, savevyr::steam_reglas::CacheLogros& logros, const Juego& j, const fs::path& datos) {
    Json r = {{"logros", nullptr}, {"tienda", nullptr}};
    const auto appid = appid_de_juego(j);
    if (!appid) return r;
    // Only a Steam game's achievements are this user's: an id taken from a cover is not.
    if (j.tienda == Tienda::steam)
        if (auto steam = tiendas::steam::carpeta_steam())
            if (auto cuenta = tiendas::steam::usuarios_steam(*steam))
                if (auto l = savevyr::steam_reglas::logros_steam(logros, *steam, *cuenta, *appid)) r["logros"] = *l;
    // Not limited to Steam games: a game of another store whose cover address carries an app id
    // gets its store facts too.
    if (auto f = fichas::ficha_steam(estado, datos / fichas::kArchivo, *appid)) r["tienda"] = *f;
    return r;
}

}  // namespace

std::optional<std::string> appid_de_juego(const Juego& j) {
    std::string id;
    if (j.tienda == Tienda::steam) {
        id = j.id_tienda;
    } else if (j.portada) {
        const auto p = j.portada->find("/apps/");
        if (p == std::string::npos) return std::nullopt;
        const auto inicio = p + 6;
        // With ".../apps/620/header.jpg" the id starts 6 characters after the match and ends at
        // the next slash, giving "620". Without a later slash the length is still huge and substr
        // stops at the end of the text.
        id = j.portada->substr(inicio, j.portada->find('/', inicio) - inicio);
    } else {
        return std::nullopt;
    }
    if (!fichas::appid_valido(id)) return std::nullopt;
    return id;
}

void registrar_comandos_fichas(puente::Despachador& d, std::shared_ptr<const Vecinos> v) {
    d.asincrono("ficha_juego", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto juego = juego_de_biblioteca(*v->biblioteca, *id);
        if (!juego) return juego.error();
        const auto datos = nucleo::carpeta_datos();
        if (!datos) return nucleo::fallo_sin_carpeta_datos(fichas::kArchivo);
        return ficha_juego(*v->fichas, *v->logros_steam, *juego, *datos);
    });

    d.asincrono("completar_portadas", [v](puente::Llamada&) -> nucleo::Resultado<Json> {
        std::vector<portadas::Pedido> pedidos;
        {
            // Locked only while the list is built, so the library stays usable during the search.
            auto g = v->biblioteca->mapa().bloquear();
            if (g.envenenado()) return nucleo::fallo(kFichasEnvenenado);
            for (const auto& [id, j] : *g) {
                if (j.portada) continue;
                portadas::Pedido p{id, j.nombre, std::nullopt};
                // Only games without a launcher hand their folder to the search; the others are
                // searched by id and name.
                if (j.tienda == Tienda::sinlauncher && j.carpeta) p.carpeta = j.carpeta;
                pedidos.push_back(std::move(p));
            }
        }
        const auto datos = nucleo::carpeta_datos();
        if (!datos) return nucleo::fallo_sin_carpeta_datos(portadas::kArchivo);
        const auto halladas = portadas::completar(*v->fichas, *v->estado_tiendas, *datos, pedidos);

        Json r = Json::object();
        for (const auto& [id, par] : halladas)
            nucleo::json::anadir_nueva(r, id, Json{{"portada", par.first}, {"fondo", par.second}});
        // Nothing changed in the library, so no snapshot is numbered and no save is started.
        if (halladas.empty()) return r;
        std::vector<Juego> copia;
        std::uint64_t numero = 0;
        {
            // Iterators from the first lock may be stale by now, so each game is looked up again
            // by id.
            auto g = v->biblioteca->mapa().bloquear();
            if (g.envenenado()) return nucleo::fallo(kFichasEnvenenado);
            // A game removed while the search ran keeps its cover in the answer only.
            for (const auto& [id, par] : halladas) {
                auto it = g->find(id);
                if (it == g->end()) continue;
                it->second.portada = par.first;
                it->second.fondo = par.second;
            }
            // The full library is copied, not just the changed games. Copy and number are taken
            // under the same lock, so no change can slip in between the contents and their number.
            for (const auto& [_, j] : *g) copia.push_back(j);
            numero = numerar_instantanea(*v->estado);
        }
        // Without a data folder at this point the covers stay in memory and are still answered.
        // The save runs in the background, so its outcome does not reach the caller.
        if (auto carpeta = nucleo::carpeta_datos())
            guardar_en_segundo_plano(*v, *carpeta, escribir_textos_biblioteca(copia), numero);
        return r;
    });

    d.sincrono("imagenes_precargar", [v](puente::Llamada&) -> nucleo::Resultado<Json> {
        std::vector<std::string> urls;
        {
            auto g = v->biblioteca->mapa().bloquear();
            if (g.envenenado()) return nucleo::fallo(kFichasEnvenenado);
            for (const auto& [_, j] : *g) {
                if (j.portada) urls.push_back(*j.portada);
                if (j.fondo) urls.push_back(*j.fondo);
            }
        }
        const auto datos = nucleo::carpeta_datos();
        if (!datos) return nucleo::fallo_sin_carpeta_datos("imagenes");
        // Setting the flag and reading its old value is one step, so only one of two simultaneous
        // calls goes on. It comes after the early returns because nothing would clear the flag
        // before the guard exists. A call that finds a preload running also answers null.
        if (v->estado->precarga_en_curso.exchange(true)) return Json(nullptr);
        // Shared between this handler and the thread's body: the mark is cleared when the last of
        // them lets go, even if creating the thread throws.
        auto liberar = std::make_shared<LiberarPrecarga>(v->estado);
        // The thread owns its copies of the folder and addresses and shares the card state, so it
        // does not depend on this handler's locals.
        v->hilos->adoptar(nucleo::Hilo("portadas", [estado = v->fichas, carpeta = *datos, urls = std::move(urls),
                                                    liberar](std::stop_token parada) {
            imagenes::hilo_portadas(*estado, carpeta, urls, parada);
        }));
        return Json(nullptr);
    });
}

}  // namespace biblioteca
