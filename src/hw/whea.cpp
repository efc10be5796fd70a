/*
 * Counts hardware errors and graphics driver resets that the system log recorded since a game
 * started, and tells the user about them. revisar_tras_partida drives it: resumen_desde runs one
 * log query per kind of event, the counts go out as a "whea" event, and up to two desktop notices
 * follow. A log that can't be read for the hardware counts ends the check silently, which keeps it
 * apart from a log with no errors.
 */
#include "hw/whea.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/registro_eventos.hpp"

namespace whea {

namespace {

using nucleo::json::campo;

constexpr std::array kCamposWhea{
    campo<&Whea::total>("total"),
    campo<&Whea::procesador>("procesador"),
    campo<&Whea::memoria>("memoria"),
    campo<&Whea::pcie>("pcie"),
    campo<&Whea::driver>("driver"),
};

}  // namespace

void to_json(Json& j, const Whea& w) { nucleo::json::escribir_campos(j, w, kCamposWhea); }

// Starting from zeros keeps counts that w held before from surviving where a key is missing.
void from_json(const Json& j, Whea& w) {
    w = Whea{};
    nucleo::json::leer_campos(j, w, kCamposWhea);
}

Json escribir_conteo(const Whea& w) { return Json(w); }

// Builds an XPath filter for the event log. A window of 5000, "Display" and "EventID=4101" give
// *[System[Provider[@Name='Display'] and (EventID=4101) and TimeCreated[timediff(@SystemTime) <=
// 5000]]]. The parentheses keep a filter with "or" in it from mixing with the conditions around
// it.
std::string consulta(std::uint64_t ventana_ms, std::string_view proveedor, std::optional<std::string_view> filtro) {
    std::string clausula;
    if (filtro) clausula = " and (" + std::string(*filtro) + ")";
    return "*[System[Provider[@Name='" + std::string(proveedor) + "']" + clausula +
           " and TimeCreated[timediff(@SystemTime) <= " + std::to_string(ventana_ms) + "]]]";
}

// Nothing means the log could not be counted, which is not the same as a count of 0.
std::optional<std::uint32_t> contar_eventos(std::uint64_t ventana_ms, std::string_view proveedor,
                                            std::optional<std::string_view> filtro) {
    auto n = plataforma::registro_eventos()->contar("System", consulta(ventana_ms, proveedor, filtro));
    if (!n) return std::nullopt;
    // Capped and not just cast: 4294967296 events would otherwise wrap round to 0 and look like
    // none.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, std::numeric_limits<std::uint32_t>::max()));
}

// One failed count among the first four discards the summary, since a partial one would pass for a
// low count.
std::optional<Whea> resumen_desde(std::int64_t inicio) {
    // The log is asked for the last so many milliseconds, and each query takes the time anew: the
    // span is worked out just before each one, so every query starts 5 s before `inicio` however
    // long the ones before it took.
    const auto ventana = [inicio = std::max<std::int64_t>(inicio, 0)] {
        const std::int64_t ahora =
            std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::ahora().time_since_epoch()).count();
        // A start still to come counts from now; compared in seconds first, it is never multiplied
        // past the type's range.
        const std::int64_t desde = inicio > ahora / 1000 ? ahora : inicio * 1000;
        // A start at second 1000 asked about at 1060000 ms gives 60000 + 5000 = 65000 ms; a start
        // still to come gives 5000.
        return static_cast<std::uint64_t>(std::max<std::int64_t>(ahora - desde, 0) + 5000);
    };
    Whea w;
    // Pairs a query with the counter in w that takes its answer. The total has no filter, so it
    // also includes events of the provider with other identifiers and can exceed the sum of the
    // three parts.
    struct Paso {
        std::uint32_t* campo;
        std::optional<std::string_view> filtro;
    };
    for (auto [campo, filtro] : {Paso{&w.total, std::nullopt}, Paso{&w.procesador, "EventID=19"},
                                 Paso{&w.memoria, "EventID=47"}, Paso{&w.pcie, "EventID=17"}}) {
        auto n = contar_eventos(ventana(), kProveedor, filtro);
        if (!n) return std::nullopt;
        *campo = *n;
    }
    // Driver resets come from another provider, and failing to count them gives 0 instead of
    // losing the hardware counts.
    w.driver = contar_eventos(ventana(), "Display", "EventID=4101").value_or(0);
    return w;
}

// Leaves out the parts that are 0: a total of 7 with 4 CPU, 0 RAM and 2 PCIe gives "7 (CPU 4, PCIe
// 2)", and a total of 3 with no parts gives "3".
std::string texto_resumen(const Whea& w) {
    std::string partes;
    for (auto [nombre, n] : {std::pair{"CPU", w.procesador}, std::pair{"RAM", w.memoria}, std::pair{"PCIe", w.pcie}}) {
        if (n == 0) continue;
        if (!partes.empty()) partes += ", ";
        partes += std::string(nombre) + " " + std::to_string(n);
    }
    auto r = std::to_string(w.total);
    if (!partes.empty()) r += " (" + partes + ")";
    return r;
}

namespace {

void notificar(const std::string& titulo, const std::string& cuerpo) {
    // A desktop without a notification service loses the notice, not the check.
    (void)plataforma::notificaciones()->mostrar(titulo, cuerpo);
}

}  // namespace

void revisar_tras_partida(std::optional<std::uint64_t> inicio, const std::optional<std::string>& juego) {
    if (!inicio) return;
    // Capped before the cast, because a larger value would turn negative and be taken as 0,
    // stretching the window back to 1970. The capped value counts as a start still to come.
    auto w = resumen_desde(static_cast<std::int64_t>(std::min<std::uint64_t>(
        *inicio, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))));
    if (!w || (w->total == 0 && w->driver == 0)) return;
    // The event carries the game as given, or an empty text, while the notices below put a fixed
    // name in its place.
    nucleo::emitir("whea", Json{{"juego", juego.value_or("")}, {"whea", escribir_conteo(*w)}});
    std::string nombre = juego && !juego->empty() ? *juego : "Kestrun";
    // The notices name the system that recovered and corrected: Windows only where it is Windows.
    const bool windows = plataforma::entorno()->sistema() == "windows";
    if (w->driver != 0) {
        const std::string n = std::to_string(w->driver);
        notificar(idioma::traducir("El driver de la gráfica se colgó mientras jugabas"),
                  windows ? idioma::traducir("{juego}: el driver de la gráfica se colgó {n} veces y Windows lo recuperó. Suele "
                                             "ser un overclock o undervolt inestable de la gráfica, o el driver: prueba a quitar "
                                             "el OC o a actualizarlo.",
                                             {{"juego", nombre}, {"n", n}})
                          : idioma::traducir("{juego}: el driver de la gráfica se colgó {n} veces y el sistema lo reinició. Suele "
                                             "ser un overclock o undervolt inestable de la gráfica, o el driver: prueba a quitar "
                                             "el OC o a actualizarlo.",
                                             {{"juego", nombre}, {"n", n}}));
    }
    // Independent of the driver notice, so one game can bring both.
    if (w->total != 0) {
        auto texto = texto_resumen(*w);
        std::string detalle = windows ? "WHEA" : idioma::traducir("avisos del kernel");
        // Reuses the list inside the brackets: "7 (CPU 4, PCIe 2)" leaves "CPU 4, PCIe 2". Without
        // brackets the general word chosen above stays, so the sentence has no empty pair.
        if (auto p = texto.find(" ("); p != std::string::npos) {
            detalle = texto.substr(p + 2);
            while (!detalle.empty() && detalle.back() == ')') detalle.pop_back();
        }
        const std::string n = std::to_string(w->total);
        notificar(idioma::traducir("Errores de hardware mientras jugabas"),
                  windows ? idioma::traducir("{juego}: Windows ha corregido {n} errores de hardware ({detalle}). Puede que tu "
                                             "overclock no sea del todo estable.",
                                             {{"juego", nombre}, {"n", n}, {"detalle", detalle}})
                          : idioma::traducir("{juego}: el sistema ha corregido {n} errores de hardware ({detalle}). Puede que tu "
                                             "overclock no sea del todo estable.",
                                             {{"juego", nombre}, {"n", n}, {"detalle", detalle}}));
    }
}

}  // namespace whea
