// What the Remotevyr page works out from the native state, apart from drawing it.
import type { EstadoMovil } from "../../../formas.gen";

export const COLOR_REMOTE = "#7c6bff";
export const VERDE = "#2ee6a0";
export const ROJO = "#ff5470";
export const AMBAR = "#ffb547";
export const GRIS = "#8a93b2";

/** How often the page asks for the state while it is shown. */
export const CADA_MS = 2000;
/** How long the first click on "Quitar" waits for the second. */
export const CONFIRMAR_MS = 4000;

/** Seconds left of the QR as minutes and two-digit seconds: 65 → "1:05". */
export function tiempo(segundos: number): string {
  const s = Math.max(0, Math.floor(segundos));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/** What the gamepad card shows, from the state and the system the program runs on. */
export type Mando = {
  interruptor: boolean;
  vibracion: boolean;
  tienda: boolean;
  instalar: boolean;
  sinUinput: boolean;
  antitrampas: boolean;
};

export function tarjetaMando(e: EstadoMovil, linux: boolean): Mando {
  const sinDriver = !e.vigem && !e.tienda;
  return {
    interruptor: e.vigem && !e.tienda,
    vibracion: e.vigem && e.mando && !e.tienda,
    tienda: e.tienda,
    instalar: sinDriver && !linux,
    sinUinput: sinDriver && linux,
    antitrampas: !e.tienda,
  };
}

/** A typed name is sent only when something is left of it after trimming. */
export function nombreParaGuardar(escrito: string): string | null {
  return escrito.trim() === "" ? null : escrito;
}
