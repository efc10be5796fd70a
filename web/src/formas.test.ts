import path from "node:path";
import { readFileSync } from "node:fs";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import { COMANDOS, NUMERO_COMANDOS } from "./comandos.gen";
import { validar, validarArgumentos, validarRespuesta, type Forma } from "./formas";
import { COMANDOS_SIN_DECLARAR, FORMAS_COMANDOS, NUMERO_DECLARADOS } from "./formas.gen";

const RAIZ = path.resolve(__dirname, "..");

describe("the command declarations on the page's side", () => {
  it("cover every command once: declared, or listed as not declared yet", () => {
    const declarados = Object.keys(FORMAS_COMANDOS);
    expect(declarados.length).toBe(NUMERO_DECLARADOS);
    const sin = [...COMANDOS_SIN_DECLARAR] as string[];
    expect(new Set([...declarados, ...sin]).size).toBe(NUMERO_COMANDOS);
    expect(declarados.filter((c) => sin.includes(c))).toEqual([]);
    for (const c of declarados) expect(Object.hasOwn(COMANDOS, c), c).toBe(true);
    // A new command comes with its declaration.
    expect(sin).toEqual([]);
  });

  it("reject a missing field, a wrong type and a wrong element, and accept extra keys", () => {
    const juego = { id: "steam:730", tienda: "steam", id_tienda: "730", nombre: "CS2", instalado: true, tamano: null, ultima_vez: 5 };
    expect(validarRespuesta("listar_juegos", [juego, { ...juego, extra: 1 }])).toEqual([]);
    const { nombre: _n, ...sinNombre } = juego;
    expect(validarRespuesta("listar_juegos", [sinNombre])).toEqual(["[0].nombre: missing"]);
    expect(validarRespuesta("listar_juegos", [{ ...juego, ultima_vez: "ayer" }])[0]).toMatch(/^\[0\]\.ultima_vez: expected entero \| nulo/);
    expect(validarRespuesta("version_app", 3)).toHaveLength(1);
    expect(validarRespuesta("savevyr_resumen", { "steam:730": { tamano: 1, copias: 1.5, ultima: null } })[0]).toMatch(/copias: expected entero/);
  });

  it("take a left-out optional argument and null alike, and nothing else", () => {
    expect(validarArgumentos("abrir_chats", {})).toEqual([]);
    expect(validarArgumentos("abrir_chats", { servicio: null, conectar: null })).toEqual([]);
    expect(validarArgumentos("abrir_chats", { servicio: "discord", conectar: true })).toEqual([]);
    expect(validarArgumentos("abrir_chats", { servicio: 1 })).toHaveLength(1);
    expect(validarArgumentos("abrir_web", {})).toEqual(["url: missing"]);
  });

  it("check a fixed-length list place by place", () => {
    const tupla: Forma = { c: "tupla", de: [{ c: "texto" }, { c: "alternativas", de: [{ c: "real" }, { c: "nulo" }] }] };
    expect(validar(tupla, ["pausa", null])).toEqual([]);
    expect(validar(tupla, ["pausa", 33.5])).toEqual([]);
    expect(validar(tupla, ["pausa"])).toHaveLength(1);
    expect(validar(tupla, ["pausa", 1, 2])).toHaveLength(1);
    expect(validar(tupla, [1, 2])).toEqual(["[0]: expected texto, got 1"]);
  });

  it("tell integers from other numbers", () => {
    const entero: Forma = { c: "entero" };
    expect(validar(entero, 3)).toEqual([]);
    expect(validar(entero, 3.5)).toHaveLength(1);
    expect(validar({ c: "real" }, 3.5)).toEqual([]);
  });
});

describe("tsc on calls through invocar", () => {
  it("rejects each mistake marked in the compile-fail file and accepts the right calls", () => {
    const archivo = path.join(RAIZ, "pruebas/no_compila/invocar.ts");
    const config = ts.getParsedCommandLineOfConfigFile(path.join(RAIZ, "tsconfig.json"), {}, {
      ...ts.sys,
      onUnRecoverableConfigFileDiagnostic: (d) => {
        throw new Error(ts.flattenDiagnosticMessageText(d.messageText, "\n"));
      },
    });
    const programa = ts.createProgram({ rootNames: [archivo], options: config!.options });
    const fuente = programa.getSourceFile(archivo)!;
    const lineasConError = new Set(
      ts
        .getPreEmitDiagnostics(programa)
        .filter((d) => d.file?.fileName === fuente.fileName && d.start !== undefined)
        .map((d) => fuente.getLineAndCharacterOfPosition(d.start!).line + 1),
    );
    const lineas = readFileSync(archivo, "utf8").split("\n");
    const esperadas = lineas.flatMap((l, i) => (l.includes("// no compila:") ? [i + 1] : []));
    expect(esperadas.length).toBeGreaterThan(5);
    expect([...lineasConError].sort((a, b) => a - b)).toEqual(esperadas);
  }, 180_000);
});
