// The Aimvyr page left: what the room took goes back. jsdom has no WebGL, so the canvas gets a
// recording stand-in for its context, and the sound device a counting one.
import { act } from "react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { esperar, instalarPuenteFalso, pintar, vigilarRecursos, type PuenteFalso, type Recursos } from "../../../../pruebas/apoyo";
import PaginaAimvyr from "./PaginaAimvyr";

interface GlFalso {
  lienzo: HTMLCanvasElement;
  creados: Map<string, number>;
  borrados: Map<string, number>;
  perdido: boolean;
}

let puente: PuenteFalso;
let recursos: Recursos;
let contextos: GlFalso[] = [];
let sonidos = 0;
const deshacer: (() => void)[] = [];

function glFalso(lienzo: HTMLCanvasElement): WebGL2RenderingContext {
  const g: GlFalso = { lienzo, creados: new Map(), borrados: new Map(), perdido: false };
  contextos.push(g);
  const contar = (m: Map<string, number>, k: string) => m.set(k, (m.get(k) ?? 0) + 1);
  const sombreadores: object[] = [];
  return new Proxy({} as WebGL2RenderingContext, {
    get(_, prop: string) {
      if (/^[A-Z0-9_]+$/.test(prop)) return 1;
      if (prop === "canvas") return lienzo;
      if (prop === "isContextLost") return () => g.perdido;
      if (prop === "getExtension") return (n: string) => (n === "WEBGL_lose_context" ? { loseContext: () => (g.perdido = true) } : null);
      if (prop === "getAttachedShaders") return () => sombreadores.splice(0);
      if (prop === "getAttribLocation") return () => 0;
      if (prop.startsWith("create")) {
        return () => {
          const o = {};
          contar(g.creados, prop.slice(6));
          if (prop === "createShader") sombreadores.push(o);
          return o;
        };
      }
      if (prop.startsWith("delete")) return () => contar(g.borrados, prop.slice(6));
      return () => true;
    },
  });
}

beforeEach(() => {
  localStorage.clear();
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, tipo: string) {
    return tipo === "webgl2" ? glFalso(this) : null;
  } as typeof getContext;
  deshacer.push(() => (HTMLCanvasElement.prototype.getContext = getContext));
  const g = globalThis as { AudioContext?: unknown };
  const audio = g.AudioContext;
  g.AudioContext = class {
    constructor() {
      sonidos++;
    }
    close() {
      return Promise.resolve();
    }
  };
  deshacer.push(() => (g.AudioContext = audio));
  puente = instalarPuenteFalso({
    aimvyr_resultados: () => [],
    aimvyr_hall: () => null,
    aimvyr_ajustes: () => ({}),
    aimvyr_ranking: () => null,
    aimvyr_sensibilidades: () => [],
    mirilla_estado: () => ({ mirilla: null, guardadas: [], anteriores: [] }),
  });
  recursos = vigilarRecursos();
});

afterEach(() => {
  recursos.quitar();
  puente.quitar();
  while (deshacer.length) deshacer.pop()!();
  contextos = [];
  sonidos = 0;
});

it("leaving the page frees the room's GPU objects and buffers, loses its context and leaves nothing running", async () => {
  const p = await pintar(<PaginaAimvyr clave="aim" titulo="Aimvyr" />);
  await esperar(() => expect(contextos).toHaveLength(1));
  const gl = contextos[0];
  expect(gl.lienzo.isConnected).toBe(true);
  expect(gl.creados.get("Buffer")).toBeGreaterThan(0);
  await act(async () => void p.contenedor.querySelector<HTMLElement>('[data-pestana-boton="hall"]')?.click());

  await p.cerrar();
  expect(gl.perdido).toBe(true);
  // Every object the room made, deleted: a lost context alone keeps them until it is collected.
  for (const tipo of ["Buffer", "VertexArray", "Program", "Texture", "Shader"])
    expect([tipo, gl.borrados.get(tipo) ?? 0]).toEqual([tipo, gl.creados.get(tipo)]);
  expect([gl.lienzo.width, gl.lienzo.height]).toEqual([1, 1]);
  // No sound was made, so no sound device was opened on the way out.
  expect(sonidos).toBe(0);
  expect(recursos.oyentes()).toEqual([]);
  expect(recursos.intervalos()).toBe(0);
  expect(recursos.cuadros()).toBe(0);
  expect(puente.llamadas.filter((l) => l.cmd === "ventana_sala_3d").map((l) => l.args)).toEqual([{ activa: true }, { activa: false }]);
});
