/*
 * Loads and saves JSON data files. Reading runs through cargar, which takes the bytes, parses them
 * and hands the value to the caller's `usar`; saving turns the value into text for
 * escribir_atomico.
 */
#include "nucleo/archivo_json.hpp"

#include <system_error>

#include "nucleo/diag.hpp"

namespace nucleo {

Carga cargar(const fs::path& ruta, const std::function<Resultado<void>(Json&)>& usar, SiDanado si_danado,
             std::span<const json::TopeLista> topes) {
    auto b = leer_bytes(ruta);
    // Only a file that was read can be judged damaged; any other state goes back as it is.
    if (b.estado != Carga::leido) return b.estado;
    // The lambda gathers a parse error and a refusal by `usar` into one result, so both get the
    // same damage handling below.
    Resultado<void> r = [&]() -> Resultado<void> {
        bool recortada = false;
        auto j = topes.empty() ? json::analizar(b.datos) : json::analizar(b.datos, topes, &recortada);
        if (!j) return j.error();
        // Read up to its bounds, the file is rewritten within them by the next save.
        if (recortada) diag("datos", "{} tiene listas más largas de lo que se guarda: se leen hasta su tope", ruta.string());
        return usar(*j);
    }();
    if (r) return Carga::leido;
    if (si_danado == SiDanado::apartar) apartar_danado(ruta, r.mensaje());
    else marcar_sin_leer(ruta);
    return Carga::danado;
}

Carga cargar_json(const fs::path& ruta, Json& destino) {
    // The move happens only after a successful parse, which is what keeps `destino` intact on
    // failure.
    return cargar(ruta, [&](Json& j) -> Resultado<void> {
        destino = std::move(j);
        return hecho();
    });
}

Resultado<void> guardar_json(const fs::path& ruta, const Json& valor, json::Formato formato) {
    return escribir_atomico(ruta, json::escribir(valor, formato));
}

Resultado<void> guardar_ajustes(const std::optional<fs::path>& ruta, const Json& valor) {
    if (!ruta) return fallo_traducible("sin carpeta de datos", {});
    std::error_code ec;
    fs::create_directories(ruta->parent_path(), ec);
    if (ec) return fallo(ec.message());
    if (!escribir_atomico(*ruta, json::escribir(valor, json::Formato::bonito))) return fallo_traducible("no se pudo guardar", {});
    return hecho();
}

}  // namespace nucleo
