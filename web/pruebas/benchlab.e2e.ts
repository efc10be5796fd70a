// The lab history commands called from the application's page in Chromium against the real
// native side: a benchlab.json holding a result made on Windows (written before `os` existed) and
// one made here; each answer is a list the generated validators accept. Needs KESTRUN_TEST_APP to
// name the built test_app program.
import type { ChildProcess } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { validarRespuesta } from "../src/formas";
import type { Lab } from "../src/formas.gen";
import { arrancarNativo, type Canal } from "./canal_nativo";
import { POLITICA, arrancarChromium, asegurarConstruida, lanzar, programaDePrueba, servir, type Navegador } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const GUARDADO = [
  {
    fecha: 200, version: 3, version_gpu: 2, os: "linux", valida: true, puntos: { total: 900 },
    ajustes: [["Windows", "Debian GNU/Linux 13"]], curva: [[16, 1.5], [32, null]],
  },
  {
    fecha: 100, version: 3, version_gpu: 2, os: "", valida: true, puntos: { total: 1000 },
    ajustes: [["Windows", "Windows 11 Pro 26100"]],
  },
];

describe("the lab history against the real native side", () => {
  let nativo: { proceso: ChildProcess; canal: Canal };
  let servidor: Awaited<ReturnType<typeof servir>>;
  let chromium: Browser;
  let navegador: Navegador | undefined;
  let pagina: Page;

  const pedir = async (ruta: string, cuerpo?: unknown) => {
    const r = await fetch(nativo.canal.url + ruta, {
      method: cuerpo === undefined ? "GET" : "POST",
      headers: { "content-type": "application/json", "x-kestrun-token": nativo.canal.token },
      body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
    });
    return (await r.json()) as unknown;
  };
  async function invocar(cmd: "benchlab_historial" | "benchlab_borrar" | "benchlab_etiqueta", args: Record<string, unknown> = {}): Promise<Lab[]> {
    // From the page, the way its bridge reaches the native side.
    const r = await pagina.evaluate(
      async ({ cmd, args }) => {
        const canal = window.__KESTRUN__!.canal!;
        const respuesta = await fetch(`${canal.url}/invocar`, {
          method: "POST",
          headers: { "content-type": "application/json", "x-kestrun-token": canal.token },
          body: JSON.stringify({ cmd, args }),
        });
        return (await respuesta.json()) as { exito: boolean; valor: unknown };
      },
      { cmd, args },
    );
    if (!r.exito) throw new Error(`${cmd}: ${String(r.valor)}`);
    expect(validarRespuesta(cmd, r.valor)).toEqual([]);
    return r.valor as Lab[];
  }

  beforeAll(async () => {
    asegurarConstruida();
    nativo = await arrancarNativo(programaDePrueba());
    servidor = await servir(POLITICA.replace("connect-src 'self'", `connect-src 'self' ${nativo.canal.url}`));
    chromium = await arrancarChromium();
    navegador = await lanzar(chromium, "es-ES");
    pagina = await navegador.contexto.newPage();
    await pagina.addInitScript((canal) => (window.__KESTRUN__ = { canal }), nativo.canal);
    await pagina.goto(servidor.url);
  }, 180_000);

  afterAll(async () => {
    await navegador?.cerrar();
    await chromium?.close();
    await servidor?.cerrar();
    if (nativo) {
      await pedir("/parar", {}).catch(() => {});
      await new Promise((listo) => {
        if (nativo.proceso.exitCode !== null) listo(null);
        nativo.proceso.on("exit", listo);
        setTimeout(() => nativo.proceso.kill(), 30_000);
      });
    }
  });

  it("lists, relabels and deletes, each answer a valid list", async () => {
    const { datos } = (await pedir("/estado")) as { datos: string };
    writeFileSync(join(datos, "benchlab.json"), JSON.stringify(GUARDADO));

    const lista = await invocar("benchlab_historial");
    expect(lista.map((l) => [l.fecha, l.os, l.mejor])).toEqual([[200, "linux", true], [100, "windows", true]]);
    expect(lista[0].curva).toEqual([[16, 1.5], [32, 0]]);

    const etiquetada = await invocar("benchlab_etiqueta", { fecha: 100, etiqueta: "  Torre  " });
    expect(etiquetada[1].etiqueta).toBe("Torre");

    const borrada = await invocar("benchlab_borrar", { fecha: 200 });
    expect(borrada.map((l) => l.fecha)).toEqual([100]);
    expect(readFileSync(join(datos, "benchlab_borradas.json"), "utf8")).toBe("[200]");
  });
});
