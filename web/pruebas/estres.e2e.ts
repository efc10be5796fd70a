// The stress history commands called from the application's page in Chromium against the real
// native side: an estres.json of two results (one with its curve and sensor rows), the list each
// command answers checked by the generated validators, and the CSV export written where the
// headless save dialog chose. Needs KESTRUN_TEST_APP to name the built test_app program.
import type { ChildProcess } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { validarRespuesta } from "../src/formas";
import type { Estres } from "../src/formas.gen";
import { arrancarNativo, type Canal } from "./canal_nativo";
import { POLITICA, arrancarChromium, asegurarConstruida, lanzar, programaDePrueba, servir, type Navegador } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const GUARDADO = [
  {
    fecha: 1_750_000_200, os: "linux", fin: "calor", detalle: "cpu", calor_temp: 95.5, etiqueta: "",
    cpu: { errores: 0, de_windows: 0, hecho: 1200, parar: 1 },
    whea: { total: 1, procesador: 1, memoria: 0, pcie: 0, driver: 0 },
    curva: [{ s: 12, ct: 71.26, cw: 118.3, cm: 5201, cu: 100, rt: 44.5, ru: 61.2, e: 0 }],
    sensores: [{ grupo: "CPU", nombre: "Voltaje", n: null, unidad: "V", ahora: 1.2, min: 0.9, max: 1.35 }],
  },
  { fecha: 1_750_000_100, os: "linux", fin: "completa", opciones: { minutos: 10, ventiladores: null } },
];

describe("the stress history against the real native side", () => {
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
  type Comando = "estres_historial" | "estres_borrar" | "estres_etiqueta" | "estres_csv";
  async function invocar<T>(cmd: Comando, args: Record<string, unknown> = {}): Promise<T> {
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
    return r.valor as T;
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

  it("lists, relabels, deletes and exports, each answer of its declared shape", async () => {
    const { datos, raiz } = (await pedir("/estado")) as { datos: string; raiz: string };
    writeFileSync(join(datos, "estres.json"), JSON.stringify(GUARDADO));

    const lista = await invocar<Estres[]>("estres_historial");
    expect(lista.map((e) => [e.fecha, e.fin])).toEqual([[1_750_000_200, "calor"], [1_750_000_100, "completa"]]);
    expect(lista[0].curva[0].ct).toBe(71.26);
    expect(lista[1].opciones).toEqual({ minutos: 10, ventiladores: null });
    expect(lista[1].curva).toEqual([]);

    const etiquetada = await invocar<Estres[]>("estres_etiqueta", { fecha: 1_750_000_100, etiqueta: "  Torre  " });
    expect(etiquetada[1].etiqueta).toBe("Torre");

    // The CSV is rebuilt from the record (no file was written for it) where the dialog chose.
    const destino = join(raiz, "C", "Users", "jugador", "Documents", "calor.csv");
    await pedir("/dialogo", { ruta: destino });
    expect(await invocar<string | null>("estres_csv", { fecha: 1_750_000_200 })).toBe(destino);
    const csv = readFileSync(destino, "utf8").split("\n");
    expect(csv[1]).toBe("12,71.3,118.3,5201.0,100.0,,,,,,44.5,61.2,,0");
    expect(csv[4]).toBe("CPU,Voltaje,V,0.900,1.350,1.200");
    await pedir("/dialogo", { ruta: null });
    expect(await invocar<string | null>("estres_csv", { fecha: 1_750_000_200 })).toBeNull();

    const borrada = await invocar<Estres[]>("estres_borrar", { fecha: 1_750_000_200 });
    expect(borrada.map((e) => e.fecha)).toEqual([1_750_000_100]);
  });
});
