#include "biblioteca/horas.hpp"

#include "nucleo/archivo_json.hpp"
#include "nucleo/json.hpp"

namespace horas {

void to_json(Json& j, const Registro& r) {
    j = Json::object();
    j["segundos"] = r.segundos;
    j["ultima_vez"] = r.ultima_vez;
    j["sesiones"] = r.sesiones;
    j["exes"] = r.exes;
    if (!r.meses.empty()) j["meses"] = r.meses;
}

void from_json(const Json& j, Registro& r) {
    nucleo::json::exigir_claves(j, {"segundos", "ultima_vez", "sesiones"});
    nucleo::json::Lector{j}("segundos", r.segundos)("ultima_vez", r.ultima_vez)("sesiones", r.sesiones)("exes", r.exes)(
        "meses", r.meses)
        .fin();
}

Mapa leer_horas(const fs::path& ruta) { return nucleo::cargar_registro<Mapa>(ruta).valor; }

}  // namespace horas
