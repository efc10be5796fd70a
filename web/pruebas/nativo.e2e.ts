// The page against the real native side: the application object on the headless shell and a
// fixture machine (tests/app/canal_pruebas_test.cpp in the test_app program), reached through a
// loopback channel with a per-run token. Runs when KESTRUN_TEST_APP names the built test_app
// program (the C++ build may still be relinking it while the front end's tests run, so the test
// pipeline says when it is ready); skipped otherwise.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { createInterface } from "node:readline";
import { resolve } from "node:path";
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { POLITICA, arrancarChromium, asegurarConstruida, lanzar, servir, type Navegador } from "./navegador";

vi.setConfig({ testTimeout: 150_000 });

const PROGRAMA = process.env.KESTRUN_TEST_APP ? resolve(process.env.KESTRUN_TEST_APP) : "";

interface Canal {
  url: string;
  token: string;
}

async function arrancarNativo(): Promise<{ proceso: ChildProcess; canal: Canal }> {
  const proceso = spawn(PROGRAMA, ["--gtest_filter=CanalPruebas.servir"], {
    env: { ...process.env, KESTRUN_CANAL_PRUEBAS: "1" },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lineas = createInterface({ input: proceso.stdout! });
  const canal = await new Promise<Canal>((listo, fallo) => {
    const tope = setTimeout(() => fallo(new Error("the native side did not start")), 120_000);
    lineas.on("line", (l) => {
      const m = /^CANAL (\d+) ([0-9a-f]+)$/.exec(l);
      if (m) {
        clearTimeout(tope);
        listo({ url: `http://127.0.0.1:${m[1]}`, token: m[2] });
      }
    });
    proceso.on("exit", () => fallo(new Error("the native side ended before it was ready")));
  });
  return { proceso, canal };
}

describe.skipIf(!PROGRAMA || !existsSync(PROGRAMA))("the page against the real native side", () => {
  let nativo: { proceso: ChildProcess; canal: Canal };
  let servidor: Awaited<ReturnType<typeof servir>>;
  let chromium: Browser;
  let navegador: Navegador | undefined;

  const pedir = async (ruta: string, cuerpo?: unknown) => {
    const r = await fetch(nativo.canal.url + ruta, {
      method: cuerpo === undefined ? "GET" : "POST",
      headers: { "content-type": "application/json", "x-kestrun-token": nativo.canal.token },
      body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
    });
    return { estado: r.status, cuerpo: (await r.json()) as unknown };
  };

  async function abrir(): Promise<Page> {
    navegador = await lanzar(chromium, "es-ES");
    const pagina = await navegador.contexto.newPage();
    await pagina.setViewportSize({ width: 1400, height: 860 });
    await pagina.addInitScript((canal) => (window.__KESTRUN__ = { canal }), nativo.canal);
    await pagina.goto(servidor.url);
    return pagina;
  }

  beforeAll(async () => {
    asegurarConstruida();
    nativo = await arrancarNativo();
    // The page may reach the channel's origin, and nothing else beyond its own.
    servidor = await servir(POLITICA.replace("connect-src 'self'", `connect-src 'self' ${nativo.canal.url}`));
    chromium = await arrancarChromium();
  }, 180_000);

  afterAll(async () => {
    await chromium?.close();
    await servidor?.cerrar();
    if (nativo) {
      await pedir("/parar", {}).catch(() => {});
      await new Promise((listo) => {
        if (nativo.proceso.exitCode !== null) listo(null);
        nativo.proceso.on("exit", listo);
        setTimeout(() => nativo.proceso.kill(), 30_000);
      });
    }
  });

  async function cerrar(): Promise<void> {
    const errores = navegador?.errores ?? [];
    await navegador?.cerrar();
    navegador = undefined;
    expect(errores).toEqual([]);
  }

  it("refuses a request without the run's token", async () => {
    const r = await fetch(nativo.canal.url + "/invocar", {
      method: "POST",
      headers: { "content-type": "application/json", "x-kestrun-token": "otro" },
      body: JSON.stringify({ cmd: "version_app", args: {} }),
    });
    expect(r.status).toBe(403);
  });

  it("the welcome names the system it runs on, and the sidebar shows what this build offers", async () => {
    const pagina = await abrir();
    const tarjeta = pagina.locator(".bienvenida");
    await tarjeta.getByText("He detectado que Linux está en", { exact: false }).waitFor();
    expect(await pagina.locator('.barra-lateral [data-tour="proton"]').count()).toBe(1);
    expect(await pagina.locator('.barra-lateral [data-tour="tv"]').count()).toBe(0);
    expect(await pagina.evaluate(() => document.documentElement.classList.contains("linux"))).toBe(true);
    await cerrar();
  });

  it("the sidebar's Chat entry opens a chat", async () => {
    const fin = await pedir("/invocar", { cmd: "bienvenida_terminar", args: { conWindows: false, contribuir: false } });
    expect(fin.cuerpo).toEqual({ exito: true, valor: null });
    const pagina = await abrir();
    await pagina.locator(".barra-lateral").waitFor();
    await pagina.locator('.barra-lateral [data-tour="chat"]').click();
    // Docked (the default) the chat's views join the main window; otherwise its own window opens.
    await expect
      .poll(
        async () => {
          const e = (await pedir("/estado")).cuerpo as { ventanas: string[]; vistas: string[] };
          return e.ventanas.includes("chats") || e.vistas.some((v) => v.startsWith("chat-"));
        },
        { timeout: 20_000 },
      )
      .toBe(true);
    expect(await pagina.locator(".aviso", { hasText: "invalid args" }).count()).toBe(0);
    await cerrar();
  });

  it("the Options dialog speaks of this system and its switches reach the native settings", async () => {
    await pedir("/invocar", { cmd: "bienvenida_terminar", args: { conWindows: false, contribuir: false } });
    const pagina = await abrir();
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    const dialogo = pagina.locator(".dialogo");
    await dialogo.locator(".opciones-banner", { hasText: "General" }).waitFor();
    expect(await dialogo.getByText("Iniciar con Windows").count()).toBe(0);
    const fila = dialogo.locator(".fila-opcion", { hasText: "Iniciar con el sistema" });
    const antes = (await pedir("/invocar", { cmd: "general_estado", args: {} })).cuerpo as { valor: { con_windows: boolean } };
    await fila.getByRole("switch").click();
    await expect
      .poll(async () => ((await pedir("/invocar", { cmd: "general_estado", args: {} })).cuerpo as typeof antes).valor.con_windows)
      .toBe(!antes.valor.con_windows);
    await cerrar();
  });
});
