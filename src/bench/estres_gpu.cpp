/*
 * Turns one line of a GPU child into a MensajeGpu: the text is parsed, the from_json overloads
 * fill the fields by key, and a rejected line becomes nullopt without its error text.
 */
#include "bench/estres_gpu.hpp"

#include "nucleo/json.hpp"

namespace bench::estres {

void from_json(const Json& j, EstresGpu& e) {
    nucleo::json::Lector{j}("fps", e.fps)("errores", e.errores)("tflops", e.tflops)("gb", e.gb)("gbs", e.gbs).fin();
}

void from_json(const Json& j, MensajeGpu& m) {
    nucleo::json::Lector{j}("estres", m.estres)("error", m.error)("cancelada", m.cancelada).fin();
}

std::optional<MensajeGpu> leer_mensaje_gpu(std::string_view linea) {
    auto m = nucleo::json::registro_de_texto<MensajeGpu>(linea);
    if (!m) return std::nullopt;
    return std::move(*m);
}

}  // namespace bench::estres
