#pragma once
// The video encoders this machine offers: the software ones and, per graphics device, the
// hardware ones. On this host: libavcodec's software encoders and the VAAPI render nodes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace plataforma {

// One encoder: its format ("av1", "hevc" or "h264") and its component's name.
struct CodificadorVideo {
    std::string formato;
    std::string nombre;
    bool operator==(const CodificadorVideo&) const = default;
};

struct GraficaCodificadora {
    std::uint64_t id = 0;     // the device's address as one number (PCI: domain, bus, device, function)
    std::string nombre;
    bool principal = false;   // drives the primary screen
    std::vector<CodificadorVideo> codificadores;  // av1, hevc, h264 order
};

class Codificadores {
public:
    virtual ~Codificadores() = default;
    // Devices with at least one hardware encoder, in the host's order.
    virtual std::vector<GraficaCodificadora> graficas() = 0;
    // Software encoders, av1, hevc, h264 order.
    virtual std::vector<CodificadorVideo> software() = 0;
};

// The node through which programs reach the device `id` of graficas(); nothing when none does.
std::optional<std::string> nodo_de_grafica(std::uint64_t id);

std::shared_ptr<Codificadores> codificadores();
void fijar_codificadores(std::shared_ptr<Codificadores> c);  // nullptr: back to the host's

// "0000:03:00.0" → 0x300: domain << 16 | bus << 8 | device << 3 | function; nothing when the
// text is no PCI address.
std::optional<std::uint64_t> numero_pci(std::string_view direccion);

}  // namespace plataforma
