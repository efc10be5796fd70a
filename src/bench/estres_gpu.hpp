#pragma once
// The lines a GPU child writes during a stress test, as the stress run reads them: one record per
// line whose optional parts carry the child's latest figures, an error or a cancellation.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/json_fwd.hpp"

namespace bench::estres {

// The figures of one status line. The children's "seg" is not read.
struct EstresGpu {
    std::optional<float> fps;      // the benchmark window's frames per second
    std::uint64_t errores = 0;     // integrity errors so far, 0 when missing
    std::optional<float> tflops;   // the arithmetic stress
    std::optional<float> gb;       // the video-memory stress: GiB under test
    std::optional<float> gbs;      // and its bandwidth
};

struct MensajeGpu {
    std::optional<EstresGpu> estres;
    std::optional<std::string> error;   // "gpu_colgada", "sin_vulkan", "ventana: ..."
    std::optional<bool> cancelada;
};

void from_json(const Json& j, EstresGpu& e);
void from_json(const Json& j, MensajeGpu& m);

// One line of a child; nothing when the line is invalid (not JSON, a repeated key, a value of the
// wrong type). Lines of other kinds ("info", "avance", "fin_estres") give an empty message.
std::optional<MensajeGpu> leer_mensaje_gpu(std::string_view linea);

}  // namespace bench::estres
