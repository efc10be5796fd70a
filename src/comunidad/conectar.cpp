/*
 * Forwards the calls of two community interfaces to the free functions of this area, translating
 * their results into the types each interface expects.
 */
#include "comunidad/conectar.hpp"

#include "comunidad/fixvyr.hpp"
#include "contribuir/ajustes.hpp"

namespace fixvyr {

emuvyr::comunidad::Llamada TablonDeFixvyr::llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos) {
    using Tipo = emuvyr::comunidad::Llamada::Tipo;
    auto r = fixvyr::llamar_rpc(procedimiento, std::move(cuerpo), segundos);
    if (auto* f = std::get_if<FalloRpc>(&r)) {
        // Without a connection there is no reply to pass on, so the text stays empty. Other
        // failures count as the server's and keep their body, which mensaje_error can take.
        if (f->tipo == FalloRpc::Tipo::SinConexion) return {Tipo::sin_conexion, nullptr, {}};
        return {Tipo::servidor, nullptr, std::move(f->cuerpo)};
    }
    return {Tipo::respuesta, std::get<Json>(std::move(r)), {}};
}

std::string TablonDeFixvyr::mensaje_error(std::string_view cuerpo) { return fixvyr::mensaje_error(cuerpo); }

nucleo::Resultado<std::string> TablonDeFixvyr::poner_apodo(std::string_view apodo) {
    return fixvyr::poner_apodo(*envio_, apodo);
}

std::string ApodoDeLaComunidad::leer() { return contribuir::leer_ajustes_comunidad().apodo; }

std::string ApodoDeLaComunidad::limpiar(std::string_view texto) { return limpiar_apodo(texto); }

nucleo::Resultado<bench::comunidad::Registro> ApodoDeLaComunidad::registrar(std::string_view apodo) {
    auto r = registrar_apodo(*envio_, apodo);
    if (!r) return r.error();
    // Copied field by field so the benchmark page depends on its own type, not on the one
    // registrar_apodo returns.
    return bench::comunidad::Registro{std::move(r->apodo), r->pendiente};
}

std::string ApodoDeLaComunidad::guardar(std::string_view apodo) { return guardar_apodo_comunidad(apodo); }

}  // namespace fixvyr
