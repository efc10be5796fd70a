// The lab history commands called from the application's page in Chromium against the real
// native side: a benchlab.json holding a result made on Windows (written before `os` existed) and
// one made here; each answer is a list the generated validators accept. Needs KESTRUN_TEST_APP to
// name the built test_app program.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it, vi } from "vitest";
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
});
