#include "savevyr/observar/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "configuracion/configuracion.hpp"
#include "fichas/portadas.hpp"
#include "fichas/requisitos.hpp"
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
#include "savevyr/observar/aprender.hpp"
#include "savevyr/partes.hpp"
#include "supabase/informe/datos/datos.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"

namespace savevyr::observar::adaptadores {

void AprendizajeDeGuardados::vigilar_carpetas(const biblioteca::Juego& juego) { a_->vigilar_carpetas(juego); }

void AprendizajeDeGuardados::aprender_ubicaciones(const std::optional<biblioteca::Juego>& ultimo) {
    a_->aprender_ubicaciones(ultimo);
}

}  // namespace savevyr::observar::adaptadores
