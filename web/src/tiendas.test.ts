import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cargarIdioma, ponerIdioma } from "./idioma";
import { CLAVES_TIENDAS, ordenarTiendas, tiendaInfo } from "./tiendas";

beforeAll(() => cargarIdioma("en"));
afterEach(() => ponerIdioma("es"));

describe("tiendaInfo", () => {
  it("gives a store's name, colour and console flag", () => {
    expect(tiendaInfo("nintendo")).toEqual({ nombre: "Nintendo", color: "#ff3b4e", consola: true });
    expect(tiendaInfo("steam")).toEqual({ nombre: "Steam", color: "#66c0f4", consola: false });
  });

  it("shows an unknown key as itself in grey", () => {
    expect(tiendaInfo("desconocida")).toEqual({ nombre: "desconocida", color: "#8a93b2", consola: false });
    expect(tiendaInfo("constructor").nombre).toBe("constructor");
  });

  it("translates only the store without a launcher", () => {
    ponerIdioma("en");
    expect(tiendaInfo("sinlauncher").nombre).toBe("No launcher");
    expect(tiendaInfo("gog").nombre).toBe("GOG");
  });
});

describe("ordenarTiendas", () => {
  it("puts the first four, then more installed, then more owned; consoles next; no launcher last", () => {
    const orden = ordenarTiendas(null, { gog: 3, ea: 5, ankama: 0, xbox: 5 }, { xbox: 9, ea: 5 }, false);
    expect(orden.slice(0, 7)).toEqual(["steam", "epic", "ubisoft", "ankama", "xbox", "ea", "gog"]);
    expect(orden.slice(-4)).toEqual(["playstation", "nintendo", "emuvyr", "sinlauncher"]);
    expect([...orden].sort()).toEqual([...CLAVES_TIENDAS].sort());
  });

  it("leaves the emulators out of the store build", () => {
    expect(ordenarTiendas(null, {}, {}, true)).not.toContain("emuvyr");
    expect(ordenarTiendas(["emuvyr", "gog"], {}, {}, true)[0]).toBe("gog");
  });

  it("follows a saved order first, dropping unknown and repeated keys, then the computed rest", () => {
    const orden = ordenarTiendas(["gog", "nope", "sinlauncher", "gog"], { ea: 2 }, {}, false);
    expect(orden.slice(0, 7)).toEqual(["gog", "sinlauncher", "steam", "epic", "ubisoft", "ankama", "ea"]);
    expect(orden.filter((c) => c === "gog")).toHaveLength(1);
    expect(orden).not.toContain("nope");
  });
});
