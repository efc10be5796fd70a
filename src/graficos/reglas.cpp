#include "graficos/reglas.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "graficos/graficos.hpp"
#include "nucleo/texto.hpp"

namespace graficos {

namespace {

using nucleo::texto::minusculas;

bool contiene(std::string_view s, std::string_view parte) { return s.find(parte) != std::string_view::npos; }

using nucleo::texto::empieza_por;

struct Modo {
    std::string_view palabra;
    std::string_view etiqueta;
};
// Longer words first: "quality" lies inside "ultraquality".
constexpr std::array<Modo, 9> kModos = {{
    {"ultraperformance", "ultra rendimiento"},
    {"ultra performance", "ultra rendimiento"},
    {"ultraquality", "ultra calidad"},
    {"ultra quality", "ultra calidad"},
    {"performance", "rendimiento"},
    {"balanced", "equilibrado"},
    {"quality", "calidad"},
    {"dlaa", "DLAA"},
    {"native", "nativo"},
}};

std::optional<std::string_view> tipo_de_escalado(std::string_view clave_minusculas) {
    // One walk over the key, each word tried only where its first letter is, instead of a search
    // of the whole key per word: asked of every key of files of hundreds.
    bool dlss = false, fsr = false, xess = false;
    for (std::size_t i = 0; i < clave_minusculas.size(); ++i) {
        const auto resto = clave_minusculas.substr(i);
        switch (clave_minusculas[i]) {
            case 'd': dlss = dlss || empieza_por(resto, "dlss"); break;
            case 'f': fsr = fsr || empieza_por(resto, "fsr") || empieza_por(resto, "fidelityfx"); break;
            case 'x': xess = xess || empieza_por(resto, "xess"); break;
            default: break;
        }
    }
    if (dlss) return "DLSS";
    if (fsr) return "FSR";
    if (xess) return "XeSS";
    return std::nullopt;
}

// Frame-generation keys: a kind, or "" for the generic ones; nothing for any other key.
std::optional<std::string_view> tipo_de_generacion(std::string_view normalizada) {
    // One walk, as for the upscaler: "framegen" lies inside "framegeneration", so it stands for both.
    bool dlss = false, fsr = false, xess = false, generica = false;
    for (std::size_t i = 0; i < normalizada.size(); ++i) {
        const auto resto = normalizada.substr(i);
        switch (normalizada[i]) {
            case 'd': dlss = dlss || empieza_por(resto, "dlssg"); break;
            case 'f':
                fsr = fsr || empieza_por(resto, "fidelityfxfi") || empieza_por(resto, "frameinterpolation");
                generica = generica || empieza_por(resto, "framegen");
                break;
            case 'x': xess = xess || empieza_por(resto, "xefg") || empieza_por(resto, "xessfg"); break;
            default: break;
        }
    }
    if (dlss) return "DLSS";
    if (fsr) return "FSR";
    if (xess) return "XeSS";
    if (generica) return "";
    return std::nullopt;
}

template <std::size_t N>
bool una_de(std::string_view v, const std::array<std::string_view, N>& palabras) {
    for (auto p : palabras)
        if (v == p) return true;
    return false;
}

std::uint32_t acotado(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::string valor_limpio(std::string_view v) {
    v = nucleo::texto::recortar(v);
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return std::string(v);
}

bool es_apagado(std::string_view v) {
    static constexpr std::array<std::string_view, 5> kApagado = {"0", "off", "none", "false", "disabled"};
    return una_de(v, kApagado);
}

std::optional<float> leer_numero(std::string_view texto) {
    std::string_view t = texto;
    // A plus sign is accepted once, as in "+144"; from_chars itself refuses it.
    if (t.size() > 1 && t.front() == '+' && t[1] != '-' && t[1] != '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    float f = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), f, std::chars_format::general);
    if (r.ptr != t.data() + t.size()) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for 32 bits: infinity or zero, with its sign.
        const std::string copia(t);
        return std::strtof(copia.c_str(), nullptr);
    }
    if (r.ec != std::errc()) return std::nullopt;
    return f;
}

std::uint32_t redondeado(float v) { return acotado(std::round(static_cast<double>(v))); }
std::uint32_t truncado(float v) { return acotado(std::trunc(static_cast<double>(v))); }

std::string decimal_corto(float v) {
    char b[64];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return std::to_string(v);
    return std::string(b, r.ptr);
}

std::optional<float> nivel_de_palabra(std::string_view palabra) {
    const std::string p = clave_juego(palabra);
    static constexpr std::array<std::string_view, 3> kBajo = {"low", "lowest", "verylow"};
    static constexpr std::array<std::string_view, 3> kMedio = {"mid", "medium", "normal"};
    static constexpr std::array<std::string_view, 7> kUltra = {"veryhigh", "ultra",     "epic",  "max",
                                                               "maximum",  "cinematic", "badass"};
    if (una_de(p, kBajo)) return 0.0f;
    if (una_de(p, kMedio)) return 1.0f;
    if (p == "high") return 2.0f;
    if (una_de(p, kUltra)) return 3.0f;
    return std::nullopt;
}

std::optional<float> nivel_de_preset(std::string_view palabra) {
    const std::string p = clave_juego(palabra);
    if (p == "low") return 0.0f;
    if (p == "medium") return 1.0f;
    if (p == "high") return 2.0f;
    if (p == "veryhigh") return 2.4f;
    if (p == "ultra" || p == "ultrahigh" || p == "optimal") return 3.0f;
    return std::nullopt;
}

std::string etiqueta_de_nivel(float l) {
    if (l < 0.75f) return "bajo";
    if (l < 1.6f) return "medio";
    if (l < 2.5f) return "alto";
    return "ultra";
}

std::pair<std::string, float> etiqueta_de_calidad(float l) {
    const float media = static_cast<float>(std::round(static_cast<double>(l) * 100.0) / 100.0);
    return {etiqueta_de_nivel(l), media};
}

namespace {

// Whether an ASCII key names no upscaler, told in one walk over the key itself (its lower case is
// its ASCII lower case); false for a key that does, or that is not ASCII.
bool sin_escalado_ascii(std::string_view k) {
    using nucleo::texto::iguales_sin_mayusculas_ascii;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const auto u = static_cast<unsigned char>(k[i]);
        if (u >= 0x80) return false;
        const auto resto = k.substr(i);
        // Only 'D', 'F' and 'X' turn into 'd', 'f' and 'x' this way.
        switch (u | 0x20) {
            case 'd':
                if (iguales_sin_mayusculas_ascii(resto.substr(0, 4), "dlss")) return false;
                break;
            case 'f':
                if (iguales_sin_mayusculas_ascii(resto.substr(0, 3), "fsr") ||
                    iguales_sin_mayusculas_ascii(resto.substr(0, 10), "fidelityfx"))
                    return false;
                break;
            case 'x':
                if (iguales_sin_mayusculas_ascii(resto.substr(0, 4), "xess")) return false;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace

EtiquetaEscalado etiqueta_de_escalado(std::string_view clave, std::string_view valor) {
    // Nearly every key of a file names no upscaler: an ASCII one is told so without a copy.
    if (sin_escalado_ascii(clave)) return {};
    const std::string k = minusculas(clave);
    const auto tipo = tipo_de_escalado(k);
    if (!tipo) return {};
    std::string v = minusculas(valor_limpio(valor));
    if (es_apagado(v)) return {};
    std::string con_espacios = v;
    for (char& c : con_espacios)
        if (c == '_') c = ' ';
    for (const auto& m : kModos)
        if (contiene(con_espacios, m.palabra))
            return {Escalado::completo, std::string(*tipo) + " (" + std::string(m.etiqueta) + ")"};
    if (contiene(k, "enable") || contiene(k, "mode") || v == "1" || v == "true") return {Escalado::candidato, std::string(*tipo)};
    return {};
}

namespace {

template <class P>
std::optional<std::string> escalado_de(const P& pares) {
    std::optional<std::string> candidato;
    for (const auto& [k, v] : pares) {
        auto e = etiqueta_de_escalado(k, v);
        if (e.tipo == Escalado::completo) return e.texto;
        if (e.tipo == Escalado::candidato) candidato = e.texto;
    }
    return candidato;
}

template <class P>
void generacion_de(AjustesGraficos& a, const P& pares) {
    const std::optional<std::string> e = a.escalado;
    bool visto_apagado = false;
    std::string sitio;
    for (const auto& [k, valor] : pares) {
        // Every frame-generation word holds an "f" or a "g": an ASCII key with neither, most
        // keys of a file, names none, and is not made into its game key at all.
        if (std::none_of(k.begin(), k.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x80 || c == 'f' || c == 'F' || c == 'g' || c == 'G';
            }))
            continue;
        const auto tipo = tipo_de_generacion(clave_juego(k, sitio));
        if (!tipo) continue;
        const std::string limpio = valor_limpio(valor);
        const std::string v = minusculas(limpio);
        if (v.empty() || es_apagado(v)) {
            visto_apagado = true;
            continue;
        }
        std::optional<std::string> resultado;
        if (!tipo->empty()) {
            const auto n = leer_numero(v);
            if ((n && *n != 0.0f) || v == "on" || v == "enabled" || v == "true") resultado = std::string(*tipo);
        } else if (v == "1" || v == "true" || v == "on" || v == "enabled") {
            if (e && e->starts_with("DLSS")) resultado = "DLSS";
            else if (e && e->starts_with("FSR")) resultado = "FSR";
            else if (e && e->starts_with("XeSS")) resultado = "XeSS";
            else resultado = "Sí";
        } else if (!leer_numero(limpio)) {
            resultado = limpio;
        }
        if (resultado) {
            a.generacion_leida = true;
            a.generacion_frames = std::move(resultado);
            return;
        }
    }
    if (visto_apagado) a.generacion_leida = true;
}

}  // namespace

std::optional<std::string> escalado_de_pares(const Pares& pares) { return escalado_de(pares); }
std::optional<std::string> escalado_de_vistas(const ParesVista& pares) { return escalado_de(pares); }
void deteccion_de_generacion(AjustesGraficos& a, const Pares& pares) { generacion_de(a, pares); }
void generacion_de_vistas(AjustesGraficos& a, const ParesVista& pares) { generacion_de(a, pares); }

}  // namespace graficos
