#include "graficos/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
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
#include "savevyr/carpetas.hpp"
#include "savevyr/partes.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/informe/semana.hpp"
#include "tiendas/steam.hpp"

namespace graficos::adaptadores {

std::optional<Json> AjustesParaInforme::ajustes(const biblioteca::Juego& juego) {
    auto a = graficos_editar::ajustes_actuales(*lugares_, juego);
    if (!a) return std::nullopt;
    return Json(*a);
}

}  // namespace graficos::adaptadores
