#include "biblioteca/adaptadores/adaptadores.hpp"

#include "biblioteca/horas.hpp"
#include "biblioteca/juegos/catalogo.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/lanzar.hpp"
#include "biblioteca/juegos/ocultar.hpp"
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
#include "supabase/supabase.hpp"
#include "tiendas/steam.hpp"

namespace biblioteca::adaptadores {

nucleo::Resultado<bool> JuegoEnMarcha::juego_en_ejecucion(const std::string& id) {
    biblioteca::Vecinos v;
    v.biblioteca = b_;
    v.estado = e_;
    return biblioteca::juego_en_ejecucion(v, id);
}

std::optional<replay::JuegoGrabable> BibliotecaParaGrabador::juego(const std::string& id) {
    auto j = biblioteca::juego_de_biblioteca(*b_, id);
    if (!j || !j->carpeta) return std::nullopt;
    return replay::JuegoGrabable{j->nombre, *j->carpeta};
}

}  // namespace biblioteca::adaptadores
