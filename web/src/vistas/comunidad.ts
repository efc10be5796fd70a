// The community readers' answers as the pages use them: what the community's PCs have in common
// (`estadisticas_hw`) and a game's frame-rate estimate (`fps_estimados`). Anything malformed
// reads as no data, never as a broken page.

export interface EntradaCategoria {
  valor: string;
  equipos: number;
  porcentaje: number | null;
}

export interface EstadisticasComunidad {
  equipos: number;
  dias: number;
  actualizado: string;
  categorias: [string, EntradaCategoria[]][];
}

const esObjeto = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const esNumero = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The "ok" answer's figures; null for "sin_datos", "error" or anything malformed. */
export function leerEstadisticas(v: unknown): EstadisticasComunidad | null {
  if (!esObjeto(v) || v.estado !== "ok" || !esObjeto(v.datos)) return null;
  const d = v.datos;
  const categorias: [string, EntradaCategoria[]][] = [];
  if (esObjeto(d.categorias))
    for (const [nombre, lista] of Object.entries(d.categorias)) {
      if (!Array.isArray(lista)) continue;
      const entradas = lista.flatMap((e): EntradaCategoria[] =>
        esObjeto(e) && typeof e.valor === "string" && esNumero(e.equipos)
          ? [{ valor: e.valor, equipos: e.equipos, porcentaje: esNumero(e.porcentaje) ? e.porcentaje : null }]
          : [],
      );
      if (entradas.length > 0) categorias.push([nombre, entradas]);
    }
  if (categorias.length === 0) return null;
  return {
    equipos: esNumero(d.equipos) ? d.equipos : 0,
    dias: esNumero(d.dias) ? d.dias : 180,
    actualizado: typeof d.actualizado === "string" ? d.actualizado : "",
    categorias,
  };
}

export interface FpsCalidad {
  calidad: string;
  fps: number;
}

export interface OpcionGeneracion {
  nombre: string;
  veces: number;
  factor: number;
}

export interface EstimacionFps {
  fps: number;
  fpsMin: number;
  fpsMax: number;
  resolucion: string;
  calidad: string;
  fuente: "tuyas" | "comunidad" | "requisitos";
  limita: "gpu" | "cpu" | "";
  porCalidad: FpsCalidad[];
  escalado: string | null;
  generacion: OpcionGeneracion[];
  /** Ray tracing was on in the figures the estimate comes from. */
  trazadoRayos: boolean;
  tieneRayos: boolean;
  /** Frame rate with ray tracing over the rate without; null when unknown. */
  rayos: number | null;
  /** The memory the game usually uses, in GB, when this PC's is short for it; else null. */
  ramCorta: number | null;
  /** The same for the graphics card's memory. */
  vramCorta: number | null;
}

const FUENTES = ["tuyas", "comunidad", "requisitos"] as const;

/** The estimate; null when the native side has none or the answer is malformed. */
export function leerEstimacion(v: unknown): EstimacionFps | null {
  if (!esObjeto(v) || !esNumero(v.fps) || !esNumero(v.fps_min) || !esNumero(v.fps_max)) return null;
  const fuente = FUENTES.find((f) => f === v.fuente);
  if (!fuente) return null;
  const porCalidad = Array.isArray(v.por_calidad)
    ? v.por_calidad.flatMap((p): FpsCalidad[] => (esObjeto(p) && typeof p.calidad === "string" && esNumero(p.fps) ? [{ calidad: p.calidad, fps: p.fps }] : []))
    : [];
  const o = esObjeto(v.opciones) ? v.opciones : {};
  const generacion = Array.isArray(o.generacion)
    ? o.generacion.flatMap((g): OpcionGeneracion[] =>
        esObjeto(g) && typeof g.nombre === "string" && esNumero(g.veces) && esNumero(g.factor) ? [{ nombre: g.nombre, veces: g.veces, factor: g.factor }] : [],
      )
    : [];
  return {
    fps: v.fps,
    fpsMin: v.fps_min,
    fpsMax: v.fps_max,
    resolucion: typeof v.resolucion === "string" ? v.resolucion : "",
    calidad: typeof v.calidad === "string" ? v.calidad : "alto",
    fuente,
    limita: v.limita === "gpu" || v.limita === "cpu" ? v.limita : "",
    porCalidad,
    escalado: typeof o.escalado === "string" ? o.escalado : null,
    generacion,
    trazadoRayos: v.trazado_rayos === true,
    tieneRayos: o.tiene_rayos === true,
    rayos: esNumero(o.rayos) && o.rayos > 0 ? o.rayos : null,
    ramCorta: v.ram_corta === true && esNumero(v.ram_usada_gb) ? v.ram_usada_gb : null,
    vramCorta: v.vram_corta === true && esNumero(v.vram_usada_gb) ? v.vram_usada_gb : null,
  };
}

/** The shown frame rate with ray tracing on or off and one frame-generation choice (-1: none). */
export function fpsConOpciones(e: EstimacionFps, rayos: boolean, generacion: number): number {
  let fps = e.fps;
  if (e.rayos !== null && rayos !== e.trazadoRayos) fps = rayos ? fps * e.rayos : fps / e.rayos;
  const g = e.generacion[generacion];
  if (g) fps *= g.factor;
  return Math.round(fps);
}

/** The quality level's name as the page shows it (a source text to translate). */
export const NOMBRE_CALIDAD: Record<string, string> = { bajo: "Bajo", medio: "Medio", alto: "Alto", ultra: "Ultra" };
