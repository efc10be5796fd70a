#include "savevyr/bd/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
#include "graficos/graficos_editar.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/entrada_global.hpp"
#include "plataforma/mandos.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/teclas_globales.hpp"
#include "plataforma/ventana_activa.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/conectar.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/resolver.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/partes.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"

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
    for (auto& k : savevyr::bd::rutas_config_bd(j, savevyr::bd::marcadores_de_juego(j)).claves) r.push_back(std::move(k));
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

}  // namespace savevyr::bd::adaptadores
