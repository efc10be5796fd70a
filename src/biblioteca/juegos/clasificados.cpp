#include "biblioteca/juegos/clasificados.hpp"

#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"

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
    r.mostrar.insert(mostrar.begin(), mostrar.end());
    g = std::move(r);
}

Guardado leer(const fs::path& ruta) { return nucleo::cargar_registro<Guardado>(ruta).valor; }

nucleo::Cerrojo<std::optional<Guardado>>::Guardia bloquear(Copia& copia, const std::optional<fs::path>& carpeta_datos) {
    auto g = copia.bloquear();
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
        auto g = copia.bloquear();
        if (!*g) return;
        j = **g;
    }
    std::error_code ec;
    fs::create_directories(*carpeta_datos, ec);
    if (auto r = nucleo::guardar_json(ruta, j); !r) nucleo::diag("biblioteca", "{}", r.mensaje());
}

}  // namespace clasificados
