#include "biblioteca/sesiones/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "configuracion/configuracion.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
#include "fps/ajustes.hpp"
#include "fps/anfitrion.hpp"
#include "fps/hud_lectura.hpp"
#include "graficos/graficos_editar.hpp"
#include "hw/gpu_extra.hpp"
#include "hw/hw.hpp"
#include "hw/whea.hpp"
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
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/partes.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"

namespace sesiones::adaptadores {

bool PotatoDeSesiones::potato_activo() { return s_->en_potato.load(); }

std::optional<std::vector<plataforma::Proceso>> ProcesosDeSesiones::procesos_recientes() { return procesos_recientes(15); }

std::optional<std::vector<plataforma::Proceso>> ProcesosDeSesiones::procesos_recientes(std::uint64_t edad) {
    const auto ahora = nucleo::reloj::segundos_utc();
    auto vistos = s_->vistos_recientes(ahora < 0 ? 0 : static_cast<std::uint64_t>(ahora), edad);
    if (!vistos) return std::nullopt;
    return vistos->procesos;
}

std::vector<std::string> IdsEnMarcha::juegos_en_marcha() { return s_->en_marcha(); }

std::vector<std::string> IdsEnMarcha::juegos_abiertos() { return s_->en_marcha(); }

std::vector<std::string> ExesDeSesiones::exes_de_juego(const biblioteca::Juego& j) {
    std::vector<std::string> r;
    {
        auto g = s_->exes_de_cerrados.bloquear();
        if (auto it = g->find(j.id); it != g->end()) r = it->second;
    }
    if (!r.empty()) return r;
    auto g = h_->mapa.bloquear();
    if (auto it = g->find(j.id); it != g->end()) r = it->second.exes;
    return r;
}

}  // namespace sesiones::adaptadores
