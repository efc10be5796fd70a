import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import { DialogoPreguntas } from "./DialogoPreguntas";
import { PanelPersonajes } from "./PanelPersonajes";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const KELVAR = { nombre: "Kelvar", clase: "Warden", segundos: 120, ultima_vez: 1, sesiones: 2, dias: {} };
const MIRAVEL = { nombre: "Miravel", clase: "Sram", segundos: 50, ultima_vez: 1, sesiones: 1, dias: {} };

describe("a game card open while a question is answered", () => {
  it("shows the characters the answer placed, without waiting for another closed session", async () => {
    let asignado = false;
    puente = instalarPuenteFalso({
      personajes_juegos: () => ({
        "ankama:dofus-main": asignado
          ? [{ ...KELVAR, servidor: "Draconiros" }, { ...MIRAVEL, servidor: "Draconiros" }]
          : [{ ...KELVAR, segundos: 70, servidor: "Draconiros" }],
      }),
      personajes_preguntas: () => [
        {
          id: 7,
          juego: "ankama:dofus-main",
          personajes: [
            { ...KELVAR, segundos: 50 },
            { ...MIRAVEL, segundos: 50 },
          ],
          opciones: ["Draconiros"],
          propuesto: "Draconiros",
        },
      ],
      personajes_servidores_publicos: () => ({ multi: [], mono: [], otros: [] }),
      personajes_asignar: () => {
        asignado = true;
        return null;
      },
    });
    const p = await pintar(
      <>
        <PanelPersonajes juego="ankama:dofus-main" />
        <DialogoPreguntas />
      </>,
    );
    cerrar = p.cerrar;
    const personajes = () => [...document.querySelectorAll("[data-personaje]")].map((e) => e.getAttribute("data-personaje"));
    await esperar(() => expect(personajes()).toEqual(["Kelvar#Warden"]));

    await act(async () => window.__kestrunEvento!("personajes", 1));
    await esperar(() => expect(document.querySelector("[data-pregunta]")).not.toBeNull());
    await pulsar(document.querySelector("[data-accion='asignar']"));
    await asentar();

    await esperar(() => expect(document.querySelector("[data-pregunta]")).toBeNull());
    await esperar(() =>
      expect(document.querySelectorAll("[data-personajes] li[data-personaje]").length).toBe(2),
    );
    expect(document.querySelector("[data-servidor='Draconiros'] h4")!.textContent).toContain("3 min");
  });
});

describe("questions on a first start", () => {
  it("wait while the welcome is open and show once it ends", async () => {
    puente = instalarPuenteFalso({
      personajes_preguntas: () => [
        { id: 7, juego: "ankama:dofus-main", personajes: [{ ...KELVAR }], opciones: ["Draconiros"], propuesto: "Draconiros" },
      ],
      personajes_servidores_publicos: () => ({ multi: [], mono: [], otros: [] }),
    });
    const p = await pintar(<DialogoPreguntas oculta />);
    cerrar = p.cerrar;
    await act(async () => window.__kestrunEvento!("personajes", 1));
    await asentar();
    expect(document.querySelector("[data-pregunta]")).toBeNull();
    await act(async () => p.raiz.render(<DialogoPreguntas oculta={false} />));
    await esperar(() => expect(document.querySelector("[data-pregunta]")).not.toBeNull());
  });
});
