import { act, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { pintar, pulsar, pulsarTecla } from "../../pruebas/apoyo";
import { hayDialogoAbierto, ponerModoMandoAbierto, registrarCapa } from "../dialogos";
import { Dialogo } from "./Dialogo";

let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  ponerModoMandoAbierto(false);
});

/** Two dialogs, each closing itself, the second opened over the first. */
function DosDialogos({ alCerrar }: { alCerrar: (cual: string) => void }) {
  const [abiertos, setAbiertos] = useState(["abajo", "arriba"]);
  return (
    <>
      {abiertos.map((cual) => (
        <Dialogo
          key={cual}
          titulo={cual}
          alCerrar={() => {
            alCerrar(cual);
            setAbiertos((a) => a.filter((x) => x !== cual));
          }}
        />
      ))}
    </>
  );
}

const titulos = () => [...document.querySelectorAll(".dialogo-titulo")].map((t) => t.textContent);

describe("the dialog stack", () => {
  it("closes only the topmost dialog on Escape", async () => {
    const cerrados: string[] = [];
    ({ cerrar } = await pintar(<DosDialogos alCerrar={(c) => cerrados.push(c)} />));
    expect(hayDialogoAbierto()).toBe(true);
    await pulsarTecla("Escape");
    expect(cerrados).toEqual(["arriba"]);
    expect(titulos()).toEqual(["abajo"]);
    await pulsarTecla("Escape");
    expect(cerrados).toEqual(["arriba", "abajo"]);
    expect(hayDialogoAbierto()).toBe(false);
  });

  it("keeps Escape from reaching a lower dialog when the top one cannot be closed", async () => {
    const alCerrar = vi.fn();
    ({ cerrar } = await pintar(
      <>
        <Dialogo titulo="abajo" alCerrar={alCerrar} />
        <Dialogo titulo="fijo" cerrarAlFondo={false} />
      </>,
    ));
    await pulsarTecla("Escape");
    expect(alCerrar).not.toHaveBeenCalled();
    expect(document.querySelectorAll(".dialogo-cerrar")).toHaveLength(1);
  });

  it("ignores keys other than Escape", async () => {
    const alCerrar = vi.fn();
    ({ cerrar } = await pintar(<Dialogo titulo="x" alCerrar={alCerrar} />));
    await pulsarTecla("Enter");
    expect(alCerrar).not.toHaveBeenCalled();
  });

  it("counts registered overlays as open dialogs", () => {
    expect(hayDialogoAbierto()).toBe(false);
    const quitar = registrarCapa();
    expect(hayDialogoAbierto()).toBe(true);
    quitar();
    quitar();
    expect(hayDialogoAbierto()).toBe(false);
  });
});

describe("a dialog", () => {
  it("closes on a click on the backdrop, not on its content, unless told otherwise", async () => {
    const alCerrar = vi.fn();
    ({ cerrar } = await pintar(<Dialogo titulo="x" alCerrar={alCerrar}>cuerpo</Dialogo>));
    await pulsar(document.querySelector(".dialogo-cuerpo"));
    expect(alCerrar).not.toHaveBeenCalled();
    await pulsar(document.querySelector(".dialogo-fondo"));
    expect(alCerrar).toHaveBeenCalledTimes(1);
    await cerrar();

    const otro = vi.fn();
    ({ cerrar } = await pintar(<Dialogo titulo="x" alCerrar={otro} cerrarAlFondo={false} />));
    await pulsar(document.querySelector(".dialogo-fondo"));
    expect(otro).not.toHaveBeenCalled();
    await pulsar(document.querySelector(".dialogo-cerrar[title='Cerrar']"));
    expect(otro).toHaveBeenCalledTimes(1);
  });

  it("takes the higher layer while the gamepad mode is open", async () => {
    ({ cerrar } = await pintar(<Dialogo titulo="x" />));
    const fondo = () => document.querySelector(".dialogo-fondo")!;
    expect(fondo().classList.contains("dialogo-capa-alta")).toBe(false);
    await act(async () => ponerModoMandoAbierto(true));
    expect(fondo().classList.contains("dialogo-capa-alta")).toBe(true);
  });
});
