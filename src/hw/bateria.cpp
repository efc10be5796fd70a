/*
 * Picks the wireless audio peripherals out of the machine's device rows and gives the names to
 * show for them. The row's id chooses the path: a Bluetooth row stays unless a word in its name
 * rules it out, while a USB row must match a table of known headset words. Both paths strip
 * suffixes from the name and then ask es_nombre_generico whether it says anything useful. No state
 * is kept between calls, so the result depends on the rows and the constant tables alone.
 */
#include "hw/bateria.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "hw/identificar.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace bateria {

namespace {

// Looked for inside the lowercased name, so entries must be lowercase too. The space that ends
// "amd " belongs to the entry.
constexpr std::array<std::string_view, 19> kGenericosDentro = {
    "usb audio", "usb pnp", "audio device", "dispositivo de audio", "sound device", "usb composite",
    "dispositivo compuesto", "dispositivo usb", "usb device", "usb input", "high definition audio",
    "alta definición", "realtek", "nvidia", "amd ", "intel", "webcam", "camera", "cámara"};
// Compared with the whole name: "headset" alone is generic, but "arctis 7 headset" is not.
constexpr std::array<std::string_view, 9> kGenericosEnteros = {
    "headset", "headphones", "wireless headset", "usb headset", "auriculares", "cascos", "receiver", "usb receiver", "dongle"};
// Compared word by word, so "car" rejects "car kit" but not "scarlet".
constexpr std::array<std::string_view, 9> kNoAuricularesBt = {
    "speaker", "speakers", "altavoz", "altavoces", "soundbar", "tv", "car", "boombox", "phone"};
constexpr std::array<std::string_view, 6> kNoAuricularesUsb = {"microphone", "micrófono", "speaker", "altavoz", "webcam", "camera"};
// A USB name needs at least one of these. "inalámbric" stops short of its ending to match both
// "inalámbrico" and "inalámbrica".
constexpr std::array<std::string_view, 46> kAuricularesUsb = {
    "wireless",   "inalámbric", "dongle",     "lightspeed", "hyperspeed", "slipstream", "arctis 7",
    "arctis 9",   "arctis pro wireless",     "nova 7",     "nova 5",     "nova pro wireless",
    "void rgb elite wireless", "hs70",        "hs75",       "hs80",       "virtuoso",   "cloud flight",
    "cloud ii wireless",       "cloud alpha wireless",      "blackshark v2 pro",       "blackshark v3 pro",
    "barracuda",  "kraken v3 pro",           "nari",       "thresher",   "g733",       "g535",
    "g435",       "g935",       "g933",       "g533",       "pro x 2",    "astro a50",  "astro a30",
    "astro a20",  "stealth",    "maxwell",    "penrose",    "mobius",     "inzone h9",  "inzone h7",
    "inzone h5",  "pulse 3d",   "pulse elite", "rig 800"};

struct Fabricante {
    std::uint16_t vid;
    std::string_view nombre;
};
// A brand may own several ids, so names repeat here while ids do not.
constexpr std::array<Fabricante, 20> kFabricantes = {{{0x03F0, "HyperX"},     {0x045E, "Microsoft"},
                                                      {0x046D, "Logitech"},   {0x047F, "Plantronics"},
                                                      {0x054C, "Sony"},       {0x0951, "HyperX"},
                                                      {0x0B05, "ASUS"},       {0x0B0E, "Jabra"},
                                                      {0x0DB0, "MSI"},        {0x0ECB, "JBL"},
                                                      {0x1038, "SteelSeries"}, {0x10F5, "Turtle Beach"},
                                                      {0x1395, "EPOS"},       {0x1462, "MSI"},
                                                      {0x1532, "Razer"},      {0x1B1C, "Corsair"},
                                                      {0x1E7D, "ROCCAT"},     {0x2516, "Cooler Master"},
                                                      {0x3329, "Audeze"},     {0x9886, "Astro"}}};

// A row that is no object, a missing key and a value that is not a string all give an empty text,
// so callers have one case to handle.
std::string campo(const Json& fila, const char* clave) {
    if (!fila.is_object()) return {};
    auto it = fila.find(clave);
    if (it == fila.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

template <std::size_t N>
bool contiene_alguno(const std::string& l, const std::array<std::string_view, N>& tabla) {
    return std::any_of(tabla.begin(), tabla.end(), [&](std::string_view t) { return hw::contiene(l, t); });
}

}  // namespace

bool es_nombre_generico(std::string_view nombre) {
    std::string l = nucleo::texto::minusculas(nombre);
    // Counts characters over all words, not bytes, so an accented letter weighs the same as a
    // plain one. "G5" has two and is generic; "A50" has three and goes on to the tables.
    std::size_t alfanumericos = 0;
    for (const auto& w : hw::palabras_alfanumericas(l)) alfanumericos += nucleo::utf8::caracteres(w);
    if (alfanumericos < 3) return true;
    if (hw::es_concentrador_usb(l)) return true;
    if (contiene_alguno(l, kGenericosDentro)) return true;
    return std::find(kGenericosEnteros.begin(), kGenericosEnteros.end(), l) != kGenericosEnteros.end();
}

std::vector<std::string> listar_perifericos(const std::vector<Json>& filas) {
    std::vector<std::string> r;
    for (const auto& fila : filas) {
        // The prefix tests below are written in capitals and depend on this.
        std::string id = hw::mayusculas_ascii(hw::recortado(campo(fila, "id")));
        if (id.empty()) continue;
        std::string candidato;
        if (hw::empieza(id, "BTHENUM\\{0000110B") || hw::empieza(id, "BTHHFENUM\\")) {
            std::string nombre = hw::quitar_sufijos(campo(fila, "nombre"));
            if (es_nombre_generico(nombre)) continue;
            auto palabras = hw::palabras_alfanumericas(nombre);
            bool fuera = std::any_of(palabras.begin(), palabras.end(), [](const std::string& w) {
                return std::find(kNoAuricularesBt.begin(), kNoAuricularesBt.end(), w) != kNoAuricularesBt.end();
            });
            if (fuera) continue;
            candidato = nombre;
        } else if (hw::empieza(id, "USB\\")) {
            std::string padre = hw::mayusculas_ascii(campo(fila, "padre"));
            // Candidate names in order of preference; the first that is not generic wins. The
            // parent's name takes part only for an "&MI_" interface row whose parent is itself a
            // USB device, otherwise its slot stays empty and is skipped as generic.
            std::array<std::string, 3> opciones = {
                hw::contiene(id, "&MI_") && padre.size() > 3 && hw::empieza(padre, "USB\\") ? campo(fila, "nombre_padre")
                                                                                               : std::string(),
                campo(fila, "bus"), campo(fila, "nombre")};
            std::string nombre;
            for (const auto& o : opciones) {
                std::string limpio = hw::quitar_sufijos(o);
                if (!es_nombre_generico(limpio)) {
                    nombre = limpio;
                    break;
                }
            }
            if (nombre.empty()) continue;
            // The brand goes in after the generic check, so it cannot rescue an empty name, and
            // before the table lookup, so it can complete a match: vendor 0x9886 with "A50"
            // becomes "Astro A50", which the "astro a50" entry accepts. A name that already holds
            // the brand is left alone.
            if (auto ids = hw::vid_pid(id)) {
                for (const auto& f : kFabricantes)
                    if (f.vid == ids->first) {
                        if (!hw::contiene(nucleo::texto::minusculas(nombre), nucleo::texto::minusculas(f.nombre)))
                            nombre = std::string(f.nombre) + " " + nombre;
                        break;
                    }
            }
            std::string l = nucleo::texto::minusculas(nombre);
            // Exclusion wins over inclusion: "Wireless Microphone" is dropped although "wireless"
            // is in the headset table.
            if (contiene_alguno(l, kNoAuricularesUsb) || !contiene_alguno(l, kAuricularesUsb)) continue;
            candidato = nombre;
        } else {
            continue;
        }
        // One headset can appear in several rows; the first row's spelling and position are kept.
        bool repetido = std::any_of(r.begin(), r.end(),
                                    [&](const std::string& k) { return nucleo::texto::iguales_sin_mayusculas_ascii(k, candidato); });
        if (!repetido) r.push_back(std::move(candidato));
    }
    return r;
}

}  // namespace bateria
