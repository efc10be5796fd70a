#include "puente/shell.hpp"

#include "nucleo/json.hpp"

namespace puente {

void to_json(Json& j, const EstadoVentana& e) {
    j = Json{{"ancho", e.ancho}, {"alto", e.alto}, {"x", e.x}, {"y", e.y}, {"maximizada", e.maximizada}};
}

void from_json(const Json& j, EstadoVentana& e) {
    nucleo::json::Lector l(j);
    l("ancho", e.ancho)("alto", e.alto)("x", e.x)("y", e.y)("maximizada", e.maximizada).fin();
}

bool consulta_ventana(Shell& shell, std::string_view ventana, std::string_view op) {
    auto r = shell.operar_ventana(ventana, op, Json::object());
    return r && r->is_boolean() && r->get<bool>();
}

}  // namespace puente
