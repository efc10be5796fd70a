#include "tiendas/epic_ventana.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace tiendas {

namespace {

// The launcher's own file name only: "EpicGamesLauncher.exe.bak" or "NotEpicGamesLauncher.exe"
// are not it. Paths may come in Windows form (Wine) or the host's.
bool es_el_lanzador(std::string ruta) {
    constexpr std::string_view kFinal = "\\epicgameslauncher.exe";
    for (auto& c : ruta) {
        if (c == '/') c = '\\';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ruta.size() >= kFinal.size() && std::string_view(ruta).ends_with(kFinal);
}

}  // namespace

bool restaurar_epic() {
    auto ventanas = plataforma::lista_ventanas()->ventanas();
    if (!ventanas) return false;
    std::map<std::uint32_t, std::string> rutas;
    for (const auto& p : plataforma::procesos()->listar())
        if (p.ruta) rutas[p.pid] = p.ruta->string();
    bool encontrada = false, restaurada = false;
    for (const auto& v : *ventanas) {
        auto r = rutas.find(v.pid);
        if (v.pid == 0 || r == rutas.end() || !es_el_lanzador(r->second)) continue;
        encontrada = true;
        if (v.minimizada && plataforma::lista_ventanas()->restaurar(v.id)) restaurada = true;
    }
    if (restaurada) nucleo::reloj::dormir(std::chrono::seconds(1));
    return encontrada;
}

}  // namespace tiendas
