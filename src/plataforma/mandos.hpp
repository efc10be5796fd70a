#pragma once
// The gamepads connected now, read in the layout the features expect of an XInput pad: the
// buttons as its mask and the triggers from 0 to 255. On this host: SDL2's game controllers.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {

struct EstadoMando {
    std::uint16_t botones = 0;  // XInput's bits: 0x0001 up ... 0x1000 A, 0x2000 B, 0x4000 X, 0x8000 Y
    std::uint8_t gatillo_izquierdo = 0;
    std::uint8_t gatillo_derecho = 0;
};

struct MandoConectado;

class Mandos {
public:
    virtual ~Mandos() = default;
    // Up to four pads, in a stable order (the first is user index 0).
    virtual std::vector<EstadoMando> estados() = 0;
    // The pads as the system names them, in the same order; none where names are not known.
    virtual std::vector<MandoConectado> conectados();
};

std::shared_ptr<Mandos> mandos();
void fijar_mandos(std::shared_ptr<Mandos> m);  // nullptr: back to the host's

// The host's: SDL2's game-controller layer, which knows each pad model's layout.
std::shared_ptr<Mandos> mandos_sdl();

// The evdev gamepads (/dev/input/event* under `raiz`), read straight.
std::shared_ptr<Mandos> mandos_linux(std::filesystem::path raiz = "/");

// A joystick or gamepad as the kernel's input layer lists it.
struct JoystickEvdev {
    int evento = 0;  // N of /dev/input/eventN
    std::uint16_t bus = 0, vendedor = 0, producto = 0;
    std::string nombre;
    std::string teclas;  // its key and axis capability masks, as the kernel writes them
    std::string ejes;
    bool operator==(const JoystickEvdev&) const = default;
};

// A pad as programs built on SDL name it (empty when SDL does not know it as a game controller),
// and the kernel's input device behind it, when known.
struct MandoConectado {
    std::string nombre_sdl;
    std::optional<JoystickEvdev> evdev;
    bool operator==(const MandoConectado&) const = default;
};

// The input devices with a gamepad or joystick button, from `raiz`/sys/class/input/event*; reads
// small sysfs files only, so it needs no access to the devices themselves. In event-number order.
std::vector<JoystickEvdev> joysticks_evdev(const std::filesystem::path& raiz = "/");

// Whether the kernel's key capability mask (hex words, most significant first) holds `bit`.
bool tiene_bit_evdev(std::string_view mascara, unsigned bit);
// How many of the mask's bits below `bit` are set, when `bit` is; nothing when it is not or the
// mask cannot be read.
std::optional<unsigned> puesto_bit_evdev(std::string_view mascara, unsigned bit);

}  // namespace plataforma
