// The server names a user types, held to the same rule as the native side: trimmed, 1 to 40
// characters (not bytes), no control characters.
import type { Personaje } from "../../formas.gen";

// Unicode White_Space: what JavaScript's \s misses (U+0085) and holds beyond it (U+FEFF).
const BLANCO = "[\\s\\u0085]";
const BORDES = new RegExp(`^(?:(?!\\uFEFF)${BLANCO})+|(?:(?!\\uFEFF)${BLANCO})+$`, "gu");

export function validarServidor(nombre: string): string | null {
  const limpio = nombre.replace(BORDES, "");
  const letras = [...limpio];
  if (letras.length < 1 || letras.length > 40) return null;
  for (const c of letras) {
    const n = c.codePointAt(0)!;
    if (n < 0x20 || (n >= 0x7f && n <= 0x9f)) return null;
  }
  return limpio;
}

/** The key of a character in a question's answer. */
export const clavePersonaje = (p: Pick<Personaje, "nombre" | "clase">) => `${p.nombre}#${p.clase}`;

export interface ListasPublicas {
  multi: string[];
  mono: string[];
  otros: string[];
}

/** Every name the page knows for a game, without repeats, in the order given. */
export function nombresConocidos(...listas: string[][]): string[] {
  return [...new Set(listas.flat())];
}

/** A typed name that no list knows is proposed for the public list (the native side decides). */
export function esNuevo(nombre: string, conocidos: string[]): boolean {
  const clave = (s: string) => s.toLowerCase().split(/\s+/u).filter(Boolean).join(" ");
  return !conocidos.some((c) => clave(c) === clave(nombre));
}

/** Seconds per server of one game's characters, largest first; characters without one under "". */
export function porServidor(lista: Personaje[]): { servidor: string; segundos: number; personajes: Personaje[] }[] {
  const grupos = new Map<string, Personaje[]>();
  for (const p of lista) {
    const s = p.servidor ?? "";
    grupos.set(s, [...(grupos.get(s) ?? []), p]);
  }
  return [...grupos.entries()]
    .map(([servidor, personajes]) => ({ servidor, personajes, segundos: personajes.reduce((t, p) => t + p.segundos, 0) }))
    .sort((a, b) => b.segundos - a.segundos || (a.servidor < b.servidor ? -1 : a.servidor > b.servidor ? 1 : 0));
}

// The native side announces new characters only when a round closes a session; an answer given on
// this page changes them too, so open panels are told here.
const CAMBIO = "vornelle-personajes";

export function avisarCambioPersonajes(): void {
  window.dispatchEvent(new Event(CAMBIO));
}

export function alCambiarPersonajes(f: () => void): () => void {
  window.addEventListener(CAMBIO, f);
  return () => window.removeEventListener(CAMBIO, f);
}
