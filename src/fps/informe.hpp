#pragma once
// What frame-rate capture hands to the session report, the capability the report's area answers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fps/estadisticas.hpp"
#include "fps/muestreo.hpp"

namespace fps {

class CapturaEnMarcha;

// What a capture that ended hands to the session report.
struct MedidaTerminada {
    std::vector<std::string> juegos;  // the games it still measured
    std::map<std::uint32_t, Estadisticas> procesos;
    Muestras muestras;
    std::int64_t desde = 0;     // Unix seconds at which the capture started
    std::int64_t duracion = 0;  // seconds, never below 0
    bool anunciar = true;       // a normal end, not the application leaving
};

class Informe {
public:
    virtual ~Informe() = default;
    // Games that left while the capture goes on: their processes are taken from its table.
    virtual void informar_juegos_cerrados(const std::vector<std::string>& cerrados,
                                          const std::vector<std::string>& medidos,
                                          std::shared_ptr<CapturaEnMarcha> captura) = 0;
    virtual void crear_informe(MedidaTerminada m) = 0;
};

}  // namespace fps
