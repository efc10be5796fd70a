#pragma once
// The HUD's live reading: every value the HUD can show, the peripherals' batteries and the PC's
// own, with the commands that hand them to the HUD page and to the gamepad mode.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fps/bateria.hpp"
#include "fps/capacidades.hpp"
#include "hw/gpu_extra.hpp"
#include "nucleo/json_fwd.hpp"

namespace plataforma {
struct FuenteAlimentacion;
}
namespace fps {
class Capturas;
}
namespace puente {
class Despachador;
}

namespace hud {

// The PC's own battery.
struct EnergiaEquipo {
    std::uint8_t nivel = 0;
    bool enchufado = false;
    bool cargando = false;
    std::optional<std::uint32_t> minutos;  // left on battery, when known
    bool operator==(const EnergiaEquipo&) const = default;
};
// None on a machine without a battery of its own (peripherals' batteries do not count).
std::optional<EnergiaEquipo> estado_energia(const std::vector<plataforma::FuenteAlimentacion>& fuentes);
std::optional<EnergiaEquipo> estado_energia();

// The user's own names of battery rows, by battery id, from the HUD settings (hud.json).
std::map<std::string, std::string> nombres_baterias();
std::string nombre_periferico(const bateria::Bateria& b, const std::map<std::string, std::string>& nombres);

struct Lectura {
    gpu_extra::LecturaHud valores;
    std::vector<bateria::Bateria> baterias;
    std::optional<EnergiaEquipo> equipo;
};
// One reading; the peripherals (from the application's battery readings) only when given. Never
// fails: values without a source are absent.
Lectura leer_datos(bateria::Estado* baterias, fps::Instantanea& instantanea);
// Every key in the HUD page's order; a default Lectura writes the empty reading.
Json a_json(const Lectura& l);

// Whether a reading is worth taking: nobody sees a hidden or minimised main window's page.
bool debe_leer(const fps::EstadoPrincipal& e);

// The gamepad mode's rows: the PC's battery first, then controllers and headsets that say something.
Json baterias_play_vyr(bateria::Estado& baterias);

// The frame rate of the game the running capture measures, from the last second it counted (the
// full-screen window's process first, else the one with the most frames), when no outside monitor
// gave one.
void poner_fps_de_captura(gpu_extra::LecturaHud& h, fps::Capturas& capturas);

// The reading asks `ventana` whether anyone sees it and reads the sensors through `instantanea`,
// the peripherals through the application's `baterias` and the frame rate from `capturas`.
void registrar_comandos(puente::Despachador& d, std::shared_ptr<fps::Ventana> ventana,
                        std::shared_ptr<fps::Instantanea> instantanea, std::shared_ptr<bateria::Estado> baterias,
                        std::shared_ptr<fps::Capturas> capturas);

}  // namespace hud
