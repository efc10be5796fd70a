#pragma once
// The hardware area's state: one per application object, which owns it and hands it to the code
// that needs it (the area's commands, its refresh, the connector watch and the neighbours that
// read or write the profile). Two applications in one process never share any of it.
#include <atomic>
#include <memory>

#include "hw/conector.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/hw.hpp"
#include "hw/sensores_instalar.hpp"
#include "nucleo/cerrojo.hpp"

namespace hw {

struct Estado {
    // The profile as hw.json last gave it (none until it is read or scanned).
    Cache perfil;
    // Held by the refresh that scans; a second refresh waits for it and answers its result.
    nucleo::Cerrojo<bool> escaneo;
    // Set while a system query outlived its wait: no scan starts until it ends. Shared with the
    // query's thread, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> consulta_atrasada = std::make_shared<std::atomic<bool>>(false);
    // The advanced sensors' last status, answered while the main window is out of view.
    std::shared_ptr<sensores_instalar::Guardado> sensores_avanzados = std::make_shared<sensores_instalar::Guardado>();
    // The connector watch's settings and the state it shows.
    std::shared_ptr<conector::Memoria> conector = std::make_shared<conector::Memoria>();
    // What the live readings keep between calls: the sensor service's last answer, the pause
    // after the hardware monitor failed and the connector alert. Shared with the benchmarks'
    // state and the readers, whose threads may outlive this object.
    std::shared_ptr<gpu_extra::Memoria> lecturas = std::make_shared<gpu_extra::Memoria>();
};

}  // namespace hw
