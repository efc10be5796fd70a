// The stress history commands called from the application's page in Chromium against the real
// native side: an estres.json of two results (one with its curve and sensor rows), the list each
// command answers checked by the generated validators, and the CSV export written where the
// headless save dialog chose. Needs KESTRUN_TEST_APP to name the built test_app program.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, vi } from "vitest";
import type { Estres } from "../src/formas.gen";
import { paginaNativa } from "./pagina_nativa";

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
  const { pedir, invocar: desdeLaPagina } = paginaNativa();
  type Comando = "estres_historial" | "estres_borrar" | "estres_etiqueta" | "estres_csv";
  const invocar = <T,>(cmd: Comando, args: Record<string, unknown> = {}) => desdeLaPagina<T>(cmd, args);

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
