// The stress services called from the application's page in Chromium against the real native
// side: the environment, duration, capabilities, temperature and limit commands, each answer
// checked by the generated validators, and the page's cancel of the power-off countdown a
// finished test starts, against logind's mock. Needs KESTRUN_TEST_APP to name the built test_app.
import { describe, expect, it, vi } from "vitest";
import type { Limites } from "../src/formas.gen";
import { paginaNativa } from "./pagina_nativa";

vi.setConfig({ testTimeout: 150_000 });

describe("the stress services against the real native side", () => {
  const { pedir, invocar } = paginaNativa(["apagado"]);

  it("answers the page's questions before a test, each of its declared shape", async () => {
    const entorno = await invocar<{ hilos: number; sensores: string[]; sin_temperatura: boolean }>("bench_entorno");
    expect(entorno.hilos).toBeGreaterThanOrEqual(1);
    expect(entorno.sensores).toEqual([]);
    expect(entorno.sin_temperatura).toBe(true);
    expect(await invocar<number[]>("bench_duracion")).toHaveLength(2);
    await invocar("estres_capacidades");
    expect(await invocar<boolean>("estres_temperatura")).toBe(false);

    expect(await invocar<Limites>("bench_limites")).toEqual({ cpu: 95, gpu: 90, hotspot: 110, vram: 105 });
    const puestos = await invocar<Limites>("bench_limites_cambiar", { limites: { cpu: 120, hotspot: 79.4 } });
    expect(puestos).toEqual({ cpu: 105, gpu: 90, hotspot: 80, vram: 105 });
    expect(await invocar<Limites>("bench_limites")).toEqual(puestos);
    await expect(invocar("bench_limites_cambiar", { limites: { cpu: "80" } })).rejects.toThrow(/limites/);
  });

  it("cancels a power-off countdown from the page, and lets one run out", async () => {
    await pedir("/prueba/apagar", { accion: "apagar" });
    await pedir("/prueba/cuenta", { segundos: 59 });
    expect(await invocar<null>("estres_no_apagar")).toBeNull();
    await pedir("/prueba/cuenta", { segundos: 5 });
    expect(await pedir("/prueba/acciones", {})).toMatchObject({ exito: true, valor: [] });

    await pedir("/prueba/apagar", { accion: "suspender" });
    await pedir("/prueba/cuenta", { segundos: 60 });
    expect(await pedir("/prueba/acciones", {})).toMatchObject({ exito: true, valor: ["Suspend"] });
  });
});
