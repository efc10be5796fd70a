// The deals page's rules, apart from its drawing: which items the grid shows, the chips and the
// genres the filters offer, the days left, and the watch that notices a claimed game by itself.
import type { FilaLootvyr } from "../../../formas.gen";

export type Fila = FilaLootvyr;

export const TIENDAS_MENU = ["epic", "steam", "gog", "itch", "ubisoft", "ea", "amazon"] as const;
export const PERIODO_REVISION = 8000;
export const VIGILANCIA = 300000;
export const VIGILANCIA_FOCO = 120000;
export const COLOR_OBTENIDO = "#2ee6a0";
export const COLOR_AVISO = "#ff4d5e";
export const COLOR_TODAS = "#ff9000";

export type Nivel = "recomendado" | "funciona" | "no";
export interface Filtros {
  tienda: string | null;
  genero: string | null;
  dias: 1 | 3 | 7 | null;
  nivel: Nivel | null;
  obtenido: "si" | "no" | null;
}
export const SIN_FILTROS: Filtros = { tienda: null, genero: null, dias: null, nivel: null, obtenido: null };

/** Whole days left, rounded up, never below 0; null without an end. */
export function diasQuedan(fin: number | null, ahoraMs: number): number | null {
  if (fin === null) return null;
  return Math.max(0, Math.ceil((fin * 1000 - ahoraMs) / 86400000));
}

/** The last millisecond (local time) of the day `n` days after the one of `ahoraMs`. */
export function finDelDia(ahoraMs: number, n: number): number {
  const d = new Date(ahoraMs);
  d.setHours(23, 59, 59, 999);
  d.setDate(d.getDate() + n);
  return d.getTime();
}

export function listadas(filas: readonly Fila[], verOcultos: boolean): Fila[] {
  return verOcultos ? [...filas] : filas.filter((f) => !f.oculto);
}

export function coincide(f: Fila, filtros: Filtros, ahoraMs: number): boolean {
  if (filtros.tienda !== null && f.tienda !== filtros.tienda) return false;
  if (filtros.genero !== null && !f.generos.includes(filtros.genero)) return false;
  if (filtros.dias !== null && (f.fin === null || f.fin * 1000 > finDelDia(ahoraMs, filtros.dias))) return false;
  if (filtros.nivel !== null) {
    const vale = filtros.nivel === "funciona" ? f.nivel === "recomendado" || f.nivel === "minimo" : f.nivel === filtros.nivel;
    if (!vale) return false;
  }
  if (filtros.obtenido !== null && f.obtenido !== (filtros.obtenido === "si")) return false;
  return true;
}

/** A store or genre no longer among the listed items is no longer a filter. */
export function filtrosVigentes(filtros: Filtros, lista: readonly Fila[]): Filtros {
  let r = filtros;
  if (r.tienda !== null && !lista.some((f) => f.tienda === r.tienda)) r = { ...r, tienda: null };
  if (r.genero !== null && !lista.some((f) => f.generos.includes(r.genero as string))) r = { ...r, genero: null };
  return r;
}

export interface ChipTienda {
  tienda: string;
  nombre: string;
  cuenta: number;
}
/** One chip per store, in the order of first appearance, named as its first item names it. */
export function chipsTiendas(lista: readonly Fila[]): ChipTienda[] {
  const r: ChipTienda[] = [];
  for (const f of lista) {
    const c = r.find((x) => x.tienda === f.tienda);
    if (c) c.cuenta++;
    else r.push({ tienda: f.tienda, nombre: f.tienda_nombre, cuenta: 1 });
  }
  return r;
}

export function generos(lista: readonly Fila[], idioma: string): string[] {
  const todos = new Set<string>();
  for (const f of lista) for (const g of f.generos) todos.add(g);
  const orden = new Intl.Collator(idioma);
  return [...todos].sort((a, b) => orden.compare(a, b));
}

/** The stores menu's list after toggling one store (sorted, each once). */
export function alternarTienda(ocultas: readonly string[], tienda: string): string[] {
  const r = ocultas.includes(tienda) ? ocultas.filter((t) => t !== tienda) : [...ocultas, tienda];
  return [...new Set(r)].sort();
}

/** The watch: folder names the user went to claim, and until when the page checks. */
export interface Vigilancia {
  carpetas: string[];
  hasta: number | null;
}
export function empezarVigilancia(v: Vigilancia, carpeta: string, ahoraMs: number): Vigilancia {
  return { carpetas: v.carpetas.includes(carpeta) ? v.carpetas : [...v.carpetas, carpeta], hasta: ahoraMs + VIGILANCIA };
}
export function alEnfocar(v: Vigilancia, ahoraMs: number): Vigilancia {
  return { ...v, hasta: Math.max(v.hasta ?? 0, ahoraMs + VIGILANCIA_FOCO) };
}
export function vigente(v: Vigilancia, ahoraMs: number): boolean {
  return v.hasta !== null && v.hasta > ahoraMs;
}
/** What a check's answer does: the items now obtained, and the watch without them. */
export function aplicarRevision(filas: readonly Fila[], v: Vigilancia, halladas: readonly string[]) {
  const nuevas = filas.filter((f) => halladas.includes(f.carpeta) && !f.obtenido);
  return {
    filas: filas.map((f) => (halladas.includes(f.carpeta) ? { ...f, obtenido: true } : f)),
    nuevas,
    vigilancia: { ...v, carpetas: v.carpetas.filter((c) => !halladas.includes(c)) },
  };
}

/** Where "Obtener gratis" opens: straight away, or the menu that asks. */
export function modoApertura(f: Fila, abrirEn: string): "web" | "app" | "preguntar" {
  if (!f.en_app) return "web";
  if (abrirEn === "app" || abrirEn === "web") return abrirEn;
  return "preguntar";
}
