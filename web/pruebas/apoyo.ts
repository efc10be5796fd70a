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
          const { cmd, args } = m as { cmd: string; args: Record<string, unknown> };
          llamadas.push({ cmd, args });
          const r = respuestas[cmd];
          return r ? r(args) : null;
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
