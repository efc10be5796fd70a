// The luck box's day and memory: how many rolls are left today and what was drawn before. Both
// live in two data files of the native side and in the page's local storage; the two are merged
// when the box opens, so a roll counted in either place stays counted.
import { useEffect, useState } from "react";
import { invocar } from "../puente";
import type { Juego } from "./contexto";

export const TIRADAS_AL_DIA = 3;
export const CLAVE_DIA = "kestrun_caja";
export const CLAVE_MEMORIA = "kestrun_caja_memoria";
/** Games drawn recently are not drawn again while others remain. */
const RECUERDA = 5;

export interface DiaCaja {
  dia: string;
  usadas: number;
  retos: string[];
  /** The last game drawn the day before, for nothing but the memory of it. */
  ayer: string | null;
}

export interface MemoriaCaja {
  filtros: string[];
  quitados: string[];
  historial: { id: string; dia: string }[];
}

export type Grupo = "todos" | "sin_empezar" | "poco" | "medias" | "casi";
export const GRUPOS: Grupo[] = ["todos", "sin_empezar", "poco", "medias", "casi"];

/** The local day of a moment, as "2026-12-16". */
export function diaDe(ms: number): string {
  const d = new Date(ms);
  const dos = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}`;
}

function textos(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
}

/** A stored day, whatever shape it reached us in; a day that is not `hoy` starts afresh. */
export function leerDia(v: unknown, hoy: string): DiaCaja {
  const o = typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  const usadas = typeof o.usadas === "number" && Number.isFinite(o.usadas) ? Math.max(0, Math.floor(o.usadas)) : 0;
  if (o.dia !== hoy) {
    const ultimo = textos(o.retos).at(-1) ?? null;
    return { dia: hoy, usadas: 0, retos: [], ayer: typeof o.dia === "string" ? ultimo : null };
  }
  return { dia: hoy, usadas: Math.min(usadas, TIRADAS_AL_DIA), retos: textos(o.retos), ayer: typeof o.ayer === "string" ? o.ayer : null };
}

export function leerMemoria(v: unknown): MemoriaCaja {
  const o = typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  const historial = Array.isArray(o.historial)
    ? o.historial.filter(
        (h): h is { id: string; dia: string } =>
          typeof h === "object" && h !== null && typeof (h as { id?: unknown }).id === "string" && typeof (h as { dia?: unknown }).dia === "string",
      )
    : [];
  return { filtros: textos(o.filtros), quitados: textos(o.quitados), historial };
}

/** Of two records of the same day, the one with more rolls used wins: a roll is never given back. */
export function unirDias(a: DiaCaja, b: DiaCaja): DiaCaja {
  return b.usadas > a.usadas ? b : a;
}

export function unirMemorias(a: MemoriaCaja, b: MemoriaCaja): MemoriaCaja {
  return b.historial.length > a.historial.length ? b : a;
}

export function quedan(d: DiaCaja): number {
  return Math.max(0, TIRADAS_AL_DIA - d.usadas);
}

/** The achievement group of a share of unlocked achievements. */
export function grupoDeLogros(p: number): Exclude<Grupo, "todos"> {
  if (p <= 0) return "sin_empezar";
  if (p <= 0.33) return "poco";
  if (p <= 0.66) return "medias";
  return "casi";
}

/** The games a roll may give: installed, not removed, in the group; the recent ones only when nothing else is left. */
export function candidatos(juegos: Juego[], memoria: MemoriaCaja, grupo: Grupo, logros: Record<string, number> | null): Juego[] {
  const base = juegos.filter(
    (j) =>
      j.instalado &&
      !memoria.quitados.includes(j.id) &&
      (grupo === "todos" || (logros !== null && j.id in logros && grupoDeLogros(logros[j.id]) === grupo)),
  );
  const recientes = new Set(memoria.historial.slice(-RECUERDA).map((h) => h.id));
  const nuevos = base.filter((j) => !recientes.has(j.id));
  return nuevos.length > 0 ? nuevos : base;
}

/** One roll: the day with one more roll used and the memory that remembers the game. */
export function tirar(dia: DiaCaja, memoria: MemoriaCaja, juego: Juego): { dia: DiaCaja; memoria: MemoriaCaja } {
  return {
    dia: { ...dia, usadas: dia.usadas + 1, retos: [...dia.retos, juego.id] },
    memoria: { ...memoria, historial: [...memoria.historial, { id: juego.id, dia: dia.dia }].slice(-50) },
  };
}

function leerLocal(clave: string): unknown {
  try {
    const t = typeof localStorage === "undefined" ? null : localStorage.getItem(clave);
    return t === null ? null : (JSON.parse(t) as unknown);
  } catch {
    return null;
  }
}

function guardarLocal(clave: string, valor: unknown): void {
  try {
    localStorage.setItem(clave, JSON.stringify(valor));
  } catch {
    // A full or refused local storage leaves the native side's copy, which is the one that counts.
  }
}

/** Today's record and the memory, the native side's and the local copy merged. */
export async function leerCaja(ahora: number = Date.now()): Promise<{ dia: DiaCaja; memoria: MemoriaCaja }> {
  const hoy = diaDe(ahora);
  const [dia, memoria] = await Promise.all([
    invocar("caja_dia").catch(() => null),
    invocar("caja_memoria").catch(() => null),
  ]);
  return {
    dia: unirDias(leerDia(dia, hoy), leerDia(leerLocal(CLAVE_DIA), hoy)),
    memoria: unirMemorias(leerMemoria(memoria), leerMemoria(leerLocal(CLAVE_MEMORIA))),
  };
}

export async function guardarCaja(dia: DiaCaja, memoria: MemoriaCaja): Promise<void> {
  guardarLocal(CLAVE_DIA, dia);
  guardarLocal(CLAVE_MEMORIA, memoria);
  await Promise.all([invocar("caja_dia_guardar", { dia }), invocar("caja_memoria_guardar", { memoria })]);
}

/** Today's throws left, for the sidebar's badge; null until read. */
export function usarTiradas() {
  const [tiradas, setTiradas] = useState<number | null>(null);
  useEffect(() => {
    let vivo = true;
    void leerCaja().then((c) => vivo && setTiradas(quedan(c.dia)));
    return () => {
      vivo = false;
    };
  }, []);
  return [tiradas, setTiradas] as const;
}
