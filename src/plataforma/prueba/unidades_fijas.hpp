#pragma once
// Drives as the host answers, except their size and free space, which the test fixes: a recorded
// answer must not change with the disk it was recorded on.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/unidades.hpp"

namespace plataforma::prueba {

class UnidadesFijas final : public Unidades {
public:
    explicit UnidadesFijas(Espacio espacio) : base_(unidades_del_sistema()), espacio_(espacio) {}
    TipoUnidad tipo(char letra) const override { return base_->tipo(letra); }
    std::optional<std::string> texto_indirecto(std::string_view r) const override { return base_->texto_indirecto(r); }
    // A drive without a root stays without one.
    std::optional<Espacio> espacio(char letra) const override {
        if (!base_->espacio(letra)) return std::nullopt;
        return espacio_;
    }
    bool giratorio(char) const override { return false; }

private:
    std::shared_ptr<Unidades> base_;
    Espacio espacio_;
};

}  // namespace plataforma::prueba
