/*
 * Classifies, names and orders graphics adapters from the text of their names. For an integrated
 * adapter with a generic name, the processor's name is normalised and matched against AMD or Intel
 * rules to find a specific one; if no rule answers, the adapter keeps its own name. Separately,
 * graficas_reales reduces a JSON list to physical cards, which ordenar_graficas can then sort with
 * discrete ones first. Words are compared in lower case, so public functions normalise or lower
 * raw names before matching, while grafica_ryzen expects its suffix already lowered.
 */
#include "hw/graficas.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>
#include <re2/re2.h>

#include "fichas/modelos/igpu.hpp"
#include "fichas/modelos/marcas.hpp"
#include "hw/identificar.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace hw {

namespace {

// The patterns are shared with the game requirements' lookup, compiled once there.
const re2::RE2& pat(igpu::Patron p) { return igpu::patron(p); }

std::optional<std::uint32_t> numero(const std::string& s) { return nucleo::texto::leer_u32(s); }

std::string vega(std::uint32_t n) { return fmt::format("AMD Radeon Vega {}", n); }

bool en(std::uint32_t v, std::initializer_list<std::uint32_t> l) { return std::find(l.begin(), l.end(), v) != l.end(); }

// Expects a name from normalizar_modelo. The order is a priority: a Radeon name found in the
// processor's text is used before any table by model number. Once a pattern matches, its branch
// decides, and an unknown number there ends in nullopt without trying the patterns below.
std::optional<std::string> familia_amd(const std::string& c) {
    std::string g1, g2;
    if (RE2::PartialMatch(c, pat(igpu::Patron::radeon_ms), &g1, &g2)) return "AMD Radeon " + g1 + mayusculas_ascii(g2);
    if (RE2::PartialMatch(c, pat(igpu::Patron::radeon_vega), &g1)) {
        auto n = numero(g1);
        if (!n) return std::nullopt;
        return vega(*n);
    }
    // A group that takes no part comes back empty.
    std::string max;
    if (RE2::PartialMatch(c, pat(igpu::Patron::ryzen_ai), &max, &g2)) {
        auto n = numero(g2);
        if (!n) return std::nullopt;
        // With the "max" group present only the number's size matters: 390 gives 8050S and 395
        // gives 8060S.
        if (!max.empty()) return *n <= 394 ? "AMD Radeon 8050S" : "AMD Radeon 8060S";
        switch (*n) {
            case 330: return "AMD Radeon 820M";
            case 340: return "AMD Radeon 840M";
            case 350: return "AMD Radeon 860M";
            case 360: case 365: return "AMD Radeon 880M";
            case 370: case 375: return "AMD Radeon 890M";
            default: return std::nullopt;
        }
    }
    std::string e;
    if (RE2::PartialMatch(c, pat(igpu::Patron::ryzen_z), &g1, &e)) {
        // Here a variant other than "extreme" shares one answer; the lines below serve the
        // remaining series, with the last as their default.
        if (g1 == "1") return e == "extreme" ? "AMD Radeon 780M" : "AMD Radeon 740M";
        if (e == "go") return "AMD Radeon Graphics (12 CU, RDNA 2)";
        if (e == "extreme") return "AMD Radeon Graphics (16 CU, RDNA 3.5)";
        return "AMD Radeon Graphics (12 CU, RDNA 3)";
    }
    if (RE2::PartialMatch(c, pat(igpu::Patron::athlon), &g1)) {
        static const std::array<std::string_view, 11> vega3 = {"300u",  "200ge", "220ge", "240ge", "300ge", "320ge",
                                                              "3000g", "3150u", "3150c", "3150g", "3150ge"};
        static const std::array<std::string_view, 4> vega2 = {"3050u", "3050c", "3050e", "3050ge"};
        // These models are compared whole, letters included, since the suffix belongs to the
        // identity: "3050u" is listed while a bare "3050" is not.
        if (std::find(vega3.begin(), vega3.end(), g1) != vega3.end()) return "AMD Radeon Vega 3";
        if (std::find(vega2.begin(), vega2.end(), g1) != vega2.end()) return "AMD Radeon Vega 2";
        if (g1 == "7120u" || g1 == "7220u") return "AMD Radeon 610M";
        return std::nullopt;
    }
    if (RE2::PartialMatch(c, pat(igpu::Patron::ryzen_cuatro), &g1, &g2)) {
        auto n = numero(g1);
        if (!n) return std::nullopt;
        return grafica_ryzen(*n, g2);
    }
    return std::nullopt;
}

// Decides by the model's last two digits alone; endings other than 25 and 35 get the 4 Xe answer.
std::string regla_escritorio(const std::string& ultimas) {
    if (ultimas == "25") return "Intel Graphics (2 Xe)";
    if (ultimas == "35") return "Intel Graphics (3 Xe)";
    return "Intel Graphics (4 Xe)";
}

// Combines tier, series, last two digits and suffix. Tier 5, series 2 and suffix "h" give Intel
// Arc 130T, while tier 7 gives 140T. Nullopt means no name can be given, and the adapter then
// keeps its own.
std::optional<std::string> core_ultra(std::uint32_t gama, std::uint32_t serie, const std::string& ultimas,
                                      const std::string& sufijo) {
    // An "f" in the suffix marks a processor without integrated graphics.
    if (contiene(sufijo, "f")) return std::nullopt;
    if (sufijo.empty()) {
        // Without a suffix only series 2 has an answer.
        if (serie == 2) return regla_escritorio(ultimas);
        return std::nullopt;
    }
    if (sufijo.size() != 1) return std::nullopt;
    char s = sufijo[0];
    if (serie == 1) {
        if (s == 'h') return gama == 5 && ultimas == "25" ? "Intel Arc Graphics (7 Xe)" : "Intel Arc Graphics (8 Xe)";
        if (s == 'u') return "Intel Graphics (4 Xe)";
        return std::nullopt;
    }
    if (serie == 2) {
        if (s == 'u') return "Intel Graphics (4 Xe)";
        if (s == 'h') return gama == 5 ? "Intel Arc 130T" : "Intel Arc 140T";
        if (s == 'v') return gama == 5 ? "Intel Arc 130V" : "Intel Arc 140V";
        if (s == 'k' || s == 't') return regla_escritorio(ultimas);
    }
    return std::nullopt;
}

// Listed model by model because the numbers follow no usable ranges: 4560 has HD 610, 4600 has HD
// 630 and 4900 goes back to a 610.
std::optional<std::string> pentium_g(std::uint32_t n) {
    if (en(n, {3900, 3920, 4400})) return "Intel HD Graphics 510";
    if (en(n, {4500, 4520})) return "Intel HD Graphics 530";
    if (en(n, {3930, 3950, 4560})) return "Intel HD Graphics 610";
    if (en(n, {4600, 4620})) return "Intel HD Graphics 630";
    if (en(n, {4900, 4920, 4930, 4950, 5400, 5420, 5900, 5905, 5920, 5925, 6400, 6405})) return "Intel UHD Graphics 610";
    if (en(n, {5500, 5600, 5620, 6500, 6505, 6600, 6605})) return "Intel UHD Graphics 630";
    if (en(n, {6900, 7400})) return "Intel UHD Graphics 710";
    return std::nullopt;
}

std::optional<std::string> grafica_core_i(const std::string& nivel, const std::string& modelo, const std::string& sufijo) {
    auto n = numero(nivel);
    if (!n) return std::nullopt;
    auto r = igpu::grafica_integrada(static_cast<int>(*n), modelo, sufijo);
    // The shared lookup can end in states other than a name; they are all reduced to nullopt here.
    if (r.estado != igpu::Integrada::Estado::nombre) return std::nullopt;
    return r.nombre;
}

// The first pattern that matches settles the answer, even when that answer is nullopt, so the
// order of the blocks is part of the result.
std::optional<std::string> familia_intel(const std::string& c) {
    std::string g1, g2, g3, g4;
    if (RE2::PartialMatch(c, pat(igpu::Patron::core_ultra), &g1, &g2, &g3, &g4)) {
        auto gama = numero(g1);
        auto serie = numero(g2);
        if (!gama || !serie) return std::nullopt;
        return core_ultra(*gama, *serie, g3, g4);
    }
    if (RE2::PartialMatch(c, pat(igpu::Patron::core_serie), &g1, &g2, &g3, &g4)) {
        auto gama = numero(g1);
        auto serie = numero(g2);
        if (!gama || !serie) return std::nullopt;
        if ((*serie == 1 && g4 == "u") || (*serie == 2 && g4 == "h")) {
            // Execution units rise with the tier: 64 for 3, 80 for 5 and 96 for the rest. Tier 5
            // gives "Intel Graphics (80 EU)".
            std::uint32_t eu = *gama == 3 ? 64 : *gama == 5 ? 80 : 96;
            return fmt::format("Intel {} ({} EU)", "Graphics", eu);
        }
        return std::nullopt;
    }
    if (RE2::PartialMatch(c, pat(igpu::Patron::serie_n), &g1)) {
        auto n = numero(g1);
        if (!n) return std::nullopt;
        // Zero stands for a model that isn't listed and is turned into nullopt below.
        std::uint32_t eu = 0;
        if (*n == 95) eu = 16;
        else if (en(*n, {97, 100, 150})) eu = 24;
        else if (en(*n, {200, 250, 300, 305, 355})) eu = 32;
        if (!eu) return std::nullopt;
        return fmt::format("Intel {} ({} EU)", "UHD Graphics", eu);
    }
    if (RE2::PartialMatch(c, pat(igpu::Patron::pentium_celeron_g), &g1)) {
        auto n = numero(g1);
        if (!n) return std::nullopt;
        return pentium_g(*n);
    }
    if (RE2::PartialMatch(c, pat(igpu::Patron::core_i), &g1, &g2, &g3)) {
        return grafica_core_i(g1, g2, g3);
    }
    return std::nullopt;
}

}  // namespace

// Produces the form the patterns and word searches work on: lower case, no trademark signs and
// single spaces. "AMD Ryzen(TM) 7  7840U" becomes "amd ryzen 7 7840u".
std::string normalizar_modelo(std::string_view nombre) {
    std::string l = nucleo::texto::minusculas(nombre);
    l = requisitos::quitar_marcas(l, " ");
    for (std::string_view marca : {std::string_view("(r)"), std::string_view("(tm)")}) {
        // Each mark becomes a space instead of vanishing, so the words around it don't join. The
        // search resumes just after that space.
        for (auto p = l.find(marca); p != std::string::npos; p = l.find(marca, p + 1)) l.replace(p, marca.size(), " ");
    }
    std::string r;
    std::string actual;
    // Appends the word in progress. Doing nothing when it is empty is what collapses runs of
    // blanks and avoids a leading space.
    auto cerrar = [&] {
        if (actual.empty()) return;
        if (!r.empty()) r += ' ';
        r += actual;
        actual.clear();
    };
    for (char ch : l) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v') cerrar();
        else actual += ch;
    }
    // The last word has no blank after it and would be lost without this call.
    cerrar();
    return r;
}

// Intel adapters count as integrated unless the Arc pattern matches. For AMD, "rx" is tested
// first, so a discrete card is ruled out before the broad word "graphics" can claim it. Names of
// other makers give false and are thus treated as discrete.
bool es_integrada(std::string_view nombre_grafica) {
    std::string n = normalizar_modelo(nombre_grafica);
    if (contiene(n, "intel")) return !RE2::PartialMatch(n, pat(igpu::Patron::arc));
    if (contiene(n, "amd") || contiene(n, "radeon")) {
        if (contiene(n, "rx")) return false;
        return contiene(n, "graphics") || RE2::PartialMatch(n, pat(igpu::Patron::radeon_ms)) || contiene(n, "custom gpu");
    }
    return false;
}

std::string grafica_integrada_de_cpu(std::string_view nombre_grafica, std::string_view nombre_cpu) {
    std::string propio(nombre_grafica);
    if (!es_integrada(nombre_grafica)) return propio;
    // A digit means the name already states a model, as in "AMD Radeon 780M", so the processor
    // isn't consulted.
    if (std::any_of(propio.begin(), propio.end(), [](char c) { return c >= '0' && c <= '9'; })) return propio;
    std::string c = normalizar_modelo(nombre_cpu);
    std::optional<std::string> r;
    // AMD has to be tested first: a name such as "AMD Ryzen 5 5600G 6-Core Processor" also
    // contains "core" and would otherwise go to the Intel rules.
    if (contiene(c, "amd") || contiene(c, "ryzen") || contiene(c, "athlon")) r = familia_amd(c);
    else if (contiene(c, "intel") || contiene(c, "core") || contiene(c, "pentium") || contiene(c, "celeron"))
        r = familia_intel(c);
    return r.value_or(propio);
}

// Splits a four-digit model into generation and remainder, then applies that generation's rules by
// suffix. For 7840 with "u", gen is 7 and a is 840; the ending 40 with hundreds 8 leads to Radeon
// 780M. Combinations outside the rules give nullopt.
std::optional<std::string> grafica_ryzen(std::uint32_t numero, std::string_view sufijo) {
    bool desnudo = sufijo.empty() || sufijo == "x" || sufijo == "xt" || sufijo == "x3d";
    char primera = sufijo.empty() ? 0 : sufijo[0];
    // Only the first letter counts, so "hs" and "hx" are also mobile here.
    bool movil = primera == 'h' || primera == 'u' || primera == 'c';
    bool apu = primera == 'g';
    if (!sufijo.empty() && contiene(sufijo, "f")) return std::nullopt;
    std::uint32_t gen = numero / 1000, a = numero % 1000;
    switch (gen) {
        case 2:
            // 2200 with "g" has Vega 8, and 2400 with "g" has Vega 11.
            if (apu) return vega(a < 400 ? 8 : 11);
            if (movil) {
                if (a == 200) return vega(3);
                if (a == 300) return vega(6);
                if (a == 500 || a == 600) return vega(8);
                if (a == 700) return vega(10);
                if (a == 800) return vega(11);
            }
            return std::nullopt;
        case 3:
            if (apu) return vega(a < 400 ? 8 : 11);
            if (movil) {
                if (en(a, {200, 250})) return vega(3);
                if (en(a, {300, 350})) return vega(6);
                if (en(a, {450, 500, 550})) return vega(8);
                if (a == 580) return vega(9);
                if (en(a, {700, 750})) return vega(10);
                if (a == 780) return vega(11);
            }
            return std::nullopt;
        case 4:
            if (apu) {
                if (en(a, {300, 350})) return vega(6);
                if (en(a, {600, 650})) return vega(7);
                if (en(a, {700, 750})) return vega(8);
            } else if (movil) {
                if (a == 300) return vega(5);
                if (en(a, {450, 500, 600})) return vega(6);
                if (en(a, {680, 700})) return vega(7);
                // The one place in this generation where the suffix changes the answer: 4800 with
                // "u" has Vega 8, with "h" Vega 7.
                if (a == 800) return vega(sufijo == "u" ? 8 : 7);
                if (en(a, {900, 980})) return vega(8);
            }
            return std::nullopt;
        case 5:
            if (apu) {
                if (a == 300) return vega(6);
                if (en(a, {500, 600})) return vega(7);
                if (a == 700) return vega(8);
            } else if (movil) {
                if (en(a, {300, 400, 425, 560})) return vega(6);
                if (en(a, {500, 600, 625})) return vega(7);
                if (en(a, {700, 800, 825, 900, 980})) return vega(8);
            }
            return std::nullopt;
        case 6:
            // 6600 with "h" gives 660M, and 6800 with "u" gives 680M.
            if (movil) return a < 700 ? "AMD Radeon 660M" : "AMD Radeon 680M";
            return std::nullopt;
        case 7: {
            if (desnudo) return "AMD Radeon Graphics (2 CU)";
            // Must come before the rules by ending. "hx" also counts as mobile, so 7945 would
            // reach the ending 45 and be named 780M.
            if (empieza(sufijo, "hx")) return "AMD Radeon 610M";
            if (!movil) return std::nullopt;
            // In this generation the last two digits tell the graphics family and the hundreds the
            // size. 7530 with "u" has ending 30 and hundreds 5, which gives Vega 7; 7735 with "hs"
            // gives 680M.
            std::uint32_t ultimas = a % 100, centenas = a / 100;
            if (ultimas == 20) return "AMD Radeon 610M";
            if (ultimas == 30) {
                if (centenas == 3) return vega(6);
                if (centenas == 4 || centenas == 5) return vega(7);
                return vega(8);
            }
            if (ultimas == 35 || ultimas == 36) return a < 700 ? "AMD Radeon 660M" : "AMD Radeon 680M";
            if (ultimas == 40 || ultimas == 45) {
                if (centenas == 4 || centenas == 5) return "AMD Radeon 740M";
                if (centenas == 6) return "AMD Radeon 760M";
                return "AMD Radeon 780M";
            }
            return std::nullopt;
        }
        case 8:
            // Desktop "g" and mobile models share these ranges: 8600 with "g" gives 760M and 8845
            // with "hs" gives 780M.
            if (apu || movil) {
                if (a >= 300 && a <= 599) return "AMD Radeon 740M";
                if (a >= 600 && a <= 699) return "AMD Radeon 760M";
                return "AMD Radeon 780M";
            }
            return std::nullopt;
        case 9:
            if (desnudo) return "AMD Radeon Graphics (2 CU)";
            if (empieza(sufijo, "hx")) return "AMD Radeon 610M";
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Extracts the four identifiers from a plug and play id. All of them are required; if one is
// missing, cut short or not hexadecimal, the result is nullopt. The text is raised to upper case
// first, so hex4 only needs to accept A to F.
std::optional<IdsPci> ids_pci(std::string_view id_pnp) {
    std::string u = mayusculas_ascii(id_pnp);
    auto hex4 = [&](std::size_t desde) -> std::optional<std::uint16_t> {
        // Adding to desde, instead of subtracting from the size, avoids unsigned wraparound when
        // the text has fewer than four characters.
        if (desde + 4 > u.size()) return std::nullopt;
        std::uint16_t v = 0;
        for (std::size_t i = desde; i < desde + 4; ++i) {
            char c = u[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return std::nullopt;
            v = static_cast<std::uint16_t>(v * 16 + d);
        }
        return v;
    };
    auto tras = [&](std::string_view marca, std::size_t salto) -> std::optional<std::uint16_t> {
        auto p = u.find(marca);
        if (p == std::string::npos) return std::nullopt;
        return hex4(p + marca.size() + salto);
    };
    auto ven = tras("VEN_", 0);
    auto dev = tras("DEV_", 0);
    auto sdev = tras("SUBSYS_", 0);
    // The eight digits after SUBSYS_ hold the device first and the vendor last, so the vendor is
    // read four places further on. "SUBSYS_12345678" gives device 1234 and vendor 5678.
    auto sven = tras("SUBSYS_", 4);
    if (!ven || !dev || !sdev || !sven) return std::nullopt;
    // IdsPci stores the subsystem vendor before the device, the reverse of the order in the text.
    return IdsPci{*ven, *dev, *sven, *sdev};
}

// Adapter names can be localised, so the Russian, Japanese and Chinese spellings are searched as
// well.
bool nombre_microsoft(std::string_view nombre) {
    std::string l = nucleo::texto::minusculas(nombre);
    return contiene(l, "microsoft") || contiene(l, "майкрософт") || contiene(l, "マイクロソフト") || contiene(l, "微软");
}

// Either a true "basico" flag or a Microsoft name is enough; a false flag doesn't settle it and
// the name is still checked. An entry that isn't an object gives false, and graficas_reales later
// discards it for having no name.
bool grafica_basica(const Json& entrada) {
    if (!entrada.is_object()) return false;
    auto b = entrada.find("basico");
    if (b != entrada.end() && b->is_boolean() && b->get<bool>()) return true;
    auto n = entrada.find("nombre");
    return n != entrada.end() && n->is_string() && nombre_microsoft(n->get_ref<const std::string&>());
}

bool grafica_virtual(std::string_view nombre) {
    if (nombre_microsoft(nombre)) return true;
    // Searched as fragments anywhere in the name. The space after "meta" keeps it from matching
    // longer words such as "metal".
    static const std::array<std::string_view, 16> marcas = {
        "basic",  "remote", "virtual", "parsec",  "playcast",  "shadowdisplay",   "meta ",   "citrix",
        "vmware", "hyper-v", "idd",    "spacedesk", "displaylink", "indirect display", "skypc", "accessibility display"};
    std::string l = nucleo::texto::minusculas(nombre);
    return std::any_of(marcas.begin(), marcas.end(), [&](std::string_view m) { return contiene(l, m); });
}

// Keeps the input order and skips basic, unnamed and virtual entries. Fields of the wrong type are
// treated as missing, not as errors.
std::vector<GraficaReal> graficas_reales(const std::vector<Json>& gpus) {
    std::vector<GraficaReal> r;
    for (const auto& e : gpus) {
        if (grafica_basica(e)) continue;
        std::string nombre;
        if (e.is_object()) {
            auto n = e.find("nombre");
            if (n != e.end() && n->is_string()) nombre = recortado(nucleo::utf8::con_sustitucion(n->get_ref<const std::string&>()));
        }
        if (nombre.empty() || grafica_virtual(nombre)) continue;
        float gib = 0;
        if (e.is_object()) {
            auto v = e.find("vram");
            // Converts bytes to GiB: 8589934592 becomes 8. Without a numeric "vram" the card stays
            // at 0 and sorts behind those of its kind with known memory.
            if (v != e.end() && v->is_number()) gib = static_cast<float>(v->get<double>() * std::ldexp(1.0, -30));
        }
        r.push_back({std::move(nombre), gib});
    }
    return r;
}

int orden_graficas(const GraficaReal& a, const GraficaReal& b) {
    bool ia = es_integrada(a.nombre), ib = es_integrada(b.nombre);
    // The kind outweighs memory: a discrete card with 4 GiB goes before an integrated one with 16.
    if (ia != ib) return ia ? 1 : -1;
    if (a.vram_gib > b.vram_gib) return -1;
    if (a.vram_gib < b.vram_gib) return 1;
    return 0;
}

void ordenar_graficas(std::vector<GraficaReal>& g) {
    // Comparing with < 0 makes equal cards count as neither before the other, the strict order the
    // sort requires.
    std::stable_sort(g.begin(), g.end(), [](const GraficaReal& a, const GraficaReal& b) { return orden_graficas(a, b) < 0; });
}

}  // namespace hw
