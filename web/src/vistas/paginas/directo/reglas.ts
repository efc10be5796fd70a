// The streaming page's own rules: what the stream needs of the upload, the fields' readings,
// the polling pace, and every change the scene editor makes to a scene set.
import { leerDecimal, numeroLocal } from "../grabador";
import type { Destino, Elemento, EscenaPropia, Escenas, TipoElemento } from "./tipos";

export const COLOR_PLATAFORMA: Record<string, string> = {
  twitch: "#9146ff",
  youtube: "#ff0033",
  kick: "#53fc18",
  tiktok: "#25f4ee",
};
export const ROJO_DIRECTO = "#ff3b3b";
export const COLOR_SALUD: Record<string, string> = { bien: "#3ddc84", justa: "#ffb020", mal: "#ff3b3b" };
export const ETIQUETA_FORMATO: Record<string, string> = { av1: "AV1", hevc: "HEVC", h264: "H.264" };

export const MAX_ESCENAS = 16;
export const MAX_ELEMENTOS = 24;
export const TAM_MINIMO = 0.05;

export const colorPlataforma = (id: string): string => COLOR_PLATAFORMA[id] ?? "#8b5cf6";

// ---- figures ----------------------------------------------------------------------------------

/** h:mm:ss, or mm:ss under an hour. */
export function tiempoDirecto(segundos: number): string {
  const s = Math.max(0, Math.floor(segundos));
  const h = Math.floor(s / 3600);
  const mm = String(Math.floor((s % 3600) / 60)).padStart(2, "0");
  const ss = String(s % 60).padStart(2, "0");
  return h > 0 ? `${h}:${mm}:${ss}` : `${mm}:${ss}`;
}

/** m:ss, the sign-in code's countdown. */
export function cuentaAtras(segundos: number): string {
  const s = Math.max(0, Math.floor(segundos));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

export const unDecimal = (n: number): string => numeroLocal(Math.round(n * 10) / 10, 1);

/** Lost pictures as a percentage of all, one decimal. */
export const porcentajePerdidas = (perdidas: number, enviadas: number): number => (perdidas * 100) / Math.max(1, perdidas + enviadas);

// ---- what the chosen platforms need -----------------------------------------------------------

function elegidos(destinos: readonly Destino[], elegidas: readonly string[]): Destino[] {
  return elegidas.map((id) => destinos.find((d) => d.id === id)).filter((d): d is Destino => !!d);
}

/** Mbit/s of upload the chosen platforms need, each with 0.16 of audio and overhead. */
export function subidaNecesaria(destinos: readonly Destino[], elegidas: readonly string[], igualar: boolean): number {
  const d = elegidos(destinos, elegidas);
  if (d.length === 0) return 0;
  const menor = Math.min(...d.map((x) => x.mbps));
  return d.reduce((s, x) => s + (igualar && d.length > 1 ? menor : x.mbps) + 0.16, 0);
}

/** How many times the graphics card encodes: one per distinct quality among the chosen. */
export function combinaciones(destinos: readonly Destino[], elegidas: readonly string[], igualar: boolean): number {
  const d = elegidos(destinos, elegidas);
  if (igualar && d.length > 1) return 1;
  return new Set(d.map((x) => `${x.mbps}|${x.formato}|${x.resolucion}|${x.fps}`)).size;
}

/** Megabytes the delay holds back in memory. */
export const memoriaRetraso = (retraso: number, subida: number): number => Math.max(1, Math.round((retraso * subida) / 8));

/** A whole number from a field, limited; anything unreadable is 0. */
export function enteroDeCampo(texto: string, maximo: number): number {
  const n = leerDecimal(texto);
  if (n === null) return 0;
  return Math.min(maximo, Math.max(0, Math.round(n)));
}

export const retrasoDeCampo = (texto: string): number => enteroDeCampo(texto, 600);
export const reintentosDeCampo = (texto: string): number => enteroDeCampo(texto, 50);
/** The pause card's countdown: empty is 0, at most 120 minutes. */
export const minutosDeCampo = (texto: string): number => enteroDeCampo(texto, 120);

/** A quality row's Mbps on leaving the field: above 0 limited to 1…top, else the default. */
export function mbpsDeCampoDirecto(texto: string, tope: number, deSerie: number): number {
  const n = leerDecimal(texto);
  if (n === null || n <= 0) return deSerie;
  return Math.min(tope, Math.max(1, n));
}

/** Switching a platform on appends it; off removes it. */
export function alternarPlataforma(elegidas: readonly string[], id: string, activa: boolean): string[] {
  const sin = elegidas.filter((e) => e !== id);
  return activa ? [...sin, id] : sin;
}

// ---- polling ----------------------------------------------------------------------------------

export const ESTADO_EN_DIRECTO_MS = 1000;
export const ESTADO_PARADO_MS = 3000;
export const PREVIA_MS = 66;
export const PREVIA_SIN_FOCO_MS = 1000;
export const CHAT_VENTANA_MS = 700;
export const CHAT_PAGINA_MS = 1500;

export const cadenciaEstado = (activo: boolean): number => (activo ? ESTADO_EN_DIRECTO_MS : ESTADO_PARADO_MS);

/** Whether a preview tick asks for a picture now. */
export function tocaPrevia(p: { oculta: boolean; pendiente: boolean; enfocada: boolean; ultima: number; ahora: number }): boolean {
  if (p.oculta || p.pendiente) return false;
  return p.enfocada || p.ahora - p.ultima >= PREVIA_SIN_FOCO_MS;
}

// ---- scenes -----------------------------------------------------------------------------------

/** The own scenes in display order: those `orden` names, then the rest in list order. */
export function ordenEscenas(e: Escenas): EscenaPropia[] {
  const porId = new Map(e.propias.map((p) => [p.id, p]));
  const r: EscenaPropia[] = [];
  for (const id of e.orden) {
    const p = porId.get(id);
    if (p && !r.includes(p)) r.push(p);
  }
  for (const p of e.propias) if (!r.includes(p)) r.push(p);
  return r;
}

export const puedeAnadirEscena = (e: Escenas): boolean => e.propias.length < MAX_ESCENAS;
export const puedeAnadirElemento = (s: EscenaPropia): boolean => s.elementos.length < MAX_ELEMENTOS;

/** Removes a scene and everything that names it. */
export function borrarEscena(e: Escenas, id: string): Escenas {
  const teclas = { ...e.teclas };
  delete teclas[id];
  return {
    ...e,
    propias: e.propias.filter((p) => p.id !== id),
    orden: ordenEscenas(e)
      .map((p) => p.id)
      .filter((x) => x !== id),
    teclas,
    por_plataforma: Object.fromEntries(Object.entries(e.por_plataforma).filter(([, v]) => v !== id)),
    pausa: e.pausa === id ? "" : e.pausa,
  };
}

/** Swaps a scene with its neighbour in display order (-1 up, 1 down). */
export function moverEscena(e: Escenas, id: string, paso: -1 | 1): Escenas {
  const ids = ordenEscenas(e).map((p) => p.id);
  const i = ids.indexOf(id);
  const j = i + paso;
  if (i < 0 || j < 0 || j >= ids.length) return e;
  [ids[i], ids[j]] = [ids[j], ids[i]];
  return { ...e, orden: ids };
}

const BASE_ELEMENTO: Omit<Elemento, "tipo"> = {
  on: true,
  x: 0.1,
  y: 0.1,
  ancho: 0.4,
  alto: 0.15,
  recortar: false,
  recorte: [0, 0, 0, 0],
  camara: "",
  imagen: "",
  texto: "",
  color: "#ffffff",
  tam: 0.06,
  negrita: true,
  alinear: 1,
  redonda: false,
  marco: "",
  fondo: true,
};

type Caja = [number, number, number, number];
const CAJAS: Record<TipoElemento, [Caja, Caja]> = {
  pantalla: [
    [0, 0, 1, 1],
    [0, 0, 1, 0.5],
  ],
  repeticion: [
    [0.25, 0.25, 0.5, 0.5],
    [0.05, 0.52, 0.9, 0.28],
  ],
  camara: [
    [0.735, 0.725, 0.25, 0.25],
    [0.1, 0.52, 0.8, 0.25],
  ],
  imagen: [
    [0.02, 0.02, 0.2, 0.2],
    [0.02, 0.02, 0.2, 0.2],
  ],
  vuelvo: [
    [0, 0, 1, 1],
    [0, 0, 1, 1],
  ],
  alertas: [
    [0.31, 0.04, 0.38, 0.13],
    [0.08, 0.06, 0.84, 0.09],
  ],
  texto: [
    [0.1, 0.05, 0.8, 0.08],
    [0.1, 0.42, 0.8, 0.08],
  ],
  chat: [
    [0.015, 0.35, 0.27, 0.4],
    [0.05, 0.78, 0.9, 0.2],
  ],
};

export const TIPOS_ELEMENTO: TipoElemento[] = ["pantalla", "camara", "imagen", "texto", "chat", "alertas", "repeticion", "vuelvo"];

/** A new element of a kind; `hola` is the greeting of a new text in the interface language. */
export function nuevoElemento(tipo: TipoElemento, vertical: boolean, hola: string): Elemento {
  const [x, y, ancho, alto] = CAJAS[tipo][vertical ? 1 : 0];
  const e: Elemento = { ...BASE_ELEMENTO, recorte: [0, 0, 0, 0], tipo, x, y, ancho, alto };
  if (tipo === "pantalla" && vertical) e.recortar = true;
  if (tipo === "vuelvo") Object.assign(e, { mensaje: "", minutos: 0, marca: true });
  if (tipo === "alertas") e.tam = vertical ? 0.026 : 0.042;
  if (tipo === "texto") e.texto = hola;
  if (tipo === "chat") Object.assign(e, { tam: vertical ? 0.02 : 0.024, opacidad: 0.45, burbujas: false, logo: true, color_nombres: true, segundos: 0 });
  return e;
}

/** A new scene at the end, with the game or screen filling it. */
export function nuevaEscena(e: Escenas, vertical: boolean, ahoraMs: number, hola: string): EscenaPropia {
  const n = e.propias.length + 1;
  return {
    id: `p${Math.floor(ahoraMs).toString(36)}`,
    conjunto: "",
    base: "",
    nombre: vertical ? `Vertical ${n}` : `Escena ${n}`,
    vertical,
    fondo: "#0d0b1a",
    fondo_imagen: "",
    elementos: [nuevoElemento("pantalla", vertical, hola)],
  };
}

export function anadirEscena(e: Escenas, s: EscenaPropia): Escenas {
  return { ...e, propias: [...e.propias, s], orden: [...ordenEscenas(e).map((p) => p.id), s.id] };
}

// ---- platform scene sets ----------------------------------------------------------------------

/** The set a platform uses: "" for the common scenes. */
export const conjuntoDe = (e: Escenas, plataforma: string): string => e.conjuntos[plataforma] ?? "";

export const idCopia = (escena: string, conjunto: string): string => `${escena}__${conjunto}`;

/** What the canvas shows of a scene for the edited platform: its copy when it has one. */
export function escenaVista(e: Escenas, escena: EscenaPropia, plataforma: string): EscenaPropia {
  const c = conjuntoDe(e, plataforma);
  return (c && e.copias.find((x) => x.id === idCopia(escena.id, c))) || escena;
}

export type PartesVisuales = Partial<Pick<EscenaPropia, "fondo" | "fondo_imagen" | "elementos">>;

/**
 * Changes what a scene looks like (background, picture, elements): the scene itself for the
 * common scenes, else the platform set's copy, made from the scene on its first edit.
 */
export function cambiarVisual(e: Escenas, escenaId: string, plataforma: string, cambio: PartesVisuales): Escenas {
  const c = conjuntoDe(e, plataforma);
  if (!c) return { ...e, propias: e.propias.map((p) => (p.id === escenaId ? { ...p, ...cambio } : p)) };
  const id = idCopia(escenaId, c);
  const existe = e.copias.find((x) => x.id === id);
  if (existe) return { ...e, copias: e.copias.map((x) => (x.id === id ? { ...x, ...cambio } : x)) };
  const base = e.propias.find((p) => p.id === escenaId);
  if (!base) return e;
  return { ...e, copias: [...e.copias, { ...structuredClone(base), ...cambio, id, conjunto: c, base: escenaId }] };
}

/** Whether choosing `eleccion` for a platform would throw away copies made for its own set. */
export function pierdeCopias(e: Escenas, plataforma: string, eleccion: string): boolean {
  const propio = e.conjuntos[plataforma] === plataforma;
  return propio && eleccion !== plataforma && e.copias.some((c) => c.conjunto === plataforma);
}

/** Sets which scenes a platform uses: "" common, itself its own set, another platform's set. */
export function elegirConjunto(e: Escenas, plataforma: string, eleccion: string): Escenas {
  let conjuntos = { ...e.conjuntos };
  let copias = e.copias;
  if (conjuntos[plataforma] === plataforma) {
    conjuntos = Object.fromEntries(Object.entries(conjuntos).filter(([, v]) => v !== plataforma));
    copias = copias.filter((c) => c.conjunto !== plataforma);
  }
  if (eleccion) conjuntos[plataforma] = eleccion;
  else delete conjuntos[plataforma];
  return { ...e, conjuntos, copias };
}

// ---- boxes on the canvas ----------------------------------------------------------------------

export interface Rect {
  x: number;
  y: number;
  ancho: number;
  alto: number;
}
export type Esquina = "no" | "ne" | "so" | "se";

const entre = (v: number, a: number, b: number): number => Math.min(b, Math.max(a, v));

/** Keeps a box inside the canvas and no smaller than the minimum. */
export function dentroDelLienzo(r: Rect): Rect {
  const ancho = entre(r.ancho, TAM_MINIMO, 1);
  const alto = entre(r.alto, TAM_MINIMO, 1);
  return { x: entre(r.x, 0, 1 - ancho), y: entre(r.y, 0, 1 - alto), ancho, alto };
}

export const moverCaja = (r: Rect, dx: number, dy: number): Rect => dentroDelLienzo({ ...r, x: r.x + dx, y: r.y + dy });

/** Moves the two edges that meet at a corner; the other two stay. */
export function estirarCaja(r: Rect, esquina: Esquina, dx: number, dy: number): Rect {
  let izq = r.x;
  let der = r.x + r.ancho;
  let arr = r.y;
  let aba = r.y + r.alto;
  if (esquina[1] === "o") izq = entre(izq + dx, 0, der - TAM_MINIMO);
  else der = entre(der + dx, izq + TAM_MINIMO, 1);
  if (esquina[0] === "n") arr = entre(arr + dy, 0, aba - TAM_MINIMO);
  else aba = entre(aba + dy, arr + TAM_MINIMO, 1);
  return dentroDelLienzo({ x: izq, y: arr, ancho: der - izq, alto: aba - arr });
}

export type Rincon = "arriba-izquierda" | "arriba-derecha" | "abajo-izquierda" | "abajo-derecha" | "todo";

/** Quick placement; a full-width or full-height box shrinks to a quarter first. */
export function colocar(r: Rect, donde: Rincon): Rect {
  if (donde === "todo") return { x: 0, y: 0, ancho: 1, alto: 1 };
  const ancho = r.ancho >= 0.999 ? 0.25 : r.ancho;
  const alto = r.alto >= 0.999 ? 0.25 : r.alto;
  const redondo = (n: number) => Math.round(n * 1e6) / 1e6;
  return {
    ancho,
    alto,
    x: redondo(donde.endsWith("izquierda") ? 0.015 : 0.985 - ancho),
    y: redondo(donde.startsWith("arriba") ? 0.025 : 0.975 - alto),
  };
}

// ---- texts ------------------------------------------------------------------------------------

export const ETIQUETA_TIPO: Record<TipoElemento, string> = {
  pantalla: "Juego o pantalla",
  camara: "Cámara",
  imagen: "Imagen",
  texto: "Texto",
  chat: "Chat",
  alertas: "Alertas",
  repeticion: "Repetición",
  vuelvo: "Ahora vuelvo",
};

export interface Tramo {
  x: number;
  y: number;
  ancho: number;
  alto: number;
}

/**
 * Where a w×h picture lands in a box of anchoPx×altoPx, as the stream draws it: after its crop
 * (left, top, right, bottom fractions cut away) the picture is whole and centred. `forma` is the
 * part that shows, in fractions of the box; `foto` is the whole picture's place, in fractions of
 * `forma`. Nothing when the crop leaves nothing.
 */
export function encajeImagen(w: number, h: number, anchoPx: number, altoPx: number, recorte: readonly number[]): { forma: Tramo; foto: Tramo } | null {
  const [iz = 0, ar = 0, de = 0, ab = 0] = recorte;
  const a = (1 - iz - de) * w;
  const c = (1 - ar - ab) * h;
  if (!(a > 0) || !(c > 0) || !(anchoPx > 0) || !(altoPx > 0)) return null;
  const escala = Math.min(anchoPx / a, altoPx / c);
  const fw = a * escala;
  const fh = c * escala;
  return {
    forma: { x: (anchoPx - fw) / 2 / anchoPx, y: (altoPx - fh) / 2 / altoPx, ancho: fw / anchoPx, alto: fh / altoPx },
    foto: { x: (-iz * w * escala) / fw, y: (-ar * h * escala) / fh, ancho: (w * escala) / fw, alto: (h * escala) / fh },
  };
}

export const ICONO_TIPO: Record<TipoElemento, string> = {
  pantalla: "▭",
  camara: "◉",
  imagen: "▨",
  texto: "T",
  chat: "☰",
  alertas: "★",
  repeticion: "⟲",
  vuelvo: "☕",
};

export const MUESTRAS_COLOR = ["#8b5cf6", "#3b82f6", "#ec4899", "#facc15", "#22c55e", "#ef4444", "#06b6d4", "#ffffff", "#0d0b1a", "#000000"];

export const INSIGNIA: Record<string, [string, string, string]> = {
  twitch: ["#9146ff", "T", "#ffffff"],
  youtube: ["#ff0033", "▶", "#ffffff"],
  kick: ["#53fc18", "K", "#07080f"],
  tiktok: ["#25f4ee", "♪", "#07080f"],
};
export const insignia = (p: string): [string, string, string] => INSIGNIA[p] ?? ["#8b5cf6", "•", "#ffffff"];

/** A platform id with a capital first letter. */
export const conMayuscula = (id: string): string => id.charAt(0).toUpperCase() + id.slice(1);
