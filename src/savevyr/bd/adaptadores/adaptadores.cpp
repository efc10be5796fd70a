#include "savevyr/bd/adaptadores/adaptadores.hpp"

#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/resolver.hpp"

namespace savevyr::bd::adaptadores {

std::vector<std::filesystem::path> LugaresDeGuardados::ubicaciones(const biblioteca::Juego& j) {
    std::vector<std::filesystem::path> r;
    for (const auto& u : savevyr::bd::resolver_ubicaciones(*c_, j))
        if (!u.ruta.starts_with("HKCU\\")) r.emplace_back(u.ruta);
    return r;
}

std::vector<std::filesystem::path> LugaresDeGuardados::archivos_config(const biblioteca::Juego& j) {
    return savevyr::bd::archivos_config_aprendidos(*c_, j.id);
}

std::vector<std::string> LugaresDeGuardados::claves_registro(const biblioteca::Juego& j) {
    auto r = savevyr::bd::claves_aprendidas(*c_, j.id);
    for (auto& k : savevyr::bd::rutas_config_bd(*c_, j, savevyr::bd::marcadores_de_juego(j)).claves) r.push_back(std::move(k));
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

}  // namespace savevyr::bd::adaptadores
