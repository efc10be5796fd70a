// What the main window has open over its pages (dialogs, the gamepad mode, a game's card), kept in
// one place so the start-up and the page's parts change it alike.
import type { Remota } from "../formas.gen";
import type { DecisionNube } from "./PreguntaNube";

export interface EstadoVentana {
  opciones: boolean;
  bienvenida: boolean;
  tour: boolean;
  modoMando: boolean;
  potato: null | { plus: boolean };
  permisoFps: boolean;
  /** Leaving the HUD page with unsaved changes: where to go once the user answers. */
  salida: null | { pagina: string; tienda: string | null; mirilla: boolean; hud: boolean };
  cajaAbierta: boolean;
  /** The game whose card shows. */
  fichaDe: string | null;
  /** The game whose saves show. */
  partidasDe: string | null;
  preguntaNube: { nombre: string; remota: Remota; alDecidir: (d: DecisionNube) => void } | null;
}

export const VENTANA_INICIAL: EstadoVentana = {
  opciones: false,
  bienvenida: false,
  tour: false,
  modoMando: false,
  potato: null,
  permisoFps: false,
  salida: null,
  cajaAbierta: false,
  fichaDe: null,
  partidasDe: null,
  preguntaNube: null,
};

export function cambiarEstadoVentana(e: EstadoVentana, cambio: Partial<EstadoVentana>): EstadoVentana {
  return { ...e, ...cambio };
}
