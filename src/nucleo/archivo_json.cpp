#include "nucleo/archivo_json.hpp"

namespace nucleo {

Carga cargar(const fs::path& ruta, const std::function<Resultado<void>(Json&)>& usar, SiDanado si_danado) {
    auto b = leer_bytes(ruta);
    if (b.estado != Carga::leido) return b.estado;
    Resultado<void> r = [&]() -> Resultado<void> {
        auto j = json::analizar(b.datos);
        if (!j) return j.error();
        return usar(*j);
    }();
    if (r) return Carga::leido;
    if (si_danado == SiDanado::apartar) apartar_danado(ruta, r.mensaje());
    else marcar_sin_leer(ruta);
    return Carga::danado;
}

Carga cargar_json(const fs::path& ruta, Json& destino) {
    return cargar(ruta, [&](Json& j) -> Resultado<void> {
        destino = std::move(j);
        return hecho();
    });
}

Resultado<void> guardar_json(const fs::path& ruta, const Json& valor, json::Formato formato) {
    return escribir_atomico(ruta, json::escribir(valor, formato));
}

}  // namespace nucleo
