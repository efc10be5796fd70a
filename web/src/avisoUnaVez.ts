// Notices given once: remembered in the page's storage as soon as they are closed, whichever way.
// Storage that cannot be read or written shows the notice again rather than never.

export const CLAVE_AVISO_EMUVYR = "kestrun_aviso_emuvyr_pruebas";
export const CLAVE_AVISO_DIRECTOS = "kestrun_aviso_directos_pruebas";

export function yaAvisado(clave: string): boolean {
  try {
    return localStorage.getItem(clave) !== null;
  } catch {
    return false;
  }
}

export function anotarAvisado(clave: string): void {
  try {
    localStorage.setItem(clave, "1");
  } catch {
    // Said again next time.
  }
}
