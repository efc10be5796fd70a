#include "fps/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/sesiones/estado.hpp"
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
#include "savevyr/partes.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"

namespace fps::adaptadores {

std::vector<std::pair<std::string, std::string>> PrecargaDeFotogramas::entorno_lanzamiento() {
    if (gl_.empty() || !fps::leer_ajustes().activado) return {};
    // The program inherits this process's own environment, so that is what it adds to.
    const char* actual = std::getenv("LD_PRELOAD");
    return fps::entorno_precarga(gl_, actual ? std::optional<std::string>(actual) : std::nullopt);
}

}  // namespace fps::adaptadores
