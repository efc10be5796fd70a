// Generated from src/puente/comandos_formas.txt by cmake/formas_generar.cpp; do not edit.
// Refresh with: cmake --build <build folder> --target comandos_web
import type { NombreComando } from "./comandos.gen";
import type { Forma } from "./formas";

export type Actualizacion = { version: string; actual: string; notas: string; descarga?: string; };
export type AjustesChat = { acoplado: boolean; mantener_al_cerrar: boolean; abrir_al_iniciar: boolean; teamspeak: boolean; silenciados: string[]; };
export type AjustesSavevyr = { carpeta: string; al_cerrar: boolean; config: boolean; copias_por_juego: number; copias_juego: Record<string, number>; anti_corrupcion: boolean; periodica_min: number; compresion: string; exclusiones: string; sin_auto: string[]; sin_nube: string[]; copias_nube: number; copias_nube_juego: Record<string, number>; bd_vornelle: number | null; };
export type Contribucion = { activado: boolean; ultimo_envio: string | null; error: string | null; };
export type Copia = { archivo: string; fecha: number; motivo: string; tamano: number; hueco: number | null; omitidos: number; enlaces: number; fijada: boolean; danada: boolean; };
export type EstadoGeneral = { bandeja: boolean; bienvenida: boolean; con_windows: boolean; potato_al_iniciar: boolean; potato_plus: boolean; discord: boolean; potato_al_jugar: boolean; cerrar_ventana_al_jugar: boolean; cerrar_chat_al_jugar: boolean; reconectar_chat: boolean; idioma?: string | null; plus_extras: string[]; plus_al_jugar: boolean; actualizar_solo: boolean; };
export type EstadoTs = { estado: string; servidor?: string; canal?: string; usuarios?: UsuarioTs[]; mensajes?: MensajeTs[]; micro_silenciado?: boolean; cascos_silenciados?: boolean; };
export type EventoCopia = { id?: string; nombre?: string; omitidos?: number; enlaces?: number; sospechosa?: boolean; motivo?: string; cierre?: string | null; anterior?: string | null; hueco?: number; restaurada?: boolean; };
export type Hueco = { n: number; nombre: string; fecha: number | null; tamano: number; };
export type Juego = { id: string; tienda: string; id_tienda: string; nombre: string; instalado: boolean; tamano: number | null; ultima_vez: number | null; };
export type MensajeTs = { n: number; autor: string; texto: string; propio?: boolean; };
export type Oculto = { id: string; nombre: string; es_juego: boolean; };
export type ResumenJuego = { tamano: number; copias: number; ultima: number | null; };
export type Sistema = { sistema: "windows" | "linux" | "macos" | "otro"; areas: string[]; };
export type Sueltos = { carpetas: string[]; pendientes: string[]; };
export type Ubicacion = { tipo: string; origen: string; ruta: string; tamano: number; archivos: number; compartida: boolean; copiar: boolean; };
export type UsuarioTs = { nombre: string; hablando: boolean; yo?: boolean; };

/** Arguments and answer of every declared command. */
export interface ComandosDeclarados {
  sistema_info: { args: Record<string, never>; respuesta: Sistema };
  version_app: { args: Record<string, never>; respuesta: string };
  configuracion_interfaz: { args: { ajustes: unknown; }; respuesta: null };
  fallo_interfaz: { args: { mensaje: string; donde: string; pila: string; }; respuesta: null };
  fallo_pantalla: { args: { pantalla: string; }; respuesta: null };
  ventana_pantalla_completa: { args: { activa: boolean; }; respuesta: null };
  memoria_soltar: { args: Record<string, never>; respuesta: null };
  reiniciar_kestrun: { args: Record<string, never>; respuesta: null };
  abrir_web: { args: { url: string; }; respuesta: null };
  abrir_datos: { args: Record<string, never>; respuesta: null };
  datos_danados: { args: Record<string, never>; respuesta: string[] };
  aviso_remoto: { args: { idioma: string; }; respuesta: { texto: string; color: string | null; } | null };
  idioma_cambiar: { args: { idioma: string; }; respuesta: null };
  idioma_pedido: { args: Record<string, never>; respuesta: string };
  idioma_pedir: { args: { pedido: string; idioma: string; }; respuesta: null };
  sugerencia_enviar: { args: { tipo: string; texto: string; contacto: string; idioma: string; }; respuesta: null };
  general_estado: { args: Record<string, never>; respuesta: EstadoGeneral };
  general_cambiar: { args: { bandeja: boolean; conWindows: boolean; }; respuesta: null };
  discord_cambiar: { args: { activo: boolean; }; respuesta: null };
  potato_al_jugar: { args: { cerrarVentana: boolean; cerrarChat: boolean; plus?: boolean | null; reconectar?: boolean | null; }; respuesta: null };
  bienvenida_terminar: { args: { conWindows: boolean; contribuir: boolean; }; respuesta: null };
  actualizacion_auto: { args: { si: boolean; }; respuesta: null };
  actualizacion_pendiente: { args: Record<string, never>; respuesta: { version: string; actual: string; notas: string; } | null };
  actualizacion_canal: { args: Record<string, never>; respuesta: boolean | null };
  actualizacion_canal_cambiar: { args: { estables: boolean; }; respuesta: Actualizacion | null };
  actualizacion_buscar: { args: Record<string, never>; respuesta: Actualizacion | null };
  actualizacion_instalar: { args: Record<string, never>; respuesta: null };
  buscar_novedades: { args: Record<string, never>; respuesta: { version: string | null; version_error: boolean; bd: boolean | null; bd_nombre: string; } };
  configuracion_exportar: { args: Record<string, never>; respuesta: string | null };
  configuracion_importar: { args: Record<string, never>; respuesta: { interfaz?: unknown; } | null };
  configuracion_pendiente: { args: Record<string, never>; respuesta: { apartados: string[]; sistema: string; equipo: string; fecha: number; mismo_sistema: boolean; otra_grafica: string[] | null; } | null };
  configuracion_elegir: { args: { opcion: string; apartados?: string[] | null; }; respuesta: { interfaz?: unknown; } | null };
  configuracion_recuperar: { args: Record<string, never>; respuesta: { interfaz?: unknown; equipo?: string; } | null };
  configuracion_volver_a_elegir: { args: Record<string, never>; respuesta: null };
  nube_conectar: { args: { proveedor: string; }; respuesta: null };
  nube_cancelar_conectar: { args: Record<string, never>; respuesta: null };
  contribuir_estado: { args: Record<string, never>; respuesta: Contribucion };
  contribuir_cambiar: { args: { activado: boolean; }; respuesta: null };
  listar_juegos: { args: Record<string, never>; respuesta: Juego[] };
  lanzar_juego: { args: { id: string; }; respuesta: null };
  clasificar_ocultos: { args: Record<string, never>; respuesta: Oculto[] };
  clasificar_quitar: { args: { id: string; esJuego: boolean; }; respuesta: null };
  clasificar_devolver: { args: { id: string; }; respuesta: null };
  sueltos_estado: { args: Record<string, never>; respuesta: Sueltos };
  sueltos_anadir_carpeta: { args: Record<string, never>; respuesta: boolean };
  sueltos_quitar_carpeta: { args: { ruta: string; }; respuesta: null };
  sueltos_pendiente: { args: { ruta: string; anadir: boolean; }; respuesta: null };
  savevyr_estado: { args: Record<string, never>; respuesta: AjustesSavevyr };
  savevyr_cambiar: { args: { alCerrar: boolean; config: boolean; }; respuesta: null };
  savevyr_extra: { args: { cambio: unknown; }; respuesta: null };
  savevyr_resumen: { args: Record<string, never>; respuesta: Record<string, ResumenJuego> };
  savevyr_respaldar: { args: { id: string; }; respuesta: Copia };
  savevyr_restaurar: { args: { id: string; archivo: string; }; respuesta: unknown };
  savevyr_partidas: { args: { id: string; }; respuesta: { ubicaciones: Ubicacion[]; copias: Copia[]; aviso?: string; } };
  savevyr_fijar: { args: { id: string; archivo: string; fijar: boolean; }; respuesta: null };
  savevyr_grandes: { args: Record<string, never>; respuesta: { id: string; nombre: string; tamano: number; }[] };
  savevyr_grande_decidir: { args: { id: string; decision: string; }; respuesta: null };
  savevyr_elegir_carpeta: { args: Record<string, never>; respuesta: string | null };
  savevyr_abrir_copias: { args: { id?: string | null; }; respuesta: null };
  savevyr_exportar: { args: { modo: string; id?: string | null; }; respuesta: { copias: number; bytes: number; carpeta: string; } | null };
  huecos_estado: { args: { id: string; }; respuesta: { activo: number; lista: Hueco[]; aviso: string | null; maximo: number; } };
  huecos_cambiar: { args: { id: string; n: number; modo: string; }; respuesta: null };
  savevyr_borrar: { args: { id: string; archivo: string; }; respuesta: null };
  savevyr_mostrar_copia: { args: { id: string; archivo: string; }; respuesta: null };
  savevyr_abrir_ruta: { args: { id: string; ruta: string; }; respuesta: null };
  savevyr_anadir_carpeta: { args: { id: string; }; respuesta: boolean };
  savevyr_quitar_carpeta: { args: { id: string; ruta: string; }; respuesta: null };
  savevyr_carpeta_copiar: { args: { id: string; ruta: string; copiar: boolean; }; respuesta: null };
  huecos_renombrar: { args: { id: string; n: number; nombre: string; }; respuesta: null };
  huecos_borrar: { args: { id: string; n: number; }; respuesta: null };
  abrir_chats: { args: { servicio?: string | null; conectar?: boolean | null; }; respuesta: null };
  chat_acoplar: { args: { acoplado: boolean; }; respuesta: null };
  chat_desconectar_todo: { args: Record<string, never>; respuesta: null };
  chat_tapar: { args: { tapado: boolean; }; respuesta: null };
  chat_zona: { args: { x: number; y: number; ancho: number; alto: number; }; respuesta: null };
  chat_cerrar_panel: { args: Record<string, never>; respuesta: null };
  chat_abrir_enlace: { args: { url: string; }; respuesta: null };
  chat_activo: { args: Record<string, never>; respuesta: string | null };
  chat_estado: { args: Record<string, never>; respuesta: { ajustes: AjustesChat; cargados: string[]; } };
  chat_integrado: { args: Record<string, never>; respuesta: { acoplado: boolean; abierto: boolean; } };
  chat_cambiar: { args: { mantenerAlCerrar: boolean; abrirAlIniciar: boolean; teamspeak: boolean; }; respuesta: null };
  chat_cerrar: { args: { servicio: string; }; respuesta: null };
  chat_cerrar_sesion: { args: { servicio: string; }; respuesta: null };
  chat_silenciar: { args: { servicio: string; silencio: boolean; }; respuesta: null };
  abrir_opciones_chat: { args: Record<string, never>; respuesta: null };
  ts_estado: { args: Record<string, never>; respuesta: EstadoTs };
  ts_iniciar: { args: { clave?: string | null; }; respuesta: EstadoTs };
  ts_enviar: { args: { texto: string; }; respuesta: null };
  ts_micro: { args: { silenciado: boolean; }; respuesta: null };
  ts_cascos: { args: { silenciados: boolean; }; respuesta: null };
  fps_estado: { args: Record<string, never>; respuesta: { activado: boolean; permiso: boolean; falta_reiniciar_sesion: boolean; } };
  fps_activar: { args: { activado: boolean; }; respuesta: null };
  fps_permiso: { args: Record<string, never>; respuesta: null };
  sensores_avanzados: { args: Record<string, never>; respuesta: string };
  sensores_avanzados_activar: { args: Record<string, never>; respuesta: null };
  hw_estado: { args: Record<string, never>; respuesta: { gpu_sin_controlador: string | null; } };
  hw_refrescar: { args: Record<string, never>; respuesta: null };
  lootvyr_nuevos: { args: Record<string, never>; respuesta: number };
  potato_entrar: { args: Record<string, never>; respuesta: null };
  potato_plus_entrar: { args: Record<string, never>; respuesta: null };
  potato_al_iniciar: { args: { activo: boolean; plus?: boolean | null; }; respuesta: null };
  potato_plus_extras: { args: { extras: string[]; }; respuesta: null };
  vista_al_volver: { args: Record<string, never>; respuesta: string | null };
  test_bd_publica: { args: Record<string, never>; respuesta: { cambiada: boolean | null; nombre: string; } };
  test_enviar_ahora: { args: Record<string, never>; respuesta: string };
  test_ultimo_envio: { args: Record<string, never>; respuesta: null };
  test_bienvenida: { args: Record<string, never>; respuesta: null };
  test_borrar_caches: { args: Record<string, never>; respuesta: number };
}

/** Payload of every declared event. */
export interface EventosDeclarados {
  jugando: { en_marcha: string[]; terminada: (string | number)[] | null; };
  savevyr: EventoCopia;
  savevyr_grande: { id: string; nombre: string; tamano: number; };
  nube: { conectada?: boolean; error?: string | null; };
  conector: { texto: string; nivel?: string; };
  conector_no_vigila: string;
  novedades_envio: string;
  teamspeak: EstadoTs;
  chat_ajustes: AjustesChat;
  hw: { gpu_sin_controlador: string | null; };
  actualizacion: Actualizacion | null;
  actualizacion_progreso: (number | null)[];
  lootvyr_nuevos: number;
  chat_acoplado: boolean;
  chat_cargados: string[];
  chat_panel: { abierto: boolean; };
  chat_activo: string | null;
  savevyr_resumen: Record<string, ResumenJuego>;
  "ventana:tamano": { maximizada: boolean; };
}

export const NUMERO_DECLARADOS = 108;

/** Commands with no declaration yet: their arguments and answer are untyped (unknown) here. */
export const COMANDOS_SIN_DECLARAR = [
  "abrir_carpeta", "abrir_descargas", "aimvyr_ajustes", "aimvyr_ajustes_guardar", "aimvyr_borrar",
  "aimvyr_compartir", "aimvyr_guardar", "aimvyr_hall", "aimvyr_ranking", "aimvyr_resultados",
  "aimvyr_sensibilidades", "aimvyr_ticket", "atajos_cambiar", "atajos_estado", "bateria_registro",
  "baterias_play_vyr", "bench_apodo", "bench_apodo_cambiar", "bench_cancelar", "bench_comunidad",
  "bench_duracion", "bench_entorno", "bench_guardar_imagen", "bench_limites", "bench_limites_cambiar",
  "bench_vulkan", "benchlab_borrar", "benchlab_etiqueta", "benchlab_historial", "benchlab_pasar", "caja_dia",
  "caja_dia_guardar", "caja_memoria", "caja_memoria_guardar", "completar_portadas", "conector_ajustes",
  "conector_cambiar", "conector_estado", "copias_en_marcha", "descubierto_responder",
  "descubiertos_pendientes", "diskvyr_abrir", "diskvyr_dentro", "diskvyr_desinstalar", "diskvyr_estado",
  "diskvyr_medir", "diskvyr_parar", "emuvyr_anadir_carpeta", "emuvyr_anadir_emulador",
  "emuvyr_comunidad_borrar", "emuvyr_comunidad_inicio", "emuvyr_comunidad_juego", "emuvyr_comunidad_opinar",
  "emuvyr_comunidad_traducir", "emuvyr_comunidad_votar", "emuvyr_elegir", "emuvyr_elegir_nucleo",
  "emuvyr_estado", "emuvyr_estado_poner", "emuvyr_estados", "emuvyr_estados_ajustar", "emuvyr_mando",
  "emuvyr_quitar_carpeta", "emuvyr_quitar_emulador", "emuvyr_regiones", "emuvyr_web", "estadisticas_hw",
  "estados_actualizacion", "estres_borrar", "estres_capacidades", "estres_csv", "estres_etiqueta",
  "estres_historial", "estres_no_apagar", "estres_pasar", "estres_sensores", "estres_sensores_limpiar",
  "estres_temperatura", "fechas_salida", "ficha_juego", "fixvyr_apodo", "fixvyr_apodo_sincronizar",
  "fixvyr_arreglo", "fixvyr_avisar", "fixvyr_borrar", "fixvyr_buscar", "fixvyr_editar", "fixvyr_fallo",
  "fixvyr_ficha", "fixvyr_inicio", "fixvyr_juego", "fixvyr_numeros", "fixvyr_traducir", "fixvyr_ultimos",
  "fixvyr_votar", "fps_estimados", "fps_juego", "fps_whea", "generos_completar", "generos_guardados",
  "graficos_ajustes", "graficos_guardar", "graficos_juego", "graficos_perfil_borrar",
  "graficos_perfil_guardar", "graficos_perfil_poner", "graficos_perfiles", "graficos_perfiles_activar",
  "horas_jugadas", "hud_aviso_temp", "hud_borrar", "hud_estado", "hud_exportar", "hud_fps_propios",
  "hud_guardar", "hud_guardar_nombre", "hud_importar", "hud_lectura", "hud_pantallas", "hud_probar",
  "hud_renombrar", "hw_panel", "iconos_juegos", "imagenes_precargar", "informe_cambiar", "informe_estado",
  "listar_juegos_guardados", "lootvyr_abrir", "lootvyr_actualizar", "lootvyr_ajustes", "lootvyr_cambiar",
  "lootvyr_detalle", "lootvyr_lista", "lootvyr_lista_vieja", "lootvyr_marcar", "lootvyr_revisar",
  "lootvyr_visto", "metricas_cambiar", "metricas_estado", "mirilla_borrar", "mirilla_de_cs2",
  "mirilla_estado", "mirilla_exportar", "mirilla_guardar", "mirilla_guardar_nombre", "mirilla_importar",
  "mirilla_probar", "mirilla_renombrar", "movil_encender", "movil_estado", "movil_mando", "movil_quitar",
  "movil_raton", "movil_renombrar", "movil_vibracion", "movil_vigem_instalar", "movil_vincular",
  "nube_antes_de_jugar", "nube_clips", "nube_clips_conectar", "nube_clips_desconectar", "nube_clips_subir",
  "nube_desconectar", "nube_detalles", "nube_estado", "nube_quitar_equipo", "nube_remota", "nube_restaurar",
  "nube_sincronizar", "opciones_lanzar", "opciones_lanzar_cpu", "opciones_lanzar_guardar", "perfil_juego",
  "perfil_juego_guardar", "perfiles_juego_activar", "personajes_asignar", "personajes_juegos",
  "personajes_mover", "personajes_preguntas", "personajes_proponer_servidor",
  "personajes_servidores_publicos", "play_vyr_enfocar", "portada_propia_elegir", "portada_propia_quitar",
  "portadas_propias", "proton_elegir", "proton_juego", "protonvyr_abrir", "protonvyr_borrar",
  "protonvyr_borrar_prefijo", "protonvyr_cancelar", "protonvyr_descargar", "protonvyr_estado",
  "protonvyr_releases", "protonvyr_tamanos", "puede_hibernar", "puede_suspender", "red_medir", "red_parar",
  "replay_abrir_carpeta", "replay_abrir_clip", "replay_abrir_con_vlc", "replay_abrir_extension",
  "replay_borrar_clip", "replay_borrar_de_nube", "replay_calcular", "replay_clip_ya", "replay_clips",
  "replay_clips_en_nube", "replay_directo_ajustes", "replay_directo_alerta_probar", "replay_directo_camaras",
  "replay_directo_chat", "replay_directo_elegir", "replay_directo_empezar", "replay_directo_escena",
  "replay_directo_escenas", "replay_directo_estado", "replay_directo_general", "replay_directo_guardar",
  "replay_directo_imagen", "replay_directo_kick", "replay_directo_kick_abrir", "replay_directo_kick_cancelar",
  "replay_directo_kick_entrar", "replay_directo_kick_salir", "replay_directo_medir_subida",
  "replay_directo_obs", "replay_directo_obs_importar", "replay_directo_parar", "replay_directo_parar_ya",
  "replay_directo_previa", "replay_directo_probar", "replay_directo_recomendar", "replay_directo_reprobar",
  "replay_directo_twitch", "replay_directo_twitch_abrir", "replay_directo_twitch_cancelar",
  "replay_directo_twitch_entrar", "replay_directo_twitch_salir", "replay_elegir_carpeta", "replay_estado",
  "replay_exportar", "replay_extensiones", "replay_grabar", "replay_guardar", "replay_guardar_imagen",
  "replay_hay_vlc", "replay_hud", "replay_mando_botones", "replay_mostrar_clip", "replay_niveles",
  "replay_pausar", "replay_probar", "replay_registro", "replay_registro_borrar", "replay_renombrar",
  "replay_subir_clip", "replay_volumen", "requisitos_detalle", "requisitos_niveles", "savevyr_auto",
  "savevyr_no_es_del_juego", "sensores_avanzados_quitar", "shopvyr_abrir", "shopvyr_buscar",
  "shopvyr_deseados", "shopvyr_deseados_claves", "shopvyr_desear", "shopvyr_ficha", "shopvyr_generos",
  "sistema_energia", "socialvyr_abrir", "socialvyr_actualizar", "socialvyr_anadir", "socialvyr_avisos",
  "socialvyr_buscar", "socialvyr_juegos", "socialvyr_juegos_guardar", "socialvyr_lista", "socialvyr_quitar",
  "socialvyr_ver", "steam_dudosos", "sueltos_anadir_juego", "suerte_logros", "tvvyr_archivo_elegir",
  "tvvyr_atajo", "tvvyr_aviso_visto", "tvvyr_buscar", "tvvyr_cast_buscar", "tvvyr_cast_enviar",
  "tvvyr_cast_estado", "tvvyr_cast_parar", "tvvyr_conectada", "tvvyr_conectar", "tvvyr_desconectar",
  "tvvyr_estado", "tvvyr_guardar", "tvvyr_miracast_info", "tvvyr_panel", "tvvyr_red_publica",
  "tvvyr_web_codigo", "tvvyr_web_echar", "tvvyr_web_empezar", "tvvyr_web_estado", "tvvyr_web_monitores",
  "tvvyr_web_parar", "xbox_game_pass",
] as const satisfies readonly NombreComando[];

export const TIPOS: Record<string, Forma> = {
  Actualizacion: { c: "objeto", campos: [{ clave: "version", forma: { c: "texto" } }, { clave: "actual", forma: { c: "texto" } }, { clave: "notas", forma: { c: "texto" } }, { clave: "descarga", opcional: true, forma: { c: "texto" } }] },
  AjustesChat: { c: "objeto", campos: [{ clave: "acoplado", forma: { c: "logico" } }, { clave: "mantener_al_cerrar", forma: { c: "logico" } }, { clave: "abrir_al_iniciar", forma: { c: "logico" } }, { clave: "teamspeak", forma: { c: "logico" } }, { clave: "silenciados", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  AjustesSavevyr: { c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }, { clave: "al_cerrar", forma: { c: "logico" } }, { clave: "config", forma: { c: "logico" } }, { clave: "copias_por_juego", forma: { c: "entero" } }, { clave: "copias_juego", forma: { c: "mapa", de: [{ c: "entero" }] } }, { clave: "anti_corrupcion", forma: { c: "logico" } }, { clave: "periodica_min", forma: { c: "entero" } }, { clave: "compresion", forma: { c: "texto" } }, { clave: "exclusiones", forma: { c: "texto" } }, { clave: "sin_auto", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "sin_nube", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "copias_nube", forma: { c: "entero" } }, { clave: "copias_nube_juego", forma: { c: "mapa", de: [{ c: "entero" }] } }, { clave: "bd_vornelle", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
  Contribucion: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }, { clave: "ultimo_envio", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  Copia: { c: "objeto", campos: [{ clave: "archivo", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "motivo", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }, { clave: "hueco", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "omitidos", forma: { c: "entero" } }, { clave: "enlaces", forma: { c: "entero" } }, { clave: "fijada", forma: { c: "logico" } }, { clave: "danada", forma: { c: "logico" } }] },
  EstadoGeneral: { c: "objeto", campos: [{ clave: "bandeja", forma: { c: "logico" } }, { clave: "bienvenida", forma: { c: "logico" } }, { clave: "con_windows", forma: { c: "logico" } }, { clave: "potato_al_iniciar", forma: { c: "logico" } }, { clave: "potato_plus", forma: { c: "logico" } }, { clave: "discord", forma: { c: "logico" } }, { clave: "potato_al_jugar", forma: { c: "logico" } }, { clave: "cerrar_ventana_al_jugar", forma: { c: "logico" } }, { clave: "cerrar_chat_al_jugar", forma: { c: "logico" } }, { clave: "reconectar_chat", forma: { c: "logico" } }, { clave: "idioma", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "plus_extras", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "plus_al_jugar", forma: { c: "logico" } }, { clave: "actualizar_solo", forma: { c: "logico" } }] },
  EstadoTs: { c: "objeto", campos: [{ clave: "estado", forma: { c: "texto" } }, { clave: "servidor", opcional: true, forma: { c: "texto" } }, { clave: "canal", opcional: true, forma: { c: "texto" } }, { clave: "usuarios", opcional: true, forma: { c: "lista", de: [{ c: "nombre", v: "UsuarioTs" }] } }, { clave: "mensajes", opcional: true, forma: { c: "lista", de: [{ c: "nombre", v: "MensajeTs" }] } }, { clave: "micro_silenciado", opcional: true, forma: { c: "logico" } }, { clave: "cascos_silenciados", opcional: true, forma: { c: "logico" } }] },
  EventoCopia: { c: "objeto", campos: [{ clave: "id", opcional: true, forma: { c: "texto" } }, { clave: "nombre", opcional: true, forma: { c: "texto" } }, { clave: "omitidos", opcional: true, forma: { c: "entero" } }, { clave: "enlaces", opcional: true, forma: { c: "entero" } }, { clave: "sospechosa", opcional: true, forma: { c: "logico" } }, { clave: "motivo", opcional: true, forma: { c: "texto" } }, { clave: "cierre", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "anterior", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "hueco", opcional: true, forma: { c: "entero" } }, { clave: "restaurada", opcional: true, forma: { c: "logico" } }] },
  Hueco: { c: "objeto", campos: [{ clave: "n", forma: { c: "entero" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "tamano", forma: { c: "entero" } }] },
  Juego: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "tienda", forma: { c: "texto" } }, { clave: "id_tienda", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "instalado", forma: { c: "logico" } }, { clave: "tamano", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "ultima_vez", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
  MensajeTs: { c: "objeto", campos: [{ clave: "n", forma: { c: "entero" } }, { clave: "autor", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "propio", opcional: true, forma: { c: "logico" } }] },
  Oculto: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "es_juego", forma: { c: "logico" } }] },
  ResumenJuego: { c: "objeto", campos: [{ clave: "tamano", forma: { c: "entero" } }, { clave: "copias", forma: { c: "entero" } }, { clave: "ultima", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
  Sistema: { c: "objeto", campos: [{ clave: "sistema", forma: { c: "alternativas", de: [{ c: "literal", v: "windows" }, { c: "literal", v: "linux" }, { c: "literal", v: "macos" }, { c: "literal", v: "otro" }] } }, { clave: "areas", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  Sueltos: { c: "objeto", campos: [{ clave: "carpetas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "pendientes", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  Ubicacion: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "origen", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }, { clave: "archivos", forma: { c: "entero" } }, { clave: "compartida", forma: { c: "logico" } }, { clave: "copiar", forma: { c: "logico" } }] },
  UsuarioTs: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "hablando", forma: { c: "logico" } }, { clave: "yo", opcional: true, forma: { c: "logico" } }] },
};

export const FORMAS_COMANDOS: { [C in keyof ComandosDeclarados]: { args: Forma; respuesta: Forma } } = {
  sistema_info: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "Sistema" },
  },
  version_app: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  configuracion_interfaz: {
    args: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }] },
    respuesta: { c: "nulo" },
  },
  fallo_interfaz: {
    args: { c: "objeto", campos: [{ clave: "mensaje", forma: { c: "texto" } }, { clave: "donde", forma: { c: "texto" } }, { clave: "pila", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  fallo_pantalla: {
    args: { c: "objeto", campos: [{ clave: "pantalla", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  ventana_pantalla_completa: {
    args: { c: "objeto", campos: [{ clave: "activa", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  memoria_soltar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  reiniciar_kestrun: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  abrir_web: {
    args: { c: "objeto", campos: [{ clave: "url", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  abrir_datos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  datos_danados: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "texto" }] },
  },
  aviso_remoto: {
    args: { c: "objeto", campos: [{ clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }, { clave: "color", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }, { c: "nulo" }] },
  },
  idioma_cambiar: {
    args: { c: "objeto", campos: [{ clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  idioma_pedido: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  idioma_pedir: {
    args: { c: "objeto", campos: [{ clave: "pedido", forma: { c: "texto" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  sugerencia_enviar: {
    args: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "contacto", forma: { c: "texto" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  general_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoGeneral" },
  },
  general_cambiar: {
    args: { c: "objeto", campos: [{ clave: "bandeja", forma: { c: "logico" } }, { clave: "conWindows", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  discord_cambiar: {
    args: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  potato_al_jugar: {
    args: { c: "objeto", campos: [{ clave: "cerrarVentana", forma: { c: "logico" } }, { clave: "cerrarChat", forma: { c: "logico" } }, { clave: "plus", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "reconectar", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  bienvenida_terminar: {
    args: { c: "objeto", campos: [{ clave: "conWindows", forma: { c: "logico" } }, { clave: "contribuir", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  actualizacion_auto: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  actualizacion_pendiente: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "version", forma: { c: "texto" } }, { clave: "actual", forma: { c: "texto" } }, { clave: "notas", forma: { c: "texto" } }] }, { c: "nulo" }] },
  },
  actualizacion_canal: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] },
  },
  actualizacion_canal_cambiar: {
    args: { c: "objeto", campos: [{ clave: "estables", forma: { c: "logico" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Actualizacion" }, { c: "nulo" }] },
  },
  actualizacion_buscar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Actualizacion" }, { c: "nulo" }] },
  },
  actualizacion_instalar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  buscar_novedades: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "version", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "version_error", forma: { c: "logico" } }, { clave: "bd", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "bd_nombre", forma: { c: "texto" } }] },
  },
  configuracion_exportar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  configuracion_importar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "interfaz", opcional: true, forma: { c: "json" } }] }, { c: "nulo" }] },
  },
  configuracion_pendiente: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "apartados", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "sistema", forma: { c: "texto" } }, { clave: "equipo", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "mismo_sistema", forma: { c: "logico" } }, { clave: "otra_grafica", forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }] }, { c: "nulo" }] },
  },
  configuracion_elegir: {
    args: { c: "objeto", campos: [{ clave: "opcion", forma: { c: "texto" } }, { clave: "apartados", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "interfaz", opcional: true, forma: { c: "json" } }] }, { c: "nulo" }] },
  },
  configuracion_recuperar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "interfaz", opcional: true, forma: { c: "json" } }, { clave: "equipo", opcional: true, forma: { c: "texto" } }] }, { c: "nulo" }] },
  },
  configuracion_volver_a_elegir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  nube_conectar: {
    args: { c: "objeto", campos: [{ clave: "proveedor", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  nube_cancelar_conectar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  contribuir_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "Contribucion" },
  },
  contribuir_cambiar: {
    args: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  listar_juegos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Juego" }] },
  },
  lanzar_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  clasificar_ocultos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Oculto" }] },
  },
  clasificar_quitar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "esJuego", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  clasificar_devolver: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  sueltos_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "Sueltos" },
  },
  sueltos_anadir_carpeta: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  sueltos_quitar_carpeta: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  sueltos_pendiente: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "anadir", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "AjustesSavevyr" },
  },
  savevyr_cambiar: {
    args: { c: "objeto", campos: [{ clave: "alCerrar", forma: { c: "logico" } }, { clave: "config", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_extra: {
    args: { c: "objeto", campos: [{ clave: "cambio", forma: { c: "json" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_resumen: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "nombre", v: "ResumenJuego" }] },
  },
  savevyr_respaldar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "Copia" },
  },
  savevyr_restaurar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "archivo", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  savevyr_partidas: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "ubicaciones", forma: { c: "lista", de: [{ c: "nombre", v: "Ubicacion" }] } }, { clave: "copias", forma: { c: "lista", de: [{ c: "nombre", v: "Copia" }] } }, { clave: "aviso", opcional: true, forma: { c: "texto" } }] },
  },
  savevyr_fijar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "archivo", forma: { c: "texto" } }, { clave: "fijar", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_grandes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }] }] },
  },
  savevyr_grande_decidir: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "decision", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_elegir_carpeta: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  savevyr_abrir_copias: {
    args: { c: "objeto", campos: [{ clave: "id", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_exportar: {
    args: { c: "objeto", campos: [{ clave: "modo", forma: { c: "texto" } }, { clave: "id", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "copias", forma: { c: "entero" } }, { clave: "bytes", forma: { c: "entero" } }, { clave: "carpeta", forma: { c: "texto" } }] }, { c: "nulo" }] },
  },
  huecos_estado: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "activo", forma: { c: "entero" } }, { clave: "lista", forma: { c: "lista", de: [{ c: "nombre", v: "Hueco" }] } }, { clave: "aviso", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "maximo", forma: { c: "entero" } }] },
  },
  huecos_cambiar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "n", forma: { c: "entero" } }, { clave: "modo", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_borrar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "archivo", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_mostrar_copia: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "archivo", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_abrir_ruta: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_anadir_carpeta: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  savevyr_quitar_carpeta: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_carpeta_copiar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }, { clave: "copiar", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  huecos_renombrar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "n", forma: { c: "entero" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  huecos_borrar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "n", forma: { c: "entero" } }] },
    respuesta: { c: "nulo" },
  },
  abrir_chats: {
    args: { c: "objeto", campos: [{ clave: "servicio", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "conectar", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  chat_acoplar: {
    args: { c: "objeto", campos: [{ clave: "acoplado", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  chat_desconectar_todo: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  chat_tapar: {
    args: { c: "objeto", campos: [{ clave: "tapado", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  chat_zona: {
    args: { c: "objeto", campos: [{ clave: "x", forma: { c: "real" } }, { clave: "y", forma: { c: "real" } }, { clave: "ancho", forma: { c: "real" } }, { clave: "alto", forma: { c: "real" } }] },
    respuesta: { c: "nulo" },
  },
  chat_cerrar_panel: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  chat_abrir_enlace: {
    args: { c: "objeto", campos: [{ clave: "url", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  chat_activo: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  chat_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "nombre", v: "AjustesChat" } }, { clave: "cargados", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  },
  chat_integrado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "acoplado", forma: { c: "logico" } }, { clave: "abierto", forma: { c: "logico" } }] },
  },
  chat_cambiar: {
    args: { c: "objeto", campos: [{ clave: "mantenerAlCerrar", forma: { c: "logico" } }, { clave: "abrirAlIniciar", forma: { c: "logico" } }, { clave: "teamspeak", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  chat_cerrar: {
    args: { c: "objeto", campos: [{ clave: "servicio", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  chat_cerrar_sesion: {
    args: { c: "objeto", campos: [{ clave: "servicio", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  chat_silenciar: {
    args: { c: "objeto", campos: [{ clave: "servicio", forma: { c: "texto" } }, { clave: "silencio", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  abrir_opciones_chat: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  ts_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoTs" },
  },
  ts_iniciar: {
    args: { c: "objeto", campos: [{ clave: "clave", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "EstadoTs" },
  },
  ts_enviar: {
    args: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  ts_micro: {
    args: { c: "objeto", campos: [{ clave: "silenciado", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  ts_cascos: {
    args: { c: "objeto", campos: [{ clave: "silenciados", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  fps_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }, { clave: "permiso", forma: { c: "logico" } }, { clave: "falta_reiniciar_sesion", forma: { c: "logico" } }] },
  },
  fps_activar: {
    args: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  fps_permiso: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  sensores_avanzados: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  sensores_avanzados_activar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  hw_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "gpu_sin_controlador", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  },
  hw_refrescar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  lootvyr_nuevos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "entero" },
  },
  potato_entrar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  potato_plus_entrar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  potato_al_iniciar: {
    args: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "plus", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  potato_plus_extras: {
    args: { c: "objeto", campos: [{ clave: "extras", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "nulo" },
  },
  vista_al_volver: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  test_bd_publica: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "cambiada", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "nombre", forma: { c: "texto" } }] },
  },
  test_enviar_ahora: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  test_ultimo_envio: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  test_bienvenida: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  test_borrar_caches: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "entero" },
  },
};

export const FORMAS_EVENTOS: { [E in keyof EventosDeclarados]: Forma } = {
  jugando: { c: "objeto", campos: [{ clave: "en_marcha", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "terminada", forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "alternativas", de: [{ c: "texto" }, { c: "entero" }] }] }, { c: "nulo" }] } }] },
  savevyr: { c: "nombre", v: "EventoCopia" },
  savevyr_grande: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }] },
  nube: { c: "objeto", campos: [{ clave: "conectada", opcional: true, forma: { c: "logico" } }, { clave: "error", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  conector: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }, { clave: "nivel", opcional: true, forma: { c: "texto" } }] },
  conector_no_vigila: { c: "texto" },
  novedades_envio: { c: "texto" },
  teamspeak: { c: "nombre", v: "EstadoTs" },
  chat_ajustes: { c: "nombre", v: "AjustesChat" },
  hw: { c: "objeto", campos: [{ clave: "gpu_sin_controlador", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  actualizacion: { c: "alternativas", de: [{ c: "nombre", v: "Actualizacion" }, { c: "nulo" }] },
  actualizacion_progreso: { c: "lista", de: [{ c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] }] },
  lootvyr_nuevos: { c: "entero" },
  chat_acoplado: { c: "logico" },
  chat_cargados: { c: "lista", de: [{ c: "texto" }] },
  chat_panel: { c: "objeto", campos: [{ clave: "abierto", forma: { c: "logico" } }] },
  chat_activo: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  savevyr_resumen: { c: "mapa", de: [{ c: "nombre", v: "ResumenJuego" }] },
  "ventana:tamano": { c: "objeto", campos: [{ clave: "maximizada", forma: { c: "logico" } }] },
};
