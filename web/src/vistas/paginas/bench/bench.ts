// What the benchmark page says about the native side's records: the sentence of each warning and
// ending, the names of the lab's phases and of the sensors, and the options it sends. Every record
// comes from the native side; nothing here keeps a run's state.
import type { AvisoLab, Estres, Fila, Lab, Punto } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { formatoDuracion } from "../../../util";

/** How long a stress run really ran (not what it planned): seconds under a minute, then minutes. */
export function duracionCorrida(r: Pick<Estres, "segundos">): string {
  const s = Number.isFinite(r.segundos) ? Math.max(0, Math.round(r.segundos)) : null;
  if (s === null) return "—";
  return s < 60 ? traducir("{n} s", { n: s }) : formatoDuracion(s);
}

/** Seconds as a running clock, "1:05" or "1:02:05". */
export function reloj(segundos: number): string {
  const t = Number.isFinite(segundos) ? Math.max(0, Math.floor(segundos)) : 0;
  const dos = (n: number) => String(n).padStart(2, "0");
  const h = Math.floor(t / 3600), m = Math.floor((t % 3600) / 60), s = t % 60;
  return h > 0 ? `${h}:${dos(m)}:${dos(s)}` : `${m}:${dos(s)}`;
}

/** One decimal, or a dash for a missing value. */
export function numero(v: number | null | undefined, decimales = 1): string {
  return v === null || v === undefined || !Number.isFinite(v) ? "—" : v.toFixed(decimales);
}

function uno(v: number | null | undefined): string {
  return numero(v, 1);
}

function entero(v: number | null | undefined): string {
  return numero(v, 0);
}

// ---- the lab ----------------------------------------------------------------------------------

export type ConjuntoLab = "todo" | "cpu" | "ram" | "gpu";

/** The options record of a lab run for one test set. */
export function opcionesLab(conjunto: ConjuntoLab, repeticiones: number, etiqueta: string, ventiladores: number | null = null) {
  return {
    cpu: conjunto === "todo" || conjunto === "cpu",
    ram: conjunto === "todo" || conjunto === "ram",
    gpu: conjunto === "todo" || conjunto === "gpu",
    repeticiones,
    etiqueta: etiqueta.trim().slice(0, 40),
    ventiladores: ventiladores === null || !Number.isFinite(ventiladores) ? null : Math.min(100, Math.max(0, Math.round(ventiladores))),
    // Direct3D 12 does not exist on this platform.
    dx12: false,
  };
}

export const FASES: Record<string, string> = {
  preparar: "Preparando el PC",
  lab_cpu: "Procesador: cargas de trabajo",
  lab_escala: "Procesador: escalado por hilos",
  lab_nucleos: "Procesador: núcleo a núcleo",
  lab_latencia: "Procesador: latencia entre núcleos",
  lab_ram: "Memoria",
  lab_gpu: "Gráfica: escena 3D",
  lab_gpu_calculo: "Gráfica: cálculo y VRAM",
  lab_dx12: "Gráfica: Direct3D 12",
  fin: "Calculando la puntuación",
};

export function nombreFase(fase: string): string {
  return Object.hasOwn(FASES, fase) ? traducir(FASES[fase]) : fase;
}

/** Seconds the processor part of a lab run takes, from `bench_duracion`'s pair. */
export function segundosCpu(duracion: [number, number] | null, repeticiones: number): number | null {
  if (!duracion || !Number.isFinite(duracion[0]) || !Number.isFinite(duracion[1])) return null;
  return duracion[0] + duracion[1] * repeticiones;
}

// What each stress workload loads, as the running phase and the workload choices name it.
const PRUEBAS_ESTRES: Record<string, string> = {
  avx512: "Unidades vectoriales anchas (AVX-512)",
  avx2: "Unidades vectoriales (AVX2)",
  sse2: "Unidades vectoriales básicas (SSE2)",
  matrices: "Multiplicación de matrices",
  primos: "Búsqueda de números primos",
  mezcla: "Enteros y coma flotante mezclados",
  cache: "Cachés del procesador",
  enteros_vec: "Enteros en vectores",
  f64: "Coma flotante de doble precisión",
};

/** The name of a stress workload, the application workloads' included. */
export function nombrePruebaEstres(id: string): string {
  if (Object.hasOwn(PRUEBAS_ESTRES, id)) return traducir(PRUEBAS_ESTRES[id]);
  if (Object.hasOwn(CARGAS_CPU, id)) return traducir(CARGAS_CPU[id]);
  return id;
}

/** The running stress phase: what part of the PC it loads, and with what. */
export function textoFaseEstres(id: string): string {
  return traducir("Procesador · {prueba}", { prueba: nombrePruebaEstres(id) });
}

// The sensor a stop for heat or power names.
const SENSORES_PARADA: Record<string, string> = {
  cpu: "Procesador",
  gpu: "Gráfica",
  hotspot: "Punto caliente de la gráfica",
  vram: "Memoria de la gráfica",
  ram: "Memoria",
};

export function nombreSensorParada(id: string | null | undefined): string {
  if (!id) return "";
  return Object.hasOwn(SENSORES_PARADA, id) ? traducir(SENSORES_PARADA[id]) : id;
}

/** The sentence of one lab warning, as the page words it. */
export function textoAvisoLab(a: AvisoLab): string {
  const n = a.n ?? 0;
  const m = a.m ?? 0;
  const t = a.texto ?? "";
  switch (a.id) {
    case "carga":
      return t
        ? traducir("El procesador estaba ocupado ({n} %) por otros programas: {procesos}.", { n: uno(n), procesos: t })
        : traducir("El procesador estaba ocupado ({n} %) por otros programas.", { n: uno(n) });
    case "sin_enchufe":
      return traducir("El portátil iba con batería: con el cargador rinde más.");
    case "ahorro":
      return traducir("Había un modo de ahorro de energía activado.");
    case "afinidad":
      return traducir("Kestrun no podía usar {n} de los {m} hilos del procesador.", { n: entero(n), m: entero(m) });
    case "poca_ram_lab":
      return traducir("Solo quedaban {n} GB de memoria libres para la prueba de memoria.", { n: uno(n) });
    case "sin_temperatura":
      return traducir("No se pudo leer la temperatura del procesador.");
    case "pawnio_sin_temp":
    case "pawnio_sin_respuesta":
    case "pawnio_antitrampas":
      return traducir("Los sensores avanzados solo dieron la temperatura en {n} de {m} lecturas.", { n: entero(n), m: entero(m) });
    case "grafica_fallo":
      return traducir("La prueba de la gráfica falló: {texto}", { texto: textoVulkan(t) });
    case "grafica_lenta":
      return traducir("Esta gráfica dibuja con el procesador y es demasiado lenta para medirla a {resolucion}: cada imagen tarda segundos, así que la gráfica no puntúa.", {
        resolucion: t,
      });
    case "parada_calor_gpu":
      return traducir("La gráfica se paró al llegar a {n} °C ({sensor}).", { n: entero(n), sensor: nombreSensorParada(t) });
    case "gpu_reloj":
      return traducir("Los fotogramas de la gráfica se midieron con el reloj: la cifra es menos precisa.");
    case "otra_grafica":
    case "integrada_en_vez":
      return traducir("La escena se pasó en otra gráfica: {texto}.", { texto: t });
    case "pcie_lento":
      return traducir("La gráfica usa menos líneas PCIe de las que podría: {texto}.", { texto: t });
    case "vram_errores":
      return traducir("Errores en la memoria de la gráfica: {n}.", { n: entero(n) });
    case "rebar":
      return traducir("El procesador solo ve una parte de la memoria de la gráfica (Resizable BAR apagado).");
    case "errores_gpu":
      return traducir("Resultados erróneos de la gráfica: {n}.", { n: entero(n) });
    case "dx12_fallo":
      return traducir("La prueba de Direct3D 12 falló: {texto}", { texto: textoVulkan(t) });
    case "errores":
      return traducir("Resultados erróneos del procesador: {n}. No es estable.", { n: entero(n) });
    case "parada_calor":
      return traducir("La prueba se paró al llegar el procesador a {n} °C.", { n: entero(n) });
    case "variacion":
      return traducir("Algunas medidas variaron hasta un {n} % entre repeticiones.", { n: uno(n) });
    case "inestable":
      return traducir("{medida}: sus medidas no se repitieron (variaron un {n} %), así que la cifra no es fiable y no cuenta en la puntuación.", {
        medida: nombreMedida(t),
        n: uno(n),
      });
    case "whea":
      if (n === 0) return traducir("Ningún error de hardware durante la prueba.");
      return traducir("Errores de hardware durante la prueba: {n} ({texto}).", { n: entero(n), texto: t });
    case "driver_gpu":
      return traducir("Reinicios del controlador de la gráfica: {n}.", { n: entero(n) });
    case "mhz_bajan":
      return traducir("El reloj real del procesador se quedó por debajo del que dice el sistema.");
    case "vram_lenta":
      return traducir("La memoria de la gráfica fue más lenta durante la prueba.");
    default:
      return a.id;
  }
}

const INVALIDANTES = new Set([
  "carga",
  "sin_enchufe",
  "ahorro",
  "pruebas",
  "errores",
  "parada_calor",
  "errores_gpu",
  "parada_calor_gpu",
  "grafica_fallo",
  "grafica_lenta",
  "afinidad",
]);

/** The ids of the figures an "inestable" warning names. */
export function medidasInestables(lab: Lab): Set<string> {
  return new Set(lab.avisos.filter((a) => a.id === "inestable" && a.texto).map((a) => a.texto as string));
}

/** The size of the pages the memory latency was measured on, as the run recorded it. */
export function paginasLatencia(lab: Lab): string | null {
  return lab.ajustes.find(([nombre]) => nombre === "Páginas de la latencia")?.[1] ?? null;
}

/** Whether a warning is one of those that make a result invalid. */
export function avisoInvalida(a: AvisoLab): boolean {
  return INVALIDANTES.has(a.id);
}

// ---- the lab's measurements ------------------------------------------------------------------

// A measurement's name is put together from a few pieces, so each language translates pieces
// rather than every id the native side can send.
const CARGAS_CPU: Record<string, string> = {
  comprimir: "Compresión con diccionario",
  resumenes: "Resúmenes SHA-256",
  fisica: "Física de N cuerpos",
  logica: "Búsqueda en cuadrícula y ordenación",
  juego: "Mundo de juego",
  vectorial: "Cálculo vectorial (SIMD)",
  juego_cache: "Mundo de juego del tamaño de la caché L3",
};

const HILOS: Record<string, string> = { "1": "{carga}, un hilo", n: "{carga}, todos los hilos" };

/** The processor's figures that are no workload: the means and points per watt go with HILOS. */
const CPU_SUELTAS: Record<string, string> = {
  mhz_1: "Reloj del procesador con un hilo",
  entre_nucleos: "Latencia media entre núcleos",
  entre_nucleos_ccd: "Latencia entre núcleos de la misma caché L3",
  entre_nucleos_max: "Latencia más alta entre núcleos",
};

const CPU_POR_HILOS: Record<string, [string, string]> = {
  un_nucleo: ["Media de las cinco cargas", "1"],
  todos: ["Media de las cinco cargas", "n"],
  pts_vatio: ["Puntos por vatio", "n"],
};

const MEDIDAS_MEMORIA: Record<string, string> = {
  lectura: "lectura",
  escritura: "escritura",
  copia: "copia",
  latencia: "latencia",
  latencia_carga: "latencia con carga",
  errores: "errores",
};

const MEDIDAS_ESCENA: Record<string, string> = {
  fps: "FPS de media",
  fps_1: "FPS del 1 % más bajo",
  fps_01: "FPS del 0,1 % más bajo",
  fps_vatio: "FPS por vatio",
  mhz: "reloj medio",
  temp: "temperatura máxima",
  vatios: "consumo medio",
  hotspot: "punto caliente máximo",
  vram_temp: "temperatura máxima de la VRAM",
  voltaje: "voltaje máximo",
  frente_vulkan: "frente a Vulkan",
};

const MEDIDAS_SUELTAS = {
  tflops: "potencia de cálculo",
  subida: "hacia la gráfica",
  bajada: "desde la gráfica",
};

const PLANTILLAS_MEDIDA = {
  parte: "{parte}: {medida}",
  un_ccd: "{medida} (solo los núcleos de una caché L3)",
  cache: "Latencia de la caché {nivel}",
  escena: "Escena {res}",
  dx12: "Escena {res} en Direct3D 12",
};

/** Every piece a measurement's name is made of, for the check that each table has them. */
export const TEXTOS_MEDIDAS = [
  ...Object.values(CARGAS_CPU),
  ...Object.values(HILOS),
  ...Object.values(CPU_SUELTAS),
  ...Object.values(CPU_POR_HILOS).map(([t]) => t),
  ...Object.values(MEDIDAS_MEMORIA),
  ...Object.values(MEDIDAS_ESCENA),
  ...Object.values(MEDIDAS_SUELTAS),
  ...Object.values(PLANTILLAS_MEDIDA),
];

const de = (tabla: Record<string, string>, clave: string | undefined) =>
  clave !== undefined && Object.hasOwn(tabla, clave) ? traducir(tabla[clave]) : null;

const parteYMedida = (parte: string, medida: string | null) =>
  medida === null ? null : traducir(PLANTILLAS_MEDIDA.parte, { parte, medida });

function medidaCpu(resto: string[]): string | null {
  if (resto.length === 2) {
    const carga = de(CARGAS_CPU, resto[0]);
    return carga !== null && Object.hasOwn(HILOS, resto[1]) ? traducir(HILOS[resto[1]], { carga }) : null;
  }
  if (resto.length !== 1) return null;
  if (Object.hasOwn(CPU_POR_HILOS, resto[0])) {
    const [carga, hilos] = CPU_POR_HILOS[resto[0]];
    return traducir(HILOS[hilos], { carga: traducir(carga) });
  }
  return de(CPU_SUELTAS, resto[0]);
}

function medidaRam(resto: string[]): string | null {
  if (resto.length !== 1) return null;
  const cache = /^l([123])$/.exec(resto[0]);
  if (cache) return traducir(PLANTILLAS_MEDIDA.cache, { nivel: `L${cache[1]}` });
  const unCcd = resto[0].endsWith("_1ccd");
  const medida = de(MEDIDAS_MEMORIA, unCcd ? resto[0].slice(0, -"_1ccd".length) : resto[0]);
  return parteYMedida(traducir("Memoria"), medida !== null && unCcd ? traducir(PLANTILLAS_MEDIDA.un_ccd, { medida }) : medida);
}

/** "1080p", "1440p", "4k": the resolutions the scene runs at, and those a later version may add. */
function resolucion(res: string | undefined): string | null {
  if (res === undefined) return null;
  if (/^\d+p$/.test(res)) return res;
  return /^\d+k$/.test(res) ? res.toUpperCase() : null;
}

function medidaEscena(plantilla: string, resto: string[]): string | null {
  const res = resolucion(resto[0]);
  if (res === null || resto.length !== 2) return null;
  return parteYMedida(traducir(plantilla, { res }), de(MEDIDAS_ESCENA, resto[1]));
}

function medidaGpu(resto: string[]): string | null {
  const [primero, segundo] = resto;
  if (resto.length === 1 && primero === "tflops") return parteYMedida(traducir("Gráfica"), traducir(MEDIDAS_SUELTAS.tflops));
  if (resto.length === 2 && primero === "vram") return parteYMedida(traducir("VRAM"), de(MEDIDAS_MEMORIA, segundo));
  if (resto.length === 2 && primero === "pcie") {
    const sentido = segundo === "subida" || segundo === "bajada" ? traducir(MEDIDAS_SUELTAS[segundo]) : null;
    return parteYMedida("PCIe", sentido);
  }
  return medidaEscena(PLANTILLAS_MEDIDA.escena, resto);
}

/**
 * The name a user reads for one of the lab's measurement ids ("cpu.comprimir.1",
 * "gpu.1440p.fps_1"...). An id this page does not know, from a newer native side, shows as it is.
 */
export function nombreMedida(id: string): string {
  const [parte, ...resto] = id.split(".");
  let nombre: string | null = null;
  if (parte === "cpu") nombre = medidaCpu(resto);
  else if (parte === "ram") nombre = medidaRam(resto);
  else if (parte === "gpu") nombre = medidaGpu(resto);
  else if (parte === "dx12") nombre = medidaEscena(PLANTILLAS_MEDIDA.dx12, resto);
  return nombre ?? id;
}

/** A measurement's value: volts to the millivolt, clocks and counts whole, the rest to two decimals. */
export function valorMedida(valor: number | null, unidad: string): string {
  const decimales = unidad === "V" ? 3 : unidad === "MHz" || unidad === "" ? 0 : 2;
  return numero(valor, decimales);
}

export const PUNTOS_LAB = [
  { clave: "total", nombre: "Total" },
  { clave: "cpu", nombre: "Procesador" },
  { clave: "ram", nombre: "Memoria" },
  { clave: "gpu", nombre: "Gráfica" },
  { clave: "dx12", nombre: "Direct3D 12" },
] as const;

/** The scores a result has, in the order shown. */
export function puntosDe(lab: Lab): { clave: string; nombre: string; valor: number }[] {
  return PUNTOS_LAB.flatMap((p) => {
    const v = lab.puntos[p.clave];
    return v === null || v === undefined ? [] : [{ clave: p.clave, nombre: p.nombre, valor: v }];
  });
}

// ---- the stress test ----------------------------------------------------------------------------

export interface OpcionesEstres {
  cpu: boolean;
  ram: boolean;
  gpu: boolean;
  potencia: boolean;
  minutos: number;
  parar_cpu: number;
  parar_ram: number;
  parar_gpu: number;
  ventiladores: number | null;
  preset: string;
  etiqueta: string;
  cpu_pruebas: string[];
  cpu_grandes: boolean;
  cpu_tanda: number;
  cpu_hilos: "todos" | "n" | "nucleo" | "hilo";
  cpu_n: number;
  cpu_salto: number;
  cpu_tipo: "todos" | "p" | "e";
  cpu_carga: "fija" | "variable" | "saltos";
  cpu_pct: number;
  cpu_min: number;
  cpu_max: number;
  ram_pruebas: string[];
  ram_pct: number;
  ram_hilos: number;
  gpu_tipos: string[];
  gpu_res: "1080p" | "1440p" | "4k";
  gpu_pantalla_completa: boolean;
  gpu_carga: "fija" | "variable" | "saltos";
  gpu_pct: number;
  gpu_min: number;
  gpu_max: number;
  gpu_vram: number;
  tope_w_cpu: number | null;
  tope_w_gpu: number | null;
  al_acabar: "nada" | "suspender" | "apagar";
  aviso: boolean;
}

/** The page's own defaults: all three parts on, four threads in the "n" mode. */
export function opcionesEstresIniciales(): OpcionesEstres {
  return {
    cpu: true,
    ram: true,
    gpu: true,
    potencia: false,
    minutos: 30,
    parar_cpu: 1,
    parar_ram: 1,
    parar_gpu: 1,
    ventiladores: null,
    preset: "completa",
    etiqueta: "",
    cpu_pruebas: [],
    cpu_grandes: false,
    cpu_tanda: 20,
    cpu_hilos: "todos",
    cpu_n: 4,
    cpu_salto: 60,
    cpu_tipo: "todos",
    cpu_carga: "fija",
    cpu_pct: 100,
    cpu_min: 30,
    cpu_max: 100,
    ram_pruebas: [],
    ram_pct: 85,
    ram_hilos: 0,
    gpu_tipos: ["escena"],
    gpu_res: "1440p",
    gpu_pantalla_completa: false,
    gpu_carga: "fija",
    gpu_pct: 100,
    gpu_min: 30,
    gpu_max: 100,
    gpu_vram: 80,
    tope_w_cpu: null,
    tope_w_gpu: null,
    al_acabar: "nada",
    aviso: true,
  };
}

function acotar(v: number, min: number, max: number): number {
  return Number.isFinite(v) ? Math.min(max, Math.max(min, Math.round(v))) : min;
}

/** The record sent to `estres_pasar`: every key, each value within what the page offers. */
export function opcionesParaEnviar(o: OpcionesEstres, hilos: number): OpcionesEstres {
  const tope = (w: number | null, max: number) => (w === null || !Number.isFinite(w) ? null : Math.min(max, Math.max(20, w)));
  const min = (v: number) => acotar(v, 5, 100);
  return {
    ...o,
    minutos: acotar(o.minutos, 1, 1440),
    etiqueta: o.etiqueta.trim().slice(0, 40),
    cpu_tanda: acotar(o.cpu_tanda, 5, 3600),
    cpu_n: acotar(o.cpu_n, 1, Math.max(1, hilos)),
    cpu_salto: Math.max(5, acotar(o.cpu_salto, 5, 86400)),
    cpu_pct: acotar(o.cpu_pct, 10, 100),
    cpu_min: min(Math.min(o.cpu_min, o.cpu_max)),
    cpu_max: min(Math.max(o.cpu_min, o.cpu_max)),
    ram_pct: acotar(o.ram_pct, 10, 95),
    gpu_pct: acotar(o.gpu_pct, 10, 100),
    gpu_min: min(Math.min(o.gpu_min, o.gpu_max)),
    gpu_max: min(Math.max(o.gpu_min, o.gpu_max)),
    gpu_vram: acotar(o.gpu_vram, 10, 95),
    gpu_tipos: o.gpu_tipos.length > 0 ? o.gpu_tipos : ["escena"],
    ventiladores: o.ventiladores === null ? null : acotar(o.ventiladores, 70, 100),
    tope_w_cpu: tope(o.tope_w_cpu, 1000),
    tope_w_gpu: tope(o.tope_w_gpu, 1500),
  };
}

/** The sentence of how a stress run ended. */
export function textoFin(r: Pick<Estres, "fin" | "detalle" | "calor_temp" | "cpu" | "ram" | "gpu">): string {
  switch (r.fin) {
    case "completa": {
      const errores = (r.cpu?.errores ?? 0) + (r.ram?.errores ?? 0) + (r.gpu?.errores ?? 0);
      return errores === 0
        ? traducir("Estable: sin errores")
        : traducir("Con errores: no es estable");
    }
    case "calor":
      return r.calor_temp === null
        ? traducir("Se paró por calor")
        : traducir("Se paró por calor: {n} °C ({sensor})", { n: entero(r.calor_temp), sensor: nombreSensorParada(r.detalle) });
    case "consumo":
      return r.calor_temp === null
        ? traducir("Se paró por consumo")
        : traducir("Se paró por consumo: {n} W ({sensor})", { n: entero(r.calor_temp), sensor: nombreSensorParada(r.detalle) });
    case "cancelada":
      return traducir("Prueba cancelada");
    case "gpu_fallo":
      return traducir("La gráfica dejó de responder");
    case "cuelgue":
      return traducir("El PC se colgó o se reinició durante la prueba");
    case "errores_cpu":
      return traducir("Se paró por errores del procesador: no es estable");
    case "errores_ram":
      return traducir("Se paró por errores de la memoria: no es estable");
    case "errores_gpu":
      return traducir("Se paró por errores de la gráfica: no es estable");
    default:
      return traducir("Con errores: no es estable");
  }
}

/** Whether the ending is a pass (green) rather than a failure or a stop. */
export function finBueno(r: Pick<Estres, "fin" | "cpu" | "ram" | "gpu">): boolean {
  return r.fin === "completa" && (r.cpu?.errores ?? 0) + (r.ram?.errores ?? 0) + (r.gpu?.errores ?? 0) === 0;
}

/** Sensor names the native side sends in Spanish, translated where the tables know them. */
export const NOMBRES_SENSORES = [
  "Temperatura",
  "Temperatura núcleo {n}",
  "Temperatura CCD {n}",
  "Temperatura módulo {n}",
  "Temperatura de la VRAM",
  "Uso",
  "Usada",
  "Consumo",
  "Consumo (% del máximo)",
  "MHz de media",
  "MHz del núcleo más rápido",
  "MHz de la memoria",
  "Frenado (calor o energía)",
  "Corriente",
  "Punto caliente",
  "Voltaje",
  "Ventilador",
  "VRAM usada",
];

export const GRUPOS: Record<string, string> = { cpu: "Procesador", gpu: "Gráfica", ram: "Memoria", placa: "Placa base" };

export function nombreFila(f: Fila): string {
  const valores = { n: f.n ?? "" };
  return NOMBRES_SENSORES.includes(f.nombre) ? traducir(f.nombre, valores) : f.nombre.replace("{n}", String(f.n ?? ""));
}

export function nombreGrupo(grupo: string): string {
  return Object.hasOwn(GRUPOS, grupo) ? traducir(GRUPOS[grupo]) : grupo;
}

/** A sensor value with its unit: three decimals for volts, one otherwise. */
export function valorFila(v: number | null, unidad: string): string {
  if (v === null || !Number.isFinite(v)) return "—";
  return `${v.toFixed(unidad === "V" ? 3 : 1)} ${unidad}`.trim();
}

const ORDEN_GRUPOS = ["cpu", "gpu", "ram", "placa"];

/** Rows by part (processor, graphics, memory, board, then the others), keeping their order within a part. */
export function filasOrdenadas(filas: Fila[]): Fila[] {
  const rango = (g: string) => {
    const i = ORDEN_GRUPOS.indexOf(g);
    return i < 0 ? ORDEN_GRUPOS.length : i;
  };
  return filas.map((f, i) => ({ f, i })).sort((a, b) => rango(a.f.grupo) - rango(b.f.grupo) || a.i - b.i).map(({ f }) => f);
}

/** The series drawn on the live chart, each a key of `Punto`. */
export const SERIES = [
  { clave: "ct", nombre: "Procesador °C", color: "#ff9000" },
  { clave: "gt", nombre: "Gráfica °C", color: "#2ee6a0" },
  { clave: "cw", nombre: "Procesador W", color: "#ff5fb8" },
  { clave: "gw", nombre: "Gráfica W", color: "#3d9bff" },
  { clave: "cu", nombre: "Procesador %", color: "#ffd23f" },
  { clave: "gu", nombre: "Gráfica %", color: "#1de9d0" },
  { clave: "ru", nombre: "Memoria %", color: "#b06bff" },
] as const satisfies readonly { clave: keyof Punto; nombre: string; color: string }[];

/** Points kept for the live chart: the last ten minutes. */
export const PUNTOS_GRAFICA = 600;

/** Appends a live point, replacing one of the same second and keeping the last `PUNTOS_GRAFICA`. */
export function anadirPunto(lista: Punto[], p: Punto): Punto[] {
  const base = lista.length > 0 && lista[lista.length - 1].s >= p.s ? lista.filter((q) => q.s < p.s) : lista;
  const nueva = [...base, p];
  return nueva.length > PUNTOS_GRAFICA ? nueva.slice(nueva.length - PUNTOS_GRAFICA) : nueva;
}

/** "YYYY-MM-DD" of a run's start, for file names. */
export function diaDe(fecha: number): string {
  const d = new Date(fecha * 1000);
  const dos = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${dos(d.getMonth() + 1)}-${dos(d.getDate())}`;
}

/** A file name without the characters file systems refuse. */
export function nombreArchivo(titulo: string, fecha: number): string {
  const limpio = titulo.replace(/[\\/:*?"<>|\u0000-\u001f]+/g, " ").replace(/\s+/g, " ").trim() || "Benchvyr";
  return `${limpio}_${diaDe(fecha)}.png`;
}

/** Text fields of a community row, whatever its columns: the community's own words, never markup. */
export function camposFila(fila: Record<string, unknown>): { apodo: string; equipo: string; puntos: string } {
  const texto = (...claves: string[]) => {
    for (const c of claves) {
      const v = fila[c];
      if (typeof v === "string" && v.trim()) return v.trim();
      if (typeof v === "number" && Number.isFinite(v)) return String(Math.round(v));
    }
    return "";
  };
  const equipo = [texto("cpu_modelo", "cpu"), texto("gpu_modelo", "gpu")].filter((t) => t).join(" · ");
  return { apodo: texto("apodo", "nick", "nombre"), equipo, puntos: texto("total", "puntos", "score") };
}

/** The reason the graphics compute test cannot run, from `bench_vulkan`'s short code. */
export function textoVulkan(codigo: string): string {
  switch (codigo) {
    case "sin_vulkan":
      return traducir("Este PC no tiene Vulkan para la gráfica.");
    case "solo_software":
      return traducir("Solo se encontró un renderizador por software, que dibuja con el procesador, así que las pruebas de la gráfica se saltan.");
    case "sin_dx12":
      return traducir("Direct3D 12 no existe en este sistema.");
    case "sin_formato":
      return traducir("La gráfica no ofrece un formato de imagen que la prueba pueda usar.");
    case "sin_vram":
      return traducir("No se pudo reservar memoria en la gráfica.");
    case "no_arranca":
      return traducir("No se pudo arrancar la prueba de la gráfica.");
    case "cerrada":
    case "sin_respuesta":
    case "gpu_colgada":
      return traducir("La prueba de la gráfica no respondió.");
    default:
      if (codigo.startsWith("dispositivo: ")) return traducir("La gráfica no se pudo preparar: {motivo}", { motivo: codigo.slice(13) });
      if (codigo.startsWith("ventana: ")) return traducir("No se pudo abrir la ventana de la prueba: {motivo}", { motivo: codigo.slice(9) });
      return codigo;
  }
}
