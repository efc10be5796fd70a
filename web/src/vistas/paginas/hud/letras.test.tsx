// The HUD tab's font buttons, further faces and presets, on a PC without the Windows fonts: only
// faces this PC has are offered.
import { afterEach, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import muestras from "../../../muestras.json";
import { PestanaHud } from "./PestanaHud";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const m = muestras as Record<string, unknown>;
const DEBIAN = ["DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans", "Nimbus Sans", "Nimbus Sans Narrow", "Noto Sans"];

it("offers only the faces this PC has, and a preset sets one of them", async () => {
  const guardados: unknown[] = [];
  puente = instalarPuenteFalso({
    ...Object.fromEntries(Object.keys(m).map((k) => [k, () => m[k]])),
    hud_fuentes: () => DEBIAN,
    hud_probar: (a) => void guardados.push(a.hud),
  });
  cerrar = (await pintar(<PestanaHud visible biblioteca={[]} fondo={null} alAvisar={() => {}} />)).cerrar;
  await asentar();
  const botones = await esperar(() => {
    const b = [...document.querySelectorAll('[data-campo="fuente"] button')].map((e) => e.textContent ?? "");
    expect(b.length).toBeGreaterThan(0);
    return b;
  });
  const opciones = [...document.querySelectorAll('[data-campo="mas-letras"] option')].map((o) => (o as HTMLOptionElement).value).filter(Boolean);
  for (const f of [...botones, ...opciones]) expect(DEBIAN, f).toContain(f);
  expect(botones).toEqual(["Noto Sans", "Nimbus Sans Narrow", "DejaVu Sans Mono", "Liberation Sans"]);
  // The first preset: its face is this PC's look-alike of the one it names.
  await pulsar(document.querySelector('[data-campo="plantillas"] button'));
  await asentar();
  const activo = document.querySelector('[data-campo="fuente"] button[aria-pressed="true"], [data-campo="fuente"] .chip-activo');
  expect(activo?.textContent).toBe("Noto Sans");
});
