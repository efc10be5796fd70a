import path from "node:path";
import { readFileSync, readdirSync } from "node:fs";
import { describe, expect, it } from "vitest";

// A layer that covers the window and is blurred or animated for ever is repainted by the engine,
// in software, every frame the window shows: a whole core for a background.
const leer = (archivo: string) => readFileSync(archivo, "utf8").replace(/\/\*[\s\S]*?\*\//g, "");
const hoja = leer(path.join(__dirname, "estilos.css"));
// The pages' own sheets are drawn in the same window.
const paginas = readdirSync(path.join(__dirname, "vistas"), { recursive: true, encoding: "utf8" })
  .filter((f) => f.endsWith(".css"))
  .map((f) => leer(path.join(__dirname, "vistas", f)));

function reglas(css: string): { selector: string; cuerpo: string }[] {
  const r: { selector: string; cuerpo: string }[] = [];
  for (const m of css.matchAll(/([^{}]+)\{([^{}]*)\}/g)) r.push({ selector: m[1].trim(), cuerpo: m[2] });
  return r;
}

const aVentanaEntera = (cuerpo: string) => /position:\s*fixed/.test(cuerpo) && /inset:/.test(cuerpo);

describe("estilos", () => {
  it("finds the background layer it checks", () => {
    expect(reglas(hoja).some((r) => r.selector === "body::before" && aVentanaEntera(r.cuerpo))).toBe(true);
  });

  it("keeps every window-sized layer free of blur and endless animation", () => {
    expect(paginas.length).toBeGreaterThan(0);
    const caras = [hoja, ...paginas]
      .flatMap(reglas)
      .filter((r) => aVentanaEntera(r.cuerpo))
      .filter((r) => /(^|[^-])filter:\s*blur/.test(r.cuerpo) || /animation:[^;]*infinite/.test(r.cuerpo))
      .map((r) => r.selector);
    expect(caras).toEqual([]);
  });
});
