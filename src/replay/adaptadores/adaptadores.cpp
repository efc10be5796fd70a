#include "replay/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "configuracion/configuracion.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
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
#include "replay/ajustes.hpp"
#include "replay/audio_salida.hpp"
#include "replay/conectar.hpp"
#include "replay/estado.hpp"
#include "replay/teclas.hpp"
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

namespace replay::adaptadores {

perfiles_sesion::DuracionReplay::Duracion ReplayDelJuego::duracion_replay(const std::string& id) {
    const auto a = replay::leer_ajustes();
    Duracion d;
    if (auto it = a.por_juego.find(id); it != a.por_juego.end()) d.juego = it->second;
    d.general = a.segundos;
    return d;
}

nucleo::Resultado<void> ReplayDelJuego::guardar_duracion_replay(const std::string& id, std::optional<std::uint32_t> segundos) {
    auto a = replay::leer_ajustes();
    if (segundos) a.por_juego[id] = *segundos;
    else a.por_juego.erase(id);
    auto r = replay::guardar_ajustes(std::move(a));
    if (!r) return r.error();
    return {};
}

}  // namespace replay::adaptadores
