// Exporting a code from the HUD and crosshair tabs: the code reaches the clipboard, and a refusal
// (the clipboard's or the native side's) is said instead of a success notice. The clipboard here
// takes a write only while a click is being handled, as the engine does.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, type PuenteFalso } from "../../../../pruebas/apoyo";
import muestras from "../../../muestras.json";
import { ROJO, VERDE } from "../../../avisos";
import { PestanaHud } from "./PestanaHud";
import { PestanaMirilla } from "./PestanaMirilla";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
let enClic = false;
let copiado: string | null = null;
let rechaza = false;
const avisos: [string, string][] = [];

class ItemFalso {
  constructor(readonly partes: Record<string, Promise<Blob> | Blob | string>) {}
}

const leerBlob = (b: Blob) =>
  new Promise<string>((listo, mal) => {
    const r = new FileReader();
    r.onload = () => listo(String(r.result));
    r.onerror = () => mal(r.error);
    r.readAsText(b);
  });

const permitido = () => {
  if (rechaza || !enClic) return Promise.reject(new DOMException("The request is not allowed", "NotAllowedError"));
  return null;
};

beforeEach(() => {
  copiado = null;
  rechaza = false;
  avisos.length = 0;
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: {
      writeText: (t: string) => permitido() ?? Promise.resolve().then(() => void (copiado = t)),
      write: (items: ItemFalso[]) =>
        permitido() ??
        (async () => {
          const parte = await items[0].partes["text/plain"];
          copiado = typeof parte === "string" ? parte : await leerBlob(parte);
        })(),
    },
  });
  (globalThis as { ClipboardItem?: unknown }).ClipboardItem = ItemFalso;
});

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  delete (navigator as { clipboard?: unknown }).clipboard;
  delete (globalThis as { ClipboardItem?: unknown }).ClipboardItem;
  document.body.innerHTML = "";
});

/** A user's click: the clipboard takes writes only while it is handled. */
async function pulsarDeVerdad(boton: Element | null) {
  if (!boton) throw new Error("nothing to click");
  await act(async () => {
    enClic = true;
    (boton as HTMLElement).click();
    enClic = false;
  });
}

const m = muestras as Record<string, unknown>;
// Every other command answers with its sample recorded from the native side.
const respuestas = (exportar: string, fallo: string | null) => ({
  ...Object.fromEntries(Object.keys(m).map((k) => [k, () => m[k]])),
  hud_fuentes: () => ["DejaVu Sans"],
  [exportar]: () => {
    if (fallo) throw fallo;
    return m[exportar];
  },
});

const pestanas = [
  {
    nombre: "HUD",
    exportar: "hud_exportar",
    boton: '[data-accion="exportar-hud"]',
    arbol: () => <PestanaHud visible biblioteca={[]} fondo={null} alAvisar={(t, c) => avisos.push([t, c])} />,
  },
  {
    nombre: "crosshair",
    exportar: "mirilla_exportar",
    boton: '[data-accion="exportar-mirilla"]',
    arbol: () => <PestanaMirilla visible biblioteca={[]} fondo={null} alAvisar={(t, c) => avisos.push([t, c])} />,
  },
];

describe.each(pestanas)("exporting from the $nombre tab", ({ exportar, boton, arbol }) => {
  it("puts the code on the clipboard and then says so", async () => {
    puente = instalarPuenteFalso(respuestas(exportar, null));
    cerrar = (await pintar(arbol())).cerrar;
    await asentar();
    await pulsarDeVerdad(document.querySelector(boton));
    await esperar(() => expect(avisos).toHaveLength(1));
    expect(copiado).toBe(m[exportar]);
    expect(avisos[0]).toEqual(["Código copiado: pégalo donde quieras", VERDE]);
  });

  it("says the clipboard refused instead of claiming the copy", async () => {
    puente = instalarPuenteFalso(respuestas(exportar, null));
    rechaza = true;
    cerrar = (await pintar(arbol())).cerrar;
    await asentar();
    await pulsarDeVerdad(document.querySelector(boton));
    await esperar(() => expect(avisos.length).toBe(1));
    expect(copiado).toBeNull();
    expect(avisos[0]).toEqual(["No se pudo copiar al portapapeles", ROJO]);
  });

  it("shows the native side's refusal and leaves the clipboard alone", async () => {
    puente = instalarPuenteFalso(respuestas(exportar, "El código no se pudo hacer"));
    cerrar = (await pintar(arbol())).cerrar;
    await asentar();
    await pulsarDeVerdad(document.querySelector(boton));
    await esperar(() => expect(avisos.length).toBe(1));
    expect(copiado).toBeNull();
    expect(avisos[0]).toEqual(["El código no se pudo hacer", ROJO]);
  });
});
