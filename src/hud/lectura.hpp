#pragma once
// The HUD's live readings: one snapshot of the machine (frame rate, processor, graphics card,
// memory, board sensors, the connector and temperature warnings, the peripherals' batteries and
// the PC's own), gathered one at a time, with short gaps in the sensors bridged; and the
// commands that hand it to the HUD page and the gamepad mode.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fps/bateria.hpp"
#include "hud/ajustes.hpp"
#include "hud/capacidades.hpp"
#include "hud/energia.hpp"
#include "hud/estado.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/json_fwd.hpp"

namespace puente {
class Despachador;
}

namespace hud {

// One snapshot. `valores` holds the sensor part (frame rate to the connector warning).
struct Datos {
    gpu_extra::LecturaHud valores;
    std::optional<AlertaTemp> alerta_temp;
    std::vector<bateria::Bateria> baterias;
    std::optional<Energia> bateria_equipo;
};

// Where a reading comes from: the sensor snapshot, and the peripherals' battery readings (none:
// no peripheral is ever read).
struct Fuentes {
    Instantanea& sensores;
    bateria::Estado* baterias = nullptr;
};

// The held metrics, in their order: a value missing from a snapshot is the previous one for up
// to 15 seconds after its last fresh reading. The frame rate is never held.
inline constexpr std::chrono::seconds kRetencion{15};
// The aim trainer's own frame rate stands in for a measured one while it is this recent.
inline constexpr std::chrono::seconds kFpsPropiosVigentes{2};

// One snapshot; the peripherals are read only when `con_baterias`. Blocks, never fails: what
// cannot be read is absent.
Datos leer_datos(Estado& e, Fuentes f, bool con_baterias);
std::optional<AlertaTemp> leer_alerta_temp(Estado& e);

// Every key in the HUD page's order; a default Datos writes the empty reading.
Json a_json(const Datos& d);

// Whether a reading is worth taking: nobody sees a hidden or minimised main window's page.
bool debe_leer(const EstadoPrincipal& e);

// The gamepad mode's rows: the PC's battery first, then controllers and headsets that say
// something, named as the HUD names them.
Json baterias_play_vyr(bateria::Estado& baterias, const std::vector<Pila>& pilas);

// `hud_lectura` and `baterias_play_vyr`; the reading asks `ventana` whether anyone sees it.
void registrar_comandos_lectura(puente::Despachador& d, std::shared_ptr<Estado> e, std::shared_ptr<VentanaPrincipal> ventana,
                                std::shared_ptr<Instantanea> sensores, std::shared_ptr<bateria::Estado> baterias);

}  // namespace hud
