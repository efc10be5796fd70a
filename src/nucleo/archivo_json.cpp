#include "nucleo/archivo_json.hpp"

namespace nucleo {

Carga cargar_json(const fs::path& ruta, Json& destino) {
    auto b = leer_bytes(ruta);
    if (b.estado != Carga::leido) return b.estado;
    auto j = json::analizar(b.datos);
    if (!j) {
        apartar_danado(ruta, j.mensaje());
        return Carga::danado;
    }
    destino = std::move(*j);
    return Carga::leido;
}

bool guardar_json(const fs::path& ruta, const Json& valor, json::Formato formato) {
    return escribir_atomico(ruta, json::escribir(valor, formato));
}

}  // namespace nucleo
