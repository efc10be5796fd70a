#pragma once
// The TV page's commands over the settings, the wireless projection and the firewall, and what
// the tray's TV entry uses.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "tvvyr/cortafuegos.hpp"
#include "tvvyr/proyeccion.hpp"

namespace puente {
class Despachador;
}

namespace tvvyr {

// The tray menu, rebuilt when the TV's state changed (its entry reads "Jugar en la TV" or
// "Desconectar la TV"). May be called from any thread.
class MenuBandeja {
public:
    virtual ~MenuBandeja() = default;
    virtual void refrescar() = 0;
};

struct Estado {
    std::shared_ptr<MenuBandeja> bandeja;  // required
    std::string version;                   // the application's own
    std::vector<Abertura> aberturas;       // the ports the firewall rule opens
    // The last answer of "tvvyr_conectada".
    std::atomic<bool> conectada{false};
};

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e);

// A desktop notification titled "TVvyr".
void notificar(const std::string& texto);

Json escribir_busqueda(const Busqueda& b);

}  // namespace tvvyr
