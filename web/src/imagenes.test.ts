import { afterEach, describe, expect, it } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../pruebas/apoyo";
import { rutaImagen, urlImagen } from "./imagenes";

const PORTADA = "https://cdn.akamai.steamstatic.com/steam/apps/570/header.jpg?t=1";
let puente: PuenteFalso | undefined;

function densidad(valor: number) {
  Object.defineProperty(window, "devicePixelRatio", { value: valor, configurable: true });
}

afterEach(() => {
  puente?.quitar();
  puente = undefined;
  densidad(1);
});

describe("urlImagen", () => {
  it("leaves every address alone outside the application", () => {
    expect(urlImagen(PORTADA, true)).toBe(PORTADA);
    expect(rutaImagen("portadas/x.png")).toBe("portadas/x.png");
  });

  it.each([
    [PORTADA, false, 1, "imagenes://localhost/cdn.akamai.steamstatic.com/steam/apps/570/header.jpg?t=1"],
    [PORTADA, true, 1, "imagenes://localhost/_mini/cdn.akamai.steamstatic.com/steam/apps/570/header.jpg?t=1"],
    [PORTADA, true, 1.25, "imagenes://localhost/_mini/cdn.akamai.steamstatic.com/steam/apps/570/header.jpg?t=1"],
    [PORTADA, true, 2, "imagenes://localhost/cdn.akamai.steamstatic.com/steam/apps/570/header.jpg?t=1"],
    ["https://images.gog-statics.com/a.webp", false, 1, "imagenes://localhost/images.gog-statics.com/a.webp"],
    ["https://IMAGES.gog-statics.com/a.webp", false, 1, "https://IMAGES.gog-statics.com/a.webp"],
    ["https://thumbnails.libretro.com/Sega/a.png", true, 1, "imagenes://localhost/_mini/thumbnails.libretro.com/Sega/a.png"],
    ["https://cdn.fastly.steamstatic.com/a.jpg", false, 1, "https://cdn.fastly.steamstatic.com/a.jpg"],
    ["http://cdn.akamai.steamstatic.com/a.jpg", false, 1, "http://cdn.akamai.steamstatic.com/a.jpg"],
    ["https://example.com/a.jpg", true, 1, "https://example.com/a.jpg"],
    ["https://cdn.akamai.steamstatic.com.evil.test/a.jpg", false, 1, "https://cdn.akamai.steamstatic.com.evil.test/a.jpg"],
  ])("inside the application, %s (small %s, ratio %s) → %s", (direccion, pequena, ratio, esperado) => {
    puente = instalarPuenteFalso();
    densidad(ratio);
    expect(urlImagen(direccion, pequena)).toBe(esperado);
  });

  it("uses the base address the shell gives, and serves relative paths through it", () => {
    puente = instalarPuenteFalso();
    window.__KESTRUN__ = { imagenes: "http://imagenes.localhost" };
    expect(urlImagen("https://m.media-amazon.com/images/I/x.jpg")).toBe(
      "http://imagenes.localhost/m.media-amazon.com/images/I/x.jpg",
    );
    expect(rutaImagen("/propias/zelda.png")).toBe("http://imagenes.localhost/propias/zelda.png");
  });
});
