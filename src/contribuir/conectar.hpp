#pragma once
// What the contributions area answers other areas, and its part of the start-up: the sharing
// status's command and the capabilities it receives.
#include <memory>

#include "contribuir/compartir.hpp"
#include "puente/conexiones.hpp"
#include "supabase/supabase.hpp"

namespace puente {
class Despachador;
}

namespace contribuir {

// Whether aim-trainer results may be shared, for the backend client's ticket.
class AimvyrCompartido final : public supabase::CompartirAimvyr, public puente::DeArea {
public:
    explicit AimvyrCompartido(std::shared_ptr<supabase::Estado> envio) : DeArea("contribuir"), envio_(std::move(envio)) {}
    bool compartir_aimvyr() override;

private:
    std::shared_ptr<supabase::Estado> envio_;
};

// Notes what the area receives and registers its commands; the neighbours it keeps are given back.
std::shared_ptr<const Vecinos> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v);

}  // namespace contribuir
