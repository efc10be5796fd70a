import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import type { EstadosEmulador } from "../../../formas.gen";
import { BotonEstados } from "./EstadosJuego";
import { cadasPosibles, errorAjustar, errorPoner, textoComo } from "./estados";

describe("the state rules", () => {
  it.each([
    [null, null],
    ["red", "Los estados automáticos se guardan con el comando de red de RetroArch."],
    ["Shift + F1", "Los estados automáticos se guardan pulsando Shift + F1 en el emulador."],
    ["Ctrl + Espacio", "Los estados automáticos se guardan pulsando Ctrl + Espacio en el emulador."],
  ])("tells how %s saves", (como, texto) => {
    expect(textoComo(como)).toBe(texto);
  });

  it("offers automatic states only when the emulator can be made to save", () => {
    expect(cadasPosibles(null)).toEqual([0]);
    expect(cadasPosibles("F2")).toEqual([0, 15, 30, 45, 60]);
  });

  it("puts the bare refusal in words and passes other sentences on", () => {
    expect(errorPoner("?")).toBe("Ese estado ya no se puede restaurar: vuelve a abrir la lista.");
    expect(errorAjustar("?")).toBe("Esa combinación no se puede usar con este juego.");
    expect(errorPoner("No he podido guardar el estado")).toBe("No he podido guardar el estado");
  });
});

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const ID = "emuvyr:nes:aaaaaaaaaaaa";
const lista = (resto: Partial<EstadosEmulador> = {}): EstadosEmulador => ({
  como: "F2",
  auto: { cada: 0, maximo: 5 },
  lista: [
    { nombre: "antes-1700000100", fecha: 1_700_000_100, bytes: 2048, antes: true },
    { nombre: "auto-1700000000", fecha: 1_700_000_000, bytes: 4096, antes: false },
  ],
  ultimo: null,
  error: null,
  ...resto,
});

async function abrir(respuestas: Parameters<typeof instalarPuenteFalso>[0]) {
  puente = instalarPuenteFalso(respuestas);
  const p = await pintar(<BotonEstados id={ID} nombre="Mario" />);
  cerrar = p.cerrar;
  await pulsar(p.contenedor.querySelector(".emu-estados-boton"));
  await esperar(() => expect(document.querySelectorAll(".emu-estados-fila")).toHaveLength(2));
  return (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args);
}

const boton = (t: string, dentro: ParentNode = document) => [...dentro.querySelectorAll("button")].find((b) => b.textContent?.trim() === t) ?? null;
const confirmar = () => document.querySelector('[data-accion="confirmar-poner"]');

describe("a game's save states", () => {
  it("restores a state only after the user says yes, then lists the copy kept aside", async () => {
    let datos = lista();
    const llamadas = await abrir({
      emuvyr_estados: () => structuredClone(datos),
      emuvyr_estado_poner: () => {
        datos = lista({ lista: [{ nombre: "antes-1700000200", fecha: 1_700_000_200, bytes: 4096, antes: true }, ...datos.lista] });
        return null;
      },
    });
    const fila = document.querySelector('[data-estado="auto-1700000000"]')!;
    expect(fila.textContent).toContain("Automático");
    expect(document.querySelector('[data-estado="antes-1700000100"]')!.textContent).toContain("Antes de restaurar");

    // Cancelled: nothing is sent.
    await pulsar(boton("Restaurar", fila));
    expect(document.body.textContent).toContain("se guarda antes aparte");
    await pulsar(boton("Cancelar"));
    expect(confirmar()).toBeNull();
    expect(llamadas("emuvyr_estado_poner")).toEqual([]);

    await pulsar(boton("Restaurar", fila));
    await pulsar(confirmar());
    await esperar(() => expect(document.querySelectorAll(".emu-estados-fila")).toHaveLength(3));
    expect(llamadas("emuvyr_estado_poner")).toEqual([{ id: ID, nombre: "auto-1700000000" }]);
    expect(document.querySelector(".emu-estados-hecho")).not.toBeNull();
    expect(confirmar()).toBeNull();
  });

  it.each([
    ["?", "Ese estado ya no se puede restaurar: vuelve a abrir la lista."],
    ["Permiso denegado", "Permiso denegado"],
  ])("shows a refused restore (%s) in the user's words and reads the list again", async (fallo, texto) => {
    const llamadas = await abrir({
      emuvyr_estados: () => lista(),
      emuvyr_estado_poner: () => {
        throw fallo;
      },
    });
    await pulsar(boton("Restaurar", document.querySelector('[data-estado="auto-1700000000"]')!));
    await pulsar(confirmar());
    await esperar(() => expect(document.querySelector(".emu-estados-error")?.textContent).toBe(texto));
    expect(document.querySelector(".emu-estados-hecho")).toBeNull();
    expect(llamadas("emuvyr_estados")).toHaveLength(2);
  });

  it("sets the automatic states, keeping the other setting, and shows a refusal", async () => {
    let refusar = false;
    const llamadas = await abrir({
      emuvyr_estados: () => lista(),
      emuvyr_estados_ajustar: () => {
        if (refusar) throw "?";
        return null;
      },
    });
    await pulsar(boton("Cada 30 min"));
    await esperar(() => expect(boton("Cada 30 min")?.className).toContain("activo"));
    await pulsar(boton("10"));
    await asentar();
    expect(llamadas("emuvyr_estados_ajustar")).toEqual([
      { id: ID, cada: 30, maximo: 5 },
      { id: ID, cada: 30, maximo: 10 },
    ]);
    refusar = true;
    await pulsar(boton("Nunca"));
    await esperar(() => expect(document.querySelector(".emu-estados-error")?.textContent).toBe("Esa combinación no se puede usar con este juego."));
    expect(boton("Cada 30 min")?.className).toContain("activo");
  });

  it("takes no second setting while the first is being saved", async () => {
    let responder: (v: null) => void = () => undefined;
    const llamadas = await abrir({
      emuvyr_estados: () => lista(),
      emuvyr_estados_ajustar: () => new Promise<null>((r) => (responder = r)),
    });
    await pulsar(boton("Cada 30 min"));
    await pulsar(boton("10"));
    responder(null);
    await esperar(() => expect(boton("Cada 30 min")?.className).toContain("activo"));
    expect(llamadas("emuvyr_estados_ajustar")).toEqual([{ id: ID, cada: 30, maximo: 5 }]);
    expect(boton("5")?.className).toContain("activo");
  });

  it("offers only 'never' for an emulator that cannot be made to save, and shows the last attempt's error", async () => {
    await abrir({ emuvyr_estados: () => lista({ como: null, ultimo: 1_700_000_300, error: "El emulador no ha guardado el estado" }) });
    const cadas = [...document.querySelectorAll('[data-ajuste="cada"] button')].map((b) => b.textContent);
    expect(cadas).toEqual(["Nunca"]);
    expect(document.querySelector("[data-ultimo]")?.textContent).toContain("El emulador no ha guardado el estado");
  });

  it("shows why the list could not be read", async () => {
    puente = instalarPuenteFalso({
      emuvyr_estados: () => {
        throw "No se encuentra el juego " + ID;
      },
    });
    const p = await pintar(<BotonEstados id={ID} nombre="Mario" />);
    cerrar = p.cerrar;
    await pulsar(p.contenedor.querySelector(".emu-estados-boton"));
    await esperar(() => expect(document.querySelector(".emu-estados-error")?.textContent).toBe("No se encuentra el juego " + ID));
  });
});
