// configuracion_nube.json's reader and the settings' cloud lock.
#include "configuracion/estado_nube.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "configuracion/configuracion.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/datos.hpp"

namespace configuracion {

namespace fs = std::filesystem;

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

std::shared_ptr<const EstadoNube> estado_nube(MemoriaNube& m, Estado& general, bool nube_conectada) {
    auto ruta = nucleo::ruta_datos("configuracion_nube.json");
    if (ruta) {
        auto b = nucleo::leer_bytes(*ruta);
        if (b.estado == nucleo::Carga::leido) {
            if (auto g = m.leido.bloquear(); *g && (*g)->ruta == *ruta && (*g)->bytes == b.datos)
                return (*g)->estado;
            auto r = [&]() -> Resultado<EstadoNube> {
                auto j = nucleo::json::analizar(b.datos);
                if (!j) return j.error();
                return nucleo::json::a_registro<EstadoNube>(*j);
            }();
            if (r) {
                auto e = std::make_shared<const EstadoNube>(std::move(*r));
                *m.leido.bloquear() = MemoriaNube::Leido{*ruta, std::move(b.datos), e};
                return e;
            }
            // Left in place and remembered as unread: the next write sets it aside first.
            nucleo::marcar_sin_leer(*ruta);
        }
    }
    auto e = std::make_shared<EstadoNube>();
    e->pendiente = nube_conectada && leer_general(general).bienvenida;
    return e;
}

EstadoNube leer_estado_nube(MemoriaNube& m, Estado& general, bool nube_conectada) {
    return *estado_nube(m, general, nube_conectada);
}

void olvidar_estado_nube(MemoriaNube& m) { m.leido.bloquear()->reset(); }

std::mutex& bloqueo_nube(MemoriaNube& m) { return m.bloqueo; }

}  // namespace configuracion
