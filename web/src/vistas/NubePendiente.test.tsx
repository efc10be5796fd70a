import { act } from "react";
import { afterEach, expect, it } from "vitest";
import { asentar, instalarPuenteFalso, pintar, type PuenteFalso } from "../../pruebas/apoyo";
import { NubePendiente } from "./AvisosPartidas";
import { Contexto, type ContextoPrincipal } from "./contexto";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const contexto = { avisar: () => {}, reemplazarAjustes: () => {} } as unknown as ContextoPrincipal;

function arbol(oculta: boolean) {
  return (
    <Contexto.Provider value={contexto}>
      <NubePendiente oculta={oculta} />
    </Contexto.Provider>
  );
}

const preguntas = () => puente!.llamadas.filter((l) => l.cmd === "configuracion_pendiente").length;

// With an empty cloud the native side answers the question by uploading this PC's settings: a
// link made from the welcome must leave the cloud to the welcome's own recovery.
it("does not ask about the cloud while the welcome shows, and asks once it is gone", async () => {
  puente = instalarPuenteFalso({ configuracion_pendiente: () => null });
  const p = await pintar(arbol(true));
  cerrar = p.cerrar;
  await asentar();
  await act(async () => window.__kestrunEvento?.("nube", { conectada: true }));
  await asentar();
  expect(preguntas()).toBe(0);

  await act(async () => p.raiz.render(arbol(false)));
  await asentar();
  expect(preguntas()).toBe(1);

  // Shown, a new link asks at once.
  await act(async () => window.__kestrunEvento?.("nube", { conectada: true }));
  await asentar();
  expect(preguntas()).toBe(2);
});
