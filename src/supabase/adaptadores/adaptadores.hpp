#pragma once
// The backend client as the capabilities other areas declare; the application builds these in its
// order of areas and hands them to the areas that need them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "biblioteca/juegos/capacidades.hpp"
#include "puente/conexiones.hpp"

namespace supabase {
struct Estado;
}

namespace supabase::adaptadores {

// The contribution switch the user set.
class ConsentimientoEnvio final : public catalogo::Consentimiento, public puente::DeArea {
public:
    explicit ConsentimientoEnvio(std::shared_ptr<Estado> estado) : DeArea("supabase"), estado_(std::move(estado)) {}
    bool envio_activado() override;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace supabase::adaptadores
