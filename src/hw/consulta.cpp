/*
 * Turns JSON rows from a system query into plain values and drive objects. A property is first
 * looked up as a pointer that is null when absent; `texto_wmi` and `numero_wmi` then accept it
 * stored as a number or as text, so `disco_de_fila` can classify a drive whatever form its fields
 * take. Missing or unusable input ends as an empty text, a zero or no result. No state is kept
 * here: the caller owns the position in the disk rows.
 */
#include "hw/consulta.hpp"

#include <cmath>
#include <cstdlib>

#include <fmt/core.h>

#include "hw/identificar.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace hw {

namespace {

const Json* propiedad(const Json& fila, std::string_view nombre) {
    if (!fila.is_object()) return nullptr;
    auto it = fila.find(nombre);
    return it == fila.end() ? nullptr : &*it;
}

// NaN and the upper limit are handled before the cast, because casting a double outside the 32-bit
// range is undefined. Fractions are cut: 3.9 gives 3.
std::uint32_t u32_acotado(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

// The caller must already have ruled out surrogates and values above 0x10FFFF. For 0xF1 the
// two-byte branch writes 0xC3 0xB1.
void anadir_utf8(std::string& s, std::uint32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string texto_wmi(const Json& fila, std::string_view nombre) {
    const Json* v = propiedad(fila, nombre);
    if (!v) return {};
    if (v->is_string()) return recortado(v->get_ref<const std::string&>());
    if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
    if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
    if (v->is_number_float()) return fmt::format("{}", v->get<double>());
    return {};
}

double numero_wmi(const Json& fila, std::string_view nombre) {
    const Json* v = propiedad(fila, nombre);
    if (!v) return 0;
    if (v->is_number_unsigned()) return static_cast<double>(v->get<std::uint64_t>());
    if (v->is_number()) return v->get<double>();
    if (!v->is_string()) return 0;
    std::string t = recortado(v->get_ref<const std::string&>());
    if (t.empty()) return 0;
    char* fin = nullptr;
    double d = std::strtod(t.c_str(), &fin);
    // The number must use up the whole trimmed text: "500" gives 500, "500 GB" gives 0.
    return fin == t.c_str() + t.size() ? d : 0;
}

std::string texto_de_codigos(const Json& fila, std::string_view nombre) {
    const Json* v = propiedad(fila, nombre);
    if (!v || !v->is_array()) return {};
    std::string r;
    for (const auto& e : *v) {
        // A signed integer is checked for its sign before it is read as unsigned, where -1 would
        // turn into a huge value.
        if (!e.is_number_unsigned() && !(e.is_number_integer() && e.get<std::int64_t>() >= 0)) continue;
        std::uint64_t c = e.get<std::uint64_t>();
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
        anadir_utf8(r, static_cast<std::uint32_t>(c));
    }
    return r;
}

std::optional<Json> disco_de_fila(const std::vector<Json>& filas, const std::set<std::string>& indices_nvme,
                                  std::size_t& posicion) {
    while (posicion < filas.size()) {
        // The position moves before the checks, so rejected rows are consumed too and the next
        // call starts after them.
        const Json& f = filas[posicion++];
        const std::uint32_t bus = u32_acotado(numero_wmi(f, "BusType"));
        // USB, SD, MMC and the two virtual kinds hold no installed games; nor does a disk under 16 GB.
        if (bus == 7 || bus == 12 || bus == 13 || bus == 14 || bus == 15) continue;
        const double tamano = numero_wmi(f, "Size");
        // Written as a negation so that NaN is rejected as well.
        if (!(tamano >= 1.6e10)) continue;
        std::string medio;
        switch (u32_acotado(numero_wmi(f, "MediaType"))) {
            case 3: medio = "HDD"; break;
            case 4: medio = "SSD"; break;
            case 5: medio = "SCM"; break;
            default: {
                const Json* giro = propiedad(f, "SpindleSpeed");
                const double g = numero_wmi(f, "SpindleSpeed");
                // Zero speed means SSD just when the property is present, since `numero_wmi` also
                // gives 0 for a missing one. 4294967295 is treated as no usable speed.
                if (giro && !giro->is_null() && g == 0) medio = "SSD";
                else if (g > 0 && g < 4294967295.0) medio = "HDD";
                else medio = "Unspecified";
            }
        }
        std::string b;
        // Any one of three signs is enough for NVMe; the index set is keyed by the disk's
        // `DeviceId` as text.
        if (bus == 17 || indices_nvme.count(texto_wmi(f, "DeviceId")) ||
            contiene(mayusculas_ascii(texto_wmi(f, "FriendlyName")), "NVME"))
            b = "NVMe";
        else if (bus == 11)
            b = "SATA";
        else
            b = std::to_string(bus);
        const double gb = std::round(tamano / 1e9);
        return Json{{"medio", medio},
                    {"bus", b},
                    {"gb", std::isfinite(gb) ? Json(gb) : Json(nullptr)},
                    {"modelo", texto_wmi(f, "FriendlyName")}};
    }
    return std::nullopt;
}

std::string nombre_sistema(std::string_view build, std::optional<std::string> version) {
    std::string_view b = nucleo::texto::recortar(build);
    auto n = nucleo::texto::leer_u32(b);
    // An unreadable build falls back to plain "Windows"; 19045 gives "Windows 10" and 22631
    // "Windows 11".
    std::string nombre = !n || *n < 10240 ? "Windows" : *n < 22000 ? "Windows 10" : "Windows 11";
    return recortado(nombre + " " + recortado(version.value_or("")));
}

}  // namespace hw
