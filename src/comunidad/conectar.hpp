#pragma once
// The community area's answers to the emulator community: the board's call and nickname.
#include "emuvyr/partidas/comunidad.hpp"
#include "puente/conexiones.hpp"

namespace fixvyr {

class TablonDeFixvyr final : public emuvyr::comunidad::Tablon, public puente::DeArea {
public:
    TablonDeFixvyr() : DeArea("comunidad") {}
    emuvyr::comunidad::Llamada llamar_rpc(std::string_view procedimiento, Json cuerpo, int segundos) override;
    std::string mensaje_error(std::string_view cuerpo) override;
    nucleo::Resultado<std::string> poner_apodo(std::string_view apodo) override;
};

}  // namespace fixvyr
