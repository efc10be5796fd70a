/*
 * Writes a machine's files and links below a root folder, then hands back the facts that have no
 * file there: monitors, locale variables and Bluetooth devices. Arbol keeps the root and turns
 * short calls into folders; grafica(), usb() and interfaz() return the folder they wrote, relative
 * to that root, and a later call such as salida(), entrada(), hidraw() or sonido() hangs its own
 * files from it. The three machine functions at the end chain those calls, with comunes() for the
 * part they share and edid() and smbios_memoria() for binary contents.
 */
#pragma once
// Fixture trees of real machines as Linux shows them (/proc, /sys with its links, the udev
// database, /etc), for the inventory pass to read under a root of its own. The layouts follow
// what the kernel and udev write: devices under /sys/devices, reached through the class and bus
// folders by relative links; attributes one value per file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo/temporal.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/monitores.hpp"

namespace apoyo::linux_equipo {

namespace fs = std::filesystem;

// Keeps no state but the root, so what a tree holds is just what was written to disk. Paths given
// to its methods are relative: with a leading slash, the path operator would drop the root and the
// file would land outside the tree.
class Arbol {
public:
    explicit Arbol(fs::path raiz) : raiz_(std::move(raiz)) {}
    const fs::path& raiz() const { return raiz_; }

    void archivo(const std::string& ruta, std::string_view contenido) const { apoyo::escribir(raiz_ / ruta, contenido); }
    // Makes the target folder too, so links and the files behind them can be written in either
    // order. The link's text is worked out from its own parent, so sys/block/sda points at
    // ../devices/... and stays inside the root. A link that already exists makes the call throw:
    // each one is made once per tree.
    void enlace(const std::string& ruta, const std::string& destino) const {
        fs::path l = raiz_ / ruta, d = raiz_ / destino;
        fs::create_directories(l.parent_path());
        fs::create_directories(d);
        fs::create_directory_symlink(fs::relative(d, l.parent_path()), l);
    }
    // A link whose target need not exist, as a driver's link seen from a fixture.
    void enlace_suelto(const std::string& ruta, const std::string& destino) const {
        fs::path l = raiz_ / ruta;
        fs::create_directories(l.parent_path());
        fs::create_symlink(destino, l);
    }

    // The ids are plain numbers, formatted when written; resource is the file's text as it stands,
    // one line per region with start, end and flags.
    struct Grafica {
        std::string pci;  // "0000:01:00.0"
        std::string padre;  // the bridge's folder under /sys/devices
        std::uint16_t ven, dev, sven, sdev;
        std::uint8_t rev;
        std::string driver;  // empty: none bound
        std::string resource;
        std::uint64_t vram = 0;  // mem_info_vram_total, when the driver gives it
    };
    // Returns the card's folder relative to the root, which is what salida() takes as its first
    // argument.
    std::string grafica(const Grafica& g) const {
        const std::string d = "sys/devices/" + g.padre + "/" + g.pci;
        // Pads to n digits after the 0x: 0x10DE with 4 gives 0x10de, and revision 0x04 with 2
        // gives 0x04.
        auto hex = [](unsigned v, int n) {
            char b[16];
            std::snprintf(b, sizeof b, "0x%0*x\n", n, v);
            return std::string(b);
        };
        archivo(d + "/class", "0x030000\n");
        archivo(d + "/vendor", hex(g.ven, 4));
        archivo(d + "/device", hex(g.dev, 4));
        archivo(d + "/subsystem_vendor", hex(g.sven, 4));
        archivo(d + "/subsystem_device", hex(g.sdev, 4));
        archivo(d + "/revision", hex(g.rev, 2));
        archivo(d + "/resource", g.resource);
        // Zero means that the driver has no such file, not a card with zero bytes; the nvidia and
        // i915 cards below leave it out.
        if (g.vram) archivo(d + "/mem_info_vram_total", std::to_string(g.vram) + "\n");
        // Nothing in the tree exists at the other end: the driver's name is carried by the last
        // part of the link's text alone.
        if (!g.driver.empty()) enlace_suelto(d + "/driver", "../../../../bus/pci/drivers/" + g.driver);
        enlace("sys/bus/pci/devices/" + g.pci, d);
        return d;
    }

    // A connected output of a card, with its EDID and modes.
    void salida(const std::string& tarjeta_dir, const std::string& tarjeta, const std::string& conector,
                const std::string& edid, const std::string& modos) const {
        // The connector's folder sits inside the card's and repeats its name, as in
        // drm/card1/card1-DP-1. Both get a link in sys/class/drm, side by side.
        const std::string d = tarjeta_dir + "/drm/" + tarjeta + "/" + tarjeta + "-" + conector;
        archivo(d + "/status", "connected\n");
        archivo(d + "/edid", edid);
        archivo(d + "/modes", modos);
        enlace("sys/class/drm/" + tarjeta, tarjeta_dir + "/drm/" + tarjeta);
        enlace("sys/class/drm/" + tarjeta + "-" + conector, d);
    }

    // An empty serie leaves the serial file out, as for a device that reports none; ruta starts
    // below sys/devices.
    struct Usb {
        std::string ruta;  // "pci0000:00/0000:00:14.0/usb1/1-2"
        std::uint16_t vid, pid;
        std::string producto;
        std::string serie;
        int interfaces = 1;
    };
    // Returns the device's folder, to be given to interfaz(). The ids are four lowercase hex
    // digits without 0x, so 0x046D is written as 046d.
    std::string usb(const Usb& u) const {
        const std::string d = "sys/devices/" + u.ruta;
        char b[8];
        std::snprintf(b, sizeof b, "%04x\n", u.vid);
        archivo(d + "/idVendor", b);
        std::snprintf(b, sizeof b, "%04x\n", u.pid);
        archivo(d + "/idProduct", b);
        archivo(d + "/product", u.producto + "\n");
        if (!u.serie.empty()) archivo(d + "/serial", u.serie + "\n");
        // The space pads a single digit to two columns, as sysfs prints this count, so a reader
        // has to skip it before the number.
        archivo(d + "/bNumInterfaces", " " + std::to_string(u.interfaces) + "\n");
        return d;
    }
    // Interface n of a USB device: its folder.
    std::string interfaz(const std::string& dispositivo, int n, const std::string& texto = "") const {
        // Takes the last part of the device's folder and adds configuration 1 and the interface:
        // 1-2 with n = 0 gives 1-2:1.0, a folder inside the device's own.
        std::string nombre = fs::path(dispositivo).filename().string() + ":1." + std::to_string(n);
        std::string d = dispositivo + "/" + nombre;
        char b[8];
        std::snprintf(b, sizeof b, "%02x\n", n);
        archivo(d + "/bInterfaceNumber", b);
        if (!texto.empty()) archivo(d + "/interface", texto + "\n");
        return d;
    }
    // An input device under `padre` with the udev classification given ("KEYBOARD", "MOUSE", "JOYSTICK").
    void entrada(const std::string& padre, const std::string& input, const std::string& nombre,
                 std::initializer_list<std::string_view> tipos) const {
        std::string d = padre + "/input/" + input;
        archivo(d + "/name", nombre + "\n");
        enlace("sys/class/input/" + input, d);
        // The record is keyed by the input's name, not by its path, so input names must differ
        // within one tree. An empty list of types would leave just ID_INPUT=1.
        std::string udev = "E:ID_INPUT=1\n";
        for (auto t : tipos) udev += "E:ID_INPUT_" + std::string(t) + "=1\n";
        archivo("run/udev/data/+input:" + input, udev);
    }
    // The hidraw node of a HID device folder, with the descriptor the device sent.
    void hidraw(const std::string& hid, const std::string& nodo, std::string_view descriptor, const std::string& nombre) const {
        // The last part of hid must have the form bus:vendor:product.instance with four digits in
        // each of the first three, because the ids are cut out of it by position.
        std::string d = hid + "/hidraw/" + nodo;
        archivo(d + "/dev", "244:0\n");
        archivo(hid + "/report_descriptor", descriptor);
        std::string n = fs::path(hid).filename().string();
        // From 0003:1532:0257.0001 the pieces at 0, 5 and 10 are 0003, 1532 and 0257, which gives
        // HID_ID=0003:00001532:00000257.
        archivo(hid + "/uevent", "DRIVER=hid-generic\nHID_ID=" + n.substr(0, 4) + ":0000" + n.substr(5, 4) + ":0000" +
                                     n.substr(10, 4) + "\nHID_NAME=" + nombre + "\nHID_PHYS=usb-0000:00:14.0-6/input0\n");
        enlace("sys/class/hidraw/" + nodo, d);
        // Points back up at a folder that contains it, so a walk of the tree that follows links
        // would go round here.
        enlace(d + "/device", hid);
    }
    // tarjeta is the kernel's card name, such as card3; the sound folder's place under the
    // interface is what ties it to its USB device.
    void sonido(const std::string& padre, const std::string& tarjeta) const {
        std::string d = padre + "/sound/" + tarjeta;
        archivo(d + "/id", "Audio\n");
        enlace("sys/class/sound/" + tarjeta, d);
    }
    void disco(const std::string& dispositivo, const std::string& nombre, std::uint64_t sectores, int rotacional,
               const std::string& dev, const std::string& modelo_udev) const {
        // NVMe namespaces sit right under their controller; SCSI and ATA disks in a block folder.
        std::string d = "sys/devices/" + dispositivo + (nombre.rfind("nvme", 0) == 0 ? "/" : "/block/") + nombre;
        // Counted in sectors of 512 bytes, whatever the disk's real sector: 3907029168 of them are
        // 2000398934016 bytes, sold as 2 TB.
        archivo(d + "/size", std::to_string(sectores) + "\n");
        archivo(d + "/queue/rotational", std::to_string(rotacional) + "\n");
        // Written as 0 even for the USB stick below, so only its path shows that it can be
        // unplugged.
        archivo(d + "/removable", "0\n");
        archivo(d + "/dev", dev + "\n");
        enlace("sys/block/" + nombre, d);
        // The udev record is named after the device number, b8:0 for 8:0, not after the disk. With
        // an empty model there is no record: the NVMe disks below keep theirs in the controller's
        // model file.
        if (!modelo_udev.empty()) archivo("run/udev/data/b" + dev, "S:disk/by-id/x\nE:ID_MODEL=" + modelo_udev + "\nE:ID_TYPE=disk\n");
    }
    // The first (hilos - nucleos) cores run two threads each, the rest one.
    void cpus(const std::string& modelo, const std::string& fabricante, int nucleos, int hilos) const {
        std::string info;
        // Each core with two threads adds one thread beyond the core count, so the difference is
        // the number of such cores. It holds for hilos from nucleos up to twice that.
        const int dobles = hilos - nucleos;
        for (int n = 0; n < hilos; ++n) {
            info += "processor\t: " + std::to_string(n) + "\nvendor_id\t: " + fabricante + "\ncpu family\t: 25\nmodel name\t: " +
                    modelo + "\nflags\t\t: fpu sse2 avx2\n\n";
            std::string c = "sys/devices/system/cpu/cpu" + std::to_string(n) + "/topology/";
            archivo(c + "physical_package_id", "0\n");
            // Paired processors come first. With 12 cores and 16 threads dobles is 4: processors 0
            // to 7 give cores 0 to 3 (n / 2), and 8 to 15 give cores 4 to 11 (n - 4), with no
            // number skipped or used twice.
            archivo(c + "core_id", std::to_string(n < 2 * dobles ? n / 2 : n - dobles) + "\n");
            // Clearing and setting the lowest bit gives the two ends of the pair: processors 4 and
            // 5 both write 4-5, while an unpaired 9 writes 9.
            archivo(c + "core_cpus_list", n < 2 * dobles ? std::to_string(n & ~1) + "-" + std::to_string(n | 1) + "\n"
                                                         : std::to_string(n) + "\n");
        }
        archivo("proc/cpuinfo", info);
        archivo("sys/devices/system/cpu/online", "0-" + std::to_string(hilos - 1) + "\n");
    }
    // Cache `indice` of the processors primero..ultimo: one cache of that level and size
    // ("32768K") that they share.
    void cache(int primero, int ultimo, int indice, int nivel, const std::string& tamano) const {
        // Both ends are included. One cache is described again beneath each processor that shares
        // it, so adding up the sizes would count it many times; shared_cpu_list is what tells
        // copies of one cache from separate ones.
        for (int n = primero; n <= ultimo; ++n) {
            const std::string c = "sys/devices/system/cpu/cpu" + std::to_string(n) + "/cache/index" + std::to_string(indice) + "/";
            archivo(c + "level", std::to_string(nivel) + "\n");
            archivo(c + "size", tamano + "\n");
            archivo(c + "shared_cpu_list", std::to_string(primero) + "-" + std::to_string(ultimo) + "\n");
        }
    }
    void dmi(const std::string& fabricante, const std::string& producto, const std::string& placa_marca,
             const std::string& placa, const std::string& bios, const std::string& fecha, int chasis) const {
        const std::string d = "sys/devices/virtual/dmi/id/";
        archivo(d + "sys_vendor", fabricante + "\n");
        archivo(d + "product_name", producto + "\n");
        archivo(d + "board_vendor", placa_marca + "\n");
        archivo(d + "board_name", placa + "\n");
        archivo(d + "bios_version", bios + "\n");
        archivo(d + "bios_date", fecha + "\n");
        archivo(d + "chassis_type", std::to_string(chasis) + "\n");
        // The class entry is a link to the whole folder, so the files above are reached through
        // sys/class/dmi/id as well.
        enlace("sys/class/dmi/id", "sys/devices/virtual/dmi/id");
    }

private:
    fs::path raiz_;
};

// A 128-byte EDID base block: maker letters, product code, size in cm and a name descriptor.
inline std::string edid(std::string_view fabricante, std::uint16_t producto, std::uint8_t ancho_cm, std::uint8_t alto_cm,
                        std::string_view nombre) {
    // Starts as zeros, so bytes not set below stay 0, among them the extension count at 126: the
    // block stands alone. The maker must have three capital letters, since they are read without a
    // check of the length.
    std::array<unsigned char, 128> e{};
    const unsigned char cabecera[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(cabecera), std::end(cabecera), e.begin());
    // Five bits per letter with A as 1: GSM is 7, 19 and 13, so 7168 + 608 + 13 = 7789, or 0x1E6D.
    // It is stored high byte first.
    unsigned fab = ((fabricante[0] - 'A' + 1) << 10) | ((fabricante[1] - 'A' + 1) << 5) | (fabricante[2] - 'A' + 1);
    e[8] = static_cast<unsigned char>(fab >> 8);
    e[9] = static_cast<unsigned char>(fab & 0xFF);
    // Low byte first, the opposite of the maker: 0x5BBF is stored as BF 5B.
    e[10] = static_cast<unsigned char>(producto & 0xFF);
    e[11] = static_cast<unsigned char>(producto >> 8);
    e[12] = 1;
    e[16] = 10;
    e[17] = 32;  // 2022
    e[18] = 1;
    e[19] = 4;
    e[20] = 0xA5;
    e[21] = ancho_cm;
    e[22] = alto_cm;
    e[23] = 120;
    e[24] = 0x06;
    const unsigned char croma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::copy(std::begin(croma), std::end(croma), e.begin() + 25);
    // The eight standard timings take two bytes each; a pair of ones marks a slot as unused.
    for (int i = 38; i < 54; ++i) e[i] = 1;
    const unsigned char dtd[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C,
                                   0x45, 0x00, 0x58, 0x54, 0x21, 0x00, 0x00, 0x1E};
    // The same timing for each monitor, whatever its size. The modes that differ between screens
    // come from the text given to salida(), so the two need not agree.
    std::copy(std::begin(dtd), std::end(dtd), e.begin() + 54);
    // Tag of the monitor name in the descriptor that starts at 72; its text has the 13 bytes from
    // 77 to 89.
    e[75] = 0xFC;
    std::size_t i = 77;
    for (char c : nombre.substr(0, 13)) e[i++] = static_cast<unsigned char>(c);
    // A name shorter than 13 characters ends in a newline and is filled up with spaces: DELL
    // P2419H, with 11, puts the newline at 88 and one space at 89. A name of 13 fills the field
    // and gets neither; a longer one is cut.
    if (i < 90) e[i++] = '\n';
    while (i < 90) e[i++] = ' ';
    // The last two descriptors, at 90 and 108, carry the tag of an empty one in their fourth byte.
    e[93] = 0x10;
    e[111] = 0x10;
    // Has to come after all other bytes are set: the last one brings the sum of the 128 to a
    // multiple of 256. A remainder of 200 gives 56; a remainder of 0 gives 256, which the outer
    // modulo turns back into 0.
    unsigned suma = 0;
    for (int k = 0; k < 127; ++k) suma += e[k];
    e[127] = static_cast<unsigned char>((256 - suma % 256) % 256);
    return std::string(reinterpret_cast<const char*>(e.data()), e.size());
}

// One SMBIOS memory device (type 17, version 3.2 layout) with its strings.
inline std::string smbios_memoria(std::uint16_t asa, std::uint16_t mb, std::uint8_t tipo, std::uint16_t velocidad,
                                  std::uint16_t configurada, std::string_view fabricante, std::string_view parte) {
    // The fixed part only; the strings follow it directly.
    std::string s(0x54, '\0');
    // SMBIOS numbers go low byte first: 6400 is 0x1900 and is stored as 00 19.
    auto u16 = [&](std::size_t o, std::uint16_t v) {
        s[o] = static_cast<char>(v & 0xFF);
        s[o + 1] = static_cast<char>(v >> 8);
    };
    s[0] = 17;
    // Must equal the size of the fixed part, because a reader adds it to the start of the record
    // to find the strings.
    s[1] = 0x54;
    u16(2, asa);
    u16(4, 0x0030);  // physical memory array handle
    u16(6, 0xFFFE);
    u16(8, 64);
    u16(10, 64);
    // Megabytes, with 0 for an empty slot. Keep it below 0x7FFF: the standard gives that value and
    // the top bit other meanings.
    u16(0x0C, mb);
    s[0x0E] = 0x09;  // DIMM
    // String fields hold a position in the list after the fixed part, counted from 1, and 0 stands
    // for no string.
    s[0x10] = mb ? 1 : 0;  // device locator string
    s[0x11] = mb ? 2 : 0;
    s[0x12] = static_cast<char>(tipo);
    u16(0x13, 0x0080);
    u16(0x15, velocidad);
    // The maker is string 3 even for an empty slot, since the two locator strings are written
    // whether or not the fields above refer to them.
    s[0x17] = fabricante.empty() ? 0 : 3;
    s[0x1A] = parte.empty() ? 0 : 4;
    u16(0x20, configurada);
    std::string textos;
    // Starting from a std::string matters: adding '\0' to a bare literal would be pointer
    // arithmetic and would append nothing.
    if (mb) textos += std::string("DIMM 0") + '\0' + "P0 CHANNEL A" + '\0';
    else textos += std::string("DIMM 1") + '\0' + "P0 CHANNEL B" + '\0';
    if (!fabricante.empty()) textos += std::string(fabricante) + '\0';
    if (!parte.empty()) textos += std::string(parte) + '\0';
    // The last string has its own terminator already; this second one closes the list, and a
    // reader looks for the pair to reach the next record.
    return s + textos + '\0';
}

// What a machine shows besides its files: the display server's monitors and the locale.
struct Equipo {
    std::vector<plataforma::Monitor> monitores;
    // Environment variables as name and value, such as LANG with es_ES.UTF-8.
    std::vector<std::pair<std::string, std::string>> variables;
    std::vector<plataforma::DispositivoBluetooth> bluetooth;  // what BlueZ knows
};

// Report descriptors, cut to their top-level collections: that is all the pass reads.
inline std::string descriptor_hid(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }
// Built from a list of bytes because a descriptor may hold zeros, which would end a plain C string
// early.
inline const std::string kDescriptorMando = descriptor_hid(
    {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xC0});
inline const std::string kDescriptorTeclado = descriptor_hid(
    {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0});
inline const std::string kDescriptorFabricante = descriptor_hid(
    {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x01, 0x81, 0x02, 0xC0});

inline plataforma::DispositivoBluetooth bt(std::string direccion, std::string nombre, std::string icono, std::string modalias,
                                           std::vector<std::string> uuids, bool emparejado, bool conectado) {
    plataforma::DispositivoBluetooth d;
    d.direccion = std::move(direccion);
    // Both names start equal, as for a device the user has not renamed.
    d.nombre = d.anunciado = std::move(nombre);
    d.icono = std::move(icono);
    // The platform's own parser fills in what the modalias says, so the machines below state it in
    // BlueZ's text form; the car kit passes an empty one.
    plataforma::leer_modalias(modalias, d);
    // Callers give only the first eight digits; the rest is the Bluetooth base UUID, the same for
    // all the services used here.
    for (auto& u : uuids) u += "-0000-1000-8000-00805f9b34fb";
    d.uuids = std::move(uuids);
    d.emparejado = emparejado;
    d.conectado = conectado;
    return d;
}

inline plataforma::Monitor monitor_x(std::string salida, std::string codigo, std::int32_t x, std::int32_t ancho,
                                     std::int32_t alto, std::uint32_t hz, bool primario) {
    plataforma::Monitor m;
    // Copied here and moved on the next line; in the other order nombre would be left with a
    // moved-from string.
    m.nombre = salida;
    m.dispositivo = std::move(salida);
    m.codigo = std::move(codigo);
    m.hz = hz;
    // Monitors stand side by side from the top edge, so only x varies: the tower's second one
    // starts at 2560, where the first, 2560 wide, ends.
    m.area = {x, 0, ancho, alto};
    // No panel or dock takes space: the usable area is the whole monitor.
    m.zona_util = m.area;
    m.primario = primario;
    return m;
}

// Needs meminfo_kb as text already in kB. Besides system facts it adds two virtual block devices
// to each machine, which are not disks.
inline void comunes(const Arbol& a, const std::string& os_release, const std::string& nucleo, const std::string& meminfo_kb) {
    a.archivo("etc/os-release", os_release);
    a.archivo("proc/sys/kernel/osrelease", nucleo + "\n");
    a.archivo("proc/meminfo", "MemTotal:       " + meminfo_kb + " kB\nMemFree:         1000000 kB\nMemAvailable:    2000000 kB\n");
    a.enlace("sys/block/loop0", "sys/devices/virtual/block/loop0");
    // 100 GiB in sectors of 512 bytes, and 32 GiB for zram0 below: sizes a real disk could have,
    // so size cannot rule them out, while their name and their place under devices/virtual can.
    a.archivo("sys/devices/virtual/block/loop0/size", "209715200\n");
    a.enlace("sys/block/zram0", "sys/devices/virtual/block/zram0");
    a.archivo("sys/devices/virtual/block/zram0/size", "67108864\n");
}

// A tower: Ryzen 9, a GeForce RTX 4070 (resizable BAR on) and a Radeon RX 7900 XTX, DDR5 in two
// of four slots, an NVMe and a SATA drive plus a USB stick, two monitors, 2.5 GbE.
inline Equipo escritorio(const fs::path& raiz) {
    Arbol a(raiz);
    a.cpus("AMD Ryzen 9 7950X 16-Core Processor", "AuthenticAMD", 16, 32);
    // Two chiplets, each with its own 32 MiB level-3 cache; a level-2 cache per core.
    for (int n = 0; n < 32; n += 2) a.cache(n, n + 1, 2, 2, "1024K");
    // The ranges follow the pairing done by cpus(): processors 0 to 15 are cores 0 to 7, and 16 to
    // 31 are cores 8 to 15.
    a.cache(0, 15, 3, 3, "32768K");
    a.cache(16, 31, 3, 3, "32768K");
    comunes(a, "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n",
            "6.1.0-28-amd64", "65015568");
    a.dmi("Micro-Star International Co., Ltd.", "MS-7E12", "Micro-Star International Co., Ltd.",
          "MAG B650 TOMAHAWK WIFI (MS-7D75)", "1.I0", "03/08/2024", 3);
    // The third region runs from 0x7c00000000 to 0x7fffffffff, which is 16 GiB: a window large
    // enough for all of the card's memory. The final 0 leaves out the file with the memory size.
    std::string nv = a.grafica({"0000:01:00.0", "pci0000:00/0000:00:01.1", 0x10DE, 0x2786, 0x1462, 0x5163, 0xA1, "nvidia",
                                "0x00000000f5000000 0x00000000f5ffffff 0x0000000000040200\n"
                                "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                "0x0000007c00000000 0x0000007fffffffff 0x000000000014220c\n"
                                "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                "0x000000000000f000 0x000000000000f07f 0x0000000000040101\n",
                                0});
    // Its parent is two bridges deep, unlike the other card's. The first region spans 4 GiB while
    // the driver reports 25753026560 bytes of memory, so here the window covers only a part.
    std::string amd = a.grafica({"0000:03:00.0", "pci0000:00/0000:00:01.2/0000:02:00.0", 0x1002, 0x744C, 0x1DA2, 0xE471,
                                 0xC8, "amdgpu",
                                 "0x0000007800000000 0x00000078ffffffff 0x000000000014220c\n"
                                 "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                 "0x0000007900000000 0x00000079001fffff 0x000000000014220c\n"
                                 "0x000000000000e000 0x000000000000e0ff 0x0000000000040101\n"
                                 "0x00000000f6c00000 0x00000000f6cfffff 0x0000000000040200\n",
                                 25753026560ull});
    // Maker and product reappear as GSM5BBF in the monitor returned at the end, and DEL 0x41A8 as
    // DEL41A8; change each pair together.
    a.salida(nv, "card1", "DP-1", edid("GSM", 0x5BBF, 60, 34, "LG ULTRAGEAR"), "2560x1440\n1920x1080\n");
    a.salida(amd, "card2", "HDMI-A-1", edid("DEL", 0x41A8, 53, 30, "DELL P2419H"), "1920x1080\n");
    std::string udev = "I:1234\n";
    for (int n = 0; n < 4; ++n) {
        std::string p = "E:MEMORY_DEVICE_" + std::to_string(n) + "_";
        // Slots 1 and 3 are filled. Slots 0 and 2 give just PRESENT=0 and a locator, so a reader
        // must not expect a size for each slot.
        bool puesto = n % 2 == 1;
        udev += p + "PRESENT=" + (puesto ? "1" : "0") + "\n";
        udev += p + "LOCATOR=DIMM " + std::to_string(n) + "\n";
        if (!puesto) continue;
        // 17179869184 bytes are 16 GiB per module. The two speeds differ, 4800 and 6000, so taking
        // one for the other shows; the part number keeps its padding spaces, which the reader has
        // to trim.
        udev += p + "SIZE=17179869184\n" + p + "FORM_FACTOR=DIMM\n" + p + "TYPE=DDR5\n" + p + "SPEED_MTS=4800\n" + p +
                "MANUFACTURER=G Skill Intl\n" + p + "PART_NUMBER=F5-6000J3038F16G    \n" + p + "CONFIGURED_SPEED_MTS=6000\n";
    }
    a.archivo("run/udev/data/+dmi:id", udev + "E:MEMORY_ARRAY_NUM_DEVICES=4\n");
    // The model belongs to the controller's folder, not to the disk's, and is padded with spaces.
    a.archivo("sys/devices/pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0/model", "Samsung SSD 990 PRO 2TB                 \n");
    a.disco("pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0", "nvme0n1", 3907029168ull, 0, "259:0", "");
    // Leads from the disk back up to its controller, so the model is found at
    // nvme0n1/device/model.
    a.enlace("sys/devices/pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0/nvme0n1/device",
             "sys/devices/pci0000:00/0000:00:02.1/0000:04:00.0/nvme/nvme0");
    // The only spinning disk of the three machines: rotational is 1, and its model comes from
    // udev.
    a.disco("pci0000:00/0000:00:08.1/0000:0f:00.0/ata2/host1/target1:0:0/1:0:0:0", "sda", 7814037168ull, 1, "8:0",
            "ST4000DM004-2U9104");
    std::string stick = a.usb({"pci0000:00/0000:00:14.0/usb2/2-1", 0x0781, 0x5581, "Ultra", "4C530001", 1});
    // interfaz() returns a path that begins with sys/devices/, twelve characters that disco() adds
    // again, so they are cut off here.
    a.disco(a.interfaz(stick, 0).substr(12) + "/host6/target6:0:0/6:0:0:0", "sdb", 120176640ull, 0, "8:16", "Ultra");
    // The row with destination 00000000 is the default route, and the interface it names is the
    // one that leads out; the second row covers only the local network.
    a.archivo("proc/net/route",
              "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
              "enp5s0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
              "enp5s0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n");
    a.archivo("sys/devices/pci0000:00/0000:00:02.2/0000:05:00.0/net/enp5s0/type", "1\n");
    a.archivo("sys/devices/pci0000:00/0000:00:02.2/0000:05:00.0/net/enp5s0/speed", "2500\n");
    a.enlace("sys/class/net/enp5s0", "sys/devices/pci0000:00/0000:00:02.2/0000:05:00.0/net/enp5s0");
    a.archivo("proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/swapfile                               file\t\t8388604\t\t0\t\t-2\n");
    // A keyboard with three interfaces, a mouse's receiver, a pad on its own driver, a headset.
    std::string teclado = a.usb({"pci0000:00/0000:00:14.0/usb1/1-2", 0x1532, 0x0257, "Razer Huntsman V2", "", 3});
    // Two of the three interfaces show a keyboard, both below the same USB folder: one device with
    // two inputs, not two keyboards.
    a.entrada(a.interfaz(teclado, 0) + "/0003:1532:0257.0001", "input3", "Razer Razer Huntsman V2", {"KEY", "KEYBOARD"});
    a.entrada(a.interfaz(teclado, 1) + "/0003:1532:0257.0002", "input4", "Razer Razer Huntsman V2 Keyboard",
              {"KEY", "KEYBOARD"});
    std::string receptor = a.usb({"pci0000:00/0000:00:14.0/usb1/1-3", 0x046D, 0xC547, "USB Receiver", "", 3});
    a.entrada(a.interfaz(receptor, 1) + "/0003:046D:C547.0004", "input6", "Logitech USB Receiver Mouse", {"MOUSE"});
    // One HID folder deeper than the receiver's own input: the paired mouse has its own product
    // id, 4099, inside the receiver's C547.
    a.entrada(a.interfaz(receptor, 2) + "/0003:046D:C547.0005/0003:046D:4099.0006", "input9", "Logitech PRO X Wireless",
              {"MOUSE"});
    std::string mando = a.usb({"pci0000:00/0000:00:14.0/usb1/1-4", 0x045E, 0x0B12, "Controller", "3032363030323137", 1});
    // Hangs straight from the interface, with no HID folder between, so there are no ids to read
    // from a folder name on the way; they come from the USB device.
    a.entrada(a.interfaz(mando, 0), "input12", "Microsoft Xbox Series S|X Controller", {"JOYSTICK"});
    // Same HID folder as input3, so the node and that keyboard are one device.
    a.hidraw(a.interfaz(teclado, 0) + "/0003:1532:0257.0001", "hidraw0", kDescriptorTeclado, "Razer Razer Huntsman V2");
    // A pad udev took for a set of keys: only its report descriptor says it is a gamepad.
    std::string pad = a.usb({"pci0000:00/0000:00:14.0/usb1/1-6", 0x2DC8, 0x3106, "8BitDo Ultimate 2.4G Wireless Controller", "", 1});
    const std::string hid_pad = a.interfaz(pad, 0) + "/0003:2DC8:3106.0009";
    a.entrada(hid_pad, "input14", "8BitDo Ultimate 2.4G Wireless Controller", {"KEY"});
    a.hidraw(hid_pad, "hidraw3", kDescriptorMando, "8BitDo Ultimate 2.4G Wireless Controller");
    std::string cascos = a.usb({"pci0000:00/0000:00:14.0/usb1/1-5", 0x1038, 0x12AD, "SteelSeries Arctis 7", "", 5});
    // The headset has a sound card and no input at all, so it can be found only through
    // sys/class/sound.
    a.sonido(a.interfaz(cascos, 0), "card3");
    // A battery on a tower: its Device scope says that it belongs to a peripheral, so it must not
    // make the machine a laptop.
    a.archivo("sys/class/power_supply/hidpp_battery_0/type", "Battery\n");
    a.archivo("sys/class/power_supply/hidpp_battery_0/scope", "Device\n");
    // The three lists follow the order of the fields in Equipo; this machine has no Bluetooth
    // devices.
    return {{monitor_x("DP-1", "GSM5BBF", 0, 2560, 1440, 165, true), monitor_x("HDMI-A-1", "DEL41A8", 2560, 1920, 1080, 60, false)},
            {{"LANG", "es_ES.UTF-8"}},
            {}};
}

// A 14" business laptop: Core i7 of the 13th generation with Iris Xe, soldered LPDDR5 that only
// the SMBIOS table describes, on battery and Wi-Fi, with a Bluetooth mouse and pad.
inline Equipo portatil(const fs::path& raiz) {
    Arbol a(raiz);
    // Cores of two kinds: processors 0 to 7 are four cores with two threads each, and 8 to 15 are
    // eight cores with one.
    a.cpus("13th Gen Intel(R) Core(TM) i7-1360P", "GenuineIntel", 12, 16);
    a.cache(0, 15, 3, 3, "18432K");
    comunes(a, "PRETTY_NAME=\"Ubuntu 24.04.1 LTS\"\nNAME=\"Ubuntu\"\nVERSION_ID=\"24.04\"\nVERSION=\"24.04.1 LTS (Noble Numbat)\"\n",
            "6.8.0-45-generic", "32238292");
    a.dmi("LENOVO", "21HD0033SP", "LENOVO", "21HD0033SP", "R2FET41W (1.21 )", "05/15/2024", 10);
    // Sits directly on the root bus with no bridge above it, and its driver gives no memory size.
    std::string igpu = a.grafica({"0000:00:02.0", "pci0000:00", 0x8086, 0xA7A0, 0x17AA, 0x22FC, 0x04, "i915",
                                  "0x000000603c000000 0x000000603cffffff 0x0000000000140204\n"
                                  "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                  "0x0000004000000000 0x000000400fffffff 0x000000000014220c\n",
                                  0});
    a.salida(igpu, "card1", "eDP-1", edid("BOE", 0x0B9A, 30, 19, "NE140QDM-NX1"), "2880x1800\n");
    // Two modules with different handles, then the record that ends the table. That one holds zero
    // bytes, so its length, 6, is given; without it the string would stop at the first zero.
    std::string tabla = smbios_memoria(0x40, 8192, 35, 6400, 6400, "Samsung", "K3LKBKB0BM-MGCP") +
                        smbios_memoria(0x41, 8192, 35, 6400, 6400, "Samsung", "K3LKBKB0BM-MGCP") +
                        std::string("\x7f\x04\xff\xfe\0\0", 6);
    a.archivo("sys/firmware/dmi/tables/DMI", tabla);
    a.archivo("sys/devices/pci0000:00/0000:00:06.0/0000:04:00.0/nvme/nvme0/model", "SAMSUNG MZVL4512HBLU-00BL7\n");
    a.disco("pci0000:00/0000:00:06.0/0000:04:00.0/nvme/nvme0", "nvme0n1", 1000215216ull, 0, "259:0", "");
    a.enlace("sys/devices/pci0000:00/0000:00:06.0/0000:04:00.0/nvme/nvme0/nvme0n1/device",
             "sys/devices/pci0000:00/0000:00:06.0/0000:04:00.0/nvme/nvme0");
    // An SD card goes in a block folder, as its name does not begin with nvme. It has no model,
    // neither in udev nor in a file.
    a.disco("pci0000:00/0000:00:1c.0/0000:02:00.0/mmc_host/mmc0/mmc0:aaaa", "mmcblk0", 124735488ull, 0, "179:0", "");
    // The first row is a container bridge with no default route, so taking the first interface
    // listed would be wrong; the Wi-Fi card is in the row with destination 00000000.
    a.archivo("proc/net/route",
              "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
              "docker0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
              "wlp0s20f3\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    a.archivo("sys/devices/pci0000:00/0000:00:14.3/net/wlp0s20f3/type", "1\n");
    // The empty file is only there so that the wireless folder exists. The type is 1, the same as
    // for the tower's wired card, so the folder is what marks this one as Wi-Fi.
    a.archivo("sys/devices/pci0000:00/0000:00:14.3/net/wlp0s20f3/wireless/.keep", "");
    a.enlace("sys/class/net/wlp0s20f3", "sys/devices/pci0000:00/0000:00:14.3/net/wlp0s20f3");
    a.archivo("proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/dev/zram0                              partition\t8060924\t\t0\t\t100\n");
    // No scope file here, unlike the peripheral's battery on the tower: this one powers the
    // machine itself.
    a.archivo("sys/class/power_supply/BAT0/type", "Battery\n");
    a.archivo("sys/class/power_supply/AC/type", "Mains\n");
    // The built-in keyboard and touch pad have no bus that names them; the mouse and pad are Bluetooth.
    a.entrada("sys/devices/platform/i8042/serio0", "input2", "AT Translated Set 2 keyboard", {"KEY", "KEYBOARD"});
    // Carries both TOUCHPAD and MOUSE, so a reader that tests for MOUSE first would list a mouse.
    a.entrada("sys/devices/pci0000:00/0000:00:15.0/i2c_designware.0/i2c-1/i2c-SYNA8013:00/0018:06CB:CE7E.0001",
              "input10", "SYNA8013:00 06CB:CE7E Touchpad", {"TOUCHPAD", "MOUSE"});
    // The Bluetooth adapter is itself a USB device; what is paired through it is not.
    std::string adaptador = a.usb({"pci0000:00/0000:00:14.0/usb3/3-10", 0x8087, 0x0033, "", "", 2});
    // Everything paired hangs below the adapter's USB folder, so climbing from a Bluetooth input
    // reaches a USB device that is not the one being named. The HID folders tell them apart: they
    // begin with 0005, those of USB devices with 0003.
    const std::string hci = a.interfaz(adaptador, 0) + "/bluetooth/hci0/hci0:512";
    a.entrada(hci + "/0005:046D:B023.0007", "input25", "MX Master 3 Mouse", {"MOUSE"});
    // Written in lower case, while the Bluetooth list below has the same device in upper case, so
    // matching the two has to ignore case.
    a.archivo(hci + "/0005:046D:B023.0007/input/input25/uniq", "d4:5a:2b:10:20:30\n");
    a.entrada(hci + "/0005:054C:0CE6.0008", "input27", "DualSense Wireless Controller", {"JOYSTICK"});
    a.archivo(hci + "/0005:054C:0CE6.0008/input/input27/uniq", "a0:ab:51:5e:6f:70\n");
    // The pad's own hidraw node: already listed through its joystick.
    a.hidraw(hci + "/0005:054C:0CE6.0008", "hidraw2", kDescriptorMando, "DualSense Wireless Controller");
    // The two variables disagree on purpose of the locale rules: LC_MESSAGES decides the language
    // of messages and wins over LANG.
    return {{monitor_x("eDP-1", "BOE0B9A", 0, 2880, 1800, 90, true)},
            {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
            {
                // Connected, so sysfs already listed them.
                bt("D4:5A:2B:10:20:30", "MX Master 3", "input-mouse", "usb:v046DpB023d0013", {"00001812", "0000180f"}, true, true),
                bt("A0:AB:51:5E:6F:70", "DualSense Wireless Controller", "input-gaming", "usb:v054Cp0CE6d0100",
                   {"00001124", "00001200"}, true, true),
                // Paired and switched off.
                bt("14:3F:A6:01:02:03", "WH-1000XM4", "audio-headset", "bluetooth:v054Cp0D58d0510",
                   {"0000110b", "0000110e", "0000111e", "00001108"}, true, false),
                bt("98:7A:14:0A:0B:0C", "Xbox Wireless Controller", "input-gaming", "usb:v045Ep0B13d0509", {"00001812"}, true, false),
                bt("F4:73:35:AA:BB:CC", "Keyboard K380", "input-keyboard", "usb:v046DpB342d4200", {"00001124"}, true, false),
                bt("00:1E:7C:12:34:56", "Car Kit", "audio-card", "", {"0000111e"}, true, false),
                // Seen nearby, never paired.
                bt("5C:F9:38:99:88:77", "Galaxy S23", "phone", "bluetooth:v0075p0100d0201", {"0000110b", "0000111f"}, false, false),
            }};
}

// Valve's handheld: its APU, LPDDR5 in four channels, NVMe plus a microSD card, the built-in
// controller (which also types and points) on USB, Wi-Fi and battery.
inline Equipo steam_deck(const fs::path& raiz) {
    Arbol a(raiz);
    a.cpus("AMD Custom APU 0405", "AuthenticAMD", 4, 8);
    // One cache of 4 MiB shared by all eight processors.
    a.cache(0, 7, 3, 3, "4096K");
    // VERSION_ID has no quotes here, while the other two machines quote it; a reader has to take
    // both forms.
    comunes(a, "NAME=\"SteamOS\"\nPRETTY_NAME=\"SteamOS\"\nVERSION_CODENAME=holo\nID=steamos\nVERSION_ID=3.6.19\n",
            "6.5.0-valve22-1-neptune-65-g9a338d8a2d6e", "15197332");
    // Same chassis number as the laptop, 10, so only the maker and product names tell the handheld
    // apart.
    a.dmi("Valve", "Jupiter", "Valve", "Jupiter", "F7A0131", "01/30/2024", 10);
    // The driver reports 1 GiB of memory, 1073741824 bytes, but the first region spans only 128
    // MiB.
    std::string apu = a.grafica({"0000:04:00.0", "pci0000:00/0000:00:08.1", 0x1002, 0x163F, 0x1002, 0x0123, 0xAE, "amdgpu",
                                 "0x00000000f8000000 0x00000000ffffffff 0x000000000014220c\n"
                                 "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                 "0x00000000fe500000 0x00000000fe5fffff 0x0000000000040200\n",
                                 1073741824ull});
    // The panel is mounted on its side: its mode is 800x1280 and it measures 10 by 16 cm, while
    // the monitor returned at the end is 1280 by 800 after rotation.
    a.salida(apu, "card0", "eDP-1", edid("VLV", 0x3003, 10, 16, "ANX7530 U"), "800x1280\n");
    std::string udev;
    for (int n = 0; n < 4; ++n) {
        std::string p = "E:MEMORY_DEVICE_" + std::to_string(n) + "_";
        // Four channels of 4 GiB make 16 GiB, more than the 14.5 GiB or so of MemTotal, so fitted
        // and usable memory differ. Neither locators nor a slot count are given.
        udev += p + "PRESENT=1\n" + p + "SIZE=4294967296\n" + p + "TYPE=LPDDR5\n" + p + "SPEED_MTS=5500\n" + p +
                "CONFIGURED_SPEED_MTS=5500\n" + p + "MANUFACTURER=Micron Technology\n" + p +
                "PART_NUMBER=MT62F1G32D4DR-031 WT:B\n";
    }
    a.archivo("run/udev/data/+dmi:id", udev);
    a.archivo("sys/devices/pci0000:00/0000:00:01.2/0000:01:00.0/nvme/nvme0/model", "KINGSTON OM3PDP3512B-A01\n");
    a.disco("pci0000:00/0000:00:01.2/0000:01:00.0/nvme/nvme0", "nvme0n1", 1000215216ull, 0, "259:0", "");
    a.enlace("sys/devices/pci0000:00/0000:00:01.2/0000:01:00.0/nvme/nvme0/nvme0n1/device",
             "sys/devices/pci0000:00/0000:00:01.2/0000:01:00.0/nvme/nvme0");
    // About 1 TB, larger than the 512 GB internal drive, so the biggest disk is not the built-in
    // one.
    a.disco("pci0000:00/0000:00:08.1/0000:04:00.4/mmc_host/mmc0/mmc0:59b4", "mmcblk0", 1953497088ull, 0, "179:0", "");
    a.archivo("proc/net/route",
              "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
              "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    a.archivo("sys/devices/pci0000:00/0000:00:01.3/0000:02:00.0/net/wlan0/type", "1\n");
    // Marks the card as Wi-Fi by another entry than the laptop's: phy80211 and no wireless folder.
    a.archivo("sys/devices/pci0000:00/0000:00:01.3/0000:02:00.0/net/wlan0/phy80211/name", "phy0\n");
    a.enlace("sys/class/net/wlan0", "sys/devices/pci0000:00/0000:00:01.3/0000:02:00.0/net/wlan0");
    // Two swap areas, and the second row is split by single spaces instead of tabs, so fields must
    // be cut at any run of blanks.
    a.archivo("proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n/home/swapfile                          file\t\t1048572\t\t0\t\t-2\n/dev/zram0 partition 7599280 0 100\n");
    // BAT1, not BAT0 as on the laptop: the number in the name cannot be taken for granted.
    a.archivo("sys/class/power_supply/BAT1/type", "Battery\n");
    // Mouse, keyboard and joystick come from three interfaces of this one device, all with the ids
    // 28DE:1205, so they are one controller and not three peripherals.
    std::string mando = a.usb({"pci0000:00/0000:00:08.1/0000:04:00.3/usb3/3-3", 0x28DE, 0x1205, "Steam Deck Controller", "", 3});
    a.entrada(a.interfaz(mando, 0) + "/0003:28DE:1205.0001", "input5", "Valve Software Steam Deck Controller", {"MOUSE"});
    a.entrada(a.interfaz(mando, 1) + "/0003:28DE:1205.0002", "input6", "Valve Software Steam Deck Controller",
              {"KEY", "KEYBOARD"});
    a.entrada(a.interfaz(mando, 2) + "/0003:28DE:1205.0003", "input8", "Steam Deck", {"JOYSTICK"});
    // The controller's settings channel is the maker's own page.
    a.hidraw(a.interfaz(mando, 2) + "/0003:28DE:1205.0003", "hidraw2", kDescriptorFabricante, "Valve Software Steam Deck Controller");
    return {{monitor_x("eDP-1", "VLV3003", 0, 1280, 800, 60, true)}, {{"LANG", "en_US.UTF-8"}}, {}};
}

}  // namespace apoyo::linux_equipo
