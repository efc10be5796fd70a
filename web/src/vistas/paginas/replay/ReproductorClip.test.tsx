// The clip player closed: its sound device and its media elements are let go at once.
import { act } from "react";
import { afterEach, beforeEach, expect, it } from "vitest";
import { esperar, instalarPuenteFalso, pintar, vigilarRecursos, type PuenteFalso, type Recursos } from "../../../../pruebas/apoyo";
import MUESTRAS from "../../../muestras.json";
import type { Clip } from "../clips";
import { Reproductor } from "./ReproductorClip";

let puente: PuenteFalso;
let recursos: Recursos;
let contextos: { cerrado: boolean }[] = [];
const deshacer: (() => void)[] = [];

beforeEach(() => {
  const g = globalThis as { AudioContext?: unknown };
  const antes = g.AudioContext;
  g.AudioContext = class {
    estado = { cerrado: false };
    destination = {};
    constructor() {
      contextos.push(this.estado);
    }
    createGain() {
      return { gain: { value: 1 }, connect: (x: unknown) => x };
    }
    createMediaElementSource() {
      return { connect: (x: unknown) => x };
    }
    close() {
      this.estado.cerrado = true;
      return Promise.resolve();
    }
  };
  deshacer.push(() => (g.AudioContext = antes));
  // jsdom plays no media: these do nothing, as they would on a clip that has ended.
  for (const k of ["pause", "play", "load"] as const) {
    const d = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, k)!;
    Object.defineProperty(HTMLMediaElement.prototype, k, { configurable: true, value: () => (k === "play" ? Promise.resolve() : undefined) });
    deshacer.push(() => Object.defineProperty(HTMLMediaElement.prototype, k, d));
  }
  puente = instalarPuenteFalso({ replay_abrir_clip: () => structuredClone(MUESTRAS.replay_abrir_clip) });
  window.__KESTRUN__!.clips = "http://127.0.0.1:9/clips/token";
  recursos = vigilarRecursos();
});

afterEach(() => {
  recursos.quitar();
  puente.quitar();
  while (deshacer.length) deshacer.pop()!();
  contextos = [];
  document.body.innerHTML = "";
});

it("closing the player closes its sound device and empties its video and tracks", async () => {
  const clip = structuredClone(MUESTRAS.replay_clips[1]) as unknown as Clip;
  const p = await pintar(<Reproductor clip={clip} nube={null} enlace={null} alEnlace={() => {}} alCambio={() => {}} />);
  await esperar(() => expect(p.contenedor.querySelector("video")).not.toBeNull());
  const medios = [...p.contenedor.querySelectorAll<HTMLMediaElement>("video, audio")];
  expect(medios.length).toBe(3);
  expect(medios.every((m) => m.hasAttribute("src"))).toBe(true);
  // Played once: the tracks' gain needs the sound device.
  await act(async () => void medios[0].dispatchEvent(new Event("play")));
  expect(contextos).toHaveLength(1);

  await p.cerrar();
  expect(contextos[0].cerrado).toBe(true);
  expect(medios.filter((m) => m.hasAttribute("src"))).toEqual([]);
  expect(recursos.oyentes()).toEqual([]);
  expect(recursos.intervalos()).toBe(0);
});
