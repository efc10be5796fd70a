#include "tvvyr/ajustes.hpp"

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace tvvyr {

namespace json = nucleo::json;

void to_json(Json& j, const Pantalla& p) {
    j = Json::object();
    j["id"] = p.id;
    j["nombre"] = p.nombre;
}

void from_json(const Json& j, Pantalla& p) {
    json::exigir_claves(j, {"id", "nombre"});
    json::Lector{j}("id", p.id)("nombre", p.nombre).fin();
}

void to_json(Json& j, const Equipo& e) {
    j = Json::object();
    j["id"] = e.id;
    j["nombre"] = e.nombre;
    j["modelo"] = e.modelo;
    j["ip"] = e.ip;
    j["puerto"] = e.puerto;
    // A device from a search has none: its record stays the five keys the page knows.
    if (!e.huella.empty()) j["huella"] = e.huella;
}

void from_json(const Json& j, Equipo& e) {
    json::Lector{j}("id", e.id)("nombre", e.nombre)("modelo", e.modelo)("ip", e.ip)("puerto", e.puerto)("huella", e.huella).fin();
}

void to_json(Json& j, const Ajustes& a) {
    j = Json::object();
    j["tv"] = a.tv;
    j["a_la_primera"] = a.a_la_primera;
    j["calidad_web"] = a.calidad_web;
    j["sonido_web"] = a.sonido_web;
    j["codigo_web"] = a.codigo_web;
    j["monitor_web"] = a.monitor_web;
    j["cast"] = a.cast;
    j["aviso_version"] = a.aviso_version;
    j["abierto_en_publicas"] = a.abierto_en_publicas;
}

void from_json(const Json& j, Ajustes& a) {
    json::Lector{j}("tv", a.tv)("a_la_primera", a.a_la_primera)("calidad_web", a.calidad_web)("sonido_web", a.sonido_web)(
        "codigo_web", a.codigo_web)("monitor_web", a.monitor_web)("cast", a.cast)("aviso_version", a.aviso_version)(
        "abierto_en_publicas", a.abierto_en_publicas)
        .fin();
}

std::optional<std::filesystem::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

std::string escribir_ajustes(const Ajustes& a) {
    Json j = a;
    return json::escribir(j, json::Formato::compacto);
}

Ajustes leer_ajustes() {
    auto ruta = ruta_ajustes();
    if (!ruta) return {};
    return nucleo::cargar_con<Ajustes>(
               *ruta,
               [](const Json& j) -> nucleo::Resultado<Ajustes> {
                   if (!j.is_object() && !j.is_array()) return nucleo::fallo("invalid type: expected an object");
                   return json::a_registro<Ajustes>(j);
               },
               nucleo::SiDanado::apartar)
        .valor;
}

void guardar_ajustes(const Ajustes& a) {
    auto ruta = ruta_ajustes();
    if (!ruta) return;
    std::error_code ec;
    std::filesystem::create_directories(ruta->parent_path(), ec);
    (void)nucleo::escribir_atomico(*ruta, escribir_ajustes(a));
}

std::mutex& cerrojo_ajustes() {
    static std::mutex nada;
    auto ruta = ruta_ajustes();
    return ruta ? nucleo::cerrojo_archivo(*ruta) : nada;
}

}  // namespace tvvyr
