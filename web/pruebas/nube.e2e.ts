// The cloud card of the save page: linking with its waiting note and cancel, the expired
// account's banner, the storage bar and the upload switch; the machines sharing the account, a
// game's cloud copy restored from its save panel, and the question before a launch. Against the
// native side the fixture machines (tests/app/canal_pruebas_test.cpp) reach a loopback fake of the
// cloud services: "nubeespera" has no account linked, "nubecaducada" a Dropbox account whose
// session expired, and "nubeconectada" a Google Drive account holding SOBREMESA's copy of Elden Ring.
import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ESPERA_LARGA, NATIVO, prepararArchivo } from "./navegador";

const e2e = prepararArchivo();

const sha = (datos: string) => createHash("sha256").update(datos).digest("hex");

/** SOBREMESA's Elden Ring saves as the fixture machine's cloud copy holds them. */
const DE_SOBREMESA = { "ER0000.sl2": sha("s".repeat(48 * 1024)), "steam_autocloud.vdf": sha('"autocloud" { "sobremesa" }') };

interface Partidas {
  partidas: Record<string, string>;
  copias: { archivo: string; entradas?: Record<string, string> }[];
}

/** Elden Ring's save files and local copies on the native side's disk, as digests. */
async function partidasEnDisco(pagina: Page): Promise<Partidas> {
  const r = await e2e.lado(pagina).pedir("/prueba/partidas", {});
  expect(r.cuerpo).toMatchObject({ exito: true });
  return (r.cuerpo as { valor: Partidas }).valor;
}

/**
 * The restore put SOBREMESA's saves in place and first kept this PC's (`antes`) in a copy
 * "antes de restaurar"; the cloud copy stays among this PC's copies, and no download was left
 * half-way.
 */
async function comprobarRestaurada(pagina: Page, antes: Partidas) {
  const despues = await partidasEnDisco(pagina);
  const remota = (await e2e.lado(pagina).invocar("nube_remota", { id: "steam:1245620" })) as { archivo: string };
  expect(despues.copias.find((c) => c.archivo === remota.archivo)?.entradas).toEqual(DE_SOBREMESA);
  expect(despues.partidas).toEqual(DE_SOBREMESA);
  expect(antes.partidas["ER0000.sl2"]).not.toBe(DE_SOBREMESA["ER0000.sl2"]);
  const guardadas = despues.copias.filter((c) => c.archivo.includes(" antes de restaurar"));
  expect(guardadas).toHaveLength(1);
  expect(guardadas[0].entradas).toEqual(antes.partidas);
  expect(despues.copias.filter((c) => !c.archivo.endsWith(".zip"))).toEqual([]);
}

async function abrirTarjeta(consulta: string): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1280, height: 860 });
  await pagina.locator('[data-tour="savevyr"] .entrada-menu-boton').click();
  await pagina.locator('.tarjeta-nube[data-estado="listo"]').waitFor();
  return pagina;
}

async function llamadas(pagina: Page) {
  const todas = await pagina.evaluate(() => window.__llamadasEjemplo ?? []);
  return todas.filter((l) => l.cmd.startsWith("nube_") && l.cmd !== "nube_estado" && l.cmd !== "nube_detalles");
}

describe("the cloud card", () => {
  // The build under test, like the one made from this repository, has no cloud client set.
  it("offers no service in a build that can link none, and says where the copies stay", async () => {
    const pagina = await abrirTarjeta("");
    const tarjeta = pagina.locator(".tarjeta-nube");
    await tarjeta.locator('[data-nota="sin-nubes"]').waitFor();
    expect(await tarjeta.locator("[data-nube]").count()).toBe(0);
    expect(await llamadas(pagina)).toEqual([]);
  });

  it("links with a provider, shows the wait and cancels it", async () => {
    const pagina = await abrirTarjeta("?nubeespera");
    const tarjeta = pagina.locator(".tarjeta-nube");
    expect(await tarjeta.locator("[data-nube]").evaluateAll((b) => b.map((x) => x.getAttribute("data-nube")))).toEqual([
      "google",
      "onedrive",
      "dropbox",
    ]);
    await tarjeta.locator('[data-nube="onedrive"]').click();
    await tarjeta.locator('[data-nota="esperando"]').waitFor();
    expect(await tarjeta.locator('[data-nube="google"]').isDisabled()).toBe(true);
    await tarjeta.locator('[data-accion="cancelar-nube"]').click();
    await tarjeta.locator('[data-error="nube"]').waitFor();
    expect(await tarjeta.locator('[data-error="nube"]').textContent()).toBe("Conexión cancelada.");
    expect(await tarjeta.locator('[data-nota="esperando"]').count()).toBe(0);
    expect(await llamadas(pagina)).toEqual([
      { cmd: "nube_conectar", args: { proveedor: "onedrive" } },
      { cmd: "nube_cancelar_conectar", args: {} },
    ]);
    // The cancelled link left no account behind, and the card offers the services again.
    await tarjeta.locator('[data-nube="google"]:not([disabled])').waitFor();
    if (NATIVO) expect(await e2e.lado(pagina).invocar("nube_estado")).toMatchObject({ proveedor: null });
  });

  it("warns of an expired account, caps the full storage bar and links the same provider again", async () => {
    const pagina = await abrirTarjeta("?nubecaducada");
    const tarjeta = pagina.locator(".tarjeta-nube");
    const aviso = tarjeta.locator('[data-aviso="caducada"]');
    await aviso.waitFor();
    expect(await aviso.textContent()).toContain("Dropbox ya no acepta la sesión de Kestrun");
    expect(await tarjeta.locator("[data-cuenta]").textContent()).toContain("ana@dropbox.com");
    const cuota = tarjeta.locator(".nube-cuota");
    expect(await cuota.getAttribute("data-cuota")).toBe("100");
    expect(await cuota.locator(".barra-progreso > div").evaluate((d) => (d as HTMLElement).style.width)).toBe("100%");
    await tarjeta.locator('[data-accion="reconectar"]').click();
    await expect.poll(() => llamadas(pagina)).toEqual([{ cmd: "nube_conectar", args: { proveedor: "dropbox" } }]);
  });

  it("rounds the storage share and sends the upload switch", async () => {
    const pagina = await abrirTarjeta("?nubeconectada");
    const tarjeta = pagina.locator(".tarjeta-nube");
    await tarjeta.locator(".nube-cuota").waitFor();
    // 5.4 GB of 16.1 GB: 33.5 %, shown as 34.
    expect(await tarjeta.locator(".nube-cuota").getAttribute("data-cuota")).toBe("34");
    expect(await tarjeta.locator("[data-aviso]").count()).toBe(0);
    await tarjeta.locator('[data-interruptor="sincronizar"] [role="switch"]').click();
    await tarjeta.locator('[data-accion="desconectar-nube"]').click();
    await expect
      .poll(() => llamadas(pagina))
      .toEqual([
        { cmd: "nube_sincronizar", args: { si: false } },
        { cmd: "nube_desconectar", args: {} },
      ]);
    if (NATIVO) {
      // Unlinked for real: the card offers the services again once the answer is in, and only then
      // is the native state asked (the call is recorded as it leaves, before it is answered).
      await tarjeta.locator('[data-nube="google"]').waitFor();
      expect(await e2e.lado(pagina).invocar("nube_estado")).toMatchObject({ proveedor: null });
    }
  });

});

describe("the cloud card's machines and copies", () => {
  it("lists the machines, marks this one and removes another only after confirming", async () => {
    const pagina = await abrirTarjeta("?nubeconectada");
    const tarjeta = pagina.locator(".tarjeta-nube");
    const lista = tarjeta.locator('[data-lista="equipos"]');
    await lista.waitFor();
    expect(await lista.locator("[data-equipo]").evaluateAll((l) => l.map((x) => x.getAttribute("data-equipo")))).toEqual([
      "5f0c2a9e41d7b386",
      "a1b2c3d4e5f60718",
    ]);
    const propio = lista.locator('[data-propio="si"]');
    expect(await propio.getAttribute("data-equipo")).toBe("5f0c2a9e41d7b386");
    expect(await propio.textContent()).toContain("este equipo");
    expect(await propio.locator('[data-accion="quitar-equipo"]').count()).toBe(0);

    const otro = lista.locator('[data-equipo="a1b2c3d4e5f60718"]');
    await otro.locator('[data-accion="quitar-equipo"]').click();
    const dialogo = pagina.locator(".dialogo", { hasText: "¿Quitar «SOBREMESA» de tu nube?" });
    await dialogo.getByRole("button", { name: "Cancelar" }).click();
    await dialogo.waitFor({ state: "detached" });
    expect(await llamadas(pagina)).toEqual([]);

    await otro.locator('[data-accion="quitar-equipo"]').click();
    await pagina.locator('[data-accion="confirmar-quitar-equipo"]').click();
    await otro.waitFor({ state: "detached" });
    expect(await llamadas(pagina)).toEqual([{ cmd: "nube_quitar_equipo", args: { id: "a1b2c3d4e5f60718" } }]);
    expect(await lista.locator("[data-equipo]").count()).toBe(1);
    if (NATIVO) {
      // The shared index no longer names SOBREMESA; this machine stays in it.
      const detalles = (await e2e.lado(pagina).invocar("nube_detalles")) as { equipos: [string, unknown][] };
      expect(detalles.equipos.map(([id]) => id)).toEqual(["5f0c2a9e41d7b386"]);
    }
  });

  it("restores a game's cloud copy from its save panel after confirming", async () => {
    const pagina = await abrirTarjeta("?nubeconectada");
    const antes = NATIVO ? await partidasEnDisco(pagina) : undefined;
    await pagina.locator('.savevyr-fila[data-juego="steam:1245620"] .savevyr-fila-nombre').click();
    const panel = pagina.locator('.partidas-juego[data-juego="steam:1245620"]');
    const nube = panel.locator(".partidas-nube");
    await nube.waitFor();
    expect(await nube.textContent()).toContain("SOBREMESA");
    await nube.locator('[data-accion="restaurar-nube"]').click();
    await pagina.locator(".dialogo-titulo", { hasText: "¿Restaurar la copia de la nube?" }).waitFor();
    // Only the game's remote copy was read (again whenever the native side's save events make the
    // page refresh it); nothing restored before the confirmation.
    const leidas = await llamadas(pagina);
    expect(leidas.length).toBeGreaterThan(0);
    expect(new Set(leidas.map((l) => JSON.stringify(l)))).toEqual(
      new Set([JSON.stringify({ cmd: "nube_remota", args: { id: "steam:1245620" } })]),
    );
    await pagina.locator('[data-accion="confirmar-restaurar-nube"]').click();
    await pagina.locator(".aviso", { hasText: "Partida de Elden Ring restaurada" }).waitFor();
    expect((await llamadas(pagina)).filter((l) => l.cmd === "nube_restaurar")).toEqual([
      { cmd: "nube_restaurar", args: { id: "steam:1245620" } },
    ]);
    if (antes) await comprobarRestaurada(pagina, antes);
  });
});

describe("the question before a launch", () => {
  async function jugarPrimero(consulta: string) {
    const navegador = await e2e.lanzar("es-ES");
    // The launch stops waiting for the cloud after 4 s (PreguntaNube.test.ts covers that): here
    // that timer never fires, so whether the question shows never hangs on how fast a loaded
    // machine answers.
    const sinLimite = async (p: Page) => {
      await p.addInitScript(() => {
        const original = window.setTimeout;
        window.setTimeout = ((fn: TimerHandler, ms?: number, ...resto: unknown[]) =>
          ms === 4000 ? 0 : original(fn, ms, ...resto)) as typeof window.setTimeout;
      });
    };
    const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1280, height: 860 }, sinLimite);
    const boton = pagina.locator('.tarjeta-juego-boton[title="Elden Ring"]');
    await boton.waitFor();
    // Taken before the click: the question may restore at once.
    const antes = NATIVO ? await partidasEnDisco(pagina) : undefined;
    await boton.click();
    return { pagina, antes };
  }
  const lanzado = async (pagina: Page) =>
    (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) => l.cmd === "lanzar_juego").map((l) => l.args);
  const lanzadas = async (pagina: Page) =>
    (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) =>
      ["nube_antes_de_jugar", "nube_restaurar", "lanzar_juego"].includes(l.cmd),
    ).map((l) => l.cmd);

  it("offers another machine's newer copy and restores it before starting", async () => {
    const { pagina, antes } = await jugarPrimero("?nubeconectada&nubenueva");
    const pregunta = pagina.locator(".dialogo", { hasText: "Hay una copia más nueva en la nube" });
    await pregunta.waitFor();
    expect(await pregunta.locator('[data-pregunta="nube"]').textContent()).toContain("SOBREMESA subió una copia");
    expect(await lanzadas(pagina)).toEqual(["nube_antes_de_jugar"]);
    await pregunta.locator('[data-accion="restaurar-y-jugar"]').click();
    // Against the native side the restore is a real download and rewrite: it may take a while.
    await expect.poll(() => lanzadas(pagina), { timeout: ESPERA_LARGA }).toEqual(["nube_antes_de_jugar", "nube_restaurar", "lanzar_juego"]);
    expect(await lanzado(pagina)).toEqual([{ id: "steam:1245620" }]);
    if (antes) await comprobarRestaurada(pagina, antes);
  });

  it("starts with this machine's saves when asked to, and at once without a newer copy", async () => {
    let { pagina, antes } = await jugarPrimero("?nubeconectada&nubenueva");
    const pregunta = pagina.locator(".dialogo", { hasText: "Hay una copia más nueva en la nube" });
    await pregunta.locator('[data-accion="jugar-sin-restaurar"]').click();
    await expect.poll(() => lanzadas(pagina), { timeout: ESPERA_LARGA }).toEqual(["nube_antes_de_jugar", "lanzar_juego"]);
    // This PC's saves stay as they were, and nothing was put aside.
    if (antes) expect(await partidasEnDisco(pagina)).toEqual(antes);

    ({ pagina, antes } = await jugarPrimero("?nubeconectada"));
    await expect.poll(() => lanzadas(pagina), { timeout: ESPERA_LARGA }).toEqual(["nube_antes_de_jugar", "lanzar_juego"]);
    expect(await pagina.locator(".dialogo", { hasText: "Hay una copia más nueva en la nube" }).count()).toBe(0);
    if (antes) expect(await partidasEnDisco(pagina)).toEqual(antes);
  });
});
