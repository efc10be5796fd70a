// Browser tests: the built page served on loopback under a strict content-security policy,
// driven in Debian's Chromium.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";

const WEB = resolve(__dirname, "..");
const DIST = join(WEB, "dist");

// What the application's pages get: no inline script or style, no eval, nothing remote.
export const POLITICA =
  "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; " +
  "connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'";

const TIPOS: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

export function asegurarConstruida(): void {
  if (!existsSync(join(DIST, "index.html"))) {
    execFileSync("npx", ["vite", "build"], { cwd: WEB, stdio: "inherit" });
  }
}

/** Serves dist/ like the shell: any path that names no file serves the one page. */
export async function servir(politica: string = POLITICA): Promise<{ url: string; cerrar(): Promise<void> }> {
  const servidor: Server = createServer((pet, res) => {
    const ruta = decodeURIComponent(new URL(pet.url ?? "/", "http://x").pathname);
    let archivo = normalize(join(DIST, ruta));
    if (!archivo.startsWith(DIST) || !existsSync(archivo) || statSync(archivo).isDirectory()) {
      archivo = join(DIST, "index.html");
    }
    const tipo = TIPOS[extname(archivo)] ?? "application/octet-stream";
    const cabeceras: Record<string, string> = { "Content-Type": tipo, "Cache-Control": "no-store" };
    if (tipo.startsWith("text/html")) cabeceras["Content-Security-Policy"] = politica;
    res.writeHead(200, cabeceras);
    res.end(readFileSync(archivo));
  });
  await new Promise<void>((listo) => servidor.listen(0, "127.0.0.1", listo));
  const direccion = servidor.address();
  if (!direccion || typeof direccion === "string") throw new Error("no port");
  return {
    url: `http://127.0.0.1:${direccion.port}/`,
    cerrar: () => new Promise<void>((listo) => servidor.close(() => listo())),
  };
}

export interface Navegador {
  contexto: BrowserContext;
  /** Console errors, page errors and failed loads of every page of the context. */
  errores: string[];
  abrir(url: string, vista?: string, tamano?: { width: number; height: number }): Promise<Page>;
  cerrar(): Promise<void>;
}

const ARGUMENTOS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** One Chromium for a test file; it runs on a fresh, empty profile that is removed at the end. */
export async function arrancarChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGUMENTOS });
}

/** A context of its own (own storage); `locale` sets the browser's languages. */
export async function lanzar(navegador: Browser, locale = "es-ES"): Promise<Navegador> {
  const contexto = await navegador.newContext({ locale, viewport: { width: 1100, height: 700 } });
  const errores: string[] = [];
  const vigilar = (p: Page) => {
    p.on("console", (m) => {
      if (m.type() === "error") errores.push(m.text());
    });
    p.on("pageerror", (e) => errores.push(String(e)));
    p.on("requestfailed", (r) => {
      // A reload cancels what the previous document was still loading: not a fault.
      if (r.failure()?.errorText !== "net::ERR_ABORTED") errores.push(`${r.url()}: ${r.failure()?.errorText}`);
    });
  };
  contexto.on("page", vigilar);
  return {
    contexto,
    errores,
    async abrir(url, vista, tamano) {
      const pagina = await contexto.newPage();
      // Sized before the first paint: a resize after it would race the page's own measuring.
      if (tamano) await pagina.setViewportSize(tamano);
      if (vista) await pagina.addInitScript((v) => (window.__VISTA__ = v), vista);
      await pagina.goto(url);
      return pagina;
    },
    cerrar: () => contexto.close(),
  };
}

export interface ArchivoDePruebas {
  readonly servidor: Awaited<ReturnType<typeof servir>>;
  readonly chromium: Browser;
  /** The browser the running test opened; closed after the test, which fails on its pages' errors. */
  navegador: Navegador | undefined;
}

/** One server and one Chromium for a test file, and the checks after each of its tests. */
export function prepararArchivo(): ArchivoDePruebas {
  let servidor: Awaited<ReturnType<typeof servir>> | undefined;
  let navegadorChromium: Browser | undefined;
  const archivo: ArchivoDePruebas = {
    get servidor() {
      if (!servidor) throw new Error("no server yet");
      return servidor;
    },
    get chromium() {
      if (!navegadorChromium) throw new Error("no Chromium yet");
      return navegadorChromium;
    },
    navegador: undefined,
  };
  beforeAll(async () => {
    asegurarConstruida();
    servidor = await servir();
    navegadorChromium = await arrancarChromium();
  });
  afterAll(async () => {
    await navegadorChromium?.close();
    await servidor?.cerrar();
  });
  afterEach(async () => {
    const errores = archivo.navegador?.errores ?? [];
    await archivo.navegador?.cerrar();
    archivo.navegador = undefined;
    expect(errores).toEqual([]);
  });
  return archivo;
}
