// Generated from src/puente/comandos_formas.txt by cmake/formas_generar.cpp; do not edit.
// Refresh with: cmake --build <build folder> --target comandos_web
import type { NombreComando } from "./comandos.gen";
import type { Forma } from "./formas";

export type Actualizacion = { version: string; actual: string; notas: string; descarga?: string; };
export type AjusteEditable = { clave: string; nombre: string; grupo: string; tipo: "lista" | "si_no" | "numero"; valor: string; opciones: [string, string][]; min: number | null; max: number | null; paso: number | null; principal: boolean; pantalla: boolean; interno: boolean; };
export type AjustesChat = { acoplado: boolean; mantener_al_cerrar: boolean; abrir_al_iniciar: boolean; teamspeak: boolean; silenciados: string[]; };
export type AjustesConector = { activo: boolean; cargada: boolean; sonido: boolean; ultimo?: { fecha: number; nivel: "aviso" | "peligro"; corto: unknown; } | null; };
export type AjustesSavevyr = { carpeta: string; al_cerrar: boolean; config: boolean; copias_por_juego: number; copias_juego: Record<string, number>; anti_corrupcion: boolean; periodica_min: number; compresion: string; exclusiones: string; sin_auto: string[]; sin_nube: string[]; copias_nube: number; copias_nube_juego: Record<string, number>; bd_vornelle: number | null; poda_en_pausa: boolean; };
export type Atajo = { mods: number; tecla: number; };
export type AvisoLab = { id: string; n: number | null; m: number | null; texto: string | null; };
export type AvisoTemp = { activo: boolean; gpu: number; cpu: number; };
export type CalculoGrabador = { ancho: number; alto: number; fps: number; formato: string; mbps: number | null; qp: number | null; max_mbps: number | null; mbps_normal: number | null; pistas: number; segundos: number; mb_clip: number | null; mb_memoria: number | null; ram_libre: number | null; };
export type Camara = { id: string; nombre: string; };
export type Canal = { plataforma: "twitch" | "kick" | "youtube"; id: string; nombre: string; avisos: boolean; imagen?: string | null; };
export type Clip = { ruta: string; nombre: string; juego: string; fecha: number; bytes: number; editado: boolean; grabacion: boolean; enlace: string | null; nombre_nube: string; subido: boolean; };
export type Contribucion = { activado: boolean; ultimo_envio: string | null; error: string | null; destino?: boolean; };
export type Copia = { archivo: string; fecha: number; motivo: string; tamano: number; hueco: number | null; omitidos: number; enlaces: number; fijada: boolean; danada: boolean; };
export type CpuLanzar = { prioridad: string; hilos: number[]; };
export type CpuSensores = { marca: string; temp: number | null; vatios: number | null; ram: RamSensores | null; };
export type CuentaNube = { nombre: string; usado: number; total: number; };
export type Descubierto = { exe: string; nombre: string; tienda: string; carpeta: string; seguro: boolean; fuente: string; };
export type DestinoPreparado = { id: string; nombre: string; servidor: string; servidor_de_serie: string; tiene_clave: boolean; de_sesion: boolean; mbps: number; mbps_de_serie: number; mbps_max: number; formato: string; formatos: string[]; resolucion: string; fps: number; };
export type DirectoPreparado = { plataforma: string; elegidas: string[]; destinos: DestinoPreparado[]; mbps_tope: number; disponible: boolean; escenas: unknown; general: unknown; };
export type EmuladorDisponible = { id: string; nombre: string; nucleo: string | null; version: string | null; };
export type EquipoCast = { id: string; nombre: string; modelo: string; ip: string; puerto: number; };
export type EstadoAtajo = { atajo: Atajo; texto: string; funciona: boolean | null; };
export type EstadoCast = { activo: boolean; equipo: EquipoCast | null; fase: "conectando" | "cargando" | "viendo" | "acabado" | ""; error: string | null; cortafuegos: boolean; };
export type EstadoDirecto = { activo: boolean; desde: number; codificados: number; destinos: { id: string; nombre: string; activo: boolean; fase: string; empieza: number; acaba: number; desde: number; kbps: number; mbps: number; formato: string; aviso: string | null; error: string | null; enviadas: number; perdidas: number; cola: number; salud: string; espectadores: number | null; }[]; escena: string; tapado: boolean; probando: boolean; camara_errores: [string, string][]; escenas_rotas: string[]; chat: { plataforma: string; canal: string; conectado: boolean; error: string | null; }[]; alertas: { plataforma: string; conectado: boolean; error: string | null; }[]; cambios: number; grabacion: { segundos: number; mb: number; ruta: string; } | null; resumen: { fin: number; segundos: number; destinos: { id: string; nombre: string; segundos: number; enviadas: number; perdidas: number; cortes: number; pico: number | null; error: string | null; }[]; } | null; };
export type EstadoDisco = { discos: { letra: string; total: number; libre: number; }[]; bibliotecas: { ruta: string; disco: string; juegos: { id: string; carpeta: string; disco: string; medida: Medida | null; workshop: Medida | null; creado: number | null; desinstalar: boolean; }[]; restos: { ruta: string; nombre: string; tipo: string | null; medida: Medida | null; }[]; }[]; midiendo: boolean; };
export type EstadoFps = { activado: boolean; descargado: boolean; permiso: boolean; falta_reiniciar_sesion: boolean; midiendo: boolean; version: string; permiso_caducado: boolean; };
export type EstadoGeneral = { bandeja: boolean; bienvenida: boolean; con_windows: boolean; potato_al_iniciar: boolean; potato_plus: boolean; discord: boolean; potato_al_jugar: boolean; cerrar_ventana_al_jugar: boolean; cerrar_chat_al_jugar: boolean; reconectar_chat: boolean; idioma?: string | null; plus_extras: string[]; plus_al_jugar: boolean; actualizar_solo: boolean; };
export type EstadoHud = { activo: boolean; hud: Hud; juegos: string[] | null; siempre: boolean; pantalla: string; guardados: HudGuardado[]; anteriores: HudGuardado[]; aviso_temp: AvisoTemp; en_juego: boolean; };
export type EstadoInforme = { partida: boolean; semanal: boolean; semana: { segundos: number; partidas: number; fps_media: number | null; gpu_temp_max: number | null; cpu_temp_max: number | null; juegos: [string, string, number][]; }; };
export type EstadoLogin = { disponible: boolean; estado: "fuera" | "esperando" | "dentro"; usuario: string; codigo: string; enlace: string; quedan: number; error: string; };
export type EstadoMirilla = { activa: boolean; mirilla: Mirilla; juegos: string[] | null; guardadas: MirillaGuardada[]; anteriores: MirillaGuardada[]; };
export type EstadoMovil = { encendido: boolean; raton: boolean; vibracion: boolean; mando: boolean; vigem: boolean; tienda: boolean; jugando: boolean; direccion: string; otras: string[]; qr: string[]; caduca: number; qr_app: boolean; aviso: string | null; vinculado: string | null; moviles: { id: string; nombre: string; desde: number; conectado: boolean; app: boolean; }[]; error: string | null; };
export type EstadoNube = { proveedor: string | null; proveedor_nombre: string; cuenta: CuentaNube | null; sincronizar: boolean; equipo_id: string; equipo_nombre: string; max_equipos: number; caducada: boolean; disponibles: string[]; };
export type EstadoNubeClips = { proveedor: string | null; proveedor_nombre: string; cuenta: CuentaNube | null; propia: boolean; subir: boolean; caducada: boolean; disponibles: string[]; };
export type EstadoSensores = { tienda: boolean; compatible: boolean; activo: boolean; pawnio: boolean; version: number | null; incluida: number; actualizar: boolean; bloqueado: string | null; cpu: CpuSensores | null; ventiladores: boolean; };
export type EstadoTs = { estado: string; servidor?: string; canal?: string; usuarios?: UsuarioTs[]; mensajes?: MensajeTs[]; micro_silenciado?: boolean; cascos_silenciados?: boolean; };
export type EstadoTvWeb = { activa: boolean; direccion: string; codigo: string; enlace: string; otras: string[]; qr: string[]; viendo: number; espectadores: unknown[]; puerto: number; puerto_cambiado: boolean; lista: boolean; error?: string | null; codificador: string; calidad: string; sonido: boolean; mbps: number | null; justa: boolean; wifi_24: boolean; hevc: boolean; av1: boolean; archivo: string | null; };
export type EstadosEmulador = { como: string | null; auto: { cada: number; maximo: number; }; lista: { nombre: string; fecha: number; bytes: number; antes: boolean; }[]; ultimo: number | null; error: string | null; };
export type Estimacion = { fps: number; fps_1_bajo: number; fps_min: number; fps_max: number; resolucion: string; calidad: string; fuente: "tuyas" | "comunidad" | "requisitos"; equipos: number; partidas: number; misma_gpu: boolean; por_calidad: FpsCalidad[]; fps_gpu: number | null; fps_cpu: number | null; limita: string; limita_seguro: boolean; gpu_uso_pct: number | null; sobrado: boolean; pantalla_hz: number; cpu_puntera: boolean; ram_usada_gb: number | null; vram_usada_gb: number | null; ram_corta: boolean; vram_corta: boolean; escalado: string | null; trazado_rayos: boolean; opciones: OpcionesJuego; };
export type Estres = { fecha: number; kestrun: string; os: string; preset: string; etiqueta: string; potencia: boolean; minutos: number; segundos: number; fin: string; detalle: string | null; calor_temp: number | null; cpu: Parte | null; ram: Parte | null; gpu: Parte | null; whea: Whea | null; ventiladores: string; cpu_modelo: string; gpu_modelo: string; ram_texto: string; instrucciones: string; hilos: number; ram_gb: number | null; opciones: unknown; sitios_de: string | null; sitios: number[]; avisos: AvisoLab[]; curva: Punto[]; cpu_temp_max: number | null; cpu_vatios_max: number | null; cpu_mhz_media: number | null; vcore_max: number | null; ram_temp_max: number | null; gpu_temp_max: number | null; gpu_hotspot_max: number | null; gpu_vatios_max: number | null; gpu_mhz_media: number | null; gpu_fps_media: number | null; gpu_tflops_media: number | null; sensores: Fila[]; };
export type EventoCopia = { id?: string; nombre?: string; omitidos?: number; enlaces?: number; sospechosa?: boolean; motivo?: string; cierre?: string | null; anterior?: string | null; hueco?: number; restaurada?: boolean; };
export type FichaTienda = { minimo: Req | null; recomendado: Req | null; nivel: "recomendado" | "minimo" | "no" | "sin_datos"; estimacion: Estimacion | null; capturas: string[]; miniaturas: string[]; idioma: { texto: boolean; voces: boolean; } | null; idiomas: number; opinion: string | null; opinion_pct: number | null; opinion_nota: number; opiniones: number; apps: string[]; otras: OtrasTiendas | null; };
export type Fila = { grupo: string; nombre: string; n: number | null; unidad: string; ahora: number | null; min: number | null; max: number | null; };
export type FilaLootvyr = { carpeta: string; nombre: string; tienda: string; tienda_nombre: string; fin: number | null; fuente: string; generos: string[]; desarrolladores: string[]; descripcion: string; nivel: "recomendado" | "minimo" | "no" | "sin_datos"; portada: string | null; fondo: string | null; en_app: boolean; obtenido: boolean; detectado: boolean; vigilable: boolean; oculto: boolean; };
export type FormatoCodificador = { id: string; codificador: string; };
export type FpsCalidad = { calidad: string; fps: number; gpu: number | null; cpu: number | null; };
export type GeneracionFotogramas = { nombre: string; veces: number; factor: number; };
export type GpuLab = { id: string; fps: number | null; fps_1: number | null; fps_01: number | null; mhz: number | null; vatios: number | null; };
export type HallAimvyr = { activo: boolean; compartir: boolean; apodo: string; elegido: boolean; };
export type Hud = { elementos: HudElemento[]; posicion: string; margen_x: number; margen_y: number; horizontal: boolean; tam: number; fuente: string; negrita: boolean; color_valor: string; color_fondo: string; fondo: number; sombra: boolean; intervalo_ms: number; ocultar_sin_datos: boolean; baterias: HudPila[]; radio: number; opacidad_texto: number; };
export type HudElemento = { id: string; activo: boolean; etiqueta: string; color: string; datos: string[]; };
export type HudGuardado = { nombre: string; hud: Hud; fecha: number; };
export type HudPila = { id: string; nombre: string; activo: boolean; };
export type Hueco = { n: number; nombre: string; fecha: number | null; tamano: number; };
export type Hw = { fecha: number; cpu_marca: string; cpu_modelo: string; gpu_marca: string; gpu_modelo: string; gpu_sin_controlador: string; pantalla_panel: string; monitores: { codigo: string; modelo: string; panel: string; }[]; };
export type Juego = { id: string; tienda: string; id_tienda: string; nombre: string; instalado: boolean; tamano: number | null; ultima_vez: number | null; minutos_tienda?: number | null; portada?: string | null; };
export type JuegoConFallos = { clave: string; nombre: string; fallos: number; arreglos: number; };
export type JuegosDirecto = { juegos: { juego: string; directos: unknown[]; tuyo: boolean; oculto: boolean; }[]; ajustes: unknown; pendiente: boolean; };
export type Lab = { fecha: number; version: number; version_gpu: number; kestrun: string; os: string; etiqueta: string; repeticiones: number; cpu_modelo: string; gpu_modelo: string; hilos: number; ram_texto: string; piezas: PiezasLab | null; instrucciones: string; puntos: { total: number | null; cpu: number | null; ram: number | null; gpu: number | null; dx12: number | null; }; datos: { id: string; valor: number | null; ruido: number | null; unidad: string; menos_mejor: boolean; }[]; escalado: [number, number | null][]; nucleos: { n: number; clase: number; puntos: number | null; mhz: number | null; }[]; entre_nucleos: (number | null)[][]; curva: [number, number | null][]; ancho_hilos: [number, number | null][]; gpu: GpuLab[]; dx12: GpuLab[]; curva_gpu: [number, number | null][]; ajustes: [string, string][]; avisos: AvisoLab[]; valida: boolean; enviada: boolean; no_mejora: boolean; mejor: boolean; };
export type Limites = { cpu: number; gpu: number; hotspot: number; vram: number; };
export type Medida = { bytes: number; en_disco: number; archivos: number; fecha: number; sin_permiso?: boolean; };
export type MensajeTs = { n: number; autor: string; texto: string; propio?: boolean; };
export type Metricas = { rutas: boolean; hardware: boolean; pantallas: boolean; perifericos: boolean; red: boolean; pais: boolean; partidas: boolean; bench: boolean; aimvyr: boolean; };
export type Mirilla = { forma: string; color: string; opacidad: number; grosor: number; largo: number; separacion: number; radio: number; punto: boolean; punto_tam: number; contorno: number; color_contorno: string; dx: number; dy: number; };
export type MirillaGuardada = { nombre: string; mirilla: Mirilla; fecha: number; };
export type Oculto = { id: string; nombre: string; es_juego: boolean; };
export type OfertaOtraTienda = { nombre: string; precio: string; precio_antes: string | null; descuento: number; oferta: string; };
export type OpcionLanzar = { texto: string; activa: boolean; };
export type OpcionesJuego = { escalado: string | null; generacion: GeneracionFotogramas[]; tiene_rayos: boolean; rayos: number | null; };
export type OpcionesLanzar = { admite: boolean; opciones: OpcionLanzar[]; cpu: CpuLanzar; hilos_pc: number; sube: boolean; };
export type OtrasTiendas = { tiendas: OfertaOtraTienda[]; minimo_historico: string | null; };
export type PaginaGrabador = { ajustes: unknown; carpeta: string; calculo: CalculoGrabador; formatos: FormatoCodificador[]; sitios: { id: string; nombre: string; formatos: string[]; }[]; hud: string[]; };
export type Parte = { errores: number; de_windows: number; hecho: number; parar: number; };
export type Personaje = { nombre: string; clase: string; servidor?: string; segundos: number; ultima_vez: number; sesiones: number; dias?: Record<string, number>; };
export type PiezasLab = { cpu_marca: string; cpu_modelo: string; cpu_nucleos: number; cpu_hilos: number; gpu_marca: string; gpu_modelo: string; gpu_vram_gb: number | null; gpu_w: number | null; ram_gb: number; ram_tipo: string; ram_mts: number; ram_mts_fabrica: number | null; ram_cl: number | null; ram_modulos: number; portatil: boolean; };
export type Punto = { s: number; ct: number | null; cw: number | null; cm: number | null; gt: number | null; gh: number | null; gw: number | null; gm: number | null; rt: number | null; cu: number | null; gu: number | null; ru: number | null; vu: number | null; e: number; };
export type RamSensores = { ddr5: boolean; mts: number; cl: number; trcd: number; trp: number; tras: number; };
export type RegistroHoras = { segundos: number; ultima_vez: number; sesiones: number; exes: string[]; meses?: Record<string, number>; };
export type Remota = { archivo: string; carpeta: string; fecha: number; equipo: string; equipo_nombre: string; tamano: number; };
export type Req = { ram_gb: number | null; gpu: number | null; cpu: number | null; vram_gb: number | null; gpu_texto: string; cpu_texto: string; };
export type ResumenEmulado = { n: number; mejor: string | null; media: number | null; };
export type ResumenGraficos = { motor: string; origen: string; calidad: string | null; resolucion: string | null; pantalla: string | null; vsync: boolean | null; escalado: string | null; generacion_frames: string | null; trazado_rayos: boolean | null; };
export type ResumenJuego = { tamano: number; copias: number; ultima: number | null; };
export type Sistema = { sistema: "windows" | "linux" | "macos" | "otro"; areas: string[]; desarrollo?: boolean; };
export type Sueltos = { carpetas: string[]; pendientes: string[]; };
export type Ubicacion = { tipo: string; origen: string; ruta: string; tamano: number; archivos: number; compartida: boolean; copiar: boolean; };
export type UsuarioTs = { nombre: string; hablando: boolean; yo?: boolean; };
export type VistaAjustesGraficos = { graficos: ResumenGraficos; ajustes: AjusteEditable[]; copia: boolean; copia_fecha: number | null; no_cambiados?: string[]; };
export type VistaPerfilJuego = { activo: boolean; perfil: { hud: string | null; mirilla: string | null; potato: unknown; graficos: unknown; }; replay: number | null; replay_general: number; replay_max: number; huds: string[]; mirillas: string[]; graficos: string[]; graficos_activo: boolean; };
export type VistaPerfiles = { activo: boolean; perfiles: { nombre: string; fecha: number; valores: Record<string, string>; }[]; puesto: string | null; deshacer: boolean; };
export type Whea = { total: number; procesador: number; memoria: number; pcie: number; driver: number; };

/** Arguments and answer of every declared command. */
export interface ComandosDeclarados {
  sistema_info: { args: Record<string, never>; respuesta: Sistema };
  version_app: { args: Record<string, never>; respuesta: string };
  configuracion_interfaz: { args: { ajustes: unknown; }; respuesta: null };
  fallo_interfaz: { args: { mensaje: string; donde: string; pila: string; }; respuesta: null };
  fallo_pantalla: { args: { pantalla: string; }; respuesta: null };
  ventana_pantalla_completa: { args: { activa: boolean; }; respuesta: null };
  ventana_sala_3d: { args: { activa: boolean; }; respuesta: null };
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
  actualizacion_pendiente: { args: Record<string, never>; respuesta: Actualizacion | null };
  actualizacion_canal: { args: Record<string, never>; respuesta: boolean | null };
  actualizacion_canal_cambiar: { args: { estables: boolean; }; respuesta: Actualizacion | null };
  actualizacion_buscar: { args: Record<string, never>; respuesta: Actualizacion | null };
  actualizacion_instalar: { args: Record<string, never>; respuesta: { ruta: string; } | null };
  buscar_novedades: { args: Record<string, never>; respuesta: { version: Actualizacion | null; version_error: boolean; bd: boolean | null; bd_nombre: string; } };
  configuracion_exportar: { args: Record<string, never>; respuesta: string | null };
  configuracion_importar: { args: Record<string, never>; respuesta: { interfaz?: unknown; omitidos?: string[]; } | null };
  configuracion_pendiente: { args: Record<string, never>; respuesta: { equipo: string; sistema: string; fecha: number; mismo_sistema: boolean; apartados: string[]; otra_grafica: [string, string] | null; } | null };
  configuracion_elegir: { args: { opcion: string; apartados?: string[] | null; }; respuesta: { interfaz: unknown; equipo: string; fecha: number; omitidos?: string[]; } | null };
  configuracion_recuperar: { args: Record<string, never>; respuesta: { interfaz: unknown; equipo: string; fecha: number; omitidos?: string[]; } | null };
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
  savevyr_elegir_carpeta: { args: Record<string, never>; respuesta: { carpeta: string; antes: string; quedan: string[]; } | null };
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
  ts_estado: { args: Record<string, never>; respuesta: EstadoTs | null };
  ts_iniciar: { args: { clave?: string | null; }; respuesta: null };
  ts_enviar: { args: { texto: string; }; respuesta: null };
  ts_micro: { args: { silenciado: boolean; }; respuesta: null };
  ts_cascos: { args: { silenciados: boolean; }; respuesta: null };
  fps_estado: { args: Record<string, never>; respuesta: EstadoFps };
  fps_activar: { args: { activado: boolean; }; respuesta: EstadoFps };
  fps_permiso: { args: Record<string, never>; respuesta: EstadoFps };
  sensores_avanzados: { args: Record<string, never>; respuesta: EstadoSensores };
  sensores_avanzados_activar: { args: Record<string, never>; respuesta: EstadoSensores };
  hw_estado: { args: Record<string, never>; respuesta: Hw | null };
  hw_refrescar: { args: Record<string, never>; respuesta: null };
  lootvyr_nuevos: { args: Record<string, never>; respuesta: number };
  potato_entrar: { args: Record<string, never>; respuesta: null };
  potato_plus_entrar: { args: Record<string, never>; respuesta: null };
  potato_al_iniciar: { args: { activo: boolean; plus?: boolean | null; }; respuesta: null };
  potato_plus_extras: { args: { extras: string[]; }; respuesta: null };
  vista_al_volver: { args: Record<string, never>; respuesta: [string, string | null] | null };
  test_bd_publica: { args: Record<string, never>; respuesta: { cambiada: boolean | null; nombre: string; } };
  test_enviar_ahora: { args: Record<string, never>; respuesta: string };
  test_ultimo_envio: { args: Record<string, never>; respuesta: null };
  test_bienvenida: { args: Record<string, never>; respuesta: null };
  test_borrar_caches: { args: Record<string, never>; respuesta: number };
  informe_cambiar: { args: { partida: boolean; semanal: boolean; }; respuesta: EstadoInforme };
  metricas_estado: { args: Record<string, never>; respuesta: Metricas };
  play_vyr_enfocar: { args: Record<string, never>; respuesta: null };
  atajos_estado: { args: Record<string, never>; respuesta: { hud: EstadoAtajo; mirilla: EstadoAtajo; } };
  atajos_cambiar: { args: { cual: string; atajo?: Atajo | number[] | null; }; respuesta: { hud: EstadoAtajo; mirilla: EstadoAtajo; } };
  sistema_energia: { args: { accion: string; }; respuesta: null };
  puede_suspender: { args: Record<string, never>; respuesta: boolean };
  puede_hibernar: { args: Record<string, never>; respuesta: boolean };
  copias_en_marcha: { args: Record<string, never>; respuesta: boolean };
  caja_dia: { args: Record<string, never>; respuesta: unknown };
  caja_dia_guardar: { args: { dia: unknown; }; respuesta: null };
  caja_memoria: { args: Record<string, never>; respuesta: unknown };
  caja_memoria_guardar: { args: { memoria: unknown; }; respuesta: null };
  descubiertos_pendientes: { args: Record<string, never>; respuesta: Descubierto[] };
  descubierto_responder: { args: { exe: string; esJuego: boolean; nombre: string; tienda: string; }; respuesta: null };
  replay_directo_camaras: { args: Record<string, never>; respuesta: Camara[] };
  horas_jugadas: { args: Record<string, never>; respuesta: Record<string, RegistroHoras> };
  sesion_corta: { args: Record<string, never>; respuesta: (string | number)[] | null };
  opciones_lanzar: { args: { id: string; }; respuesta: OpcionesLanzar };
  opciones_lanzar_guardar: { args: { id: string; opciones: OpcionLanzar[]; }; respuesta: OpcionesLanzar };
  opciones_lanzar_cpu: { args: { id: string; cpu: CpuLanzar | unknown[]; }; respuesta: OpcionesLanzar };
  listar_juegos_guardados: { args: Record<string, never>; respuesta: Juego[] | null };
  sueltos_anadir_juego: { args: Record<string, never>; respuesta: boolean };
  abrir_carpeta: { args: { id: string; }; respuesta: null };
  abrir_descargas: { args: { tienda: string; }; respuesta: null };
  portada_propia_elegir: { args: { id: string; }; respuesta: string | null };
  portada_propia_quitar: { args: { id: string; }; respuesta: null };
  portadas_propias: { args: Record<string, never>; respuesta: Record<string, string> };
  generos_guardados: { args: { appids: string[]; }; respuesta: Record<string, string[]> };
  generos_completar: { args: { appids: string[]; }; respuesta: null };
  xbox_game_pass: { args: Record<string, never>; respuesta: string[] };
  suerte_logros: { args: Record<string, never>; respuesta: Record<string, number> };
  steam_dudosos: { args: Record<string, never>; respuesta: { ids: string[]; con_steam: boolean; privado: boolean; } };
  iconos_juegos: { args: { ids: string[]; }; respuesta: Record<string, string> };
  fechas_salida: { args: Record<string, never>; respuesta: Record<string, number> };
  estados_actualizacion: { args: Record<string, never>; respuesta: Record<string, [string, number | null, number | null, number | null]> };
  diskvyr_estado: { args: Record<string, never>; respuesta: EstadoDisco };
  diskvyr_medir: { args: Record<string, never>; respuesta: EstadoDisco };
  diskvyr_dentro: { args: { ruta: string; }; respuesta: { ruta: string; nombre: string; carpeta: boolean; bytes: number; en_disco: number; archivos: number; }[] };
  diskvyr_abrir: { args: { ruta: string; }; respuesta: null };
  diskvyr_parar: { args: { dentro?: boolean | null; }; respuesta: null };
  diskvyr_desinstalar: { args: { id: string; }; respuesta: null };
  proton_juego: { args: { id: string; }; respuesta: null };
  proton_elegir: { args: { id: string; nombre: string | null; }; respuesta: null };
  protonvyr_estado: { args: Record<string, never>; respuesta: unknown };
  protonvyr_releases: { args: Record<string, never>; respuesta: unknown };
  protonvyr_tamanos: { args: Record<string, never>; respuesta: unknown };
  protonvyr_descargar: { args: { tag: string | null; }; respuesta: null };
  protonvyr_cancelar: { args: Record<string, never>; respuesta: null };
  protonvyr_borrar: { args: { ruta: string; }; respuesta: null };
  protonvyr_borrar_prefijo: { args: { ruta: string; }; respuesta: null };
  protonvyr_abrir: { args: { ruta: string; }; respuesta: null };
  savevyr_no_es_del_juego: { args: { id: string; ruta: string; }; respuesta: null };
  savevyr_auto: { args: { id: string; }; respuesta: boolean };
  estres_capacidades: { args: Record<string, never>; respuesta: { pruebas_cpu: string[]; pruebas_ram: string[]; instrucciones: string[]; hilos: number; nucleos: number; hibrido: boolean; ram_libre_gb: number; ventiladores: boolean; ventiladores_min: number; espera_desvanecer: number; } };
  aimvyr_ticket: { args: { modo: string; duracion?: number | null; }; respuesta: string | null };
  replay_abrir_carpeta: { args: Record<string, never>; respuesta: null };
  replay_abrir_clip: { args: { ruta: string; }; respuesta: { ruta: string; duracion: number; claves: number[]; pistas: { nombre: string; }[]; ancho: number; alto: number; codec: string; marcas: number[]; enlace: string | null; } };
  replay_abrir_con_vlc: { args: { ruta: string; }; respuesta: null };
  replay_abrir_extension: { args: { formato: string; }; respuesta: null };
  replay_borrar_clip: { args: { ruta: string; }; respuesta: null };
  replay_borrar_de_nube: { args: { ruta: string; }; respuesta: null };
  replay_calcular: { args: { ajustes: unknown; segundos: number; }; respuesta: CalculoGrabador };
  replay_clip_ya: { args: Record<string, never>; respuesta: null };
  replay_clips: { args: Record<string, never>; respuesta: Clip[] };
  replay_clips_en_nube: { args: Record<string, never>; respuesta: string[] };
  replay_elegir_carpeta: { args: Record<string, never>; respuesta: string | null };
  replay_estado: { args: Record<string, never>; respuesta: PaginaGrabador };
  replay_exportar: { args: { exportar: { ruta: string; desde: number; hasta: number; pistas: { activa: boolean; volumen: number; }[]; juntar: boolean; vertical?: number | null; }; }; respuesta: string };
  replay_extensiones: { args: Record<string, never>; respuesta: { av1: boolean; } };
  replay_grabar: { args: Record<string, never>; respuesta: null };
  replay_guardar: { args: { ajustes: unknown; }; respuesta: PaginaGrabador };
  replay_guardar_imagen: { args: { ruta: string; segundo: number; datos: string; }; respuesta: string };
  replay_hay_vlc: { args: Record<string, never>; respuesta: boolean };
  replay_hud: { args: { datos: string[]; }; respuesta: null };
  replay_mando_botones: { args: Record<string, never>; respuesta: number };
  replay_mostrar_clip: { args: { ruta: string; }; respuesta: null };
  replay_niveles: { args: Record<string, never>; respuesta: number[] };
  replay_pausar: { args: Record<string, never>; respuesta: null };
  replay_probar: { args: { activo: boolean; }; respuesta: null };
  replay_registro: { args: Record<string, never>; respuesta: string };
  replay_registro_borrar: { args: Record<string, never>; respuesta: null };
  replay_renombrar: { args: { ruta: string; nombre: string; }; respuesta: string };
  replay_subir_clip: { args: { ruta: string; }; respuesta: { nube: string; enlace: string | null; } };
  replay_volumen: { args: { fuente: number; porcentaje: number; }; respuesta: null };
  replay_directo_ajustes: { args: Record<string, never>; respuesta: DirectoPreparado };
  replay_directo_alerta_probar: { args: Record<string, never>; respuesta: null };
  replay_directo_chat: { args: Record<string, never>; respuesta: { version: number; mensajes: { plataforma: string; autor: string; color: string; texto: string; }[]; chat: unknown | null; conexiones: { plataforma: string; canal: string; conectado: boolean; error: string | null; }[]; } };
  replay_directo_elegir: { args: { plataformas: string[]; }; respuesta: DirectoPreparado };
  replay_directo_empezar: { args: { plataformas: string[]; }; respuesta: null };
  replay_directo_escena: { args: { escena: string; }; respuesta: EstadoDirecto };
  replay_directo_escenas: { args: { escenas: unknown; }; respuesta: DirectoPreparado };
  replay_directo_estado: { args: Record<string, never>; respuesta: EstadoDirecto };
  replay_directo_general: { args: { general: unknown; }; respuesta: DirectoPreparado };
  replay_directo_guardar: { args: { plataforma: string; servidor: string; clave?: string | null; mbps: number; formato?: string | null; resolucion?: string | null; fps?: number | null; }; respuesta: DirectoPreparado };
  replay_directo_imagen: { args: Record<string, never>; respuesta: string | null };
  replay_directo_medir_subida: { args: Record<string, never>; respuesta: number };
  replay_directo_miniatura: { args: { ruta: string; }; respuesta: string | null };
  replay_directo_obs: { args: Record<string, never>; respuesta: { archivo: string; nombre: string; escenas: number; }[] };
  replay_directo_obs_importar: { args: { archivo: string; }; respuesta: { vista: DirectoPreparado; escenas: number; fuentes: number; fallos: unknown[]; avisos: unknown[]; } };
  replay_directo_parar: { args: { plataforma?: string | null; }; respuesta: null };
  replay_directo_parar_ya: { args: { plataforma?: string | null; }; respuesta: null };
  replay_directo_previa: { args: { escena?: string | null; }; respuesta: string | null };
  replay_directo_probar: { args: { si: boolean; }; respuesta: EstadoDirecto };
  replay_directo_recomendar: { args: { subida: number; }; respuesta: { usable: number; plataformas: { id: string; nombre: string; mbps: number; ideal: number; }[]; poca: boolean; } };
  replay_directo_reprobar: { args: Record<string, never>; respuesta: null };
  replay_directo_twitch: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_twitch_abrir: { args: Record<string, never>; respuesta: null };
  replay_directo_twitch_cancelar: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_twitch_entrar: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_twitch_salir: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_kick: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_kick_abrir: { args: Record<string, never>; respuesta: null };
  replay_directo_kick_cancelar: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_kick_entrar: { args: Record<string, never>; respuesta: EstadoLogin };
  replay_directo_kick_salir: { args: Record<string, never>; respuesta: EstadoLogin };
  nube_estado: { args: Record<string, never>; respuesta: EstadoNube };
  nube_sincronizar: { args: { si: boolean; }; respuesta: null };
  nube_desconectar: { args: Record<string, never>; respuesta: null };
  nube_clips: { args: Record<string, never>; respuesta: EstadoNubeClips };
  nube_clips_subir: { args: { si: boolean; }; respuesta: null };
  nube_clips_conectar: { args: { proveedor: string; }; respuesta: null };
  nube_clips_desconectar: { args: Record<string, never>; respuesta: null };
  nube_detalles: { args: Record<string, never>; respuesta: { cuenta: CuentaNube; equipos: [string, { nombre: string; visto: number; }][]; } };
  nube_quitar_equipo: { args: { id: string; }; respuesta: null };
  nube_remota: { args: { id: string; }; respuesta: Remota | null };
  nube_antes_de_jugar: { args: { id: string; }; respuesta: Remota | null };
  nube_restaurar: { args: { id: string; }; respuesta: boolean };
  personajes_juegos: { args: Record<string, never>; respuesta: Record<string, Personaje[]> };
  personajes_preguntas: { args: Record<string, never>; respuesta: { id: number; juego: string; personajes: Personaje[]; cerrada: boolean; opciones: string[]; propuesto: string | null; }[] };
  personajes_asignar: { args: { id: number; juego: string; servidores: Record<string, string>; }; respuesta: null };
  personajes_mover: { args: { juego: string; nombre: string; clase: string; desde: string; hacia: string; dias?: string[] | null; }; respuesta: Record<string, Personaje[]> };
  personajes_servidores_publicos: { args: { juego: string; }; respuesta: { multi: string[]; mono: string[]; otros: string[]; } };
  personajes_proponer_servidor: { args: { juego: string; nombre: string; }; respuesta: boolean };
  graficos_juego: { args: { id: string; }; respuesta: ResumenGraficos | null };
  graficos_ajustes: { args: { id: string; }; respuesta: VistaAjustesGraficos | null };
  graficos_guardar: { args: { id: string; cambios: Record<string, string>; restaurar?: boolean | null; }; respuesta: VistaAjustesGraficos | null };
  graficos_perfiles: { args: { id: string; }; respuesta: VistaPerfiles };
  graficos_perfil_guardar: { args: { id: string; nombre: string; }; respuesta: VistaPerfiles };
  graficos_perfil_poner: { args: { id: string; nombre?: string | null; }; respuesta: VistaPerfiles };
  graficos_perfil_borrar: { args: { id: string; nombre: string; }; respuesta: VistaPerfiles };
  graficos_perfiles_activar: { args: { activo: boolean; }; respuesta: boolean };
  perfil_juego: { args: { id: string; }; respuesta: VistaPerfilJuego };
  perfil_juego_guardar: { args: { id: string; perfil: unknown; replay?: number | null; }; respuesta: VistaPerfilJuego };
  perfiles_juego_activar: { args: { activo: boolean; }; respuesta: boolean };
  requisitos_niveles: { args: Record<string, never>; respuesta: Record<string, unknown> };
  requisitos_detalle: { args: { id: string; }; respuesta: { nivel: "recomendado" | "minimo" | "no" | "sin_datos"; minimo: Req | null; recomendado: Req | null; } | null };
  hud_estado: { args: Record<string, never>; respuesta: EstadoHud };
  hud_guardar: { args: { hud: unknown; activo: boolean; juegos?: string[] | null; siempre: boolean; pantalla?: string | null; enJuego?: boolean | null; }; respuesta: EstadoHud };
  hud_guardar_nombre: { args: { nombre: string; hud: unknown; }; respuesta: EstadoHud };
  hud_renombrar: { args: { lista: string; indice: number; nombre: string; }; respuesta: EstadoHud };
  hud_borrar: { args: { lista: string; indice: number; }; respuesta: EstadoHud };
  hud_aviso_temp: { args: { aviso: unknown; }; respuesta: EstadoHud };
  hud_exportar: { args: { hud: unknown; }; respuesta: string };
  hud_fuentes: { args: Record<string, never>; respuesta: string[] };
  hud_importar: { args: { codigo: string; }; respuesta: Hud };
  hud_probar: { args: { hud?: unknown | null; }; respuesta: null };
  hud_fps_propios: { args: { fps: number; ms: number; }; respuesta: null };
  hud_pantallas: { args: Record<string, never>; respuesta: [string, string][] };
  hud_lectura: { args: Record<string, never>; respuesta: { fps: number | null; frametime_ms: number | null; cpu_uso: number | null; cpu_mhz: number | null; gpu_uso: number | null; gpu_mhz: number | null; gpu_mem_mhz: number | null; gpu_temp: number | null; gpu_ventilador: number | null; gpu_consumo: number | null; vram_gb: number | null; vram_total_gb: number | null; ram_gb: number | null; ram_total_gb: number | null; cpu_temp: number | null; cpu_consumo_w: number | null; ram_temp: number | null; gpu_hotspot: number | null; gpu_vram_temp: number | null; gpu_consumo_w: number | null; cpu_vcore: number | null; cpu_ventilador: number | null; placa_vrm: number | null; placa_chipset: number | null; placa_sistema: number | null; placa_bomba: number | null; cpu_ppt: number | null; cpu_tdc: number | null; cpu_edc: number | null; cpu_soc_v: number | null; cpu_fclk: number | null; programas: string[]; fuentes: Record<string, string>; alerta_conector: { nivel: string; corto: string; texto: string; } | null; alerta_temp: { gpu: number | null; cpu: number | null; } | null; baterias: { id: string; tipo: string; nombre: string; nivel: number | null; cargando: boolean; micro: boolean | null; aviso: string | null; }[]; bateria_equipo: { nivel: number; enchufado: boolean; cargando: boolean; minutos: number | null; } | null; } };
  mirilla_estado: { args: Record<string, never>; respuesta: EstadoMirilla };
  mirilla_guardar: { args: { mirilla: unknown; activa: boolean; juegos?: string[] | null; }; respuesta: EstadoMirilla };
  mirilla_guardar_nombre: { args: { nombre: string; mirilla: unknown; }; respuesta: EstadoMirilla };
  mirilla_renombrar: { args: { lista: string; indice: number; nombre: string; }; respuesta: EstadoMirilla };
  mirilla_borrar: { args: { lista: string; indice: number; }; respuesta: EstadoMirilla };
  mirilla_exportar: { args: { mirilla: unknown; }; respuesta: string };
  mirilla_importar: { args: { codigo: string; }; respuesta: Mirilla };
  mirilla_probar: { args: { mirilla?: unknown | null; }; respuesta: null };
  mirilla_de_cs2: { args: Record<string, never>; respuesta: Record<string, string> | null };
  aimvyr_ajustes: { args: Record<string, never>; respuesta: unknown };
  aimvyr_ajustes_guardar: { args: { ajustes: unknown; }; respuesta: null };
  aimvyr_resultados: { args: Record<string, never>; respuesta: unknown[] };
  aimvyr_guardar: { args: { resultado: unknown; }; respuesta: unknown[] };
  aimvyr_borrar: { args: { fecha: number; }; respuesta: unknown[] };
  aimvyr_compartir: { args: { si: boolean; }; respuesta: HallAimvyr };
  aimvyr_hall: { args: Record<string, never>; respuesta: HallAimvyr };
  aimvyr_ranking: { args: Record<string, never>; respuesta: unknown };
  aimvyr_sensibilidades: { args: Record<string, never>; respuesta: { juego: string; sens: number; sens_v?: number; fecha: number; }[] };
  informe_estado: { args: Record<string, never>; respuesta: EstadoInforme };
  metricas_cambiar: { args: { metricas: Metricas | unknown[]; }; respuesta: null };
  conector_ajustes: { args: Record<string, never>; respuesta: AjustesConector };
  conector_cambiar: { args: { activo: boolean; cargada: boolean; sonido: boolean; }; respuesta: AjustesConector };
  conector_estado: { args: Record<string, never>; respuesta: string };
  baterias_play_vyr: { args: Record<string, never>; respuesta: { tipo: string; nombre: string; nivel: number | null; cargando: boolean; }[] };
  bateria_registro: { args: Record<string, never>; respuesta: string };
  hw_panel: { args: { codigo: string; panel: string; }; respuesta: Hw | null };
  fps_whea: { args: Record<string, never>; respuesta: boolean | null };
  fps_juego: { args: { id: string; }; respuesta: unknown[] };
  fps_estimados: { args: { id: string; }; respuesta: Estimacion | null };
  estadisticas_hw: { args: Record<string, never>; respuesta: unknown };
  red_medir: { args: Record<string, never>; respuesta: Hw };
  red_parar: { args: Record<string, never>; respuesta: null };
  sensores_avanzados_quitar: { args: Record<string, never>; respuesta: EstadoSensores };
  bench_apodo: { args: Record<string, never>; respuesta: string };
  bench_apodo_cambiar: { args: { apodo: string; }; respuesta: { apodo: string; pendiente: boolean; } };
  bench_cancelar: { args: Record<string, never>; respuesta: null };
  bench_comunidad: { args: Record<string, never>; respuesta: { ve: boolean; hay: boolean; version_cpu: number | null; version_gpu: number | null; filas: unknown[]; lab: unknown[]; version_lab: number | null; } };
  bench_duracion: { args: Record<string, never>; respuesta: [number, number] };
  bench_entorno: { args: Record<string, never>; respuesta: { juego_abierto: boolean; carga_pct: number | null; procesos: [string, number][]; sin_enchufe: boolean; ahorro: boolean; ram_libre_gb: number | null; sensores: string[]; sin_temperatura: boolean; hilos: number; hilos_quitados: number; } };
  bench_guardar_imagen: { args: { nombre: string; datos: string; }; respuesta: string | null };
  bench_limites: { args: Record<string, never>; respuesta: Limites };
  bench_limites_cambiar: { args: { limites: { cpu?: number; gpu?: number; hotspot?: number; vram?: number; } | unknown[]; }; respuesta: Limites };
  bench_vulkan: { args: Record<string, never>; respuesta: string | null };
  benchlab_historial: { args: Record<string, never>; respuesta: Lab[] };
  benchlab_pasar: { args: { opciones: unknown; }; respuesta: Lab };
  benchlab_borrar: { args: { fecha: number; }; respuesta: Lab[] };
  benchlab_etiqueta: { args: { fecha: number; etiqueta: string; }; respuesta: Lab[] };
  estres_historial: { args: Record<string, never>; respuesta: Estres[] };
  estres_pasar: { args: { opciones: unknown; }; respuesta: Estres };
  estres_borrar: { args: { fecha: number; }; respuesta: Estres[] };
  estres_etiqueta: { args: { fecha: number; etiqueta: string; }; respuesta: Estres[] };
  estres_csv: { args: { fecha: number; }; respuesta: string | null };
  estres_no_apagar: { args: Record<string, never>; respuesta: null };
  estres_sensores: { args: Record<string, never>; respuesta: null };
  estres_sensores_limpiar: { args: Record<string, never>; respuesta: null };
  estres_temperatura: { args: Record<string, never>; respuesta: boolean };
  completar_portadas: { args: Record<string, never>; respuesta: Record<string, { portada: string | null; fondo: string | null; }> };
  ficha_juego: { args: { id: string; }; respuesta: unknown };
  imagenes_precargar: { args: Record<string, never>; respuesta: null };
  emuvyr_estado: { args: { buscar?: boolean | null; }; respuesta: { carpetas: string[]; instalados: unknown[]; } };
  emuvyr_anadir_carpeta: { args: Record<string, never>; respuesta: boolean | null };
  emuvyr_anadir_emulador: { args: Record<string, never>; respuesta: boolean | null };
  emuvyr_quitar_carpeta: { args: { ruta: string; }; respuesta: null };
  emuvyr_quitar_emulador: { args: { exe: string; }; respuesta: null };
  emuvyr_localizar_juego: { args: { id: string; }; respuesta: boolean };
  emuvyr_quitar_juego: { args: { id: string; }; respuesta: null };
  emuvyr_elegir: { args: { consola: string; emulador: string; }; respuesta: null };
  emuvyr_elegir_nucleo: { args: { consola: string; nucleo: string; }; respuesta: null };
  emuvyr_web: { args: { id: string; }; respuesta: null };
  emuvyr_mando: { args: { accion?: string | null; }; respuesta: { id: string; nombre: string; situacion: string; solo_xinput: boolean; entrada: string | null; dispositivo: string | null; }[] };
  emuvyr_regiones: { args: Record<string, never>; respuesta: Record<string, string | null> };
  emuvyr_estados: { args: { id: string; }; respuesta: EstadosEmulador };
  emuvyr_estado_poner: { args: { id: string; nombre: string; }; respuesta: null };
  emuvyr_estados_ajustar: { args: { id: string; cada: number; maximo: number; }; respuesta: null };
  emuvyr_comunidad_inicio: { args: Record<string, never>; respuesta: { juegos: Record<string, ResumenEmulado>; apodo: string | null; conectado: boolean; } };
  emuvyr_comunidad_juego: { args: { id: string; }; respuesta: { reconocido: boolean; opiniones: unknown; en_tu_pc: { nivel: string; n: number; }; emuladores: EmuladorDisponible[]; con_hardware: boolean; } };
  emuvyr_comunidad_opinar: { args: { id: string; emulador: string; va: number; ajustes: string; idioma: string; }; respuesta: unknown };
  emuvyr_comunidad_traducir: { args: { informe: number; idioma: string; }; respuesta: unknown };
  emuvyr_comunidad_votar: { args: { informe: number; si: boolean; }; respuesta: unknown };
  emuvyr_comunidad_borrar: { args: { informe: number; }; respuesta: null };
  fixvyr_inicio: { args: Record<string, never>; respuesta: unknown };
  fixvyr_ultimos: { args: Record<string, never>; respuesta: JuegoConFallos[] | null };
  fixvyr_buscar: { args: { texto: string; }; respuesta: JuegoConFallos[] };
  fixvyr_ficha: { args: { nombre: string; id: string; }; respuesta: { clave: string; claves: string[]; fallos: number; arreglos: number; } | null };
  fixvyr_juego: { args: { clave: string; claves?: string[] | null; }; respuesta: unknown[] };
  fixvyr_numeros: { args: { claves: string[]; }; respuesta: { numeros: Record<string, [number, number]>; apodo?: string | null; bloqueado: boolean; conectado: boolean; } };
  fixvyr_fallo: { args: { nombre: string; titulo: string; texto: string; idioma: string; }; respuesta: unknown };
  fixvyr_arreglo: { args: { fallo: number; texto: string; idioma: string; }; respuesta: unknown };
  fixvyr_editar: { args: { tipo: string; id: number; titulo: string; texto: string; idioma: string; }; respuesta: null };
  fixvyr_borrar: { args: { tipo: string; id: number; }; respuesta: null };
  fixvyr_avisar: { args: { tipo: string; id: number; }; respuesta: null };
  fixvyr_votar: { args: { arreglo: number; si: boolean; }; respuesta: unknown };
  fixvyr_traducir: { args: { tipo: string; id: number; idioma: string; }; respuesta: unknown };
  fixvyr_apodo: { args: { apodo: string; }; respuesta: string };
  fixvyr_apodo_sincronizar: { args: Record<string, never>; respuesta: { apodo?: string | null; aviso?: string | null; } };
  socialvyr_lista: { args: Record<string, never>; respuesta: { plataforma: string; id: string; nombre: string; avisos: boolean; imagen: string | null; directo: boolean; titulo: string; juego: string; miniatura: string | null; video_directo: string | null; videos: { id: string; titulo: string; fecha: number; }[]; mirado: number; mirado_videos: number; fallo: boolean; mirado_directo: number; fin: number; }[] };
  socialvyr_actualizar: { args: Record<string, never>; respuesta: null };
  socialvyr_anadir: { args: { texto: string; plataforma?: string | null; nombre?: string | null; }; respuesta: Canal };
  socialvyr_quitar: { args: { plataforma: string; id: string; }; respuesta: null };
  socialvyr_avisos: { args: { plataforma: string; id: string; si: boolean; }; respuesta: null };
  socialvyr_abrir: { args: { plataforma: string; id: string; }; respuesta: null };
  socialvyr_ver: { args: { plataforma: string; id: string; video?: string | null; nombre?: string | null; }; respuesta: null };
  socialvyr_buscar: { args: { texto: string; }; respuesta: { id: string; nombre: string; }[] };
  socialvyr_juegos: { args: Record<string, never>; respuesta: JuegosDirecto | null };
  socialvyr_juegos_guardar: { args: { ajustes: unknown; }; respuesta: null };
  socialvyr_imagenes: { args: Record<string, never>; respuesta: { youtube: string; twitch: string; } };
  lootvyr_lista: { args: Record<string, never>; respuesta: FilaLootvyr[] };
  lootvyr_lista_vieja: { args: Record<string, never>; respuesta: { actualizado: number; vieja: boolean; fallida: boolean; } | null };
  lootvyr_actualizar: { args: Record<string, never>; respuesta: null };
  lootvyr_revisar: { args: Record<string, never>; respuesta: string[] };
  lootvyr_abrir: { args: { carpeta: string; enApp: boolean; recordar: boolean; }; respuesta: boolean | null };
  lootvyr_detalle: { args: { carpeta: string; }; respuesta: { minimo: Req | null; recomendado: Req | null; nivel: "recomendado" | "minimo" | "no" | "sin_datos"; estimacion: Estimacion | null; } | null };
  lootvyr_ajustes: { args: Record<string, never>; respuesta: { avisos: boolean; abrir_en: string; ocultas: string[]; } };
  lootvyr_cambiar: { args: { avisos?: boolean | null; abrirEn?: string | null; ocultas?: string[] | null; juego?: string | null; oculto?: boolean | null; }; respuesta: null };
  lootvyr_marcar: { args: { carpeta: string; obtenido: boolean; }; respuesta: null };
  lootvyr_visto: { args: Record<string, never>; respuesta: null };
  shopvyr_buscar: { args: { tienda: string; pagina: number; filtros: unknown; }; respuesta: { juegos: unknown; total: number; mas: boolean; fallos: string[]; ilegibles: string[]; moneda: string; topes: number[]; } };
  shopvyr_deseados: { args: Record<string, never>; respuesta: unknown };
  shopvyr_deseados_claves: { args: Record<string, never>; respuesta: string[] };
  shopvyr_desear: { args: { juegos: unknown[]; si: boolean; }; respuesta: null };
  shopvyr_ficha: { args: { appid?: number | null; nombre: string; enEpic: boolean; }; respuesta: FichaTienda };
  shopvyr_generos: { args: Record<string, never>; respuesta: [number, string][] };
  shopvyr_abrir: { args: { tienda: string; ruta: string; enApp: boolean; }; respuesta: null };
  movil_estado: { args: Record<string, never>; respuesta: EstadoMovil };
  movil_encender: { args: { si: boolean; }; respuesta: EstadoMovil };
  movil_mando: { args: { si: boolean; }; respuesta: EstadoMovil };
  movil_raton: { args: { si: boolean; }; respuesta: EstadoMovil };
  movil_vibracion: { args: { si: boolean; }; respuesta: EstadoMovil };
  movil_quitar: { args: { id: string; }; respuesta: EstadoMovil };
  movil_renombrar: { args: { id: string; nombre: string; }; respuesta: EstadoMovil };
  movil_vincular: { args: { tipo: string; }; respuesta: EstadoMovil };
  movil_vigem_instalar: { args: Record<string, never>; respuesta: EstadoMovil };
  tvvyr_estado: { args: Record<string, never>; respuesta: { ajustes: unknown; conectada: boolean; version: string; } };
  tvvyr_guardar: { args: { ajustes: unknown; }; respuesta: unknown };
  tvvyr_aviso_visto: { args: Record<string, never>; respuesta: null };
  tvvyr_conectada: { args: Record<string, never>; respuesta: boolean };
  tvvyr_conectar: { args: { id: string; }; respuesta: boolean };
  tvvyr_desconectar: { args: Record<string, never>; respuesta: null };
  tvvyr_atajo: { args: Record<string, never>; respuesta: string | null };
  tvvyr_panel: { args: { que: string; }; respuesta: boolean };
  tvvyr_buscar: { args: { segundos?: number | null; }; respuesta: { wifi: "si" | "no" | "apagado"; pantallas: unknown[]; conectada: boolean; error: string | null; } };
  tvvyr_miracast_info: { args: Record<string, never>; respuesta: { ancho: number; alto: number; hz: number; } | null };
  tvvyr_red_publica: { args: Record<string, never>; respuesta: { publica: boolean; abierta: boolean; } };
  tvvyr_web_estado: { args: Record<string, never>; respuesta: EstadoTvWeb };
  tvvyr_web_empezar: { args: { reiniciar?: boolean | null; }; respuesta: EstadoTvWeb };
  tvvyr_web_parar: { args: Record<string, never>; respuesta: null };
  tvvyr_web_codigo: { args: Record<string, never>; respuesta: unknown };
  tvvyr_web_echar: { args: { ip: string; }; respuesta: EstadoTvWeb };
  tvvyr_web_monitores: { args: Record<string, never>; respuesta: { id: string; nombre: string; }[] };
  tvvyr_archivo_elegir: { args: Record<string, never>; respuesta: EstadoTvWeb | null };
  tvvyr_cast_buscar: { args: { segundos?: number | null; }; respuesta: EquipoCast[] };
  tvvyr_cast_enviar: { args: { equipo: unknown; reciente?: boolean | null; }; respuesta: EstadoCast };
  tvvyr_cast_estado: { args: Record<string, never>; respuesta: EstadoCast };
  tvvyr_cast_parar: { args: Record<string, never>; respuesta: null };
}

/** Payload of every declared event. */
export interface EventosDeclarados {
  jugando: { en_marcha: string[]; terminada: (string | number)[] | null; corta: (string | number)[] | null; };
  savevyr: EventoCopia;
  savevyr_grande: { id: string; nombre: string; tamano: number; };
  nube: { conectada?: boolean; caducada?: boolean; error?: string | null; subiendo?: string; subida?: string; id?: string; nombre?: string; };
  conector: { texto: string; nivel?: string; };
  conector_no_vigila: string;
  novedades_envio: string;
  teamspeak: EstadoTs;
  chat_ajustes: AjustesChat;
  hw: Hw | null;
  hw_sin_leer: string;
  actualizacion: Actualizacion | null;
  actualizacion_progreso: (number | null)[];
  lootvyr_nuevos: number;
  chat_acoplado: boolean;
  chat_cargados: string[];
  chat_panel: { abierto: boolean; };
  chat_activo: string | null;
  savevyr_resumen: Record<string, ResumenJuego>;
  "ventana:tamano": { maximizada: boolean; };
  personajes: number;
  red_progreso: { fase: "ping" | "bajada" | "subida" | "fin"; mbps: number; avance: number; ping: number | null; bajada: number | null; subida: number | null; };
  diskvyr: { hechos: number; total: number; esperando?: boolean; fin?: boolean; };
  diskvyr_dentro: { ruta: string; hechos?: number; total?: number; esperando?: boolean; };
  generos_guardados: Record<string, string[]>;
  juego_descubierto: Descubierto;
  fps: { midiendo: boolean; guardado?: boolean; };
  informe_partida: { id: string; nombre: string; segundos: number; texto: string; };
  estres_sensores: { punto: Punto; vcore: number | null; memorias: { ram_gb: number | null; ram_total_gb: number | null; vram_gb: number | null; vram_total_gb: number | null; }; sensores: Fila[]; };
  estres_apagar: ["suspender" | "apagar", number];
  bench_progreso: { fase: string; avance: number; };
  estres_estado: { seg: number; total: number; cpu: Parte | null; ram: Parte | null; gpu: Parte | null; ram_gb: number | null; prueba: string | null; sitio: number | null; mhz_efectivos: number | null; sitios: number[]; whea: Whea; punto: Punto; memorias: { ram_gb: number | null; ram_total_gb: number | null; vram_gb: number | null; vram_total_gb: number | null; }; vcore: number | null; gpu_fps: number | null; gpu_tflops: number | null; gpu_vram_gb: number | null; gpu_gbs: number | null; sensores: Fila[]; };
  estres_fin: Estres;
  biblioteca_progreso: { hechas: number; total: number; };
  socialvyr_juegos: JuegosDirecto;
  socialvyr: null;
}

export const NUMERO_DECLARADOS = 423;

/** Commands with no declaration yet: their arguments and answer are untyped (unknown) here. */
export const COMANDOS_SIN_DECLARAR = [
] as const satisfies readonly NombreComando[];

export const TIPOS: Record<string, Forma> = {
  Actualizacion: { c: "objeto", campos: [{ clave: "version", forma: { c: "texto" } }, { clave: "actual", forma: { c: "texto" } }, { clave: "notas", forma: { c: "texto" } }, { clave: "descarga", opcional: true, forma: { c: "texto" } }] },
  AjusteEditable: { c: "objeto", campos: [{ clave: "clave", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "grupo", forma: { c: "texto" } }, { clave: "tipo", forma: { c: "alternativas", de: [{ c: "literal", v: "lista" }, { c: "literal", v: "si_no" }, { c: "literal", v: "numero" }] } }, { clave: "valor", forma: { c: "texto" } }, { clave: "opciones", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "texto" }] }] } }, { clave: "min", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "paso", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "principal", forma: { c: "logico" } }, { clave: "pantalla", forma: { c: "logico" } }, { clave: "interno", forma: { c: "logico" } }] },
  AjustesChat: { c: "objeto", campos: [{ clave: "acoplado", forma: { c: "logico" } }, { clave: "mantener_al_cerrar", forma: { c: "logico" } }, { clave: "abrir_al_iniciar", forma: { c: "logico" } }, { clave: "teamspeak", forma: { c: "logico" } }, { clave: "silenciados", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  AjustesConector: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "cargada", forma: { c: "logico" } }, { clave: "sonido", forma: { c: "logico" } }, { clave: "ultimo", opcional: true, forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }, { clave: "nivel", forma: { c: "alternativas", de: [{ c: "literal", v: "aviso" }, { c: "literal", v: "peligro" }] } }, { clave: "corto", forma: { c: "json" } }] }, { c: "nulo" }] } }] },
  AjustesSavevyr: { c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }, { clave: "al_cerrar", forma: { c: "logico" } }, { clave: "config", forma: { c: "logico" } }, { clave: "copias_por_juego", forma: { c: "entero" } }, { clave: "copias_juego", forma: { c: "mapa", de: [{ c: "entero" }] } }, { clave: "anti_corrupcion", forma: { c: "logico" } }, { clave: "periodica_min", forma: { c: "entero" } }, { clave: "compresion", forma: { c: "texto" } }, { clave: "exclusiones", forma: { c: "texto" } }, { clave: "sin_auto", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "sin_nube", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "copias_nube", forma: { c: "entero" } }, { clave: "copias_nube_juego", forma: { c: "mapa", de: [{ c: "entero" }] } }, { clave: "bd_vornelle", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "poda_en_pausa", forma: { c: "logico" } }] },
  Atajo: { c: "objeto", campos: [{ clave: "mods", forma: { c: "entero" } }, { clave: "tecla", forma: { c: "entero" } }] },
  AvisoLab: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "n", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "m", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "texto", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  AvisoTemp: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "gpu", forma: { c: "entero" } }, { clave: "cpu", forma: { c: "entero" } }] },
  CalculoGrabador: { c: "objeto", campos: [{ clave: "ancho", forma: { c: "entero" } }, { clave: "alto", forma: { c: "entero" } }, { clave: "fps", forma: { c: "entero" } }, { clave: "formato", forma: { c: "texto" } }, { clave: "mbps", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "qp", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "max_mbps", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "mbps_normal", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "pistas", forma: { c: "entero" } }, { clave: "segundos", forma: { c: "entero" } }, { clave: "mb_clip", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "mb_memoria", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_libre", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] },
  Camara: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
  Canal: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "alternativas", de: [{ c: "literal", v: "twitch" }, { c: "literal", v: "kick" }, { c: "literal", v: "youtube" }] } }, { clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "avisos", forma: { c: "logico" } }, { clave: "imagen", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  Clip: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "juego", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "bytes", forma: { c: "entero" } }, { clave: "editado", forma: { c: "logico" } }, { clave: "grabacion", forma: { c: "logico" } }, { clave: "enlace", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "nombre_nube", forma: { c: "texto" } }, { clave: "subido", forma: { c: "logico" } }] },
  Contribucion: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }, { clave: "ultimo_envio", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "destino", opcional: true, forma: { c: "logico" } }] },
  Copia: { c: "objeto", campos: [{ clave: "archivo", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "motivo", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }, { clave: "hueco", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "omitidos", forma: { c: "entero" } }, { clave: "enlaces", forma: { c: "entero" } }, { clave: "fijada", forma: { c: "logico" } }, { clave: "danada", forma: { c: "logico" } }] },
  CpuLanzar: { c: "objeto", campos: [{ clave: "prioridad", forma: { c: "texto" } }, { clave: "hilos", forma: { c: "lista", de: [{ c: "entero" }] } }] },
  CpuSensores: { c: "objeto", campos: [{ clave: "marca", forma: { c: "texto" } }, { clave: "temp", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vatios", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram", forma: { c: "alternativas", de: [{ c: "nombre", v: "RamSensores" }, { c: "nulo" }] } }] },
  CuentaNube: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "usado", forma: { c: "entero" } }, { clave: "total", forma: { c: "entero" } }] },
  Descubierto: { c: "objeto", campos: [{ clave: "exe", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tienda", forma: { c: "texto" } }, { clave: "carpeta", forma: { c: "texto" } }, { clave: "seguro", forma: { c: "logico" } }, { clave: "fuente", forma: { c: "texto" } }] },
  DestinoPreparado: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "servidor", forma: { c: "texto" } }, { clave: "servidor_de_serie", forma: { c: "texto" } }, { clave: "tiene_clave", forma: { c: "logico" } }, { clave: "de_sesion", forma: { c: "logico" } }, { clave: "mbps", forma: { c: "real" } }, { clave: "mbps_de_serie", forma: { c: "real" } }, { clave: "mbps_max", forma: { c: "real" } }, { clave: "formato", forma: { c: "texto" } }, { clave: "formatos", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "resolucion", forma: { c: "texto" } }, { clave: "fps", forma: { c: "entero" } }] },
  DirectoPreparado: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "elegidas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "destinos", forma: { c: "lista", de: [{ c: "nombre", v: "DestinoPreparado" }] } }, { clave: "mbps_tope", forma: { c: "real" } }, { clave: "disponible", forma: { c: "logico" } }, { clave: "escenas", forma: { c: "json" } }, { clave: "general", forma: { c: "json" } }] },
  EmuladorDisponible: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "nucleo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "version", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  EquipoCast: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "modelo", forma: { c: "texto" } }, { clave: "ip", forma: { c: "texto" } }, { clave: "puerto", forma: { c: "entero" } }] },
  EstadoAtajo: { c: "objeto", campos: [{ clave: "atajo", forma: { c: "nombre", v: "Atajo" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "funciona", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
  EstadoCast: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "equipo", forma: { c: "alternativas", de: [{ c: "nombre", v: "EquipoCast" }, { c: "nulo" }] } }, { clave: "fase", forma: { c: "alternativas", de: [{ c: "literal", v: "conectando" }, { c: "literal", v: "cargando" }, { c: "literal", v: "viendo" }, { c: "literal", v: "acabado" }, { c: "literal", v: "" }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "cortafuegos", forma: { c: "logico" } }] },
  EstadoDirecto: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "desde", forma: { c: "entero" } }, { clave: "codificados", forma: { c: "entero" } }, { clave: "destinos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "activo", forma: { c: "logico" } }, { clave: "fase", forma: { c: "texto" } }, { clave: "empieza", forma: { c: "entero" } }, { clave: "acaba", forma: { c: "entero" } }, { clave: "desde", forma: { c: "entero" } }, { clave: "kbps", forma: { c: "entero" } }, { clave: "mbps", forma: { c: "real" } }, { clave: "formato", forma: { c: "texto" } }, { clave: "aviso", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "enviadas", forma: { c: "entero" } }, { clave: "perdidas", forma: { c: "entero" } }, { clave: "cola", forma: { c: "real" } }, { clave: "salud", forma: { c: "texto" } }, { clave: "espectadores", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] }] } }, { clave: "escena", forma: { c: "texto" } }, { clave: "tapado", forma: { c: "logico" } }, { clave: "probando", forma: { c: "logico" } }, { clave: "camara_errores", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "texto" }] }] } }, { clave: "escenas_rotas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "chat", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "canal", forma: { c: "texto" } }, { clave: "conectado", forma: { c: "logico" } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] } }, { clave: "alertas", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "conectado", forma: { c: "logico" } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] } }, { clave: "cambios", forma: { c: "entero" } }, { clave: "grabacion", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "segundos", forma: { c: "real" } }, { clave: "mb", forma: { c: "real" } }, { clave: "ruta", forma: { c: "texto" } }] }, { c: "nulo" }] } }, { clave: "resumen", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "fin", forma: { c: "entero" } }, { clave: "segundos", forma: { c: "entero" } }, { clave: "destinos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "segundos", forma: { c: "entero" } }, { clave: "enviadas", forma: { c: "entero" } }, { clave: "perdidas", forma: { c: "entero" } }, { clave: "cortes", forma: { c: "entero" } }, { clave: "pico", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] } }] }, { c: "nulo" }] } }] },
  EstadoDisco: { c: "objeto", campos: [{ clave: "discos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "letra", forma: { c: "texto" } }, { clave: "total", forma: { c: "entero" } }, { clave: "libre", forma: { c: "entero" } }] }] } }, { clave: "bibliotecas", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "disco", forma: { c: "texto" } }, { clave: "juegos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "carpeta", forma: { c: "texto" } }, { clave: "disco", forma: { c: "texto" } }, { clave: "medida", forma: { c: "alternativas", de: [{ c: "nombre", v: "Medida" }, { c: "nulo" }] } }, { clave: "workshop", forma: { c: "alternativas", de: [{ c: "nombre", v: "Medida" }, { c: "nulo" }] } }, { clave: "creado", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "desinstalar", forma: { c: "logico" } }] }] } }, { clave: "restos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tipo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "medida", forma: { c: "alternativas", de: [{ c: "nombre", v: "Medida" }, { c: "nulo" }] } }] }] } }] }] } }, { clave: "midiendo", forma: { c: "logico" } }] },
  EstadoFps: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }, { clave: "descargado", forma: { c: "logico" } }, { clave: "permiso", forma: { c: "logico" } }, { clave: "falta_reiniciar_sesion", forma: { c: "logico" } }, { clave: "midiendo", forma: { c: "logico" } }, { clave: "version", forma: { c: "texto" } }, { clave: "permiso_caducado", forma: { c: "logico" } }] },
  EstadoGeneral: { c: "objeto", campos: [{ clave: "bandeja", forma: { c: "logico" } }, { clave: "bienvenida", forma: { c: "logico" } }, { clave: "con_windows", forma: { c: "logico" } }, { clave: "potato_al_iniciar", forma: { c: "logico" } }, { clave: "potato_plus", forma: { c: "logico" } }, { clave: "discord", forma: { c: "logico" } }, { clave: "potato_al_jugar", forma: { c: "logico" } }, { clave: "cerrar_ventana_al_jugar", forma: { c: "logico" } }, { clave: "cerrar_chat_al_jugar", forma: { c: "logico" } }, { clave: "reconectar_chat", forma: { c: "logico" } }, { clave: "idioma", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "plus_extras", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "plus_al_jugar", forma: { c: "logico" } }, { clave: "actualizar_solo", forma: { c: "logico" } }] },
  EstadoHud: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "hud", forma: { c: "nombre", v: "Hud" } }, { clave: "juegos", forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }, { clave: "siempre", forma: { c: "logico" } }, { clave: "pantalla", forma: { c: "texto" } }, { clave: "guardados", forma: { c: "lista", de: [{ c: "nombre", v: "HudGuardado" }] } }, { clave: "anteriores", forma: { c: "lista", de: [{ c: "nombre", v: "HudGuardado" }] } }, { clave: "aviso_temp", forma: { c: "nombre", v: "AvisoTemp" } }, { clave: "en_juego", forma: { c: "logico" } }] },
  EstadoInforme: { c: "objeto", campos: [{ clave: "partida", forma: { c: "logico" } }, { clave: "semanal", forma: { c: "logico" } }, { clave: "semana", forma: { c: "objeto", campos: [{ clave: "segundos", forma: { c: "entero" } }, { clave: "partidas", forma: { c: "entero" } }, { clave: "fps_media", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_temp_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_temp_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "juegos", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "texto" }, { c: "entero" }] }] } }] } }] },
  EstadoLogin: { c: "objeto", campos: [{ clave: "disponible", forma: { c: "logico" } }, { clave: "estado", forma: { c: "alternativas", de: [{ c: "literal", v: "fuera" }, { c: "literal", v: "esperando" }, { c: "literal", v: "dentro" }] } }, { clave: "usuario", forma: { c: "texto" } }, { clave: "codigo", forma: { c: "texto" } }, { clave: "enlace", forma: { c: "texto" } }, { clave: "quedan", forma: { c: "entero" } }, { clave: "error", forma: { c: "texto" } }] },
  EstadoMirilla: { c: "objeto", campos: [{ clave: "activa", forma: { c: "logico" } }, { clave: "mirilla", forma: { c: "nombre", v: "Mirilla" } }, { clave: "juegos", forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }, { clave: "guardadas", forma: { c: "lista", de: [{ c: "nombre", v: "MirillaGuardada" }] } }, { clave: "anteriores", forma: { c: "lista", de: [{ c: "nombre", v: "MirillaGuardada" }] } }] },
  EstadoMovil: { c: "objeto", campos: [{ clave: "encendido", forma: { c: "logico" } }, { clave: "raton", forma: { c: "logico" } }, { clave: "vibracion", forma: { c: "logico" } }, { clave: "mando", forma: { c: "logico" } }, { clave: "vigem", forma: { c: "logico" } }, { clave: "tienda", forma: { c: "logico" } }, { clave: "jugando", forma: { c: "logico" } }, { clave: "direccion", forma: { c: "texto" } }, { clave: "otras", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "qr", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "caduca", forma: { c: "entero" } }, { clave: "qr_app", forma: { c: "logico" } }, { clave: "aviso", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "vinculado", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "moviles", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "desde", forma: { c: "entero" } }, { clave: "conectado", forma: { c: "logico" } }, { clave: "app", forma: { c: "logico" } }] }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  EstadoNube: { c: "objeto", campos: [{ clave: "proveedor", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "proveedor_nombre", forma: { c: "texto" } }, { clave: "cuenta", forma: { c: "alternativas", de: [{ c: "nombre", v: "CuentaNube" }, { c: "nulo" }] } }, { clave: "sincronizar", forma: { c: "logico" } }, { clave: "equipo_id", forma: { c: "texto" } }, { clave: "equipo_nombre", forma: { c: "texto" } }, { clave: "max_equipos", forma: { c: "entero" } }, { clave: "caducada", forma: { c: "logico" } }, { clave: "disponibles", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  EstadoNubeClips: { c: "objeto", campos: [{ clave: "proveedor", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "proveedor_nombre", forma: { c: "texto" } }, { clave: "cuenta", forma: { c: "alternativas", de: [{ c: "nombre", v: "CuentaNube" }, { c: "nulo" }] } }, { clave: "propia", forma: { c: "logico" } }, { clave: "subir", forma: { c: "logico" } }, { clave: "caducada", forma: { c: "logico" } }, { clave: "disponibles", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  EstadoSensores: { c: "objeto", campos: [{ clave: "tienda", forma: { c: "logico" } }, { clave: "compatible", forma: { c: "logico" } }, { clave: "activo", forma: { c: "logico" } }, { clave: "pawnio", forma: { c: "logico" } }, { clave: "version", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "incluida", forma: { c: "entero" } }, { clave: "actualizar", forma: { c: "logico" } }, { clave: "bloqueado", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "nombre", v: "CpuSensores" }, { c: "nulo" }] } }, { clave: "ventiladores", forma: { c: "logico" } }] },
  EstadoTs: { c: "objeto", campos: [{ clave: "estado", forma: { c: "texto" } }, { clave: "servidor", opcional: true, forma: { c: "texto" } }, { clave: "canal", opcional: true, forma: { c: "texto" } }, { clave: "usuarios", opcional: true, forma: { c: "lista", de: [{ c: "nombre", v: "UsuarioTs" }] } }, { clave: "mensajes", opcional: true, forma: { c: "lista", de: [{ c: "nombre", v: "MensajeTs" }] } }, { clave: "micro_silenciado", opcional: true, forma: { c: "logico" } }, { clave: "cascos_silenciados", opcional: true, forma: { c: "logico" } }] },
  EstadoTvWeb: { c: "objeto", campos: [{ clave: "activa", forma: { c: "logico" } }, { clave: "direccion", forma: { c: "texto" } }, { clave: "codigo", forma: { c: "texto" } }, { clave: "enlace", forma: { c: "texto" } }, { clave: "otras", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "qr", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "viendo", forma: { c: "entero" } }, { clave: "espectadores", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "puerto", forma: { c: "entero" } }, { clave: "puerto_cambiado", forma: { c: "logico" } }, { clave: "lista", forma: { c: "logico" } }, { clave: "error", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "codificador", forma: { c: "texto" } }, { clave: "calidad", forma: { c: "texto" } }, { clave: "sonido", forma: { c: "logico" } }, { clave: "mbps", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "justa", forma: { c: "logico" } }, { clave: "wifi_24", forma: { c: "logico" } }, { clave: "hevc", forma: { c: "logico" } }, { clave: "av1", forma: { c: "logico" } }, { clave: "archivo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  EstadosEmulador: { c: "objeto", campos: [{ clave: "como", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "auto", forma: { c: "objeto", campos: [{ clave: "cada", forma: { c: "entero" } }, { clave: "maximo", forma: { c: "entero" } }] } }, { clave: "lista", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "bytes", forma: { c: "entero" } }, { clave: "antes", forma: { c: "logico" } }] }] } }, { clave: "ultimo", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  Estimacion: { c: "objeto", campos: [{ clave: "fps", forma: { c: "entero" } }, { clave: "fps_1_bajo", forma: { c: "entero" } }, { clave: "fps_min", forma: { c: "entero" } }, { clave: "fps_max", forma: { c: "entero" } }, { clave: "resolucion", forma: { c: "texto" } }, { clave: "calidad", forma: { c: "texto" } }, { clave: "fuente", forma: { c: "alternativas", de: [{ c: "literal", v: "tuyas" }, { c: "literal", v: "comunidad" }, { c: "literal", v: "requisitos" }] } }, { clave: "equipos", forma: { c: "entero" } }, { clave: "partidas", forma: { c: "entero" } }, { clave: "misma_gpu", forma: { c: "logico" } }, { clave: "por_calidad", forma: { c: "lista", de: [{ c: "nombre", v: "FpsCalidad" }] } }, { clave: "fps_gpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "fps_cpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "limita", forma: { c: "texto" } }, { clave: "limita_seguro", forma: { c: "logico" } }, { clave: "gpu_uso_pct", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "sobrado", forma: { c: "logico" } }, { clave: "pantalla_hz", forma: { c: "entero" } }, { clave: "cpu_puntera", forma: { c: "logico" } }, { clave: "ram_usada_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_usada_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_corta", forma: { c: "logico" } }, { clave: "vram_corta", forma: { c: "logico" } }, { clave: "escalado", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "trazado_rayos", forma: { c: "logico" } }, { clave: "opciones", forma: { c: "nombre", v: "OpcionesJuego" } }] },
  Estres: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }, { clave: "kestrun", forma: { c: "texto" } }, { clave: "os", forma: { c: "texto" } }, { clave: "preset", forma: { c: "texto" } }, { clave: "etiqueta", forma: { c: "texto" } }, { clave: "potencia", forma: { c: "logico" } }, { clave: "minutos", forma: { c: "entero" } }, { clave: "segundos", forma: { c: "entero" } }, { clave: "fin", forma: { c: "texto" } }, { clave: "detalle", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "calor_temp", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "nombre", v: "Parte" }, { c: "nulo" }] } }, { clave: "ram", forma: { c: "alternativas", de: [{ c: "nombre", v: "Parte" }, { c: "nulo" }] } }, { clave: "gpu", forma: { c: "alternativas", de: [{ c: "nombre", v: "Parte" }, { c: "nulo" }] } }, { clave: "whea", forma: { c: "alternativas", de: [{ c: "nombre", v: "Whea" }, { c: "nulo" }] } }, { clave: "ventiladores", forma: { c: "texto" } }, { clave: "cpu_modelo", forma: { c: "texto" } }, { clave: "gpu_modelo", forma: { c: "texto" } }, { clave: "ram_texto", forma: { c: "texto" } }, { clave: "instrucciones", forma: { c: "texto" } }, { clave: "hilos", forma: { c: "entero" } }, { clave: "ram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "opciones", forma: { c: "json" } }, { clave: "sitios_de", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "sitios", forma: { c: "lista", de: [{ c: "entero" }] } }, { clave: "avisos", forma: { c: "lista", de: [{ c: "nombre", v: "AvisoLab" }] } }, { clave: "curva", forma: { c: "lista", de: [{ c: "nombre", v: "Punto" }] } }, { clave: "cpu_temp_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_vatios_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_mhz_media", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vcore_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_temp_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_temp_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_hotspot_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_vatios_max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_mhz_media", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_fps_media", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_tflops_media", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "sensores", forma: { c: "lista", de: [{ c: "nombre", v: "Fila" }] } }] },
  EventoCopia: { c: "objeto", campos: [{ clave: "id", opcional: true, forma: { c: "texto" } }, { clave: "nombre", opcional: true, forma: { c: "texto" } }, { clave: "omitidos", opcional: true, forma: { c: "entero" } }, { clave: "enlaces", opcional: true, forma: { c: "entero" } }, { clave: "sospechosa", opcional: true, forma: { c: "logico" } }, { clave: "motivo", opcional: true, forma: { c: "texto" } }, { clave: "cierre", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "anterior", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "hueco", opcional: true, forma: { c: "entero" } }, { clave: "restaurada", opcional: true, forma: { c: "logico" } }] },
  FichaTienda: { c: "objeto", campos: [{ clave: "minimo", forma: { c: "alternativas", de: [{ c: "nombre", v: "Req" }, { c: "nulo" }] } }, { clave: "recomendado", forma: { c: "alternativas", de: [{ c: "nombre", v: "Req" }, { c: "nulo" }] } }, { clave: "nivel", forma: { c: "alternativas", de: [{ c: "literal", v: "recomendado" }, { c: "literal", v: "minimo" }, { c: "literal", v: "no" }, { c: "literal", v: "sin_datos" }] } }, { clave: "estimacion", forma: { c: "alternativas", de: [{ c: "nombre", v: "Estimacion" }, { c: "nulo" }] } }, { clave: "capturas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "miniaturas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "idioma", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "texto", forma: { c: "logico" } }, { clave: "voces", forma: { c: "logico" } }] }, { c: "nulo" }] } }, { clave: "idiomas", forma: { c: "entero" } }, { clave: "opinion", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "opinion_pct", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "opinion_nota", forma: { c: "entero" } }, { clave: "opiniones", forma: { c: "entero" } }, { clave: "apps", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "otras", forma: { c: "alternativas", de: [{ c: "nombre", v: "OtrasTiendas" }, { c: "nulo" }] } }] },
  Fila: { c: "objeto", campos: [{ clave: "grupo", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "n", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "unidad", forma: { c: "texto" } }, { clave: "ahora", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "min", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "max", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] },
  FilaLootvyr: { c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tienda", forma: { c: "texto" } }, { clave: "tienda_nombre", forma: { c: "texto" } }, { clave: "fin", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "fuente", forma: { c: "texto" } }, { clave: "generos", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "desarrolladores", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "descripcion", forma: { c: "texto" } }, { clave: "nivel", forma: { c: "alternativas", de: [{ c: "literal", v: "recomendado" }, { c: "literal", v: "minimo" }, { c: "literal", v: "no" }, { c: "literal", v: "sin_datos" }] } }, { clave: "portada", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "fondo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "en_app", forma: { c: "logico" } }, { clave: "obtenido", forma: { c: "logico" } }, { clave: "detectado", forma: { c: "logico" } }, { clave: "vigilable", forma: { c: "logico" } }, { clave: "oculto", forma: { c: "logico" } }] },
  FormatoCodificador: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "codificador", forma: { c: "texto" } }] },
  FpsCalidad: { c: "objeto", campos: [{ clave: "calidad", forma: { c: "texto" } }, { clave: "fps", forma: { c: "entero" } }, { clave: "gpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
  GeneracionFotogramas: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "veces", forma: { c: "entero" } }, { clave: "factor", forma: { c: "real" } }] },
  GpuLab: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "fps", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "fps_1", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "fps_01", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "mhz", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "vatios", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] },
  HallAimvyr: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "compartir", forma: { c: "logico" } }, { clave: "apodo", forma: { c: "texto" } }, { clave: "elegido", forma: { c: "logico" } }] },
  Hud: { c: "objeto", campos: [{ clave: "elementos", forma: { c: "lista", de: [{ c: "nombre", v: "HudElemento" }] } }, { clave: "posicion", forma: { c: "texto" } }, { clave: "margen_x", forma: { c: "entero" } }, { clave: "margen_y", forma: { c: "entero" } }, { clave: "horizontal", forma: { c: "logico" } }, { clave: "tam", forma: { c: "entero" } }, { clave: "fuente", forma: { c: "texto" } }, { clave: "negrita", forma: { c: "logico" } }, { clave: "color_valor", forma: { c: "texto" } }, { clave: "color_fondo", forma: { c: "texto" } }, { clave: "fondo", forma: { c: "entero" } }, { clave: "sombra", forma: { c: "logico" } }, { clave: "intervalo_ms", forma: { c: "entero" } }, { clave: "ocultar_sin_datos", forma: { c: "logico" } }, { clave: "baterias", forma: { c: "lista", de: [{ c: "nombre", v: "HudPila" }] } }, { clave: "radio", forma: { c: "entero" } }, { clave: "opacidad_texto", forma: { c: "entero" } }] },
  HudElemento: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "activo", forma: { c: "logico" } }, { clave: "etiqueta", forma: { c: "texto" } }, { clave: "color", forma: { c: "texto" } }, { clave: "datos", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  HudGuardado: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "hud", forma: { c: "nombre", v: "Hud" } }, { clave: "fecha", forma: { c: "entero" } }] },
  HudPila: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "activo", forma: { c: "logico" } }] },
  Hueco: { c: "objeto", campos: [{ clave: "n", forma: { c: "entero" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "tamano", forma: { c: "entero" } }] },
  Hw: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }, { clave: "cpu_marca", forma: { c: "texto" } }, { clave: "cpu_modelo", forma: { c: "texto" } }, { clave: "gpu_marca", forma: { c: "texto" } }, { clave: "gpu_modelo", forma: { c: "texto" } }, { clave: "gpu_sin_controlador", forma: { c: "texto" } }, { clave: "pantalla_panel", forma: { c: "texto" } }, { clave: "monitores", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "codigo", forma: { c: "texto" } }, { clave: "modelo", forma: { c: "texto" } }, { clave: "panel", forma: { c: "texto" } }] }] } }] },
  Juego: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "tienda", forma: { c: "texto" } }, { clave: "id_tienda", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "instalado", forma: { c: "logico" } }, { clave: "tamano", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "ultima_vez", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "minutos_tienda", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "portada", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  JuegoConFallos: { c: "objeto", campos: [{ clave: "clave", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "fallos", forma: { c: "entero" } }, { clave: "arreglos", forma: { c: "entero" } }] },
  JuegosDirecto: { c: "objeto", campos: [{ clave: "juegos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "juego", forma: { c: "texto" } }, { clave: "directos", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "tuyo", forma: { c: "logico" } }, { clave: "oculto", forma: { c: "logico" } }] }] } }, { clave: "ajustes", forma: { c: "json" } }, { clave: "pendiente", forma: { c: "logico" } }] },
  Lab: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }, { clave: "version", forma: { c: "entero" } }, { clave: "version_gpu", forma: { c: "entero" } }, { clave: "kestrun", forma: { c: "texto" } }, { clave: "os", forma: { c: "texto" } }, { clave: "etiqueta", forma: { c: "texto" } }, { clave: "repeticiones", forma: { c: "entero" } }, { clave: "cpu_modelo", forma: { c: "texto" } }, { clave: "gpu_modelo", forma: { c: "texto" } }, { clave: "hilos", forma: { c: "entero" } }, { clave: "ram_texto", forma: { c: "texto" } }, { clave: "piezas", forma: { c: "alternativas", de: [{ c: "nombre", v: "PiezasLab" }, { c: "nulo" }] } }, { clave: "instrucciones", forma: { c: "texto" } }, { clave: "puntos", forma: { c: "objeto", campos: [{ clave: "total", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "ram", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "gpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "dx12", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] } }, { clave: "datos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "valor", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ruido", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "unidad", forma: { c: "texto" } }, { clave: "menos_mejor", forma: { c: "logico" } }] }] } }, { clave: "escalado", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "entero" }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }] }] } }, { clave: "nucleos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "n", forma: { c: "entero" } }, { clave: "clase", forma: { c: "entero" } }, { clave: "puntos", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "mhz", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] }] } }, { clave: "entre_nucleos", forma: { c: "lista", de: [{ c: "lista", de: [{ c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }] }] } }, { clave: "curva", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "entero" }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }] }] } }, { clave: "ancho_hilos", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "entero" }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }] }] } }, { clave: "gpu", forma: { c: "lista", de: [{ c: "nombre", v: "GpuLab" }] } }, { clave: "dx12", forma: { c: "lista", de: [{ c: "nombre", v: "GpuLab" }] } }, { clave: "curva_gpu", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "entero" }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }] }] } }, { clave: "ajustes", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "texto" }] }] } }, { clave: "avisos", forma: { c: "lista", de: [{ c: "nombre", v: "AvisoLab" }] } }, { clave: "valida", forma: { c: "logico" } }, { clave: "enviada", forma: { c: "logico" } }, { clave: "no_mejora", forma: { c: "logico" } }, { clave: "mejor", forma: { c: "logico" } }] },
  Limites: { c: "objeto", campos: [{ clave: "cpu", forma: { c: "real" } }, { clave: "gpu", forma: { c: "real" } }, { clave: "hotspot", forma: { c: "real" } }, { clave: "vram", forma: { c: "real" } }] },
  Medida: { c: "objeto", campos: [{ clave: "bytes", forma: { c: "entero" } }, { clave: "en_disco", forma: { c: "entero" } }, { clave: "archivos", forma: { c: "entero" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "sin_permiso", opcional: true, forma: { c: "logico" } }] },
  MensajeTs: { c: "objeto", campos: [{ clave: "n", forma: { c: "entero" } }, { clave: "autor", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "propio", opcional: true, forma: { c: "logico" } }] },
  Metricas: { c: "objeto", campos: [{ clave: "rutas", forma: { c: "logico" } }, { clave: "hardware", forma: { c: "logico" } }, { clave: "pantallas", forma: { c: "logico" } }, { clave: "perifericos", forma: { c: "logico" } }, { clave: "red", forma: { c: "logico" } }, { clave: "pais", forma: { c: "logico" } }, { clave: "partidas", forma: { c: "logico" } }, { clave: "bench", forma: { c: "logico" } }, { clave: "aimvyr", forma: { c: "logico" } }] },
  Mirilla: { c: "objeto", campos: [{ clave: "forma", forma: { c: "texto" } }, { clave: "color", forma: { c: "texto" } }, { clave: "opacidad", forma: { c: "entero" } }, { clave: "grosor", forma: { c: "entero" } }, { clave: "largo", forma: { c: "entero" } }, { clave: "separacion", forma: { c: "entero" } }, { clave: "radio", forma: { c: "entero" } }, { clave: "punto", forma: { c: "logico" } }, { clave: "punto_tam", forma: { c: "entero" } }, { clave: "contorno", forma: { c: "entero" } }, { clave: "color_contorno", forma: { c: "texto" } }, { clave: "dx", forma: { c: "real" } }, { clave: "dy", forma: { c: "real" } }] },
  MirillaGuardada: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "mirilla", forma: { c: "nombre", v: "Mirilla" } }, { clave: "fecha", forma: { c: "entero" } }] },
  Oculto: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "es_juego", forma: { c: "logico" } }] },
  OfertaOtraTienda: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "precio", forma: { c: "texto" } }, { clave: "precio_antes", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "descuento", forma: { c: "entero" } }, { clave: "oferta", forma: { c: "texto" } }] },
  OpcionLanzar: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }, { clave: "activa", forma: { c: "logico" } }] },
  OpcionesJuego: { c: "objeto", campos: [{ clave: "escalado", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "generacion", forma: { c: "lista", de: [{ c: "nombre", v: "GeneracionFotogramas" }] } }, { clave: "tiene_rayos", forma: { c: "logico" } }, { clave: "rayos", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] },
  OpcionesLanzar: { c: "objeto", campos: [{ clave: "admite", forma: { c: "logico" } }, { clave: "opciones", forma: { c: "lista", de: [{ c: "nombre", v: "OpcionLanzar" }] } }, { clave: "cpu", forma: { c: "nombre", v: "CpuLanzar" } }, { clave: "hilos_pc", forma: { c: "entero" } }, { clave: "sube", forma: { c: "logico" } }] },
  OtrasTiendas: { c: "objeto", campos: [{ clave: "tiendas", forma: { c: "lista", de: [{ c: "nombre", v: "OfertaOtraTienda" }] } }, { clave: "minimo_historico", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  PaginaGrabador: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }, { clave: "carpeta", forma: { c: "texto" } }, { clave: "calculo", forma: { c: "nombre", v: "CalculoGrabador" } }, { clave: "formatos", forma: { c: "lista", de: [{ c: "nombre", v: "FormatoCodificador" }] } }, { clave: "sitios", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "formatos", forma: { c: "lista", de: [{ c: "texto" }] } }] }] } }, { clave: "hud", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  Parte: { c: "objeto", campos: [{ clave: "errores", forma: { c: "entero" } }, { clave: "de_windows", forma: { c: "entero" } }, { clave: "hecho", forma: { c: "entero" } }, { clave: "parar", forma: { c: "entero" } }] },
  Personaje: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "clase", forma: { c: "texto" } }, { clave: "servidor", opcional: true, forma: { c: "texto" } }, { clave: "segundos", forma: { c: "entero" } }, { clave: "ultima_vez", forma: { c: "entero" } }, { clave: "sesiones", forma: { c: "entero" } }, { clave: "dias", opcional: true, forma: { c: "mapa", de: [{ c: "entero" }] } }] },
  PiezasLab: { c: "objeto", campos: [{ clave: "cpu_marca", forma: { c: "texto" } }, { clave: "cpu_modelo", forma: { c: "texto" } }, { clave: "cpu_nucleos", forma: { c: "entero" } }, { clave: "cpu_hilos", forma: { c: "entero" } }, { clave: "gpu_marca", forma: { c: "texto" } }, { clave: "gpu_modelo", forma: { c: "texto" } }, { clave: "gpu_vram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_w", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "ram_gb", forma: { c: "entero" } }, { clave: "ram_tipo", forma: { c: "texto" } }, { clave: "ram_mts", forma: { c: "entero" } }, { clave: "ram_mts_fabrica", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "ram_cl", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "ram_modulos", forma: { c: "entero" } }, { clave: "portatil", forma: { c: "logico" } }] },
  Punto: { c: "objeto", campos: [{ clave: "s", forma: { c: "entero" } }, { clave: "ct", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cw", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cm", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gt", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gh", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gw", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gm", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "rt", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cu", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gu", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ru", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vu", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "e", forma: { c: "entero" } }] },
  RamSensores: { c: "objeto", campos: [{ clave: "ddr5", forma: { c: "logico" } }, { clave: "mts", forma: { c: "entero" } }, { clave: "cl", forma: { c: "entero" } }, { clave: "trcd", forma: { c: "entero" } }, { clave: "trp", forma: { c: "entero" } }, { clave: "tras", forma: { c: "entero" } }] },
  RegistroHoras: { c: "objeto", campos: [{ clave: "segundos", forma: { c: "entero" } }, { clave: "ultima_vez", forma: { c: "entero" } }, { clave: "sesiones", forma: { c: "entero" } }, { clave: "exes", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "meses", opcional: true, forma: { c: "mapa", de: [{ c: "entero" }] } }] },
  Remota: { c: "objeto", campos: [{ clave: "archivo", forma: { c: "texto" } }, { clave: "carpeta", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "equipo", forma: { c: "texto" } }, { clave: "equipo_nombre", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }] },
  Req: { c: "objeto", campos: [{ clave: "ram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "vram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_texto", forma: { c: "texto" } }, { clave: "cpu_texto", forma: { c: "texto" } }] },
  ResumenEmulado: { c: "objeto", campos: [{ clave: "n", forma: { c: "entero" } }, { clave: "mejor", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "media", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] },
  ResumenGraficos: { c: "objeto", campos: [{ clave: "motor", forma: { c: "texto" } }, { clave: "origen", forma: { c: "texto" } }, { clave: "calidad", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "resolucion", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "pantalla", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "vsync", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "escalado", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "generacion_frames", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "trazado_rayos", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
  ResumenJuego: { c: "objeto", campos: [{ clave: "tamano", forma: { c: "entero" } }, { clave: "copias", forma: { c: "entero" } }, { clave: "ultima", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
  Sistema: { c: "objeto", campos: [{ clave: "sistema", forma: { c: "alternativas", de: [{ c: "literal", v: "windows" }, { c: "literal", v: "linux" }, { c: "literal", v: "macos" }, { c: "literal", v: "otro" }] } }, { clave: "areas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "desarrollo", opcional: true, forma: { c: "logico" } }] },
  Sueltos: { c: "objeto", campos: [{ clave: "carpetas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "pendientes", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  Ubicacion: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "origen", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }, { clave: "archivos", forma: { c: "entero" } }, { clave: "compartida", forma: { c: "logico" } }, { clave: "copiar", forma: { c: "logico" } }] },
  UsuarioTs: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "hablando", forma: { c: "logico" } }, { clave: "yo", opcional: true, forma: { c: "logico" } }] },
  VistaAjustesGraficos: { c: "objeto", campos: [{ clave: "graficos", forma: { c: "nombre", v: "ResumenGraficos" } }, { clave: "ajustes", forma: { c: "lista", de: [{ c: "nombre", v: "AjusteEditable" }] } }, { clave: "copia", forma: { c: "logico" } }, { clave: "copia_fecha", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "no_cambiados", opcional: true, forma: { c: "lista", de: [{ c: "texto" }] } }] },
  VistaPerfilJuego: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "perfil", forma: { c: "objeto", campos: [{ clave: "hud", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "mirilla", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "potato", forma: { c: "json" } }, { clave: "graficos", forma: { c: "json" } }] } }, { clave: "replay", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "replay_general", forma: { c: "entero" } }, { clave: "replay_max", forma: { c: "entero" } }, { clave: "huds", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "mirillas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "graficos", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "graficos_activo", forma: { c: "logico" } }] },
  VistaPerfiles: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "perfiles", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "valores", forma: { c: "mapa", de: [{ c: "texto" }] } }] }] } }, { clave: "puesto", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "deshacer", forma: { c: "logico" } }] },
  Whea: { c: "objeto", campos: [{ clave: "total", forma: { c: "entero" } }, { clave: "procesador", forma: { c: "entero" } }, { clave: "memoria", forma: { c: "entero" } }, { clave: "pcie", forma: { c: "entero" } }, { clave: "driver", forma: { c: "entero" } }] },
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
  ventana_sala_3d: {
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
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Actualizacion" }, { c: "nulo" }] },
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
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] }, { c: "nulo" }] },
  },
  buscar_novedades: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "version", forma: { c: "alternativas", de: [{ c: "nombre", v: "Actualizacion" }, { c: "nulo" }] } }, { clave: "version_error", forma: { c: "logico" } }, { clave: "bd", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "bd_nombre", forma: { c: "texto" } }] },
  },
  configuracion_exportar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  configuracion_importar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "interfaz", opcional: true, forma: { c: "json" } }, { clave: "omitidos", opcional: true, forma: { c: "lista", de: [{ c: "texto" }] } }] }, { c: "nulo" }] },
  },
  configuracion_pendiente: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "equipo", forma: { c: "texto" } }, { clave: "sistema", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "mismo_sistema", forma: { c: "logico" } }, { clave: "apartados", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "otra_grafica", forma: { c: "alternativas", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "texto" }] }, { c: "nulo" }] } }] }, { c: "nulo" }] },
  },
  configuracion_elegir: {
    args: { c: "objeto", campos: [{ clave: "opcion", forma: { c: "texto" } }, { clave: "apartados", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "interfaz", forma: { c: "json" } }, { clave: "equipo", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "omitidos", opcional: true, forma: { c: "lista", de: [{ c: "texto" }] } }] }, { c: "nulo" }] },
  },
  configuracion_recuperar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "interfaz", forma: { c: "json" } }, { clave: "equipo", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }, { clave: "omitidos", opcional: true, forma: { c: "lista", de: [{ c: "texto" }] } }] }, { c: "nulo" }] },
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
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }, { clave: "antes", forma: { c: "texto" } }, { clave: "quedan", forma: { c: "lista", de: [{ c: "texto" }] } }] }, { c: "nulo" }] },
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
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "EstadoTs" }, { c: "nulo" }] },
  },
  ts_iniciar: {
    args: { c: "objeto", campos: [{ clave: "clave", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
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
    respuesta: { c: "nombre", v: "EstadoFps" },
  },
  fps_activar: {
    args: { c: "objeto", campos: [{ clave: "activado", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoFps" },
  },
  fps_permiso: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoFps" },
  },
  sensores_avanzados: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoSensores" },
  },
  sensores_avanzados_activar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoSensores" },
  },
  hw_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Hw" }, { c: "nulo" }] },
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
    respuesta: { c: "alternativas", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] }] }, { c: "nulo" }] },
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
  informe_cambiar: {
    args: { c: "objeto", campos: [{ clave: "partida", forma: { c: "logico" } }, { clave: "semanal", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoInforme" },
  },
  metricas_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "Metricas" },
  },
  play_vyr_enfocar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  atajos_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "hud", forma: { c: "nombre", v: "EstadoAtajo" } }, { clave: "mirilla", forma: { c: "nombre", v: "EstadoAtajo" } }] },
  },
  atajos_cambiar: {
    args: { c: "objeto", campos: [{ clave: "cual", forma: { c: "texto" } }, { clave: "atajo", opcional: true, forma: { c: "alternativas", de: [{ c: "alternativas", de: [{ c: "nombre", v: "Atajo" }, { c: "lista", de: [{ c: "entero" }] }] }, { c: "nulo" }] } }] },
    respuesta: { c: "objeto", campos: [{ clave: "hud", forma: { c: "nombre", v: "EstadoAtajo" } }, { clave: "mirilla", forma: { c: "nombre", v: "EstadoAtajo" } }] },
  },
  sistema_energia: {
    args: { c: "objeto", campos: [{ clave: "accion", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  puede_suspender: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  puede_hibernar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  copias_en_marcha: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  caja_dia: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  caja_dia_guardar: {
    args: { c: "objeto", campos: [{ clave: "dia", forma: { c: "json" } }] },
    respuesta: { c: "nulo" },
  },
  caja_memoria: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  caja_memoria_guardar: {
    args: { c: "objeto", campos: [{ clave: "memoria", forma: { c: "json" } }] },
    respuesta: { c: "nulo" },
  },
  descubiertos_pendientes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Descubierto" }] },
  },
  descubierto_responder: {
    args: { c: "objeto", campos: [{ clave: "exe", forma: { c: "texto" } }, { clave: "esJuego", forma: { c: "logico" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tienda", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  replay_directo_camaras: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Camara" }] },
  },
  horas_jugadas: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "nombre", v: "RegistroHoras" }] },
  },
  sesion_corta: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "lista", de: [{ c: "alternativas", de: [{ c: "texto" }, { c: "entero" }] }] }, { c: "nulo" }] },
  },
  opciones_lanzar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "OpcionesLanzar" },
  },
  opciones_lanzar_guardar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "opciones", forma: { c: "lista", de: [{ c: "nombre", v: "OpcionLanzar" }] } }] },
    respuesta: { c: "nombre", v: "OpcionesLanzar" },
  },
  opciones_lanzar_cpu: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "nombre", v: "CpuLanzar" }, { c: "lista", de: [{ c: "json" }] }] } }] },
    respuesta: { c: "nombre", v: "OpcionesLanzar" },
  },
  listar_juegos_guardados: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "lista", de: [{ c: "nombre", v: "Juego" }] }, { c: "nulo" }] },
  },
  sueltos_anadir_juego: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  abrir_carpeta: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  abrir_descargas: {
    args: { c: "objeto", campos: [{ clave: "tienda", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  portada_propia_elegir: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  portada_propia_quitar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  portadas_propias: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "texto" }] },
  },
  generos_guardados: {
    args: { c: "objeto", campos: [{ clave: "appids", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "mapa", de: [{ c: "lista", de: [{ c: "texto" }] }] },
  },
  generos_completar: {
    args: { c: "objeto", campos: [{ clave: "appids", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "nulo" },
  },
  xbox_game_pass: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "texto" }] },
  },
  suerte_logros: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "real" }] },
  },
  steam_dudosos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "ids", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "con_steam", forma: { c: "logico" } }, { clave: "privado", forma: { c: "logico" } }] },
  },
  iconos_juegos: {
    args: { c: "objeto", campos: [{ clave: "ids", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "mapa", de: [{ c: "texto" }] },
  },
  fechas_salida: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "entero" }] },
  },
  estados_actualizacion: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }, { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] }] }] },
  },
  diskvyr_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoDisco" },
  },
  diskvyr_medir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoDisco" },
  },
  diskvyr_dentro: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "carpeta", forma: { c: "logico" } }, { clave: "bytes", forma: { c: "entero" } }, { clave: "en_disco", forma: { c: "entero" } }, { clave: "archivos", forma: { c: "entero" } }] }] },
  },
  diskvyr_abrir: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  diskvyr_parar: {
    args: { c: "objeto", campos: [{ clave: "dentro", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  diskvyr_desinstalar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  proton_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  proton_elegir: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  protonvyr_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  protonvyr_releases: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  protonvyr_tamanos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  protonvyr_descargar: {
    args: { c: "objeto", campos: [{ clave: "tag", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  protonvyr_cancelar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  protonvyr_borrar: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  protonvyr_borrar_prefijo: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  protonvyr_abrir: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_no_es_del_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  savevyr_auto: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  estres_capacidades: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "pruebas_cpu", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "pruebas_ram", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "instrucciones", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "hilos", forma: { c: "entero" } }, { clave: "nucleos", forma: { c: "entero" } }, { clave: "hibrido", forma: { c: "logico" } }, { clave: "ram_libre_gb", forma: { c: "real" } }, { clave: "ventiladores", forma: { c: "logico" } }, { clave: "ventiladores_min", forma: { c: "entero" } }, { clave: "espera_desvanecer", forma: { c: "entero" } }] },
  },
  aimvyr_ticket: {
    args: { c: "objeto", campos: [{ clave: "modo", forma: { c: "texto" } }, { clave: "duracion", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  replay_abrir_carpeta: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_abrir_clip: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "duracion", forma: { c: "real" } }, { clave: "claves", forma: { c: "lista", de: [{ c: "real" }] } }, { clave: "pistas", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }] }] } }, { clave: "ancho", forma: { c: "entero" } }, { clave: "alto", forma: { c: "entero" } }, { clave: "codec", forma: { c: "texto" } }, { clave: "marcas", forma: { c: "lista", de: [{ c: "real" }] } }, { clave: "enlace", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  },
  replay_abrir_con_vlc: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  replay_abrir_extension: {
    args: { c: "objeto", campos: [{ clave: "formato", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  replay_borrar_clip: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  replay_borrar_de_nube: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  replay_calcular: {
    args: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }, { clave: "segundos", forma: { c: "entero" } }] },
    respuesta: { c: "nombre", v: "CalculoGrabador" },
  },
  replay_clip_ya: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_clips: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Clip" }] },
  },
  replay_clips_en_nube: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "texto" }] },
  },
  replay_elegir_carpeta: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  replay_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "PaginaGrabador" },
  },
  replay_exportar: {
    args: { c: "objeto", campos: [{ clave: "exportar", forma: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "desde", forma: { c: "real" } }, { clave: "hasta", forma: { c: "real" } }, { clave: "pistas", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "activa", forma: { c: "logico" } }, { clave: "volumen", forma: { c: "real" } }] }] } }, { clave: "juntar", forma: { c: "logico" } }, { clave: "vertical", opcional: true, forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] } }] },
    respuesta: { c: "texto" },
  },
  replay_extensiones: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "av1", forma: { c: "logico" } }] },
  },
  replay_grabar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_guardar: {
    args: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "PaginaGrabador" },
  },
  replay_guardar_imagen: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "segundo", forma: { c: "real" } }, { clave: "datos", forma: { c: "texto" } }] },
    respuesta: { c: "texto" },
  },
  replay_hay_vlc: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  replay_hud: {
    args: { c: "objeto", campos: [{ clave: "datos", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "nulo" },
  },
  replay_mando_botones: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "entero" },
  },
  replay_mostrar_clip: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  replay_niveles: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "real" }] },
  },
  replay_pausar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_probar: {
    args: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  replay_registro: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  replay_registro_borrar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_renombrar: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "texto" },
  },
  replay_subir_clip: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "nube", forma: { c: "texto" } }, { clave: "enlace", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  },
  replay_volumen: {
    args: { c: "objeto", campos: [{ clave: "fuente", forma: { c: "entero" } }, { clave: "porcentaje", forma: { c: "entero" } }] },
    respuesta: { c: "nulo" },
  },
  replay_directo_ajustes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "DirectoPreparado" },
  },
  replay_directo_alerta_probar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_directo_chat: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "version", forma: { c: "entero" } }, { clave: "mensajes", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "autor", forma: { c: "texto" } }, { clave: "color", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }] }] } }, { clave: "chat", forma: { c: "alternativas", de: [{ c: "json" }, { c: "nulo" }] } }, { clave: "conexiones", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "canal", forma: { c: "texto" } }, { clave: "conectado", forma: { c: "logico" } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] } }] },
  },
  replay_directo_elegir: {
    args: { c: "objeto", campos: [{ clave: "plataformas", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "nombre", v: "DirectoPreparado" },
  },
  replay_directo_empezar: {
    args: { c: "objeto", campos: [{ clave: "plataformas", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "nulo" },
  },
  replay_directo_escena: {
    args: { c: "objeto", campos: [{ clave: "escena", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoDirecto" },
  },
  replay_directo_escenas: {
    args: { c: "objeto", campos: [{ clave: "escenas", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "DirectoPreparado" },
  },
  replay_directo_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoDirecto" },
  },
  replay_directo_general: {
    args: { c: "objeto", campos: [{ clave: "general", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "DirectoPreparado" },
  },
  replay_directo_guardar: {
    args: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "servidor", forma: { c: "texto" } }, { clave: "clave", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "mbps", forma: { c: "real" } }, { clave: "formato", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "resolucion", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "fps", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "DirectoPreparado" },
  },
  replay_directo_imagen: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  replay_directo_medir_subida: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "real" },
  },
  replay_directo_miniatura: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  replay_directo_obs: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "archivo", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "escenas", forma: { c: "entero" } }] }] },
  },
  replay_directo_obs_importar: {
    args: { c: "objeto", campos: [{ clave: "archivo", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "vista", forma: { c: "nombre", v: "DirectoPreparado" } }, { clave: "escenas", forma: { c: "entero" } }, { clave: "fuentes", forma: { c: "entero" } }, { clave: "fallos", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "avisos", forma: { c: "lista", de: [{ c: "json" }] } }] },
  },
  replay_directo_parar: {
    args: { c: "objeto", campos: [{ clave: "plataforma", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  replay_directo_parar_ya: {
    args: { c: "objeto", campos: [{ clave: "plataforma", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  replay_directo_previa: {
    args: { c: "objeto", campos: [{ clave: "escena", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  replay_directo_probar: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoDirecto" },
  },
  replay_directo_recomendar: {
    args: { c: "objeto", campos: [{ clave: "subida", forma: { c: "real" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "usable", forma: { c: "real" } }, { clave: "plataformas", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "mbps", forma: { c: "real" } }, { clave: "ideal", forma: { c: "real" } }] }] } }, { clave: "poca", forma: { c: "logico" } }] },
  },
  replay_directo_reprobar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_directo_twitch: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_twitch_abrir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_directo_twitch_cancelar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_twitch_entrar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_twitch_salir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_kick: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_kick_abrir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  replay_directo_kick_cancelar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_kick_entrar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  replay_directo_kick_salir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoLogin" },
  },
  nube_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoNube" },
  },
  nube_sincronizar: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  nube_desconectar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  nube_clips: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoNubeClips" },
  },
  nube_clips_subir: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  nube_clips_conectar: {
    args: { c: "objeto", campos: [{ clave: "proveedor", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  nube_clips_desconectar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  nube_detalles: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "cuenta", forma: { c: "nombre", v: "CuentaNube" } }, { clave: "equipos", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "visto", forma: { c: "entero" } }] }] }] } }] },
  },
  nube_quitar_equipo: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  nube_remota: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Remota" }, { c: "nulo" }] },
  },
  nube_antes_de_jugar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Remota" }, { c: "nulo" }] },
  },
  nube_restaurar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  personajes_juegos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "lista", de: [{ c: "nombre", v: "Personaje" }] }] },
  },
  personajes_preguntas: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "entero" } }, { clave: "juego", forma: { c: "texto" } }, { clave: "personajes", forma: { c: "lista", de: [{ c: "nombre", v: "Personaje" }] } }, { clave: "cerrada", forma: { c: "logico" } }, { clave: "opciones", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "propuesto", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] },
  },
  personajes_asignar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "entero" } }, { clave: "juego", forma: { c: "texto" } }, { clave: "servidores", forma: { c: "mapa", de: [{ c: "texto" }] } }] },
    respuesta: { c: "nulo" },
  },
  personajes_mover: {
    args: { c: "objeto", campos: [{ clave: "juego", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "clase", forma: { c: "texto" } }, { clave: "desde", forma: { c: "texto" } }, { clave: "hacia", forma: { c: "texto" } }, { clave: "dias", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }] },
    respuesta: { c: "mapa", de: [{ c: "lista", de: [{ c: "nombre", v: "Personaje" }] }] },
  },
  personajes_servidores_publicos: {
    args: { c: "objeto", campos: [{ clave: "juego", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "multi", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "mono", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "otros", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  },
  personajes_proponer_servidor: {
    args: { c: "objeto", campos: [{ clave: "juego", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  graficos_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "ResumenGraficos" }, { c: "nulo" }] },
  },
  graficos_ajustes: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "VistaAjustesGraficos" }, { c: "nulo" }] },
  },
  graficos_guardar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "cambios", forma: { c: "mapa", de: [{ c: "texto" }] } }, { clave: "restaurar", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "VistaAjustesGraficos" }, { c: "nulo" }] },
  },
  graficos_perfiles: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "VistaPerfiles" },
  },
  graficos_perfil_guardar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "VistaPerfiles" },
  },
  graficos_perfil_poner: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "VistaPerfiles" },
  },
  graficos_perfil_borrar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "VistaPerfiles" },
  },
  graficos_perfiles_activar: {
    args: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }] },
    respuesta: { c: "logico" },
  },
  perfil_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "VistaPerfilJuego" },
  },
  perfil_juego_guardar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "perfil", forma: { c: "json" } }, { clave: "replay", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "VistaPerfilJuego" },
  },
  perfiles_juego_activar: {
    args: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }] },
    respuesta: { c: "logico" },
  },
  requisitos_niveles: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "json" }] },
  },
  requisitos_detalle: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "nivel", forma: { c: "alternativas", de: [{ c: "literal", v: "recomendado" }, { c: "literal", v: "minimo" }, { c: "literal", v: "no" }, { c: "literal", v: "sin_datos" }] } }, { clave: "minimo", forma: { c: "alternativas", de: [{ c: "nombre", v: "Req" }, { c: "nulo" }] } }, { clave: "recomendado", forma: { c: "alternativas", de: [{ c: "nombre", v: "Req" }, { c: "nulo" }] } }] }, { c: "nulo" }] },
  },
  hud_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoHud" },
  },
  hud_guardar: {
    args: { c: "objeto", campos: [{ clave: "hud", forma: { c: "json" } }, { clave: "activo", forma: { c: "logico" } }, { clave: "juegos", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }, { clave: "siempre", forma: { c: "logico" } }, { clave: "pantalla", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "enJuego", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "EstadoHud" },
  },
  hud_guardar_nombre: {
    args: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "hud", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "EstadoHud" },
  },
  hud_renombrar: {
    args: { c: "objeto", campos: [{ clave: "lista", forma: { c: "texto" } }, { clave: "indice", forma: { c: "entero" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoHud" },
  },
  hud_borrar: {
    args: { c: "objeto", campos: [{ clave: "lista", forma: { c: "texto" } }, { clave: "indice", forma: { c: "entero" } }] },
    respuesta: { c: "nombre", v: "EstadoHud" },
  },
  hud_aviso_temp: {
    args: { c: "objeto", campos: [{ clave: "aviso", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "EstadoHud" },
  },
  hud_exportar: {
    args: { c: "objeto", campos: [{ clave: "hud", forma: { c: "json" } }] },
    respuesta: { c: "texto" },
  },
  hud_fuentes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "texto" }] },
  },
  hud_importar: {
    args: { c: "objeto", campos: [{ clave: "codigo", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "Hud" },
  },
  hud_probar: {
    args: { c: "objeto", campos: [{ clave: "hud", opcional: true, forma: { c: "alternativas", de: [{ c: "json" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  hud_fps_propios: {
    args: { c: "objeto", campos: [{ clave: "fps", forma: { c: "real" } }, { clave: "ms", forma: { c: "real" } }] },
    respuesta: { c: "nulo" },
  },
  hud_pantallas: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "texto" }] }] },
  },
  hud_lectura: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "fps", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "frametime_ms", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_uso", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_mhz", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "gpu_uso", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_mhz", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "gpu_mem_mhz", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "gpu_temp", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_ventilador", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "gpu_consumo", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_total_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_total_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_temp", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_consumo_w", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_temp", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_hotspot", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_vram_temp", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_consumo_w", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_vcore", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_ventilador", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "placa_vrm", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "placa_chipset", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "placa_sistema", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "placa_bomba", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "cpu_ppt", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_tdc", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_edc", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_soc_v", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu_fclk", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "programas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "fuentes", forma: { c: "mapa", de: [{ c: "texto" }] } }, { clave: "alerta_conector", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "nivel", forma: { c: "texto" } }, { clave: "corto", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }] }, { c: "nulo" }] } }, { clave: "alerta_temp", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "gpu", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] }, { c: "nulo" }] } }, { clave: "baterias", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "tipo", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "nivel", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "cargando", forma: { c: "logico" } }, { clave: "micro", forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "aviso", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] } }, { clave: "bateria_equipo", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "nivel", forma: { c: "entero" } }, { clave: "enchufado", forma: { c: "logico" } }, { clave: "cargando", forma: { c: "logico" } }, { clave: "minutos", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] }, { c: "nulo" }] } }] },
  },
  mirilla_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoMirilla" },
  },
  mirilla_guardar: {
    args: { c: "objeto", campos: [{ clave: "mirilla", forma: { c: "json" } }, { clave: "activa", forma: { c: "logico" } }, { clave: "juegos", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "EstadoMirilla" },
  },
  mirilla_guardar_nombre: {
    args: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "mirilla", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "EstadoMirilla" },
  },
  mirilla_renombrar: {
    args: { c: "objeto", campos: [{ clave: "lista", forma: { c: "texto" } }, { clave: "indice", forma: { c: "entero" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoMirilla" },
  },
  mirilla_borrar: {
    args: { c: "objeto", campos: [{ clave: "lista", forma: { c: "texto" } }, { clave: "indice", forma: { c: "entero" } }] },
    respuesta: { c: "nombre", v: "EstadoMirilla" },
  },
  mirilla_exportar: {
    args: { c: "objeto", campos: [{ clave: "mirilla", forma: { c: "json" } }] },
    respuesta: { c: "texto" },
  },
  mirilla_importar: {
    args: { c: "objeto", campos: [{ clave: "codigo", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "Mirilla" },
  },
  mirilla_probar: {
    args: { c: "objeto", campos: [{ clave: "mirilla", opcional: true, forma: { c: "alternativas", de: [{ c: "json" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  mirilla_de_cs2: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "mapa", de: [{ c: "texto" }] }, { c: "nulo" }] },
  },
  aimvyr_ajustes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  aimvyr_ajustes_guardar: {
    args: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }] },
    respuesta: { c: "nulo" },
  },
  aimvyr_resultados: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "json" }] },
  },
  aimvyr_guardar: {
    args: { c: "objeto", campos: [{ clave: "resultado", forma: { c: "json" } }] },
    respuesta: { c: "lista", de: [{ c: "json" }] },
  },
  aimvyr_borrar: {
    args: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }] },
    respuesta: { c: "lista", de: [{ c: "json" }] },
  },
  aimvyr_compartir: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "HallAimvyr" },
  },
  aimvyr_hall: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "HallAimvyr" },
  },
  aimvyr_ranking: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  aimvyr_sensibilidades: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "juego", forma: { c: "texto" } }, { clave: "sens", forma: { c: "real" } }, { clave: "sens_v", opcional: true, forma: { c: "real" } }, { clave: "fecha", forma: { c: "entero" } }] }] },
  },
  informe_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoInforme" },
  },
  metricas_cambiar: {
    args: { c: "objeto", campos: [{ clave: "metricas", forma: { c: "alternativas", de: [{ c: "nombre", v: "Metricas" }, { c: "lista", de: [{ c: "json" }] }] } }] },
    respuesta: { c: "nulo" },
  },
  conector_ajustes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "AjustesConector" },
  },
  conector_cambiar: {
    args: { c: "objeto", campos: [{ clave: "activo", forma: { c: "logico" } }, { clave: "cargada", forma: { c: "logico" } }, { clave: "sonido", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "AjustesConector" },
  },
  conector_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  baterias_play_vyr: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "nivel", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "cargando", forma: { c: "logico" } }] }] },
  },
  bateria_registro: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  hw_panel: {
    args: { c: "objeto", campos: [{ clave: "codigo", forma: { c: "texto" } }, { clave: "panel", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Hw" }, { c: "nulo" }] },
  },
  fps_whea: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] },
  },
  fps_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "lista", de: [{ c: "json" }] },
  },
  fps_estimados: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "Estimacion" }, { c: "nulo" }] },
  },
  estadisticas_hw: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  red_medir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "Hw" },
  },
  red_parar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  sensores_avanzados_quitar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoSensores" },
  },
  bench_apodo: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "texto" },
  },
  bench_apodo_cambiar: {
    args: { c: "objeto", campos: [{ clave: "apodo", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "apodo", forma: { c: "texto" } }, { clave: "pendiente", forma: { c: "logico" } }] },
  },
  bench_cancelar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  bench_comunidad: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "ve", forma: { c: "logico" } }, { clave: "hay", forma: { c: "logico" } }, { clave: "version_cpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "version_gpu", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "filas", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "lab", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "version_lab", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
  },
  bench_duracion: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "tupla", de: [{ c: "real" }, { c: "real" }] },
  },
  bench_entorno: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "juego_abierto", forma: { c: "logico" } }, { clave: "carga_pct", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "procesos", forma: { c: "lista", de: [{ c: "tupla", de: [{ c: "texto" }, { c: "real" }] }] } }, { clave: "sin_enchufe", forma: { c: "logico" } }, { clave: "ahorro", forma: { c: "logico" } }, { clave: "ram_libre_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "sensores", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "sin_temperatura", forma: { c: "logico" } }, { clave: "hilos", forma: { c: "entero" } }, { clave: "hilos_quitados", forma: { c: "entero" } }] },
  },
  bench_guardar_imagen: {
    args: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "datos", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  bench_limites: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "Limites" },
  },
  bench_limites_cambiar: {
    args: { c: "objeto", campos: [{ clave: "limites", forma: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "cpu", opcional: true, forma: { c: "real" } }, { clave: "gpu", opcional: true, forma: { c: "real" } }, { clave: "hotspot", opcional: true, forma: { c: "real" } }, { clave: "vram", opcional: true, forma: { c: "real" } }] }, { c: "lista", de: [{ c: "json" }] }] } }] },
    respuesta: { c: "nombre", v: "Limites" },
  },
  bench_vulkan: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  benchlab_historial: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Lab" }] },
  },
  benchlab_pasar: {
    args: { c: "objeto", campos: [{ clave: "opciones", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "Lab" },
  },
  benchlab_borrar: {
    args: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Lab" }] },
  },
  benchlab_etiqueta: {
    args: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }, { clave: "etiqueta", forma: { c: "texto" } }] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Lab" }] },
  },
  estres_historial: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Estres" }] },
  },
  estres_pasar: {
    args: { c: "objeto", campos: [{ clave: "opciones", forma: { c: "json" } }] },
    respuesta: { c: "nombre", v: "Estres" },
  },
  estres_borrar: {
    args: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Estres" }] },
  },
  estres_etiqueta: {
    args: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }, { clave: "etiqueta", forma: { c: "texto" } }] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "Estres" }] },
  },
  estres_csv: {
    args: { c: "objeto", campos: [{ clave: "fecha", forma: { c: "entero" } }] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  estres_no_apagar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  estres_sensores: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  estres_sensores_limpiar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  estres_temperatura: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  completar_portadas: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "objeto", campos: [{ clave: "portada", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "fondo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] },
  },
  ficha_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  imagenes_precargar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  emuvyr_estado: {
    args: { c: "objeto", campos: [{ clave: "buscar", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "objeto", campos: [{ clave: "carpetas", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "instalados", forma: { c: "lista", de: [{ c: "json" }] } }] },
  },
  emuvyr_anadir_carpeta: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] },
  },
  emuvyr_anadir_emulador: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] },
  },
  emuvyr_quitar_carpeta: {
    args: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_quitar_emulador: {
    args: { c: "objeto", campos: [{ clave: "exe", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_localizar_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  emuvyr_quitar_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_elegir: {
    args: { c: "objeto", campos: [{ clave: "consola", forma: { c: "texto" } }, { clave: "emulador", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_elegir_nucleo: {
    args: { c: "objeto", campos: [{ clave: "consola", forma: { c: "texto" } }, { clave: "nucleo", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_web: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_mando: {
    args: { c: "objeto", campos: [{ clave: "accion", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "situacion", forma: { c: "texto" } }, { clave: "solo_xinput", forma: { c: "logico" } }, { clave: "entrada", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "dispositivo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] }] },
  },
  emuvyr_regiones: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "mapa", de: [{ c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] }] },
  },
  emuvyr_estados: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadosEmulador" },
  },
  emuvyr_estado_poner: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_estados_ajustar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "cada", forma: { c: "entero" } }, { clave: "maximo", forma: { c: "entero" } }] },
    respuesta: { c: "nulo" },
  },
  emuvyr_comunidad_inicio: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "juegos", forma: { c: "mapa", de: [{ c: "nombre", v: "ResumenEmulado" }] } }, { clave: "apodo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "conectado", forma: { c: "logico" } }] },
  },
  emuvyr_comunidad_juego: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "reconocido", forma: { c: "logico" } }, { clave: "opiniones", forma: { c: "json" } }, { clave: "en_tu_pc", forma: { c: "objeto", campos: [{ clave: "nivel", forma: { c: "texto" } }, { clave: "n", forma: { c: "entero" } }] } }, { clave: "emuladores", forma: { c: "lista", de: [{ c: "nombre", v: "EmuladorDisponible" }] } }, { clave: "con_hardware", forma: { c: "logico" } }] },
  },
  emuvyr_comunidad_opinar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "emulador", forma: { c: "texto" } }, { clave: "va", forma: { c: "entero" } }, { clave: "ajustes", forma: { c: "texto" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  emuvyr_comunidad_traducir: {
    args: { c: "objeto", campos: [{ clave: "informe", forma: { c: "entero" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  emuvyr_comunidad_votar: {
    args: { c: "objeto", campos: [{ clave: "informe", forma: { c: "entero" } }, { clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "json" },
  },
  emuvyr_comunidad_borrar: {
    args: { c: "objeto", campos: [{ clave: "informe", forma: { c: "entero" } }] },
    respuesta: { c: "nulo" },
  },
  fixvyr_inicio: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  fixvyr_ultimos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "lista", de: [{ c: "nombre", v: "JuegoConFallos" }] }, { c: "nulo" }] },
  },
  fixvyr_buscar: {
    args: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "JuegoConFallos" }] },
  },
  fixvyr_ficha: {
    args: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "clave", forma: { c: "texto" } }, { clave: "claves", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "fallos", forma: { c: "entero" } }, { clave: "arreglos", forma: { c: "entero" } }] }, { c: "nulo" }] },
  },
  fixvyr_juego: {
    args: { c: "objeto", campos: [{ clave: "clave", forma: { c: "texto" } }, { clave: "claves", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }] },
    respuesta: { c: "lista", de: [{ c: "json" }] },
  },
  fixvyr_numeros: {
    args: { c: "objeto", campos: [{ clave: "claves", forma: { c: "lista", de: [{ c: "texto" }] } }] },
    respuesta: { c: "objeto", campos: [{ clave: "numeros", forma: { c: "mapa", de: [{ c: "tupla", de: [{ c: "entero" }, { c: "entero" }] }] } }, { clave: "apodo", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "bloqueado", forma: { c: "logico" } }, { clave: "conectado", forma: { c: "logico" } }] },
  },
  fixvyr_fallo: {
    args: { c: "objeto", campos: [{ clave: "nombre", forma: { c: "texto" } }, { clave: "titulo", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  fixvyr_arreglo: {
    args: { c: "objeto", campos: [{ clave: "fallo", forma: { c: "entero" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  fixvyr_editar: {
    args: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "id", forma: { c: "entero" } }, { clave: "titulo", forma: { c: "texto" } }, { clave: "texto", forma: { c: "texto" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  fixvyr_borrar: {
    args: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "id", forma: { c: "entero" } }] },
    respuesta: { c: "nulo" },
  },
  fixvyr_avisar: {
    args: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "id", forma: { c: "entero" } }] },
    respuesta: { c: "nulo" },
  },
  fixvyr_votar: {
    args: { c: "objeto", campos: [{ clave: "arreglo", forma: { c: "entero" } }, { clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "json" },
  },
  fixvyr_traducir: {
    args: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }, { clave: "id", forma: { c: "entero" } }, { clave: "idioma", forma: { c: "texto" } }] },
    respuesta: { c: "json" },
  },
  fixvyr_apodo: {
    args: { c: "objeto", campos: [{ clave: "apodo", forma: { c: "texto" } }] },
    respuesta: { c: "texto" },
  },
  fixvyr_apodo_sincronizar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "apodo", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "aviso", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  },
  socialvyr_lista: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "avisos", forma: { c: "logico" } }, { clave: "imagen", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "directo", forma: { c: "logico" } }, { clave: "titulo", forma: { c: "texto" } }, { clave: "juego", forma: { c: "texto" } }, { clave: "miniatura", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "video_directo", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "videos", forma: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "titulo", forma: { c: "texto" } }, { clave: "fecha", forma: { c: "entero" } }] }] } }, { clave: "mirado", forma: { c: "entero" } }, { clave: "mirado_videos", forma: { c: "entero" } }, { clave: "fallo", forma: { c: "logico" } }, { clave: "mirado_directo", forma: { c: "entero" } }, { clave: "fin", forma: { c: "entero" } }] }] },
  },
  socialvyr_actualizar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  socialvyr_anadir: {
    args: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }, { clave: "plataforma", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "nombre", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "Canal" },
  },
  socialvyr_quitar: {
    args: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  socialvyr_avisos: {
    args: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "id", forma: { c: "texto" } }, { clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  socialvyr_abrir: {
    args: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nulo" },
  },
  socialvyr_ver: {
    args: { c: "objeto", campos: [{ clave: "plataforma", forma: { c: "texto" } }, { clave: "id", forma: { c: "texto" } }, { clave: "video", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "nombre", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  socialvyr_buscar: {
    args: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] }] },
  },
  socialvyr_juegos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "JuegosDirecto" }, { c: "nulo" }] },
  },
  socialvyr_juegos_guardar: {
    args: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }] },
    respuesta: { c: "nulo" },
  },
  socialvyr_imagenes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "youtube", forma: { c: "texto" } }, { clave: "twitch", forma: { c: "texto" } }] },
  },
  lootvyr_lista: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "FilaLootvyr" }] },
  },
  lootvyr_lista_vieja: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "actualizado", forma: { c: "entero" } }, { clave: "vieja", forma: { c: "logico" } }, { clave: "fallida", forma: { c: "logico" } }] }, { c: "nulo" }] },
  },
  lootvyr_actualizar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  lootvyr_revisar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "texto" }] },
  },
  lootvyr_abrir: {
    args: { c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }, { clave: "enApp", forma: { c: "logico" } }, { clave: "recordar", forma: { c: "logico" } }] },
    respuesta: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] },
  },
  lootvyr_detalle: {
    args: { c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "minimo", forma: { c: "alternativas", de: [{ c: "nombre", v: "Req" }, { c: "nulo" }] } }, { clave: "recomendado", forma: { c: "alternativas", de: [{ c: "nombre", v: "Req" }, { c: "nulo" }] } }, { clave: "nivel", forma: { c: "alternativas", de: [{ c: "literal", v: "recomendado" }, { c: "literal", v: "minimo" }, { c: "literal", v: "no" }, { c: "literal", v: "sin_datos" }] } }, { clave: "estimacion", forma: { c: "alternativas", de: [{ c: "nombre", v: "Estimacion" }, { c: "nulo" }] } }] }, { c: "nulo" }] },
  },
  lootvyr_ajustes: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "avisos", forma: { c: "logico" } }, { clave: "abrir_en", forma: { c: "texto" } }, { clave: "ocultas", forma: { c: "lista", de: [{ c: "texto" }] } }] },
  },
  lootvyr_cambiar: {
    args: { c: "objeto", campos: [{ clave: "avisos", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }, { clave: "abrirEn", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "ocultas", opcional: true, forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "texto" }] }, { c: "nulo" }] } }, { clave: "juego", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "oculto", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nulo" },
  },
  lootvyr_marcar: {
    args: { c: "objeto", campos: [{ clave: "carpeta", forma: { c: "texto" } }, { clave: "obtenido", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  lootvyr_visto: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  shopvyr_buscar: {
    args: { c: "objeto", campos: [{ clave: "tienda", forma: { c: "texto" } }, { clave: "pagina", forma: { c: "entero" } }, { clave: "filtros", forma: { c: "json" } }] },
    respuesta: { c: "objeto", campos: [{ clave: "juegos", forma: { c: "json" } }, { clave: "total", forma: { c: "entero" } }, { clave: "mas", forma: { c: "logico" } }, { clave: "fallos", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "ilegibles", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "moneda", forma: { c: "texto" } }, { clave: "topes", forma: { c: "lista", de: [{ c: "entero" }] } }] },
  },
  shopvyr_deseados: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  shopvyr_deseados_claves: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "texto" }] },
  },
  shopvyr_desear: {
    args: { c: "objeto", campos: [{ clave: "juegos", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  shopvyr_ficha: {
    args: { c: "objeto", campos: [{ clave: "appid", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "enEpic", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "FichaTienda" },
  },
  shopvyr_generos: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "tupla", de: [{ c: "entero" }, { c: "texto" }] }] },
  },
  shopvyr_abrir: {
    args: { c: "objeto", campos: [{ clave: "tienda", forma: { c: "texto" } }, { clave: "ruta", forma: { c: "texto" } }, { clave: "enApp", forma: { c: "logico" } }] },
    respuesta: { c: "nulo" },
  },
  movil_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_encender: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_mando: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_raton: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_vibracion: {
    args: { c: "objeto", campos: [{ clave: "si", forma: { c: "logico" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_quitar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_renombrar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_vincular: {
    args: { c: "objeto", campos: [{ clave: "tipo", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  movil_vigem_instalar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoMovil" },
  },
  tvvyr_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }, { clave: "conectada", forma: { c: "logico" } }, { clave: "version", forma: { c: "texto" } }] },
  },
  tvvyr_guardar: {
    args: { c: "objeto", campos: [{ clave: "ajustes", forma: { c: "json" } }] },
    respuesta: { c: "json" },
  },
  tvvyr_aviso_visto: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  tvvyr_conectada: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "logico" },
  },
  tvvyr_conectar: {
    args: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  tvvyr_desconectar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  tvvyr_atajo: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  },
  tvvyr_panel: {
    args: { c: "objeto", campos: [{ clave: "que", forma: { c: "texto" } }] },
    respuesta: { c: "logico" },
  },
  tvvyr_buscar: {
    args: { c: "objeto", campos: [{ clave: "segundos", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
    respuesta: { c: "objeto", campos: [{ clave: "wifi", forma: { c: "alternativas", de: [{ c: "literal", v: "si" }, { c: "literal", v: "no" }, { c: "literal", v: "apagado" }] } }, { clave: "pantallas", forma: { c: "lista", de: [{ c: "json" }] } }, { clave: "conectada", forma: { c: "logico" } }, { clave: "error", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }] },
  },
  tvvyr_miracast_info: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "objeto", campos: [{ clave: "ancho", forma: { c: "real" } }, { clave: "alto", forma: { c: "real" } }, { clave: "hz", forma: { c: "real" } }] }, { c: "nulo" }] },
  },
  tvvyr_red_publica: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "objeto", campos: [{ clave: "publica", forma: { c: "logico" } }, { clave: "abierta", forma: { c: "logico" } }] },
  },
  tvvyr_web_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoTvWeb" },
  },
  tvvyr_web_empezar: {
    args: { c: "objeto", campos: [{ clave: "reiniciar", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "EstadoTvWeb" },
  },
  tvvyr_web_parar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
  tvvyr_web_codigo: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "json" },
  },
  tvvyr_web_echar: {
    args: { c: "objeto", campos: [{ clave: "ip", forma: { c: "texto" } }] },
    respuesta: { c: "nombre", v: "EstadoTvWeb" },
  },
  tvvyr_web_monitores: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "lista", de: [{ c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }] }] },
  },
  tvvyr_archivo_elegir: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "alternativas", de: [{ c: "nombre", v: "EstadoTvWeb" }, { c: "nulo" }] },
  },
  tvvyr_cast_buscar: {
    args: { c: "objeto", campos: [{ clave: "segundos", opcional: true, forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }] },
    respuesta: { c: "lista", de: [{ c: "nombre", v: "EquipoCast" }] },
  },
  tvvyr_cast_enviar: {
    args: { c: "objeto", campos: [{ clave: "equipo", forma: { c: "json" } }, { clave: "reciente", opcional: true, forma: { c: "alternativas", de: [{ c: "logico" }, { c: "nulo" }] } }] },
    respuesta: { c: "nombre", v: "EstadoCast" },
  },
  tvvyr_cast_estado: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nombre", v: "EstadoCast" },
  },
  tvvyr_cast_parar: {
    args: { c: "objeto", campos: [] },
    respuesta: { c: "nulo" },
  },
};

export const FORMAS_EVENTOS: { [E in keyof EventosDeclarados]: Forma } = {
  jugando: { c: "objeto", campos: [{ clave: "en_marcha", forma: { c: "lista", de: [{ c: "texto" }] } }, { clave: "terminada", forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "alternativas", de: [{ c: "texto" }, { c: "entero" }] }] }, { c: "nulo" }] } }, { clave: "corta", forma: { c: "alternativas", de: [{ c: "lista", de: [{ c: "alternativas", de: [{ c: "texto" }, { c: "entero" }] }] }, { c: "nulo" }] } }] },
  savevyr: { c: "nombre", v: "EventoCopia" },
  savevyr_grande: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "tamano", forma: { c: "entero" } }] },
  nube: { c: "objeto", campos: [{ clave: "conectada", opcional: true, forma: { c: "logico" } }, { clave: "caducada", opcional: true, forma: { c: "logico" } }, { clave: "error", opcional: true, forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "subiendo", opcional: true, forma: { c: "texto" } }, { clave: "subida", opcional: true, forma: { c: "texto" } }, { clave: "id", opcional: true, forma: { c: "texto" } }, { clave: "nombre", opcional: true, forma: { c: "texto" } }] },
  conector: { c: "objeto", campos: [{ clave: "texto", forma: { c: "texto" } }, { clave: "nivel", opcional: true, forma: { c: "texto" } }] },
  conector_no_vigila: { c: "texto" },
  novedades_envio: { c: "texto" },
  teamspeak: { c: "nombre", v: "EstadoTs" },
  chat_ajustes: { c: "nombre", v: "AjustesChat" },
  hw: { c: "alternativas", de: [{ c: "nombre", v: "Hw" }, { c: "nulo" }] },
  hw_sin_leer: { c: "texto" },
  actualizacion: { c: "alternativas", de: [{ c: "nombre", v: "Actualizacion" }, { c: "nulo" }] },
  actualizacion_progreso: { c: "lista", de: [{ c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] }] },
  lootvyr_nuevos: { c: "entero" },
  chat_acoplado: { c: "logico" },
  chat_cargados: { c: "lista", de: [{ c: "texto" }] },
  chat_panel: { c: "objeto", campos: [{ clave: "abierto", forma: { c: "logico" } }] },
  chat_activo: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] },
  savevyr_resumen: { c: "mapa", de: [{ c: "nombre", v: "ResumenJuego" }] },
  "ventana:tamano": { c: "objeto", campos: [{ clave: "maximizada", forma: { c: "logico" } }] },
  personajes: { c: "entero" },
  red_progreso: { c: "objeto", campos: [{ clave: "fase", forma: { c: "alternativas", de: [{ c: "literal", v: "ping" }, { c: "literal", v: "bajada" }, { c: "literal", v: "subida" }, { c: "literal", v: "fin" }] } }, { clave: "mbps", forma: { c: "real" } }, { clave: "avance", forma: { c: "real" } }, { clave: "ping", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "bajada", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "subida", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] },
  diskvyr: { c: "objeto", campos: [{ clave: "hechos", forma: { c: "entero" } }, { clave: "total", forma: { c: "entero" } }, { clave: "esperando", opcional: true, forma: { c: "logico" } }, { clave: "fin", opcional: true, forma: { c: "logico" } }] },
  diskvyr_dentro: { c: "objeto", campos: [{ clave: "ruta", forma: { c: "texto" } }, { clave: "hechos", opcional: true, forma: { c: "entero" } }, { clave: "total", opcional: true, forma: { c: "entero" } }, { clave: "esperando", opcional: true, forma: { c: "logico" } }] },
  generos_guardados: { c: "mapa", de: [{ c: "lista", de: [{ c: "texto" }] }] },
  juego_descubierto: { c: "nombre", v: "Descubierto" },
  fps: { c: "objeto", campos: [{ clave: "midiendo", forma: { c: "logico" } }, { clave: "guardado", opcional: true, forma: { c: "logico" } }] },
  informe_partida: { c: "objeto", campos: [{ clave: "id", forma: { c: "texto" } }, { clave: "nombre", forma: { c: "texto" } }, { clave: "segundos", forma: { c: "entero" } }, { clave: "texto", forma: { c: "texto" } }] },
  estres_sensores: { c: "objeto", campos: [{ clave: "punto", forma: { c: "nombre", v: "Punto" } }, { clave: "vcore", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "memorias", forma: { c: "objeto", campos: [{ clave: "ram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_total_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_total_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] } }, { clave: "sensores", forma: { c: "lista", de: [{ c: "nombre", v: "Fila" }] } }] },
  estres_apagar: { c: "tupla", de: [{ c: "alternativas", de: [{ c: "literal", v: "suspender" }, { c: "literal", v: "apagar" }] }, { c: "entero" }] },
  bench_progreso: { c: "objeto", campos: [{ clave: "fase", forma: { c: "texto" } }, { clave: "avance", forma: { c: "real" } }] },
  estres_estado: { c: "objeto", campos: [{ clave: "seg", forma: { c: "entero" } }, { clave: "total", forma: { c: "entero" } }, { clave: "cpu", forma: { c: "alternativas", de: [{ c: "nombre", v: "Parte" }, { c: "nulo" }] } }, { clave: "ram", forma: { c: "alternativas", de: [{ c: "nombre", v: "Parte" }, { c: "nulo" }] } }, { clave: "gpu", forma: { c: "alternativas", de: [{ c: "nombre", v: "Parte" }, { c: "nulo" }] } }, { clave: "ram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "prueba", forma: { c: "alternativas", de: [{ c: "texto" }, { c: "nulo" }] } }, { clave: "sitio", forma: { c: "alternativas", de: [{ c: "entero" }, { c: "nulo" }] } }, { clave: "mhz_efectivos", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "sitios", forma: { c: "lista", de: [{ c: "entero" }] } }, { clave: "whea", forma: { c: "nombre", v: "Whea" } }, { clave: "punto", forma: { c: "nombre", v: "Punto" } }, { clave: "memorias", forma: { c: "objeto", campos: [{ clave: "ram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "ram_total_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "vram_total_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }] } }, { clave: "vcore", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_fps", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_tflops", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_vram_gb", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "gpu_gbs", forma: { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] } }, { clave: "sensores", forma: { c: "lista", de: [{ c: "nombre", v: "Fila" }] } }] },
  estres_fin: { c: "nombre", v: "Estres" },
  biblioteca_progreso: { c: "objeto", campos: [{ clave: "hechas", forma: { c: "entero" } }, { clave: "total", forma: { c: "entero" } }] },
  socialvyr_juegos: { c: "nombre", v: "JuegosDirecto" },
  socialvyr: { c: "nulo" },
};
