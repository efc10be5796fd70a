// What the "Tu PC" section makes of the native answers: the measuring state, the connector watch
// and the speed test's progress.
import type { AjustesConector, EstadoFps, Metricas } from "../../formas.gen";
import { traducir } from "../../idioma";

/**
 * What the measuring row asks of the user now:
 * - "apagado": measuring is off;
 * - "permiso": on, and the permission was never given;
 * - "otra_vez": on, the permission was given once but is gone or belongs to another build
 *   (on Linux the layer's manifest was removed or is stale), so it is offered again;
 * - "reiniciar": on Windows, the grant waits for the next sign-in;
 * - "listo": measuring works.
 */
export type PasoFps = "apagado" | "permiso" | "otra_vez" | "reiniciar" | "listo";

export function pasoFps(e: EstadoFps, linux: boolean): PasoFps {
  if (!e.activado) return "apagado";
  if (e.permiso) return "listo";
  // A grant naming a program that has moved or been replaced is given again, not waited for.
  if (e.permiso_caducado) return "otra_vez";
  if (e.falta_reiniciar_sesion) return linux ? "otra_vez" : "reiniciar";
  return "permiso";
}

export function esEstadoFps(v: unknown): v is EstadoFps {
  const e = v as EstadoFps | null;
  return typeof e === "object" && e !== null && typeof e.activado === "boolean" && typeof e.permiso === "boolean";
}

/** The connector watch's state line; null where the page shows nothing (no such card). */
export function textoConector(estado: string): string | null {
  switch (estado) {
    case "apagado":
      return traducir("Vigilancia apagada.");
    case "esperando":
      return traducir("Listo: vigila el conector mientras juegas.");
    case "vigilando":
      return traducir("Vigilando el conector ahora.");
    case "sin_hwinfo":
    case "sin_sensores":
      return traducir("Tu gráfica no da las lecturas del conector: no se puede vigilar.");
    default:
      return null;
  }
}

/** The watch's state says the card gives no connector readings, so the watch cannot act. */
export function sinLecturasConector(estado: string | null): boolean {
  return estado === "sin_hwinfo" || estado === "sin_sensores";
}

export function esAjustesConector(v: unknown): v is AjustesConector {
  const a = v as AjustesConector | null;
  return typeof a === "object" && a !== null && typeof a.activo === "boolean" && typeof a.cargada === "boolean" && typeof a.sonido === "boolean";
}

export const CLAVES_METRICAS: readonly (keyof Metricas)[] = [
  "rutas", "hardware", "pantallas", "perifericos", "red", "pais", "partidas", "bench", "aimvyr",
];

export const NOMBRES_METRICAS: Record<keyof Metricas, string> = {
  rutas: "Dónde guardan partida los juegos",
  hardware: "Los componentes del PC",
  pantallas: "Tus pantallas",
  perifericos: "Ratón, teclado, cascos y mandos",
  red: "La velocidad de tu internet",
  pais: "Tu país",
  partidas: "Los FPS de tus partidas",
  bench: "Los resultados de Benchvyr",
  aimvyr: "Los resultados de Aimvyr",
};

/** Missing or non-boolean keys count as shared, as the native side reads them. */
export function metricasDe(v: unknown): Metricas {
  const o = (typeof v === "object" && v !== null && !Array.isArray(v) ? v : {}) as Record<string, unknown>;
  return Object.fromEntries(CLAVES_METRICAS.map((k) => [k, o[k] !== false])) as Metricas;
}

export function todasMetricas(valor: boolean): Metricas {
  return Object.fromEntries(CLAVES_METRICAS.map((k) => [k, valor])) as Metricas;
}

export interface ProgresoRed {
  fase: "ping" | "bajada" | "subida" | "fin";
  mbps: number;
  avance: number;
  ping?: number | null;
  bajada?: number | null;
  subida?: number | null;
}

/** The line under the speed test while it runs. */
export function textoProgresoRed(p: ProgresoRed): string {
  const mbps = p.mbps.toFixed(p.mbps >= 100 ? 0 : 1);
  switch (p.fase) {
    case "ping":
      return traducir("Midiendo el ping…");
    case "bajada":
      return traducir("Bajada: {mbps} Mb/s…", { mbps });
    case "subida":
      return traducir("Subida: {mbps} Mb/s…", { mbps });
    default:
      return traducir("Terminando…");
  }
}

/** The stored figures of the last test, read from the hardware profile. */
export function resultadoRed(hw: unknown): { ping: number; bajada: number; subida: number; fecha: number | null } | null {
  const o = (typeof hw === "object" && hw !== null ? hw : {}) as Record<string, unknown>;
  const n = (k: string) => (typeof o[k] === "number" && Number.isFinite(o[k]) ? (o[k] as number) : null);
  const ping = n("red_ping_ms");
  const bajada = n("red_bajada_mbps");
  const subida = n("red_subida_mbps");
  if (ping === null || bajada === null || subida === null || (ping === 0 && bajada === 0 && subida === 0)) return null;
  return { ping, bajada, subida, fecha: n("red_fecha") };
}

/** A component's name from its maker and model, the maker left out where the model names it. */
export function nombreComponente(marca: string, modelo: string): string {
  return [marca, modelo].filter((t) => t && !modelo.startsWith(marca)).join(" ") || modelo;
}

/** What the graphics card row shows: its name, or why there is none. */
export function textoGrafica(marca: string, modelo: string, sinControlador = ""): string {
  const nombre = nombreComponente(marca, modelo);
  if (nombre) return nombre;
  if (sinControlador) return traducir("Una tarjeta {marca} sin su controlador: instálalo para que el sistema la nombre.", { marca: sinControlador });
  return traducir("El sistema no da el nombre de ninguna tarjeta gráfica: pasa en máquinas virtuales y cuando falta su controlador.");
}
