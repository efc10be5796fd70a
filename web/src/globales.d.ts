// Page variables the native shell sets before the page runs (see puente.ts).
interface EntradaKestrun {
  /** Base address of the "imagenes" scheme, as the shell serves it. */
  imagenes?: string;
  /** Base address of the loopback clip server, as the shell serves it. */
  clips?: string;
  /** What `sistema_info` answers, written by the shell so the first view need not ask. */
  sistema?: unknown;
  /**
   * Browser tests only: the loopback channel of a headless native side (tests/app/canal_pruebas_test.cpp).
   * The application's shell never sets it.
   */
  canal?: { url: string; token: string };
}

interface ManejadorMensajes {
  postMessage(mensaje: unknown): Promise<unknown>;
}

interface Window {
  __KESTRUN__?: EntradaKestrun;
  __VISTA__?: string;
  __TIENDA_MS__?: boolean;
  __PANTALLA__?: string;
  __kestrunEvento?: (nombre: string, carga: unknown) => void;
  webkit?: { messageHandlers?: Record<string, ManejadorMensajes | undefined> };
}
