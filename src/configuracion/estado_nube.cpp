// configuracion_nube.json's reader and the settings' cloud lock.
#include "configuracion/estado_nube.hpp"

#include "configuracion/configuracion.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/contexto.hpp"

namespace configuracion {

void to_json(Json& j, const EstadoNube& e) {
    j = Json::object();
    j["pendiente"] = e.pendiente;
    j["base_comun"] = e.base_comun;
    j["base_sistema"] = e.base_sistema;
}

void from_json(const Json& j, EstadoNube& e) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("configuracion_nube.json: no es un objeto");
    nucleo::json::exigir_claves(j, {"pendiente"}, 1);
    EstadoNube r;
    nucleo::json::Lector{j}("pendiente", r.pendiente).fin();
    for (auto [clave, campo] : {std::pair{"base_comun", &r.base_comun}, std::pair{"base_sistema", &r.base_sistema}}) {
        auto it = j.find(clave);
        if (it == j.end() || it->is_null()) continue;
        if (!it->is_object()) throw nucleo::json::ErrorJson(std::string(clave) + ": no es un objeto");
        *campo = *it;
    }
    e = std::move(r);
}

EstadoNube leer_estado_nube(bool nube_conectada) {
    auto ruta = nucleo::ruta_datos("configuracion_nube.json");
    if (ruta) {
        auto c = nucleo::cargar_registro<EstadoNube>(*ruta, {}, nucleo::SiDanado::dejar);
        if (c.estado == nucleo::Carga::leido) return c.valor;
    }
    EstadoNube e;
    e.pendiente = nube_conectada && leer_general().bienvenida;
    return e;
}

std::mutex& bloqueo_nube() {
    struct PiezaBloqueoNube : std::mutex {};
    return nucleo::contexto().pieza<PiezaBloqueoNube>();
}

}  // namespace configuracion
