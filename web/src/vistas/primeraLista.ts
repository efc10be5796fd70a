// The library's list is asked for as soon as the main window's script runs: the native side
// answers while the page loads its language and draws its frame, so the first cards need not wait
// for the frame's first paint before the question is even asked. An answer that is in when the
// main view first renders is drawn in that render: the view is not drawn a second time, after its
// first paint, only to add the cards.
import { invocar } from "../puente";

const pedir = () => invocar("listar_juegos");
let pendiente: ReturnType<typeof pedir> | null = null;
let llegada: { lista: unknown[]; guardada: boolean } | null = null;
let guardadaEnCamino: Promise<unknown> | null = null;

/**
 * Starts the first list's request; its answer waits for `primeraListaLlegada` or
 * `tomarPrimeraLista`. The library as it was last listed, which the native side keeps, is asked
 * for beside it: read from a file instead of every store, it is in long before the fresh listing,
 * and the first cards are drawn from it while that listing runs behind them.
 */
export function pedirPrimeraLista(): void {
  const p = pedir();
  pendiente = p;
  llegada = null;
  p.then(
    (lista) => {
      if (pendiente === p && Array.isArray(lista)) llegada = { lista, guardada: false };
    },
    // Whoever takes it handles the failure; until then it is not an unhandled one.
    () => {},
  );
  const g = invocar("listar_juegos_guardados").then(
    (lista) => {
      if (pendiente === p && !llegada && Array.isArray(lista) && lista.length > 0) llegada = { lista, guardada: true };
    },
    // No saved list: the fresh one is the first.
    () => {},
  );
  guardadaEnCamino = g;
}

/** Settles once a first list is in (the saved or the fresh one, or the fresh one failed), or after `ms`. */
export function esperarPrimeraLista(ms: number): Promise<void> {
  const p = pendiente;
  if (!p || llegada) return Promise.resolve();
  const g = guardadaEnCamino;
  return new Promise((hecho) => {
    const plazo = setTimeout(hecho, ms);
    const fin = () => {
      clearTimeout(plazo);
      hecho();
    };
    p.then(fin, fin);
    // The saved list counts only when there was one.
    void g?.then(() => llegada && fin());
  });
}

/**
 * The first list if one is already in, taken once; null otherwise. A saved list leaves the fresh
 * listing's request for `tomarPrimeraLista`: the view draws the saved cards, then loads.
 */
export function primeraListaLlegada(): { lista: unknown[]; guardada: boolean } | null {
  if (!llegada) return null;
  const l = llegada;
  llegada = null;
  if (!l.guardada) pendiente = null;
  return l;
}

/** The first list's request, once: later loads ask anew. */
export function tomarPrimeraLista(): ReturnType<typeof pedir> | null {
  const p = pendiente;
  pendiente = null;
  llegada = null;
  return p;
}
