// How this PC fares against a game's published requirements, as the native side judges it: the
// levels of the library's filter and the detail of the game panel.
import type { Req } from "../formas.gen";

export type NivelRequisitos = "recomendado" | "minimo" | "no" | "sin_datos";
export type FiltroRequisitos = "todos" | "recomendado" | "funciona" | "no";

export const NIVELES: Record<NivelRequisitos, { etiqueta: string; explicacion: string; color: string }> = {
  recomendado: { etiqueta: "Va sobrado", explicacion: "Tu PC supera los requisitos recomendados", color: "#2ee6a0" },
  minimo: { etiqueta: "Funciona", explicacion: "Tu PC cumple los requisitos mínimos, pero no los recomendados", color: "#ffb020" },
  no: { etiqueta: "No llega", explicacion: "Tu PC no llega a los requisitos mínimos", color: "#ff4d5e" },
  sin_datos: { etiqueta: "Sin datos", explicacion: "No se conocen los requisitos de este juego", color: "#8a8f98" },
};

export const FILTROS_REQUISITOS: { valor: FiltroRequisitos; nombre: string }[] = [
  { valor: "todos", nombre: "Todos" },
  { valor: "recomendado", nombre: "Van sobrados" },
  { valor: "funciona", nombre: "Funcionan" },
  { valor: "no", nombre: "No llegan" },
];

export function esNivel(v: unknown): v is NivelRequisitos {
  return typeof v === "string" && Object.hasOwn(NIVELES, v);
}

/** `requisitos_niveles`' answer, keeping only known levels: an unknown one would match no filter. */
export function leerNiveles(v: unknown): Record<string, NivelRequisitos> {
  const r: Record<string, NivelRequisitos> = {};
  if (typeof v !== "object" || v === null || Array.isArray(v)) return r;
  for (const [id, nivel] of Object.entries(v)) if (esNivel(nivel)) r[id] = nivel;
  return r;
}

/** A game without a level passes only "Todos". */
export function pasaFiltroRequisitos(nivel: NivelRequisitos | undefined, filtro: FiltroRequisitos): boolean {
  switch (filtro) {
    case "todos":
      return true;
    case "recomendado":
      return nivel === "recomendado";
    case "funciona":
      return nivel === "recomendado" || nivel === "minimo";
    case "no":
      return nivel === "no";
  }
}

export interface DetalleRequisitos {
  nivel: NivelRequisitos;
  minimo: Req | null;
  recomendado: Req | null;
}

function numeroONulo(v: unknown): number | null {
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

function leerReq(v: unknown): Req | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const o = v as Record<string, unknown>;
  return {
    ram_gb: numeroONulo(o.ram_gb),
    gpu: numeroONulo(o.gpu),
    cpu: numeroONulo(o.cpu),
    vram_gb: numeroONulo(o.vram_gb),
    gpu_texto: typeof o.gpu_texto === "string" ? o.gpu_texto : "",
    cpu_texto: typeof o.cpu_texto === "string" ? o.cpu_texto : "",
  };
}

/** `requisitos_detalle`' answer; null when there is nothing to show. */
export function leerDetalle(v: unknown): DetalleRequisitos | null {
  if (typeof v !== "object" || v === null || Array.isArray(v)) return null;
  const o = v as Record<string, unknown>;
  if (!esNivel(o.nivel)) return null;
  return { nivel: o.nivel, minimo: leerReq(o.minimo), recomendado: leerReq(o.recomendado) };
}
