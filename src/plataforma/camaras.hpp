#pragma once
// Video capture devices (webcams, virtual cameras) as the system lists them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "nucleo/resultado.hpp"

namespace plataforma {

namespace fs = std::filesystem;

// One device's two texts exactly as the system gives them (bytes that may not be valid UTF-8);
// nothing where the system could not give one.
struct DispositivoVideo {
    std::optional<std::string> enlace;  // the value by which the recorder opens the device
    std::optional<std::string> nombre;  // its friendly name
};

// Pixel layouts by their four-character codes.
constexpr std::uint32_t cuatro_letras(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16 |
           std::uint32_t(std::uint8_t(d)) << 24;
}
constexpr std::uint32_t kYuyv = cuatro_letras('Y', 'U', 'Y', 'V');
constexpr std::uint32_t kMjpg = cuatro_letras('M', 'J', 'P', 'G');

// One capture format a device offers: layout, size and, when it tells, frames per second as a
// fraction.
struct FormatoCamara {
    std::uint32_t codigo = 0;
    std::uint32_t ancho = 0, alto = 0;
    std::uint32_t fps_num = 0, fps_den = 0;  // 0/0: no rate given
    bool operator==(const FormatoCamara&) const = default;
};

// Why a device failed, as far as the system says.
enum class CausaCamara { Ocupada, Denegada, Desconectada, Otra };

struct FalloCamara {
    CausaCamara causa = CausaCamara::Otra;
    std::string texto;  // the system's own wording
};

// One frame as the device delivered it; the bytes stay valid until the next read or close.
struct CuadroCamara {
    const std::uint8_t* datos = nullptr;
    std::size_t bytes = 0;
    std::uint32_t codigo = 0, ancho = 0, alto = 0, paso = 0;
};

// What a read gave: a frame, nothing within the wait (a gap), or a failure.
struct LecturaCamara {
    enum class Tipo { Cuadro, Nada, Fallo } tipo = Tipo::Nada;
    CuadroCamara cuadro;
    FalloCamara fallo;
};

// An open capture device. `cerrar` may be called from another thread and makes a blocked `leer`
// return a failure.
class DispositivoCamara {
public:
    virtual ~DispositivoCamara() = default;
    virtual std::vector<FormatoCamara> formatos() = 0;
    // Starts capturing in that format; answers the format the device really took.
    virtual std::variant<FormatoCamara, FalloCamara> empezar(const FormatoCamara& f) = 0;
    virtual LecturaCamara leer() = 0;
    virtual void cerrar() = 0;
};

class Camaras {
public:
    virtual ~Camaras() = default;
    // In the system's own order. Fails when the enumeration itself fails.
    virtual nucleo::Resultado<std::vector<DispositivoVideo>> listar() = 0;
    // Opens the device by its `enlace`. The caller checks it against the list first.
    virtual std::variant<std::unique_ptr<DispositivoCamara>, FalloCamara> abrir(const std::string& enlace) = 0;
};

// The formats a V4L2 capture node reports through its enumeration requests (`pedir` stands for
// the device's ioctl): one per pixel layout, size and frame interval, a range of sizes by its
// largest. Bounded, whatever the device answers.
std::vector<FormatoCamara> enumerar_formatos_v4l2(const std::function<int(unsigned long, void*)>& pedir);

std::shared_ptr<Camaras> camaras();
void fijar_camaras(std::shared_ptr<Camaras> c);  // nullptr: back to the host's

// The host's V4L2 devices under `raiz`/sys/class/video4linux: one entry per capture node
// ("/dev/videoN" and the node's name), in device-number order.
std::shared_ptr<Camaras> camaras_v4l2(fs::path raiz = "/");

}  // namespace plataforma
