// Front-end faults go to the native fault report, anonymised and rationed.
import { dentroDeLaApp, invocar } from "./puente";
import { nombreVista } from "./plataforma";

const MAXIMO_INFORMES = 5;

// The component framework's numbered production errors, explained for whoever reads the report.
const ERRORES_REACT: Record<number, string> = {
  130: "componente que no existe (import mal o sin exportar)",
  152: "un componente no devuelve nada",
  185: "demasiadas actualizaciones seguidas: un componente se actualiza a sí mismo sin parar",
  300: "se han pintado menos hooks que la vez anterior (hook dentro de un if o tras un return)",
  301: "demasiados repintados: se cambia el estado mientras se pinta",
  310: "se han pintado más hooks que la vez anterior (hook dentro de un if o tras un return)",
  311: "hook usado fuera de un componente",
  418: "el HTML no coincide con lo pintado (hidratación)",
  423: "un error al pintar ha obligado a pintarlo todo otra vez",
  425: "el texto no coincide con lo pintado (hidratación)",
  426: "algo se ha suspendido sin un Suspense alrededor",
  31: "se intenta pintar un objeto en vez de texto",
};

/** Paths and long quoted texts may name the user or their files: neither leaves the machine. */
export function anonimizar(texto: string): string {
  return texto
    .replace(/(?<![A-Za-z0-9%])[A-Za-z]:(?:[\\/]|%5c|%2f)[^\s"'<>|«»]*/gi, "<ruta>")
    .replace(/"[^"]{41,}"/g, '"<texto>"');
}

/** Prefixes a numbered framework error with its explanation. */
export function explicarErrorReact(mensaje: string): string {
  const m = /Minified React error #(\d+)/.exec(mensaje) ?? /react\.dev\/errors\/(\d+)/.exec(mensaje);
  if (!m) return mensaje;
  const explicacion = ERRORES_REACT[Number(m[1])];
  return explicacion ? `#${m[1]} ${explicacion}: ${mensaje}` : mensaje;
}

function recortar(texto: string, maximo: number): string {
  const puntos = Array.from(texto);
  return puntos.length <= maximo ? texto : puntos.slice(0, maximo).join("");
}

export interface Informador {
  informar(mensaje: string, donde: string, pila: string): void;
  alError(ev: ErrorEvent): void;
  alRechazo(ev: PromiseRejectionEvent): void;
}

interface Opciones {
  dentro?: () => boolean;
  enviar?: (args: { mensaje: string; donde: string; pila: string }) => Promise<unknown>;
  vista?: string;
  ahora?: () => number;
}

export function crearInformador(opciones: Opciones = {}): Informador {
  const dentro = opciones.dentro ?? dentroDeLaApp;
  const enviar = opciones.enviar ?? ((args) => invocar("fallo_interfaz", args));
  const vista = opciones.vista ?? nombreVista() ?? "principal";
  const ahora = opciones.ahora ?? (() => Date.now());
  const inicio = ahora();
  const vistos = new Set<string>();

  function informar(mensaje: string, donde: string, pila: string): void {
    if (!dentro() || vistos.size >= MAXIMO_INFORMES) return;
    const clave = `${donde}\u0000${mensaje}`;
    if (vistos.has(clave)) return;
    vistos.add(clave);
    const pantalla = typeof window.__PANTALLA__ === "string" ? window.__PANTALLA__ : "?";
    const minutos = Math.round((ahora() - inicio) / 60000);
    const cabecera = `pantalla: ${pantalla} · abierto: ${minutos} min`;
    enviar({
      mensaje: recortar(anonimizar(explicarErrorReact(mensaje)), 2000),
      donde: recortar(anonimizar(donde), 300),
      pila: recortar(anonimizar(`${cabecera}\n${pila}`), 8000),
    }).catch(() => {});
  }

  return {
    informar,
    alError(ev) {
      const error = ev.error instanceof Error ? ev.error : undefined;
      const mensaje = ev.message || error?.message || String(ev.error ?? "");
      const archivo = (ev.filename || "").replace(/[?#].*$/, "").replace(/^.*\//, "") || "?";
      informar(mensaje, `${vista} ${archivo}:${ev.lineno ?? 0}`, error?.stack ?? "");
    },
    alRechazo(ev) {
      // Only error objects say enough to be worth a report.
      if (!(ev.reason instanceof Error)) return;
      informar(ev.reason.message, `${vista} promesa`, ev.reason.stack ?? "");
    },
  };
}

/** Installs the page-wide handlers; the first step of every page. */
export function instalarInformeFallos(): Informador {
  const informador = crearInformador();
  window.addEventListener("error", (ev) => informador.alError(ev));
  window.addEventListener("unhandledrejection", (ev) => informador.alRechazo(ev));
  return informador;
}
