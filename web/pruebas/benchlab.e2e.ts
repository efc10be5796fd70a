// The lab history commands called from the application's page in Chromium against the real
// native side: a benchlab.json holding a result made on Windows (written before `os` existed) and
// one made here; each answer is a list the generated validators accept. Then a lab run with every
// test off, whose progress the page hears and whose result leads the stored list. Needs
// KESTRUN_TEST_APP to name the built test_app program.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, vi } from "vitest";
import { validarEvento } from "../src/formas";
import type { Lab } from "../src/formas.gen";
import { paginaNativa } from "./pagina_nativa";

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
  const { pedir, invocar: desdeLaPagina } = paginaNativa();
  const invocar = (cmd: "benchlab_historial" | "benchlab_borrar" | "benchlab_etiqueta", args: Record<string, unknown> = {}) => desdeLaPagina<Lab[]>(cmd, args);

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

  it("runs a lab with every test off, heard through bench_progreso and stored first", async () => {
    const { datos } = (await pedir("/estado")) as { datos: string };
    const opciones = { cpu: false, ram: false, gpu: false, repeticiones: 0, etiqueta: "ci" };
    const lab = await desdeLaPagina<Lab>("benchlab_pasar", { opciones });
    expect(lab.os).toBe("linux");
    expect(lab.etiqueta).toBe("ci");
    expect(lab.ajustes).toContainEqual(["Ventiladores de la placa", "auto"]);
    // Linux rows, none of the Windows settings that have no source here.
    expect(lab.ajustes.some(([nombre]) => nombre === "Sistema")).toBe(true);
    expect(lab.ajustes.some(([nombre]) => nombre === "Integridad de memoria")).toBe(false);

    const eventos = (await pedir("/eventos?desde=0")) as [number, string, unknown][];
    const progreso = eventos.filter(([, nombre]) => nombre === "bench_progreso").map(([, , carga]) => carga);
    for (const carga of progreso) expect(validarEvento("bench_progreso", carga)).toEqual([]);
    expect(progreso.map((c) => (c as { fase: string }).fase)).toEqual(["preparar", "fin"]);

    const guardados = JSON.parse(readFileSync(join(datos, "benchlab.json"), "utf8")) as Lab[];
    expect(guardados[0].fecha).toBe(lab.fecha);
    expect(guardados[0].os).toBe("linux");
    expect(guardados[0].ajustes).toEqual(lab.ajustes);
    // The main window was open, so the run gave the screen to potato mode and took it back: the
    // page that comes back is told once to show the benchmark, with no error.
    expect(await desdeLaPagina<[string, string | null] | null>("vista_al_volver")).toEqual(["bench", null]);
    expect(await desdeLaPagina<null>("vista_al_volver")).toBeNull();
    const historial = await invocar("benchlab_historial");
    expect(historial[0].fecha).toBe(lab.fecha);
  });
});
