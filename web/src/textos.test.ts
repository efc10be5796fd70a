// Checks that hold the front end's texts and commands together as the code grows.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { TEMAS } from "./ajustes";
import { cargarIdioma, formasPlural, opcionesIdioma, ponerIdioma, regiones, traducir } from "./idioma";
import { manejadoresEjemplo } from "./vistaPrevia";
import { textosDinamicos } from "./textosDinamicos";

const SRC = resolve(__dirname);
const RAIZ = resolve(SRC, "../..");

function fuentes(carpeta = SRC): string[] {
  return readdirSync(carpeta, { withFileTypes: true }).flatMap((e) => {
    const ruta = join(carpeta, e.name);
    if (e.isDirectory()) return fuentes(ruta);
    return /\.(ts|tsx)$/.test(e.name) && !/\.test\.tsx?$/.test(e.name) ? [ruta] : [];
  });
}

/** Every string literal passed as the first argument of `funcion(...)`. */
function literales(funcion: string): { texto: string; archivo: string }[] {
  const patron = new RegExp(`\\b${funcion}(?:<[^>]*>)?\\(\\s*(["'\`])((?:\\\\.|(?!\\1).)*)\\1`, "gs");
  return fuentes().flatMap((archivo) =>
    [...readFileSync(archivo, "utf8").matchAll(patron)].map((m) => ({
      texto: m[1] === "`" ? m[2] : (JSON.parse(`"${m[2].replace(/\\'/g, "'").replace(/"/g, '\\"')}"`) as string),
      archivo: archivo.slice(SRC.length + 1),
    })),
  );
}

const tablas = Object.fromEntries(
  readdirSync(join(SRC, "idiomas"))
    .filter((f) => f.endsWith(".json"))
    .map((f) => [f.replace(/\.json$/, ""), JSON.parse(readFileSync(join(SRC, "idiomas", f), "utf8"))]),
) as Record<string, Record<string, string>>;

const marcadores = (t: string) => [...t.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

/** Each form of a counted text holds the source's placeholders; a plain text its own. */
function marcadoresDeCadaForma(t: string): string[][] {
  const plural = formasPlural(t);
  return plural ? Object.values(plural.formas).map((f) => marcadores(f!)) : [marcadores(t)];
}

describe("translation tables", () => {
  it("ship English", () => {
    expect(Object.keys(tablas)).toContain("en");
  });

  it("are named after offered codes", () => {
    const ofrecidos = opcionesIdioma.map((o) => o.valor);
    for (const codigo of Object.keys(tablas)) {
      expect(ofrecidos, codigo).toContain(codigo);
      expect(codigo, "Spanish is the source, never a table").not.toBe("es");
    }
  });

  it("all have English's keys, non-empty values and the same placeholders", () => {
    const claves = Object.keys(tablas.en).sort();
    for (const [codigo, tabla] of Object.entries(tablas)) {
      expect(Object.keys(tabla).sort(), codigo).toEqual(claves);
      for (const [clave, valor] of Object.entries(tabla)) {
        expect(typeof valor === "string" && valor.length > 0, `${codigo}: ${clave}`).toBe(true);
        const fuente = marcadoresDeCadaForma(clave)[0];
        for (const forma of marcadoresDeCadaForma(valor)) expect(forma, `${codigo}: ${clave}`).toEqual(fuente);
        expect(formasPlural(valor) === null, `${codigo}: ${clave} counted in both or neither`).toBe(formasPlural(clave) === null);
      }
    }
  });

  it("give every counted text each form its language's plural rules ask for", () => {
    for (const [codigo, tabla] of Object.entries(tablas)) {
      const categorias = new Intl.PluralRules(codigo).resolvedOptions().pluralCategories;
      for (const [clave, valor] of Object.entries(tabla)) {
        const plural = formasPlural(valor);
        if (!plural) continue;
        expect(plural.variable, `${codigo}: ${clave}`).toBe(formasPlural(clave)?.variable);
        for (const c of categorias) expect(plural.formas[c], `${codigo} ${c}: ${clave}`).toBeDefined();
      }
    }
  });

  it("say every text in the language switched to, with nothing left of the one before", async () => {
    const codigos = ["es", ...Object.keys(tablas), "es"];
    await Promise.all(codigos.map((c) => cargarIdioma(c)));
    try {
      for (let i = 1; i < codigos.length; i++) {
        ponerIdioma(codigos[i]);
        const tabla = tablas[codigos[i]];
        const antes = tablas[codigos[i - 1]];
        const quedan = Object.keys(tablas.en).filter((clave) => traducir(clave) !== (tabla ? tabla[clave] : clave));
        expect(quedan, `${codigos[i - 1]} → ${codigos[i]}${antes ? "" : " (from the source)"}`).toEqual([]);
      }
    } finally {
      ponerIdioma("es");
    }
  });

  it("never hand a sentence on in its Spanish source where the language has other words", () => {
    // The languages that share no sentence with Spanish; and the texts that are not Spanish to begin with.
    const lejanas = ["en", "de", "ja", "zh-CN", "ru", "pl", "ar"];
    const noEspanolas = new Set(["LibreHardwareMonitor: Options → Remote Web Server → Run."]);
    const palabras = (t: string) => t.replace(/\{\w+\}/g, " ").split(/\s+/).filter((p) => /\p{L}/u.test(p)).length;
    for (const codigo of lejanas.filter((c) => tablas[c])) {
      const sinTraducir = Object.entries(tablas[codigo])
        .filter(([clave, valor]) => valor === clave && palabras(clave) >= 3 && !noEspanolas.has(clave))
        .map(([clave]) => clave);
      expect(sinTraducir, codigo).toEqual([]);
    }
  });

  it("cover every text the code translates", () => {
    const dinamicos = [
      ...Object.values(TEMAS).flatMap((t) => [t.nombre, t.descripcion]),
      ...regiones.map((r) => r.titulo),
      opcionesIdioma[0].nombre,
      "Sin launcher",
      ...textosDinamicos(),
    ];
    const faltan = [
      ...literales("traducir").filter(({ texto }) => !Object.hasOwn(tablas.en, texto)),
      ...literales("traducirPlural").filter(({ texto }) => !Object.hasOwn(tablas.en, texto) || !formasPlural(texto)),
      ...dinamicos.filter((t) => !Object.hasOwn(tablas.en, t)).map((texto) => ({ texto, archivo: "tables" })),
    ];
    expect(faltan).toEqual([]);
  });
});

function comandosConocidos(): Set<string> | null {
  const generado = join(SRC, "comandos.gen.ts");
  if (existsSync(generado)) {
    // Every quoted name in the generated table; mode words are harmless extras.
    return new Set([...readFileSync(generado, "utf8").matchAll(/"([a-z0-9_]+)"/g)].map((m) => m[1]));
  }
  const tabla = join(RAIZ, "src/puente/comandos.tsv");
  if (existsSync(tabla)) {
    return new Set(
      readFileSync(tabla, "utf8")
        .split("\n")
        .filter((l) => l.trim() && !l.startsWith("#"))
        .map((l) => l.split("\t")[0].trim()),
    );
  }
  return null;
}

describe("commands called by the page", () => {
  const llamados = literales("invocar");
  const conocidos = comandosConocidos();

  it("are found by the check", () => {
    expect(llamados.map((l) => l.texto)).toContain("configuracion_interfaz");
  });

  it.skipIf(conocidos === null)("all name a command of the native table", () => {
    expect(llamados.filter(({ texto }) => !conocidos!.has(texto))).toEqual([]);
  });

  it("all have a preview handler", () => {
    expect(llamados.filter(({ texto }) => !Object.hasOwn(manejadoresEjemplo, texto))).toEqual([]);
  });
});
