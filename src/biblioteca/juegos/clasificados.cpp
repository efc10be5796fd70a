/*
 * Keeps the user's game or not-game marks in one shared copy in memory, backed by a JSON file, and
 * prepares them for the community database. Access goes through a guard that loads the file on
 * first use and hands the copy back still locked. Saving takes that same lock itself, so a caller
 * must let its guard go before it saves. Comparing marks with the public database works on a list
 * taken out beforehand, so the copy is not locked during the queries.
 */
#include "biblioteca/juegos/clasificados.hpp"

#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "savevyr/bd/base.hpp"

namespace clasificados {

void to_json(Json& j, const Marca& m) {
    j = Json::object();
    j["es_juego"] = m.es_juego;
    j["nombre"] = m.nombre;
    j["tienda"] = m.tienda;
    j["id_tienda"] = m.id_tienda;
    j["enviada"] = m.enviada;
}

void from_json(const Json& j, Marca& m) {
    nucleo::json::exigir_claves(j, {"es_juego", "nombre", "tienda", "id_tienda"}, 4);
    // Filled apart and moved in at the end, so a throw while reading leaves m as it was.
    Marca r;
    nucleo::json::Lector{j}("es_juego", r.es_juego)("nombre", r.nombre)("tienda", r.tienda)("id_tienda", r.id_tienda)(
        "enviada", r.enviada)
        .fin();
    m = std::move(r);
}

void to_json(Json& j, const Guardado& g) {
    j = Json::object();
    // The map's keys are unique: appended without the object's search per key.
    Json marcas = Json::object();
    for (const auto& [id, m] : g.marcas) nucleo::json::anadir_nueva(marcas, id, m);
    j["marcas"] = std::move(marcas);
    j["mostrar"] = Json::array();
    for (const auto& id : g.mostrar) j["mostrar"].push_back(id);
}

void from_json(const Json& j, Guardado& g) {
    if (!j.is_object() && !j.is_array()) throw nucleo::json::ErrorJson("clasificados.json is not a record");
    Guardado r;
    std::vector<std::string> mostrar;
    nucleo::json::Lector{j}("marcas", r.marcas)("mostrar", mostrar).fin();
    // The set drops ids repeated in the file.
    r.mostrar.insert(mostrar.begin(), mostrar.end());
    g = std::move(r);
}

Guardado leer(const fs::path& ruta) { return nucleo::cargar_registro<Guardado>(ruta).valor; }

nucleo::Cerrojo<std::optional<Guardado>>::Guardia bloquear(Copia& copia, const std::optional<fs::path>& carpeta_datos) {
    auto g = copia.bloquear();
    // An empty result is kept too, so a missing or damaged file is read once and not on every
    // call.
    if (!*g) *g = carpeta_datos ? leer(*carpeta_datos / kArchivo) : Guardado{};
    return g;
}

void guardar(Copia& copia, const std::optional<fs::path>& carpeta_datos) {
    if (!carpeta_datos) return;
    const fs::path ruta = *carpeta_datos / kArchivo;
    // Held over the write, so two saves cannot land in the opposite order of their snapshots.
    std::lock_guard archivo(nucleo::cerrojo_archivo(ruta));
    Json j;
    {
        // The copy is locked only while the snapshot is built, so readers do not wait for the
        // disk. The order is file lock first, then copy lock.
        auto g = copia.bloquear();
        // A copy that was never loaded has nothing to save; writing it would replace the stored
        // marks with an empty file.
        if (!*g) return;
        j = **g;
    }
    // The error code is not looked at here: if the folder cannot be made, the write below fails
    // and is logged.
    std::error_code ec;
    fs::create_directories(*carpeta_datos, ec);
    if (auto r = nucleo::guardar_json(ruta, j); !r) nucleo::diag("biblioteca", "{}", r.mensaje());
}

void marcar_enviadas(Copia& copia, const std::optional<fs::path>& carpeta_datos, const std::vector<std::string>& claves) {
    {
        // The inner block releases the guard before guardar locks the copy again.
        auto g = bloquear(copia, carpeta_datos);
        for (const auto& k : claves)
            if (auto it = (*g)->marcas.find(k); it != (*g)->marcas.end()) it->second.enviada = true;
    }
    guardar(copia, carpeta_datos);
}

std::vector<std::pair<std::string, Marca>> sin_enviar(Copia& copia, const std::optional<fs::path>& carpeta_datos) {
    std::vector<std::pair<std::string, Marca>> r;
    auto g = bloquear(copia, carpeta_datos);
    for (const auto& [k, m] : (*g)->marcas)
        if (!m.enviada) r.emplace_back(k, m);
    return r;
}

std::vector<std::string> acordadas(const std::optional<fs::path>& carpeta_datos,
                                   const std::vector<std::pair<std::string, Marca>>& marcas) {
    std::vector<std::string> r;
    if (!carpeta_datos || marcas.empty()) return r;
    auto bd = savevyr::bd_vornelle::abrir_bd(*carpeta_datos);
    if (!bd) return r;
    for (const auto& [clave, m] : marcas) {
        // One statement per mark: the key is bound, never joined into the text.
        savevyr::bd_vornelle::Consulta q(bd.get(),
                                         "SELECT g.kind FROM games g JOIN game_store_ids s ON s.game_id = g.id "
                                         "WHERE s.store || ':' || s.store_game_id = ?1");
        // A statement that cannot be prepared ends the whole check with no keys, while a failed
        // bind or a key without a row skips only that mark.
        if (!q.preparada()) return {};
        if (!q.enlazar(1, clave) || !q.fila()) continue;
        // Only the first row counts. A null kind agrees with neither answer.
        const auto tipo = q.texto(0);
        if (tipo && *tipo == (m.es_juego ? "game" : "not_game")) r.push_back(clave);
    }
    return r;
}

std::optional<Json> registro_marca(const Marca& m) {
    if (m.id_tienda.empty()) return std::nullopt;
    Json j = Json::object();
    j["juego"] = m.nombre;
    j["launcher"] = m.tienda;
    j["id_tienda"] = m.id_tienda;
    j["en_bd"] = false;
    j["estado"] = m.es_juego ? "marcado_juego" : "marcado_no_juego";
    return j;
}

}  // namespace clasificados
