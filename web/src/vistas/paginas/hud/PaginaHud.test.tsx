// The HUD and crosshair page left: its readings stop, its previews on screen end and its
// canvases give back their pixels.
import { act } from "react";
import { afterEach, expect, it } from "vitest";
import { esperar, instalarPuenteFalso, pintar, vigilarRecursos, type PuenteFalso, type Recursos } from "../../../../pruebas/apoyo";
import MUESTRAS from "../../../muestras.json";
import PaginaHud from "./PaginaHud";

let puente: PuenteFalso | undefined;
let recursos: Recursos | undefined;

afterEach(() => {
  recursos?.quitar();
  puente?.quitar();
  recursos = puente = undefined;
  document.body.innerHTML = "";
});

it("leaving the page stops its readings and previews and empties its canvases", async () => {
  const m = MUESTRAS as unknown as Record<string, unknown>;
  puente = instalarPuenteFalso(
    Object.fromEntries(
      [
        ...["hud_estado", "hud_pantallas", "hud_lectura", "fps_estado", "mirilla_estado", "mirilla_de_cs2", "atajos_estado"].map((k) => [k, () => structuredClone(m[k])]),
        ["hud_fuentes", () => ["DejaVu Sans"]],
      ],
    ),
  );
  recursos = vigilarRecursos();
  const p = await pintar(<PaginaHud clave="hud" titulo="HUD" />);
  await act(async () => void p.contenedor.querySelector<HTMLElement>('[data-pestana-boton="mirilla"]')?.click());
  await esperar(() => expect(p.contenedor.querySelectorAll("canvas.hud-lienzo").length).toBeGreaterThan(0));
  const lienzos = [...p.contenedor.querySelectorAll<HTMLCanvasElement>("canvas.hud-lienzo")];
  expect(lienzos.some((c) => c.width > 0)).toBe(true);

  await p.cerrar();
  expect(lienzos.map((c) => [c.width, c.height])).toEqual(lienzos.map(() => [0, 0]));
  expect(recursos.oyentes()).toEqual([]);
  expect(recursos.intervalos()).toBe(0);
  expect(recursos.cuadros()).toBe(0);
  const ultima = (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).at(-1)?.args;
  expect(ultima("hud_probar")).toEqual({ hud: null });
  expect(ultima("mirilla_probar")).toEqual({ mirilla: null });
});
