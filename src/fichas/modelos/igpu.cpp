/*
 * Names the graphics built into an Intel Core i processor and holds the patterns that pick model
 * numbers out of hardware names. `grafica_integrada` splits the digits into generation and rest,
 * sorts the suffix into desktop or mobile, then walks one case per generation, narrow rules before
 * broad ones. A combination that no rule covers yields `desconocida` instead of a guess. `patron`
 * serves the regular expressions from one process-wide table, compiling each at its first request.
 */
#include "fichas/modelos/igpu.hpp"

#include <fmt/core.h>
#include <re2/re2.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>

namespace igpu {

namespace {

using Estado = Integrada::Estado;

Integrada con_nombre(std::string nombre) { return {Estado::nombre, std::move(nombre)}; }
// "Intel " is added here, so `familia` comes without it: ("UHD Graphics", 24) gives "Intel UHD
// Graphics (24 EU)", a form the EU pattern in puntuar.cpp can read back.
Integrada con_unidades(std::string_view familia, int unidades) {
    return con_nombre(fmt::format("Intel {} ({} EU)", familia, unidades));
}
const Integrada ninguna{Estado::ninguna, {}};
const Integrada desconocida{Estado::desconocida, {}};

// Empty text passes too, so callers check the length first where digits must be present.
bool solo_digitos(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool es_uno_de(std::string_view s, std::initializer_list<std::string_view> lista) {
    for (auto v : lista)
        if (s == v) return true;
    return false;
}

}  // namespace

Integrada grafica_integrada(int nivel, std::string_view modelo, std::string_view sufijo) {
    int generacion = 0;
    std::string_view resto;
    // Five digits or a leading 1 mean a two-digit generation: "12700" splits into 12 and "700",
    // "1065" into 10 and "65", while "8250" gives 8 and "250".
    if (modelo.size() == 5 || modelo.starts_with('1')) {
        if (modelo.size() < 2 || !solo_digitos(modelo.substr(0, 2))) return desconocida;
        generacion = (modelo[0] - '0') * 10 + (modelo[1] - '0');
        resto = modelo.substr(2);
    } else {
        if (modelo.size() < 4 || !solo_digitos(modelo.substr(0, 4))) return desconocida;
        generacion = modelo[0] - '0';
        resto = modelo.substr(1, 3);
    }
    if (!solo_digitos(resto)) return desconocida;
    // Only a rest of exactly three digits takes part in the rules that name one.
    const std::string_view r3 = resto.size() == 3 ? resto : std::string_view{};
    const bool cinco = modelo.size() == 5;

    // Both exits stand before the generation rules, because a 12400f would otherwise be given the
    // name of the 12400.
    if (sufijo.find('f') != std::string_view::npos) return ninguna;
    if (sufijo == "x" || sufijo == "xe") return ninguna;
    // The letter "p" counts as desktop only below generation 10; generations 12 and 13 treat it
    // together with "u" further down.
    const bool sobremesa = sufijo.empty() || es_uno_de(sufijo, {"s", "t", "k", "ks", "te"}) ||
                           (sufijo == "p" && generacion < 10);
    const bool movil_h = sufijo.starts_with('h');
    const bool alto = nivel == 7 || nivel == 9;

    switch (generacion) {
        case 6:
            // Has to precede the general desktop line, which would name HD Graphics 530 for a
            // 6800k or 6900k.
            if (sobremesa && nivel == 7 && (resto.starts_with('8') || resto.starts_with('9'))) return ninguna;
            if (sobremesa && modelo == "6098") return con_nombre("Intel HD Graphics 510");
            if (sobremesa) return con_nombre("Intel HD Graphics 530");
            if (sufijo == "u") {
                if (es_uno_de(r3, {"260", "360", "560", "650"})) return con_nombre("Intel Iris Graphics 540");
                if (es_uno_de(r3, {"267", "287", "567"})) return con_nombre("Intel Iris Graphics 550");
                return con_nombre("Intel HD Graphics 520");
            }
            if (sufijo == "y") return con_nombre("Intel HD Graphics 515");
            if (movil_h) {
                if (es_uno_de(r3, {"770", "970"})) return con_nombre("Intel Iris Pro Graphics 580");
                return con_nombre("Intel HD Graphics 530");
            }
            return desconocida;
        case 7:
            if (sobremesa || movil_h) return con_nombre("Intel HD Graphics 630");
            if (sufijo == "u") {
                if (es_uno_de(r3, {"260", "360", "560", "660"})) return con_nombre("Intel Iris Plus Graphics 640");
                if (es_uno_de(r3, {"267", "287", "567"})) return con_nombre("Intel Iris Plus Graphics 650");
                return con_nombre("Intel HD Graphics 620");
            }
            if (sufijo == "y") return con_nombre("Intel HD Graphics 615");
            return desconocida;
        case 8:
        case 9:
            // The u, y and g rules belong to generation 8 alone; a generation 9 model with one of
            // those suffixes ends as `desconocida`.
            if (generacion == 8) {
                if (sufijo == "u") {
                    if (es_uno_de(r3, {"259", "269", "279", "559", "569"}))
                        return con_nombre("Intel Iris Plus Graphics 655");
                    return con_nombre("Intel UHD Graphics 620");
                }
                if (sufijo == "y") return con_nombre("Intel UHD Graphics 615");
                if (sufijo == "g") return con_nombre("Intel HD Graphics 630");
            }
            if (sobremesa || movil_h) return con_nombre("Intel UHD Graphics 630");
            return desconocida;
        case 10:
            // The digit count separates two naming schemes within this generation: 10750h matches
            // here with 24 EU, while 1065g7 has four digits and is decided by its "g7", 64 EU.
            if (cinco && sobremesa) return con_nombre("Intel UHD Graphics 630");
            if (cinco && movil_h) return con_unidades("UHD Graphics", 24);
            if (sufijo == "g1") return con_unidades("UHD Graphics", 32);
            if (sufijo == "g4") return con_unidades("Iris Plus Graphics", 48);
            if (sufijo == "g7") return con_unidades("Iris Plus Graphics", 64);
            if (sufijo == "u") return con_unidades("UHD Graphics", modelo == "10110" ? 23 : 24);
            return desconocida;
        case 11:
            if (cinco && sobremesa)
                return con_nombre(resto.starts_with('4') ? "Intel UHD Graphics 730" : "Intel UHD Graphics 750");
            if (cinco && movil_h) {
                // Numbers with their own unit count come first: 11300h gives 80 and 11370h gives
                // 96, whereas 11800h drops to the general 16.
                if (r3 == "300") return con_unidades("Iris Xe Graphics", 80);
                if (es_uno_de(r3, {"320", "370", "375"})) return con_unidades("Iris Xe Graphics", 96);
                return con_unidades("UHD Graphics", 16);
            }
            if (sufijo == "g4") return con_unidades("UHD Graphics", 48);
            if (sufijo == "g7") return con_unidades("Iris Xe Graphics", alto ? 96 : 80);
            return desconocida;
        case 12:
        case 13:
        case 14:
            if (cinco) {
                if (sobremesa)
                    return con_nombre(!resto.empty() && resto[0] > '4' ? "Intel UHD Graphics 770"
                                                                       : "Intel UHD Graphics 730");
                // "hx" also begins with "h", so it is tested before `movil_h`; in the other order
                // a 13900hx would get 96 units instead of 32.
                if (sufijo.starts_with("hx")) return con_unidades("UHD Graphics", alto ? 32 : 16);
                if (movil_h) {
                    // These numbers override the tier rules below: a 12450h has 48 units, not the
                    // 80 of tier 5.
                    if (es_uno_de(r3, {"420", "450"})) return con_unidades("UHD Graphics", 48);
                    if (es_uno_de(r3, {"620", "650"})) return con_unidades("UHD Graphics", 64);
                    if (nivel == 3) return con_unidades("UHD Graphics", 48);
                    if (nivel == 5) return con_unidades("Iris Xe Graphics", 80);
                    if (alto) return con_unidades("Iris Xe Graphics", 96);
                }
                return desconocida;
            }
            // Four-digit models only, as five digits have returned by now: 1235u at tier 5 gives
            // 80 units. Generation 14 is left out and stays `desconocida`.
            if (generacion <= 13 && (sufijo == "u" || sufijo == "p")) {
                if (nivel == 3) return con_unidades("UHD Graphics", 64);
                if (nivel == 5) return con_unidades("Iris Xe Graphics", 80);
                if (alto) return con_unidades("Iris Xe Graphics", 96);
            }
            return desconocida;
        default:
            return desconocida;
    }
}

namespace {

// Indexed by `Patron`, so the order must match the enum in the header exactly; a new pattern needs
// its entry at the same position in both.
constexpr std::array<const char*, 12> textos_patrones = {
    R"(\bradeon\s+(\d{3,4})([ms])\b)",
    R"(\bradeon\s+vega\s+(\d{1,2})\b)",
    R"(\bryzen\s+ai\s+(?:(max\+?)\s+|[579]\s+)(?:pro\s+)?(?:hx\s+)?(\d{3})\b)",
    R"(\bryzen\s+z([12])(?:\s+(extreme|go))?\b)",
    R"(\bathlon\s+(?:gold\s+|silver\s+|pro\s+)?(\d{3,4}[a-z]*)\b)",
    R"(\bryzen\s+[3579]\s+(?:pro\s+)?(\d{4})([a-z0-9]*)\b)",
    R"(\bcore\s+ultra\s+x?([3579])\s+(\d)(\d{2})([a-z]*)\b)",
    R"(\bcore\s+([357])\s+(\d)(\d{2})([a-z]*)\b)",
    R"(\b(?:i3\s*-?\s*)?n(\d{2,3})\b)",
    R"(\b(?:pentium|celeron)\s+(?:gold\s+|silver\s+)?g(\d{4}))",
    R"(\bi([3579])\s*-?\s*(\d{4,5})([a-z]*\d?)\b)",
    R"(\barc\s*(a\d{3}|b[5-9]\d{2}))",
};

// Each pattern is compiled by the first lookup that needs it.
struct Patrones {
    // One flag per pattern, so compiling one never blocks a thread that needs another.
    std::array<std::once_flag, textos_patrones.size()> hecho;
    std::array<std::unique_ptr<re2::RE2>, textos_patrones.size()> lista;
};

Patrones& patrones() {
    static Patrones p;
    return p;
}

}  // namespace

const re2::RE2& patron(Patron p) {
    auto& todos = patrones();
    const auto i = static_cast<std::size_t>(p);
    // If compiling throws, the flag stays unset and the next caller tries again. Once set, the
    // pointer is not replaced, so the returned reference holds until the program ends.
    std::call_once(todos.hecho[i], [&] { todos.lista[i] = std::make_unique<re2::RE2>(textos_patrones[i]); });
    return *todos.lista[i];
}

}  // namespace igpu
