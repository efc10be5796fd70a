// The application object through the real start-up: every built command answers with the
// wiring the program uses, neighbour services the shell provides work, reports carry the
// application's version, and quitting is prompt and orderly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "apoyo/aplicacion.hpp"
#include "apoyo/conexion_cruda.hpp"
#include "movil/servidor.hpp"
#include "apoyo/esperar.hpp"
#include "apoyo/servidor_http.hpp"
#include "apoyo/sin_traducir.hpp"
#include "app/preparar.hpp"
#include "configuracion/configuracion.hpp"
#include "idioma/idioma.hpp"
#include "nube/estado.hpp"
#include "nube/nube.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "plataforma/energia.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/notificaciones.hpp"
#include "plataforma/prueba/adaptadores_fijos.hpp"
#include "plataforma/prueba/energia_falsa.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "plataforma/prueba/monitores_falsos.hpp"
#include "plataforma/prueba/proteccion_falsa.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "puente/despachador.hpp"
#include "puente/formas_comprobar.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"
#include "supabase/supabase.hpp"
#include "version.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::prueba::MonitoresFalsos;

// Commands whose work belongs to areas not built yet: they must say so, plainly.
const std::set<std::string> kSinArea = {};

// Valid arguments for every command an area registers today; `ruta_juego` is the folder of the
// library's game steam:1.
std::map<std::string, Json> argumentos_validos(const std::string& ruta_juego) {
    // The result is a std::map: the order of the rows here has no effect, and a second row for the
    // same command would be dropped without a word. A command that takes nothing still needs a row
    // with an empty object, because the test compares these names with the registered commands.
    // The clip paths are built on ruta_juego, which is not the recordings folder, so those rows
    // are refused.
    return {
        {"abrir_carpeta", {{"id", "steam:1"}}},
        {"abrir_descargas", {{"tienda", "steam"}}},
        {"actualizacion_canal", Json::object()},
        {"actualizacion_pendiente", Json::object()},
        {"clasificar_devolver", {{"id", "steam:1"}}},
        {"estadisticas_hw", Json::object()},
        {"fps_estimados", {{"id", "steam:1"}}},
        {"clasificar_ocultos", Json::object()},
        {"clasificar_quitar", {{"id", "steam:1"}, {"esJuego", false}}},
        {"portada_propia_elegir", {{"id", "steam:1"}}},
        {"portada_propia_quitar", {{"id", "steam:1"}}},
        {"portadas_propias", Json::object()},
        {"sueltos_anadir_carpeta", Json::object()},
        {"sueltos_anadir_juego", Json::object()},
        {"version_app", Json::object()},
        {"sistema_info", Json::object()},
        {"abrir_chats", {{"servicio", "teamspeak"}, {"conectar", true}}},
        {"abrir_datos", Json::object()},
        {"abrir_web", {{"url", configuracion::prefijos_web().front()}}},
        {"actualizacion_auto", {{"si", true}}},
        {"actualizacion_buscar", Json::object()},
        {"actualizacion_canal_cambiar", {{"estables", false}}},
        {"actualizacion_instalar", Json::object()},
        {"aimvyr_hall", Json::object()},
        {"aimvyr_resultados", Json::object()},
        {"aimvyr_guardar", {{"resultado", {{"modo", "flick"}, {"fecha", 1}, {"partes", Json::array()}}}}},
        {"aimvyr_borrar", {{"fecha", 1}}},
        {"aimvyr_compartir", {{"si", true}}},
        {"aimvyr_ajustes", Json::object()},
        {"aimvyr_ajustes_guardar", {{"ajustes", {{"cm", 30}}}}},
        {"aimvyr_ranking", Json::object()},
        {"aimvyr_sensibilidades", Json::object()},
        {"aimvyr_ticket", {{"modo", "clasico"}}},
        {"requisitos_detalle", {{"id", "steam:1"}}},
        {"personajes_asignar", {{"id", 1}, {"juego", "ankama:dofus"}, {"servidores", Json::object()}}},
        {"personajes_juegos", Json::object()},
        {"personajes_mover",
         {{"juego", "ankama:dofus"}, {"nombre", "Kelvar"}, {"clase", "Warden"}, {"desde", ""}, {"hacia", "Tal Kasha"}}},
        {"personajes_preguntas", Json::object()},
        {"personajes_proponer_servidor", {{"juego", "ankama:dofus"}, {"nombre", "Tal Kasha"}}},
        {"personajes_servidores_publicos", {{"juego", "ankama:dofus"}}},
        {"requisitos_niveles", Json::object()},
        {"atajos_cambiar", {{"cual", "hud"}, {"atajo", nullptr}}},
        {"atajos_estado", Json::object()},
        {"aviso_remoto", {{"idioma", "es"}}},
        {"bienvenida_terminar", {{"conWindows", false}, {"contribuir", true}}},
        {"buscar_novedades", Json::object()},
        {"caja_dia", Json::object()},
        {"caja_dia_guardar", {{"dia", {{"abierta", 3}}}}},
        {"caja_memoria", Json::object()},
        {"caja_memoria_guardar", {{"memoria", {{"vistas", 1}}}}},
        {"configuracion_exportar", Json::object()},
        {"configuracion_volver_a_elegir", Json::object()},
        {"configuracion_pendiente", Json::object()},
        {"configuracion_elegir", {{"opcion", "horas"}, {"apartados", nullptr}}},
        {"configuracion_recuperar", Json::object()},
        {"nube_estado", Json::object()},
        {"nube_sincronizar", {{"si", true}}},
        {"nube_desconectar", Json::object()},
        {"nube_cancelar_conectar", Json::object()},
        {"nube_clips", Json::object()},
        {"nube_clips_subir", {{"si", true}}},
        {"nube_clips_desconectar", Json::object()},
        {"nube_conectar", {{"proveedor", "google"}}},
        {"nube_clips_conectar", {{"proveedor", "dropbox"}}},
        {"nube_detalles", Json::object()},
        {"nube_quitar_equipo", {{"id", "0123456789abcdef"}}},
        {"nube_remota", {{"id", "steam:1"}}},
        {"nube_antes_de_jugar", {{"id", "steam:1"}}},
        {"nube_restaurar", {{"id", "steam:1"}}},
        {"configuracion_importar", Json::object()},
        {"chat_abrir_enlace", {{"url", "https://example.org/"}}},
        {"chat_acoplar", {{"acoplado", true}}},
        {"chat_activo", Json::object()},
        {"chat_cambiar", {{"mantenerAlCerrar", true}, {"abrirAlIniciar", false}, {"teamspeak", true}}},
        {"chat_cerrar", {{"servicio", "discord"}}},
        {"chat_cerrar_panel", Json::object()},
        {"chat_silenciar", {{"servicio", "steam"}, {"silencio", true}}},
        {"chat_cerrar_sesion", {{"servicio", "steam"}}},
        {"abrir_opciones_chat", Json::object()},
        {"ts_cascos", {{"silenciados", true}}},
        {"ts_enviar", {{"texto", "hola"}}},
        {"ts_estado", Json::object()},
        {"ts_iniciar", {{"clave", nullptr}}},
        {"ts_micro", {{"silenciado", true}}},
        {"chat_desconectar_todo", Json::object()},
        {"chat_estado", Json::object()},
        {"chat_integrado", Json::object()},
        {"chat_tapar", {{"tapado", false}}},
        {"chat_zona", {{"x", 244}, {"y", 0}, {"ancho", 900}, {"alto", 700}}},
        {"configuracion_interfaz", {{"ajustes", {{"tema", "oscuro"}}}}},
        {"contribuir_cambiar", {{"activado", true}}},
        {"contribuir_estado", Json::object()},
        {"copias_en_marcha", Json::object()},
        {"datos_danados", Json::object()},
        {"descubierto_responder", {{"exe", "C:\\Juegos\\x.exe"}, {"esJuego", false}, {"nombre", "X"}, {"tienda", ""}}},
        {"descubiertos_pendientes", Json::object()},
        {"discord_cambiar", {{"activo", true}}},
        {"estados_actualizacion", Json::object()},
        {"estres_capacidades", Json::object()},
        {"benchlab_historial", Json::object()},
        {"benchlab_borrar", {{"fecha", 1}}},
        {"benchlab_etiqueta", {{"fecha", 1}, {"etiqueta", "x"}}},
        {"estres_historial", Json::object()},
        {"estres_borrar", {{"fecha", 1}}},
        {"estres_etiqueta", {{"fecha", 1}, {"etiqueta", "x"}}},
        {"estres_csv", {{"fecha", 1}}},
        {"estres_temperatura", Json::object()},
        {"estres_no_apagar", Json::object()},
        {"bench_limites", Json::object()},
        {"bench_limites_cambiar", {{"limites", {{"cpu", 90}}}}},
        {"bench_duracion", Json::object()},
        {"bench_entorno", Json::object()},
        {"bench_vulkan", Json::object()},
        {"bench_cancelar", Json::object()},
        {"bench_comunidad", Json::object()},
        {"bench_apodo", Json::object()},
        {"bench_apodo_cambiar", {{"apodo", "Red Fox"}}},
        {"benchlab_pasar",
         {{"opciones", {{"cpu", false}, {"ram", false}, {"gpu", false}, {"repeticiones", 1}, {"etiqueta", "x"}}}}},
        {"estres_pasar", {{"opciones", Json::object()}}},  // nothing chosen: refused at once
        {"bench_guardar_imagen", {{"nombre", "x.png"}, {"datos", "data:"}}},  // refused before any dialog
        {"vista_al_volver", Json::object()},
        {"estres_sensores", Json::object()},
        {"estres_sensores_limpiar", Json::object()},
        {"replay_calcular", {{"ajustes", Json::object()}, {"segundos", 30}}},
        {"replay_extensiones", Json::object()},
        {"replay_clips", Json::object()},
        {"replay_mostrar_clip", {{"ruta", ruta_juego + "/clip.mkv"}}},
        {"replay_abrir_carpeta", Json::object()},
        {"replay_renombrar", {{"ruta", ruta_juego + "/clip.mkv"}, {"nombre", "otro"}}},
        {"replay_abrir_clip", {{"ruta", ruta_juego + "/clip.mkv"}}},
        {"replay_exportar",
         {{"exportar", {{"ruta", ruta_juego + "/clip.mkv"}, {"desde", 0}, {"hasta", 1}, {"pistas", Json::array()}, {"juntar", false}}}}},
        {"replay_borrar_clip", {{"ruta", ruta_juego + "/clip.mkv"}}},
        {"replay_guardar_imagen", {{"ruta", ruta_juego + "/clip.mkv"}, {"segundo", 1.5}, {"datos", "iVBORw=="}}},
        {"replay_hay_vlc", Json::object()},
        {"replay_abrir_con_vlc", {{"ruta", ruta_juego + "/clip.mkv"}}},
        {"replay_abrir_extension", {{"formato", "AV1"}}},
        {"replay_subir_clip", {{"ruta", ruta_juego + "/clip.mkv"}}},
        {"replay_clips_en_nube", Json::object()},
        {"replay_borrar_de_nube", {{"ruta", ruta_juego + "/clip.mkv"}}},
        {"replay_clip_ya", Json::object()},
        {"replay_elegir_carpeta", Json::object()},
        {"emuvyr_anadir_carpeta", Json::object()},
        {"emuvyr_quitar_carpeta", {{"ruta", "/no/esta"}}},
        {"emuvyr_estado", {{"buscar", false}}},
        {"emuvyr_mando", Json::object()},
        {"emuvyr_regiones", Json::object()},
        {"emuvyr_comunidad_inicio", Json::object()},
        {"emuvyr_comunidad_juego", {{"id", "emuvyr:nes:1"}}},
        {"emuvyr_comunidad_opinar", {{"id", "emuvyr:nes:1"}, {"emulador", "mesen"}, {"va", 3}, {"ajustes", ""}, {"idioma", "es"}}},
        {"emuvyr_comunidad_votar", {{"informe", 1}, {"si", true}}},
        {"emuvyr_comunidad_borrar", {{"informe", 1}}},
        {"emuvyr_comunidad_traducir", {{"informe", 1}, {"idioma", "en"}}},
        {"emuvyr_anadir_emulador", Json::object()},
        {"emuvyr_quitar_emulador", {{"exe", "/no/esta/cemu.exe"}}},
        {"emuvyr_localizar_juego", {{"id", "emuvyr:nes:1"}}},
        {"emuvyr_quitar_juego", {{"id", "emuvyr:nes:1"}}},
        {"emuvyr_elegir", {{"consola", "snes"}, {"emulador", "retroarch"}}},
        {"emuvyr_elegir_nucleo", {{"consola", "snes"}, {"nucleo", "snes9x"}}},
        {"emuvyr_web", {{"id", "dolphin"}}},
        {"emuvyr_estados", {{"id", "steam:1"}}},
        {"emuvyr_estado_poner", {{"id", "steam:1"}, {"nombre", "auto-1"}}},
        {"emuvyr_estados_ajustar", {{"id", "steam:1"}, {"cada", 0}, {"maximo", 5}}},
        {"replay_estado", Json::object()},
        {"replay_grabar", Json::object()},
        {"replay_guardar", {{"ajustes", Json::object()}}},
        {"replay_mando_botones", Json::object()},
        {"replay_niveles", Json::object()},
        {"replay_pausar", Json::object()},
        {"replay_probar", {{"activo", false}}},
        {"replay_registro", Json::object()},
        {"replay_registro_borrar", Json::object()},
        {"replay_volumen", {{"fuente", 0}, {"porcentaje", 100}}},
        {"fallo_interfaz", {{"mensaje", "x is undefined"}, {"donde", "Biblioteca.tsx"}, {"pila", "at f"}}},
        {"fallo_pantalla", {{"pantalla", "biblioteca"}}},
        {"fechas_salida", Json::object()},
        {"general_cambiar", {{"bandeja", true}, {"conWindows", false}}},
        {"completar_portadas", Json::object()},
        {"ficha_juego", {{"id", "steam:1"}}},
        {"shopvyr_generos", Json::object()},
        {"shopvyr_buscar", {{"tienda", "steam"}, {"filtros", Json::object()}, {"pagina", 0}}},
        {"shopvyr_abrir", {{"tienda", "steam"}, {"ruta", "570"}, {"enApp", false}}},
        {"shopvyr_desear", {{"juegos", Json::array({{{"nombre", "Dota 2"}, {"tienda", "steam"}, {"ruta", "570"}}})}, {"si", true}}},
        {"shopvyr_deseados_claves", Json::object()},
        {"shopvyr_deseados", Json::object()},
        {"shopvyr_ficha", {{"nombre", "Uno"}, {"enEpic", false}}},
        {"lootvyr_lista", Json::object()},
        {"lootvyr_lista_vieja", Json::object()},
        {"lootvyr_actualizar", Json::object()},
        {"lootvyr_revisar", Json::object()},
        {"lootvyr_abrir", {{"carpeta", "steam-1"}, {"enApp", false}, {"recordar", false}}},
        {"lootvyr_detalle", {{"carpeta", "steam-1"}}},
        {"lootvyr_ajustes", Json::object()},
        {"lootvyr_cambiar", {{"avisos", true}}},
        {"lootvyr_marcar", {{"carpeta", "steam-1"}, {"obtenido", true}}},
        {"lootvyr_nuevos", Json::object()},
        {"lootvyr_visto", Json::object()},
        {"tvvyr_web_estado", Json::object()},
        {"tvvyr_web_empezar", Json::object()},
        {"tvvyr_web_codigo", Json::object()},
        {"tvvyr_web_echar", {{"ip", "192.168.1.30"}}},
        {"tvvyr_web_parar", Json::object()},
        {"tvvyr_web_monitores", Json::object()},
        {"tvvyr_cast_buscar", {{"segundos", 0}}},
        {"tvvyr_cast_estado", Json::object()},
        {"tvvyr_cast_parar", Json::object()},
        {"tvvyr_cast_enviar", {{"equipo", {{"id", "sala"}, {"nombre", "Sala"}, {"modelo", "Chromecast"}, {"ip", "192.168.1.40"}, {"puerto", 8009}}}, {"reciente", true}}},
        {"tvvyr_archivo_elegir", Json::object()},
        {"tvvyr_estado", Json::object()},
        {"tvvyr_aviso_visto", Json::object()},
        {"tvvyr_guardar", {{"ajustes", Json::object()}}},
        {"tvvyr_conectada", Json::object()},
        {"tvvyr_miracast_info", Json::object()},
        {"tvvyr_buscar", {{"segundos", 1}}},
        {"tvvyr_conectar", {{"id", "x"}}},
        {"tvvyr_desconectar", Json::object()},
        {"tvvyr_atajo", Json::object()},
        {"tvvyr_panel", {{"que", "cortafuegos"}}},
        {"tvvyr_red_publica", Json::object()},
        {"imagenes_precargar", Json::object()},
        {"generos_completar", {{"appids", Json::array()}}},
        {"generos_guardados", {{"appids", Json::array({"570"})}}},
        {"general_estado", Json::object()},
        {"conector_ajustes", Json::object()},
        {"conector_cambiar", {{"activo", true}, {"cargada", true}, {"sonido", true}}},
        {"conector_estado", Json::object()},
        {"hw_estado", Json::object()},
        {"hw_panel", {{"codigo", "GSM5BBF"}, {"panel", "IPS"}}},
        {"hud_pantallas", Json::object()},
        {"hud_estado", Json::object()},
        {"socialvyr_juegos", Json::object()},
        {"socialvyr_buscar", {{"texto", "tetris"}}},
        {"socialvyr_juegos_guardar", {{"ajustes", {{"ocultos", {"Uno"}}, {"idiomas", {"es"}}}}}},
        {"socialvyr_anadir", {{"texto", "https://www.twitch.tv/ana_99"}}},
        {"socialvyr_avisos", {{"plataforma", "twitch"}, {"id", "ana_99"}, {"si", false}}},
        {"socialvyr_quitar", {{"plataforma", "twitch"}, {"id", "ana_99"}}},
        {"socialvyr_lista", Json::object()},
        {"socialvyr_imagenes", Json::object()},
        {"fixvyr_inicio", Json::object()},
        {"fixvyr_numeros", {{"claves", {"uno"}}}},
        {"fixvyr_ficha", {{"nombre", "Uno"}, {"id", "steam:1"}}},
        {"fixvyr_juego", {{"clave", "uno"}, {"claves", {"uno"}}}},
        {"fixvyr_buscar", {{"texto", "un"}}},
        {"fixvyr_ultimos", Json::object()},
        {"fixvyr_traducir", {{"tipo", "fallo"}, {"id", 1}, {"idioma", "en"}}},
        {"fixvyr_fallo", {{"nombre", "Uno"}, {"titulo", "Se cierra"}, {"texto", ""}, {"idioma", "es"}}},
        {"fixvyr_arreglo", {{"fallo", 1}, {"texto", "Reinstala"}, {"idioma", "es"}}},
        {"fixvyr_editar", {{"tipo", "arreglo"}, {"id", 1}, {"titulo", ""}, {"texto", "Reinstala"}, {"idioma", "es"}}},
        {"fixvyr_borrar", {{"tipo", "arreglo"}, {"id", 1}}},
        {"fixvyr_votar", {{"arreglo", 1}, {"si", true}}},
        {"fixvyr_avisar", {{"tipo", "arreglo"}, {"id", 1}}},
        {"fixvyr_apodo", {{"apodo", "Ana"}}},
        {"fixvyr_apodo_sincronizar", Json::object()},
        {"socialvyr_actualizar", Json::object()},
        {"socialvyr_abrir", {{"plataforma", "twitch"}, {"id", "ana_99"}}},
        {"socialvyr_ver", {{"plataforma", "twitch"}, {"id", "ana_99"}, {"nombre", "Ana"}}},
        {"movil_estado", Json::object()},
        {"movil_encender", {{"si", true}}},
        {"movil_raton", {{"si", true}}},
        {"movil_mando", {{"si", true}}},
        {"movil_vibracion", {{"si", false}}},
        {"movil_vincular", {{"tipo", "navegador"}}},
        {"movil_renombrar", {{"id", "0000000000000000"}, {"nombre", "Tablet"}}},
        {"movil_quitar", {{"id", "0000000000000000"}}},
        {"movil_vigem_instalar", Json::object()},
        {"hud_guardar", {{"hud", {{"tam", 20}}}, {"activo", false}, {"siempre", false}}},
        {"hud_aviso_temp", {{"aviso", {{"gpu", 90}}}}},
        {"hud_probar", {{"hud", nullptr}}},
        {"hud_fps_propios", {{"fps", 144.5}, {"ms", 6.9}}},
        {"hud_guardar_nombre", {{"nombre", "Mío"}, {"hud", Json::object()}}},
        {"hud_renombrar", {{"lista", "guardados"}, {"indice", 0}, {"nombre", "Otro"}}},
        {"hud_borrar", {{"lista", "anteriores"}, {"indice", 0}}},
        {"hud_exportar", {{"hud", Json::object()}}},
        {"hud_fuentes", Json::object()},
        {"hud_importar", {{"codigo", "VRNQ-HUD-e30"}}},
        {"mirilla_estado", Json::object()},
        {"mirilla_guardar", {{"mirilla", Json::object()}, {"activa", false}}},
        {"mirilla_probar", {{"mirilla", nullptr}}},
        {"mirilla_guardar_nombre", {{"nombre", "Mía"}, {"mirilla", Json::object()}}},
        {"mirilla_renombrar", {{"lista", "guardadas"}, {"indice", 0}, {"nombre", "Otra"}}},
        {"mirilla_borrar", {{"lista", "anteriores"}, {"indice", 0}}},
        {"mirilla_exportar", {{"mirilla", Json::object()}}},
        {"mirilla_importar", {{"codigo", "VRNQ-MIRA-e30"}}},
        {"mirilla_de_cs2", Json::object()},
        {"replay_hud", {{"datos", {"directo", "clip"}}}},
        {"fps_estado", Json::object()},
        {"fps_activar", {{"activado", false}}},
        {"fps_permiso", Json::object()},
        {"fps_juego", {{"id", "steam:1"}}},
        {"fps_whea", Json::object()},
        {"metricas_cambiar", {{"metricas", {{"red", false}}}}},
        {"red_medir", Json::object()},
        {"red_parar", Json::object()},
        {"hud_lectura", Json::object()},
        {"bateria_registro", Json::object()},
        {"baterias_play_vyr", Json::object()},
        {"hw_refrescar", Json::object()},
        {"sensores_avanzados", Json::object()},
        {"sensores_avanzados_activar", Json::object()},
        {"sensores_avanzados_quitar", Json::object()},
        {"iconos_juegos", {{"ids", {"steam:1"}}}},
        {"idioma_cambiar", {{"idioma", "es"}}},
        {"idioma_pedido", Json::object()},
        {"idioma_pedir", {{"pedido", "eu"}, {"idioma", "es"}}},
        {"horas_jugadas", Json::object()},
        {"sesion_corta", Json::object()},
        {"informe_cambiar", {{"partida", true}, {"semanal", false}}},
        {"informe_estado", Json::object()},
        {"lanzar_juego", {{"id", "steam:no-esta"}}},
        {"listar_juegos", Json::object()},
        {"listar_juegos_guardados", Json::object()},
        {"opciones_lanzar", {{"id", "steam:1"}}},
        {"opciones_lanzar_cpu", {{"id", "steam:1"}, {"cpu", {{"prioridad", "alta"}, {"hilos", {0, 1}}}}}},
        {"opciones_lanzar_guardar", {{"id", "steam:1"}, {"opciones", {{{"texto", "-novid"}, {"activa", true}}}}}},
        {"proton_elegir", {{"id", "steam:1"}, {"nombre", nullptr}}},
        {"diskvyr_abrir", {{"ruta", ruta_juego}}},
        {"diskvyr_dentro", {{"ruta", ruta_juego}}},
        {"diskvyr_desinstalar", {{"id", "steam:1"}}},
        {"diskvyr_estado", Json::object()},
        {"diskvyr_medir", Json::object()},
        {"diskvyr_parar", {{"dentro", true}}},
        {"proton_juego", {{"id", "steam:1"}}},
        {"protonvyr_abrir", {{"ruta", "C:\\x"}}},
        {"protonvyr_borrar", {{"ruta", "C:\\x"}}},
        {"protonvyr_borrar_prefijo", {{"ruta", "C:\\x"}}},
        {"protonvyr_cancelar", Json::object()},
        {"protonvyr_descargar", {{"tag", nullptr}}},
        {"protonvyr_estado", Json::object()},
        {"protonvyr_releases", Json::object()},
        {"protonvyr_tamanos", Json::object()},
        {"steam_dudosos", Json::object()},
        {"sueltos_estado", Json::object()},
        {"suerte_logros", Json::object()},
        {"sueltos_pendiente", {{"ruta", "C:\\Juegos\\x"}, {"anadir", false}}},
        {"sueltos_quitar_carpeta", {{"ruta", "C:\\Juegos"}}},
        {"xbox_game_pass", Json::object()},
        {"memoria_soltar", Json::object()},
        {"metricas_estado", Json::object()},
        {"play_vyr_enfocar", Json::object()},
        {"potato_al_iniciar", {{"activo", false}}},
        {"potato_al_jugar", {{"cerrarVentana", true}, {"cerrarChat", true}}},
        {"potato_entrar", Json::object()},
        {"potato_plus_entrar", Json::object()},
        {"potato_plus_extras", {{"extras", {"hud"}}}},
        {"puede_hibernar", Json::object()},
        {"puede_suspender", Json::object()},
        {"reiniciar_kestrun", Json::object()},
        {"replay_directo_camaras", Json::object()},
        {"replay_directo_ajustes", Json::object()},
        {"replay_directo_elegir", {{"plataformas", {"kick", "twitch"}}}},
        {"replay_directo_recomendar", {{"subida", 12.5}}},
        {"replay_directo_medir_subida", Json::object()},
        {"replay_directo_escenas", {{"escenas", Json::object()}}},
        {"replay_directo_general", {{"general", Json::object()}}},
        {"replay_directo_imagen", Json::object()},
        {"replay_directo_miniatura", {{"ruta", "logo.png"}}},
        {"replay_directo_obs", Json::object()},
        {"replay_directo_obs_importar", {{"archivo", "escenas.json"}}},
        {"replay_directo_guardar", {{"plataforma", "otro"}, {"servidor", "rtmp://127.0.0.1/app"}, {"clave", "k"}, {"mbps", 6.0}}},
        {"replay_directo_empezar", {{"plataformas", Json::array()}}},
        {"replay_directo_estado", Json::object()},
        {"replay_directo_previa", {{"escena", nullptr}}},
        {"replay_directo_probar", {{"si", false}}},
        {"replay_directo_chat", Json::object()},
        {"replay_directo_escena", {{"escena", "juego"}}},
        {"replay_directo_parar", {{"plataforma", nullptr}}},
        {"replay_directo_parar_ya", Json::object()},
        {"replay_directo_kick", Json::object()},
        {"replay_directo_kick_entrar", Json::object()},
        {"replay_directo_kick_salir", Json::object()},
        {"replay_directo_kick_cancelar", Json::object()},
        {"replay_directo_kick_abrir", Json::object()},
        {"replay_directo_alerta_probar", Json::object()},
        {"replay_directo_twitch", Json::object()},
        {"replay_directo_twitch_entrar", Json::object()},
        {"replay_directo_twitch_salir", Json::object()},
        {"replay_directo_twitch_cancelar", Json::object()},
        {"replay_directo_twitch_abrir", Json::object()},
        {"replay_directo_reprobar", Json::object()},
        {"savevyr_carpeta_copiar", {{"id", "steam:1"}, {"ruta", "C:\\Partidas"}, {"copiar", false}}},
        {"savevyr_partidas", {{"id", "steam:1"}}},
        {"savevyr_restaurar", {{"id", "steam:1"}, {"archivo", "2024-01-01_10-00-00 manual.zip"}}},
        {"huecos_estado", {{"id", "steam:1"}}},
        {"graficos_juego", {{"id", "steam:1"}}},
        {"graficos_ajustes", {{"id", "steam:1"}}},
        {"graficos_guardar", {{"id", "steam:1"}, {"cambios", Json::object()}}},
        {"graficos_perfiles", {{"id", "steam:1"}}},
        {"graficos_perfil_guardar", {{"id", "steam:1"}, {"nombre", "Competitivo"}}},
        {"graficos_perfil_poner", {{"id", "steam:1"}, {"nombre", "Competitivo"}}},
        {"graficos_perfil_borrar", {{"id", "steam:1"}, {"nombre", "Competitivo"}}},
        {"graficos_perfiles_activar", {{"activo", true}}},
        {"perfil_juego", {{"id", "steam:1"}}},
        {"perfil_juego_guardar", {{"id", "steam:1"}, {"perfil", {{"hud", ""}}}, {"replay", 60}}},
        {"perfiles_juego_activar", {{"activo", true}}},
        {"huecos_renombrar", {{"id", "steam:1"}, {"n", 1}, {"nombre", "Principal"}}},
        {"huecos_cambiar", {{"id", "steam:1"}, {"n", 2}, {"modo", "vacio"}}},
        {"huecos_borrar", {{"id", "steam:1"}, {"n", 2}}},
        {"savevyr_resumen", Json::object()},
        {"savevyr_respaldar", {{"id", "steam:1"}}},
        {"savevyr_borrar", {{"id", "steam:1"}, {"archivo", "2024-01-01_10-00-00 manual.zip"}}},
        {"savevyr_fijar", {{"id", "steam:1"}, {"archivo", "2024-01-01_10-00-00 manual.zip"}, {"fijar", true}}},
        {"savevyr_grandes", Json::object()},
        {"savevyr_grande_decidir", {{"id", "steam:1"}, {"decision", "luego"}}},
        {"savevyr_elegir_carpeta", Json::object()},
        {"savevyr_anadir_carpeta", {{"id", "steam:1"}}},
        {"savevyr_abrir_ruta", {{"id", "steam:1"}, {"ruta", "C:\\Partidas"}}},
        {"savevyr_abrir_copias", {{"id", nullptr}}},
        {"savevyr_mostrar_copia", {{"id", "steam:1"}, {"archivo", "2024-01-01_10-00-00 manual.zip"}}},
        {"savevyr_quitar_carpeta", {{"id", "steam:1"}, {"ruta", "C:\\Partidas"}}},
        {"savevyr_no_es_del_juego", {{"id", "steam:1"}, {"ruta", "C:\\Partidas"}}},
        {"savevyr_estado", Json::object()},
        {"savevyr_cambiar", {{"alCerrar", true}, {"config", false}}},
        {"savevyr_extra", {{"cambio", {{"copias_por_juego", 3}}}}},
        {"savevyr_auto", {{"id", "steam:1"}}},
        {"savevyr_exportar", {{"modo", "todo"}, {"id", nullptr}}},
        {"sistema_energia", {{"accion", "suspender"}}},
        {"sugerencia_enviar", {{"tipo", "idea"}, {"texto", "hola"}, {"contacto", ""}, {"idioma", "es"}}},
        {"test_bd_publica", Json::object()},
        {"test_enviar_ahora", Json::object()},
        {"test_bienvenida", Json::object()},
        {"test_borrar_caches", Json::object()},
        {"test_ultimo_envio", Json::object()},
        {"ventana_pantalla_completa", {{"activa", false}}},
        {"ventana_sala_3d", {{"activa", false}}},
    };
}

// Gives each test a whole application started the way the program starts, over a fake screen, a
// fake power control and a loopback backend. The fakes are handed to process-wide slots in SetUp
// and taken out in TearDown. Tests that need another configuration reset the application and start
// it again on the same machine.
class Aplicacion : public ::testing::Test {
protected:
    // First member, so it is built before the rest and destroyed after them; the application runs
    // on this machine's files, environment and processes.
    prueba::Maquina maquina;
    apoyo::ServidorHttp backend;
    // Shared with the platform slot filled in SetUp: the test and the application look at the same
    // object.
    std::shared_ptr<MonitoresFalsos> monitores = std::make_shared<MonitoresFalsos>();
    // Records the power actions it is asked for instead of carrying them out, so the tests can ask
    // for suspend and shutdown and read the list afterwards.
    std::shared_ptr<plataforma::prueba::EnergiaFalsa> energia = std::make_shared<plataforma::prueba::EnergiaFalsa>();
    // Optional so that it can be closed at a chosen moment: before the fakes are withdrawn in
    // TearDown, or between two starts inside one test.
    std::optional<apoyo::AplicacionPrueba> a;
    // Kept because the language belongs to the process, not to the application, and several tests
    // here change it.
    std::string idioma_antes = idioma::codigo_actual();

    // The order matters: everything the start-up may read, from the data folder to the variables
    // and the backend's default answer, is in place before the application is built in the last
    // steps.
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        // A single 1920 by 1080 screen at the origin with scale 1.0, so the window's placement
        // does not depend on the screens of the computer that runs the tests.
        monitores->fijar({MonitoresFalsos::monitor(0, 0, 1920, 1080, 1.0, 40, true)});
        plataforma::fijar_monitores(monitores);
        plataforma::fijar_energia(energia);
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_URL", backend.url("/rest/v1/"));
        maquina.entorno().fijar_variable("KESTRUN_BACKEND_CLAVE", "clave_publica_de_prueba");
        // The TV server on ports of this run's own.
        maquina.entorno().fijar_variable("KESTRUN_TVVYR_PUERTO", std::to_string(apoyo::puertos_libres(5)));
        // The default answer for any method and any path below /rest/v1/: status 201 with an empty
        // list. What is sent is accepted and what is read comes back empty. A test that needs
        // other behaviour registers the same prefix again, as the one with the stuck request does.
        backend.prefijo("*", "/rest/v1/", [](const apoyo::PeticionRecibida&) {
            return apoyo::RespuestaFalsa{201, {{"Content-Type", "application/json"}}, "[]"};
        });
        a.emplace();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use the
        // application without checking it again. TearDown still runs.
        ASSERT_TRUE(a->aplicacion);
        // The first star opens the optional and the second reaches the application inside the test
        // wrapper. The command line holds the program's name alone, so no option changes the
        // start.
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
    }
    // The application is closed first, since it may still use the power control and the screens
    // while closing; only then are the process-wide slots emptied, so the next test does not
    // inherit this one's fakes.
    void TearDown() override {
        a.reset();
        idioma::poner_idioma(idioma_antes);
        plataforma::fijar_energia(nullptr);
        plataforma::fijar_monitores(nullptr);
    }
};

// Walks through every registered command with one row of valid arguments. Each call must get past
// the checks on its arguments, show no untranslated text and, when it succeeds, fit its
// declaration. The refusals are gathered and compared with a fixed list at the end, and so are the
// events sent meanwhile with their declarations.
TEST_F(Aplicacion, cada_comando_construido_responde_por_el_arranque_real) {
    // Laid out like a Steam library, so the game has a folder of its own on the machine's disk for
    // the commands that open, measure or search it.
    const fs::path carpeta_juego = maquina.ruta("C:\\Juegos\\steamapps\\common\\Uno");
    auto args = argumentos_validos(carpeta_juego.string());
    // Every event sent meanwhile, to check its payload against its declaration.
    std::mutex m;
    // Declared before the subscription and therefore destroyed after it, like the mutex: the
    // callback writes into both until the subscription ends.
    std::vector<std::pair<std::string, Json>> eventos;
    // Name and payload are copied, because they are only looked at after the loop. The lock is
    // needed since an event may be sent from one of the application's threads while the test's own
    // thread is in a command.
    nucleo::Suscripcion sub([&](const std::string& n, const Json& c) {
        std::lock_guard g(m);
        eventos.emplace_back(n, c);
    });
    // A fixed process number makes the restart arguments predictable: 4242 comes back as
    // --padre=4242 in the checks at the end.
    maquina.procesos().fijar_actual(4242, maquina.raiz() / "kestrun");
    // The phone server listens on a block of ports free on this machine, not on the usual ones.
    (*a)->movil().opciones.primer_puerto = apoyo::puertos_libres(movil::kPuertos);
    // The store's card, search and images are asked of a closed loopback port: they fail at once.
    for (const char* v : {"KESTRUN_TIENDA_STEAM_URL", "KESTRUN_API_STEAM_URL", "KESTRUN_IMAGENES_URL", "KESTRUN_CATALOGO_GOG_URL",
                          "KESTRUN_GRAPHQL_EPIC_URL", "KESTRUN_TIENDA_XBOX_URL"})
        maquina.entorno().fijar_variable(v, "http://127.0.0.1:1");
    // No TeamSpeak client listens: the link waits between attempts.
    maquina.entorno().fijar_variable("KESTRUN_TS_PUERTO", "1");
    // No speed-test service is named: a test fails at once, without reaching the network.
    maquina.entorno().fijar_variable("KESTRUN_RED_HOST", "");
    // No home-network adapter: the Chromecast search refuses before it opens a socket.
    plataforma::fijar_adaptadores(std::make_shared<plataforma::prueba::AdaptadoresFijos>());
    // The adapters sit in a process-wide slot that TearDown does not empty. A destructor does it
    // here, so they are withdrawn even when an ASSERT below leaves the test early.
    struct SinAdaptadores {
        ~SinAdaptadores() { plataforma::fijar_adaptadores(nullptr); }
    } sin_adaptadores;
    // Taken from the real dispatcher: a command that is in the table but has no handler after this
    // start is left out and needs no row.
    std::set<std::string> registrados;
    for (const auto& e : puente::tabla_comandos())
        if ((*a)->despachador().registrado(e.nombre)) registrados.insert(std::string(e.nombre));
    // Only the names, as a std::set, because the comparison below needs both sides sorted the same
    // way.
    std::set<std::string> con_argumentos;
    for (const auto& [nombre, _] : args) con_argumentos.insert(nombre);
    std::vector<std::string> diferencia;
    // Yields the names that are on one side only. With a and b registered and rows for b and c,
    // the result is a and c: a command without a row and a row without a command are both caught.
    std::set_symmetric_difference(registrados.begin(), registrados.end(), con_argumentos.begin(), con_argumentos.end(),
                                  std::back_inserter(diferencia));
    // Fatal, because the loop below asserts that each row's command is known and the list of
    // refusals would be compared over the wrong set of commands.
    ASSERT_TRUE(diferencia.empty()) << "every built command needs its row of valid arguments here: "
                                    << ::testing::PrintToString(diferencia);

    // The game most rows name is in the library for every call (listing the library rescans it).
    apoyo::escribir(carpeta_juego / "uno.exe", "MZ");
    // The id joins the store and the store's own number, steam and 1, and is the one the rows use.
    // The folder exists and holds an executable, so the game is installed on disk as well as in
    // the record.
    biblioteca::Juego uno;
    uno.id = "steam:1";
    uno.tienda = biblioteca::Tienda::steam;
    uno.id_tienda = "1";
    uno.nombre = "Uno";
    uno.carpeta = carpeta_juego.string();
    uno.instalado = true;
    std::map<std::string, std::string> sin_exito;  // command → its refusal
    // The map gives the commands in alphabetical order, and what one call leaves behind is still
    // there for the next. The list of refusals counts on it: ts_cascos and ts_enviar run before
    // ts_iniciar, so they find no link. A new row can therefore change what later rows answer.
    for (const auto& [nombre, argumentos] : args) {
        // Adds the command's name to each failure inside this turn; without it the messages below
        // would not say which of the calls went wrong.
        SCOPED_TRACE(nombre);
        (*a)->biblioteca().reemplazar({uno});
        // On an English page (a row may have switched the language), no refusal shows a Spanish
        // source text.
        idioma::poner_idioma("en");
        // A refusal is not a failure here. It is noted with its text and judged after the loop.
        auto r = a->llamar(nombre, argumentos);
        // Only commands with a declared answer are noted. One without a declaration may refuse
        // without being on the list below, though its text still goes through the checks that
        // follow.
        if (!r.exito && puente::formas::declaradas().comando(nombre)) sin_exito[nombre] = r.error;
        EXPECT_EQ(apoyo::fuentes_sin_traducir(r.error), std::vector<std::string>{}) << r.error;
        // The next line dereferences this, so an unknown name has to stop the test here.
        const auto* e = puente::buscar_comando(nombre);
        ASSERT_NE(e, nullptr);
        const std::string sin_construir = puente::Despachador::texto_sin_construir(*e);
        // These two are not accepted from anybody, not even from a command that is on the list of
        // those that can only refuse. The first one usually points at a row whose arguments no
        // longer match what the command takes.
        EXPECT_EQ(r.error.find("invalid args"), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find("not managed"), std::string::npos) << r.error;
        // kSinArea is empty, so the other branch is taken for every command today. A name put in
        // the set would have to answer with exactly the "not built" text, and is then also added
        // to the expected refusals further down.
        if (kSinArea.count(nombre)) {
            EXPECT_EQ(r.error, sin_construir);
        } else {
            EXPECT_NE(r.error, sin_construir);
        }
        // A declared command's answer has every declared field, each of its declared type.
        if (r.exito && puente::formas::declaradas().comando(nombre)) {
            // Json::parse throws on text that is not JSON. The exception would end the test at
            // this command, leaving the remaining rows without a call.
            auto fallos = puente::formas::comprobar_respuesta(nombre, Json::parse(r.json));
            EXPECT_TRUE(fallos.empty()) << r.json << "\n" << ::testing::PrintToString(fallos);
        }
    }
    // Every declared answer is checked above, save those of the commands that can only refuse on
    // this machine; each of them is named here with the reason.
    std::set<std::string> solo_rechazan = {
        // The launch would start the game's store link; launching is the library tests' own.
        "lanzar_juego",
        // No update server answers here, and nothing waits to be installed.
        "actualizacion_buscar", "actualizacion_canal_cambiar", "actualizacion_instalar",
        // The compatibility tools say they are not offered where the program stands in for Windows.
        "protonvyr_abrir", "protonvyr_borrar", "protonvyr_borrar_prefijo", "protonvyr_descargar", "protonvyr_estado",
        "protonvyr_releases", "protonvyr_tamanos",
        // Nothing was sent yet on this fresh machine.
        "test_ultimo_envio",
        // No save state is stored on this fresh machine (emuvyr_estados_test.cpp puts one back).
        "emuvyr_estado_poner",
        // No stress test ran on this fresh machine: nothing to export (estres_test.cpp exports one).
        "estres_csv",
        // No speed-test service is named here; the test itself is tests/app/fps_comandos_test.cpp's.
        "red_medir", "replay_directo_medir_subida",
        // The sensor service cannot be installed or removed without the administrator's consent.
        "sensores_avanzados_activar", "sensores_avanzados_quitar",
        // No character was seen and no session waits for its server on this fresh machine.
        "personajes_asignar", "personajes_mover",
        // No TeamSpeak link runs before ts_iniciar, which comes after these in the table's order.
        "ts_cascos", "ts_enviar",
        // No cloud account is linked, and this build has no client identifiers to link one with.
        "configuracion_volver_a_elegir", "configuracion_elegir", "configuracion_recuperar", "nube_conectar", "nube_clips_conectar", "nube_detalles", "nube_quitar_equipo",
        "nube_restaurar",
        // A game without saves: the save commands are answered by the test below, on a game that has some.
        "huecos_borrar", "huecos_cambiar", "savevyr_abrir_ruta", "savevyr_borrar", "savevyr_fijar", "savevyr_respaldar",
        "savevyr_restaurar",
        // A game without graphics settings has nothing to save into; GraficosPagina and
        // GraficosPerfiles save into one.
        "graficos_guardar", "graficos_perfil_guardar", "graficos_perfil_poner",
        // No clip in the recordings folder: every clip command's path is refused; BibliotecaClips
        // answers them on real clips.
        "replay_abrir_con_vlc", "replay_borrar_clip", "replay_borrar_de_nube", "replay_guardar_imagen",
        "replay_mostrar_clip", "replay_renombrar", "replay_subir_clip", "replay_abrir_clip", "replay_exportar",
        // No OBS scene collection on this fresh machine; Grabador's start-up test imports one.
        "replay_directo_obs_importar",
        // No platform is chosen and no stream is live here; Grabador's start-up test goes live.
        // (The scene switch answers: reading the set-up put the default scene set in use.)
        "replay_directo_empezar",
        // This build has no Kick exchange service, so no sign-in starts and no link waits to be
        // opened again; tests/app/kick_test.cpp signs in against a fake.
        "replay_directo_kick_entrar", "replay_directo_kick_abrir",
        // Likewise no Twitch client identifier; tests/app/twitch_test.cpp signs in against a fake.
        "replay_directo_twitch_entrar", "replay_directo_twitch_abrir",
        // No fixes board is named in this build, and the library holds no emulated game here;
        // tests/app/emuvyr_comunidad_test.cpp answers them from a fake board.
        "emuvyr_comunidad_juego", "emuvyr_comunidad_opinar", "emuvyr_comunidad_votar", "emuvyr_comunidad_borrar",
        "emuvyr_comunidad_traducir",
        // Nor can one be missing; tests/app/emuvyr_desaparecidos_test.cpp looks for one and takes one
        // off the list after its file went.
        "emuvyr_localizar_juego", "emuvyr_quitar_juego",
        // The fixes board's commands that need an answer from it; tests/comunidad/fixvyr_tablero_test.cpp
        // and the fixes page's walk answer them from a fake board.
        "fixvyr_juego", "fixvyr_ultimos", "fixvyr_traducir", "fixvyr_fallo", "fixvyr_arreglo", "fixvyr_editar",
        "fixvyr_borrar", "fixvyr_votar", "fixvyr_avisar", "fixvyr_apodo",
        // No social script is named in this build: a search finds nothing; tests/comunidad searches a fake.
        "socialvyr_buscar",
        // Linux has no wireless projection to connect to, nor a panel to finish connecting in.
        "tvvyr_conectar", "tvvyr_atajo",
        // A stress test lasts a minute at least and the image is asked of a dialog: both are refused
        // by their first check here; EstresPruebaArranque and the Benchvyr page walk run them.
        "estres_pasar", "bench_guardar_imagen",
        // The test machine has no /dev/uinput: the driver installer says what Linux needs instead.
        "movil_vigem_instalar",
        // No home-network adapter is given here, so the Chromecast search sends nothing to the
        // host's network; tests/app/cast_busqueda_arranque_test.cpp searches inside namespaces.
        "tvvyr_cast_buscar",
        // Nor is a cast started: with no home address the device is on no network of this PC;
        // tests/app/cast_arranque_test.cpp casts inside namespaces.
        "tvvyr_cast_enviar",
        // The stores are asked of a closed loopback port; tests/app/shopvyr_test.cpp searches fakes.
        "shopvyr_buscar",
        // The feed is empty on this fresh machine, so no entry can be opened or marked;
        // tests/app/lootvyr_test.cpp does both on a feed from a fake backend.
        "lootvyr_abrir", "lootvyr_marcar",
        // No backend answers here, so the refresh says the list could not be renewed;
        // tests/app/lootvyr_comandos_test.cpp refreshes from a fake backend.
        "lootvyr_actualizar",
    };
    // Commands of areas still to be built refuse as well, so they belong to the expected set. With
    // kSinArea empty this adds nothing.
    solo_rechazan.insert(kSinArea.begin(), kSinArea.end());
    std::set<std::string> rechazados;
    // Only the names are compared; the texts stay in sin_exito and are printed if the comparison
    // fails.
    for (const auto& [nombre, _] : sin_exito) rechazados.insert(nombre);
    // Exact in both directions. A command that begins to refuse fails the test, and so does one on
    // the list that begins to answer: its name must then be taken off, which puts its answer under
    // the shape check in the loop.
    EXPECT_EQ(rechazados, solo_rechazan) << ::testing::PrintToString(sin_exito);
    {
        // The subscription is still active and the application still running, so another event may
        // arrive while the list is being read.
        std::lock_guard g(m);
        for (const auto& [nombre, carga] : eventos) {
            // An event without a declaration has nothing to be compared with and is passed over.
            if (!puente::formas::declaradas().evento(nombre)) continue;
            auto fallos = puente::formas::comprobar_evento(nombre, carga);
            EXPECT_TRUE(fallos.empty()) << "event " << nombre << ": " << carga.dump() << "\n"
                                        << ::testing::PrintToString(fallos);
        }
    }
    // The services the application object lends answered for real.
    // The two restarts into potato mode and the plain one, in the table's order.
    ASSERT_EQ(maquina.procesos().iniciados().size(), 3u);
    // potato_entrar comes first in alphabetical order, then potato_plus_entrar, then
    // reiniciar_kestrun. The whole argument list is compared, so an extra option or another order
    // fails. The number is the process set at the top of this test.
    EXPECT_EQ(maquina.procesos().iniciados()[0].argumentos, (std::vector<std::string>{"--potato", "--reinicio", "--padre=4242"}));
    EXPECT_EQ(maquina.procesos().iniciados()[1].argumentos,
              (std::vector<std::string>{"--potato-plus", "--reinicio", "--padre=4242"}));
    // The plain restart carries no mode option, even though two restarts into potato mode were
    // asked for just before it.
    EXPECT_EQ(maquina.procesos().iniciados()[2].argumentos, (std::vector<std::string>{"--reinicio", "--padre=4242"}));
    // Comes from the one sistema_energia row, which asks for suspend. The equality also shows that
    // no other command touched the power control.
    EXPECT_EQ(energia->acciones, std::vector<std::string>{"suspender"});
    // The commands leave the end of the program queued for the shell, so the queue has to be run
    // before the exit code is read.
    a->shell->procesar_pendientes();
    EXPECT_EQ(a->shell->salida(), 0) << "the restart ends this process";
}

// A chain in which each step feeds the next: the folder is added, a copy is made of it, and the
// copy's name and the folder's path go into the commands that follow. The order cannot be changed
// freely; the copy is deleted last because the steps before it need it.
TEST_F(Aplicacion, las_ordenes_de_partidas_de_un_juego_con_partidas_contestan_lo_declarado) {
    const fs::path carpeta_juego = maquina.ruta("C:\\Juegos\\Uno");
    const fs::path partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Uno");
    apoyo::escribir(carpeta_juego / "uno.exe", "MZ");
    // The only save of the game. Its text is what must be back in place near the end, after the
    // change of slots and the restore.
    apoyo::escribir(partidas / "ranura1.sav", "nivel 3");
    // Given to the library by hand, without a scan, so the game is there under a known id whatever
    // stores the machine has.
    biblioteca::Juego uno;
    uno.id = "steam:1";
    uno.tienda = biblioteca::Tienda::steam;
    uno.id_tienda = "1";
    uno.nombre = "Uno";
    uno.carpeta = carpeta_juego.string();
    uno.instalado = true;
    (*a)->biblioteca().reemplazar({uno});

    // Calls a command, expects it to succeed and checks the answer's shape. It uses EXPECT because
    // ASSERT cannot be used in a function that returns a value; after a refusal it returns a null
    // Json and the test goes on.
    auto llamar = [&](const std::string& comando, Json args) {
        SCOPED_TRACE(comando);
        auto r = a->llamar(comando, std::move(args));
        EXPECT_TRUE(r.exito) << r.error;
        Json v = r.exito ? Json::parse(r.json) : Json();
        // Skipped after a refusal: there is no answer to check, and the refusal itself has already
        // been recorded.
        if (r.exito) EXPECT_EQ(puente::formas::comprobar_respuesta(comando, v), std::vector<std::string>{}) << r.json;
        return v;
    };
    // The command is given only the game's id and takes the folder from a dialog, so the answer is
    // queued first.
    a->shell->respuestas_dialogo.push_back(std::optional<std::string>(partidas.string()));
    EXPECT_EQ(llamar("savevyr_anadir_carpeta", {{"id", "steam:1"}}), Json(true));
    const Json copia = llamar("savevyr_respaldar", {{"id", "steam:1"}});
    // The name of the copy is made by the program and cannot be known beforehand. It is read from
    // the answer, and without it none of the later steps would make sense.
    ASSERT_TRUE(copia.contains("archivo"));
    const Json archivo = copia["archivo"];
    const Json lista = llamar("savevyr_partidas", {{"id", "steam:1"}});
    // Checked before the first element is read on the next line.
    ASSERT_FALSE(lista["ubicaciones"].empty());
    // Taken from the program's own list instead of from partidas, so savevyr_abrir_ruta is given
    // the path just as the page would send it back.
    const Json ruta = lista["ubicaciones"][0]["ruta"];
    llamar("savevyr_abrir_ruta", {{"id", "steam:1"}, {"ruta", ruta}});
    llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", archivo}, {"fijar", true}});
    // Unpinned again, so both answers are checked and the copy is back in its ordinary state when
    // it is deleted at the end.
    llamar("savevyr_fijar", {{"id", "steam:1"}, {"archivo", archivo}, {"fijar", false}});
    llamar("savevyr_mostrar_copia", {{"id", "steam:1"}, {"archivo", archivo}});
    // Moves the game to a second slot that starts empty.
    llamar("huecos_cambiar", {{"id", "steam:1"}, {"n", 2}, {"modo", "vacio"}});
    llamar("huecos_estado", {{"id", "steam:1"}});
    // Goes back to slot 1 and loads what it holds. This comes before the deletion, so slot 2 is no
    // longer the one in use when it is removed.
    llamar("huecos_cambiar", {{"id", "steam:1"}, {"n", 1}, {"modo", "cargar"}});
    llamar("huecos_borrar", {{"id", "steam:1"}, {"n", 2}});
    llamar("savevyr_restaurar", {{"id", "steam:1"}, {"archivo", archivo}});
    // The save must have its first text again once the slots have been changed twice and the copy
    // restored over it.
    EXPECT_EQ(apoyo::leer(partidas / "ranura1.sav"), "nivel 3");
    llamar("savevyr_borrar", {{"id", "steam:1"}, {"archivo", archivo}});
}

// Starts the application twice on the same machine, first as an ordinary installation and then as
// the store's, and looks for the background search among the running threads.
TEST_F(Aplicacion, las_versiones_se_buscan_en_segundo_plano_salvo_en_la_tienda) {
    for (bool tienda : {false, true}) {
        SCOPED_TRACE(tienda ? "tienda" : "normal");
        // The application SetUp started, or the one from the turn before, is closed completely
        // before another one is started on the same data folder.
        a.reset();
        apoyo::AplicacionPrueba::Config c;
        c.tienda_ms = tienda;
        // Turned on in both turns. In the store's case the missing thread is thus due to the store
        // and not to the search being switched off.
        c.buscar_actualizaciones = true;
        a.emplace(std::move(c));
        ASSERT_TRUE(apoyo::preparar_aplicacion(**a, {"kestrun"}).ok());
        auto v = (*a)->hilos().en_marcha();
        // Exactly one search thread in the ordinary case; two would fail as well as none.
        EXPECT_EQ(std::count(v.begin(), v.end(), "actualizar"), tienda ? 0 : 1);
        if (tienda) {
            // The store updates the application: a check answers nothing, without asking anyone.
            auto r = a->llamar("actualizacion_buscar");
            // Here the command succeeds with nothing to offer, while in the ordinary installation
            // of the test above the same command is on the list of those that refuse.
            EXPECT_TRUE(r.exito) << r.error;
            // Compared as raw text: the answer is the JSON null, not an empty string.
            EXPECT_EQ(r.json, "null");
        }
    }
}

TEST_F(Aplicacion, bienvenida_con_contribucion_no_necesita_registrar_nada) {
    // The welcome ends with the start with Windows declined and the contribution accepted. One
    // call has to settle both the sending and the mark that the welcome is done, and the two
    // checks below read them from the services themselves.
    auto r = a->llamar("bienvenida_terminar", {{"conWindows", false}, {"contribuir", true}});
    EXPECT_TRUE(r.exito) << r.error;
    EXPECT_TRUE(supabase::estado_envio((**a).supabase()).activado);
    // Read from the stored configuration, since this mark is kept apart from the state of the
    // sending.
    EXPECT_TRUE(configuracion::leer_general((**a).configuracion()).bienvenida);
    // Turning on what is already on must succeed too: the settings page can send the same value
    // again after the welcome.
    r = a->llamar("contribuir_cambiar", {{"activado", true}});
    EXPECT_TRUE(r.exito) << r.error;
}

TEST_F(Aplicacion, los_informes_llevan_la_version_de_la_aplicacion) {
    // Turned on first, because the report below has to leave this computer for its body to be seen
    // at the backend.
    ASSERT_TRUE(a->llamar("contribuir_cambiar", {{"activado", true}}).exito);
    // Drops what the start and the switch may have sent, so the wait below is not satisfied by an
    // earlier request.
    backend.olvidar_peticiones();
    ASSERT_TRUE(a->llamar("fallo_interfaz", {{"mensaje", "boom"}, {"donde", "x.tsx"}, {"pila", "at y"}}).exito);
    // The command may answer before its report has been delivered, so the test waits for a request
    // to arrive instead of reading the record at once.
    ASSERT_TRUE(backend.esperar_peticiones(1));
    bool visto = false;
    for (const auto& p : backend.peticiones()) {
        // Other requests can reach the backend in the meantime; only those that carry this test's
        // message are judged.
        if (p.cuerpo.find("boom") == std::string::npos) continue;
        visto = true;
        // Searched with its quotation marks, as a whole JSON string. A version 1.2 would not be
        // found inside "1.2.3".
        EXPECT_NE(p.cuerpo.find(std::string("\"") + kVersionAplicacion + "\""), std::string::npos) << p.cuerpo;
        // This literal is not allowed in the report. Together with the check above, it holds only
        // while kVersionAplicacion itself is a different value.
        EXPECT_EQ(p.cuerpo.find("\"0.1.0\""), std::string::npos) << p.cuerpo;
    }
    // Without this the test would pass when no report carried the message, because the loop would
    // have skipped them all.
    EXPECT_TRUE(visto);
}

// A cloud token the system's protection cannot seal is reported at once through the
// application's own backend client, not left queued for some later sending pass.
TEST_F(Aplicacion, un_token_de_la_nube_que_no_se_puede_cifrar_se_informa_enseguida) {
    // Put in place after the application has started, so the start itself ran without this fake.
    // The object stays alive for the rest of the body.
    plataforma::prueba::ProteccionInstalada proteccion{std::make_shared<plataforma::prueba::ProteccionFalsa>()};
    ASSERT_TRUE(a->llamar("contribuir_cambiar", {{"activado", true}}).exito);
    // Set after the contribution has been turned on, so only what comes next meets a protection
    // that fails.
    proteccion->fallar_con("sin llavero");
    backend.olvidar_peticiones();
    {
        // The cloud state is used directly here and not through a command, so the application's
        // own context is entered by hand for this block.
        nucleo::Ambito ambito((*a)->contexto_nucleo());
        // Holds the local cloud state locked while it is changed. The block ends before the wait
        // below, so the lock is not kept while other threads do their work.
        auto b = nube::bloquear_local((*a)->estado_nube());
        b->token = supabase::Token{supabase::Proveedor::onedrive, "acceso", "renovar", 0};
        // Saving is the step that has to seal the token and meets the failure. Nothing is checked
        // at this point: the report at the backend is the sign that it was noticed.
        b.guardar();
    }
    // The report arrives from another thread at a time that is not known, so the record is
    // searched again and again until it shows up or the wait runs out.
    const bool informado = apoyo::esperar_hasta([&] {
        for (const auto& p : backend.peticiones())
            if (p.cuerpo.find("no se pudo cifrar el token") != std::string::npos) return true;
        return false;
    });
    EXPECT_TRUE(informado);
}

TEST_F(Aplicacion, el_menu_de_la_bandeja_cambia_de_idioma) {
    // The tray icon must exist before its menu can be read through this pointer at the end.
    ASSERT_TRUE(a->icono->creado);
    // Puts a known language first. If English were already in use, the command would change
    // nothing and the test would prove little.
    idioma::poner_idioma("es");
    ASSERT_TRUE(a->llamar("idioma_cambiar", {{"idioma", "en"}}).exito);
    // The menu belongs to the shell, so its change waits in the shell's queue until it is run
    // here.
    a->shell->procesar_pendientes();
    const auto& menu = a->icono->creado->menu;
    // Fatal, because front() on an empty menu is undefined.
    ASSERT_FALSE(menu.empty());
    // traducir() now works in English, so this ties the menu to the table without writing the
    // English words here. The next check makes sure that the text really differs from the Spanish
    // source.
    EXPECT_EQ(menu.front().texto, idioma::traducir("Abrir Vornelle Kestrun"));
    EXPECT_NE(menu.front().texto, "Abrir Vornelle Kestrun") << "the English table has the entry";
}

// Leaving through the power menu is a full exit: the window's placement is written and the program
// ends with code 0, although no window was closed by hand.
TEST_F(Aplicacion, cerrar_desde_energia_guarda_la_ventana_y_sale) {
    auto r = a->llamar("sistema_energia", {{"accion", "cerrar"}});
    EXPECT_TRUE(r.exito) << r.error;
    // The command has already answered when the exit is carried out; the exit waits in the shell's
    // queue.
    a->shell->procesar_pendientes();
    EXPECT_EQ(a->shell->salida(), 0);
    EXPECT_TRUE(fs::exists(*nucleo::ruta_datos(".window-state.json")));
}

TEST_F(Aplicacion, apagar_guarda_la_colocacion_antes) {
    auto r = a->llamar("sistema_energia", {{"accion", "apagar"}});
    EXPECT_TRUE(r.exito) << r.error;
    // The fake takes down the request and the computer stays on. The list must hold this one
    // action and no other.
    EXPECT_EQ(energia->acciones, std::vector<std::string>{"apagar"});
    // The shell's queue has not been run here, unlike in the test above: the placement is already
    // on disk when the command answers, since a real shutdown would leave no time afterwards.
    EXPECT_TRUE(fs::exists(*nucleo::ruta_datos(".window-state.json")));
}

// Closes the application by hand and keeps the object, so a late call from a page can be tried.
// TearDown then destroys an application that is already closed, which has to work as well.
TEST_F(Aplicacion, tras_cerrar_las_llamadas_nuevas_se_rechazan) {
    (*a)->cerrar();
    auto r = a->llamar("general_estado");
    EXPECT_FALSE(r.exito);
    // The refusal names the command that was turned away.
    EXPECT_NE(r.error.find("general_estado"), std::string::npos) << r.error;
    // No background thread may be left once the close has returned.
    EXPECT_TRUE((*a)->hilos().en_marcha().empty());
}

TEST_F(Aplicacion, salir_con_un_envio_atascado_termina_pronto) {
    // The backend accepts the request and never answers.
    backend.prefijo("*", "/rest/v1/", [](const apoyo::PeticionRecibida&) {
        // Takes the place of the default answer from SetUp, for the same prefix. The delay is far
        // longer than the limit checked below, so a close that waited for the backend could not
        // pass.
        apoyo::RespuestaFalsa r;
        r.demora = 60s;
        return r;
    });
    // Atomic, because the answer may be given from a thread other than the test's.
    std::atomic<int> respuestas{0};
    // The message in the form a page sends it, with the command's name and its arguments. It goes
    // in through atender, which takes a callback for the answer; a->llamar returns the answer
    // itself and would hold the test until there was one.
    Json mensaje{{"cmd", "sugerencia_enviar"},
                 {"args", {{"tipo", "idea"}, {"texto", "hola"}, {"contacto", ""}, {"idioma", "es"}}}};
    app::OrigenMensaje origen{"main", "main", "kestrun://localhost/index.html"};
    (*a)->atender(origen, nucleo::json::escribir(mensaje), [&](puente::Respuesta) { ++respuestas; });
    // The close must begin with the request already at the backend. Without this wait it could
    // come first, and the test would not cover a call in flight.
    ASSERT_TRUE(backend.esperar_peticiones(1));

    // A steady clock, so a change of the computer's time during the close does not alter the
    // measure.
    const auto inicio = std::chrono::steady_clock::now();
    (*a)->cerrar();
    const auto duracion = std::chrono::steady_clock::now() - inicio;
    // Far below the backend's 60 s: the close did not wait for the answer, however loaded the
    // machine is.
    EXPECT_LT(duracion, 30s);
    // Read after the close has returned: zero would leave the page waiting for ever, and two would
    // answer one call twice.
    EXPECT_EQ(respuestas.load(), 1) << "the call in flight got its one answer";
}

// Stands in for the system's notifications and keeps each one as a line of text. The mutex is
// there because a notice can be shown from a background task. The test reads the list without it,
// but only after the application is gone.
struct AvisosVistos final : plataforma::Notificaciones {
    std::mutex m;
    std::vector<std::string> vistos;
    nucleo::Resultado<void> mostrar(const std::string& titulo, const std::string& cuerpo) override {
        std::lock_guard g(m);
        // Title and body are joined by a bar, so one comparison covers both: a title T and a body
        // C are kept as "T | C".
        vistos.push_back(titulo + " | " + cuerpo);
        // Reports success, so the caller goes on as if the notice had been shown.
        return nucleo::hecho();
    }
};

// A plain TEST and not the fixture above, because that one starts the application in SetUp and
// here the traces of the broken restore must be on disk before the start. The test builds those
// traces, starts once, and looks at what is left.
TEST(ArranqueConRestauracionInterrumpida, se_deshace_desde_la_copia_de_seguridad_y_se_avisa) {
    prueba::Maquina maquina;
    // The notice is compared word for word in Spanish at the end.
    idioma::poner_idioma("es");
    fs::create_directories(*nucleo::carpeta_datos());
    const fs::path partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
    // The save as it was before the restore began; the safety copy below is made from this
    // content.
    apoyo::escribir(partidas / "a.sav", "lo que había");
    // Declared outside the block because the mark further down needs the path after the savegame
    // state has gone.
    fs::path seguridad;
    {
        // The safety copy the killed restore had made, signed with this installation's key.
        savevyr::Estado e{apoyo::vecinos_savevyr()};
        // Made by the program's own code and not written by hand, so it is a real copy. The state
        // that makes it lives only in this block and is gone before the application starts.
        auto r = savevyr::copias::crear_copia(e, maquina.raiz() / "copias", "Juego", "steam:1", {partidas.string()},
                                              savevyr::MotivoCopia::antes_de_restaurar, {});
        ASSERT_TRUE(r.ok()) << r.mensaje();
        // Copies are kept in a folder with the game's name below the root given above; the answer
        // holds just the file's name.
        seguridad = maquina.raiz() / "copias" / "Juego" / r->archivo;
    }
    // From here on the folder looks like a restore cut in the middle: one file already overwritten
    // and, in the next line, one left half written under its temporary name.
    apoyo::escribir(partidas / "a.sav", "a medias");
    apoyo::escribir(partidas / "b.sav.vornelle-parcial", "resto");
    // What a restore leaves behind while it runs: the game, the copy being restored and the safety
    // copy to go back to. Both paths name the same file here, as only one copy exists.
    const Json marca{{"id", "steam:1"}, {"nombre", "Juego"}, {"copia", seguridad.string()},
                     {"seguridad", seguridad.string()}, {"raices", Json::array()}};
    // The start finds the interrupted restore by this file, so it must have its exact name and
    // place in the data folder before the application is built.
    apoyo::escribir(*nucleo::carpeta_datos() / "savevyr_restaurando.json", nucleo::json::escribir(marca));
    auto avisos = std::make_shared<AvisosVistos>();
    // Set before the start, because the notice is shown during it or soon after.
    plataforma::fijar_notificaciones(avisos);
    {
        // The application lives in this block only, so it is gone before the notifications are
        // withdrawn and before the files are read.
        apoyo::AplicacionPrueba a;
        ASSERT_TRUE(a.aplicacion);
        // The undoing may still be at work when the start returns. The test waits for the tasks,
        // at most 30 seconds, and goes no further if they do not end.
        ASSERT_TRUE(nucleo::esperar_tareas(30s));
    }
    plataforma::fijar_notificaciones(nullptr);
    // The text from the safety copy, not the half-restored "a medias".
    EXPECT_EQ(apoyo::leer(partidas / "a.sav"), "lo que había");
    // The leftover was not in the safety copy, so putting the copy back is not enough: it has to
    // be removed as well.
    EXPECT_FALSE(fs::exists(partidas / "b.sav.vornelle-parcial"));
    // The mark has to go once the work is done, or the next start would undo the same restore
    // again over newer saves.
    EXPECT_FALSE(fs::exists(*nucleo::carpeta_datos() / "savevyr_restaurando.json"));
    // One notice and no more. Fatal, since its text is read next.
    ASSERT_EQ(avisos->vistos.size(), 1u);
    // Title and body as joined by AvisosVistos. The game's name, Juego, is the one stored in the
    // mark, as no library entry was set up in this test.
    EXPECT_EQ(avisos->vistos[0],
              "Restauración interrumpida | Kestrun se cerró a mitad de restaurar las partidas de Juego: se han dejado "
              "como estaban antes.");
}

}  // namespace
