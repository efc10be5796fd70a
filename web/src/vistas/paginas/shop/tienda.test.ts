import { describe, expect, it } from "vitest";
import { anadirPagina, cambiarMoneda, entradasDeseo, iniciales, leerJuego, mejorPrecio, mostrados, nombreNormal, urlTienda, type JuegoTienda, type Precio } from "./tienda";

const precio = (tienda: string, centimos: number | null, extra: Partial<Precio> = {}): Precio => ({
  tienda,
  ruta: `${tienda}-1`,
  gratis: false,
  precio: centimos === null ? null : `${(centimos / 100).toFixed(2).replace(".", ",")} €`,
  precio_antes: null,
  descuento: 0,
  centimos,
  divisa: centimos === null ? "" : "EUR",
  ...extra,
});
const juego = (nombre: string, precios: Precio[] = [], extra: Partial<JuegoTienda> = {}): JuegoTienda => ({
  ...leerJuego({ nombre, tienda: precios[0]?.tienda ?? "steam" })!,
  precios,
  ...extra,
});

describe("a card's best price", () => {
  const casos: { caso: string; precios: Precio[]; precio: string | null; desde: boolean }[] = [
    { caso: "the cheapest of one currency, with desde", precios: [precio("steam", 999), precio("gog", 749)], precio: "7,49 €", desde: true },
    { caso: "one free entry", precios: [precio("epic", 0, { gratis: true, precio: "Gratis" })], precio: "Gratis", desde: false },
    { caso: "free among paid: no desde", precios: [precio("steam", 999), precio("epic", 0, { gratis: true })], precio: "0,00 €", desde: false },
    { caso: "another currency does not compete", precios: [precio("gog", 999), precio("xbox", 100, { divisa: "USD" })], precio: "9,99 €", desde: false },
    { caso: "no price at all: the first entry", precios: [precio("gog", null)], precio: null, desde: false },
    { caso: "a price without hundredths loses", precios: [precio("gog", 999), precio("epic", null, { precio: "5 €", divisa: "EUR" })], precio: "9,99 €", desde: true },
  ];
  it.each(casos)("$caso", ({ precios, precio: esperado, desde }) => {
    const r = mejorPrecio(juego("X", precios));
    expect(r.precio?.precio ?? null).toBe(esperado);
    expect(r.desde).toBe(desde);
  });
});

describe("the page's lists", () => {
  it("appends a later page without names already listed", () => {
    const r = anadirPagina([juego("Some Game: Deluxe")], [juego("SOME GAME® Deluxe"), juego("Otro"), juego("otro!")]);
    expect(r.map((g) => g.nombre)).toEqual(["Some Game: Deluxe", "Otro"]);
    expect(nombreNormal("Café, Ñu 2")).toBe("caféñu2");
  });

  it("takes another currency's caps and drops a cap that is not among them", () => {
    const eur = { moneda: "EUR", topes: [5, 10, 20, 40] };
    expect(cambiarMoneda(eur, "20", { moneda: "USD", topes: [5, 10, 25, 50] })).toEqual({ moneda: { moneda: "USD", topes: [5, 10, 25, 50] }, precio: "" });
    expect(cambiarMoneda(eur, "10", { moneda: "USD", topes: [5, 10, 25, 50] }).precio).toBe("10");
    expect(cambiarMoneda(eur, "gratis", { moneda: "USD", topes: [5] }).precio).toBe("gratis");
    expect(cambiarMoneda(eur, "20", { moneda: "EUR", topes: [1] }).moneda).toBe(eur);
    expect(cambiarMoneda(eur, "20", { moneda: "USD", topes: [] }).moneda).toBe(eur);
  });

  it("filters the wishlist by name as typed and hides owned games", () => {
    const l = [juego("Portal 2"), juego("Hades", [], { tienes: ["steam"] })];
    expect(mostrados(l, "deseados", "port", false).map((g) => g.nombre)).toEqual(["Portal 2"]);
    expect(mostrados(l, "todas", "port", false)).toHaveLength(2);
    expect(mostrados(l, "todas", "", true).map((g) => g.nombre)).toEqual(["Portal 2"]);
  });

  it("wishes the game's own store entry and unwishes every wished one", () => {
    const g = juego("X", [precio("steam", 1), precio("gog", 2)], { tienda: "gog" });
    expect(entradasDeseo(g, new Set(), true).map((p) => p.tienda)).toEqual(["gog"]);
    expect(entradasDeseo({ ...g, tienda: "epic" }, new Set(), true).map((p) => p.tienda)).toEqual(["steam"]);
    expect(entradasDeseo(g, new Set(["steam:steam-1", "gog:gog-1"]), false)).toHaveLength(2);
    expect(entradasDeseo(juego("Y"), new Set(), true)).toEqual([]);
  });

  it("reads records defensively and makes covers and initials", () => {
    expect(leerJuego({ nombre: 3 })).toBeNull();
    const g = leerJuego({ nombre: "a", precios: [{ tienda: "steam", ruta: "1", precio: 5 }, { ruta: "x" }], tienes: ["gog", 1] })!;
    expect(g.precios).toHaveLength(1);
    expect(g.precios[0].precio).toBeNull();
    expect(g.tienes).toEqual(["gog"]);
    expect(iniciales("the witcher 3")).toBe("TW");
    expect(iniciales("  ¡Hola!  ")).toBe("H");
    expect(urlTienda("https://cdn.example/a.jpg", true)).toMatch(/_tienda\/cdn\.example\/a\.jpg$/);
    expect(urlTienda("http://cdn.example/a.jpg", true)).toBe("http://cdn.example/a.jpg");
    expect(urlTienda("https://cdn.example/a.jpg", false)).toBe("https://cdn.example/a.jpg");
  });
});
