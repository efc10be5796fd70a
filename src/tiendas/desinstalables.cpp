/*
 * Reads the machine's uninstall subkeys into name/value lists and keeps the last reading in
 * Estado. The lock is held through the whole reading, so a second caller waits and then takes the
 * fresh list instead of reading the registry again.
 */
#include "tiendas/desinstalables.hpp"

#include <chrono>
#include <memory>
#include <optional>

#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/lanzador_archivos.hpp"

namespace tiendas {

namespace desinstalables_detalle {
namespace {

constexpr std::string_view kClave = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view kValores[] = {"DisplayName", "Publisher", "UninstallString", "InstallLocation"};
constexpr auto kVida = std::chrono::seconds(8);

std::vector<EntradaDesinstalar> leer_registro() {
    std::vector<EntradaDesinstalar> lista;
    for (const auto& vista : lanzador::en_ambas_vistas(kClave)) {
        for (const auto& nombre : vista.subclaves()) {
            auto sub = vista.abrir(nombre);
            // A subkey that cannot be opened is skipped, while one with none of the four values
            // still gives an empty entry.
            if (!sub) continue;
            EntradaDesinstalar e;
            for (auto v : kValores)
                if (auto t = sub.texto(v)) e.emplace_back(std::string(v), std::move(*t));
            lista.push_back(std::move(e));
        }
    }
    return lista;
}

}  // namespace
}  // namespace desinstalables_detalle

std::vector<EntradaDesinstalar> leer_desinstalables(Estado& estado) {
    namespace d = desinstalables_detalle;
    // A holder that failed left at worst a stale list: it is used all the same.
    auto g = estado.desinstalables.bloquear();
    auto registro = plataforma::registro();
    const auto ahora = nucleo::reloj::monotono();
    // The cast drops fractions: at 7.9 seconds the list is still used, at 8.0 it is read again.
    if (g->leido && g->origen.lock() == registro &&
        std::chrono::duration_cast<std::chrono::seconds>(ahora - *g->leido) < d::kVida)
        return g->lista;
    auto lista = d::leer_registro();
    // The age counts from before the reading began, not from its end.
    g->leido = ahora;
    g->origen = registro;
    g->lista = lista;
    return lista;
}

}  // namespace tiendas
