// The clip library's rules that need no drawing: kinds, filters, the cloud mark, the cut range on
// key frames and the player's marker jumps.

export interface Clip {
  ruta: string;
  nombre: string;
  juego: string;
  fecha: number;
  bytes: number;
  editado: boolean;
  grabacion: boolean;
  enlace?: string | null;
  nombre_nube: string;
  subido: boolean;
}

export interface ClipAbierto {
  ruta: string;
  duracion: number;
  claves: number[];
  pistas: { nombre: string }[];
  ancho: number;
  alto: number;
  codec: string;
  marcas: number[];
  enlace?: string | null;
}

export type Tipo = "repeticiones" | "grabaciones" | "clips";
export const TIPOS: Tipo[] = ["repeticiones", "grabaciones", "clips"];

export function tipoDe(c: Clip): Tipo {
  if (c.editado) return "clips";
  if (c.grabacion) return "grabaciones";
  return "repeticiones";
}

/** More clips than this bring the search field. */
export const UMBRAL_BUSCAR = 6;
export const MAX_NOMBRE = 120;

export function conBuscador(lista: readonly Clip[]): boolean {
  return lista.length > UMBRAL_BUSCAR;
}

/** Each game with its count, in the user's alphabetical order. */
export function juegosDe(lista: readonly Clip[], locale?: string): { juego: string; n: number }[] {
  const cuenta = new Map<string, number>();
  for (const c of lista) cuenta.set(c.juego, (cuenta.get(c.juego) ?? 0) + 1);
  return [...cuenta].map(([juego, n]) => ({ juego, n })).sort((a, b) => a.juego.localeCompare(b.juego, locale));
}

export interface Filtros {
  juego: string | null;
  tipo: Tipo | null;
  buscar: string;
}

/** The filters that still apply: a game without clips falls back to all, and so does a kind. */
export function filtrosVigentes(lista: readonly Clip[], f: Filtros): Filtros {
  const juego = f.juego !== null && lista.some((c) => c.juego === f.juego) ? f.juego : null;
  const delJuego = juego === null ? lista : lista.filter((c) => c.juego === juego);
  const tipo = f.tipo !== null && delJuego.some((c) => tipoDe(c) === f.tipo) ? f.tipo : null;
  return { juego, tipo, buscar: conBuscador(lista) ? f.buscar : "" };
}

/** The kinds present among the chosen game's clips, in button order. */
export function tiposPresentes(lista: readonly Clip[], juego: string | null): Tipo[] {
  const presentes = new Set(lista.filter((c) => juego === null || c.juego === juego).map(tipoDe));
  return TIPOS.filter((t) => presentes.has(t));
}

export function coincide(c: Clip, buscar: string): boolean {
  const q = buscar.trim().toLowerCase();
  return q === "" || `${c.nombre} ${c.juego}`.toLowerCase().includes(q);
}

export function filtrar(lista: readonly Clip[], f: Filtros): Clip[] {
  const v = filtrosVigentes(lista, f);
  return lista.filter(
    (c) => (v.juego === null || c.juego === v.juego) && (v.tipo === null || tipoDe(c) === v.tipo) && coincide(c, v.buscar),
  );
}

/**
 * Whether a clip shows the cloud mark. `enNube` is the cloud's file names: empty with no cloud
 * connected, undefined when the card or its listing could not be read, and then the clip's own
 * upload record decides.
 */
export function marcaNube(c: Clip, enNube: ReadonlySet<string> | undefined): boolean {
  return enNube === undefined ? c.subido : enNube.has(c.nombre_nube);
}

// ---- cut range ----------------------------------------------------------------------------------

const TOLERANCIA = 0.001;
export const HUECO_MINIMO = 0.5;

/** The last key frame at or before `t`, else the first one, else 0. */
export function claveAnterior(t: number, claves: readonly number[]): number {
  if (claves.length === 0) return 0;
  const orden = [...claves].sort((a, b) => a - b);
  let elegida: number | null = null;
  for (const k of orden) if (k <= t + TOLERANCIA) elegida = k;
  return elegida ?? orden[0];
}

/** The cut start for a chosen time: on a key frame, at least half a second before the end. */
export function ajustarDesde(t: number, hasta: number, claves: readonly number[]): number {
  const limite = Math.max(0, hasta - HUECO_MINIMO);
  return claveAnterior(Math.min(Math.max(0, t), limite), claves);
}

/** A frame of the recorder's usual rate: what one arrow press moves the cut end. */
export const PASO_FOTOGRAMA = 1 / 60;

/**
 * The cut start one arrow press away: the start sits on key frames, so it goes to the next (or
 * previous) one, never past half a second before the end.
 */
export function pasoDesde(desde: number, hasta: number, claves: readonly number[], adelante: boolean): number {
  const orden = [...claves].sort((a, b) => a - b);
  const otra = adelante ? orden.find((k) => k > desde + TOLERANCIA) : [...orden].reverse().find((k) => k < desde - TOLERANCIA);
  if (otra === undefined || otra > hasta - HUECO_MINIMO) return desde;
  return otra;
}

/** The cut end for a chosen time: at least half a second after the start, at most the length. */
export function ajustarHasta(t: number, desde: number, duracion: number): number {
  return Math.min(duracion, Math.max(t, desde + HUECO_MINIMO));
}

/** The first marker more than 0.05 s after the position. */
export function marcaSiguiente(pos: number, marcas: readonly number[]): number | null {
  return [...marcas].sort((a, b) => a - b).find((m) => m > pos + 0.05) ?? null;
}

/** The last marker more than 0.5 s before the position. */
export function marcaAnterior(pos: number, marcas: readonly number[]): number | null {
  return [...marcas].sort((a, b) => a - b).filter((m) => m < pos - 0.5).at(-1) ?? null;
}

/** A player position as M:SS.s. */
export function textoPosicion(s: number): string {
  const decimas = Math.max(0, Math.round(s * 10));
  const m = Math.floor(decimas / 600);
  const resto = decimas - m * 600;
  return `${m}:${String(Math.floor(resto / 10)).padStart(2, "0")}.${resto % 10}`;
}

/** The format note before an upload; null when the clip plays in a browser as it is. */
export function formatoParaSubir(codec: string, ruta: string): string | null {
  const ext = /\.([^./\\]+)$/.exec(ruta)?.[1] ?? "";
  if (codec === "H.264" && ext.toLowerCase() === "mp4") return null;
  return `${codec} · ${ext.toUpperCase()}`;
}

/** The file name of a path, either separator. */
export function nombreArchivo(ruta: string): string {
  return ruta.split(/[\\/]/).at(-1) ?? ruta;
}

/** The address of a clip's video, or of its audio track `pista` (from 1), under the clip server's base. */
export function direccionClip(base: string, ruta: string, pista?: number): string {
  const video = `${base}/?r=${encodeURIComponent(ruta)}`;
  return pista === undefined ? video : `${video}&p=${pista}`;
}
