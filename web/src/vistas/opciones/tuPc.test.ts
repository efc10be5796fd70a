import { describe, expect, it } from "vitest";
import type { EstadoFps } from "../../formas.gen";
import { metricasDe, pasoFps, resultadoRed, sinLecturasConector, textoConector, textoGrafica, todasMetricas } from "./tuPc";

const APAGADO: EstadoFps = { activado: false, descargado: true, permiso: false, falta_reiniciar_sesion: false, permiso_caducado: false, midiendo: false, version: "" };

describe("measuring row", () => {
  it("asks for the permission again on Linux when it is gone, and waits for the sign-in on Windows", () => {
    const casos: [Partial<EstadoFps>, boolean, string][] = [
      [{}, true, "apagado"],
      [{ activado: true }, true, "permiso"],
      [{ activado: true }, false, "permiso"],
      [{ activado: true, permiso: true }, true, "listo"],
      [{ activado: true, falta_reiniciar_sesion: true }, true, "otra_vez"],
      [{ activado: true, permiso_caducado: true }, true, "otra_vez"],
      [{ activado: true, falta_reiniciar_sesion: true }, false, "reiniciar"],
      [{ activado: false, falta_reiniciar_sesion: true }, true, "apagado"],
    ];
    for (const [cambio, linux, esperado] of casos) expect(pasoFps({ ...APAGADO, ...cambio }, linux), JSON.stringify(cambio)).toBe(esperado);
  });
});

describe("connector watch and sharing", () => {
  it("holds the switch only where the card gives the connector's readings", () => {
    const casos: [string | null, boolean][] = [
      ["sin_sensores", true],
      ["sin_hwinfo", true],
      ["apagado", false],
      ["esperando", false],
      ["vigilando", false],
      [null, false],
    ];
    for (const [estado, sin] of casos) expect(sinLecturasConector(estado), String(estado)).toBe(sin);
  });

  it("shows nothing without a card that has the connector", () => {
    expect(textoConector("sin_grafica")).toBeNull();
    expect(textoConector("algo_nuevo")).toBeNull();
    expect(textoConector("vigilando")).toBeTruthy();
  });

  it("reads missing or odd sharing keys as shared, as the native side does", () => {
    expect(metricasDe({ red: false, pais: "no" })).toEqual({ ...todasMetricas(true), red: false });
    expect(metricasDe(null)).toEqual(todasMetricas(true));
  });
});

describe("speed test figures", () => {
  it("takes the stored figures, and none before the first test", () => {
    expect(resultadoRed({ red_ping_ms: 12.5, red_bajada_mbps: 300, red_subida_mbps: 50, red_fecha: 1750000000 })).toEqual({
      ping: 12.5,
      bajada: 300,
      subida: 50,
      fecha: 1750000000,
    });
    expect(resultadoRed({ red_ping_ms: 0, red_bajada_mbps: 0, red_subida_mbps: 0 })).toBeNull();
    expect(resultadoRed({ red_ping_ms: null })).toBeNull();
  });
});

describe("graphics card row", () => {
  it("names the card, or says why there is none instead of a bare dash", () => {
    const casos: [string, string, string][] = [
      ["NVIDIA", "NVIDIA GeForce RTX 4070", "NVIDIA GeForce RTX 4070"],
      ["AMD", "Radeon RX 7800 XT", "AMD Radeon RX 7800 XT"],
      ["", "llvmpipe (LLVM 15.0.6, 256 bits)", "llvmpipe (LLVM 15.0.6, 256 bits)"],
      ["", "", "El sistema no da el nombre de ninguna tarjeta gráfica: pasa en máquinas virtuales y cuando falta su controlador."],
    ];
    for (const [marca, modelo, esperado] of casos) expect(textoGrafica(marca, modelo), `${marca}|${modelo}`).toBe(esperado);
    expect(textoGrafica("", "", "NVIDIA")).toBe("Una tarjeta NVIDIA sin su controlador: instálalo para que el sistema la nombre.");
  });
});
