#pragma once
// The benchmark hall's live copy, answered from the cached public row "hall_of_fame"
// (hall_directo.json) with the hall's own minute between checks.
#include "bench/lab/hall.hpp"
#include "aimvyr/cache.hpp"
#include "puente/conexiones.hpp"

namespace aimvyr {

class HallDirecto final : public bench::comunidad::CopiaDelHall, public puente::DeArea {
public:
    HallDirecto() : DeArea("hud") {}
    std::optional<Json> leer() override;

private:
    MarcaCache marca_;
};

}  // namespace aimvyr
