// The main view's notices: a short queue where the same text never shows twice.

export interface Aviso {
  texto: string;
  color: string;
  accion?: { texto: string; al: () => void };
}

export const ROJO = "#ff4d5e";
export const AMARILLO = "#ffd23f";
export const VERDE = "#2ee6a0";
export const CIAN = "#1de9d0";
export const AZUL = "#3d9bff";
export const NARANJA = "#ff9000";
export const ROSA = "#ff5fb8";
export const MORADO = "#b06bff";

const MAXIMO = 4;

/** The queue after showing a notice (none removes the first one). */
export function ponerAviso(cola: readonly Aviso[], aviso: Aviso | null): Aviso[] {
  if (aviso === null) return cola.slice(1);
  const i = cola.findIndex((a) => a.texto === aviso.texto);
  if (i >= 0) return cola.map((a, j) => (j === i ? aviso : a));
  return [...cola, aviso].slice(-MAXIMO);
}

/** How long a notice stays: longer when it offers something to press. */
export function duracionAviso(aviso: Aviso): number {
  return aviso.accion ? 9000 : 3500;
}
