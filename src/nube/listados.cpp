// What the cloud holds, for the card and the save page: the account with the machines that share
// it, a machine taken out, and a game's last upload.
#include "nube/copias.hpp"
#include "nube/indice.hpp"
#include "nube/listados.hpp"
#include "nube/nube.hpp"
#include "nucleo/json.hpp"

namespace nube {

namespace pv = proveedores;

Json remota_json(const std::optional<Remota>& r) {
    if (!r) return Json(nullptr);
    return Json{{"archivo", r->archivo}, {"carpeta", r->carpeta},           {"fecha", r->fecha},
                {"equipo", r->equipo},   {"equipo_nombre", r->equipo_nombre}, {"tamano", r->tamano}};
}

Resultado<Json> detalles(Estado& nube) {
    // Filled from inside the lambda, which con_sesion may run a second time after a 401. Both are
    // assigned only once the account and the index have been read, so a run that fails halfway
    // leaves nothing behind.
    Cuenta cuenta;
    pv::Indice indice;
    auto r = con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) -> Resultado<void> {
        procesar_pendientes(nube, s);
        auto c = leer_cuenta(s);
        if (!c) return c.error();
        auto i = leer_indice(s);
        if (!i) return i.error();
        cuenta = std::move(*c);
        indice = std::move(*i);
        return nucleo::hecho();
    });
    if (!r) return r.error();
    {
        // Locked only after the session's work is over, and released before the answer is built.
        // When nube.json could not be read, guardar() writes nothing, yet the caller still gets
        // the account just read.
        auto b = bloquear_local(nube);
        b->cuenta = cuenta;
        b.guardar();
    }
    Json equipos = Json::array();
    // Pairs in an array, such as ["a1", {"nombre": "PC", "visto": 5}], keep the map's id order
    // explicit.
    for (const auto& [id, e] : indice.equipos)
        equipos.push_back(Json::array({id, Json{{"nombre", e.nombre}, {"visto", e.visto}}}));
    Json salida = Json::object();
    salida["cuenta"] = cuenta;
    salida["equipos"] = std::move(equipos);
    return salida;
}

Resultado<void> quitar_equipo(Estado& nube, const std::string& id) {
    return con_sesion(nube, Ranura::principal, [&](pv::Sesion& s) { return quitar_equipo_de_indice(s, id); });
}

}  // namespace nube
