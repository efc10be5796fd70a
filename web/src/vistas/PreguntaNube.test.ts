import { afterEach, describe, expect, it, vi } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../../pruebas/apoyo";
import { copiaAntesDeJugar, ESPERA_NUBE_MS } from "./PreguntaNube";

let puente: PuenteFalso | undefined;

afterEach(() => {
  vi.useRealTimers();
  puente?.quitar();
  puente = undefined;
});

const REMOTA = { archivo: "a.zip", carpeta: "A", fecha: 5, equipo: "x", equipo_nombre: "SOBREMESA", tamano: 1 };

describe("the cloud question before a launch", () => {
  it("passes the cloud's answer on, and a failure or null as no question", async () => {
    for (const [respuesta, esperado] of [
      [() => REMOTA, REMOTA],
      [() => null, null],
      [() => Promise.reject("No hay ninguna nube conectada"), null],
    ] as const) {
      puente = instalarPuenteFalso({ nube_antes_de_jugar: respuesta });
      expect(await copiaAntesDeJugar("steam:1")).toEqual(esperado);
      expect(puente.llamadas).toEqual([{ cmd: "nube_antes_de_jugar", args: { id: "steam:1" } }]);
      puente.quitar();
    }
  });

  it("stops waiting after four seconds and starts without asking", async () => {
    vi.useFakeTimers();
    puente = instalarPuenteFalso({ nube_antes_de_jugar: () => new Promise(() => {}) });
    let fin: unknown = "sin respuesta";
    void copiaAntesDeJugar("steam:1").then((r) => (fin = r));
    await vi.advanceTimersByTimeAsync(ESPERA_NUBE_MS - 1);
    expect(fin).toBe("sin respuesta");
    await vi.advanceTimersByTimeAsync(1);
    expect(fin).toBeNull();
    expect(ESPERA_NUBE_MS).toBe(4000);
  });
});
