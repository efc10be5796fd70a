import { describe, expect, it } from "vitest";
import { fpsConOpciones, leerEstadisticas, leerEstimacion } from "./comunidad";

describe("leerEstadisticas", () => {
  it("keeps the categories in the answer's order and drops malformed entries", () => {
    const r = leerEstadisticas({
      estado: "ok",
      datos: {
        equipos: 40,
        dias: 30,
        actualizado: "2026-12-01",
        categorias: { cpu: [{ valor: "Ryzen 7", equipos: 12, porcentaje: null }], gpu: [{ valor: "RTX 4070", equipos: 30, porcentaje: 60.5 }, { valor: 3 }] },
      },
    });
    expect(r).toEqual({
      equipos: 40,
      dias: 30,
      actualizado: "2026-12-01",
      categorias: [
        ["cpu", [{ valor: "Ryzen 7", equipos: 12, porcentaje: null }]],
        ["gpu", [{ valor: "RTX 4070", equipos: 30, porcentaje: 60.5 }]],
      ],
    });
  });

  it.each([[{ estado: "sin_datos" }], [{ estado: "error" }], [{ estado: "ok", datos: { categorias: {} } }], [null], ["ok"]])(
    "reads %j as no data",
    (v) => expect(leerEstadisticas(v)).toBeNull(),
  );
});

describe("leerEstimacion", () => {
  const base = {
    fps: 100,
    fps_min: 88,
    fps_max: 112,
    resolucion: "2560x1440",
    calidad: "ultra",
    fuente: "tuyas",
    limita: "gpu",
    por_calidad: [{ calidad: "bajo", fps: 200, gpu: 200, cpu: null }],
    opciones: { escalado: "DLSS", generacion: [{ nombre: "DLSS", veces: 2, factor: 1.8 }], tiene_rayos: false, rayos: null },
  };

  it("reads the figures and the options", () => {
    expect(leerEstimacion(base)).toMatchObject({ fps: 100, fuente: "tuyas", limita: "gpu", escalado: "DLSS", porCalidad: [{ calidad: "bajo", fps: 200 }] });
    expect(leerEstimacion(base)?.generacion).toEqual([{ nombre: "DLSS", veces: 2, factor: 1.8 }]);
  });

  it("reads a memory warning only with its figure", () => {
    expect(leerEstimacion(base)).toMatchObject({ ramCorta: null, vramCorta: null });
    expect(leerEstimacion({ ...base, ram_corta: true, ram_usada_gb: 14.5, vram_corta: false, vram_usada_gb: 7 })).toMatchObject({
      ramCorta: 14.5,
      vramCorta: null,
    });
    expect(leerEstimacion({ ...base, ram_corta: true, ram_usada_gb: null, vram_corta: true, vram_usada_gb: 11.2 })).toMatchObject({
      ramCorta: null,
      vramCorta: 11.2,
    });
  });

  it("reads null, an unknown source or a missing figure as no estimate", () => {
    expect(leerEstimacion(null)).toBeNull();
    expect(leerEstimacion({ ...base, fuente: "otra" })).toBeNull();
    expect(leerEstimacion({ ...base, fps: "100" })).toBeNull();
  });
});

describe("fpsConOpciones", () => {
  const e = leerEstimacion({
    fps: 100,
    fps_min: 90,
    fps_max: 110,
    fuente: "tuyas",
    trazado_rayos: false,
    opciones: { escalado: null, generacion: [{ nombre: "DLSS", veces: 2, factor: 1.8 }], tiene_rayos: true, rayos: 0.6 },
  })!;

  it("applies the ray-tracing cost and the chosen frame generation's gain", () => {
    expect(fpsConOpciones(e, false, -1)).toBe(100);
    expect(fpsConOpciones(e, true, -1)).toBe(60);
    expect(fpsConOpciones(e, true, 0)).toBe(108);
    expect(fpsConOpciones(e, false, 0)).toBe(180);
  });

  it("takes the cost back out when the figures were measured with ray tracing on", () => {
    expect(fpsConOpciones({ ...e, trazadoRayos: true }, false, -1)).toBe(167);
    expect(fpsConOpciones({ ...e, rayos: null }, true, -1)).toBe(100);
  });
});
