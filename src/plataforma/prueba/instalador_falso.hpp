#pragma once
// An installer double: in place or by hand as the test says, every hand-over recorded.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/instalador.hpp"

namespace plataforma::prueba {

class InstaladorFalso final : public Instalador {
public:
    struct Entrega {
        fs::path paquete;
        std::string contenido;  // the package's bytes when it was handed over
        std::vector<std::string> argumentos;
    };

    std::string clave = "linux-x86_64";
    bool instala_en_sitio = true;
    std::optional<std::string> fallo;  // the hand-over fails with this text

    std::string clave_paquete() const override { return clave; }
    bool en_sitio() const override { return instala_en_sitio; }
    nucleo::Resultado<std::optional<fs::path>> instalar(const fs::path& paquete,
                                                        const std::vector<std::string>& argumentos) override;

    std::vector<Entrega> entregas() const;

private:
    mutable std::mutex m_;
    std::vector<Entrega> entregas_;
};

}  // namespace plataforma::prueba
