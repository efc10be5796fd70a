// The hall of fame and the community nickname asked from the application's page in Chromium
// against the real native side: a published database, the backend's newer live copy and the fixes
// board on loopback; every answer passes the generated validators. Needs KESTRUN_TEST_APP to name
// the built test_app.
import { describe, expect, it, vi } from "vitest";
import { paginaNativa } from "./pagina_nativa";

vi.setConfig({ testTimeout: 150_000 });

interface Hall {
  ve: boolean;
  hay: boolean;
  version_cpu: number | null;
  version_gpu: number | null;
  filas: Record<string, unknown>[];
  lab: Record<string, unknown>[];
  version_lab: number | null;
}

describe("the benchmark community against the real native side", () => {
  const { invocar } = paginaNativa(["hall"]);

  it("answers the hall from the database with the newer live copy's lab list", async () => {
    const h = await invocar<Hall>("bench_comunidad");
    expect(Object.keys(h)).toEqual(["ve", "hay", "version_cpu", "version_gpu", "filas", "lab", "version_lab"]);
    expect(h.ve).toBe(true);
    expect(h.hay).toBe(true);
    expect(h.version_cpu).toBe(4);
    expect(h.filas).toEqual([{ position: 1, nickname: "Ana", score: 1000.5, parts: { cpu: "Ryzen" } }]);
    expect(h.lab).toEqual([{ position: 1, nickname: "Live", total: 6000 }]);
    expect(h.version_lab).toBe(4);
  });

  it("changes the nickname and reads it back", async () => {
    expect(await invocar<string>("bench_apodo")).toBe("");
    expect(await invocar("bench_apodo_cambiar", { apodo: "  Red   Fox!! " })).toEqual({ apodo: "Red Fox", pendiente: false });
    expect(await invocar<string>("bench_apodo")).toBe("Red Fox");
  });
});
