import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../../pruebas/apoyo";
import { esperarPrimeraLista, pedirPrimeraLista, primeraListaLlegada, tomarPrimeraLista } from "./primeraLista";

const JUEGOS = [{ id: "steam:620", nombre: "Portal 2", tienda: "steam" }];

// The bridge's answer, held until the test lets it go.
function respuestaRetenida() {
  let soltar!: (v: unknown) => void;
  let fallar!: (e: unknown) => void;
  const promesa = new Promise((res, rej) => {
    soltar = res;
    fallar = rej;
  });
  return { promesa, soltar, fallar };
}

let puente: PuenteFalso | null = null;

beforeEach(() => {
  // Nothing of an earlier test's request is left over.
  tomarPrimeraLista()?.catch(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  puente?.quitar();
  puente = null;
});

const GUARDADOS = [{ id: "steam:400", nombre: "Portal", tienda: "steam" }];

describe("the first list", () => {
  it("is drawn from once it is in, and taken only once", async () => {
    const r = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => r.promesa });
    pedirPrimeraLista();
    expect(primeraListaLlegada()).toBeNull();
    r.soltar(JUEGOS);
    await esperarPrimeraLista(60_000);
    expect(primeraListaLlegada()).toEqual({ lista: JUEGOS, guardada: false });
    expect(primeraListaLlegada()).toBeNull();
    // Taken: a later load asks the native side anew.
    expect(tomarPrimeraLista()).toBeNull();
    expect(puente.llamadas.filter((l) => l.cmd === "listar_juegos")).toHaveLength(1);
  });

  it("left for the view's load when it comes after the first render", async () => {
    const r = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => r.promesa });
    pedirPrimeraLista();
    expect(primeraListaLlegada()).toBeNull();
    const pendiente = tomarPrimeraLista();
    expect(pendiente).not.toBeNull();
    r.soltar(JUEGOS);
    await expect(pendiente).resolves.toEqual(JUEGOS);
    // Its answer is the load's alone: nothing is drawn from it twice.
    expect(primeraListaLlegada()).toBeNull();
  });

  it("hands a failure to whoever takes it, and draws nothing from it", async () => {
    const r = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => r.promesa });
    pedirPrimeraLista();
    r.fallar("No se pudo leer la biblioteca");
    await esperarPrimeraLista(60_000);
    expect(primeraListaLlegada()).toBeNull();
    await expect(tomarPrimeraLista()).rejects.toBe("No se pudo leer la biblioteca");
  });

  it("is waited for no longer than the bound", async () => {
    vi.useFakeTimers();
    const r = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => r.promesa });
    pedirPrimeraLista();
    let hecho = false;
    void esperarPrimeraLista(250).then(() => (hecho = true));
    await vi.advanceTimersByTimeAsync(249);
    expect(hecho).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(hecho).toBe(true);
    expect(primeraListaLlegada()).toBeNull();
    r.soltar(JUEGOS);
  });

  it("is not waited for when it was never asked for", async () => {
    vi.useFakeTimers();
    let hecho = false;
    void esperarPrimeraLista(250).then(() => (hecho = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(hecho).toBe(true);
  });

  it("is the saved library when it comes first, and the fresh listing is left for the view's load", async () => {
    const r = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => r.promesa, listar_juegos_guardados: () => GUARDADOS });
    pedirPrimeraLista();
    // Settles on the saved list alone, with the fresh listing still running.
    await esperarPrimeraLista(60_000);
    expect(primeraListaLlegada()).toEqual({ lista: GUARDADOS, guardada: true });
    const fresca = tomarPrimeraLista();
    expect(fresca).not.toBeNull();
    r.soltar(JUEGOS);
    await expect(fresca).resolves.toEqual(JUEGOS);
    expect(puente.llamadas.filter((l) => l.cmd === "listar_juegos")).toHaveLength(1);
  });

  it.each([
    ["no saved library", null],
    ["an empty one", []],
  ])("with %s waits for the fresh listing", async (_, guardados) => {
    const r = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => r.promesa, listar_juegos_guardados: () => guardados });
    pedirPrimeraLista();
    await Promise.resolve();
    expect(primeraListaLlegada()).toBeNull();
    r.soltar(JUEGOS);
    await esperarPrimeraLista(60_000);
    expect(primeraListaLlegada()).toEqual({ lista: JUEGOS, guardada: false });
  });

  it("is the fresh listing when it beats the saved one", async () => {
    const g = respuestaRetenida();
    puente = instalarPuenteFalso({ listar_juegos: () => JUEGOS, listar_juegos_guardados: () => g.promesa });
    pedirPrimeraLista();
    await esperarPrimeraLista(60_000);
    g.soltar(GUARDADOS);
    await g.promesa;
    await Promise.resolve();
    expect(primeraListaLlegada()).toEqual({ lista: JUEGOS, guardada: false });
    expect(tomarPrimeraLista()).toBeNull();
  });
});
