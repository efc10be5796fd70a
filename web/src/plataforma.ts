// Platform flags, computed once per page.

const agente = typeof navigator === "undefined" ? "" : navigator.userAgent;
function consultaActual(): string {
  return typeof location === "undefined" ? "" : location.search;
}

/** The page runs on Windows (inside the application the shell reports a Windows user agent). */
export const esWindows = agente.includes("Windows");
export const esLinux = agente.includes("Linux");

/** Words of the page's query text: the preview mode's scenario switches. */
export function palabrasConsulta(texto: string = consultaActual()): string[] {
  return texto
    .replace(/^\?/, "")
    .split(/[&=+,;\s]+/)
    .map((p) => decodeURIComponentSeguro(p).toLowerCase())
    .filter((p) => p.length > 0);
}

function decodeURIComponentSeguro(p: string): string {
  try {
    return decodeURIComponent(p);
  } catch {
    return p;
  }
}

/** A scenario switch of the preview mode, such as "bienvenida". */
export function escenario(palabra: string, texto: string = consultaActual()): boolean {
  return palabrasConsulta(texto).includes(palabra.toLowerCase());
}

/** Store build: the shell says so, or the preview asks for it. */
export const tiendaMs =
  (typeof window !== "undefined" && window.__TIENDA_MS__ === true) || consultaActual().includes("tiendams");

/** The view this window shows; none for the main window. */
export function nombreVista(): string | undefined {
  const v = typeof window === "undefined" ? undefined : window.__VISTA__;
  return typeof v === "string" && v.length > 0 ? v : undefined;
}
