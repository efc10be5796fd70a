#pragma once
// A power double: fixed capabilities and answers, every action recorded.
#include <optional>
#include <string>
#include <vector>

#include "plataforma/energia.hpp"

namespace plataforma::prueba {

class EnergiaFalsa final : public Energia {
public:
    std::optional<CapacidadesEnergia> capacidades_fijas;  // nothing: the question fails
    std::optional<std::string> fallo_accion;              // every action fails with this text
    std::vector<std::string> acciones;                    // "suspender", "hibernar", "apagar", "reiniciar"

    nucleo::Resultado<CapacidadesEnergia> capacidades() override {
        if (!capacidades_fijas) return nucleo::fallo("sin capacidades");
        return *capacidades_fijas;
    }
    nucleo::Resultado<void> suspender() override { return accion("suspender"); }
    nucleo::Resultado<void> hibernar() override { return accion("hibernar"); }
    nucleo::Resultado<void> apagar() override { return accion("apagar"); }
    nucleo::Resultado<void> reiniciar() override { return accion("reiniciar"); }

private:
    nucleo::Resultado<void> accion(const char* nombre) {
        acciones.push_back(nombre);
        if (fallo_accion) return nucleo::fallo(*fallo_accion);
        return nucleo::hecho();
    }
};

}  // namespace plataforma::prueba
