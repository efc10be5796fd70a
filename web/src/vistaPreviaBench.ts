// The benchmark page's answers in preview mode: no run is ever made here, the lists start empty
// (the "labhecho" scenario holds one finished lab run) and the limits are the native side's
// recorded defaults.
import type { Lab } from "./formas.gen";
import { traducir } from "./idioma";
import MUESTRAS from "./muestras.json";
import { escenario } from "./plataforma";

type Manejador = (args: Record<string, unknown>) => unknown;

const soloEnLaApp = (): never => {
  throw traducir("Las pruebas solo se pueden pasar en la aplicación.");
};
const nulo = () => null;
const vacia = () => [];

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
  benchlab_historial: () => (escenario("labhecho") ? [labEjemplo()] : []),
  benchlab_borrar: vacia,
  benchlab_etiqueta: vacia,
  benchlab_pasar: soloEnLaApp,
  bench_cancelar: nulo,
  bench_duracion: () => [40, 50],
  bench_vulkan: nulo,
  bench_entorno: () => ({
    juego_abierto: false,
    carga_pct: 2.5,
    procesos: [],
    sin_enchufe: false,
    ahorro: false,
    ram_libre_gb: 12.4,
    sensores: [],
    sin_temperatura: false,
    hilos: 16,
    hilos_quitados: 0,
  }),
  bench_apodo: () => "",
  bench_apodo_cambiar: soloEnLaApp,
  bench_comunidad: () => ({ ve: true, hay: false, version_cpu: null, version_gpu: null, filas: [], lab: [], version_lab: null }),
  bench_guardar_imagen: nulo,
  bench_limites: () => structuredClone(MUESTRAS.bench_limites),
  bench_limites_cambiar: (args) => ({ ...structuredClone(MUESTRAS.bench_limites), ...(args.limites as object) }),
  estres_capacidades: () => ({
    pruebas_cpu: ["avx2", "sse2", "matrices", "primos", "mezcla", "cache", "enteros_vec", "f64", "comprimir", "resumenes", "fisica", "logica", "juego"],
    pruebas_ram: ["fijos", "bit", "direccion", "azar", "inversiones", "copia", "saltos", "martilleo", "desvanecimiento"],
    instrucciones: ["avx2", "sse2"],
    hilos: 16,
    nucleos: 8,
    hibrido: false,
    ram_libre_gb: 12.4,
    ventiladores: true,
    ventiladores_min: 70,
    espera_desvanecer: 120,
  }),
  estres_temperatura: () => true,
  estres_pasar: soloEnLaApp,
  estres_historial: vacia,
  estres_borrar: vacia,
  estres_etiqueta: vacia,
  estres_csv: nulo,
  estres_no_apagar: nulo,
  estres_sensores: nulo,
  estres_sensores_limpiar: nulo,
};
