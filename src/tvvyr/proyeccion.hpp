#pragma once
// Playing on the TV through the system's wireless projection: whether a wireless display is
// active and its mode, ending it with the other screens put back, the receivers nearby, connecting
// to one, and the tray's one-click toggle. Whether the TV is connected is never stored: every
// routine asks the system.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/resultado.hpp"
#include "plataforma/proyeccion.hpp"
#include "tvvyr/ajustes.hpp"

namespace tvvyr {

// A path whose target is a wireless display.
bool es_miracast(plataforma::Proyeccion& p, const plataforma::RutaPantalla& ruta);
// Whether one of the active paths is a wireless display; false on any failure.
bool leer_config_pantallas();

struct ModoMiracast {
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint32_t hz = 0;
    bool operator==(const ModoMiracast&) const = default;
};
// Nearest whole rate, halves away from zero; 0 when the denominator is.
std::uint32_t hz_redondeados(std::uint32_t numerador, std::uint32_t denominador);
// The first wireless display's mode; none without one or when its target mode is not in the list.
std::optional<ModoMiracast> modo_miracast();

// The active paths other than the wireless ones, in order, with the modes they use copied once
// each and their indexes moved to the copies (an index that points nowhere stays as it was).
plataforma::ConfigPantallas sin_inalambricas(plataforma::Proyeccion& p, const plataforma::ConfigPantallas& activa);

inline constexpr const char* kSinEncenderOtras =
    "La TV se ha desconectado, pero Windows no ha vuelto a encender tus otras pantallas. Pulsa Windows + P y elige «Extender».";
inline constexpr const char* kNoDejaDesconectar =
    "Windows no ha dejado desconectar la TV. Hazlo desde el panel «Proyectar» (Win + K).";

// Ends the projection: the internal screen alone, up to ten checks 300 ms apart, then the other
// screens back. Success, or the sentence for the user.
nucleo::Resultado<void> desconectar();

// The system's panel; its failure translated.
nucleo::Resultado<void> abrir_panel(plataforma::PanelSistema panel);

struct Busqueda {
    std::vector<Pantalla> pantallas;
    plataforma::RadioWifi wifi = plataforma::RadioWifi::ninguna;
    bool conectada = false;
    std::optional<std::string> error;
};

// 8 s when not given, held between 1 and 30.
std::chrono::seconds tiempo_de_escucha(std::optional<std::uint64_t> segundos);
// The receivers heard, as the user is shown them: blank names dropped, sorted by lower-cased
// name, one receiver announced twice kept once, equal names numbered " (2)", " (3)"...
std::vector<Pantalla> ordenar_receptores(std::vector<plataforma::Receptor> oidos);
// Lasts the whole listening time.
Busqueda buscar_receptores(std::optional<std::uint64_t> segundos);
// "si", "apagado" or "no".
const char* texto_wifi(plataforma::RadioWifi w);

// True: the wireless display is active; false: the system's connect panel was opened for the
// user to finish; the failure: that panel could not be opened.
nucleo::Resultado<bool> conectar(const std::string& id);

// Disconnects when a wireless display is active, else connects to the everyday TV (or opens the
// connect panel without one): "desconectada", "conectada" or "panel", or the failure.
nucleo::Resultado<std::string> alternar_tv();

// The tray entry's text, translated.
std::string elementos_bandeja_tv();

}  // namespace tvvyr
