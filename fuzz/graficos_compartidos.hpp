#pragma once
// This PC's games as the fuzz targets of the graphics values carried between PCs see them: two
// installed games with settings, one running, one whose writes fail.
#include "nube/graficos/graficos_compartidos.hpp"

namespace fuzz {

class JuegosFijos final : public nube::graficos::JuegosDeEstePc {
public:
    std::optional<nube::graficos::Valores> valores(const std::string& id) override {
        if (id == "a" || id == "b" || id == "c") return nube::graficos::Valores{{"@resolucion", "1920x1080"}, {"k", "1"}};
        return std::nullopt;
    }
    bool abierto(const std::string& id) override { return id == "b"; }
    nucleo::Resultado<void> poner(const std::string& id, const nube::graficos::Valores&) override {
        if (id == "c") return nucleo::fallo("solo lectura");
        return {};
    }
};

}  // namespace fuzz
