// The FPS permission dialog speaks of the system the program runs on: on Linux the grant is our
// layer put in the user's Vulkan folder, with no Windows group, no sign-out and no wait.
import { afterEach, describe, expect, it } from "vitest";
import { asentar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../pruebas/apoyo";
import type { Aviso } from "../avisos";
import { fijarSistema } from "../plataforma";
import { DialogoPermisoFps } from "./DialogosPrincipal";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  fijarSistema(null);
  document.body.innerHTML = "";
});

describe.each([
  { sistema: "linux" as const, windows: false },
  { sistema: "windows" as const, windows: true },
])("the FPS permission on $sistema", ({ sistema, windows }) => {
  it(windows ? "tells of the Windows group and the new session" : "never speaks of Windows, before or after the grant", async () => {
    fijarSistema({ sistema, areas: [], desarrollo: false });
    puente = instalarPuenteFalso({ fps_permiso: () => null });
    const avisos: Aviso[] = [];
    let cerrado = false;
    cerrar = (await pintar(<DialogoPermisoFps alCerrar={() => (cerrado = true)} avisar={(a) => avisos.push(a)} />)).cerrar;
    expect(document.body.textContent?.includes("Windows")).toBe(windows);
    await pulsar([...document.querySelectorAll("button")].find((b) => b.textContent === "Dar permiso"));
    await asentar();
    expect(puente.llamadas.map((l) => l.cmd)).toContain("fps_permiso");
    expect(cerrado).toBe(true);
    expect(avisos).toHaveLength(1);
    expect(avisos[0].texto.includes("Windows")).toBe(windows);
  });
});
