// The stack of open dialogs and the count of other full-screen overlays.
// Escape closes only the topmost dialog; the gamepad functions ask whether anything is open.

interface Entrada {
  id: number;
  cerrar?: () => void;
}

let pila: Entrada[] = [];
let capas = 0;
let modoMando = false;
let siguiente = 1;
const suscritos = new Set<() => void>();

function avisar(): void {
  for (const fn of [...suscritos]) fn();
}

export function suscribirDialogos(fn: () => void): () => void {
  suscritos.add(fn);
  return () => suscritos.delete(fn);
}

/** Puts a dialog on top of the stack; the result takes it off. */
export function apilarDialogo(cerrar?: () => void): { id: number; quitar: () => void } {
  const entrada: Entrada = { id: siguiente++, cerrar };
  pila = [...pila, entrada];
  avisar();
  return {
    id: entrada.id,
    quitar: () => {
      pila = pila.filter((e) => e !== entrada);
      avisar();
    },
  };
}

/** Other full-screen overlays count as open dialogs while registered. */
export function registrarCapa(): () => void {
  capas++;
  let quitada = false;
  avisar();
  return () => {
    if (quitada) return;
    quitada = true;
    capas--;
    avisar();
  };
}

export function hayDialogoAbierto(): boolean {
  return pila.length > 0 || capas > 0;
}

export function dialogosAbiertos(): number {
  return pila.length;
}

/** While the gamepad mode is open, dialogs take a higher layer to show over it. */
export function ponerModoMandoAbierto(abierto: boolean): void {
  if (modoMando === abierto) return;
  modoMando = abierto;
  avisar();
}

export function modoMandoAbierto(): boolean {
  return modoMando;
}

function alTeclear(ev: KeyboardEvent): void {
  if (ev.key !== "Escape" || pila.length === 0) return;
  const arriba = pila[pila.length - 1];
  // A dialog without a close action swallows Escape rather than letting one below close.
  ev.preventDefault();
  ev.stopPropagation();
  arriba.cerrar?.();
}

if (typeof window !== "undefined") window.addEventListener("keydown", alTeclear, true);
