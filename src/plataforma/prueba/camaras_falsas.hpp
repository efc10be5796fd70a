#pragma once
// A camera double: a fixed list, or a failed enumeration.
#include <optional>
#include <string>
#include <vector>

#include "plataforma/camaras.hpp"

namespace plataforma::prueba {

class CamarasFalsas final : public Camaras {
public:
    std::vector<DispositivoVideo> lista;
    std::optional<std::string> fallo_lista;

    nucleo::Resultado<std::vector<DispositivoVideo>> listar() override {
        if (fallo_lista) return nucleo::fallo(*fallo_lista);
        return lista;
    }
};

}  // namespace plataforma::prueba
