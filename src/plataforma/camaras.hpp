#pragma once
// Video capture devices (webcams, virtual cameras) as the system lists them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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

class Camaras {
public:
    virtual ~Camaras() = default;
    // In the system's own order. Fails when the enumeration itself fails.
    virtual nucleo::Resultado<std::vector<DispositivoVideo>> listar() = 0;
};

std::shared_ptr<Camaras> camaras();
void fijar_camaras(std::shared_ptr<Camaras> c);  // nullptr: back to the host's

// The host's V4L2 devices under `raiz`/sys/class/video4linux: one entry per capture node
// ("/dev/videoN" and the node's name), in device-number order.
std::shared_ptr<Camaras> camaras_v4l2(fs::path raiz = "/");

}  // namespace plataforma
