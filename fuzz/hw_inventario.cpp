// The rest of the Linux hardware inventory: DMI strings, a PCI display adapter with its pci.ids
// names and memory windows, a connector, a drive with its udev entry, the default route's link, a
// USB input device with its HID node, a hidraw pad, memory, swap, os-release and the evdev key
// masks. The input, cut at NUL bytes, fills those files in a tree of this run. The pass always
// answers an object that survives its way to the front end (written and read back the same), and
// the PCI address and key-mask readers answer within their ranges.
// fuzz-enlaza: kestrun_plataforma
#include <string>
#include <vector>

#include "carpeta.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/codificadores.hpp"
#include "plataforma/inventario.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/monitores.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPci = "sys/bus/pci/devices/0000:03:00.0/";
constexpr const char* kUsb = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/";
constexpr const char* kHid = "sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:046D:C52B.0001/";

const std::vector<std::string>& archivos() {
    static const std::vector<std::string> a{
        "sys/class/dmi/id/sys_vendor",
        "sys/class/dmi/id/product_name",
        "sys/class/dmi/id/chassis_type",
        "sys/class/dmi/id/board_vendor",
        "sys/class/dmi/id/bios_date",
        std::string(kPci) + "class",
        std::string(kPci) + "vendor",
        std::string(kPci) + "device",
        std::string(kPci) + "subsystem_vendor",
        std::string(kPci) + "revision",
        std::string(kPci) + "resource",
        std::string(kPci) + "mem_info_vram_total",
        "usr/share/hwdata/pci.ids",
        "sys/class/drm/card0-DP-1/status",
        "sys/class/drm/card0-DP-1/edid",
        "sys/class/drm/card0-DP-1/modes",
        "sys/block/nvme0n1/size",
        "sys/block/nvme0n1/removable",
        "sys/block/nvme0n1/queue/rotational",
        "sys/block/nvme0n1/dev",
        "run/udev/data/b259:0",
        "proc/net/route",
        "sys/class/net/eth0/type",
        "sys/class/net/eth0/speed",
        std::string(kUsb) + "idVendor",
        std::string(kUsb) + "idProduct",
        std::string(kUsb) + "serial",
        std::string(kUsb) + "product",
        std::string(kUsb) + "bNumInterfaces",
        std::string(kUsb) + "1-2:1.0/bInterfaceNumber",
        std::string(kHid) + "input/input3/name",
        "run/udev/data/+input:input3",
        std::string(kHid) + "report_descriptor",
        std::string(kHid) + "uevent",
        "proc/meminfo",
        "proc/swaps",
        "etc/os-release",
        "sys/class/power_supply/BAT0/type",
        "sys/class/input/event5/device/capabilities/key",
        "sys/class/input/event5/device/id/vendor",
        "sys/class/input/event5/device/name",
    };
    return a;
}

class SinMonitores final : public plataforma::Monitores {
public:
    std::vector<plataforma::Monitor> lista() override { return {}; }
    std::optional<plataforma::Punto> puntero() override { return std::nullopt; }
};

class SinBluetooth final : public plataforma::Bluetooth {
public:
    std::vector<plataforma::DispositivoBluetooth> dispositivos() override { return {}; }
};

const fs::path& arbol() {
    static const fs::path r = [] {
        const fs::path& raiz = fuzz::carpeta("hw_inventario", {"sys/class/input", "sys/class/hidraw/hidraw0", "sys/class/sound"});
        std::error_code ec;
        for (const auto& a : archivos()) fs::create_directories((raiz / a).parent_path(), ec);
        // The class folders link into the device tree, as sysfs does.
        fs::create_directory_symlink(raiz / kHid / "input/input3", raiz / "sys/class/input/input3", ec);
        fs::create_directory_symlink(raiz / kHid, raiz / "sys/class/hidraw/hidraw0/device", ec);
        fs::create_directory_symlink(raiz / kUsb / "1-2:1.0", raiz / "sys/class/sound/card1", ec);
        // The display server and the Bluetooth service have nothing to add: only the files count.
        plataforma::fijar_monitores(std::make_shared<SinMonitores>());
        plataforma::fijar_bluetooth(std::make_shared<SinBluetooth>());
        return raiz;
    }();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = arbol();
    const std::string_view resto = fuzz::repartir(raiz, archivos(), fuzz::texto(datos, largo));

    const Json c = plataforma::inventario_linux(raiz)->consulta_sistema();
    FUZZ_EXIGIR(c.is_object());
    const auto leido = nucleo::json::analizar(nucleo::json::escribir(c));
    FUZZ_EXIGIR(leido.ok());
    FUZZ_EXIGIR(nucleo::json::escribir(*leido) == nucleo::json::escribir(c));
    FUZZ_EXIGIR(c["gpus"].is_array() && c["gpus"].size() <= 1);
    for (const auto& g : c["gpus"]) FUZZ_EXIGIR(g["pnp"].get<std::string>().starts_with("PCI\\VEN_"));
    FUZZ_EXIGIR(c["discos"].is_array() && c["discos"].size() <= 1);

    for (const auto& j : plataforma::joysticks_evdev(raiz)) FUZZ_EXIGIR(j.evento == 5);
    // The last piece, if any, is read by the small parsers on their own.
    const std::string_view suelto = resto;
    for (unsigned bit : {0u, 63u, 64u, 0x130u, 0x120u, 1023u}) {
        const bool tiene = plataforma::tiene_bit_evdev(suelto, bit);
        if (auto puesto = plataforma::puesto_bit_evdev(suelto, bit)) FUZZ_EXIGIR(tiene && *puesto <= bit);
    }
    if (auto n = plataforma::numero_pci(suelto)) {
        FUZZ_EXIGIR(suelto.size() == 12);
        FUZZ_EXIGIR(*n <= 0xFFFFFFFFull);
    }
    return 0;
}
