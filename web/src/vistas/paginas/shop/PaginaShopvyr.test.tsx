import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { asentar, escribir, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import PaginaShopvyr from "./PaginaShopvyr";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const juego = (nombre: string, ruta = nombre.toLowerCase()) => ({
  tienda: "gog",
  appid: null,
  nombre,
  portada: null,
  precios: [{ tienda: "gog", ruta, gratis: false, precio: "7,49 €", precio_antes: null, descuento: 0, centimos: 749, divisa: "EUR" }],
  tienes: [],
});
const respuesta = (juegos: unknown[], extra: Record<string, unknown> = {}) => ({ juegos, total: 0, mas: false, fallos: [], ilegibles: [], moneda: "EUR", topes: [5, 10, 20, 40], ...extra });

async function pasar(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}
const nombres = (c: HTMLElement) => [...c.querySelectorAll(".shop-nombre")].map((e) => e.textContent);
const busquedas = () => puente!.llamadas.filter((l) => l.cmd === "shopvyr_buscar");

describe("the store page", () => {
  it("searches once 500 ms after the last key and drops a late older answer", async () => {
    const pendientes: ((v: unknown) => void)[] = [];
    puente = instalarPuenteFalso({
      shopvyr_generos: () => [],
      shopvyr_deseados_claves: () => [],
      shopvyr_buscar: () => new Promise((r) => pendientes.push(r)),
    });
    const p = await pintar(<PaginaShopvyr />);
    cerrar = p.cerrar;
    await asentar();
    expect(busquedas()).toHaveLength(1);
    const caja = p.contenedor.querySelector<HTMLInputElement>(".shop-buscar")!;
    for (const t of ["p", "po", "por"]) {
      await escribir(caja, t);
      await pasar(200);
    }
    expect(busquedas()).toHaveLength(1);
    await pasar(300);
    expect(busquedas()).toHaveLength(2);
    expect((busquedas()[1].args.filtros as { texto: string }).texto).toBe("por");
    pendientes[1](respuesta([juego("Portal")]));
    await asentar();
    pendientes[0](respuesta([juego("Viejo")]));
    await asentar();
    expect(nombres(p.contenedor)).toEqual(["Portal"]);
  });

  it("switches to the answer's currency caps, resets the cap, and page 2 adds no repeats", async () => {
    const respuestas = [
      respuesta([juego("A")]),
      respuesta([juego("A")], { moneda: "USD", topes: [5, 10, 25, 50], mas: true }),
      respuesta([juego("A"), juego("B")], { moneda: "USD", topes: [5, 10, 25, 50], mas: true }),
      respuesta([juego("a!"), juego("C")], { moneda: "USD", topes: [5, 10, 25, 50] }),
    ];
    puente = instalarPuenteFalso({ shopvyr_generos: () => [], shopvyr_deseados_claves: () => [], shopvyr_buscar: () => respuestas.shift() });
    const p = await pintar(<PaginaShopvyr />);
    cerrar = p.cerrar;
    await asentar();
    const sel = p.contenedor.querySelector<HTMLSelectElement>(".shop-precio-sel")!;
    await act(async () => {
      sel.value = "20";
      sel.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await asentar();
    expect(busquedas()[1].args.filtros).toMatchObject({ precio: "20" });
    await asentar();
    expect([...sel.options].map((o) => o.value)).toEqual(["", "gratis", "5", "10", "25", "50"]);
    expect(sel.value).toBe("");
    expect(busquedas()[2].args.filtros).toMatchObject({ precio: "" });
    await asentar();
    await pulsar(p.contenedor.querySelector(".shop-ver-mas"));
    await asentar();
    expect(busquedas()[3].args.pagina).toBe(1);
    expect(nombres(p.contenedor)).toEqual(["A", "B", "C"]);
  });

  it("names the stores that answered what cannot be read apart, and says the native side's words when none can be read", async () => {
    let r: () => unknown = () => respuesta([juego("Uno")], { fallos: ["Epic Games"], ilegibles: ["Steam", "GOG"] });
    puente = instalarPuenteFalso({
      shopvyr_generos: () => [],
      shopvyr_deseados_claves: () => [],
      shopvyr_buscar: () => r(),
    });
    const p = await pintar(<PaginaShopvyr />);
    cerrar = p.cerrar;
    await asentar();
    const avisos = () => [...p.contenedor.querySelectorAll(".shop-fallos")].map((e) => e.textContent);
    expect(avisos()).toEqual(["Sin respuesta de: Epic Games", "No se entiende lo que ha respondido: Steam, GOG"]);
    expect(nombres(p.contenedor)).toEqual(["Uno"]);

    r = () => Promise.reject("Las tiendas han respondido algo que no se entiende. Inténtalo más tarde.");
    await escribir(p.contenedor.querySelector<HTMLInputElement>(".shop-buscar")!, "x");
    await pasar(500);
    await asentar();
    expect(p.contenedor.querySelector(".shop-mensaje")?.textContent).toBe("Las tiendas han respondido algo que no se entiende. Inténtalo más tarde.");
    expect(p.contenedor.textContent).not.toContain("Ningún juego coincide");
  });

  it("rolls a failed wish back and shows the native sentence in red", async () => {
    const avisos: [string, string][] = [];
    puente = instalarPuenteFalso({
      shopvyr_generos: () => [],
      shopvyr_deseados_claves: () => [],
      shopvyr_buscar: () => respuesta([juego("A")]),
      shopvyr_ficha: () => Promise.reject(new Error("sin ficha")),
      shopvyr_desear: () => Promise.reject("Tu lista de deseados está llena (300)"),
    });
    const p = await pintar(<PaginaShopvyr alAvisar={(t, c) => avisos.push([t, c])} />);
    cerrar = p.cerrar;
    await asentar();
    await pulsar(p.contenedor.querySelector(".shop-tarjeta"));
    await pasar(250);
    expect(puente.llamadas.filter((l) => l.cmd === "shopvyr_ficha")).toHaveLength(1);
    const boton = p.contenedor.querySelector(".shop-desear")!;
    expect(boton.classList.contains("activo")).toBe(false);
    await pulsar(boton);
    expect(puente.llamadas.find((l) => l.cmd === "shopvyr_desear")?.args).toEqual({
      juegos: [{ nombre: "A", tienda: "gog", ruta: "a", appid: null, portada: null }],
      si: true,
    });
    await asentar();
    expect(p.contenedor.querySelector(".shop-desear")!.classList.contains("activo")).toBe(false);
    expect(avisos).toEqual([["Tu lista de deseados está llena (300)", "#ff4d5e"]]);
    expect(p.contenedor.querySelector(".shop-requisitos")?.textContent).toBe("No se conocen los requisitos de este juego");
  });

  it("in the wishlist tab a removed wish keeps its card only when it is on the Steam wishlist", async () => {
    const conSteam = { ...juego("Steam Tambien", "s"), deseado_steam: true };
    const soloLocal = juego("Solo Local", "l");
    puente = instalarPuenteFalso({
      shopvyr_generos: () => [],
      shopvyr_deseados_claves: () => ["gog:s", "gog:l"],
      shopvyr_buscar: () => respuesta([]),
      shopvyr_deseados: () => ({ juegos: [conSteam, soloLocal], steam: "bien", fallos: [] }),
      shopvyr_ficha: () => Promise.reject(new Error("sin ficha")),
      shopvyr_desear: () => null,
    });
    const p = await pintar(<PaginaShopvyr />);
    cerrar = p.cerrar;
    await asentar();
    await pulsar(p.contenedor.querySelector('[data-pestana="deseados"]'));
    await asentar();
    expect(nombres(p.contenedor)).toEqual(["Steam Tambien", "Solo Local"]);
    for (const nombre of ["Steam Tambien", "Solo Local"]) {
      await pulsar(p.contenedor.querySelector(`.shop-tarjeta[data-nombre="${nombre}"]`));
      await pulsar(p.contenedor.querySelector(".shop-desear"));
      await asentar();
      await pulsar(p.contenedor.querySelector(".shop-cerrar"));
    }
    expect(puente.llamadas.filter((l) => l.cmd === "shopvyr_desear").map((l) => l.args.si)).toEqual([false, false]);
    expect(nombres(p.contenedor)).toEqual(["Steam Tambien"]);
    expect(p.contenedor.querySelector(".shop-corazon")?.getAttribute("title")).toBe("En tus deseados de Steam");
  });
});
