// Browser tests: the built page served on loopback under a strict content-security policy,
// driven in Debian's Chromium. The same walks run against two back ends: the page's own sample
// answers (preview mode), or, in the "nativo" project, the real application object on a headless
// shell and a fixture machine (tests/app/canal_pruebas_test.cpp in the test_app program named by
// KESTRUN_TEST_APP), reached through a loopback channel with a per-run token.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, normalize, resolve } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import { arrancarNativo as arrancarProceso, type Canal } from "./canal";

/** True when this run's walks talk to the real native side. */
export const NATIVO = process.env.KESTRUN_FONDO === "nativo";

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

/** Where a walk leaves a screenshot to look at; each back end its own. */
export function captura(nombre: string): string {
  return `/tmp/kestrun-${nombre}${NATIVO ? "-nativo" : ""}.png`;
}

/** Words of a page address's query text, as the page splits them (its preview scenarios). */
export function palabrasDe(url: string): string[] {
  return new URL(url).search
    .replace(/^\?/, "")
    .split(/[&=+,;\s]+/)
    .map((p) => decodeURIComponent(p).toLowerCase())
    .filter((p) => p.length > 0);
}

/** A headless instance of the application on its own fixture machine. */
export interface LadoNativo {
  canal: Canal;
  pedir(ruta: string, cuerpo?: unknown): Promise<{ estado: number; cuerpo: unknown }>;
  /** Calls a command as the page would; its answer's value, or a throw with its error. */
  invocar(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  estado(): Promise<{ ventanas: string[]; vistas: string[]; raiz: string; ahora: number }>;
  parar(): Promise<void>;
}

/** The built test_app program the native walks run; a missing one fails them, it never skips them. */
export function programaDePrueba(): string {
  const programa = process.env.KESTRUN_TEST_APP ? resolve(process.env.KESTRUN_TEST_APP) : "";
  if (!programa || !existsSync(programa)) throw new Error("KESTRUN_TEST_APP must name the built test_app program");
  return programa;
}

/**
 * Starts the native side with the scenario `palabras` (the fixture machine's variations). The
 * walks of the "nativo" project need it: a missing program fails them, it never skips them.
 */
export async function arrancarNativo(palabras: string[] = []): Promise<LadoNativo> {
  const { canal, pedir, parar } = await arrancarProceso(programaDePrueba(), "CanalPruebas.servir", {
    KESTRUN_CANAL_PRUEBAS: "1",
    KESTRUN_CANAL_ESCENARIO: palabras.join(" "),
  });
  return {
    canal,
    pedir,
    async invocar(cmd, args = {}) {
      const r = (await pedir("/invocar", { cmd, args })).cuerpo as { exito: boolean; valor: unknown };
      if (!r.exito) throw new Error(`${cmd}: ${String(r.valor)}`);
      return r.valor;
    },
    async estado() {
      return (await pedir("/estado")).cuerpo as Awaited<ReturnType<LadoNativo["estado"]>>;
    },
    parar,
  };
}

/**
 * What a page opened against the native side gets before its scripts run: the channel, the
 * native side's clock (so times it shows are the fixture's), and a record of every command it
 * sends, kept where the preview keeps its own (window.__llamadasEjemplo) so walks read both alike.
 */
export async function conectarPagina(pagina: Page, nativo: LadoNativo, relojFijo = true): Promise<void> {
  // The fixed clock also stands in for the page's performance timeline, whose marks it drops: a
  // walk that reads the page's start-up marks keeps the real clock.
  if (relojFijo) await pagina.clock.setFixedTime((await nativo.estado()).ahora);
  await pagina.addInitScript((canal) => {
    // Store images go to the shell's image scheme, which Chromium has not: the page's own server
    // stands in, so the walks load no remote image.
    window.__KESTRUN__ = { canal, imagenes: `${location.origin}/imagenes/` };
    window.__TIENDA_MS__ = false;
    const pedir = window.fetch.bind(window);
    window.fetch = (entrada, opciones) => {
      if (String(entrada) === `${canal.url}/invocar` && typeof opciones?.body === "string") {
        const { cmd, args } = JSON.parse(opciones.body) as { cmd: string; args: Record<string, unknown> };
        (window.__llamadasEjemplo ??= []).push({ cmd, args });
      }
      return pedir(entrada, opciones);
    };
  }, nativo.canal);
}

export interface Navegador {
  contexto: BrowserContext;
  /** Console errors, page errors and failed loads of every page of the context. */
  errores: string[];
  /**
   * Opens a page; `preparar` runs before it loads. Against the native side the address's query
   * words choose the fixture machine, and the page talks to that machine's instance.
   */
  abrir(
    url: string,
    vista?: string,
    tamano?: { width: number; height: number },
    preparar?: (p: Page) => Promise<void>,
    opciones?: { relojFijo?: boolean },
  ): Promise<Page>;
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

/**
 * How long a walk waits on one step before it fails. Each step waits on progress it can see, so a
 * loaded machine (the C++ tests run beside the walks) only slows a walk; the bound only ends a walk
 * that hangs. The native side's real work (the lab's processor part, about a minute alone) must fit
 * in it with two cores shared.
 */
export const ESPERA_LARGA = 240_000;

/** One Chromium for a test file; it runs on a fresh, empty profile that is removed at the end. */
export async function arrancarChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGUMENTOS });
}

/**
 * A context of its own (own storage); `locale` sets the browser's languages. `nativo` gives the
 * native side a page of that scenario talks to (none: preview mode).
 */
export async function lanzar(
  navegador: Browser,
  locale = "es-ES",
  nativo?: (palabras: string[]) => Promise<LadoNativo>,
): Promise<Navegador> {
  const contexto = await navegador.newContext({ locale, viewport: { width: 1100, height: 700 } });
  contexto.setDefaultTimeout(ESPERA_LARGA);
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
    async abrir(url, vista, tamano, preparar, opciones) {
      const pagina = await contexto.newPage();
      // Sized before the first paint: a resize after it would race the page's own measuring.
      if (tamano) await pagina.setViewportSize(tamano);
      if (nativo) {
        const lado = await nativo(palabrasDe(url));
        ladoDePagina.set(pagina, lado);
        await conectarPagina(pagina, lado, opciones?.relojFijo ?? true);
      }
      if (vista) await pagina.addInitScript((v) => (window.__VISTA__ = v), vista);
      if (preparar) await preparar(pagina);
      await pagina.goto(url);
      return pagina;
    },
    cerrar: () => contexto.close(),
  };
}

const ladoDePagina = new WeakMap<Page, LadoNativo>();

export interface ArchivoDePruebas {
  readonly servidor: Awaited<ReturnType<typeof servir>>;
  readonly chromium: Browser;
  /** The browser the running test opened; closed after the test, which fails on its pages' errors. */
  navegador: Navegador | undefined;
  /** Opens the running test's browser on this run's back end. */
  lanzar(locale?: string): Promise<Navegador>;
  /** Sends an event to the page, as the native side does (in preview mode, its sample event). */
  evento(pagina: Page, nombre: string, carga: unknown): Promise<void>;
  /**
   * The native side's next file dialog answers this folder (under its machine's root, which the
   * answer returns), or is cancelled with null. In preview mode the scenario decides: nothing.
   */
  elegira(pagina: Page, ruta: string | null): Promise<string | null>;
  /** The native side a page talks to; only against the native side. */
  lado(pagina: Page): LadoNativo;
  /**
   * Closes the running test's browser and stops its native sides now, with the checks otherwise
   * made after the test (page errors, native sides that did not end cleanly): for a test that must
   * take away what they use, such as its virtual screen, only once they are gone.
   */
  terminar(): Promise<void>;
}

/**
 * One server and one Chromium for a test file, and the checks after each of its tests. Against
 * the native side each test gets fresh instances of the application, one per scenario it opens
 * pages in, all stopped when it ends.
 */
export function prepararArchivo(): ArchivoDePruebas {
  let servidor: Awaited<ReturnType<typeof servir>> | undefined;
  let navegadorChromium: Browser | undefined;
  const nativos = new Map<string, Promise<LadoNativo>>();
  const nativo = (palabras: string[]) => {
    const clave = [...new Set(palabras)].sort().join(" ");
    let lado = nativos.get(clave);
    if (!lado) nativos.set(clave, (lado = arrancarNativo(palabras)));
    return lado;
  };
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
    async lanzar(locale = "es-ES") {
      archivo.navegador = await lanzar(archivo.chromium, locale, NATIVO ? nativo : undefined);
      return archivo.navegador;
    },
    async evento(pagina, nombre, carga) {
      if (NATIVO) {
        const r = await archivo.lado(pagina).pedir("/emitir", { nombre, carga });
        expect(r.estado).toBe(200);
        return;
      }
      await pagina.evaluate(([n, d]) => window.dispatchEvent(new CustomEvent(`ejemplo:${n}`, { detail: d })), [nombre, carga] as const);
    },
    async elegira(pagina, ruta) {
      if (!NATIVO) return ruta;
      const lado = archivo.lado(pagina);
      const r = await lado.pedir("/dialogo", { ruta });
      expect(r.estado).toBe(200);
      return ruta === null ? null : join((await lado.estado()).raiz, ruta);
    },
    lado(pagina) {
      const l = ladoDePagina.get(pagina);
      if (!l) throw new Error("this page talks to no native side");
      return l;
    },
    async terminar() {
      const errores = archivo.navegador?.errores ?? [];
      await archivo.navegador?.cerrar();
      archivo.navegador = undefined;
      const lados = [...nativos.values()];
      nativos.clear();
      await Promise.all(lados.map(async (l) => (await l.catch(() => undefined))?.parar()));
      expect(errores).toEqual([]);
    },
  };
  beforeAll(async () => {
    asegurarConstruida();
    // Against the native side the page may reach the channels' origins on loopback, nothing else.
    servidor = await servir(NATIVO ? POLITICA.replace("connect-src 'self'", "connect-src 'self' http://127.0.0.1:*") : POLITICA);
    navegadorChromium = await arrancarChromium();
  });
  afterAll(async () => {
    await navegadorChromium?.close();
    await servidor?.cerrar();
  });
  afterEach(() => archivo.terminar());
  return archivo;
}
