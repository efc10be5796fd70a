// What the save page derives from the library, the save summary and the save settings.
import { traducir } from "../../idioma";
import type { Juego } from "../contexto";

export interface Resumen {
  tamano: number;
  copias: number;
  ultima: number | null;
}

/** A library game as the main view hands it to the save page. */
export interface JuegoPartidas extends Juego {
  jugando?: boolean;
}

/** The save settings as `savevyr_estado` answers them; only what the page reads. */
export interface EstadoPartidas {
  carpeta?: string;
  al_cerrar?: boolean;
  config?: boolean;
  copias_por_juego?: number;
  copias_juego?: Record<string, number>;
  sin_auto?: string[];
  bd_vornelle?: number | null;
  poda_en_pausa?: boolean;
}

export interface ConPartidas {
  juego: JuegoPartidas;
  resumen: Resumen;
}

const UN_DIA = 86_400;
const TREINTA_DIAS = 2_592_000;

function numero(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : 0;
}

/** The summary as the page keeps it: entries that are not a `Resumen` are dropped. */
export function leerResumen(v: unknown): Record<string, Resumen> {
  const salida: Record<string, Resumen> = {};
  if (typeof v !== "object" || v === null || Array.isArray(v)) return salida;
  for (const [id, r] of Object.entries(v as Record<string, unknown>)) {
    if (typeof r !== "object" || r === null || Array.isArray(r)) continue;
    const o = r as Record<string, unknown>;
    salida[id] = {
      tamano: numero(o.tamano),
      copias: numero(o.copias),
      ultima: typeof o.ultima === "number" && Number.isFinite(o.ultima) ? o.ultima : null,
    };
  }
  return salida;
}

/** Games with an entry in the summary, the most recently played first. */
export function juegosConPartidas(juegos: readonly JuegoPartidas[], resumen: Record<string, Resumen> | null): ConPartidas[] {
  if (!resumen) return [];
  return juegos
    .filter((j) => Object.hasOwn(resumen, j.id))
    .map((juego) => ({ juego, resumen: resumen[juego.id] }))
    .sort((a, b) => (b.juego.ultima_vez ?? 0) - (a.juego.ultima_vez ?? 0));
}

export function sinCopia(lista: readonly ConPartidas[]): ConPartidas[] {
  return lista.filter((c) => c.resumen.copias === 0);
}

/** Played this month, not running, with saves, and no copy taken after the last session. */
export function paraRecordar(lista: readonly ConPartidas[], ahora: number): ConPartidas[] {
  return lista.filter(({ juego, resumen }) => {
    const jugado = juego.ultima_vez ?? 0;
    if (resumen.tamano <= 0 || juego.jugando || ahora - jugado > TREINTA_DIAS) return false;
    return resumen.copias === 0 || jugado - (resumen.ultima ?? 0) > UN_DIA;
  });
}

/** The games a backup run takes: with saves and not running. */
export function paraRespaldar(lista: readonly ConPartidas[]): ConPartidas[] {
  return lista.filter((c) => c.resumen.tamano > 0 && !c.juego.jugando);
}

export const OPCIONES_COPIAS = [1, 2, 3, 5, 10];

/** The game's own copy count as the selector shows it; null is "Como en Opciones". */
export function copiasDelJuego(estado: EstadoPartidas | null, id: string): number | null {
  const propias = estado?.copias_juego;
  if (!propias || !Object.hasOwn(propias, id)) return null;
  const n = propias[id];
  if (typeof n !== "number") return null;
  return n === 0 ? 10 : n;
}

/** The per-game counts after the selector changed (null removes the game's own count). */
export function conCopiasDelJuego(
  copias: Readonly<Record<string, number>> | undefined,
  id: string,
  valor: number | null,
): Record<string, number> {
  const nuevas = { ...(copias ?? {}) };
  if (valor === null) delete nuevas[id];
  else nuevas[id] = valor;
  return nuevas;
}

export function automaticas(estado: EstadoPartidas | null, id: string): boolean {
  return !(estado?.sin_auto ?? []).includes(id);
}

export type ModoExportar = "todas" | "ultimas" | "sueltos" | "juego";

export interface Exportar {
  modo: ModoExportar;
  id: string | null;
}

/** The games the export dialog offers to pick: with saves and at least one copy, by name. */
export function juegosParaExportar(lista: readonly ConPartidas[]): ConPartidas[] {
  return lista.filter((c) => c.resumen.copias > 0).sort((a, b) => a.juego.nombre.localeCompare(b.juego.nombre));
}

export function puedeExportar(exportar: Exportar, exportando: boolean): boolean {
  return !exportando && !(exportar.modo === "juego" && !exportar.id);
}

/** What a move of the backups folder answers. */
export interface Traslado {
  carpeta: string;
  antes: string;
  quedan: string[];
}

/** The sentence that names what a move left at the old folder; null when everything moved. */
export function avisoQuedan(t: Traslado): string | null {
  if (t.quedan.length === 0) return null;
  return traducir("Esto no se ha podido mover y sigue en {carpeta}: {lista}", { carpeta: t.antes, lista: t.quedan.join(", ") });
}
