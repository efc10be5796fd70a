import path from "node:path";
import { existsSync, readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

// Everything the page's script reaches through static imports is fetched, parsed and run before the
// main view can draw. Modules the main view does not draw must be reached only through
// `import()`, so they load after it.
function cerradoEstatico(entrada: string): Set<string> {
  const vistos = new Set<string>();
  const pendientes = [entrada];
  while (pendientes.length > 0) {
    const archivo = pendientes.pop()!;
    if (vistos.has(archivo)) continue;
    vistos.add(archivo);
    const fuente = readFileSync(archivo, "utf8").replace(/\/\*[\s\S]*?\*\//g, "").replace(/\/\/.*$/gm, "");
    // `import x from "./y"` and `export … from "./y"`, but not `import("./y")` nor type-only ones.
    for (const m of fuente.matchAll(/^\s*(?:import|export)\s+(?!type\b)(?:[^"';]*?\sfrom\s+)?["'](\.[^"']+)["']/gm)) {
      const base = path.resolve(path.dirname(archivo), m[1]);
      const real = [base, `${base}.ts`, `${base}.tsx`].find((c) => existsSync(c) && /\.(ts|tsx)$/.test(c));
      if (real) pendientes.push(real);
    }
  }
  return vistos;
}

const raiz = path.join(__dirname);
const relativo = (a: string) => path.relative(raiz, a).split(path.sep).join("/");

describe("first load", () => {
  const cargado = new Set([...cerradoEstatico(path.join(raiz, "main.tsx"))].map(relativo));

  it("follows the entry's static imports to the main view", () => {
    expect(cargado).toContain("vistas/App.tsx");
    expect(cargado).toContain("vistas/VistaPrincipal.tsx");
    expect(cargado).toContain("vistas/PaginaBiblioteca.tsx");
  });

  it.each([
    ["vistas/Opciones.tsx"],
    ["vistas/chats/VistasChat.tsx"],
    ["vistas/Bienvenida.tsx"],
    ["vistas/Tour.tsx"],
    ["vistas/paginas/PaginaSavevyr.tsx"],
    ["vistas/paginas/PartidasJuego.tsx"],
  ])("leaves %s for after the first paint", (modulo) => {
    expect(existsSync(path.join(raiz, modulo))).toBe(true);
    expect(cargado).not.toContain(modulo);
  });
});

describe("entry", () => {
  const entrada = new Set([...cerradoEstatico(path.join(raiz, "arranque.ts"))].map(relativo));

  // The first frame waits for what the entry reaches statically; the page's script comes after it.
  it.each([["main.tsx"], ["vistas/App.tsx"], ["idioma.ts"]])("reaches %s only after the first frame", (modulo) => {
    expect(existsSync(path.join(raiz, modulo))).toBe(true);
    expect(entrada).not.toContain(modulo);
  });

  it("is the script the page loads", () => {
    const html = readFileSync(path.join(raiz, "..", "index.html"), "utf8");
    expect([...html.matchAll(/<script[^>]*\ssrc="([^"]+)"/g)].map((m) => m[1])).toEqual(["/src/arranque.ts"]);
  });
});

