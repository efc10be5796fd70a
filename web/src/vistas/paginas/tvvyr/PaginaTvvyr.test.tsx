import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, pulsarTecla, type PuenteFalso } from "../../../../pruebas/apoyo";
import PaginaTvvyr from "./PaginaTvvyr";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const PARADA = {
  activa: false, direccion: "", codigo: "", enlace: "", otras: [], qr: [], viendo: 0, espectadores: [], puerto: 0,
  puerto_cambiado: false, lista: false, error: null, codificador: null, mbps: null, justa: false, wifi_24: false,
  hevc: false, av1: false, archivo: null,
};

async function abrir(avisoVisto: string, web: Partial<typeof PARADA> = {}, codigoGuardado = "") {
  puente = instalarPuenteFalso({
    tvvyr_estado: () => ({ ajustes: { aviso_version: avisoVisto, cast: null, codigo_web: codigoGuardado }, conectada: false, version: "26.12.1" }),
    tvvyr_web_estado: () => ({ ...structuredClone(PARADA), ...web }),
    tvvyr_cast_estado: () => ({ activo: false, equipo: null, fase: "", error: null, cortafuegos: false }),
    tvvyr_web_monitores: () => [],
  });
  const p = await pintar(<PaginaTvvyr />);
  cerrar = p.cerrar;
  await esperar(() => expect(document.querySelector(".tv-pagina h3")).not.toBeNull());
  await asentar();
  return { vistos: () => puente!.llamadas.filter((l) => l.cmd === "tvvyr_aviso_visto").length };
}

const dialogo = (titulo: string) =>
  [...document.querySelectorAll(".dialogo-fondo")].find((d) => d.textContent?.includes(titulo)) ?? null;
const boton = (texto: string, dentro: ParentNode = document) =>
  [...dentro.querySelectorAll("button")].find((b) => b.textContent?.trim() === texto) ?? null;
const tipoElegido = () => document.querySelector(".chip-activo")?.textContent;

describe("the TV page's being-tested notice", () => {
  it("waits for nobody once this version's notice has been closed", async () => {
    const p = await abrir("26.12.1");
    expect(dialogo("TVvyr está en pruebas")).toBeNull();
    expect(p.vistos()).toBe(0);
  });

  // Each way of closing it hides it and marks it seen; the two report buttons then open the
  // application's suggestions dialog with their type.
  it.each([
    ["Entendido", undefined],
    ["Avisar de un fallo", "Algo va mal"],
    ["Proponer una mejora", "Sugerencia"],
    ["Escape", undefined],
  ])("closes with %s, marked seen, and opens the suggestions as %s", async (como, tipo) => {
    const p = await abrir("26.11.3");
    const aviso = dialogo("TVvyr está en pruebas");
    expect(aviso?.textContent).toContain("Esta parte todavía se está probando");
    if (como === "Escape") await pulsarTecla("Escape");
    else await pulsar(boton(como, aviso!));
    await asentar();
    expect(dialogo("TVvyr está en pruebas")).toBeNull();
    expect(p.vistos()).toBe(1);
    expect(dialogo("Sugerencias y problemas") === null).toBe(tipo === undefined);
    if (tipo) expect(tipoElegido()).toBe(tipo);
  });

  it("keeps the report buttons in the page's own notice", async () => {
    await abrir("26.12.1");
    const nota = [...document.querySelectorAll(".tv-aviso")].find((a) => a.textContent?.includes("avísame"))!;
    await pulsar(boton("Avisar de un fallo", nota));
    expect(tipoElegido()).toBe("Algo va mal");
  });
});

describe("the TV page's settings", () => {
  it("show the code the first start made, which the settings read before it had none", async () => {
    await abrir("26.12.1", { activa: true, codigo: "482913", direccion: "http://192.168.1.5:8765", enlace: "http://192.168.1.5:8765/482913" });
    const ajuste = [...document.querySelectorAll(".tv-ajuste")].find((a) => a.textContent?.includes("Código del navegador de la TV"))!;
    expect(ajuste.querySelector(".tv-codigo")?.textContent).toBe("482913");
  });

  // A closing for wrong codes ends with a new code while the page was open with the old one.
  it("follow the code the running server uses when it changed", async () => {
    await abrir("26.12.1", { activa: true, codigo: "222222", direccion: "http://192.168.1.5:8765", enlace: "http://192.168.1.5:8765/222222" }, "111111");
    const ajuste = [...document.querySelectorAll(".tv-ajuste")].find((a) => a.textContent?.includes("Código del navegador de la TV"))!;
    expect(ajuste.querySelector(".tv-codigo")?.textContent).toBe("222222");
  });
});
