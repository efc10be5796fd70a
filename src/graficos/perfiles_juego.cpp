/*
 * Turns the per-game records into JSON and back through tables that pair each field with its key,
 * one table used for both directions. A Datos holds the other two records as map values, so
 * converting it runs their converters as well. Saving only yields the text, so a change takes the
 * lock, reads, edits, makes the text and writes it before the lock goes.
 */
#include "graficos/perfiles_juego.hpp"

#include <array>

#include "graficos/estado.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace perfiles_juego {

namespace {

// Called ahead of the field reader, so a list or a number where a record belongs fails with that
// record's name in the message.
void exigir_objeto(const Json& j, const char* que) {
    if (!j.is_object()) throw nucleo::json::ErrorJson(std::string(que) + ": not an object");
}

using nucleo::json::campo;

constexpr std::array kCamposPerfil{
    campo<&Perfil::hud>("hud"),
    campo<&Perfil::mirilla>("mirilla"),
    campo<&Perfil::potato>("potato"),
    campo<&Perfil::graficos>("graficos"),
};

constexpr std::array kCamposPuestos{
    campo<&Puestos::puestos>("puestos"),
    campo<&Puestos::antes>("antes"),
};

constexpr std::array kCamposDatos{
    campo<&Datos::activo>("activo"),
    campo<&Datos::juegos>("juegos"),
    campo<&Datos::graficos_puestos>("graficos_puestos"),
};

}  // namespace

void to_json(Json& j, const Perfil& p) { nucleo::json::escribir_campos(j, p, kCamposPerfil); }

void from_json(const Json& j, Perfil& p) {
    exigir_objeto(j, "perfil");
    nucleo::json::leer_campos(j, p, kCamposPerfil);
}

void to_json(Json& j, const Puestos& p) { nucleo::json::escribir_campos(j, p, kCamposPuestos); }

void from_json(const Json& j, Puestos& p) {
    exigir_objeto(j, "graficos_puestos");
    nucleo::json::leer_campos(j, p, kCamposPuestos);
}

void to_json(Json& j, const Datos& d) { nucleo::json::escribir_campos(j, d, kCamposDatos); }

void from_json(const Json& j, Datos& d) {
    exigir_objeto(j, "perfiles_juego");
    nucleo::json::leer_campos(j, d, kCamposDatos);
}

// A hud of "" is not empty here: it is a choice, and only null equals the default.
bool asignacion_vacia(const Perfil& p) { return asignaciones_iguales(p, Perfil{}); }

std::optional<Perfil> copiar_asignacion(const Perfil* p) { return p ? std::optional<Perfil>(*p) : std::nullopt; }

bool asignaciones_iguales(const Perfil& a, const Perfil& b) {
    return a.hud == b.hud && a.mirilla == b.mirilla && a.potato == b.potato && a.graficos == b.graficos;
}

void anotar_puestos(Puestos& p, const Valores& puestos, const Valores& antes) {
    for (const auto& [clave, valor] : puestos) {
        p.puestos[clave] = valor;
        // With a key at "1", a launch putting "2" stores antes "1"; a later one putting "3" over
        // "2" updates puestos, but try_emplace keeps "1".
        if (auto a = antes.find(clave); a != antes.end()) p.antes.try_emplace(clave, a->second);
    }
}

std::optional<std::filesystem::path> ruta_perfiles_juego() { return nucleo::ruta_datos("perfiles_juego.json"); }

perfiles_juego::Datos leer_perfiles_juego() {
    const auto ruta = ruta_perfiles_juego();
    if (!ruta) return {};
    return nucleo::cargar_registro<perfiles_juego::Datos>(*ruta).valor;
}

std::string guardar_perfiles_juego(const perfiles_juego::Datos& d) {
    return nucleo::json::escribir(Json(d), nucleo::json::Formato::compacto);
}

// The mutex stays locked as long as the returned object lives, so keep it in a named variable;
// taking it twice on one thread is not allowed.
std::unique_lock<std::mutex> bloqueo_perfiles_juego(graficos::Estado& e) {
    return std::unique_lock<std::mutex>(e.perfiles_juego);
}

}  // namespace perfiles_juego
