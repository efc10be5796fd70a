import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { asentar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import PaginaLootvyr from "./PaginaLootvyr";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const fila = (nombre: string, extra: Record<string, unknown> = {}) => ({
  carpeta: `gog-${nombre.toLowerCase()}`, nombre, tienda: "gog", tienda_nombre: "GOG", fin: null, fuente: "GamerPower",
  generos: [], desarrolladores: [], descripcion: "", nivel: "sin_datos", portada: null, fondo: null, en_app: false,
  obtenido: false, detectado: false, vigilable: false, oculto: false, ...extra,
});

/** The page on a feed of `filas`, the command `cmd` held until the test answers it. */
async function paginaCon(filas: unknown[], cmd: string, otras: Record<string, () => unknown> = {}) {
  const pendientes: { resolver: (v: unknown) => void; rechazar: (e: unknown) => void }[] = [];
  puente = instalarPuenteFalso({
    lootvyr_lista: () => filas,
    lootvyr_revisar: () => [],
    lootvyr_ajustes: () => ({ avisos: false, abrir_en: "", ocultas: [] }),
    ...otras,
    [cmd]: () => new Promise((resolver, rechazar) => pendientes.push({ resolver, rechazar })),
  });
  const avisos: [string, string][] = [];
  const p = await pintar(<PaginaLootvyr alAvisar={(t, c) => avisos.push([t, c])} />);
  cerrar = p.cerrar;
  await asentar();
  return { c: p.contenedor, pendientes, avisos };
}
const boton = (c: HTMLElement, texto: string) => [...c.querySelectorAll("button")].find((b) => b.textContent === texto);
const tarjeta = (c: HTMLElement, carpeta: string) => c.querySelector(`.loot-tarjeta[data-carpeta="${carpeta}"]`);

describe("the Lootvyr page", () => {
  it("shows a mark at once and puts it back, with the error in the warning colour, when the native side refuses it", async () => {
    const { c, pendientes, avisos } = await paginaCon([fila("Uno"), fila("Dos", { obtenido: true })], "lootvyr_marcar");
    await pulsar(tarjeta(c, "gog-uno")?.querySelector(".loot-portada"));
    await asentar();
    await pulsar(boton(c, "Ya lo tengo"));
    expect(puente!.llamadas.filter((l) => l.cmd === "lootvyr_marcar").map((l) => l.args)).toEqual([{ carpeta: "gog-uno", obtenido: true }]);
    expect(tarjeta(c, "gog-uno")!.classList.contains("obtenido")).toBe(true);
    expect(boton(c, "Quitar «Obtenido»")).toBeTruthy();

    pendientes[0].rechazar("Esta oferta ya no está");
    await asentar();
    expect(tarjeta(c, "gog-uno")!.classList.contains("obtenido")).toBe(false);
    expect(boton(c, "Ya lo tengo")).toBeTruthy();
    expect(avisos).toEqual([["Esta oferta ya no está", "#ff4d5e"]]);
    // The other game's own mark is left as it was.
    expect(tarjeta(c, "gog-dos")!.classList.contains("obtenido")).toBe(true);

    // Taken back on an obtained game, a refusal gives it back its mark as well.
    await pulsar(c.querySelector(".loot-cerrar"));
    await pulsar(tarjeta(c, "gog-dos")?.querySelector(".loot-portada"));
    await asentar();
    await pulsar(boton(c, "Quitar «Obtenido»"));
    expect(tarjeta(c, "gog-dos")!.classList.contains("obtenido")).toBe(false);
    pendientes[1].rechazar("sin carpeta");
    await asentar();
    expect(tarjeta(c, "gog-dos")!.classList.contains("obtenido")).toBe(true);
  });

  it("keeps a mark the native side took", async () => {
    const { c, pendientes, avisos } = await paginaCon([fila("Uno")], "lootvyr_marcar");
    await pulsar(tarjeta(c, "gog-uno")?.querySelector(".loot-portada"));
    await asentar();
    await pulsar(boton(c, "Ya lo tengo"));
    pendientes[0].resolver(null);
    await asentar();
    expect(tarjeta(c, "gog-uno")!.classList.contains("obtenido")).toBe(true);
    expect(avisos).toEqual([]);
  });

  it("brings a game hidden from its card back when hiding it fails", async () => {
    const { c, pendientes } = await paginaCon([fila("Uno"), fila("Dos")], "lootvyr_cambiar");
    await pulsar(tarjeta(c, "gog-uno")?.querySelector(".loot-ocultar"));
    expect(puente!.llamadas.filter((l) => l.cmd === "lootvyr_cambiar").map((l) => l.args)).toEqual([{ juego: "gog-uno", oculto: true }]);
    expect(tarjeta(c, "gog-uno")).toBeNull();
    pendientes[0].rechazar("no se pudo escribir");
    await asentar();
    expect(tarjeta(c, "gog-uno")).not.toBeNull();
  });

  it("says a refresh failed and keeps the list it had, with that list's date", async () => {
    let vieja: unknown = null;
    const { c, pendientes, avisos } = await paginaCon([fila("Uno")], "lootvyr_actualizar", { lootvyr_lista_vieja: () => vieja });
    expect(c.querySelector(".loot-vieja")).toBeNull();
    await pulsar([...c.querySelectorAll("button")].find((b) => b.textContent?.includes("Actualizar")));
    vieja = { actualizado: Date.UTC(2026, 11, 24, 12) / 1000, vieja: false, fallida: true };
    pendientes[0].rechazar("No se ha podido renovar la lista de juegos gratis. Sigues viendo la última que llegó.");
    await asentar();
    expect(avisos).toEqual([["No se ha podido renovar la lista de juegos gratis. Sigues viendo la última que llegó.", "#ff4d5e"]]);
    expect(tarjeta(c, "gog-uno")).not.toBeNull();
    expect(c.querySelector(".loot-vieja")?.textContent).toMatch(/^Lista del 24 .*: no se ha podido renovar ahora\.$/);
  });
});
