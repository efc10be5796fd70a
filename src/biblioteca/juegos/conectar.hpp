#pragma once
// What the library's running side offers other areas.
#include <memory>
#include <vector>

#include "puente/conexiones.hpp"
#include "tiendas/capacidades.hpp"

namespace biblioteca {

struct Estado;

// The installed games the last library update hid, for the disk page.
class OcultosDelListado final : public diskvyr::OcultosInstalados, public puente::DeArea {
public:
    explicit OcultosDelListado(std::shared_ptr<Estado> estado);
    std::vector<Juego> ocultos_instalados() override;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace biblioteca
