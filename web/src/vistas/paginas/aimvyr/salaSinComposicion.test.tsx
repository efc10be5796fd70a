// The room opens only where the window composites it on the GPU: refused, the page says so and
// offers nothing to play, and never opens the 3D room that would freeze the window.
import { afterEach, describe, expect, it, vi } from "vitest";
import { asentar, instalarPuenteFalso, pintar, type PuenteFalso } from "../../../../pruebas/apoyo";
import muestras from "../../../muestras.json";
import PaginaAimvyr from "./PaginaAimvyr";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

const m = muestras as Record<string, unknown>;

describe.each([
  { caso: "the window composites the room", compone: true },
  { caso: "the window cannot composite", compone: false },
])("when $caso", ({ compone }) => {
  it(compone ? "opens the 3D room" : "says so, offers no run and opens no 3D room", async () => {
    const contextos: string[] = [];
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (tipo: string) {
      contextos.push(tipo);
      return null;
    } as typeof HTMLCanvasElement.prototype.getContext);
    puente = instalarPuenteFalso({
      ...Object.fromEntries(Object.keys(m).map((k) => [k, () => m[k]])),
      ventana_sala_3d: (a) => {
        if (a.activa && !compone) throw "Esta vista no se compone en la GPU: la sala 3D no puede dibujarse aquí";
        return null;
      },
    });
    // Start never shows, not even for the first frame before the page learns it cannot play.
    const vistoEmpezar: boolean[] = [];
    const mirar = new MutationObserver(() => vistoEmpezar.push(!!document.querySelector('[data-accion="empezar"]')));
    mirar.observe(document.body, { childList: true, subtree: true });
    cerrar = (await pintar(<PaginaAimvyr clave="aim" titulo="Aimvyr" />)).cerrar;
    await asentar();
    mirar.disconnect();
    expect(contextos.includes("webgl2")).toBe(compone);
    if (!compone) {
      expect(document.querySelector(".aim-sin-webgl")?.textContent).toBe("Tu gráfica o el sistema no dejan abrir la sala 3D (WebGL2).");
      expect(vistoEmpezar.includes(true)).toBe(false);
    }
  });
});
