/*
 * The page's only way to the native side: commands out, events in.
 *
 * Contract with the native shell, for every application web view:
 *
 *  Start: before any page script runs, the shell injects a user script that sets
 *      window.__KESTRUN__ = {}            // marks the application; may carry
 *                                         //   imagenes: "<base address of the imagenes scheme>"
 *      window.__TIENDA_MS__ = false       // the store-build flag
 *    and, in every window but the main one,
 *      window.__VISTA__ = "<view name>"
 *    A page where window.__KESTRUN__ or the "kestrun" message handler is missing runs in
 *    preview mode: commands are answered by sample handlers inside the page.
 *
 *  Commands: the script message handler "kestrun", registered *with reply*:
 *      window.webkit.messageHandlers.kestrun.postMessage({ cmd: "<name>", args: { ... } })
 *    returns a promise that resolves with the command's JSON result (the value itself, not JSON
 *    text) or rejects with the command's error value: the text, or an Error carrying the text as
 *    its message. `invocar` hands callers the text either way.
 *    With `texto: true` beside `cmd` the result comes as its JSON text, one string, which
 *    `invocar` parses: the engine copies a string as it is, while a value is walked on both sides
 *    of the process boundary (most of a second for a library of thousands of games).
 *
 *  Events: the shell evaluates, in every application view,
 *      window.__kestrunEvento("<name>", <payload as a JSON literal>)
 *
 *  Window operations of the calling window: the message handler "kestrun_ventana", with reply:
 *      postMessage({ op: "<operation>", args: { ... } })
 *    operations: "minimizar", "desminimizar", "mostrar", "enfocar", "pantalla_completa" {activa},
 *    "maximizada" (answers a boolean), "alternar_maximizar", "cerrar",
 *    "arrastrar_borde" {borde: "n" | "s" | "e" | "o" | "ne" | "no" | "se" | "so"}.
 *    Size changes of the window arrive as the event "ventana:tamano" {maximizada}.
 *
 *  Browser tests against the real native side: when window.__KESTRUN__.canal = {url, token} is
 *  set (only the tests set it), commands go to `${url}/invocar` and events are read from
 *  `${url}/eventos`, each request carrying the token; see tests/apoyo/canal.hpp.
 */

import type { NombreComando } from "./comandos.gen";
import type { ComandosDeclarados, EventosDeclarados } from "./formas.gen";

type Argumentos = Record<string, unknown>;
type Oyente = (carga: unknown) => void;

/**
 * A command's arguments and answer as src/puente/comandos_formas.txt declares them; a command
 * with no declaration yet takes any arguments and answers `unknown`.
 */
export type ArgumentosDe<C extends NombreComando> = C extends keyof ComandosDeclarados
  ? ComandosDeclarados[C]["args"]
  : Argumentos;
export type RespuestaDe<C extends NombreComando> = C extends keyof ComandosDeclarados
  ? ComandosDeclarados[C]["respuesta"]
  : unknown;
/** The arguments may be left out when none of them is required. */
type RestoArgumentos<C extends NombreComando> = {} extends ArgumentosDe<C> ? [args?: ArgumentosDe<C>] : [args: ArgumentosDe<C>];
/** An event's payload as declared; `unknown` for an event with no declaration yet. */
export type CargaDe<E extends string> = E extends keyof EventosDeclarados ? EventosDeclarados[E] : unknown;

/** The test channel to a headless native side, when a browser test set one. */
function canalPruebas(): { url: string; token: string } | null {
  if (typeof window === "undefined") return null;
  const c = window.__KESTRUN__?.canal;
  return c && typeof c.url === "string" && typeof c.token === "string" ? c : null;
}

/** True only when the native bridge is present; otherwise the page is in preview mode. */
export function dentroDeLaApp(): boolean {
  return (
    typeof window !== "undefined" &&
    typeof window.__KESTRUN__ === "object" &&
    window.__KESTRUN__ !== null &&
    (typeof window.webkit?.messageHandlers?.kestrun?.postMessage === "function" || canalPruebas() !== null)
  );
}

async function invocarPorCanal(canal: { url: string; token: string }, cmd: string, args: Argumentos): Promise<unknown> {
  const r = await fetch(`${canal.url}/invocar`, {
    method: "POST",
    headers: { "content-type": "application/json", "x-kestrun-token": canal.token },
    body: JSON.stringify({ cmd, args }),
  });
  const cuerpo = (await r.json()) as { exito?: boolean; valor?: unknown };
  if (!r.ok || cuerpo.exito !== true) throw textoDeError(cuerpo.valor ?? cuerpo);
  return cuerpo.valor;
}

let sondeoEventos = false;
/** Reads the channel's events in order and hands them to the listeners, for the page's life. */
function seguirEventosDelCanal(canal: { url: string; token: string }): void {
  if (sondeoEventos) return;
  sondeoEventos = true;
  let desde = 0;
  const siguiente = async () => {
    try {
      const r = await fetch(`${canal.url}/eventos?desde=${desde}`, { headers: { "x-kestrun-token": canal.token } });
      const lista = (await r.json()) as [number, string, unknown][];
      for (const [n, nombre, carga] of lista) {
        desde = n;
        repartir(nombre, carga);
      }
    } catch {
      // The native side went away: the test is over.
    }
    setTimeout(() => void siguiente(), 100);
  };
  void siguiente();
}

/** The text of a rejection, whatever shape the shell gave it. */
export function textoDeError(e: unknown): string {
  if (typeof e === "string") return e;
  if (e instanceof Error) return e.message;
  if (e === null || e === undefined) return "";
  try {
    return typeof e === "object" ? JSON.stringify(e) : String(e);
  } catch {
    return String(e);
  }
}

/**
 * Calls a native command. Resolves with its JSON result; rejects with its error text.
 * Outside the application the preview handlers answer (null when a command has none).
 */
export async function invocar<C extends NombreComando>(cmd: C, ...resto: RestoArgumentos<C>): Promise<RespuestaDe<C>> {
  const args = (resto[0] ?? {}) as Argumentos;
  if (!dentroDeLaApp()) {
    // Sample data stays out of the start script: the application never loads it.
    const { responderEjemplo } = await import("./vistaPrevia");
    return (await responderEjemplo(cmd, args)) as RespuestaDe<C>;
  }
  const canal = canalPruebas();
  if (canal) return (await invocarPorCanal(canal, cmd, args)) as RespuestaDe<C>;
  try {
    const texto = await window.webkit!.messageHandlers!.kestrun!.postMessage({ cmd, args, texto: true });
    return (typeof texto === "string" ? JSON.parse(texto) : texto) as RespuestaDe<C>;
  } catch (e) {
    throw textoDeError(e);
  }
}

const oyentes = new Map<string, Set<Oyente>>();

function repartir(nombre: string, carga: unknown): void {
  const lista = oyentes.get(nombre);
  if (!lista) return;
  for (const fn of [...lista]) {
    try {
      fn(carga);
    } catch (e) {
      // One failing listener must not starve the others; the fault still reaches the report.
      if (typeof window.reportError === "function") window.reportError(e);
      else
        setTimeout(() => {
          throw e;
        });
    }
  }
}

if (typeof window !== "undefined") window.__kestrunEvento = repartir;

/**
 * Listens to a native event. Resolves with the function that stops listening.
 * Outside the application it hears the page events "ejemplo:<name>" and passes their detail.
 */
export async function escuchar<E extends string, T = CargaDe<E>>(
  nombre: E,
  fn: (carga: T) => void,
): Promise<() => void> {
  if (!dentroDeLaApp()) {
    const oyente = (ev: Event) => fn((ev as CustomEvent).detail as T);
    window.addEventListener(`ejemplo:${nombre}`, oyente);
    return () => window.removeEventListener(`ejemplo:${nombre}`, oyente);
  }
  const canal = canalPruebas();
  if (canal) seguirEventosDelCanal(canal);
  let lista = oyentes.get(nombre);
  if (!lista) oyentes.set(nombre, (lista = new Set()));
  const propio: Oyente = (carga) => fn(carga as T);
  lista.add(propio);
  return () => {
    lista!.delete(propio);
    if (lista!.size === 0 && oyentes.get(nombre) === lista) oyentes.delete(nombre);
  };
}

/** Sends a sample event in preview mode, as the native side would. */
export function emitirEjemplo(nombre: string, detalle: unknown): void {
  window.dispatchEvent(new CustomEvent(`ejemplo:${nombre}`, { detail: detalle }));
}

export type Borde = "n" | "s" | "e" | "o" | "ne" | "no" | "se" | "so";

/** The shell's operations on the page's own window. */
export interface Ventana {
  minimizar(): Promise<void>;
  desminimizar(): Promise<void>;
  mostrar(): Promise<void>;
  enfocar(): Promise<void>;
  pantallaCompleta(activa: boolean): Promise<void>;
  maximizada(): Promise<boolean>;
  alternarMaximizar(): Promise<void>;
  cerrar(): Promise<void>;
  arrastrarBorde(borde: Borde): Promise<void>;
  alCambiarTamano(fn: (estado: { maximizada: boolean }) => void): Promise<() => void>;
}

async function operar<T = void>(op: string, args: Argumentos = {}): Promise<T> {
  const manejador = window.webkit?.messageHandlers?.kestrun_ventana;
  if (!manejador) throw "sin ventana";
  try {
    return (await manejador.postMessage({ op, args })) as T;
  } catch (e) {
    throw textoDeError(e);
  }
}

const ventanaNativa: Ventana = {
  minimizar: () => operar("minimizar"),
  desminimizar: () => operar("desminimizar"),
  mostrar: () => operar("mostrar"),
  enfocar: () => operar("enfocar"),
  pantallaCompleta: (activa) => operar("pantalla_completa", { activa }),
  maximizada: async () => (await operar<unknown>("maximizada")) === true,
  alternarMaximizar: () => operar("alternar_maximizar"),
  cerrar: () => operar("cerrar"),
  arrastrarBorde: (borde) => operar("arrastrar_borde", { borde }),
  alCambiarTamano: (fn) => escuchar("ventana:tamano", fn),
};

/** The page's window; null outside the application. */
export function ventanaActual(): Ventana | null {
  return dentroDeLaApp() ? ventanaNativa : null;
}

export async function minimizarVentana(): Promise<void> {
  await ventanaActual()?.minimizar().catch(() => {});
}

/** Restore, show and focus, each tried even when the one before fails. */
export async function mostrarVentana(): Promise<void> {
  const v = ventanaActual();
  if (!v) return;
  await v.desminimizar().catch(() => {});
  await v.mostrar().catch(() => {});
  await v.enfocar().catch(() => {});
}

/** Full screen through the native command; the shell's own operation when that fails. */
export async function pantallaCompleta(activa: boolean): Promise<void> {
  try {
    await invocar("ventana_pantalla_completa", { activa });
  } catch {
    await ventanaActual()?.pantallaCompleta(activa).catch(() => {});
  }
}
