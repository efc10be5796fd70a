// The library's list is asked for as soon as the main window's script runs: the native side
// answers while the page loads its language and draws its frame, so the first cards need not wait
// for the frame's first paint before the question is even asked. An answer that is in when the
// main view first renders is drawn in that render: the view is not drawn a second time, after its
// first paint, only to add the cards.
import { invocar } from "../puente";

const pedir = () => invocar("listar_juegos");
let pendiente: ReturnType<typeof pedir> | null = null;
let llegada: { lista: unknown } | null = null;

/** Starts the first list's request; its answer waits for `primeraListaLlegada` or `tomarPrimeraLista`. */
export function pedirPrimeraLista(): void {
  const p = pedir();
  pendiente = p;
  llegada = null;
  p.then(
    (lista) => {
      if (pendiente === p) llegada = { lista };
    },
    // Whoever takes it handles the failure; until then it is not an unhandled one.
    () => {},
  );
}

/** Settles once the first list's answer is in (or failed), or after `ms`, whichever comes first. */
export function esperarPrimeraLista(ms: number): Promise<void> {
  const p = pendiente;
  if (!p || llegada) return Promise.resolve();
  return new Promise((hecho) => {
    const plazo = setTimeout(hecho, ms);
    const fin = () => {
      clearTimeout(plazo);
      hecho();
    };
    p.then(fin, fin);
  });
}

/** The first list if its answer is already in: taken once, like `tomarPrimeraLista`; null otherwise. */
export function primeraListaLlegada(): unknown[] | null {
  if (!llegada || !Array.isArray(llegada.lista)) return null;
  const { lista } = llegada;
  llegada = null;
  pendiente = null;
  return lista as unknown[];
}

/** The first list's request, once: later loads ask anew. */
export function tomarPrimeraLista(): ReturnType<typeof pedir> | null {
  const p = pendiente;
  pendiente = null;
  llegada = null;
  return p;
}
