// The application's page in Chromium against the real native side (test_app's channel), opened
// before a describe block's tests and closed after them: the walks that call commands from the
// page the way its bridge does, each answer checked by the generated validators.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect } from "vitest";
import { validarRespuesta } from "../src/formas";
import type { ComandosDeclarados } from "../src/formas.gen";
import { POLITICA, arrancarChromium, arrancarNativo, asegurarConstruida, lanzar, servir, type LadoNativo, type Navegador } from "./navegador";

export interface PaginaNativa {
  // A request to the native test channel itself (state, dialog answers, stop).
  pedir(ruta: string, cuerpo?: unknown): Promise<unknown>;
  // A command sent from the page; its answer must be of its declared shape.
  invocar<T>(cmd: keyof ComandosDeclarados, args?: Record<string, unknown>): Promise<T>;
}

// Call inside a describe block; `palabras` is the fixture machine's scenario.
export function paginaNativa(palabras: string[] = []): PaginaNativa {
  let nativo: LadoNativo | undefined;
  let servidor: Awaited<ReturnType<typeof servir>> | undefined;
  let chromium: Browser | undefined;
  let navegador: Navegador | undefined;
  let pagina: Page;

  const pedir = async (ruta: string, cuerpo?: unknown) => (await nativo!.pedir(ruta, cuerpo)).cuerpo;
  async function invocar<T>(cmd: keyof ComandosDeclarados, args: Record<string, unknown> = {}): Promise<T> {
    const r = await pagina.evaluate(
      async ({ cmd, args }) => {
        const canal = window.__KESTRUN__!.canal!;
        const respuesta = await fetch(`${canal.url}/invocar`, {
          method: "POST",
          headers: { "content-type": "application/json", "x-kestrun-token": canal.token },
          body: JSON.stringify({ cmd, args }),
        });
        return (await respuesta.json()) as { exito: boolean; valor: unknown };
      },
      { cmd, args },
    );
    if (!r.exito) throw new Error(`${cmd}: ${String(r.valor)}`);
    expect(validarRespuesta(cmd, r.valor)).toEqual([]);
    return r.valor as T;
  }

  beforeAll(async () => {
    asegurarConstruida();
    nativo = await arrancarNativo(palabras);
    servidor = await servir(POLITICA.replace("connect-src 'self'", `connect-src 'self' ${nativo.canal.url}`));
    chromium = await arrancarChromium();
    navegador = await lanzar(chromium, "es-ES");
    pagina = await navegador.contexto.newPage();
    await pagina.addInitScript((canal) => (window.__KESTRUN__ = { canal }), nativo.canal);
    await pagina.goto(servidor.url);
    // The page tells the native side its language once it has drawn; until then the native side
    // speaks the machine's. A walk that only calls commands would otherwise race that first call
    // and get its texts in either language.
    for (const tope = Date.now() + 120_000; ; ) {
      const { idioma } = (await pedir("/estado")) as { idioma: string };
      const dePagina = await pagina.evaluate(() => document.documentElement.lang);
      if (idioma === dePagina) break;
      if (Date.now() > tope) throw new Error(`the native side speaks ${idioma}, the page ${dePagina}`);
      await new Promise((listo) => setTimeout(listo, 100));
    }
  }, 180_000);

  afterAll(async () => {
    await navegador?.cerrar();
    await chromium?.close();
    await servidor?.cerrar();
    await nativo?.parar();
  });

  return { pedir, invocar };
}
