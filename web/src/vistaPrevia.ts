// Preview mode: the page outside the application answers its own commands with sample data.
//
// Scenario switches, read from words in the page's query text:
//   tiendams   the store build
//   pedido     a language was already requested from this installation
//   limite     sending a language request answers "limite"
//   sinred     sending a language request fails
import { escenario } from "./plataforma";

type Manejador = (args: Record<string, unknown>) => unknown;

export const VERSION_EJEMPLO = "26.11.3";

export const manejadoresEjemplo: Record<string, Manejador> = {
  configuracion_interfaz: () => null,
  fallo_interfaz: () => null,
  ventana_pantalla_completa: () => null,
  version_app: () => VERSION_EJEMPLO,
  idioma_cambiar: () => null,
  idioma_pedido: () => (escenario("pedido") ? "otro: Euskera" : ""),
  idioma_pedir: () => {
    if (escenario("limite")) throw "limite";
    if (escenario("sinred")) throw "No hay conexión";
    return null;
  },
};

/** Answers a command as the application would; null for a command without a handler. */
export async function responderEjemplo(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const manejador = Object.hasOwn(manejadoresEjemplo, cmd) ? manejadoresEjemplo[cmd] : undefined;
  return manejador ? manejador(args) : null;
}
