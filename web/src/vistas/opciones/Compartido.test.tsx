// In the Options dialog, "What is shared" follows the "Help improve Vornelle" switch turned in the
// same dialog, and a refusal to store the switch puts both back.
import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import muestras from "../../muestras.json";
import { ajustesPorDefecto } from "../../ajustes";
import { Contexto, type ContextoPrincipal } from "../contexto";
import { Opciones } from "../Opciones";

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
const NADA = "No se envía nada: «Ayuda a mejorar Vornelle» está apagado (Privacidad y datos). Esto elige qué se enviaría si lo enciendes.";
const ENVIA = "Lo que se envía, anónimo, con «Ayuda a mejorar Vornelle». Apaga lo que no quieras compartir.";

const textoCompartido = () =>
  [...document.querySelectorAll(".texto-tenue")].map((p) => p.textContent).find((t) => t === NADA || t === ENVIA);

describe.each([
  { caso: "stored", rechaza: false, esperado: ENVIA },
  { caso: "refused", rechaza: true, esperado: NADA },
])("turning sharing on, $caso", ({ rechaza, esperado }) => {
  it("shows what is shared as it now stands", async () => {
    puente = instalarPuenteFalso({
      ...Object.fromEntries(Object.keys(m).map((k) => [k, () => m[k]])),
      contribuir_estado: () => ({ activado: false }),
      contribuir_cambiar: () => {
        if (rechaza) throw "No se pudo guardar";
        return null;
      },
    });
    const contexto = {
      ajustes: ajustesPorDefecto(),
      cambiarAjustes: () => {},
      reemplazarAjustes: () => {},
      irA: () => {},
      avisar: () => {},
      recargarBiblioteca: () => {},
      juegos: [],
      jugando: [],
    } as unknown as ContextoPrincipal;
    cerrar = (
      await pintar(
        <Contexto.Provider value={contexto}>
          <Opciones instalados={{}} totales={{}} alCerrar={() => {}} />
        </Contexto.Provider>,
      )
    ).cerrar;
    await asentar();
    await pulsar(document.querySelector('[data-seccion="datos"]'));
    const interruptor = await esperar(() => {
      const i = document.querySelector('.opciones-contenido [role="switch"]');
      expect(i).not.toBeNull();
      return i!;
    });
    expect(interruptor.getAttribute("aria-checked")).toBe("false");
    await pulsar(interruptor);
    await asentar();
    await pulsar(document.querySelector('[data-seccion="pc"]'));
    await esperar(() => expect(textoCompartido()).toBe(esperado));
  });
});
