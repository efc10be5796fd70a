// The emulator page's rules: what each console row offers, which emulators can be downloaded, the
// controller states and the community ratings, kept apart from the page so they are tested alone.
import type { Juego } from "../../contexto";

export interface Instalado {
  id: string;
  nombre: string;
  exe: string;
  version: string | null;
  consolas: string[];
  a_mano: boolean;
}

export interface Consola {
  id: string;
  nombre: string;
  juegos: number;
  emulador: string | null;
  posibles: string[];
  nucleos: string[];
  nucleos_hay: string[];
  nucleo: string | null;
}

export interface Conocido {
  id: string;
  nombre: string;
  web: string | null;
  consolas: string[];
}

export interface EstadoEmuvyr {
  carpetas: string[];
  instalados: Instalado[];
  consolas: Consola[];
  conocidos: Conocido[];
  sin_emulador: number;
  /** The games counted in `sin_emulador`, listed without a Play. */
  juegos_sin_emulador?: { ruta: string; consola: string }[];
  /** Folders of `carpetas` that are not there now: moved or renamed. */
  perdidas?: string[];
  /** Games whose file is gone from every folder, kept under their id until found or taken off. */
  desaparecidos?: Desaparecido[];
}

export interface Desaparecido {
  id: string;
  nombre: string;
  /** Where its file was last seen. */
  ruta: string;
  consola: string;
}

export interface Mando {
  id: string;
  nombre: string;
  situacion: string;
  solo_xinput: boolean;
  /** How Dolphin reads the pad: "xinput", "sdl" or "evdev"; null for the others. */
  entrada: string | null;
  /** The pad it is set up on, as the system names it. */
  dispositivo: string | null;
}

export const ACENTO = "#ff3d9a";
export const AVISO_PRUEBAS = "#ffb020";

/** The library's emulated games. */
export function juegosEmulados(juegos: readonly Juego[]): Juego[] {
  return juegos.filter((j) => j.tienda === "emuvyr");
}

/** A game's console: the second field of its id. */
export function consolaDe(id: string): string {
  return id.split(":")[1] ?? "";
}

export function contarPorConsola(juegos: readonly Juego[]): Map<string, number> {
  const n = new Map<string, number>();
  for (const j of juegos) n.set(consolaDe(j.id), (n.get(consolaDe(j.id)) ?? 0) + 1);
  return n;
}

/** Known emulators that are not installed, have a download page and open some console. */
export function descargables(e: EstadoEmuvyr): Conocido[] {
  const instalados = new Set(e.instalados.map((i) => i.id));
  return e.conocidos.filter((c) => !instalados.has(c.id) && c.web !== null && c.consolas.length > 0);
}

/** What a console row shows after its name and count. */
export type Fila =
  | { tipo: "eleccion"; posibles: string[]; nucleos: string[] | null }
  | { tipo: "nucleo"; nucleo: string }
  | { tipo: "sin_emulador"; descarga: Conocido | null };

export function filaConsola(c: Consola, e: EstadoEmuvyr): Fila {
  if (c.posibles.length > 0) return { tipo: "eleccion", posibles: c.posibles, nucleos: c.nucleos_hay.length > 1 ? c.nucleos_hay : null };
  const hayRetroarch = e.instalados.some((i) => i.id === "retroarch");
  if (c.nucleos.length > 0 && hayRetroarch) return { tipo: "nucleo", nucleo: c.nucleos[0] };
  const propio = e.conocidos.find((k) => k.id !== "retroarch" && k.web !== null && k.consolas.includes(c.id));
  const retroarch = c.nucleos.length > 0 && !hayRetroarch ? e.conocidos.find((k) => k.id === "retroarch") ?? null : null;
  return { tipo: "sin_emulador", descarga: propio ?? retroarch };
}

/** Controller states: the text (Spanish source) and its colour; unknown states read as "no". */
export const SITUACIONES: Readonly<Record<string, { texto: string; color: string }>> = {
  solo: { texto: "Ya reconoce el mando solo", color: "#2ee6a0" },
  puede: { texto: "Se puede configurar", color: "#1de9d0" },
  hecho: { texto: "Mando configurado", color: "#2ee6a0" },
  abrir_antes: { texto: "Ábrelo una vez antes", color: "#ffd23f" },
  abierto: { texto: "Ciérralo para configurarlo", color: "#ffd23f" },
  sin_mando: { texto: "Conecta el mando antes", color: "#ffd23f" },
  no: { texto: "Se configura en el propio emulador", color: "#8a93b2" },
};

export function situacion(s: string): { texto: string; color: string } {
  return Object.hasOwn(SITUACIONES, s) ? SITUACIONES[s] : SITUACIONES.no;
}

/** The notes under Dolphin's row (Spanish source): which pads its mapping serves, and through what. */
export const NOTAS_MANDO = {
  xinput: "Solo GameCube, con mando de Xbox o compatible (en vez del teclado)",
  con_mando: "Solo GameCube, con «{mando}» a través de {entrada} (en vez del teclado)",
  sin_mando: "Solo GameCube, a través de {entrada} (en vez del teclado)",
} as const;

export function notaMando(m: Mando): { texto: string; valores?: Record<string, string> } | null {
  if (m.situacion === "no") return null;
  if (m.solo_xinput) return { texto: NOTAS_MANDO.xinput };
  if (m.entrada !== "sdl" && m.entrada !== "evdev") return null;
  const entrada = m.entrada === "sdl" ? "SDL" : "evdev";
  if (m.dispositivo) return { texto: NOTAS_MANDO.con_mando, valores: { mando: m.dispositivo, entrada } };
  return { texto: NOTAS_MANDO.sin_mando, valores: { entrada } };
}

export function puedeConfigurar(lista: readonly Mando[]): boolean {
  return lista.some((m) => m.situacion === "puede" || m.situacion === "hecho");
}

export function puedeDeshacer(lista: readonly Mando[]): boolean {
  return lista.some((m) => m.situacion === "hecho");
}

/** A community rating (average of 1..4) as its level, text (Spanish source) and colour. */
export const VALORACIONES: Readonly<Record<number, { texto: string; color: string }>> = {
  4: { texto: "Perfecto", color: "#2ee6a0" },
  3: { texto: "Bien", color: "#1de9d0" },
  2: { texto: "Con fallos", color: "#ffd23f" },
  1: { texto: "No arranca", color: "#ff4d5e" },
};

export function valoracion(media: number): { nivel: number; texto: string; color: string } {
  const nivel = Math.min(4, Math.max(1, Math.round(Number.isFinite(media) ? media : 1)));
  return { nivel, ...VALORACIONES[nivel] };
}

/** A game's entry of the community summary, when it is one. */
export interface Resumen {
  mejor: string | null;
  media: number;
  n: number;
}

export function resumenDe(juegos: Record<string, unknown> | undefined, id: string): Resumen | null {
  const r = juegos?.[id] as Partial<Resumen> | undefined;
  if (!r || typeof r !== "object" || typeof r.n !== "number" || typeof r.media !== "number") return null;
  return { mejor: typeof r.mejor === "string" ? r.mejor : null, media: r.media, n: r.n };
}

/** The page's own state, dropped when the user leaves the page. */
export interface EstadoPagina {
  estado: EstadoEmuvyr | null;
  buscando: boolean;
  /** Console filter of the games; null: all. */
  filtro: string | null;
  comunidad: Record<string, unknown> | null;
  /** The game whose community dialog is open. */
  dialogo: string | null;
  /** The testing notice, shown until it is first closed. */
  aviso: boolean;
  comentarios: "problema" | "sugerencia" | null;
  /** The missing game whose removal waits for the player's yes. */
  quitar: Desaparecido | null;
}

export const INICIAL: EstadoPagina = {
  estado: null,
  buscando: false,
  filtro: null,
  comunidad: null,
  dialogo: null,
  aviso: true,
  comentarios: null,
  quitar: null,
};

export function reducir(s: EstadoPagina, cambio: Partial<EstadoPagina>): EstadoPagina {
  return { ...s, ...cambio };
}

/** A change command's answer: anything but false means something changed. */
export function cambio(respuesta: unknown): boolean {
  return respuesta !== false;
}
