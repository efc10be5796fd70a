/*
 * Applies change sets to settings kept as XML elements, XML attributes or a JSON document. The two
 * XML writers edit the text in place, one value at a time, while the JSON writer parses
 * everything, changes the matching options and assigns the text once at the end, so a parse
 * failure returns before that. How a value is spelled is decided differently in each: by the
 * element's old value, by a fixed list of switch attributes, or by the option's own type. Real
 * keys for attributes and JSON options come in two parts joined by a bar, and "@" keys are
 * expanded into several edits.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "graficos/catalogo.hpp"
#include "graficos/escritores.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

namespace graficos_editar {

namespace {

// The highest level an element accepts, with a separate limit for the Enhanced edition.
struct TopeRage {
    std::string_view elemento;
    std::uint32_t tope, tope_enhanced;
};
// Level 3 is written to WaterQuality as 2, or as 3 for Enhanced; ParticleQuality behaves the same,
// and the other rows have equal limits.
constexpr TopeRage kCalidadRage[] = {
    {"ShadowQuality", 3, 3}, {"ReflectionQuality", 3, 3}, {"TextureQuality", 2, 2},
    {"ParticleQuality", 2, 3}, {"WaterQuality", 2, 3},     {"GrassQuality", 3, 3},
    {"ShaderQuality", 2, 2},   {"PostFX", 3, 3},            {"Tessellation", 3, 3},
};

}  // namespace

// The word may stand anywhere in the origin, a folder name included.
bool es_enhanced(std::string_view origen) { return nucleo::texto::minusculas(origen).find("enhanced") != std::string::npos; }

void escribir_rage(std::string& texto, const Cambios& cambios, bool enhanced) {
    // Read once before any edit, so the old values that decide the format below are those from
    // before the change set.
    const auto elementos = leer_elementos_rage(texto);
    for (const auto& [k, v] : cambios) {
        if (k == "@resolucion") {
            const auto p = partir_resolucion(v);
            if (!p) continue;
            poner_valor_rage(texto, "ScreenWidth", p->ancho);
            poner_valor_rage(texto, "ScreenHeight", p->alto);
        } else if (k == "@calidad") {
            if (v.empty()) continue;
            // An empty preset is skipped above, but a non-empty one that is no number counts as
            // level 2.
            const std::uint32_t nivel = nucleo::texto::leer_u32(v).value_or(2);
            for (const auto& f : kCalidadRage)
                poner_valor_rage(texto, f.elemento, std::to_string(std::min(nivel, enhanced ? f.tope_enhanced : f.tope)));
        } else if (k.starts_with('@')) {
            continue;
        } else {
            // Stays empty when no element has exactly this name, letter case included.
            std::string_view actual;
            for (const auto& e : elementos)
                if (e.nombre == k) {
                    actual = e.valor;
                    break;
                }
            if (leer_bool(actual)) {
                poner_valor_rage(texto, k, texto_bool(v, actual));
            } else if (actual.find('.') != std::string_view::npos) {
                char buf[384];
                std::snprintf(buf, sizeof buf, "%.6f", flotante_finito(v).value_or(0));
                poner_valor_rage(texto, k, buf);
            } else {
                poner_valor_rage(texto, k, v);
            }
        }
    }
}

namespace {

constexpr std::string_view kPerfil = "RenderProfile";
// These attributes hold only 1 or 0, so any value other than "1" is written as 0, whichever
// element they are in.
constexpr std::string_view kInterruptoresDunia[] = {"VSync", "MotionBlur", "DxrShadows", "DxrReflections", "HDTexturesEnabled"};

}  // namespace

void escribir_dunia(std::string& texto, const Cambios& cambios) {
    // Gathered over the whole set and used after the loop, so the result does not depend on the
    // order of the keys.
    bool calidad_suelta = false, calidad_dada = false;
    for (const auto& [k, v] : cambios) {
        if (k.starts_with("quality|")) calidad_suelta = true;
        if (k == "RenderProfile|Quality") calidad_dada = true;
        if (k == "@fsr") {
            // "no" switches it off and leaves the stored mode; any other value is itself the mode,
            // so "1" sets Enabled to 1 and Mode to 1.
            poner_atributo_xml(texto, "ResolutionConfig", "FidelityFxSuperResolutionEnabled", v == "no" ? "0" : "1");
            if (v != "no") poner_atributo_xml(texto, "ResolutionConfig", "FidelityFxSuperResolutionMode", v);
        } else if (k == "@vsync") {
            poner_atributo_xml(texto, kPerfil, "VSyncPreset", v == "1" ? "on" : "off");
        } else if (k == "@limite") {
            const auto n = nucleo::texto::leer_u32(v);
            if (n && *n >= 1) {
                const auto t = std::to_string(*n);
                // `leer_dunia` takes the limit from FrameRateLockValue and falls back to
                // FrameRateLock, so both get the same number.
                poner_atributo_xml(texto, kPerfil, "FrameRateLockEnabled", "1");
                poner_atributo_xml(texto, kPerfil, "FrameRateLockValue", t);
                poner_atributo_xml(texto, kPerfil, "FrameRateLock", t);
            } else {
                // Zero or an unreadable value only turns the lock off; the stored limit keeps its
                // number.
                poner_atributo_xml(texto, kPerfil, "FrameRateLockEnabled", "0");
            }
        } else if (k == "@escala") {
            // The change is a percentage and the file holds a fraction: 75 is written as 0.75. An
            // unreadable value leaves the attribute as it is.
            if (const auto x = flotante_finito(v)) poner_atributo_xml(texto, kPerfil, "ResolutionScale", formatear_numero(*x / 100));
        } else if (k == "@pantalla") {
            // Full screen and borderless share profile 1 and differ only in windowMode, 0 or 6.
            // This key sorts before "@resolucion", so the profile is already set when the
            // resolution looks for its element.
            poner_atributo_xml(texto, kPerfil, "VideoModeProfile", v == "ventana" ? "0" : "1");
            if (v == "sin_bordes") poner_atributo_xml(texto, "VideoModeProfileFullscreen", "windowMode", "6");
            else if (v == "completa") poner_atributo_xml(texto, "VideoModeProfileFullscreen", "windowMode", "0");
        } else if (k == "@resolucion") {
            const auto p = partir_resolucion(v);
            if (!p) continue;
            // Taken from the text as it is now: an earlier change in this set may have moved it.
            const auto o = origen_resolucion_dunia(texto);
            if (!o) continue;
            poner_atributo_xml(texto, o->elemento, o->ancho, p->ancho);
            poner_atributo_xml(texto, o->elemento, o->alto, p->alto);
        } else if (k.starts_with('@')) {
            continue;
        } else {
            const auto barra = k.find('|');
            if (barra == std::string::npos) continue;
            const std::string_view elemento = std::string_view(k).substr(0, barra);
            const std::string_view atributo = std::string_view(k).substr(barra + 1);
            const bool interruptor = std::find(std::begin(kInterruptoresDunia), std::end(kInterruptoresDunia), atributo) !=
                                     std::end(kInterruptoresDunia);
            poner_atributo_xml(texto, elemento, atributo, interruptor ? (v == "1" ? "1" : "0") : std::string_view(v));
        }
    }
    // A single quality change no longer matches a named preset, so the profile is marked custom,
    // unless the same set gives the profile's Quality itself.
    if (calidad_suelta && !calidad_dada) poner_atributo_xml(texto, kPerfil, "Quality", "custom");
}

namespace {

// The new value is built completely before the option is touched, so a number that does not read
// returns with both value and index unchanged.
void cambiar_opcion(Json& opcion, std::string_view nombre, const std::string& v) {
    const auto tipo_it = opcion.find("type");
    // The catalogue takes the type in either case and a true or false as a switch: so does the writer.
    const std::string tipo =
        nucleo::texto::minusculas_ascii(tipo_it != opcion.end() && tipo_it->is_string() ? tipo_it->get<std::string>() : "");
    const auto actual = opcion.find("value");
    // A current true or false makes the option a switch even when its type says otherwise, except
    // for int and float, whose declared type wins.
    const bool booleano = tipo == "bool" || tipo == "boolean" || (actual != opcion.end() && actual->is_boolean() &&
                                                                   tipo != "int" && tipo != "float");
    Json nuevo;
    if (tipo == "int" || tipo == "int_list") {
        std::string_view d = v;
        if (d.starts_with('+')) {
            d.remove_prefix(1);
            // With the plus gone, `from_chars` would accept the minus of "+-5", so that spelling
            // is refused.
            if (d.starts_with('-')) return;
        }
        std::int64_t n = 0;
        const auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), n);
        // Trailing characters and numbers outside 64 bits are refused, not cut short.
        if (d.empty() || ec != std::errc() || p != d.data() + d.size()) return;
        nuevo = n;
    } else if (tipo == "float" || tipo == "float_list") {
        const auto x = flotante_finito(v);
        if (!x) return;
        nuevo = *x;
    } else if (booleano) {
        nuevo = v == "1" || v == "true";
    } else {
        nuevo = v;
    }
    // A list under "possible_values" keeps no position unless the file already holds one.
    auto valores = opcion.find("values");
    if (valores == opcion.end() && opcion.contains("index")) valores = opcion.find("possible_values");
    // A switch arrives as 1 or 0; its list spells it true or false.
    const std::string dicho = nuevo.is_boolean() ? (nuevo.get<bool>() ? "true" : "false") : v;
    if (valores != opcion.end() && valores->is_array()) {
        // The index follows the first equal item: with Low and High in the list, "High" gives 1.
        // Without a match the index stays and only the value changes.
        for (std::size_t i = 0; i < valores->size(); ++i)
            if (texto_valor_json((*valores)[i]) == dicho) {
                opcion["index"] = i;
                break;
            }
    }
    // Monitors are numbered from 1 and the index from 0, so monitor 2 gets index 1. This comes
    // after the list search and replaces an index found there.
    if (nombre == "OutputMonitor" && nuevo.is_number_integer() && nuevo.get<std::int64_t>() >= 1)
        opcion["index"] = nuevo.get<std::int64_t>() - 1;
    opcion["value"] = std::move(nuevo);
}

// The shared pretty layout indents by two; this file is laid out by four. Strings never hold a
// raw line break, so every line's indentation is leading spaces that can simply be doubled.
std::string con_cuatro_espacios(const std::string& dos) {
    std::string r;
    // Doubling every byte is the upper bound, so the string does not grow again while it is
    // filled.
    r.reserve(dos.size() * 2);
    bool inicio = true;
    for (char c : dos) {
        if (inicio && c == ' ') {
            r += "  ";
            continue;
        }
        // Only a line break turns the doubling back on, so spaces after the first other character
        // of a line, such as those inside a string, are copied once.
        inicio = c == '\n';
        r += c;
    }
    return r;
}

}  // namespace

nucleo::Resultado<void> escribir_redengine(std::string& texto, const Cambios& cambios) {
    auto raiz = nucleo::json::analizar(texto);
    if (!raiz) return raiz.error();
    Json& doc = *raiz;
    for (const auto& [k, v] : cambios) {
        const auto barra = k.find('|');
        // Real keys have the form group|option; keys without a bar, such as plain pseudo-keys, are
        // skipped.
        if (barra == std::string::npos) continue;
        const std::string_view grupo = std::string_view(k).substr(0, barra);
        const std::string_view nombre = std::string_view(k).substr(barra + 1);
        if (!doc.is_object()) continue;
        const auto datos = doc.find("data");
        if (datos == doc.end() || !datos->is_array()) continue;
        // Neither loop stops at a match, so every group and option with the same names gets the
        // change.
        for (auto& g : *datos) {
            // A member of an unexpected shape is stepped over, not treated as an error, so the
            // rest of the document can still be edited.
            if (!g.is_object()) continue;
            const auto gn = g.find("group_name");
            if (gn == g.end() || !gn->is_string() || gn->get_ref<const std::string&>() != grupo) continue;
            const auto opciones = g.find("options");
            if (opciones == g.end() || !opciones->is_array()) continue;
            for (auto& o : *opciones) {
                if (!o.is_object()) continue;
                const auto n = o.find("name");
                if (n == o.end() || !n->is_string() || n->get_ref<const std::string&>() != nombre) continue;
                cambiar_opcion(o, nombre, v);
            }
        }
    }
    // Reached even when no option matched, so the text then still comes out in this layout.
    texto = con_cuatro_espacios(nucleo::json::escribir(doc, nucleo::json::Formato::bonito));
    return nucleo::hecho();
}

}  // namespace graficos_editar
