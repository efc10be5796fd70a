#pragma once
// Wireless projection of the screen on a TV: the system's display configuration (which screens are
// active, which of them is a wireless display), the receivers nearby and pairing with one, the
// Wi-Fi radio it needs, and the system panels the TV page points the user to. This host has no
// wireless-display connection of its own: nothing is ever projected, the search finds nobody.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

// A mode index that points nowhere.
inline constexpr std::uint32_t kSinModo = 0xFFFFFFFFu;
// The output technology the system gives a wireless display's target.
inline constexpr std::uint32_t kTecnologiaInalambrica = 15;

// One active display path: a source (a part of the desktop) shown on a target (a screen).
struct RutaPantalla {
    std::uint64_t adaptador = 0;  // the target's adapter and target ids, the system's own
    std::uint32_t destino = 0;
    std::uint32_t modo_origen = kSinModo;   // index into the modes of the same configuration
    std::uint32_t modo_destino = kSinModo;
    std::uint32_t tecnologia = 0;
    std::uint32_t hz_numerador = 0;
    std::uint32_t hz_denominador = 0;
    bool operator==(const RutaPantalla&) const = default;
};

struct ModoPantalla {
    std::uint64_t id = 0;  // what the system needs to apply it again
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    bool operator==(const ModoPantalla&) const = default;
};

struct ConfigPantallas {
    std::vector<RutaPantalla> rutas;
    std::vector<ModoPantalla> modos;
    bool operator==(const ConfigPantallas&) const = default;
};

struct Receptor {
    std::string id;      // the handle used to connect
    std::string nombre;  // as the receiver announces itself; may be empty
};

enum class RadioWifi { encendida, apagada, ninguna };

enum class PanelSistema { conectar, estado_red, wifi, cortafuegos };

class Proyeccion {
public:
    virtual ~Proyeccion() = default;
    // The active paths and the modes they use; the failure when the system gives none.
    virtual nucleo::Resultado<ConfigPantallas> config_activa() = 0;
    // Whether the monitor behind the path's target was made by the wireless-display driver (the
    // output technology is looked at by the caller first).
    virtual bool monitor_inalambrico(const RutaPantalla& ruta) = 0;
    // Asks for the internal screen alone; the system's answer, 0 when it accepted.
    virtual std::int32_t solo_interna() = 0;
    // Puts these paths and modes back; whether the system accepted them.
    virtual bool aplicar(const ConfigPantallas& config) = 0;
    // Listens `escucha` for receivers; each as it was announced, in the order heard.
    virtual nucleo::Resultado<std::vector<Receptor>> buscar(std::chrono::seconds escucha) = 0;
    // Pairs the receiver, which starts the projection. False when it cannot be paired, is paired
    // already, or the pairing did not end well.
    virtual bool emparejar(const std::string& id) = 0;
    virtual RadioWifi radio_wifi() = 0;
    // Opens the system's own panel for this; the failure is a sentence for the user.
    virtual nucleo::Resultado<void> abrir_panel(PanelSistema panel) = 0;
};

std::shared_ptr<Proyeccion> proyeccion();
void fijar_proyeccion(std::shared_ptr<Proyeccion> p);  // nullptr: back to the host's

// The host's. `raiz`: where /sys and the programs' folders are looked for (tests give a tree).
std::shared_ptr<Proyeccion> proyeccion_linux(fs::path raiz = "/");

// The Wi-Fi radio from the kernel's radio switches (`carpeta` is /sys/class/rfkill): on when
// some Wi-Fi switch is blocked neither by software nor by hardware, off when every one is, none
// without a Wi-Fi switch.
RadioWifi radio_de_rfkill(const fs::path& carpeta);

}  // namespace plataforma
