// Helpers for unit tests: a stand-in for the native shell's bridge, and the browser's languages.
import { vi } from "vitest";
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

type Respuesta = (args: Record<string, unknown>) => unknown;

export interface PuenteFalso {
  llamadas: { cmd: string; args: Record<string, unknown> }[];
  operaciones: { op: string; args: Record<string, unknown> }[];
  quitar(): void;
}

/** Makes the page believe it runs inside the application; each command answers from `respuestas`. */
export function instalarPuenteFalso(
  respuestas: Record<string, Respuesta> = {},
  ventana: Record<string, Respuesta> = {},
): PuenteFalso {
  const llamadas: PuenteFalso["llamadas"] = [];
  const operaciones: PuenteFalso["operaciones"] = [];
  window.__KESTRUN__ = {};
  window.webkit = {
    messageHandlers: {
      kestrun: {
        async postMessage(m: unknown) {
          const { cmd, args, texto } = m as { cmd: string; args: Record<string, unknown>; texto?: boolean };
          llamadas.push({ cmd, args });
          const r = respuestas[cmd];
          const valor = r ? await r(args) : null;
          // As the shell answers: as JSON text when the call asks for it.
          return texto === true && valor !== undefined ? JSON.stringify(valor) : valor;
        },
      },
      kestrun_ventana: {
        async postMessage(m: unknown) {
          const { op, args } = m as { op: string; args: Record<string, unknown> };
          operaciones.push({ op, args });
          const r = ventana[op];
          return r ? r(args) : null;
        },
      },
    },
  };
  return {
    llamadas,
    operaciones,
    quitar() {
      delete window.__KESTRUN__;
      delete window.webkit;
    },
  };
}

/** The browser's preferred languages, as navigator reports them. */
export function idiomasNavegador(lista: string[], unico = lista[0] ?? ""): void {
  vi.spyOn(navigator, "languages", "get").mockReturnValue(lista);
  vi.spyOn(navigator, "language", "get").mockReturnValue(unico);
}


(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** Draws a React tree into a detached container; `cerrar` unmounts it. */
export async function pintar(arbol: ReactNode): Promise<{ raiz: Root; contenedor: HTMLElement; cerrar(): Promise<void> }> {
  const contenedor = document.createElement("div");
  document.body.appendChild(contenedor);
  const raiz = createRoot(contenedor);
  await act(async () => raiz.render(arbol));
  return {
    raiz,
    contenedor,
    async cerrar() {
      await act(async () => raiz.unmount());
      contenedor.remove();
    },
  };
}

export async function pulsarTecla(tecla: string): Promise<void> {
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: tecla, bubbles: true }));
  });
}

export async function pulsar(elemento: Element | null | undefined): Promise<void> {
  if (!elemento) throw new Error("nothing to click");
  await act(async () => {
    (elemento as HTMLElement).click();
  });
}

/** Types into a controlled input the way React notices. */
export async function escribir(campo: HTMLInputElement, texto: string): Promise<void> {
  const fijar = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  await act(async () => {
    fijar.call(campo, texto);
    campo.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

/** Lets pending promises (bridge answers) settle inside act. */
export async function asentar(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

/** A bounded wait on a condition; generous because the shared build machine can be slow. */
export function esperar<T>(condicion: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(condicion, { timeout: 60_000, interval: 20 });
}

/**
 * What a mounted tree still holds on the window: listeners on the window and the document, and
 * intervals and animation frames not cleared. Taken from `vigilarRecursos()` on, so a test mounts
 * a page, unmounts it and sees what it left behind.
 */
export interface Recursos {
  oyentes(): string[];
  intervalos(): number;
  cuadros(): number;
  quitar(): void;
}

export function vigilarRecursos(): Recursos {
  const oyentes = new Map<string, number>();
  const deshacer: (() => void)[] = [];
  for (const [nombre, o] of [
    ["window", window],
    ["document", document],
  ] as const) {
    const poner = o.addEventListener.bind(o);
    const quitarOyente = o.removeEventListener.bind(o);
    const clave = (tipo: string, fn: unknown, opciones?: boolean | EventListenerOptions) =>
      `${nombre}:${tipo}:${typeof opciones === "boolean" ? opciones : !!opciones?.capture}:${oyenteId(fn)}`;
    o.addEventListener = ((tipo: string, fn: EventListenerOrEventListenerObject, opciones?: boolean | AddEventListenerOptions) => {
      const c = clave(tipo, fn, opciones);
      if (!(typeof opciones === "object" && opciones.once)) oyentes.set(c, 1);
      poner(tipo, fn, opciones);
    }) as typeof o.addEventListener;
    o.removeEventListener = ((tipo: string, fn: EventListenerOrEventListenerObject, opciones?: boolean | EventListenerOptions) => {
      oyentes.delete(clave(tipo, fn, opciones));
      quitarOyente(tipo, fn, opciones);
    }) as typeof o.removeEventListener;
    const propios = {
      addEventListener: Object.getOwnPropertyDescriptor(o, "addEventListener"),
      removeEventListener: Object.getOwnPropertyDescriptor(o, "removeEventListener"),
    };
    deshacer.push(() => {
      for (const [k, d] of Object.entries(propios)) {
        if (d) Object.defineProperty(o, k, d);
        else delete (o as unknown as Record<string, unknown>)[k];
      }
    });
  }
  const intervalos = new Set<unknown>();
  const cuadros = new Set<unknown>();
  // The page calls both the bare names and window's, which the test environment may keep apart.
  for (const o of new Set<Record<string, unknown>>([globalThis as unknown as Record<string, unknown>, window as unknown as Record<string, unknown>])) {
    const antes = { setInterval: o.setInterval, clearInterval: o.clearInterval, requestAnimationFrame: o.requestAnimationFrame, cancelAnimationFrame: o.cancelAnimationFrame };
    const si = antes.setInterval as (...a: unknown[]) => unknown;
    const ci = antes.clearInterval as (id: unknown) => void;
    const raf = antes.requestAnimationFrame as ((fn: FrameRequestCallback) => unknown) | undefined;
    const caf = antes.cancelAnimationFrame as ((id: unknown) => void) | undefined;
    o.setInterval = (...a: unknown[]) => {
      const id = si.apply(o, a);
      intervalos.add(id);
      return id;
    };
    o.clearInterval = (id: unknown) => {
      intervalos.delete(id);
      ci.call(o, id);
    };
    if (raf && caf) {
      o.requestAnimationFrame = (fn: FrameRequestCallback) => {
        const id: unknown = raf.call(o, (t) => {
          cuadros.delete(id);
          fn(t);
        });
        cuadros.add(id);
        return id;
      };
      o.cancelAnimationFrame = (id: unknown) => {
        cuadros.delete(id);
        caf.call(o, id);
      };
    }
    deshacer.push(() => Object.assign(o, antes));
  }
  return {
    // React keeps one listener of its own on the document for every root it has made.
    oyentes: () => [...oyentes.keys()].map((k) => k.split(":").slice(0, 3).join(":")).filter((k) => k !== "document:selectionchange:false"),
    intervalos: () => intervalos.size,
    cuadros: () => cuadros.size,
    quitar: () => deshacer.reverse().forEach((d) => d()),
  };
}

const ids = new WeakMap<object, number>();
let siguienteId = 1;
function oyenteId(fn: unknown): number {
  if (typeof fn !== "object" && typeof fn !== "function") return 0;
  let id = ids.get(fn as object);
  if (!id) ids.set(fn as object, (id = siguienteId++));
  return id;
}
