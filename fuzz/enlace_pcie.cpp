// The link attributes of a display device and its root port, as sysfs gives them: any text is a
// generation or lane count or no link, never a crash; a maximum never exceeds the device's own.
// fuzz-enlaza: kestrun_bench_lab
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <utility>

#include "bench/lab/pcie.hpp"
#include "carpeta.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const fs::path raiz = [] {
        const fs::path r = fuzz::carpeta("enlace_pcie", {});
        const fs::path puerto = r / "sys/devices/pci0000:00/0000:00:01.0";
        const fs::path tarjeta = puerto / "0000:01:00.0";
        fs::create_directories(tarjeta);
        fs::create_directories(r / "sys/bus/pci/devices");
        fs::create_symlink(tarjeta, r / "sys/bus/pci/devices/0000:01:00.0");
        std::ofstream(tarjeta / "class") << "0x030000\n";
        std::ofstream(tarjeta / "vendor") << "0x1002\n";
        std::ofstream(tarjeta / "device") << "0x73bf\n";
        std::ofstream(puerto / "max_link_speed") << "16.0 GT/s PCIe\n";
        std::ofstream(puerto / "max_link_width") << "16\n";
        return r;
    }();
    const fs::path tarjeta = raiz / "sys/devices/pci0000:00/0000:00:01.0/0000:01:00.0";
    // The first line as the card's speeds, the rest as its widths.
    const auto t = fuzz::texto(datos, largo);
    const auto corte = std::min(t.find('\n'), t.size());
    const std::string_view velocidad = t.substr(0, corte), ancho = t.substr(std::min(corte + 1, t.size()));
    for (const auto& [a, v] : {std::pair{"current_link_speed", velocidad}, std::pair{"max_link_speed", velocidad},
                               std::pair{"current_link_width", ancho}, std::pair{"max_link_width", ancho}})
        std::ofstream(tarjeta / a, std::ios::binary | std::ios::trunc).write(v.data(), static_cast<std::streamsize>(v.size()));
    if (const auto e = bench::pcie::sondear_enlace(raiz, "")) {
        FUZZ_EXIGIR(e->version >= 1 && e->version <= 6 && e->lineas > 0);
        FUZZ_EXIGIR(e->version_max <= 4 && e->lineas_max <= 16);
    }
    return 0;
}
