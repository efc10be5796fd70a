#include "emuvyr/ajustes.hpp"

#include <mutex>
#include <system_error>

#include "emuvyr/emuladores.hpp"
#include "emuvyr/estado_area.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"

namespace emuvyr {

void to_json(Json& j, const Auto& a) {
    j = Json::object();
    j["cada"] = a.cada;
    j["maximo"] = a.maximo;
}

void from_json(const Json& j, Auto& a) {
    nucleo::json::exigir_claves(j, {"cada", "maximo"});
    nucleo::json::Lector{j}("cada", a.cada)("maximo", a.maximo).fin();
}

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["carpetas"] = a.carpetas;
    j["emuladores"] = a.emuladores;
    j["aprendidos"] = a.aprendidos;
    j["elegidos"] = a.elegidos;
    Json autos = Json::object();
    for (const auto& [id, v] : a.auto_) autos[id] = v;
    j["auto"] = std::move(autos);
    j["nucleos"] = a.nucleos;
}

void from_json(const Json& j, Ajustes& a) {
    nucleo::json::Lector{j}("carpetas", a.carpetas)("emuladores", a.emuladores)("aprendidos", a.aprendidos)(
        "elegidos", a.elegidos)("auto", a.auto_)("nucleos", a.nucleos)
        .fin();
}

namespace {

// With the lock held.
const Ajustes& cargado(CacheAjustes& c) {
    if (!c.valor) {
        auto ruta = ruta_ajustes();
        c.valor = ruta ? nucleo::cargar_registro<Ajustes>(*ruta).valor : Ajustes{};
    }
    return *c.valor;
}

// With the lock held: the file, then the cache.
void escribir(CacheAjustes& c, const Ajustes& a) {
    if (auto ruta = ruta_ajustes()) {
        std::error_code ec;
        fs::create_directories(ruta->parent_path(), ec);
        if (auto r = nucleo::guardar_registro(*ruta, a); !r) nucleo::diag("emuvyr", "ajustes sin guardar: {}", r.mensaje());
    }
    c.valor = a;
}

}  // namespace

std::optional<fs::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

Ajustes leer_ajustes(Estado& e) {
    auto& c = e.ajustes;
    std::lock_guard g(c.m);
    return cargado(c);
}

void guardar_ajustes(Estado& e, const Ajustes& a) {
    {
        auto& c = e.ajustes;
        std::lock_guard g(c.m);
        escribir(c, a);
    }
    vaciar_busqueda(e);
}

Ajustes cambiar_ajustes(Estado& e, const std::function<void(Ajustes&)>& cambio) {
    Ajustes nuevo;
    {
        auto& c = e.ajustes;
        std::lock_guard g(c.m);
        nuevo = cargado(c);
        cambio(nuevo);
        escribir(c, nuevo);
    }
    vaciar_busqueda(e);
    return nuevo;
}

}  // namespace emuvyr
