/*
 * Converts a window's placement to and from JSON, chooses where save dialogs open, and asks
 * windows yes/no questions. con_inicio reads the folder that elegida stored, both under one mutex,
 * so an answered save dialog must be reported through elegida to affect the next one.
 */
#include "puente/shell.hpp"

#include <filesystem>
#include <system_error>

#include "nucleo/json.hpp"
#include "plataforma/entorno.hpp"

namespace puente {

void to_json(Json& j, const EstadoVentana& e) {
    j = Json{{"ancho", e.ancho}, {"alto", e.alto}, {"x", e.x}, {"y", e.y}, {"maximizada", e.maximizada}};
}

void from_json(const Json& j, EstadoVentana& e) {
    nucleo::json::Lector l(j);
    l("ancho", e.ancho)("alto", e.alto)("x", e.x)("y", e.y)("maximizada", e.maximizada).fin();
}

DialogoArchivo CarpetasDialogo::con_inicio(DialogoArchivo d) const {
    if (!d.guardar || d.carpeta || !d.inicio.empty()) return d;
    {
        std::lock_guard g(m_);
        d.inicio = ultima_;
    }
    if (!d.inicio.empty()) return d;
    // The error_code form makes an unreadable folder count as absent instead of throwing, so the
    // loop moves on to the next candidate.
    std::error_code ec;
    for (auto c : {plataforma::Carpeta::documentos, plataforma::Carpeta::perfil})
        if (auto p = plataforma::entorno()->carpeta(c); p && std::filesystem::is_directory(*p, ec)) {
            d.inicio = p->string();
            break;
        }
    return d;
}

void CarpetasDialogo::elegida(const DialogoArchivo& d, const std::string& ruta) {
    if (!d.guardar || d.carpeta) return;
    const auto carpeta = std::filesystem::path(ruta).parent_path();
    // A bare file name such as "a.json" has no parent; storing that would forget the remembered
    // folder.
    if (carpeta.empty()) return;
    std::lock_guard g(m_);
    ultima_ = carpeta.string();
}

bool consulta_ventana(Shell& shell, std::string_view ventana, std::string_view op) {
    auto r = shell.operar_ventana(ventana, op, Json::object());
    return r && r->is_boolean() && r->get<bool>();
}

}  // namespace puente
