// The player's own statistics, worked out from the library and the play-time record on this PC.
import { localeFormato } from "../../idioma";
import { tiendaInfo } from "../../tiendas";

/** A library game as the statistics see it: `segundos` is the larger of Kestrun's count and the store's. */
export interface JuegoEstadisticas {
  id: string;
  nombre: string;
  tienda: string;
  id_tienda?: string | null;
  portada?: string | null;
  segundos: number;
}

/** One entry of `horas_jugadas`, read leniently: a missing or odd value counts as absent. */
export interface RegistroHoras {
  segundos: number;
  ultima_vez: number | null;
  sesiones: number;
  meses: Record<string, number>;
}

export interface Mes {
  clave: string;
  fecha: Date;
  segundos: number;
}

export interface Fila {
  clave: string;
  nombre: string;
  color: string;
  segundos: number;
}

export interface Semana {
  segundos: number;
  partidas: number;
  fps_media: number | null;
  gpu_temp_max: number | null;
  cpu_temp_max: number | null;
  juegos: [string, string, number][];
}

export interface EstadoInforme {
  partida: boolean;
  semanal: boolean;
  semana: Semana;
}

export const PALETA = ["#ff3b3b", "#ff9000", "#ffd23f", "#2ee6a0", "#1de9d0", "#3d9bff", "#b06bff", "#ff5fb8"];

export function colorPaleta(i: number): string {
  return PALETA[((i % PALETA.length) + PALETA.length) % PALETA.length];
}

function objeto(v: unknown): Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

function numeroPositivo(v: unknown): number {
  return typeof v === "number" && Number.isFinite(v) && v > 0 ? v : 0;
}

export function leerHorasJugadas(v: unknown): Record<string, RegistroHoras> {
  const r: Record<string, RegistroHoras> = {};
  for (const [id, h] of Object.entries(objeto(v))) {
    const o = objeto(h);
    const meses: Record<string, number> = {};
    for (const [clave, s] of Object.entries(objeto(o.meses))) {
      const segundos = numeroPositivo(s);
      if (/^\d{4}-\d{2}$/.test(clave) && segundos > 0) meses[clave] = segundos;
    }
    const ultima = numeroPositivo(o.ultima_vez);
    r[id] = {
      segundos: numeroPositivo(o.segundos),
      ultima_vez: ultima > 0 ? ultima : null,
      sesiones: numeroPositivo(o.sesiones),
      meses,
    };
  }
  return r;
}

/** The genre answer and event: Steam application id → genre names. */
export function leerGeneros(v: unknown): Record<string, string[]> {
  const r: Record<string, string[]> = {};
  for (const [appid, lista] of Object.entries(objeto(v))) {
    if (Array.isArray(lista)) r[appid] = lista.filter((g): g is string => typeof g === "string" && g.trim() !== "");
  }
  return r;
}

function temperatura(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

/** The report state, or null when the answer is not one (the panel then stays as it was). */
export function leerEstadoInforme(v: unknown): EstadoInforme | null {
  const o = objeto(v);
  const s = objeto(o.semana);
  if (typeof o.partida !== "boolean" || typeof o.semanal !== "boolean" || !Array.isArray(s.juegos)) return null;
  const juegos: [string, string, number][] = [];
  for (const j of s.juegos) {
    if (Array.isArray(j) && typeof j[0] === "string") juegos.push([j[0], typeof j[1] === "string" ? j[1] : "", numeroPositivo(j[2])]);
  }
  return {
    partida: o.partida,
    semanal: o.semanal,
    semana: {
      segundos: numeroPositivo(s.segundos),
      partidas: numeroPositivo(s.partidas),
      fps_media: temperatura(s.fps_media),
      gpu_temp_max: temperatura(s.gpu_temp_max),
      cpu_temp_max: temperatura(s.cpu_temp_max),
      juegos,
    },
  };
}

/** A game's Steam application id: its own on Steam, else the one in a Steam cover address. */
export function appidSteam(j: Pick<JuegoEstadisticas, "tienda" | "id_tienda" | "portada">): string | null {
  if (j.tienda === "steam" && j.id_tienda) return j.id_tienda;
  const m = /\/apps\/(\d+)\//.exec(j.portada ?? "");
  return m ? m[1] : null;
}

/** Year and month of a moment in the local time zone, as "2026-03". */
export function claveMes(fecha: Date): string {
  return `${String(fecha.getFullYear()).padStart(4, "0")}-${String(fecha.getMonth() + 1).padStart(2, "0")}`;
}

/** Games with time played, most played first; equal times keep the order by name. */
export function juegosJugados<J extends JuegoEstadisticas>(juegos: readonly J[]): J[] {
  return juegos
    .filter((j) => Number.isFinite(j.segundos) && j.segundos > 0)
    .sort((a, b) => b.segundos - a.segundos || a.nombre.localeCompare(b.nombre));
}

export function sesionesTotales(horas: Readonly<Record<string, RegistroHoras>>): number {
  return Object.values(horas).reduce((s, h) => s + h.sesiones, 0);
}

export interface PorMes {
  totales: Map<string, number>;
  juegosMes: Map<string, [string, number][]>;
}

/**
 * Seconds per month. Time counted before months were kept has no months: it all goes to the
 * month the game was last played, the only date known for it.
 */
export function porMes(horas: Readonly<Record<string, RegistroHoras>>): PorMes {
  const totales = new Map<string, number>();
  const juegosMes = new Map<string, [string, number][]>();
  const sumar = (clave: string, id: string, segundos: number) => {
    totales.set(clave, (totales.get(clave) ?? 0) + segundos);
    const lista = juegosMes.get(clave) ?? [];
    lista.push([id, segundos]);
    juegosMes.set(clave, lista);
  };
  for (const [id, h] of Object.entries(horas)) {
    const meses = Object.entries(h.meses);
    if (meses.length > 0) for (const [clave, s] of meses) sumar(clave, id, s);
    else if (h.ultima_vez !== null) sumar(claveMes(new Date(h.ultima_vez * 1000)), id, h.segundos);
  }
  return { totales, juegosMes };
}

/** The last twelve months up to the current one, oldest first. */
export function ultimosMeses(ahora: Date, totales: ReadonlyMap<string, number>): Mes[] {
  return Array.from({ length: 12 }, (_, i) => {
    const fecha = new Date(ahora.getFullYear(), ahora.getMonth() - 11 + i, 1);
    const clave = claveMes(fecha);
    return { clave, fecha, segundos: totales.get(clave) ?? 0 };
  });
}

/** A month bar's height in percent of the panel. */
export function alturaBarra(segundos: number, mayor: number): number {
  if (segundos <= 0) return 2;
  return Math.min(100, Math.max(4, (segundos / Math.max(1, mayor)) * 100));
}

/** A row's bar width in percent of the largest row. */
export function anchoBarra(segundos: number, mayor: number): number {
  return Math.min(100, Math.max(2, (segundos / Math.max(1, mayor)) * 100));
}

/** A part of a whole in whole percent. */
export function porcentaje(parte: number, total: number): number {
  return total > 0 ? Math.round((parte / total) * 100) : 0;
}

function ordenarFilas(filas: Fila[]): Fila[] {
  return filas.sort((a, b) => b.segundos - a.segundos || a.nombre.localeCompare(b.nombre));
}

export function porTienda(jugados: readonly JuegoEstadisticas[]): Fila[] {
  const suma = new Map<string, number>();
  for (const j of jugados) suma.set(j.tienda, (suma.get(j.tienda) ?? 0) + j.segundos);
  return ordenarFilas(
    [...suma].map(([clave, segundos]) => {
      const info = tiendaInfo(clave);
      return { clave, nombre: info.nombre, color: info.color, segundos };
    }),
  );
}

export const MAX_GENEROS = 8;

/** Seconds per genre (a game counts whole in each of its genres), the first eight by rank. */
export function porGenero(
  jugados: readonly JuegoEstadisticas[],
  generos: Readonly<Record<string, readonly string[]>>,
): { filas: Fila[]; conGenero: number } {
  const suma = new Map<string, number>();
  let conGenero = 0;
  for (const j of jugados) {
    const appid = appidSteam(j);
    const suyos = appid !== null && Object.hasOwn(generos, appid) ? new Set(generos[appid]) : new Set<string>();
    if (suyos.size === 0) continue;
    conGenero++;
    for (const g of suyos) suma.set(g, (suma.get(g) ?? 0) + j.segundos);
  }
  const filas = ordenarFilas([...suma].map(([nombre, segundos]) => ({ clave: nombre, nombre, color: "", segundos })))
    .slice(0, MAX_GENEROS)
    .map((f, i) => ({ ...f, color: colorPaleta(i) }));
  return { filas, conGenero };
}

/** The distinct Steam application ids of the played games, in their order. */
export function appidsJugados(jugados: readonly JuegoEstadisticas[]): string[] {
  return [...new Set(jugados.map(appidSteam).filter((a): a is string => a !== null))];
}

/** A month's games still in the library, most played first. */
export function juegosDelMes<J extends JuegoEstadisticas>(
  lista: readonly [string, number][] | undefined,
  juegos: readonly J[],
): { juego: J; segundos: number }[] {
  const porId = new Map(juegos.map((j) => [j.id, j]));
  return (lista ?? [])
    .filter(([id]) => porId.has(id))
    .map(([id, segundos]) => ({ juego: porId.get(id)!, segundos }))
    .sort((a, b) => b.segundos - a.segundos || a.juego.nombre.localeCompare(b.juego.nombre));
}

function mayusculaInicial(texto: string): string {
  const [primera, ...resto] = Array.from(texto);
  return primera === undefined ? texto : primera.toLocaleUpperCase(localeFormato()) + resto.join("");
}

/** "Marzo de 2026" in the interface's locale. */
export function nombreMesLargo(fecha: Date): string {
  return mayusculaInicial(new Intl.DateTimeFormat(localeFormato(), { month: "long", year: "numeric" }).format(fecha));
}

export function nombreMesCorto(fecha: Date): string {
  return new Intl.DateTimeFormat(localeFormato(), { month: "short" }).format(fecha);
}

export function numeroLocal(n: number): string {
  return n.toLocaleString(localeFormato(), { maximumFractionDigits: 0 });
}
