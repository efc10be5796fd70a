import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { cargarIdioma, ponerIdioma } from "../../../idioma";
import { asentar, escribir, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import type { AvisoLab, Estres, Fila, Lab, Punto } from "../../../formas.gen";
import {
  anadirPunto,
  avisoInvalida,
  camposFila,
  filasOrdenadas,
  nombreArchivo,
  nombreFila,
  nombreMedida,
  duracionCorrida,
  nombrePruebaEstres,
  reloj,
  textoFaseEstres,
  textoVulkan,
  opcionesEstresIniciales,
  opcionesLab,
  opcionesParaEnviar,
  PUNTOS_GRAFICA,
  textoAvisoLab,
  textoFin,
  valorFila,
  valorMedida,
} from "./bench";
import { hallazgos, type Entorno } from "./Entorno";
import { VIVO_INICIAL, vivir } from "./Estres";
import { escalaDe, trazo } from "./GraficaLineas";
import PaginaBenchvyr from "./PaginaBenchvyr";

const aviso = (id: string, n: number | null = null, m: number | null = null, texto: string | null = null): AvisoLab => ({ id, n, m, texto });

const punto = (s: number, resto: Partial<Punto> = {}): Punto => ({
  s, ct: null, cw: null, cm: null, gt: null, gh: null, gw: null, gm: null, rt: null, cu: null, gu: null, ru: null, vu: null, e: 0, ...resto,
});

const fila = (grupo: string, nombre: string, n: number | null = null, unidad = "°C", ahora: number | null = 50): Fila => ({
  grupo, nombre, n, unidad, ahora, min: ahora, max: ahora,
});

const estres = (resto: Partial<Estres> = {}): Estres => ({
  fecha: 1_700_000_000, kestrun: "1.0", os: "linux", preset: "", etiqueta: "", potencia: false, minutos: 0, segundos: 20,
  fin: "cancelada", detalle: null, calor_temp: null, cpu: { errores: 0, de_windows: 0, hecho: 1, parar: 1 }, ram: null, gpu: null,
  whea: null, ventiladores: "auto", cpu_modelo: "Ryzen", gpu_modelo: "Radeon", ram_texto: "32 GB", instrucciones: "avx2", hilos: 16,
  ram_gb: null, opciones: {}, sitios_de: null, sitios: [], avisos: [], curva: [punto(1, { ct: 60 })], cpu_temp_max: 71, cpu_vatios_max: 88,
  cpu_mhz_media: null, vcore_max: null, ram_temp_max: null, gpu_temp_max: null, gpu_hotspot_max: null, gpu_vatios_max: null,
  gpu_mhz_media: null, gpu_fps_media: null, gpu_tflops_media: null, sensores: [fila("cpu", "Temperatura")], ...resto,
});

const lab = (resto: Partial<Lab> = {}): Lab => ({
  fecha: 1_700_000_500, version: 3, version_gpu: 0, kestrun: "1.0", os: "linux", etiqueta: "", repeticiones: 1, cpu_modelo: "Ryzen",
  gpu_modelo: "Radeon", hilos: 16, ram_texto: "32 GB", piezas: null, instrucciones: "avx2",
  puntos: { total: null, cpu: 1234, ram: null, gpu: null, dx12: null }, datos: [], escalado: [], nucleos: [], entre_nucleos: [], curva: [],
  ancho_hilos: [], gpu: [], dx12: [], curva_gpu: [], ajustes: [], avisos: [], valida: true, enviada: false, no_mejora: false, mejor: false,
  ...resto,
});

describe("the lab's words", () => {
  it.each([
    [aviso("carga", 37.24, null, "chrome, steam"), "El procesador estaba ocupado (37.2 %) por otros programas: chrome, steam."],
    [aviso("carga", 20, null, ""), "El procesador estaba ocupado (20.0 %) por otros programas."],
    [aviso("afinidad", 12, 16), "Kestrun no podía usar 12 de los 16 hilos del procesador."],
    [aviso("pawnio_antitrampas", 15, 20), "Los sensores avanzados solo dieron la temperatura en 15 de 20 lecturas."],
    [aviso("parada_calor", 95, null, "lab_cpu"), "La prueba se paró al llegar el procesador a 95 °C."],
    [aviso("errores"), "Resultados erróneos del procesador: 0. No es estable."],
    [aviso("whea", 0, 0, "CPU 0, RAM 0, PCIe 0"), "Ningún error de hardware durante la prueba."],
    [aviso("whea", 2, 1, "CPU 1, RAM 1, PCIe 0"), "Errores de hardware durante la prueba: 2 (CPU 1, RAM 1, PCIe 0)."],
    [aviso("inestable", 390.2, null, "ram.latencia"), `${nombreMedida("ram.latencia")}: sus medidas no se repitieron (variaron un 390.2 %), así que la cifra no es fiable y no cuenta en la puntuación.`],
    [aviso("grafica_lenta", null, null, "1440p"), "Esta gráfica dibuja con el procesador y es demasiado lenta para medirla a 1440p: cada imagen tarda segundos, así que la gráfica no puntúa."],
    [aviso("desconocido"), "desconocido"],
  ])("words %j", (a, texto) => {
    expect(textoAvisoLab(a)).toBe(texto);
  });

  it("marks as invalidating only the warnings that spoil a result", () => {
    const invalidan = ["carga", "sin_enchufe", "ahorro", "errores", "parada_calor", "errores_gpu", "parada_calor_gpu", "grafica_fallo", "grafica_lenta", "afinidad"];
    const no = ["gpu_reloj", "rebar", "pcie_lento", "poca_ram_lab", "variacion", "whea", "sin_temperatura"];
    for (const id of invalidan) expect(avisoInvalida(aviso(id)), id).toBe(true);
    for (const id of no) expect(avisoInvalida(aviso(id)), id).toBe(false);
  });

  it("asks for one test set, never Direct3D 12, with the label trimmed and cut to 40 characters", () => {
    expect(opcionesLab("cpu", 2, `  ${"x".repeat(50)} `)).toEqual({
      cpu: true, ram: false, gpu: false, repeticiones: 2, etiqueta: "x".repeat(40), ventiladores: null, dx12: false,
    });
    expect(opcionesLab("todo", 1, "")).toMatchObject({ cpu: true, ram: true, gpu: true });
    expect(opcionesLab("gpu", 1, "")).toMatchObject({ cpu: false, ram: false, gpu: true });
    // Fans held for the run only when asked, within 0 to 100 %.
    expect(opcionesLab("cpu", 1, "", 60).ventiladores).toBe(60);
    expect(opcionesLab("cpu", 1, "", 250).ventiladores).toBe(100);
  });

  it("words the environment's findings like the result's warnings, a game first", () => {
    const bien: Entorno = {
      juego_abierto: false, carga_pct: 3, procesos: [], sin_enchufe: false, ahorro: false, ram_libre_gb: 12, sensores: [],
      sin_temperatura: false, hilos: 16, hilos_quitados: 0,
    };
    expect(hallazgos(bien)).toEqual([]);
    expect(
      hallazgos({ ...bien, juego_abierto: true, carga_pct: 40, procesos: [["firefox", 30.1], ["steam", 2]], hilos_quitados: 4, hilos: 12, sin_temperatura: true }),
    ).toEqual([
      "Hay un juego abierto o una prueba en marcha: ciérralo antes de empezar.",
      "El procesador estaba ocupado (40.0 %) por otros programas: firefox, steam.",
      "Kestrun no podía usar 4 de los 16 hilos del procesador.",
      "No se pudo leer la temperatura del procesador.",
    ]);
    // 15 % is still quiet enough, as for the lab's own warning.
    expect(hallazgos({ ...bien, carga_pct: 15 })).toEqual([]);
  });
});

describe("the names of the lab's measurements", () => {
  it.each([
    ["cpu.comprimir.1", "Compresión con diccionario, un hilo"],
    ["cpu.resumenes.n", "Resúmenes SHA-256, todos los hilos"],
    ["cpu.fisica.1", "Física de N cuerpos, un hilo"],
    ["cpu.logica.n", "Búsqueda en cuadrícula y ordenación, todos los hilos"],
    ["cpu.juego.1", "Mundo de juego, un hilo"],
    ["cpu.vectorial.n", "Cálculo vectorial (SIMD), todos los hilos"],
    ["cpu.juego_cache.1", "Mundo de juego del tamaño de la caché L3, un hilo"],
    ["cpu.un_nucleo", "Media de las cinco cargas, un hilo"],
    ["cpu.todos", "Media de las cinco cargas, todos los hilos"],
    ["cpu.pts_vatio", "Puntos por vatio, todos los hilos"],
    ["cpu.mhz_1", "Reloj del procesador con un hilo"],
    ["cpu.entre_nucleos", "Latencia media entre núcleos"],
    ["cpu.entre_nucleos_ccd", "Latencia entre núcleos de la misma caché L3"],
    ["cpu.entre_nucleos_max", "Latencia más alta entre núcleos"],
    ["ram.lectura", "Memoria: lectura"],
    ["ram.copia_1ccd", "Memoria: copia (solo los núcleos de una caché L3)"],
    ["ram.latencia_carga", "Memoria: latencia con carga"],
    ["ram.l2", "Latencia de la caché L2"],
    ["gpu.1080p.fps", "Escena 1080p: FPS de media"],
    ["gpu.1440p.fps_1", "Escena 1440p: FPS del 1 % más bajo"],
    ["gpu.4k.vram_temp", "Escena 4K: temperatura máxima de la VRAM"],
    ["gpu.1440p.fps_vatio", "Escena 1440p: FPS por vatio"],
    ["dx12.4k.frente_vulkan", "Escena 4K en Direct3D 12: frente a Vulkan"],
    ["dx12.1080p.fps_01", "Escena 1080p en Direct3D 12: FPS del 0,1 % más bajo"],
    ["gpu.vram.latencia", "VRAM: latencia"],
    ["gpu.vram.errores", "VRAM: errores"],
    ["gpu.tflops", "Gráfica: potencia de cálculo"],
    ["gpu.pcie.subida", "PCIe: hacia la gráfica"],
    ["gpu.pcie.bajada", "PCIe: desde la gráfica"],
    // A resolution a later native side adds is still a scene.
    ["gpu.720p.mhz", "Escena 720p: reloj medio"],
  ])("names %s", (id, nombre) => {
    expect(nombreMedida(id)).toBe(nombre);
  });

  // Ids from a newer native side, or pieces this page does not know, show as they came.
  it.each([
    "cpu.nueva.1",
    "cpu.comprimir.2",
    "cpu.comprimir",
    "cpu.mhz_1.1",
    "ram.lectura_2ccd",
    "ram.l4",
    "gpu.1440p.nueva",
    "gpu.1440p",
    "gpu.pantalla.fps",
    "gpu.vram.nueva",
    "gpu.pcie.lateral",
    "dx12.tflops",
    "disco.lectura",
    "",
    "toString",
    "cpu.constructor.1",
  ])("leaves %j as it is", (id) => {
    expect(nombreMedida(id)).toBe(id);
  });

  it.each([
    [1.10549, "V", "1.105"],
    [5049.4, "MHz", "5049"],
    [0, "", "0"],
    [97.126, "FPS", "97.13"],
    [null, "ns", "—"],
    [Number.NaN, "GB/s", "—"],
  ])("shows %s %s as %s", (valor, unidad, texto) => {
    expect(valorMedida(valor, unidad)).toBe(texto);
  });

  it("puts every piece in the language shown", async () => {
    await cargarIdioma("en");
    await cargarIdioma("fr");
    try {
      ponerIdioma("en");
      expect(nombreMedida("cpu.comprimir.n")).toBe("Dictionary compression, all threads");
      expect(nombreMedida("ram.lectura_1ccd")).toBe("Memory: read (only the cores sharing one L3 cache)");
      expect(nombreMedida("gpu.1440p.fps_1")).toBe("1440p scene: 1% low FPS");
      expect(nombreMedida("ram.l3")).toBe("L3 cache latency");
      ponerIdioma("fr");
      expect(nombreMedida("gpu.vram.lectura")).toBe("VRAM : lecture");
      expect(nombreMedida("dx12.1080p.fps")).toBe("Scène 1080p sous Direct3D 12 : FPS moyens");
      expect(nombreMedida("cpu.inconnue.1")).toBe("cpu.inconnue.1");
    } finally {
      ponerIdioma("es");
    }
  });
});

describe("codes the native side sends, in words", () => {
  const IDIOMAS = ["en", "ar", "ca", "de", "fr", "it", "ja", "pl", "pt-BR", "ru", "zh-CN"];
  // Every code that reaches a sentence, with the sentence that words it.
  const frases = (): [string, string][] => [
    ...["sin_vulkan", "solo_software", "sin_dx12", "sin_formato", "sin_vram", "no_arranca", "cerrada", "sin_respuesta", "gpu_colgada"].map(
      (c): [string, string] => [c, textoVulkan(c)],
    ),
    ...["avx512", "avx2", "sse2", "matrices", "primos", "mezcla", "cache", "enteros_vec", "f64", "comprimir", "resumenes", "fisica", "logica", "juego"].map(
      (c): [string, string] => [c, textoFaseEstres(c)],
    ),
    ...["cpu", "gpu", "hotspot", "vram"].map((c): [string, string] => [c, textoFin({ fin: "calor", detalle: c, calor_temp: 95, cpu: null, ram: null, gpu: null })]),
    ["inestable", textoAvisoLab(aviso("inestable", 40, null, "ram.lectura"))],
  ];

  it("never shows a code, and every language has its own sentence for each", async () => {
    const espanol = frases();
    for (const [codigo, frase] of espanol) {
      expect(frase, codigo).not.toBe(codigo);
      expect(frase, codigo).not.toContain(`(${codigo})`);
      expect(frase, codigo).not.toMatch(/\b[a-z0-9]+_[a-z0-9_]+\b|\b(avx2|avx512|sse2|f64)\b/);
    }
    for (const idioma of IDIOMAS) await cargarIdioma(idioma);
    try {
      for (const idioma of IDIOMAS) {
        ponerIdioma(idioma);
        frases().forEach(([codigo, frase], i) => {
          expect(frase, `${idioma} ${codigo}`).not.toBe(espanol[i][1]);
          expect(frase, `${idioma} ${codigo}`).not.toMatch(/\b(sin_vulkan|solo_software|gpu_colgada|avx512|enteros_vec)\b/);
        });
      }
      ponerIdioma("en");
      expect(textoFaseEstres("avx512")).toBe("Processor · Wide vector units (AVX-512)");
      expect(textoVulkan("solo_software")).toBe("Only a software renderer was found, which draws with the processor, so the graphics tests are skipped.");
      expect(textoAvisoLab(aviso("grafica_fallo", null, null, "gpu_colgada"))).not.toContain("gpu_colgada");
    } finally {
      ponerIdioma("es");
    }
    expect(nombrePruebaEstres("desconocida")).toBe("desconocida");
  });

  it.each([
    // The time the run really ran, never the planned minutes added to it.
    [{ minutos: 1, segundos: 61 }, "1 min"],
    [{ minutos: 1, segundos: 7 }, "7 s"],
    [{ minutos: 30, segundos: 0 }, "0 s"],
    [{ minutos: 60, segundos: 3600 }, "1 h"],
  ])("a stress run of %j lasted %s", (r, texto) => {
    expect(duracionCorrida(r)).toBe(texto);
  });

  it("counts a running stress run like a clock", () => {
    expect([reloj(0), reloj(7), reloj(65), reloj(3725), reloj(Number.NaN)]).toEqual(["0:00", "0:07", "1:05", "1:02:05", "0:00"]);
  });
});

describe("the stress test's words and options", () => {
  it("sends every one of the 37 keys, each within what the page offers", () => {
    const o = opcionesParaEnviar(
      {
        ...opcionesEstresIniciales(),
        minutos: 0,
        cpu_n: 99,
        cpu_salto: 1,
        cpu_min: 90,
        cpu_max: 20,
        tope_w_cpu: 5,
        tope_w_gpu: null,
        ventiladores: 40,
        gpu_tipos: [],
        etiqueta: ` ${"é".repeat(45)}`,
      },
      8,
    );
    expect(Object.keys(o)).toHaveLength(37);
    expect(o).toMatchObject({
      minutos: 1, cpu_n: 8, cpu_salto: 5, cpu_min: 20, cpu_max: 90, tope_w_cpu: 20, tope_w_gpu: null, ventiladores: 70, gpu_tipos: ["escena"],
    });
    expect(o.etiqueta).toBe("é".repeat(40));
    expect(opcionesParaEnviar({ ...opcionesEstresIniciales(), minutos: 5000, ventiladores: null }, 8)).toMatchObject({ minutos: 1440, ventiladores: null });
    // The page's own defaults: all three parts on, four threads.
    expect(opcionesEstresIniciales()).toMatchObject({ cpu: true, ram: true, gpu: true, cpu_n: 4, al_acabar: "nada", aviso: true });
  });

  it.each([
    [{ fin: "completa" }, "Estable: sin errores"],
    [{ fin: "completa", ram: { errores: 2, de_windows: 0, hecho: 1, parar: 1 } }, "Con errores: no es estable"],
    [{ fin: "calor", calor_temp: 95.4, detalle: "cpu" }, "Se paró por calor: 95 °C (Procesador)"],
    [{ fin: "calor", calor_temp: null }, "Se paró por calor"],
    [{ fin: "consumo", calor_temp: 251, detalle: "gpu" }, "Se paró por consumo: 251 W (Gráfica)"],
    [{ fin: "cancelada" }, "Prueba cancelada"],
    [{ fin: "gpu_fallo" }, "La gráfica dejó de responder"],
    [{ fin: "cuelgue" }, "El PC se colgó o se reinició durante la prueba"],
    [{ fin: "errores_ram" }, "Se paró por errores de la memoria: no es estable"],
    [{ fin: "otra" }, "Con errores: no es estable"],
  ])("tells the ending %j", (resto, texto) => {
    expect(textoFin(estres(resto as Partial<Estres>))).toBe(texto);
  });

  it("names sensors with their number and shows volts to the millivolt", () => {
    expect(nombreFila(fila("cpu", "Temperatura núcleo {n}", 3))).toBe("Temperatura núcleo 3");
    expect(nombreFila(fila("placa", "Sensor raro {n}", 2))).toBe("Sensor raro 2");
    expect(valorFila(1.23456, "V")).toBe("1.235 V");
    expect(valorFila(71.04, "°C")).toBe("71.0 °C");
    expect(valorFila(null, "W")).toBe("—");
  });

  it("orders rows by part and keeps their order within a part", () => {
    const filas = [fila("ram", "Uso"), fila("otra", "x"), fila("cpu", "Temperatura"), fila("gpu", "Uso"), fila("cpu", "Consumo")];
    expect(filasOrdenadas(filas).map((f) => `${f.grupo}:${f.nombre}`)).toEqual(["cpu:Temperatura", "cpu:Consumo", "gpu:Uso", "ram:Uso", "otra:x"]);
  });

  it("keeps the chart's last ten minutes and starts over when the seconds go back", () => {
    let lista: Punto[] = [];
    for (let s = 1; s <= PUNTOS_GRAFICA + 5; s++) lista = anadirPunto(lista, punto(s));
    expect(lista).toHaveLength(PUNTOS_GRAFICA);
    expect(lista[0].s).toBe(6);
    expect(anadirPunto(lista, punto(PUNTOS_GRAFICA + 5, { ct: 1 })).at(-1)!.ct).toBe(1);
    expect(anadirPunto(lista, punto(1)).map((p) => p.s)).toEqual([1]);
  });

  it("draws the series of one unit on one scale, loads on 0 to 100 %, and skips missing readings", () => {
    const puntos = [punto(0, { ct: 40, gt: 55, cu: 96 }), punto(5, { ct: null }), punto(10, { ct: 80, gt: 60, cu: 100 })];
    // Temperatures share 40..80 °C: the graphics card's 55 and 60 sit inside it, not across it.
    expect(escalaDe(puntos, "°C")).toEqual({ bajo: 40, alto: 80 });
    expect(trazo(puntos, "ct")).toBe("0.0,156.0 600.0,4.0");
    expect(trazo(puntos, "gt")).toBe("0.0,99.0 600.0,80.0");
    // 96 to 100 % is a sliver at the top, not the full height.
    expect(trazo(puntos, "cu")).toBe("0.0,10.1 600.0,4.0");
    expect(trazo(puntos, "gw")).toBe("");
    expect(escalaDe([punto(0, { cw: 88 })], "W")).toEqual({ bajo: 0, alto: 100 });
  });

  it("reads community rows as text, whatever their columns", () => {
    expect(camposFila({ apodo: "<b>Ana</b>", cpu_modelo: "Ryzen 7", gpu: "RX 7800", total: 1234.4 })).toEqual({
      apodo: "<b>Ana</b>", equipo: "Ryzen 7 · RX 7800", puntos: "1234",
    });
    expect(camposFila({ x: 1 })).toEqual({ apodo: "", equipo: "", puntos: "" });
  });

  it("proposes an image name without the characters file systems refuse", () => {
    expect(nombreArchivo('Mi/PC: "OC"', 0)).toMatch(/^Mi PC OC_\d{4}-\d{2}-\d{2}\.png$/);
    expect(nombreArchivo("  ", 0)).toMatch(/^Benchvyr_/);
  });
});

describe("the live view, from the native side's events alone", () => {
  const estado = (seg: number) => ({
    seg, total: 1200, cpu: { errores: 0, de_windows: 0, hecho: 0, parar: 1 }, ram: null, gpu: null, ram_gb: null, prueba: "avx2",
    sitio: null, mhz_efectivos: null, sitios: [], whea: { total: 0, procesador: 0, memoria: 0, pcie: 0, driver: 0 },
    punto: punto(seg, { ct: 70 }), memorias: { ram_gb: null, ram_total_gb: null, vram_gb: null, vram_total_gb: null },
    vcore: null, gpu_fps: null, gpu_tflops: null, gpu_vram_gb: null, gpu_gbs: null, sensores: [fila("cpu", "Temperatura")],
  });

  it("follows a run it did not start, then its end", () => {
    let v = vivir(VIVO_INICIAL, { tipo: "sensores", carga: { punto: punto(40), vcore: null, memorias: { ram_gb: null, ram_total_gb: null, vram_gb: null, vram_total_gb: null }, sensores: [] } });
    expect(v.estado).toBeNull();
    v = vivir(v, { tipo: "estado", carga: estado(3) });
    // The run's own curve replaces the idle one.
    expect(v.puntos.map((p) => p.s)).toEqual([3]);
    v = vivir(v, { tipo: "sensores", carga: { punto: punto(41), vcore: null, memorias: { ram_gb: null, ram_total_gb: null, vram_gb: null, vram_total_gb: null }, sensores: [] } });
    expect(v.puntos.map((p) => p.s)).toEqual([3]);
    v = vivir(v, { tipo: "fin", carga: estres() });
    expect(v.estado).toBeNull();
    expect(v.fin?.fin).toBe("cancelada");
  });

  it("counts the power-off down and closes at zero", () => {
    let v = vivir(VIVO_INICIAL, { tipo: "apagar", carga: ["suspender", 2] });
    expect(v.apagar).toEqual({ accion: "suspender", segundos: 2 });
    v = vivir(v, { tipo: "segundo" });
    expect(v.apagar?.segundos).toBe(1);
    expect(vivir(v, { tipo: "segundo" }).apagar).toBeNull();
  });
});

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

const emitir = async (nombre: string, carga: unknown) => {
  await act(async () => window.__kestrunEvento!(nombre, carga));
};
const boton = (t: string) => [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === t) ?? null;
const LIMITES = { cpu: 95, gpu: 90, hotspot: 110, vram: 105 };
const ENTORNO = {
  juego_abierto: false, carga_pct: 1, procesos: [], sin_enchufe: false, ahorro: false, ram_libre_gb: 8, sensores: ["Driver AMD"],
  sin_temperatura: false, hilos: 8, hilos_quitados: 0,
};

async function abrir(respuestas: Parameters<typeof instalarPuenteFalso>[0]) {
  puente = instalarPuenteFalso({ bench_limites: () => LIMITES, bench_entorno: () => ENTORNO, benchlab_historial: () => [], estres_historial: () => [], ...respuestas });
  const p = await pintar(<PaginaBenchvyr clave="bench" titulo="Benchvyr" />);
  cerrar = p.cerrar;
  await asentar();
  return (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args);
}

describe("the lab on the page", () => {
  it.each([
    [{ ve: true, hay: false }, "Ahora no se puede llegar al salón de la fama"],
    [{ ve: false, hay: false }, "no está disponible en esta versión"],
    [{ ve: true, hay: true }, "El salón de la fama aún está vacío."],
  ])("says what an empty hall of fame means: %j", async (estado, texto) => {
    await abrir({ bench_apodo: () => "", bench_comunidad: () => ({ ...estado, version_cpu: null, version_gpu: null, filas: [], lab: [] }) });
    await pulsar(boton("Ver el salón de la fama"));
    await esperar(() => expect(document.querySelector('[data-prueba="hall-vacio"]')?.textContent).toContain(texto));
  });

  it("marks an unstable memory figure beside its value and names the page size of the latency", async () => {
    const datos = [
      { id: "ram.lectura", valor: 6.4, ruido: 80, unidad: "GB/s", menos_mejor: false },
      { id: "ram.latencia", valor: 92, ruido: 2, unidad: "ns", menos_mejor: true },
    ];
    const l = lab({ datos, avisos: [aviso("inestable", 80, null, "ram.lectura")], ajustes: [["Páginas de la latencia", "2 MiB"]] });
    await abrir({ benchlab_historial: () => [l] });
    await esperar(() => expect(document.querySelector('[data-medida="ram.lectura"]')).not.toBeNull());
    expect(document.querySelector('[data-medida="ram.lectura"]')!.getAttribute("data-inestable")).toBe("true");
    expect(document.querySelector('[data-medida="ram.latencia"]')!.hasAttribute("data-inestable")).toBe(false);
    expect(document.querySelector('[data-medida="ram.latencia"]')!.textContent).toContain("páginas de 2 MiB");
    expect(document.querySelector('[data-aviso="inestable"]')!.textContent).toContain("no cuenta en la puntuación");
  });

  it("runs the processor part after the environment check, shows its progress, then its result", async () => {
    let terminar: (l: Lab) => void = () => {};
    const historial: Lab[] = [];
    const llamadas = await abrir({
      benchlab_historial: () => historial,
      benchlab_pasar: () => new Promise<Lab>((r) => (terminar = r)),
    });
    await pulsar(document.querySelector('[data-conjunto="cpu"]'));
    await esperar(() => expect(llamadas("benchlab_pasar")).toHaveLength(1));
    expect(llamadas("bench_entorno")).toHaveLength(1);
    // No graphics part asked for: the compute probe is not run.
    expect(llamadas("bench_vulkan")).toHaveLength(0);
    expect(llamadas("benchlab_pasar")[0]).toEqual({ opciones: opcionesLab("cpu", 1, "") });
    await emitir("bench_progreso", { fase: "lab_escala", avance: 0.42 });
    expect(document.querySelector('[data-prueba="progreso-lab"]')!.textContent).toContain("Procesador: escalado por hilos · 42 %");
    await pulsar(boton("Cancelar"));
    expect(llamadas("bench_cancelar")).toHaveLength(1);

    const datos = [
      { id: "cpu.comprimir.1", valor: 1012.345, ruido: 1.2, unidad: "pts", menos_mejor: false },
      { id: "ram.latencia_carga", valor: 120.5, ruido: null, unidad: "ns", menos_mejor: true },
      { id: "gpu.1440p.fps_1", valor: 97.1, ruido: null, unidad: "FPS", menos_mejor: false },
      { id: "gpu.8k.ruido", valor: 3, ruido: null, unidad: "", menos_mejor: false },
      { id: "gpu.1440p.voltaje", valor: null, ruido: null, unidad: "V", menos_mejor: true },
    ];
    const hecho = lab({ avisos: [aviso("carga", 30, null, "")], valida: false, datos });
    historial.push(hecho);
    await act(async () => terminar(hecho));
    await esperar(() => expect(document.querySelector('[data-prueba="resultado-lab"]')).not.toBeNull());
    expect(document.querySelector('[data-prueba="progreso-lab"]')).toBeNull();
    expect(document.querySelector('[data-puntos="cpu"]')!.textContent).toContain("1234");
    expect(document.querySelector('[data-prueba="validez"]')!.textContent).toBe("Resultado no válido: algo estorbó durante la prueba.");
    expect(document.querySelector('[data-aviso="carga"]')!.textContent).toBe("El procesador estaba ocupado (30.0 %) por otros programas.");
    expect(document.querySelector('[data-prueba="no-se-sube"]')).not.toBeNull();
    const medidas = [...document.querySelectorAll('[data-prueba="resultado-lab"] details tr')].map((tr) =>
      [...tr.querySelectorAll("td")].map((td) => td.textContent),
    );
    expect(medidas).toEqual([
      ["Compresión con diccionario, un hilo", "1012.35", "pts"],
      ["Memoria: latencia con carga", "120.50", "ns"],
      ["Escena 1440p: FPS del 1 % más bajo", "97.10", "FPS"],
      ["gpu.8k.ruido", "3", ""],
      ["Escena 1440p: voltaje máximo", "—", "V"],
    ]);
    await esperar(() => expect(document.querySelector(`[data-prueba="historial-lab"] tr[data-fecha="${hecho.fecha}"]`)).not.toBeNull());
  });

  it("shows the native side's refusal as it words it", async () => {
    await abrir({
      benchlab_pasar: () => {
        throw "Ya se está pasando una prueba";
      },
      bench_vulkan: () => "sin_vulkan",
    });
    await pulsar(document.querySelector('[data-conjunto="gpu"]'));
    await esperar(() => expect(document.querySelector('[data-prueba="mensaje-lab"]')?.textContent).toBe("Ya se está pasando una prueba"));
    expect(document.querySelector('[data-prueba="vulkan"]')!.textContent).toBe(
      "La prueba de cálculo de la gráfica no se puede pasar: Este PC no tiene Vulkan para la gráfica.",
    );
  });

  it("deletes a run only after the user says yes", async () => {
    let lista = [lab({ fecha: 10 }), lab({ fecha: 20 })];
    const llamadas = await abrir({
      benchlab_historial: () => lista,
      benchlab_borrar: (a) => (lista = lista.filter((l) => l.fecha !== a.fecha)),
    });
    const fila = () => document.querySelector('[data-prueba="historial-lab"] tr[data-fecha="10"]');
    await esperar(() => expect(fila()).not.toBeNull());
    await pulsar(fila()!.querySelector(".bench-borrar"));
    expect(llamadas("benchlab_borrar")).toEqual([]);
    await pulsar(fila()!.querySelector(".bench-borrar-si"));
    await esperar(() => expect(fila()).toBeNull());
    expect(llamadas("benchlab_borrar")).toEqual([{ fecha: 10 }]);
  });
});

describe("the community on the page", () => {
  it("shows other users' names as text and words an unbuilt hall as the native side does", async () => {
    let hall: () => unknown = () => {
      throw "«bench_comunidad» todavía no está disponible";
    };
    const llamadas = await abrir({ bench_apodo: () => "Ana", bench_comunidad: () => hall() });
    await pulsar(boton("Ver el salón de la fama"));
    await esperar(() => expect(document.querySelector('[data-prueba="error-comunidad"]')?.textContent).toBe("«bench_comunidad» todavía no está disponible"));
    hall = () => ({ ve: true, hay: true, version_cpu: 1, version_gpu: 1, filas: [], lab: [{ apodo: "<img src=x onerror=alert(1)>", cpu_modelo: "Ryzen 7", total: 1500 }], version_lab: 3 });
    await pulsar(boton("Ver el salón de la fama"));
    await esperar(() => expect(document.querySelector(".bench-hall li strong")?.textContent).toBe("<img src=x onerror=alert(1)>"));
    expect(document.querySelector(".bench-hall img")).toBeNull();
    expect(document.querySelector<HTMLInputElement>(".bench-apodo")!.value).toBe("Ana");
    expect(llamadas("bench_apodo_cambiar")).toEqual([]);
  });
});

describe("the nickname on the page", () => {
  it("says an offline change will be sent later, and says nothing once the board took it", async () => {
    let pendiente = true;
    const llamadas = await abrir({
      bench_apodo: () => "Ana",
      bench_comunidad: () => ({ ve: true, hay: false, version_cpu: null, version_gpu: null, filas: [], lab: [] }),
      bench_apodo_cambiar: (a) => ({ apodo: String(a.apodo).trim(), pendiente }),
    });
    await pulsar(boton("Ver el salón de la fama"));
    const cambiar = async (texto: string) => {
      const campo = await esperar(() => document.querySelector<HTMLInputElement>(".bench-apodo")!);
      await escribir(campo, texto);
      await act(async () => {
        campo.dispatchEvent(new FocusEvent("focusout", { bubbles: true }));
      });
      await asentar();
    };
    const aviso = () => document.querySelector('[data-prueba="apodo-pendiente"]');
    await cambiar("Red Fox");
    await esperar(() => expect(aviso()?.textContent).toContain("se enviará en cuanto se pueda"));
    expect(llamadas("bench_apodo_cambiar")).toEqual([{ apodo: "Red Fox" }]);
    expect(document.querySelector<HTMLInputElement>(".bench-apodo")!.value).toBe("Red Fox");
    pendiente = false;
    await cambiar("Blue Fox");
    await esperar(() => expect(llamadas("bench_apodo_cambiar")).toHaveLength(2));
    expect(aviso()).toBeNull();
  });
});

describe("the stress test on the page", () => {
  async function abrirEstres(respuestas: Parameters<typeof instalarPuenteFalso>[0] = {}) {
    const llamadas = await abrir(respuestas);
    await pulsar(boton("Prueba de estrés"));
    await asentar();
    return llamadas;
  }

  it("shows the refusal of a start and sends the options chosen", async () => {
    const llamadas = await abrirEstres({
      estres_pasar: () => {
        throw "«estres_pasar» todavía no está disponible";
      },
    });
    await pulsar(document.querySelector('[data-parte="ram"]'));
    await pulsar(document.querySelector('[data-parte="gpu"]'));
    await pulsar(document.querySelector(".bench-empezar"));
    await esperar(() => expect(document.querySelector('[data-prueba="mensaje-estres"]')?.textContent).toBe("«estres_pasar» todavía no está disponible"));
    const o = llamadas("estres_pasar")[0].opciones as Record<string, unknown>;
    expect(o).toMatchObject({ cpu: true, ram: false, gpu: false, potencia: false, minutos: 30 });
    expect(Object.keys(o)).toHaveLength(37);
    // The sensor view is asked for while the page is shown.
    expect(llamadas("estres_sensores").length).toBeGreaterThan(0);
  });

  it("finds a running test from its events, stops it and shows its end", async () => {
    const lista: Estres[] = [];
    const llamadas = await abrirEstres({ estres_historial: () => lista });
    expect(boton("Parar la prueba")).toBeNull();
    await emitir("estres_estado", {
      seg: 30, total: 1200, cpu: { errores: 0, de_windows: 0, hecho: 0, parar: 1 }, ram: null, gpu: null, prueba: "avx2",
      punto: punto(30, { ct: 71 }), sensores: [fila("cpu", "Temperatura núcleo {n}", 2, "°C", 71)],
    });
    expect(document.querySelector('[data-prueba="estres-en-marcha"]')).not.toBeNull();
    expect(document.querySelector('[data-prueba="tabla-sensores"]')!.textContent).toContain("Temperatura núcleo 2");
    await pulsar(boton("Parar la prueba"));
    expect(llamadas("bench_cancelar")).toHaveLength(1);
    lista.push(estres());
    await emitir("estres_fin", estres());
    await esperar(() => expect(document.querySelector('[data-prueba="fin-estres"]')!.textContent).toContain("Prueba cancelada"));
    expect(boton("Parar la prueba")).toBeNull();
    await esperar(() => expect(document.querySelector('[data-prueba="historial-estres"] tr[data-fecha="1700000000"]')).not.toBeNull());
  });

  it("answers the power-off countdown with don't power off", async () => {
    const llamadas = await abrirEstres();
    await emitir("estres_apagar", ["apagar", 60]);
    expect(document.querySelector('[data-prueba="cuenta-atras"]')!.textContent).toBe("Quedan 60 s.");
    await pulsar(boton("No apagar"));
    expect(llamadas("estres_no_apagar")).toHaveLength(1);
    expect(document.querySelector('[data-prueba="cuenta-atras"]')).toBeNull();
  });

  it("stores the limits and shows them as the native side adjusted them", async () => {
    const llamadas = await abrirEstres({ bench_limites_cambiar: () => ({ ...LIMITES, cpu: 105 }) });
    const campo = () => document.querySelector<HTMLInputElement>('[data-limite="cpu"]')!;
    await esperar(() => expect(campo()).not.toBeNull());
    await escribir(campo(), "120");
    await pulsar(document.querySelector(".bench-guardar-limites"));
    await esperar(() => expect(campo().value).toBe("105"));
    expect(llamadas("bench_limites_cambiar")).toEqual([{ limites: { ...LIMITES, cpu: 120 } }]);
  });
});
