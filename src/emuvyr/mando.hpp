#pragma once
// Controller set-up of emulators: a game controller on player 1 of every installed emulator that
// needs one, written into the emulator's own INI file after a copy of it is kept beside it, and
// undone from that copy. A running emulator is never edited.
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emuvyr/emuladores.hpp"
#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/procesos.hpp"

namespace emuvyr {

struct Vecinos;
class CarpetasAjustes;

// `sin_mando`: Dolphin's build for this host names the pad it reads, and none is connected.
enum class SituacionMando { solo, puede, hecho, abrir_antes, abierto, no, sin_mando };

struct EstadoMando {
    std::string id;
    std::string nombre;
    SituacionMando situacion = SituacionMando::no;
    bool solo_xinput = false;  // Dolphin's mapping serves only XInput (Xbox-compatible) pads
    std::string entrada;       // how Dolphin reads the pad: "xinput", "sdl" or "evdev"; empty for others
    std::optional<std::string> dispositivo;  // the pad it is set up on, as the system names it
    bool operator==(const EstadoMando&) const = default;
};
void to_json(Json& j, const EstadoMando& e);

// "configurar" sets up, "deshacer" undoes, anything else only reports; the answer is the report.
nucleo::Resultado<std::vector<EstadoMando>> configurar_mandos(const Vecinos& v, const std::optional<std::string>& accion);
std::vector<EstadoMando> estado_mandos(const Vecinos& v);

// The last search's emulators, the first installation of each id, in search order.
std::vector<EmuladorInstalado> emuladores_para_mando(Estado& e);
// The ids of the known emulators among the processes, each once.
std::set<std::string> emuladores_abiertos(const std::vector<plataforma::Proceso>& procesos);

std::optional<std::filesystem::path> ini_de_mando(CarpetasAjustes& carpetas, const EmuladorInstalado& e);
// `hay_mando` false: the emulator would name a pad and none is connected.
SituacionMando situacion_mando(CarpetasAjustes& carpetas, const EmuladorInstalado& e, const std::set<std::string>& abiertos,
                               bool hay_mando = true);

// How Dolphin reaches the pad and the lines of its first GameCube pad ("GCPad1"): its Windows
// build the first XInput controller; its builds for this host the first pad SDL knows, or, for a
// build without SDL, the first the kernel lists (evdev), each named as the system names it.
// Without such a pad, `dispositivo` and `lineas` are empty; XInput names no pad.
struct EntradaDolphin {
    std::string entrada;
    std::optional<std::string> dispositivo;
    std::vector<std::string> lineas;
};
EntradaDolphin entrada_dolphin(const std::filesystem::path& exe, const std::vector<plataforma::MandoConectado>& mandos);
std::filesystem::path ruta_copia_mando(const std::filesystem::path& ini);
// Whether a line of "Pad1" stays through the set-up: everything but an SDL binding of a pad key.
bool conservar_linea_pad(std::string_view linea);

}  // namespace emuvyr
