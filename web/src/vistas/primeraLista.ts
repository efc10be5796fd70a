// The library's list is asked for as soon as the main window's script runs: the native side
// answers while the page loads its language and draws its frame, so the first cards need not wait
// for the frame's first paint before the question is even asked.
import { invocar } from "../puente";

const pedir = () => invocar("listar_juegos");
let pendiente: ReturnType<typeof pedir> | null = null;

/** Starts the first list's request; its answer (or failure) waits for `tomarPrimeraLista`. */
export function pedirPrimeraLista(): void {
  pendiente = pedir();
  // Whoever takes it handles the failure; until then it is not an unhandled one.
  pendiente.catch(() => {});
}

/** The first list's request, once: later loads ask anew. */
export function tomarPrimeraLista(): ReturnType<typeof pedir> | null {
  const p = pendiente;
  pendiente = null;
  return p;
}
