// The benchmark page's answers in preview mode: no run is ever made here. What the pages read
// first (the empty histories, the limits, the stress tests on offer, the community hall) is the
// native side's recording on a machine that never ran one; what it reads of this PC's state at
// the moment (its load, its sensors, a timed run) is a sample of its own.
import { traducir } from "./idioma";
import MUESTRAS from "./muestras.json";

type Manejador = (args: Record<string, unknown>) => unknown;

const soloEnLaApp = (): never => {
  throw traducir("Las pruebas solo se pueden pasar en la aplicación.");
};
const nulo = () => null;
// Removing or labelling a run of a history that holds none leaves it as it was.
const historialLab = () => structuredClone(MUESTRAS.benchlab_historial);
const historialEstres = () => structuredClone(MUESTRAS.estres_historial);

// The temperature limits as the page changes them.
const limites = structuredClone(MUESTRAS.bench_limites);

export const manejadoresBench: Record<string, Manejador> = {
  benchlab_historial: historialLab,
  benchlab_borrar: historialLab,
  benchlab_etiqueta: historialLab,
  benchlab_pasar: soloEnLaApp,
  bench_cancelar: nulo,
  // How long a run takes is timed on the machine itself.
  bench_duracion: () => [40, 50],
  bench_vulkan: nulo,
  // A quiet moment of the recorded machine: its load, power and sensors are read live.
  bench_entorno: () => ({
    juego_abierto: false,
    carga_pct: 2.5,
    procesos: [],
    sin_enchufe: false,
    ahorro: false,
    ram_libre_gb: MUESTRAS.estres_capacidades.ram_libre_gb,
    sensores: [],
    sin_temperatura: false,
    hilos: MUESTRAS.estres_capacidades.hilos,
    hilos_quitados: 0,
  }),
  bench_apodo: () => MUESTRAS.bench_apodo,
  bench_apodo_cambiar: soloEnLaApp,
  bench_comunidad: () => structuredClone(MUESTRAS.bench_comunidad),
  bench_guardar_imagen: nulo,
  bench_limites: () => structuredClone(limites),
  bench_limites_cambiar: (args) => {
    if (args.limites && typeof args.limites === "object" && !Array.isArray(args.limites)) Object.assign(limites, args.limites);
    return structuredClone(limites);
  },
  estres_capacidades: () => structuredClone(MUESTRAS.estres_capacidades),
  // Whether a temperature can be read is the machine's sensors' answer.
  estres_temperatura: () => true,
  estres_pasar: soloEnLaApp,
  estres_historial: historialEstres,
  estres_borrar: historialEstres,
  estres_etiqueta: historialEstres,
  estres_csv: nulo,
  estres_no_apagar: nulo,
  estres_sensores: nulo,
  estres_sensores_limpiar: nulo,
};
