// The benchmark page's answers in preview mode: nothing is measured here. What the pages read
// first (the empty histories, the limits, the stress tests on offer, the community hall) is the
// native side's recording on a machine that never ran one; what it reads of this PC's state at
// the moment (its load, its sensors, a timed run) is a sample of its own. A stress run started is
// the recorded one, stopped at once. The "labhecho" scenario holds one finished lab run.
import type { Estres, Lab } from "./formas.gen";
import { traducir } from "./idioma";
import MUESTRAS from "./muestras.json";
import { escenario } from "./plataforma";

type Manejador = (args: Record<string, unknown>) => unknown;

const soloEnLaApp = (): never => {
  throw traducir("Las pruebas solo se pueden pasar en la aplicación.");
};
const nulo = () => null;

// The nickname as the native side keeps it: letters, digits, spaces, "-", "." and "_", the spaces
// run together, at most 20 characters, none trailing. Nothing left clears it.
let apodoEjemplo: string = MUESTRAS.bench_apodo;
function limpiarApodo(texto: string) {
  const unido: string[] = [];
  for (const c of texto) {
    if (!/[\p{Alphabetic}\p{Nd}\p{Nl}\p{No} ._-]/u.test(c)) continue;
    if (c === " " && (unido.length === 0 || unido[unido.length - 1] === " ")) continue;
    unido.push(c);
  }
  unido.splice(20);
  while (unido[unido.length - 1] === " ") unido.pop();
  return unido.join("");
}
// The lab runs made in the preview (newest first) over the recorded history, which holds none:
// removing or labelling a run that is not there leaves the list as it was.
let labsHechos: Lab[] = [];
const historialLab = (): Lab[] => [...structuredClone(labsHechos), ...structuredClone(MUESTRAS.benchlab_historial)];
// The stress runs made in the preview (newest first) over the recorded history, which holds none.
// A run is kept under its start second, so a second run in the same one takes its place.
let estresHechos: Estres[] = [];
const historialEstres = (): Estres[] => [...structuredClone(estresHechos), ...structuredClone(MUESTRAS.estres_historial)];

// A run kept here given a label as the native side keeps one: trimmed, at most 40 characters.
function etiquetar(hechos: { fecha: number; etiqueta: string }[], a: Record<string, unknown>): void {
  for (const h of hechos) if (h.fecha === a.fecha) h.etiqueta = [...String(a.etiqueta ?? "").trim()].slice(0, 40).join("");
}

// The temperature limits as the page changes them.
const limites = structuredClone(MUESTRAS.bench_limites);

// One measurement of each kind the native lab writes, and one from a newer version.
const DATOS_EJEMPLO: [string, number, string][] = [
  ...["comprimir", "resumenes", "fisica", "logica", "juego"].flatMap((c, i): [string, number, string][] => [
    [`cpu.${c}.1`, 1010 + i * 37.5, "pts"],
    [`cpu.${c}.n`, 8120 + i * 211.25, "pts"],
  ]),
  ["cpu.vectorial.1", 318.4, "GFLOPS"],
  ["cpu.vectorial.n", 2521.7, "GFLOPS"],
  ["cpu.juego_cache.1", 1322.8, "pts"],
  ["cpu.juego_cache.n", 10911.4, "pts"],
  ["cpu.un_nucleo", 1082.6, "pts"],
  ["cpu.todos", 8531.9, "pts"],
  ["cpu.mhz_1", 5049, "MHz"],
  ["cpu.entre_nucleos", 24.8, "ns"],
  ["cpu.entre_nucleos_max", 31.2, "ns"],
  ["cpu.entre_nucleos_ccd", 19.6, "ns"],
  ["cpu.pts_vatio", 71.4, "pts/W"],
  ["ram.lectura", 66.2, "GB/s"],
  ["ram.lectura_1ccd", 58.9, "GB/s"],
  ["ram.escritura_1ccd", 29.4, "GB/s"],
  ["ram.copia_1ccd", 41.3, "GB/s"],
  ["ram.escritura", 61.8, "GB/s"],
  ["ram.copia", 60.1, "GB/s"],
  ["ram.latencia", 78.4, "ns"],
  ["ram.latencia_carga", 163.9, "ns"],
  ["ram.l1", 0.9, "ns"],
  ["ram.l2", 3.1, "ns"],
  ["ram.l3", 10.6, "ns"],
  ...["1080p", "1440p", "4k"].flatMap((r, i): [string, number, string][] => [
    [`gpu.${r}.fps`, 212.4 / (i + 1), "FPS"],
    [`gpu.${r}.fps_1`, 171.3 / (i + 1), "FPS"],
    [`gpu.${r}.fps_01`, 149.8 / (i + 1), "FPS"],
    [`gpu.${r}.fps_vatio`, 0.84 / (i + 1), "FPS/W"],
    [`gpu.${r}.mhz`, 2430, "MHz"],
    [`gpu.${r}.temp`, 64 + i * 2, "°C"],
    [`gpu.${r}.vatios`, 252.6, "W"],
    [`gpu.${r}.hotspot`, 81 + i * 2, "°C"],
    [`gpu.${r}.vram_temp`, 74, "°C"],
    [`gpu.${r}.voltaje`, 1.105, "V"],
  ]),
  ["gpu.vram.lectura", 571.2, "GB/s"],
  ["gpu.vram.escritura", 553.9, "GB/s"],
  ["gpu.vram.copia", 540.3, "GB/s"],
  ["gpu.vram.latencia", 312.6, "ns"],
  ["gpu.tflops", 36.8, "TFLOPS"],
  ["gpu.vram.errores", 0, ""],
  ["gpu.pcie.subida", 24.6, "GB/s"],
  ["gpu.pcie.bajada", 25.1, "GB/s"],
  ["gpu.1440p.ruido_bobina", 2, ""],
];

function labEjemplo(): Lab {
  return {
    fecha: 1_765_900_000, version: 3, version_gpu: 2, kestrun: "1.0.0", os: "linux", etiqueta: "", repeticiones: 1,
    cpu_modelo: "AMD Ryzen 7 7800X3D", gpu_modelo: "AMD Radeon RX 7800 XT", hilos: 16, ram_texto: "32 GB DDR5-6000",
    piezas: null, instrucciones: "avx512", puntos: { total: 1418, cpu: 1376, ram: 1094, gpu: 1702, dx12: null },
    datos: DATOS_EJEMPLO.map(([id, valor, unidad]) => ({ id, valor, ruido: null, unidad, menos_mejor: unidad === "ns" || unidad === "°C" })),
    escalado: [], nucleos: [], entre_nucleos: [], curva: [], ancho_hilos: [], gpu: [], dx12: [], curva_gpu: [], ajustes: [], avisos: [],
    valida: true, enviada: false, no_mejora: false, mejor: true,
  };
}

export const manejadoresBench: Record<string, Manejador> = {
  benchlab_historial: () => (escenario("labhecho") ? [labEjemplo()] : historialLab()),
  benchlab_borrar: (a) => {
    labsHechos = labsHechos.filter((l) => l.fecha !== a.fecha);
    return historialLab();
  },
  benchlab_etiqueta: (a) => {
    etiquetar(labsHechos, a);
    return historialLab();
  },
  // A run with every test off measures nothing: it is answered as the native side answers it.
  // One that measures needs a machine to measure.
  benchlab_pasar: (a) => {
    const o = (a.opciones ?? {}) as Record<string, unknown>;
    if (o.cpu || o.ram || o.gpu || o.dx12) soloEnLaApp();
    const grabada = structuredClone(MUESTRAS.benchlab_pasar);
    // The file's pairs read back as lists: each is a setting's name and value.
    const lab: Lab = { ...grabada, ajustes: grabada.ajustes.map(([nombre, valor]): [string, string] => [nombre, valor]) };
    labsHechos.unshift(lab);
    return structuredClone(lab);
  },
  bench_cancelar: nulo,
  bench_duracion: () => structuredClone(MUESTRAS.bench_duracion),
  bench_vulkan: () => structuredClone(MUESTRAS.bench_vulkan),
  // A quiet moment of the recorded machine, which has no temperature source.
  bench_entorno: () => structuredClone(MUESTRAS.bench_entorno),
  bench_apodo: () => apodoEjemplo,
  bench_apodo_cambiar: (a) => {
    const apodo = limpiarApodo(String(a.apodo ?? ""));
    if (apodo !== "" && [...apodo].length < 2) throw traducir("El apodo debe tener entre 2 y 20 letras");
    apodoEjemplo = apodo;
    return { apodo, pendiente: false };
  },
  bench_comunidad: () => structuredClone(MUESTRAS.bench_comunidad),
  // Saved where the recorded dialog chose, under the name the page gave.
  bench_guardar_imagen: (a) => MUESTRAS.bench_guardar_imagen.replace(/[^/]*$/, String(a.nombre ?? "")),
  bench_limites: () => structuredClone(limites),
  bench_limites_cambiar: (args) => {
    if (args.limites && typeof args.limites === "object" && !Array.isArray(args.limites)) Object.assign(limites, args.limites);
    return structuredClone(limites);
  },
  estres_capacidades: () => structuredClone(MUESTRAS.estres_capacidades),
  estres_temperatura: () => MUESTRAS.estres_temperatura,
  // Whatever was chosen, the run is the recorded one: the processor alone, stopped at once, which
  // the history then keeps as the native side's does.
  estres_pasar: () => {
    const hecha: Estres = structuredClone(MUESTRAS.estres_pasar);
    estresHechos = [hecha, ...estresHechos.filter((e) => e.fecha !== hecha.fecha)];
    return structuredClone(hecha);
  },
  estres_historial: historialEstres,
  estres_borrar: (a) => {
    estresHechos = estresHechos.filter((e) => e.fecha !== a.fecha);
    return historialEstres();
  },
  estres_etiqueta: (a) => {
    etiquetar(estresHechos, a);
    return historialEstres();
  },
  estres_csv: () => MUESTRAS.estres_csv,
  estres_no_apagar: nulo,
  estres_sensores: nulo,
  estres_sensores_limpiar: nulo,
};
