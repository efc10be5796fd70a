// The library's windowed list under the keyboard, at the size of a big library: jsdom lays nothing
// out, so the fixture gives the scrolling area and the list the sizes a 1000-pixel-wide window
// would (five cards a row, two rows a page) and moves the list up as the area scrolls.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { pintar } from "../../pruebas/apoyo";
import { PaginaBiblioteca } from "./PaginaBiblioteca";
import type { Juego } from "./contexto";

const ALTO_AREA = 900;
const CABECERA = 100;
const ALTO_FILA = 332;
const POR_FILA = 5;
const TOTAL = 10_000;

const nombre = (i: number) => `Juego ${String(i).padStart(5, "0")}`;
const juegos: Juego[] = Array.from({ length: TOTAL }, (_, i) => ({ id: `steam:${i}`, nombre: nombre(i), tienda: "steam", instalado: true }));

let cerrar: (() => Promise<void>) | undefined;
let deshacer: (() => void)[] = [];
let area: HTMLElement;

function sustituir<T extends object>(o: T, clave: string, d: PropertyDescriptor) {
  const antes = Object.getOwnPropertyDescriptor(o, clave);
  Object.defineProperty(o, clave, { configurable: true, ...d });
  deshacer.push(() => (antes ? Object.defineProperty(o, clave, antes) : delete (o as Record<string, unknown>)[clave]));
}

beforeEach(() => {
  const proto = HTMLElement.prototype;
  sustituir(proto, "clientHeight", { get: () => ALTO_AREA });
  sustituir(proto, "clientWidth", { get: () => 1000 });
  sustituir(proto, "scrollHeight", {
    get(this: HTMLElement) {
      const lista = this.querySelector<HTMLElement>(".biblioteca");
      return CABECERA + (lista ? parseFloat(lista.style.height) : 0);
    },
  });
  sustituir(Element.prototype, "getBoundingClientRect", {
    value(this: Element) {
      const arriba = this.closest("main.contenido")?.scrollTop ?? 0;
      const top = this.classList.contains("biblioteca") ? CABECERA - arriba : 0;
      return { top, left: 0, bottom: top, right: 0, width: 0, height: 0, x: 0, y: top, toJSON() {} };
    },
  });
});

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  for (const d of deshacer.reverse()) d();
  deshacer = [];
});

async function montar(lista: Juego[], extra: Partial<Parameters<typeof PaginaBiblioteca>[0]> = {}) {
  const p = await pintar(
    <main className="contenido">
      <input id="buscar" />
      <PaginaBiblioteca juegos={lista} jugar={() => {}} {...extra} />
    </main>,
  );
  cerrar = p.cerrar;
  area = p.contenedor.querySelector("main.contenido")!;
  return p;
}

async function tecla(key: string, en: Element = document.activeElement ?? document.body) {
  const ev = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true });
  await act(async () => void en.dispatchEvent(ev));
  return ev;
}

const dibujadas = () => [...area.querySelectorAll(".tarjeta-juego-nombre")].map((e) => e.textContent);
const enFoco = () => document.activeElement?.querySelector(".tarjeta-juego-nombre")?.textContent ?? null;

describe("paging the library with the keys", () => {
  it("PageDown keeps going with no card focused, and End and Home reach both ends of 10,000 games", async () => {
    await montar(juegos);
    expect(document.activeElement).toBe(document.body);
    const posiciones: number[] = [];
    for (let i = 0; i < 4; i++) {
      const ev = await tecla("PageDown");
      expect(ev.defaultPrevented).toBe(true);
      posiciones.push(area.scrollTop);
      // Two rows a page: the focused card is in the same column, two rows further each time.
      expect(enFoco()).toBe(nombre((i + 1) * 2 * POR_FILA));
      expect(dibujadas()).toContain(enFoco());
    }
    expect(posiciones).toEqual([1, 2, 3, 4].map((n) => n * 2 * ALTO_FILA));

    await tecla("End");
    expect(area.scrollTop).toBe(area.scrollHeight - ALTO_AREA);
    expect(enFoco()).toBe(nombre(TOTAL - 1));
    expect(dibujadas().at(-1)).toBe(nombre(TOTAL - 1));

    await tecla("PageUp");
    expect(enFoco()).toBe(nombre(TOTAL - 1 - 2 * POR_FILA));

    await tecla("Home");
    expect(area.scrollTop).toBe(0);
    expect(enFoco()).toBe(nombre(0));
    expect(dibujadas()[0]).toBe(nombre(0));
  });

  it("a focused card scrolled out of the drawn rows leaves focus on the list, and paging goes on from the view", async () => {
    await montar(juegos);
    const tarjeta = area.querySelectorAll<HTMLElement>(".tarjeta-juego-boton")[2];
    await act(async () => tarjeta.focus());
    await tecla("PageDown");
    expect(enFoco()).toBe(nombre(2 + 2 * POR_FILA));

    // The wheel takes the view far down: the focused card is no longer drawn.
    await act(async () => {
      area.scrollTop = 50_000;
      area.dispatchEvent(new Event("scroll"));
    });
    expect(dibujadas()).not.toContain(nombre(12));
    expect(document.activeElement).toBe(area.querySelector(".biblioteca"));

    await tecla("PageDown");
    const fila = Math.ceil((50_000 - CABECERA) / ALTO_FILA);
    expect(enFoco()).toBe(nombre((fila + 2) * POR_FILA));
    expect(area.scrollTop).toBe(50_000 + 2 * ALTO_FILA);
  });

  it("leaves the keys alone in a field outside the list, and with a modifier", async () => {
    await montar(juegos);
    const campo = area.querySelector<HTMLInputElement>("#buscar")!;
    await act(async () => campo.focus());
    for (const k of ["End", "PageDown"]) expect((await tecla(k, campo)).defaultPrevented).toBe(false);
    expect(area.scrollTop).toBe(0);
    const ev = new KeyboardEvent("keydown", { key: "End", ctrlKey: true, bubbles: true, cancelable: true });
    await act(async () => void document.body.dispatchEvent(ev));
    expect(ev.defaultPrevented).toBe(false);
  });
});

describe("covers of rows that scroll in", () => {
  const uno: Juego[] = [{ id: "steam:7", nombre: "Outer Wilds", tienda: "steam", instalado: true }];

  it.each([
    ["load", false],
    ["error", true],
  ] as const)("show the placeholder while the picture comes, and after a %s", async (evento, placeholderDespues) => {
    const url = `imagenes://portada-${evento}.png`;
    await montar(uno, { propias: { "steam:7": url } });
    const img = () => area.querySelector<HTMLImageElement>("img.portada-juego");
    const vacia = () => area.querySelector(".portada-vacia");
    // While it loads: the initials show, the picture is kept out of sight.
    expect(vacia()?.textContent).toBe("OW");
    expect(img()?.classList.contains("portada-cargando")).toBe(true);

    await act(async () => void img()!.dispatchEvent(new Event(evento)));
    expect(vacia() !== null).toBe(placeholderDespues);
    if (placeholderDespues) expect(img()).toBeNull();
    else expect(img()?.classList.contains("portada-cargando")).toBe(false);

    // Drawn again (as a row scrolling back in): a picture that failed is not tried again.
    await cerrar!();
    await montar(uno, { propias: { "steam:7": url } });
    if (placeholderDespues) {
      expect(img()).toBeNull();
      expect(vacia()?.textContent).toBe("OW");
    }
  });
});
