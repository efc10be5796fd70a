// The benchmark page's answers in preview mode: no run is ever made here, the lists start empty
// and the limits are the native side's recorded defaults.
import { traducir } from "./idioma";
import MUESTRAS from "./muestras.json";

type Manejador = (args: Record<string, unknown>) => unknown;

const soloEnLaApp = (): never => {
  throw traducir("Las pruebas solo se pueden pasar en la aplicación.");
};
const nulo = () => null;
const vacia = () => [];

export const manejadoresBench: Record<string, Manejador> = {
  benchlab_historial: vacia,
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
