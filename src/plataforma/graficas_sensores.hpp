#pragma once
// What the graphics card and the outside monitoring programs publish: the kernel's DRM cards with
// their PCI address, video memory and hwmon folder (read under a root folder, so fixture trees
// stand in for a machine), read-only named shared memory, and the NVIDIA management library loaded
// by its soname through the system loader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma::graficas_sensores {

namespace fs = std::filesystem;

struct Tarjeta {
    std::string pci;  // "0000:03:00.0"
    std::uint32_t dominio = 0;
    std::uint32_t bus = 0;
    std::uint32_t dispositivo = 0;
    std::uint32_t funcion = 0;
    std::uint32_t fabricante = 0;  // PCI vendor id
    std::string controlador;       // "amdgpu", "i915", "xe", "nvidia"
    std::uint64_t vram = 0;        // bytes of dedicated video memory the driver reports; 0 unknown
    fs::path carpeta;              // the PCI device's folder
    std::optional<fs::path> hwmon;  // its first hwmon folder
};

// The DRM cards (cardN, not their connectors), in numeric order.
std::vector<Tarjeta> tarjetas(const fs::path& raiz);

// A sysfs attribute's first line without blanks; none when it cannot be read.
std::optional<std::string> atributo(const fs::path& ruta);
// The whole of a small text file (bounded); none when it cannot be read.
std::optional<std::string> texto(const fs::path& ruta);

// A copy of a named shared memory as it was when read.
class Mapeo {
public:
    explicit Mapeo(std::vector<std::uint8_t> datos) : datos_(std::move(datos)) {}
    std::span<const std::uint8_t> bytes() const { return datos_; }

private:
    std::vector<std::uint8_t> datos_;
};
// The shared memory of that name, read whole without changing it; none when there is none.
std::unique_ptr<Mapeo> abrir_mapeo(std::string_view nombre);

// The NVIDIA management library, loaded once by its soname and never unloaded.
class Biblioteca {
public:
    virtual ~Biblioteca() = default;
    virtual void* simbolo(const char* nombre) = 0;
};
std::shared_ptr<Biblioteca> cargar_nvml();

}  // namespace plataforma::graficas_sensores
