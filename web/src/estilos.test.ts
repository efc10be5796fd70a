import path from "node:path";
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

// A layer that covers the window and is blurred or animated for ever is repainted by the engine,
// in software, every frame the window shows: a whole core for a background.
const hoja = readFileSync(path.join(__dirname, "estilos.css"), "utf8").replace(/\/\*[\s\S]*?\*\//g, "");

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
    const caras = reglas(hoja)
      .filter((r) => aVentanaEntera(r.cuerpo))
      .filter((r) => /(^|[^-])filter:\s*blur/.test(r.cuerpo) || /animation:[^;]*infinite/.test(r.cuerpo))
      .map((r) => r.selector);
    expect(caras).toEqual([]);
  });
});
