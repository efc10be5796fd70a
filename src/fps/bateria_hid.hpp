#pragma once
// The battery readers that speak to devices over HID: vendor protocols (Razer, Logitech, Corsair,
// SteelSeries, HyperX), the controllers and receivers that put their level in their reports, and
// the standard battery-strength value. Each runs only on a "bateria" refresh task, with the HID
// list enumerated once per reading; their debug lines go to the families' logs.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fps/bateria.hpp"
#include "plataforma/hid.hpp"
#include "plataforma/mandos.hpp"

namespace bateria {

using plataforma::hid::Interfaz;

// What a reader found and the lines it leaves in its family's log.
struct LecturaHid {
    std::vector<Bateria> entradas;
    std::vector<std::string> registro;
};

// One entry per physical controller, though it may show several interfaces or connections:
// a serial number seen before in this reading is skipped, a name seen before gets " 2", " 3" …
class IdsUnicos {
public:
    // (id, display name); none for a controller already listed.
    std::optional<std::pair<std::string, std::string>> operator()(std::string_view prefijo, const std::string& nombre,
                                                                   const std::string& serie);

private:
    std::set<std::string> series_;
    std::map<std::string, int> nombres_;
};

// "largos E… S… F…" and each value capability of the input and then the feature kind; the
// distinct feature report ids of those capabilities go to `ids` when given.
std::string volcar_capacidades(plataforma::hid::Acceso& acceso, const Interfaz& i, std::vector<std::uint8_t>* ids = nullptr);

// Writes `peticion` zero-padded to `largo` and returns one input report of up to 128 bytes that
// comes within `espera`; none on a write or read error or when none came.
std::optional<std::vector<std::uint8_t>> hid_pregunta(plataforma::hid::Abierto& d, std::span<const std::uint8_t> peticion,
                                                      std::size_t largo, std::chrono::milliseconds espera);

LecturaHid leer_razer(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista);
std::vector<Bateria> leer_logitech(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista);
std::vector<Bateria> leer_hyperx(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista);
std::vector<Bateria> leer_sony(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista, IdsUnicos& ids);
std::vector<Bateria> leer_switch(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista, IdsUnicos& ids);
bool es_receptor(const Interfaz& i);
LecturaHid leer_receptores(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista);
LecturaHid leer_8bitdo(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista);
std::vector<Bateria> leer_hid_estandar(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista);

// Every HID reader of the slow reading, in its order, over one enumeration; their logs written.
std::vector<Bateria> leer_hid_lentas(plataforma::hid::Acceso& acceso, const std::vector<Interfaz>& lista,
                                     Registros& registros);

// The controllers' diagnostics for the user to send: every joystick the input layer lists and
// every HID gamepad interface. Empty when each joystick has a controller reading with a level,
// so the log is written only while some controller's battery goes unread.
std::vector<std::string> diagnostico_mandos(const std::vector<plataforma::JoystickEvdev>& joysticks, plataforma::hid::Acceso& acceso,
                                            const std::vector<Interfaz>& lista, const std::vector<Bateria>& leidas);

// The fast reading's headsets (Corsair, then SteelSeries). Keeps its device list and the time of
// its last empty rebuild for the run: after a rebuild that found nothing, the next 30 s answer
// empty without enumerating.
class LectorCascos {
public:
    std::vector<Bateria> leer(plataforma::hid::Acceso& acceso, Registros& registros);

private:
    std::mutex m_;  // held for a whole reading
    std::vector<Interfaz> lista_;
    std::optional<Instante> vacia_;
    std::mutex m_arctis_;
    std::vector<std::uint8_t> ultima_arctis_;
};

}  // namespace bateria
