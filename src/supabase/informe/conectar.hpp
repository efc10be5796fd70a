#pragma once
// What the reports receive at start-up, the capability they answer for frame-rate capture, and
// the report state command.
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "fps/informe.hpp"
#include "puente/conexiones.hpp"
#include "supabase/informe/informe.hpp"

namespace puente {
class Conexiones;
class Despachador;
}

namespace informe {

// Frame-rate capture's report: a finished capture, or the games that left one that goes on.
class InformeDeSesiones final : public fps::Informe, public puente::DeArea {
public:
    explicit InformeDeSesiones(Vecinos v) : DeArea("supabase/informe"), v_(std::move(v)) {}
    void informar_juegos_cerrados(const std::vector<std::string>& cerrados, const std::vector<std::string>& medidos,
                                  std::shared_ptr<fps::CapturaEnMarcha> captura) override;
    void crear_informe(fps::MedidaTerminada m) override;

private:
    Vecinos v_;
};

// Records what it receives, registers `informe_estado`, and hands back the report.
std::shared_ptr<InformeDeSesiones> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace informe
