/*
 * Collects what a Linux machine is made of (processor, graphics, memory, disks, screens, network
 * link, input and sound devices) into one JSON object. consulta_sistema drives the pass. Its
 * helpers read sysfs, procfs and udev files under a root folder and pass the text to parsers,
 * which take a string and touch no disk. Device ids are written in the Windows style, from what
 * the USB and HID ancestors of a sysfs node say. Absent files become empty strings, zeros or nulls
 * and do not stop the pass. Sets of nodes and addresses already seen link the input steps, so
 * their order matters.
 */
#include "plataforma/inventario.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

#include <fmt/core.h>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/bluetooth.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/equipo.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/monitores.hpp"

namespace plataforma {

namespace fs = std::filesystem;

namespace {

// Kernel and udev files are small; the cap keeps a broken or hostile file from costing anything.
// The PCI id list is the one large file read, line by line.
constexpr std::size_t kMaximoArchivo = 1 << 20;

// Null means the file could not be opened; a file that opens but holds nothing gives an empty
// string. Callers rely on the difference, as ventana_mayor_mb does with its -1.
std::optional<std::string> leer_crudo(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    // Grown as read: most of these files are a few bytes, and a cap-sized buffer per file would
    // cost more than the reads.
    std::string t;
    char b[4096];
    // The loop runs on gcount, not on the stream's state: the last short read sets the fail bit
    // and still delivers bytes that must be appended. The next read on the failed stream extracts
    // nothing, so gcount is 0 and the loop ends.
    while (t.size() < kMaximoArchivo && f.read(b, sizeof b).gcount() > 0)
        t.append(b, std::min<std::size_t>(static_cast<std::size_t>(f.gcount()), kMaximoArchivo - t.size()));
    return t;
}

// Bytes that are not valid UTF-8 are replaced before trimming, since these strings end up in JSON.
// The result is copied into its own string because t is local.
std::string recortado(std::string_view s) {
    auto t = nucleo::utf8::con_sustitucion(s);
    return std::string(nucleo::texto::recortar(t));
}

// A sysfs attribute as text, made valid and trimmed; empty when absent.
std::string atributo(const fs::path& ruta) {
    auto t = leer_crudo(ruta);
    return t ? recortado(*t) : std::string();
}

// Trims first because sysfs values end in a newline.
std::optional<std::uint64_t> decimal(std::string_view t) { return nucleo::texto::leer_u64(nucleo::texto::recortar(t)); }

// Accepts an optional 0x prefix and one to sixteen digits, which is what 64 bits hold, so the
// accumulation cannot overflow. "0x10de" gives 4318; an empty text, a lone "0x" or any other
// character gives null, never a partial value.
std::optional<std::uint64_t> hexadecimal(std::string_view t) {
    t = nucleo::texto::recortar(t);
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
    if (t.empty() || t.size() > 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : t) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}

// The pieces are views into t, so the caller has to keep the text alive while it uses them. A
// final newline adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", "" and
// "b". leer_cpuinfo needs those blanks to see where a processor ends.
std::vector<std::string_view> lineas(std::string_view t) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < t.size()) {
        auto fin = t.find('\n', i);
        if (fin == std::string_view::npos) fin = t.size();
        r.push_back(t.substr(i, fin - i));
        i = fin + 1;
    }
    return r;
}

// substr clamps to the length of s, so a text shorter than the prefix compares unequal instead of
// reading past its end.
bool empieza(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The blank-separated fields of a /proc table line.
std::vector<std::string_view> campos_de(std::string_view l) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < l.size()) {
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
        auto j = i;
        while (j < l.size() && l[j] != ' ' && l[j] != '\t') ++j;
        // Blanks at the end of the line leave j equal to i, and no empty field is added for them.
        if (j > i) r.push_back(l.substr(i, j - i));
        i = j;
    }
    return r;
}

// Entries of a folder, sorted so the pass gives the same order on every run.
std::vector<fs::path> entradas(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code e;
    // The error_code forms do not throw on a missing or unreadable folder: the list is empty, or
    // holds what was read before the failure.
    for (fs::directory_iterator it(carpeta, e), fin; !e && it != fin; it.increment(e)) r.push_back(it->path());
    std::sort(r.begin(), r.end());
    return r;
}

// Looks at the entry itself and does not follow a final link, so a link whose target is gone still
// counts as present.
bool existe(const fs::path& p) {
    std::error_code e;
    return fs::exists(fs::symlink_status(p, e));
}

// Entries under sys/class and sys/block are links into the device tree. Walking up to the parents
// means something only on the resolved path; when it cannot be resolved the path comes back as
// given.
fs::path ruta_real(const fs::path& p) {
    std::error_code e;
    auto r = fs::canonical(p, e);
    return e ? p : r;
}

double redondear(double v) { return std::round(v); }  // half away from zero

// JSON has no way to write infinity or NaN, so those become null.
Json numero_o_nulo(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// ---- PCI names ------------------------------------------------------------------------------

struct NombresPci {
    std::string fabricante;
    std::string dispositivo;
};

using IdPci = std::pair<std::uint16_t, std::uint16_t>;

// The names of every adapter of the pass, in one reading of the list (it is over a megabyte).
std::map<IdPci, NombresPci> nombres_pci(const fs::path& raiz, const std::set<IdPci>& buscados) {
    std::map<IdPci, NombresPci> r;
    if (buscados.empty()) return r;
    // The second place is tried only when the first cannot be opened. A list that opens settles
    // the matter, even if it lacks some of the ids.
    for (const char* lista : {"usr/share/hwdata/pci.ids", "usr/share/misc/pci.ids"}) {
        std::ifstream f(raiz / lista);
        if (!f) continue;
        std::optional<std::uint16_t> vendedor;
        std::string nombre_vendedor;
        for (std::string l; std::getline(f, l);) {
            if (l.empty() || l[0] == '#') continue;
            if (l[0] != '\t') {
                if (empieza(l, "C ")) break;  // the class list follows the vendors
                // Forgotten before the new vendor line is judged, so the device lines under an
                // unwanted or malformed vendor are not credited to the previous one.
                vendedor.reset();
                auto v = l.size() > 5 && l[4] == ' ' ? hexadecimal(l.substr(0, 4)) : std::nullopt;
                if (!v) continue;
                auto ven = static_cast<std::uint16_t>(*v);
                // Pairs sort by vendor first, so the lower bound of {ven, 0} is the first wanted
                // adapter of that vendor if there is one. With {0x10DE, 0x1234} wanted, the line
                // for 10DE finds it, while the line for 10DF finds the end or a higher vendor.
                auto it = buscados.lower_bound({ven, 0});
                if (it == buscados.end() || it->first != ven) continue;
                vendedor = ven;
                nombre_vendedor = recortado(l.substr(4));
            } else if (vendedor && l.size() > 6 && l[1] != '\t' && l[5] == ' ') {
                // One tab marks a device of the current vendor; subsystem lines have two and fail
                // the test above. In "\t1234  Chip [Model]" the id is at positions 1 to 4 and the
                // name is what follows, trimmed.
                auto d = hexadecimal(l.substr(1, 4));
                if (!d || !buscados.count({*vendedor, static_cast<std::uint16_t>(*d)})) continue;
                r[{*vendedor, static_cast<std::uint16_t>(*d)}] = {nombre_vendedor, recortado(l.substr(5))};
            }
        }
        return r;
    }
    return r;
}

// Three vendor ids have a fixed short brand. For the rest the first word of the listed name
// serves: "Acme Graphics Ltd" gives "Acme", a name without blanks is kept whole, and an empty one
// stays empty.
std::string marca_pci(std::uint16_t ven, std::string_view fabricante) {
    if (ven == 0x10DE) return "NVIDIA";
    if (ven == 0x1002) return "AMD";
    if (ven == 0x8086) return "Intel";
    auto blanco = fabricante.find(' ');
    return std::string(fabricante.substr(0, blanco));
}

// The name the adapter's maker gives it: the marketing name pci.ids holds in brackets after the
// chip's code name, its first alternative when it lists several. AMD's integrated parts are
// listed by code name alone; their driver calls them "Radeon Graphics".
std::string nombre_grafica(std::uint16_t ven, std::uint16_t dev, const NombresPci& n) {
    std::string marca = marca_pci(ven, n.fabricante);
    std::string_view d = n.dispositivo;
    // The last brackets are the ones used, as a chip's name may hold others before them. "Xx10
    // [Alfa 5 / Alfa 6]" becomes "Alfa 5 / Alfa 6" here, and the cut at the slash and the trim
    // below leave "Alfa 5".
    auto abre = d.rfind('['), cierra = d.rfind(']');
    if (abre != std::string_view::npos && cierra != std::string_view::npos && cierra > abre) {
        d = d.substr(abre + 1, cierra - abre - 1);
    } else if (ven == 0x1002 && !d.empty()) {
        d = "Radeon Graphics";
    }
    if (auto barra = d.find('/'); barra != std::string_view::npos) d = d.substr(0, barra);
    std::string modelo(nucleo::texto::recortar(d));
    // An adapter the list does not know is named by its device id in hexadecimal, such as "1A2B",
    // so the name is never empty.
    if (modelo.empty()) modelo = fmt::format("{:04X}", dev);
    // rfind with position 0 is a starts-with test. It ignores case and keeps the brand from
    // appearing twice when the model already opens with it.
    if (marca.empty() || nucleo::texto::minusculas_ascii(modelo).rfind(nucleo::texto::minusculas_ascii(marca), 0) == 0)
        return modelo;
    return marca + " " + modelo;
}

// ---- USB ancestry ---------------------------------------------------------------------------

struct Usb {
    std::uint16_t vid = 0, pid = 0;
    std::string id_aparato;   // USB\VID_xxxx&PID_xxxx\serial
    std::string id_interfaz;  // with &MI_nn on a composite device; the device's id otherwise
    bool compuesto = false;
    std::string producto;     // the device's bus-reported description
    std::string descripcion;  // the interface's own, else the device's
};

// The USB device above a sysfs device, found by walking up its real path.
std::optional<Usb> usb_de(const fs::path& raiz, const fs::path& dispositivo) {
    const fs::path tope = ruta_real(raiz / "sys");
    fs::path interfaz;
    // Climbs from the device towards the sys folder and returns at the nearest ancestor carrying
    // both USB ids, so a hub further up is never taken for the device. The comparison with
    // parent_path ends the climb at a root, where the parent is the path itself.
    for (fs::path p = ruta_real(dispositivo); p.has_relative_path() && p != tope && p != p.parent_path(); p = p.parent_path()) {
        // A Bluetooth device hangs under its adapter, which may itself be on USB: it is not that
        // adapter.
        if (p.filename() == "bluetooth") return std::nullopt;
        // An interface folder lies below its device's folder, so it is met first and kept until
        // the device is reached. The first one found is the one the node belongs to.
        if (interfaz.empty() && existe(p / "bInterfaceNumber")) {
            interfaz = p;
            continue;
        }
        auto vid = hexadecimal(atributo(p / "idVendor"));
        auto pid = hexadecimal(atributo(p / "idProduct"));
        if (!vid || !pid) continue;
        Usb u;
        u.vid = static_cast<std::uint16_t>(*vid);
        u.pid = static_cast<std::uint16_t>(*pid);
        std::string serie = atributo(p / "serial");
        // A serial number with anything but ASCII letters and digits, a backslash for instance,
        // would upset the id's own separators. The name of the sysfs folder, such as "1-2.3",
        // takes its place; that one depends on the port the device is plugged into.
        bool serie_util = !serie.empty() && std::all_of(serie.begin(), serie.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
        std::string base = fmt::format("USB\\VID_{:04X}&PID_{:04X}", u.vid, u.pid);
        u.id_aparato = base + "\\" + (serie_util ? serie : p.filename().string());
        u.producto = atributo(p / "product");
        // A missing count is read as one interface, which makes the device a simple one.
        u.compuesto = decimal(atributo(p / "bNumInterfaces")).value_or(1) > 1;
        u.descripcion = u.producto;
        u.id_interfaz = u.id_aparato;
        // Only a composite device gets an interface id of its own. With ids 054C and 0CE6,
        // interface 03 and the folder "1-2:1.3", it is USB\VID_054C&PID_0CE6&MI_03\1-2:1.3. The
        // interface's text replaces the product name only when it has one.
        if (!interfaz.empty() && u.compuesto) {
            auto n = hexadecimal(atributo(interfaz / "bInterfaceNumber")).value_or(0);
            u.id_interfaz = fmt::format("{}&MI_{:02X}\\{}", base, n & 0xFF, interfaz.filename().string());
            if (std::string propia = atributo(interfaz / "interface"); !propia.empty()) u.descripcion = propia;
        }
        return u;
    }
    return std::nullopt;
}

// The HID bus and ids of a device under a HID node ("0005:054C:0CE6.0003").
struct Hid {
    std::uint16_t bus = 0, vid = 0, pid = 0;
    std::string nodo;
};
// Climbs as usb_de does, but recognises the HID node by the shape of its folder's name and reads
// no attribute. It also works for Bluetooth devices, which usb_de turns away.
std::optional<Hid> hid_de(const fs::path& raiz, const fs::path& dispositivo) {
    const fs::path tope = ruta_real(raiz / "sys");
    for (fs::path p = ruta_real(dispositivo); p.has_relative_path() && p != tope && p != p.parent_path(); p = p.parent_path()) {
        std::string n = p.filename().string();
        // Four digits, colon, four digits, colon, four digits, dot and at least four more
        // characters make 19, with the separators at positions 4, 9 and 14. The three groups
        // before the dot must also read as hexadecimal, or the climb goes on.
        if (n.size() < 19 || n[4] != ':' || n[9] != ':' || n[14] != '.') continue;
        auto b = hexadecimal(n.substr(0, 4)), v = hexadecimal(n.substr(5, 4)), d = hexadecimal(n.substr(10, 4));
        if (!b || !v || !d) continue;
        // The whole folder name is kept because it is the key by which an input entry and a hidraw
        // entry of the same device are matched in dispositivos.
        return Hid{static_cast<std::uint16_t>(*b), static_cast<std::uint16_t>(*v), static_cast<std::uint16_t>(*d), n};
    }
    return std::nullopt;
}

// The last part is the HID node's name, where id_servicio_bt puts the device's address: this id is
// made from sysfs alone. The doubled braces print as single ones.
std::string id_bluetooth(const Hid& h) {
    return fmt::format("BTHENUM\\{{00001124-0000-1000-8000-00805F9B34FB}}_VID&0002{:04X}_PID&{:04X}\\{}", h.vid, h.pid,
                       h.nodo);
}

// ---- sound devices --------------------------------------------------------------------------

// The sound cards with a USB device behind them, in the form the headset rules read.
std::vector<Json> tarjetas_sonido_usb(const fs::path& raiz) {
    std::vector<Json> r;
    for (const auto& s : entradas(raiz / "sys/class/sound")) {
        const std::string n = s.filename().string();
        // The folder also lists controls and streams of each card; only the cards themselves may
        // give a row, so a set appears once.
        if (!empieza(n, "card") || n.find('-') != std::string::npos) continue;
        auto usb = usb_de(raiz, s);
        if (!usb) continue;  // built-in sound chips: the rules only name USB and Bluetooth sets
        // The keys are the same five that fila_sonido_bluetooth writes, so rows of both kinds can
        // share one list. The id is the interface's and the parent is the whole device.
        r.push_back(Json{{"id", usb->id_interfaz},
                         {"nombre", usb->descripcion},
                         {"bus", usb->producto},
                         {"padre", usb->id_aparato},
                         {"nombre_padre", usb->producto}});
    }
    return r;
}

// The address as the device ids carry it: upper case, without colons.
std::string direccion_bt(const DispositivoBluetooth& d) {
    std::string direccion;
    for (char c : d.direccion)
        if (c != ':') direccion += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return direccion;
}

// Callers pass the first group of the uuid with its dash, so the whole group has to match. The
// comparison minds case: the lower-case prefixes used here find lower-case uuids only.
bool ofrece_bt(const DispositivoBluetooth& d, std::string_view corto) {
    return std::any_of(d.uuids.begin(), d.uuids.end(), [&](const std::string& u) { return empieza(u, corto); });
}

// Human interface over classic Bluetooth or over Low Energy.
bool es_entrada_bt(const DispositivoBluetooth& d) { return ofrece_bt(d, "00001124-") || ofrece_bt(d, "00001812-"); }

// With no id source the vendor and product numbers are not used and a fixed text stands in their
// place. A source of 2 with vendor 054C and product 0CE6 gives "VID&0002054C_PID&0CE6".
std::string id_servicio_bt(const DispositivoBluetooth& d, std::string_view uuid) {
    std::string fabricante = d.fuente ? fmt::format("VID&{:04X}{:04X}_PID&{:04X}", d.fuente, d.vid, d.pid)
                                      : std::string("LOCALMFG&0000");
    return fmt::format("BTHENUM\\{{{}-0000-1000-8000-00805F9B34FB}}_{}\\{}", uuid, fabricante, direccion_bt(d));
}

// Gives the sound rows alone, without the cost of a full inventory pass. Nothing is cached: each
// call reads the folder again, so a set plugged in since the last call shows up.
class AparatosSonidoLinux final : public AparatosSonido {
public:
    explicit AparatosSonidoLinux(fs::path raiz) : raiz_(std::move(raiz)) {}
    std::vector<Json> tarjetas_usb() override { return tarjetas_sonido_usb(raiz_); }

private:
    fs::path raiz_;
};

// ---- the pass -------------------------------------------------------------------------------

class InventarioLinux final : public Inventario {
public:
    // Files are read beneath this root, but the screens from the display server, the locale and
    // the paired Bluetooth devices come from process-wide services that know nothing of it.
    explicit InventarioLinux(fs::path raiz) : raiz_(std::move(raiz)) {}

    Json consulta_sistema() override {
        Json c = Json::object();
        c["cpu"] = procesador();
        Json bars = Json::array();
        // Fills bars as well as returning the adapters, so it has to run before bars is moved into
        // the result further down.
        c["gpus"] = graficas(bars);
        c["ram"] = memoria();
        c["discos"] = discos();
        c["bateria"] = baterias();
        const std::string dmi = "sys/class/dmi/id/";
        auto chasis = decimal(atributo(raiz_ / dmi / "chassis_type"));
        // An unreadable chassis type is null here, while tipo below is worked out from 0 and comes
        // out as 0, the undecided kind.
        c["chasis"] = chasis ? Json::array({*chasis}) : Json(nullptr);
        c["ram_kb"] = memoria_instalada_kb();
        // value_or evaluates its argument first, so both files are read each time. The one in etc
        // wins whenever it can be opened, even when it is empty.
        auto os = leer_os_release(leer_crudo(raiz_ / "etc/os-release").value_or(leer_crudo(raiz_ / "usr/lib/os-release").value_or("")));
        c["so"] = recortado(os["PRETTY_NAME"]);
        c["build"] = atributo(raiz_ / "proc/sys/kernel/osrelease");
        // Keys that are not in the file come out of the map as empty strings. The outer trim then
        // removes the blank left over when either the name or the version is missing.
        c["sistema"] = recortado(recortado(os["NAME"]) + " " + recortado(os["VERSION_ID"]));
        c["fabricante"] = atributo(raiz_ / dmi / "sys_vendor");
        c["modelo"] = atributo(raiz_ / dmi / "product_name");
        c["tipo"] = tipo_de_sistema(chasis.value_or(0));
        c["placa"] = Json{{"marca", atributo(raiz_ / dmi / "board_vendor")}, {"modelo", atributo(raiz_ / dmi / "board_name")}};
        c["bios"] = Json{{"version", atributo(raiz_ / dmi / "bios_version")}, {"fecha", atributo(raiz_ / dmi / "bios_date")}};
        Json monitores = Json::array(), tamanos = Json::array();
        // Also fills monitores and tamanos, so it must come before they are moved. The connectors
        // it returns are needed by lineas_pantalla for the codes the display server does not give.
        auto conectados = pantallas_conectadas(monitores, tamanos);
        c["pantallas"] = lineas_pantalla(conectados);
        c["bars"] = std::move(bars);
        c["monitores"] = std::move(monitores);
        c["tamanos"] = std::move(tamanos);
        c["pais"] = pais();
        c["paginacion"] = numero_o_nulo(leer_swaps(leer_crudo(raiz_ / "proc/swaps").value_or("")));
        // Swap on Linux is set up by hand; there is no automatic page file.
        c["paginacion_auto"] = false;
        c["red"] = medio_red();
        Json perifericos = Json::array(), mandos = Json::array(), cascos = Json::array();
        // One walk fills the three lists, since a single input device may belong to more than one
        // of them.
        dispositivos(perifericos, mandos, cascos);
        c["perifericos"] = std::move(perifericos);
        c["mandos"] = std::move(mandos);
        c["cascos"] = std::move(cascos);
        return c;
    }

private:
    Json procesador() {
        auto info = leer_cpuinfo(leer_crudo(raiz_ / "proc/cpuinfo").value_or(""));
        auto equipo = equipo_linux(raiz_);
        return Json{{"nombre", info.nombre},
                    {"marca", info.marca},
                    {"nucleos", equipo->nucleos_del_equipo()},
                    {"hilos", equipo->hilos_logicos()}};
    }

    Json graficas(Json& bars) {
        struct Adaptador {
            fs::path ruta;
            std::uint16_t ven, dev;
        };
        std::vector<Adaptador> adaptadores;
        // The ids of the whole pass are gathered first so that the large name list is read once,
        // however many adapters there are.
        std::set<IdPci> ids;
        for (const auto& d : entradas(raiz_ / "sys/bus/pci/devices")) {
            auto clase = hexadecimal(atributo(d / "class"));
            // The class is a 24-bit number whose top byte is the base class: 0x030200 shifted
            // right by 16 is 0x03.
            if (!clase || (*clase >> 16) != 0x03) continue;  // display controllers
            auto ven = hexadecimal(atributo(d / "vendor")), dev = hexadecimal(atributo(d / "device"));
            if (!ven || !dev) continue;
            adaptadores.push_back({d, static_cast<std::uint16_t>(*ven), static_cast<std::uint16_t>(*dev)});
            ids.insert({adaptadores.back().ven, adaptadores.back().dev});
        }
        auto nombres = nombres_pci(raiz_, ids);
        Json r = Json::array();
        // v is the vendor and p the device id, in the order of the struct's fields.
        for (const auto& [d, v, p] : adaptadores) {
            auto sven = hexadecimal(atributo(d / "subsystem_vendor")).value_or(0);
            auto sdev = hexadecimal(atributo(d / "subsystem_device")).value_or(0);
            auto rev = hexadecimal(atributo(d / "revision")).value_or(0);
            // Indexing the map adds an empty entry for an adapter the list did not name, and
            // nombre_grafica then falls back to the hexadecimal id.
            std::string nombre = nombre_grafica(v, p, nombres[{v, p}]);
            // A driver that does not publish this file leaves 0, which means the amount is not
            // known rather than that there is none. The cap keeps a huge reading from turning
            // negative in the signed type.
            std::int64_t vram = static_cast<std::int64_t>(
                std::min<std::uint64_t>(decimal(atributo(d / "mem_info_vram_total")).value_or(0), INT64_MAX));
            r.push_back(Json{{"nombre", nombre},
                             {"vram", vram},
                             {"pnp", fmt::format("PCI\\VEN_{:04X}&DEV_{:04X}&SUBSYS_{:04X}{:04X}&REV_{:02X}", v, p,
                                                 sdev & 0xFFFF, sven & 0xFFFF, rev & 0xFF)},
                             // Without a bound driver the adapter only has the firmware's frame buffer.
                             {"basico", !existe(d / "driver")}});
            // Added in the same turn and with the same name as the adapter's row, so both arrays
            // keep the same order and length.
            bars.push_back(Json{{"nombre", nombre}, {"mb", ventana_mayor_mb(d / "resource")}});
        }
        return r;
    }

    // The largest memory window of a PCI device in MiB; -1 when its resources cannot be read.
    static std::int64_t ventana_mayor_mb(const fs::path& recursos) {
        auto t = leer_crudo(recursos);
        if (!t) return -1;
        std::uint64_t mayor = 0;
        // Each line holds start, end and flags. From 0xe0000000 to 0xefffffff there are 0x10000000
        // bytes, as the end is inclusive, and shifting by 20 gives 256 MiB. Unused slots are all
        // zeros and are dropped by the start and end comparison. A file with no memory window
        // gives 0, not -1.
        for (auto l : lineas(*t)) {
            auto a = l.find(' ');
            if (a == std::string_view::npos) continue;
            auto b = l.find(' ', a + 1);
            auto inicio = hexadecimal(l.substr(0, a));
            auto fin = hexadecimal(l.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
            // A line without a third field gets flags of 0, which lack the memory bit, so it is
            // passed over.
            auto banderas = b == std::string_view::npos ? std::optional<std::uint64_t>(0) : hexadecimal(l.substr(b + 1));
            constexpr std::uint64_t kMemoria = 0x200;  // IORESOURCE_MEM
            if (!inicio || !fin || !banderas || !(*banderas & kMemoria) || *inicio >= *fin) continue;
            mayor = std::max(mayor, (*fin - *inicio + 1) >> 20);
        }
        return static_cast<std::int64_t>(std::min<std::uint64_t>(mayor, INT64_MAX));
    }

    Json memoria() {
        std::vector<ModuloMemoria> modulos;
        // The udev database comes first because ordinary users can read it, while the raw firmware
        // table is normally open to root alone. The table is read only when udev named no module.
        if (auto udev = leer_crudo(raiz_ / "run/udev/data/+dmi:id")) modulos = modulos_udev(propiedades_udev(*udev));
        if (modulos.empty())
            if (auto tabla = leer_crudo(raiz_ / "sys/firmware/dmi/tables/DMI")) modulos = modulos_smbios(*tabla);
        Json r = Json::array();
        // Memory is counted in binary units and rounded: 17179869184 bytes divided by 2^30 give
        // 16. The disks further down use powers of ten.
        for (const auto& m : modulos)
            r.push_back(Json{{"gb", static_cast<std::uint64_t>(redondear(static_cast<double>(m.bytes) / (1ull << 30)))},
                             {"mts", m.mts},
                             {"max", m.max},
                             {"tipo", m.tipo},
                             {"marca", m.marca},
                             {"modelo", m.modelo}});
        return r;
    }

    // MemTotal is what the kernel has to manage, somewhat less than the modules add up to. 0
    // stands for a missing file, a missing line or a unit other than kB.
    std::uint64_t memoria_instalada_kb() {
        auto t = leer_crudo(raiz_ / "proc/meminfo");
        if (!t) return 0;
        for (auto l : lineas(*t)) {
            if (!empieza(l, "MemTotal:")) continue;
            l.remove_prefix(9);
            l = nucleo::texto::recortar(l);
            if (l.size() > 3 && l.substr(l.size() - 3) == " kB") return decimal(l.substr(0, l.size() - 3)).value_or(0);
            return 0;
        }
        return 0;
    }

    Json discos() {
        Json r = Json::array();
        for (const auto& b : entradas(raiz_ / "sys/block")) {
            const std::string n = b.filename().string();
            // Loop files, compressed swap, mapped volumes, RAM disks, optical drives and memory cards
            // are not drives the player installs games on.
            if (empieza(n, "loop") || empieza(n, "zram") || empieza(n, "dm-") || empieza(n, "ram") || empieza(n, "sr") ||
                empieza(n, "md") || empieza(n, "nbd") || empieza(n, "fd") || empieza(n, "mmcblk"))
                continue;
            // The resolved path names the controllers the drive hangs from, which the short name
            // under sys/block does not show. Both the filter below and the choice of bus search
            // it.
            const std::string ruta = ruta_real(b).string();
            if (ruta.find("/usb") != std::string::npos || ruta.find("/mmc") != std::string::npos) continue;
            if (atributo(b / "removable") == "1") continue;
            // sysfs counts size in 512-byte units whatever the drive's own sector is. An
            // unreadable size becomes 0 and falls under the 16 GB floor on the next line.
            double bytes = static_cast<double>(decimal(atributo(b / "size")).value_or(0)) * 512;
            if (bytes < 1.6e10) continue;
            std::string rotacional = atributo(b / "queue/rotational");
            // Bus codes as the storage service numbers them: 11 SATA, 17 NVMe, 10 SAS, 1 SCSI.
            std::string bus = empieza(n, "nvme")                       ? "NVMe"
                              : ruta.find("/ata") != std::string::npos ? "SATA"
                              : ruta.find("/end_device") != std::string::npos ? "10"
                                                                       : "1";
            std::string modelo;
            // udev files its record of a block device under its numbers: "259:0" is read from the
            // file "b259:0". The drive's own model attribute is used only when that gives no name.
            if (std::string nodo = atributo(b / "dev"); !nodo.empty())
                if (auto udev = leer_crudo(raiz_ / "run/udev/data" / ("b" + nodo))) modelo = recortado(propiedades_udev(*udev)["ID_MODEL"]);
            if (modelo.empty()) modelo = atributo(b / "device/model");
            // An absent rotational flag is neither "1" nor "0", so the kind is left unspecified
            // instead of being guessed. Sizes are in decimal gigabytes: 1000204886016 bytes give
            // 1000.
            r.push_back(Json{{"medio", rotacional == "1" ? "HDD" : rotacional == "0" ? "SSD" : "Unspecified"},
                             {"bus", bus},
                             {"gb", static_cast<std::uint64_t>(redondear(bytes / 1e9))},
                             {"modelo", modelo}});
        }
        return r;
    }

    std::uint64_t baterias() {
        std::uint64_t n = 0;
        for (const auto& p : entradas(raiz_ / "sys/class/power_supply"))
            // A mouse's or a pad's own battery says scope "Device"; the machine's has none.
            if (atributo(p / "type") == "Battery" && atributo(p / "scope") != "Device") ++n;
        return n;
    }

    // Returns 2 for the portable types, 1 for the desktop ones and 0 for the rest, among them the
    // 0 passed when the type could not be read.
    static std::uint64_t tipo_de_sistema(std::uint64_t chasis) {
        static const std::set<std::uint64_t> portatiles = {8, 9, 10, 11, 14, 30, 31, 32};
        static const std::set<std::uint64_t> sobremesa = {3, 4, 5, 6, 7, 13, 15, 16, 17, 23, 24, 35, 36};
        return portatiles.count(chasis) ? 2 : sobremesa.count(chasis) ? 1 : 0;
    }

    struct Conector {
        std::string nombre;  // "DP-1"
        // Stays empty when the screen gave no readable EDID.
        std::string codigo;
        std::string modo;    // first listed mode, when no display server answers
    };

    std::vector<Conector> pantallas_conectadas(Json& monitores, Json& tamanos) {
        std::vector<Conector> r;
        for (const auto& s : entradas(raiz_ / "sys/class/drm")) {
            const std::string n = s.filename().string();
            // Connectors are named after their card: "card0-DP-1" splits at the first dash and
            // leaves "DP-1". The card's own entry has no dash and is skipped.
            auto guion = n.find('-');
            if (!empieza(n, "card") || guion == std::string::npos) continue;
            if (atributo(s / "status") != "connected") continue;
            auto crudo = leer_crudo(s / "edid");
            // A screen whose EDID is missing or malformed still counts as connected and is
            // returned, but gets no row in monitores or tamanos.
            auto edid = crudo ? leer_edid(*crudo) : std::nullopt;
            Conector k{n.substr(guion + 1), edid ? edid->codigo : std::string(), {}};
            // The front line is a view into modos, not into the temporary vector, so it is still
            // valid when it is copied.
            if (auto modos = leer_crudo(s / "modes")) k.modo = recortado(lineas(*modos).empty() ? "" : lineas(*modos).front());
            if (edid) {
                // The same id goes into both arrays and is what joins a monitor to its size. It
                // uses the full name with the card, so equal connectors on two cards stay apart.
                std::string id = fmt::format("DISPLAY\\{}\\{}", edid->codigo, n);
                monitores.push_back(Json{{"id", id}, {"fab", edid->fabricante}, {"modelo", edid->nombre}});
                tamanos.push_back(Json{{"id", id}, {"ancho", edid->ancho_cm}, {"alto", edid->alto_cm}});
            }
            r.push_back(std::move(k));
        }
        return r;
    }

    static std::string lineas_pantalla(const std::vector<Conector>& conectados) {
        // One entry per screen, joined by commas, with a star on the primary:
        // "*2560x1440@144|MONITOR\ABC1234\DP-1". Entries made from the connectors carry a rate of
        // 0, as the mode's name does not tell it, and the first of them gets the star.
        std::vector<std::string> r;
        auto lista = monitores()->lista();
        for (const auto& m : lista) {
            std::string codigo = m.codigo;
            // The display server's own code is preferred; otherwise the connector of the same name
            // supplies the one read from its EDID.
            if (codigo.empty())
                for (const auto& k : conectados)
                    if (k.nombre == m.dispositivo) codigo = k.codigo;
            r.push_back(fmt::format("{}{}x{}@{}|MONITOR\\{}\\{}", m.primario ? "*" : "", m.area.ancho, m.area.alto, m.hz,
                                    codigo, m.dispositivo));
        }
        // No display server to ask (a console session): the connected outputs' preferred modes.
        if (lista.empty())
            for (std::size_t i = 0; i < conectados.size(); ++i)
                if (!conectados[i].modo.empty())
                    r.push_back(fmt::format("{}{}@0|MONITOR\\{}\\{}", r.empty() ? "*" : "", conectados[i].modo,
                                            conectados[i].codigo, conectados[i].nombre));
        std::string t;
        for (const auto& l : r) t += (t.empty() ? "" : ",") + l;
        return t;
    }

    // The first variable that is not empty decides, even if it names no country: with LC_ALL set
    // to "C" the result is empty and LANG is not consulted.
    static std::string pais() {
        auto e = entorno();
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (auto valor = e->variable(v); valor && !valor->empty()) return pais_de_locale(*valor);
        return {};
    }

    // Describes the interface of the default IPv4 route. Null means that there is no such route or
    // that the interface is not in sysfs.
    Json medio_red() {
        auto rutas = leer_crudo(raiz_ / "proc/net/route");
        if (!rutas) return nullptr;
        std::string interfaz;
        std::uint64_t mejor = UINT64_MAX;
        for (auto l : lineas(*rutas)) {
            const auto campos = campos_de(l);
            // A default route has both destination and mask at zero, the second and eighth
            // columns. The heading line is dropped by the same test, because its second column is
            // a word.
            if (campos.size() < 8 || campos[1] != "00000000" || campos[7] != "00000000") continue;
            auto banderas = hexadecimal(campos[3]);
            auto metrica = decimal(campos[6]);
            // The lowest metric wins and the first line wins a tie: with eth0 at 100 and wlan0 at
            // 600, eth0 is taken. Routes without the up flag do not compete.
            if (!banderas || !(*banderas & 1) || !metrica || *metrica >= mejor) continue;  // RTF_UP
            mejor = *metrica;
            interfaz = std::string(campos[0]);
        }
        // The name becomes one component of a path, so a name that would lead to another folder is
        // refused. An empty name means no line qualified.
        if (interfaz.empty() || interfaz.find('/') != std::string::npos || interfaz == "." || interfaz == "..") return nullptr;
        const fs::path red = raiz_ / "sys/class/net" / interfaz;
        if (!existe(red)) return nullptr;
        // Wireless is tested first because such interfaces also report type 1, the Ethernet one,
        // and would otherwise pass for wired.
        std::string medio = existe(red / "wireless") || existe(red / "phy80211") ? "Native 802.11"
                            : atributo(red / "type") == "1"                        ? "802.3"
                                                                                   : "Unspecified";
        // A wireless link's rate is not in sysfs, and a wired one reports -1 while it negotiates.
        auto velocidad = decimal(atributo(red / "speed"));
        return Json{{"medio", medio}, {"enlace", velocidad && *velocidad > 0 ? Json(*velocidad) : Json(nullptr)}};
    }

    void dispositivos(Json& perifericos, Json& mandos, Json& cascos) {
        // What sysfs already showed, so the hidraw nodes and BlueZ add only what it did not.
        std::set<std::string> nodos_mando;
        // Kept in lower case, the form dispositivos_bluetooth compares in.
        std::set<std::string> direcciones_bt;
        for (const auto& e : entradas(raiz_ / "sys/class/input")) {
            const std::string n = e.filename().string();
            if (!empieza(n, "input")) continue;
            // udev keys its record by subsystem and name, as in "+input:input5". Without a record
            // the flags are all unset and the entry is skipped.
            auto udev = propiedades_udev(leer_crudo(raiz_ / "run/udev/data" / ("+input:" + n)).value_or(""));
            const bool teclado = udev["ID_INPUT_KEYBOARD"] == "1", raton = udev["ID_INPUT_MOUSE"] == "1";
            const bool mando = udev["ID_INPUT_JOYSTICK"] == "1";
            if (!teclado && !raton && !mando) continue;
            const std::string nombre = atributo(e / "name");
            auto usb = usb_de(raiz_, e);
            auto hid = hid_de(raiz_, e);
            std::string padre, descripcion_padre, aparato;
            if (usb) {
                // The parent is the interface rather than the device, so a keyboard and a mouse on
                // one composite receiver have different parents.
                padre = usb->id_interfaz;
                descripcion_padre = usb->descripcion;
                // The product's name is added only where the id points at one interface of
                // several; otherwise descripcion_padre already comes from the device.
                if (padre.find("&MI_") != std::string::npos) aparato = usb->producto;
            } else if (hid && hid->bus == 0x0005) {
                padre = id_bluetooth(*hid);
                descripcion_padre = nombre;
                // A Bluetooth input device's unique id is the remote device's address.
                direcciones_bt.insert(nucleo::texto::minusculas_ascii(atributo(e / "uniq")));
            }
            // One entry can be both keyboard and mouse and then gives two rows.
            for (auto [es, clase] : {std::pair{teclado, "Keyboard"}, std::pair{raton, "Mouse"}})
                // Keyboards and pointers built into the machine (the firmware's PS/2 port, a laptop's
                // pad) have no bus of their own to name them by.
                if (es && !padre.empty())
                    perifericos.push_back(
                        Json{{"clase", clase}, {"padre", padre}, {"nombre", descripcion_padre}, {"aparato", aparato}});
            if (mando) {
                // Remembered by HID node so that the hidraw walk below does not list the same pad
                // again.
                if (hid) nodos_mando.insert(hid->nodo);
                // Unlike keyboards and mice, a pad is listed even when no parent was found for it.
                mandos.push_back(mando_de(usb, hid, n, nombre, padre, descripcion_padre));
            }
        }
        // A pad the input layer did not take for one (no joystick node, or udev did not classify
        // it) still says what it is in its report descriptor.
        for (const auto& h : entradas(raiz_ / "sys/class/hidraw")) {
            const std::string n = h.filename().string();
            if (!empieza(n, "hidraw")) continue;
            auto hid = hid_de(raiz_, h / "device");
            if (!hid || nodos_mando.count(hid->nodo)) continue;
            auto usos = usos_hid(leer_crudo(h / "device/report_descriptor").value_or(""));
            // Page 0x01 is the generic desktop page of the HID standard, where 0x04 is a joystick
            // and 0x05 a game pad. Other devices with a hidraw node are left out here.
            if (std::none_of(usos.begin(), usos.end(), [](const UsoHid& u) { return u.pagina == 0x01 && (u.uso == 0x04 || u.uso == 0x05); }))
                continue;
            nodos_mando.insert(hid->nodo);
            std::string nombre;
            // Held in a named string because the lines are views into it.
            const std::string uevent = leer_crudo(h / "device/uevent").value_or("");
            for (auto l : lineas(uevent))
                if (empieza(l, "HID_NAME=")) nombre = recortado(l.substr(9));
            auto usb = usb_de(raiz_, h);
            std::string padre = usb ? usb->id_interfaz : hid->bus == 0x0005 ? id_bluetooth(*hid) : std::string();
            mandos.push_back(mando_de(usb, hid, n, nombre, padre, usb ? usb->descripcion : nombre));
        }
        for (auto& fila : tarjetas_sonido_usb(raiz_)) cascos.push_back(std::move(fila));
        // Comes last because it needs the addresses gathered by the whole input loop.
        dispositivos_bluetooth(direcciones_bt, perifericos, mandos, cascos);
    }

    static Json mando_de(const std::optional<Usb>& usb, const std::optional<Hid>& hid, const std::string& nodo,
                         const std::string& nombre, const std::string& padre, const std::string& descripcion_padre) {
        // USB numbers are preferred, then the HID node's, then the bare node name. With ids 054C
        // and 0CE6 and the node "input12" a USB pad becomes HID\VID_054C&PID_0CE6\input12. A
        // Bluetooth pad ignores nodo and is named by its HID node.
        std::string id = usb   ? fmt::format("HID\\VID_{:04X}&PID_{:04X}\\{}", usb->vid, usb->pid, nodo)
                         : hid ? (hid->bus == 0x0005 ? id_bluetooth(*hid)
                                                     : fmt::format("HID\\VID_{:04X}&PID_{:04X}\\{}", hid->vid, hid->pid, nodo))
                               : fmt::format("HID\\{}", nodo);
        return Json{{"id", id},
                    {"padre", usb ? usb->id_aparato : padre},
                    {"nombre", nombre},
                    {"bus", usb ? usb->producto : descripcion_padre},
                    {"nombre_padre", usb ? usb->producto : descripcion_padre}};
    }

    // Paired devices as the Bluetooth service knows them, also those switched off now: audio sets
    // (which no sound card stands for while they are away), and input devices sysfs did not show.
    static void dispositivos_bluetooth(const std::set<std::string>& vistos, Json& perifericos, Json& mandos, Json& cascos) {
        for (const auto& d : bluetooth()->dispositivos()) {
            if (!d.emparejado || d.direccion.empty()) continue;
            const std::string direccion = direccion_bt(d);
            const std::string padre = "BTHENUM\\DEV_" + direccion;
            if (es_entrada_bt(d)) {
                // sysfs already gave a row for this one, with more detail than the service has.
                if (vistos.count(nucleo::texto::minusculas_ascii(d.direccion))) continue;
                // Low Energy input devices get the classic input service's id as well, so readers
                // of the list have a single form to recognise.
                const std::string id = id_servicio_bt(d, "00001124");
                if (d.icono == "input-gaming") {
                    mandos.push_back(
                        Json{{"id", id}, {"padre", padre}, {"nombre", d.nombre}, {"bus", d.anunciado}, {"nombre_padre", d.anunciado}});
                } else if (d.icono == "input-keyboard" || d.icono == "input-mouse" || d.icono == "input-tablet") {
                    perifericos.push_back(Json{{"clase", d.icono == "input-keyboard" ? "Keyboard" : "Mouse"},
                                               {"padre", id},
                                               {"nombre", d.nombre},
                                               {"aparato", ""}});
                }
                // An input device stops here whatever its icon: one with an unlisted icon gives no
                // row and is not offered as a sound set either.
                continue;
            }
            if (auto fila = fila_sonido_bluetooth(d)) cascos.push_back(std::move(*fila));
        }
    }

    fs::path raiz_;
};

// constinit has the compiler reject a holder that needs run-time construction, so it already
// exists when other static objects are being initialised. The function given here makes the
// default Linux implementation.
constinit Instancia<Inventario> instancia_inventario([] { return inventario_linux(); });
constinit Instancia<AparatosSonido> instancia_aparatos_sonido([] { return aparatos_sonido_linux(); });

// Reads two bytes, low one first: 0x00 0x40 gives 0x4000. The cast to unsigned char stops bytes
// from 0x80 up from spreading their sign. There is no bounds check, so the caller must know that i
// + 1 lies inside t.
std::uint32_t u16_en(std::string_view t, std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(t[i])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[i + 1])) << 8;
}
std::uint32_t u32_en(std::string_view t, std::size_t i) { return u16_en(t, i) | u16_en(t, i + 2) << 16; }

// Turns udev's type names into the numbers the firmware table uses, so both memory readers fill
// tipo alike. The match is exact and an unlisted name gives 0.
std::uint32_t codigo_tipo_memoria(std::string_view t) {
    static const std::map<std::string_view, std::uint32_t> codigos = {
        {"DDR", 18},    {"DDR2", 19},   {"DDR3", 24},   {"DDR4", 26},   {"LPDDR", 27},
        {"LPDDR2", 28}, {"LPDDR3", 29}, {"LPDDR4", 30}, {"DDR5", 34},   {"LPDDR5", 35}};
    auto it = codigos.find(t);
    return it == codigos.end() ? 0 : it->second;
}

// 0 stands for absent, unreadable or too large for 32 bits; a cut-off number is never returned.
std::uint32_t u32_de(std::string_view t) {
    auto v = decimal(t);
    return v && *v <= UINT32_MAX ? static_cast<std::uint32_t>(*v) : 0;
}

}  // namespace

// Makes a new object on each call and leaves the shared one alone; inventario() hands out the
// shared one.
std::shared_ptr<Inventario> inventario_linux(fs::path raiz) { return std::make_shared<InventarioLinux>(std::move(raiz)); }

std::shared_ptr<Inventario> inventario() { return instancia_inventario.obtener(); }

void fijar_inventario(std::shared_ptr<Inventario> i) { instancia_inventario.fijar(std::move(i)); }

std::shared_ptr<AparatosSonido> aparatos_sonido_linux(fs::path raiz) { return std::make_shared<AparatosSonidoLinux>(std::move(raiz)); }

std::shared_ptr<AparatosSonido> aparatos_sonido() { return instancia_aparatos_sonido.obtener(); }

void fijar_aparatos_sonido(std::shared_ptr<AparatosSonido> a) { instancia_aparatos_sonido.fijar(std::move(a)); }

std::optional<Json> fila_sonido_bluetooth(const DispositivoBluetooth& d) {
    // Without an address no id can be formed. Input devices are turned away even if they also
    // offer audio, as dispositivos_bluetooth lists them elsewhere.
    if (d.direccion.empty() || es_entrada_bt(d)) return std::nullopt;
    // Music goes to an audio sink; a set that only carries calls is a hands-free one.
    std::string id = ofrece_bt(d, "0000110b-")   ? id_servicio_bt(d, "0000110B")
                     : ofrece_bt(d, "0000111e-") ? "BTHHFENUM\\BTHHFPAUDIO\\" + direccion_bt(d)
                                                 : std::string();
    if (id.empty()) return std::nullopt;
    return Json{{"id", id},
                {"nombre", d.nombre},
                {"bus", d.anunciado},
                {"padre", "BTHENUM\\DEV_" + direccion_bt(d)},
                {"nombre_padre", d.anunciado}};
}

// Keeps the lines marked "E:", which hold the properties: "E:ID_MODEL=Disk_1" gives ID_MODEL with
// the value Disk_1. The first equals sign splits, so later ones stay in the value, and a repeated
// key keeps its last value.
std::map<std::string, std::string> propiedades_udev(std::string_view entrada) {
    std::map<std::string, std::string> r;
    for (auto l : lineas(entrada)) {
        if (!empieza(l, "E:")) continue;
        l.remove_prefix(2);
        auto igual = l.find('=');
        if (igual == std::string_view::npos || igual == 0) continue;
        r[std::string(l.substr(0, igual))] = nucleo::utf8::con_sustitucion(l.substr(igual + 1));
    }
    return r;
}

std::vector<ModuloMemoria> modulos_udev(const std::map<std::string, std::string>& p) {
    // Slot numbers are collected before any value is read. The map sorts its keys as text, with 10
    // before 2, while this set puts the modules in numeric order.
    std::set<std::uint32_t> indices;
    const std::string prefijo = "MEMORY_DEVICE_";
    for (auto it = p.lower_bound(prefijo); it != p.end() && empieza(it->first, prefijo); ++it) {
        std::string_view resto = std::string_view(it->first).substr(prefijo.size());
        auto guion = resto.find('_');
        // "MEMORY_DEVICE_0_SIZE" leaves "0_SIZE", whose part before the underscore is slot 0. Keys
        // without a number there, or with nothing after it, name no slot.
        if (auto n = nucleo::texto::leer_u32(resto.substr(0, guion)); n && guion != std::string_view::npos) indices.insert(*n);
    }
    std::vector<ModuloMemoria> r;
    for (auto n : indices) {
        auto valor = [&](std::string_view campo) {
            auto it = p.find(fmt::format("MEMORY_DEVICE_{}_{}", n, campo));
            return it == p.end() ? std::string() : recortado(it->second);
        };
        auto bytes = decimal(valor("SIZE"));
        // An empty slot says so with PRESENT at 0 or has no size. When PRESENT is missing, the
        // size alone decides.
        if (valor("PRESENT") == "0" || !bytes || *bytes == 0) continue;
        // The values are positional, so their order must follow the struct's fields: the
        // configured speed goes before the rated one.
        r.push_back(ModuloMemoria{*bytes, u32_de(valor("CONFIGURED_SPEED_MTS")), u32_de(valor("SPEED_MTS")),
                                  codigo_tipo_memoria(valor("TYPE")), valor("MANUFACTURER"), valor("PART_NUMBER")});
    }
    return r;
}

std::vector<ModuloMemoria> modulos_smbios(std::string_view t) {
    std::vector<ModuloMemoria> r;
    std::size_t i = 0;
    // Walks the table one structure at a time. Each begins with a type byte and the length of its
    // formatted part, and that header takes four bytes. Damaged or cut data ends the walk, and the
    // modules found until then are kept.
    while (i + 4 <= t.size()) {
        const auto tipo = static_cast<unsigned char>(t[i]);
        const std::size_t largo = static_cast<unsigned char>(t[i + 1]);
        if (largo < 4 || i + largo > t.size()) break;
        // The strings follow the formatted part and end with an empty one; with no strings the
        // formatted part is followed by two NULs.
        std::vector<std::string_view> textos;
        std::size_t k = i + largo, siguiente = 0;
        if (k < t.size() && t[k] == '\0') {
            if (k + 1 >= t.size() || t[k + 1] != '\0') break;  // cut short, or not the empty set
            siguiente = k + 2;
        } else {
            // With the strings at 34 holding "AB", NUL, "CD", NUL, NUL, the first ends at 36 and
            // the second at 39. The NUL at 40 closes the set, so the next structure starts at 41.
            while (k < t.size() && t[k] != '\0') {
                auto cero = t.find('\0', k);
                if (cero == std::string_view::npos) {
                    k = t.size();  // a string without its NUL: cut short too
                    break;
                }
                textos.push_back(t.substr(k, cero - k));
                k = cero + 1;
            }
            if (k >= t.size()) break;  // cut short
            siguiente = k + 1;
        }
        // Limited to the formatted part, so that a field offset can be checked against the
        // structure's length alone and cannot stray into the strings.
        const std::string_view s = t.substr(i, largo);
        // A text field holds the number of a string, counted from 1; 0 means none. An offset past
        // a short structure, or a number without a string, gives an empty text, so the callers
        // need no length check.
        auto texto = [&](std::size_t desplazamiento) {
            if (desplazamiento >= s.size()) return std::string();
            auto n = static_cast<unsigned char>(s[desplazamiento]);
            return n == 0 || n > textos.size() ? std::string() : recortado(textos[n - 1]);
        };
        // Type 127 marks the end of the table; bytes after it are not structures.
        if (tipo == 127) break;
        // Type 17 describes one memory slot. A length of 0x15 covers the size at 0x0C and the type
        // at 0x12; the later fields came with newer layouts and are checked one by one.
        if (tipo == 17 && largo >= 0x15) {
            std::uint64_t bytes = 0;
            const std::uint32_t tam = u16_en(s, 0x0C);
            // The size is in MiB, or in KiB when the top bit is set: 0x4000 is 16384 MiB, or
            // 17179869184 bytes. 0x7FFF sends the reader to the wider field at 0x1C. 0 is an empty
            // slot and 0xFFFF an unknown size, and both are dropped. Values are widened to 64 bits
            // before the shift, since from 4 GiB up they would not fit in 32.
            if (tam == 0x7FFF && largo >= 0x20) bytes = std::uint64_t{u32_en(s, 0x1C) & 0x7FFFFFFF} << 20;
            else if (tam != 0 && tam != 0xFFFF) bytes = (tam & 0x8000) ? std::uint64_t{tam & 0x7FFF} << 10 : std::uint64_t{tam} << 20;
            if (bytes != 0) {
                ModuloMemoria m;
                m.bytes = bytes;
                m.tipo = static_cast<unsigned char>(s[0x12]);
                if (largo >= 0x17) {
                    m.max = u16_en(s, 0x15);
                    // 0xFFFF says that the speed did not fit in 16 bits and stands in the wider
                    // field at 0x54. A structure too short to have that field leaves 0, for
                    // unknown.
                    if (m.max == 0xFFFF) m.max = largo >= 0x5C ? u32_en(s, 0x54) : 0;
                }
                if (largo >= 0x22) {
                    m.mts = u16_en(s, 0x20);
                    if (m.mts == 0xFFFF) m.mts = largo >= 0x5C ? u32_en(s, 0x58) : 0;
                }
                m.marca = texto(0x17);
                m.modelo = texto(0x1A);
                r.push_back(std::move(m));
            }
        }
        i = siguiente;
    }
    return r;
}

ProcesadorCpuinfo leer_cpuinfo(std::string_view cpuinfo) {
    ProcesadorCpuinfo r;
    for (auto l : lineas(cpuinfo)) {
        auto dos_puntos = l.find(':');
        if (dos_puntos == std::string_view::npos) {
            // A blank line ends the loop only once a name was found, so blanks before it do no
            // harm. The other processors repeat the same data and are not read.
            if (nucleo::texto::recortar(l).empty() && !r.nombre.empty()) break;  // the first processor ends
            continue;
        }
        auto clave = nucleo::texto::recortar(l.substr(0, dos_puntos));
        auto valor = recortado(l.substr(dos_puntos + 1));
        if (clave == "model name" && r.nombre.empty()) r.nombre = valor;
        else if (clave == "vendor_id" && r.marca.empty()) r.marca = valor;
    }
    return r;
}

double leer_swaps(std::string_view swaps) {
    double kib = 0;
    bool cabecera = true;
    for (auto l : lineas(swaps)) {
        if (cabecera) {
            cabecera = false;
            // The first line is skipped only if it really is the heading; a table without one
            // loses no entry.
            if (empieza(l, "Filename")) continue;
        }
        const auto campos = campos_de(l);
        // Swap on zram lives compressed in memory and takes no disk space, so it is not counted.
        if (campos.size() < 3 || empieza(campos[0], "/dev/zram")) continue;
        if (auto v = decimal(campos[2])) kib += static_cast<double>(*v);
    }
    // The third column is in KiB and the result in MiB: 8388608 gives 8192. An empty table gives
    // 0.
    return kib / 1024;
}

std::map<std::string, std::string> leer_os_release(std::string_view texto) {
    std::map<std::string, std::string> r;
    for (auto l : lineas(texto)) {
        l = nucleo::texto::recortar(l);
        if (l.empty() || l[0] == '#') continue;
        auto igual = l.find('=');
        if (igual == std::string_view::npos || igual == 0) continue;
        std::string_view v = l.substr(igual + 1);
        std::string valor;
        // A quoted value ends at its matching quote and what follows is dropped; without a closing
        // quote it runs to the end of the line.
        if (!v.empty() && (v[0] == '"' || v[0] == '\'')) {
            const char comilla = v[0];
            for (std::size_t i = 1; i < v.size() && v[i] != comilla; ++i) {
                // A backslash takes the next character literally, but only inside double quotes:
                // "A \"B\"" gives A "B". Between single quotes it is an ordinary character.
                if (comilla == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
                valor += v[i];
            }
        } else {
            valor = std::string(v);
        }
        r[std::string(l.substr(0, igual))] = nucleo::utf8::con_sustitucion(valor);
    }
    return r;
}

// "pt_PT.UTF-8" is cut to "pt_PT"; the last underscore is at 2 and 5 - 2 is 3, so two letters
// follow and the result is "PT". "es_419" has three characters there and "C" has no underscore, so
// both give an empty string.
std::string pais_de_locale(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    auto raya = locale.rfind('_');
    if (raya == std::string_view::npos || locale.size() - raya != 3) return {};
    std::string r;
    for (char c : locale.substr(raya + 1)) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return {};
        r += c;
    }
    return r;
}

std::optional<Edid> leer_edid(std::string_view e) {
    auto codigo = codigo_edid(e);
    if (!codigo || e.size() < 128) return std::nullopt;
    Edid r;
    r.codigo = *codigo;
    r.fabricante = codigo->substr(0, 3);
    // Bytes 21 and 22 of the base block hold the picture's width and height in whole centimetres;
    // 0 means the screen does not state it.
    r.ancho_cm = static_cast<unsigned char>(e[21]);
    r.alto_cm = static_cast<unsigned char>(e[22]);
    // The base block has four 18-byte descriptors, at 54, 72, 90 and 108. One that starts with two
    // zero bytes is not a timing, and tag 0xFC marks the screen's name. The name has at most 13
    // characters from the fifth byte on and ends early at a newline.
    for (std::size_t d = 54; d + 18 <= 126; d += 18) {
        if (e[d] != 0 || e[d + 1] != 0 || static_cast<unsigned char>(e[d + 3]) != 0xFC) continue;
        std::string nombre;
        for (std::size_t i = d + 5; i < d + 18 && e[i] != '\n' && e[i] != '\0'; ++i) nombre += e[i];
        r.nombre = recortado(nombre);
        break;
    }
    return r;
}

// Lists the top-level application collections of a report descriptor as page and usage pairs. In
// the bytes 05 01 09 05 A1 01 the first pair sets page 1, the second stores usage 5, and the third
// opens an application collection, which yields {1, 5}. A cut-off item ends the reading and keeps
// the earlier results.
std::vector<UsoHid> usos_hid(std::string_view d) {
    std::vector<UsoHid> r;
    std::uint32_t pagina = 0;
    std::vector<std::uint32_t> guardadas;  // the global state's pushes; only the page matters here
    std::optional<std::uint64_t> uso;      // the first local usage since the last main item
    // A bit above the 32 an item can carry, marking a usage that came without a page of its own.
    constexpr std::uint64_t kSinPagina = std::uint64_t{1} << 32;
    std::size_t profundidad = 0;
    std::size_t i = 0;
    while (i < d.size()) {
        const auto prefijo = static_cast<unsigned char>(d[i]);
        if (prefijo == 0xFE) {  // long item: its size in the next byte, nothing we read
            if (i + 1 >= d.size()) break;
            // Prefix, size byte and tag byte make three, and the item's data follows them.
            i += 3 + static_cast<unsigned char>(d[i + 1]);
            continue;
        }
        std::size_t largo = prefijo & 3;
        // The two size bits stand for 0, 1, 2 or 4 bytes; there is no three-byte item.
        if (largo == 3) largo = 4;
        if (i + 1 + largo > d.size()) break;
        std::uint32_t dato = 0;
        for (std::size_t k = 0; k < largo; ++k) dato |= std::uint32_t{static_cast<unsigned char>(d[i + 1 + k])} << (8 * k);
        const unsigned tipo = (prefijo >> 2) & 3, etiqueta = prefijo >> 4;
        i += 1 + largo;
        if (tipo == 1) {  // global
            if (etiqueta == 0x0) pagina = dato;
            else if (etiqueta == 0xA && guardadas.size() < 64) guardadas.push_back(pagina);
            else if (etiqueta == 0xB && !guardadas.empty()) {
                // A pop brings back the page saved by the matching push. The stack holds at most
                // 64 pages, and a pop on an empty one changes nothing.
                pagina = guardadas.back();
                guardadas.pop_back();
            }
        } else if (tipo == 2) {  // local
            // A short usage takes the page in force at the main item, which may come after it.
            if (etiqueta == 0x0 && !uso) uso = largo == 4 ? dato : (dato & 0xFFFF) | kSinPagina;
        } else if (tipo == 0) {  // main
            if (etiqueta == 0xA) {
                // An application collection at the top is what the system lists a device by.
                if (profundidad == 0 && dato == 1 && uso) {
                    // A four-byte usage already has its page in the upper half and is used as it
                    // is. A short one is joined to the current page: page 1 and usage 5 make
                    // 0x00010005.
                    const std::uint64_t u = *uso & kSinPagina ? (std::uint64_t{pagina} << 16) | (*uso & 0xFFFF) : *uso;
                    r.push_back(UsoHid{static_cast<std::uint16_t>(u >> 16), static_cast<std::uint16_t>(u & 0xFFFF)});
                }
                // Counts collections of every kind, so an application collection nested in another
                // is not taken for a device.
                ++profundidad;
            } else if (etiqueta == 0xC && profundidad > 0) {
                --profundidad;
            }
            // Local items last until the next main item of whatever kind, so a usage meant for one
            // field does not leak into a later collection.
            uso.reset();
        }
    }
    return r;
}

// Names one adapter by the same rules as the full pass. If the list cannot be read or lacks the
// device, both names are empty and the result is built from the id: vendor 0x8086 with device
// 0x1A2B gives "Intel 1A2B".
std::string nombre_grafica_pci(const fs::path& raiz, std::uint16_t vendedor, std::uint16_t dispositivo) {
    auto nombres = nombres_pci(raiz, {{vendedor, dispositivo}});
    return nombre_grafica(vendedor, dispositivo, nombres[{vendedor, dispositivo}]);
}

}  // namespace plataforma
