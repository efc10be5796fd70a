// The benchmark page against the real native side, clicked as a user would: the lab's processor
// part started from its button, followed, its result kept in the history across a reload and then
// deleted; the environment check; the stress test's limits, live sensor rows, the start's refusal
// as the native side words it, the history with its CSV export; and the power-off countdown
// answered "don't power off" against logind's mock on a private bus. Runs in the "nativo"
// project only (the preview makes no run).
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 300_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

async function paso<T>(pagina: Page, nombre: string, cuerpo: Record<string, unknown> = {}): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, cuerpo);
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

async function carpetaDatos(pagina: Page): Promise<string> {
  return ((await e2e.lado(pagina).pedir("/estado")).cuerpo as { datos: string }).datos;
}

/** Moves the native side's clock until `hecho` holds: the environment check waits 1.5 s of it. */
async function avanzarHasta(pagina: Page, hecho: () => Promise<boolean>): Promise<void> {
  const tope = Date.now() + ESPERA_LARGA;
  while (!(await hecho())) {
    if (Date.now() > tope) {
      // Where the run stood: the page's progress and the last phases the native side announced.
      const progreso = await pagina.locator('[data-prueba="progreso-lab"]').allTextContents();
      const eventos = (await e2e.lado(pagina).pedir("/eventos?desde=0")).cuerpo as [number, string, unknown][];
      const ultimos = eventos.filter(([, n]) => n === "bench_progreso").slice(-5).map(([, , c]) => JSON.stringify(c));
      throw new Error(`the native side never got there; progress: ${JSON.stringify(progreso)}; last: ${ultimos.join(" ")}`);
    }
    await paso(pagina, "reloj", { ms: 500 });
    await pagina.waitForTimeout(100);
  }
}

async function abrir(consulta: string, locale = "es-ES") {
  const navegador = await e2e.lanzar(locale);
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 1000 });
  await irABench(pagina);
  return pagina;
}

async function irABench(pagina: Page) {
  await pagina.locator(".barra-lateral").waitFor();
  await pagina.locator('.barra-lateral [data-tour="bench"] button').first().click();
  await pagina.locator(".pagina-bench").waitFor();
}

const ESTRES = [
  {
    fecha: 1_750_000_200, os: "linux", fin: "calor", detalle: "cpu", calor_temp: 95.5, etiqueta: "Torre", minutos: 12, segundos: 3,
    cpu: { errores: 0, de_windows: 0, hecho: 1200, parar: 1 }, cpu_temp_max: 95.5,
    curva: [{ s: 12, ct: 71.26, cw: 118.3, cm: 5201, cu: 100, rt: 44.5, ru: 61.2, e: 0 }],
    sensores: [{ grupo: "cpu", nombre: "Voltaje", n: null, unidad: "V", ahora: 1.2, min: 0.9, max: 1.35 }],
  },
];

describe("the benchmark page against the real native side", () => {
  itNativo("runs the processor part of the lab from its button, keeps the result across a reload, then deletes it", async () => {
    const pagina = await abrir("?vista_sensores");
    await pagina.locator('[data-prueba="historial-lab"]').waitFor();
    await pagina.locator('[data-conjunto="cpu"]').click();
    // The run waits for the environment check, which waits for the native side's clock.
    await pagina.locator('[data-prueba="progreso-lab"] [data-fase="preparar"]').waitFor();
    const resultado = pagina.locator('[data-prueba="resultado-lab"]');
    await avanzarHasta(pagina, async () => (await resultado.count()) > 0 && (await pagina.locator('[data-prueba="progreso-lab"]').count()) === 0);
    const fecha = Number(await resultado.getAttribute("data-fecha"));
    expect(fecha).toBeGreaterThan(0);
    // Made on this build: stored, never uploaded, and said so.
    await resultado.locator('[data-prueba="no-se-sube"]').waitFor();
    expect(await resultado.locator('[data-prueba="validez"]').textContent()).toMatch(/^Resultado (no )?válido/);
    const eventos = (await e2e.lado(pagina).pedir("/eventos?desde=0")).cuerpo as [number, string, { fase: string }][];
    const fases = eventos.filter(([, n]) => n === "bench_progreso").map(([, , c]) => c.fase);
    expect(fases[0]).toBe("preparar");
    expect(fases.at(-1)).toBe("fin");
    expect(fases.filter((f) => f.startsWith("lab_cpu")).length).toBeGreaterThan(0);
    // The processor was measured, so the result carries its score.
    expect(await resultado.locator('[data-prueba="sin-puntos"]').count()).toBe(0);
    // Every measurement the native lab wrote is named in words, none left as its id.
    await resultado.locator("details summary").click();
    const medidas = await resultado
      .locator("details tr[data-medida]")
      .evaluateAll((trs) => trs.map((tr) => [tr.getAttribute("data-medida")!, tr.querySelector("td")!.textContent!]));
    expect(medidas.map(([id]) => id)).toContain("cpu.comprimir.1");
    expect(medidas.filter(([id, nombre]) => nombre === id)).toEqual([]);
    const fila = pagina.locator(`[data-prueba="historial-lab"] tr[data-fecha="${fecha}"]`);
    await fila.waitFor();
    const guardados = JSON.parse(readFileSync(join(await carpetaDatos(pagina), "benchlab.json"), "utf8")) as { fecha: number; os: string }[];
    expect(guardados[0]).toMatchObject({ fecha, os: "linux" });
    await pagina.screenshot({ path: captura("benchvyr-lab"), fullPage: true });

    await pagina.reload();
    await irABench(pagina);
    await fila.waitFor();
    await fila.locator(".bench-enlace").click();
    expect(Number(await resultado.getAttribute("data-fecha"))).toBe(fecha);

    await fila.locator(".bench-borrar").click();
    await fila.locator(".bench-borrar-si").click();
    await expect.poll(() => fila.count(), { timeout: ESPERA_LARGA }).toBe(0);
    const despues = JSON.parse(readFileSync(join(await carpetaDatos(pagina), "benchlab.json"), "utf8")) as { fecha: number }[];
    expect(despues.map((l) => l.fecha)).not.toContain(fecha);
  });

  itNativo("checks the PC's state before a run, in the words of a result's warnings", async () => {
    const pagina = await abrir("?vista_sensores");
    const tarjeta = pagina.locator('[data-prueba="entorno"]');
    await tarjeta.getByRole("button", { name: "Comprobar" }).click();
    await avanzarHasta(pagina, async () => (await tarjeta.textContent())!.includes("Carga del procesador"));
    // The fixture machine reads no processor temperature: the check says so.
    expect(await tarjeta.locator('[data-prueba="entorno-avisos"]').textContent()).toContain("No se pudo leer la temperatura del procesador.");
  });

  itNativo("changes the limits, shows live sensor rows, words the start's refusal, and exports a result's CSV", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?vista_sensores", undefined, { width: 1400, height: 1000 });
    writeFileSync(join(await carpetaDatos(pagina), "estres.json"), JSON.stringify(ESTRES));
    await irABench(pagina);
    await pagina.locator(".pagina-bench > .fila-chips button", { hasText: "Prueba de estrés" }).click();

    const cpu = pagina.locator('[data-limite="cpu"]');
    await cpu.waitFor();
    expect(await cpu.inputValue()).toBe("95");
    await cpu.fill("120");
    await pagina.locator(".bench-guardar-limites").click();
    await expect.poll(() => cpu.inputValue(), { timeout: ESPERA_LARGA }).toBe("105");
    const limites = JSON.parse(readFileSync(join(await carpetaDatos(pagina), "bench_limites.json"), "utf8")) as { cpu: number };
    expect(limites.cpu).toBe(105);

    // The page keeps asking for the sensor view; each second of the native clock brings a reading.
    const filas = pagina.locator('[data-prueba="tabla-sensores"] tbody tr');
    await avanzarHasta(pagina, async () => (await filas.count()) > 0);
    await pagina.locator('[data-prueba="grafica-estres"]').waitFor();

    // Only the processor's workers: whatever the native side answers is shown as it words it.
    await pagina.locator('[data-parte="ram"]').click();
    await pagina.locator('[data-parte="gpu"]').click();
    await pagina.locator(".bench-empezar").click();
    const mensaje = pagina.locator('[data-prueba="mensaje-estres"]');
    await mensaje.waitFor({ timeout: ESPERA_LARGA });
    const enviadas = (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) => l.cmd === "estres_pasar");
    expect(enviadas.at(-1)!.args.opciones).toMatchObject({ cpu: true, ram: false, gpu: false, potencia: false });
    let rechazo = "";
    await e2e.lado(pagina).invocar("estres_pasar", enviadas.at(-1)!.args).catch((e: Error) => (rechazo = e.message.replace(/^estres_pasar: /, "")));
    expect(rechazo).not.toBe("");
    expect(await mensaje.textContent()).toBe(rechazo);
    await pagina.screenshot({ path: captura("benchvyr-estres"), fullPage: true });

    const fila = pagina.locator('[data-prueba="historial-estres"] tr[data-fecha="1750000200"]');
    expect(await fila.locator("[data-fin]").textContent()).toBe("Se paró por calor: 96 °C (Procesador)");
    const destino = await e2e.elegira(pagina, "C/Users/jugador/Documents/torre.csv");
    await fila.locator(".bench-csv").click();
    await expect.poll(() => mensaje.textContent(), { timeout: ESPERA_LARGA }).toBe(`CSV guardado en ${destino}`);
    expect(existsSync(destino!)).toBe(true);
    expect(readFileSync(destino!, "utf8").split("\n")[0]).toBe(
      "segundo,cpu_temp_c,cpu_w,cpu_mhz,cpu_uso_pct,gpu_temp_c,gpu_hotspot_c,gpu_w,gpu_mhz,gpu_uso_pct,ram_temp_c,ram_uso_pct,vram_uso_pct,errores",
    );
  });

  itNativo("runs a one-minute stress test with live readings, cancels its power-off, and saves a drawn card as a PNG", async () => {
    const pagina = await abrir("?estres");
    await pagina.locator(".pagina-bench > .fila-chips button", { hasText: "Prueba de estrés" }).click();
    await pagina.locator('[data-prueba="en-directo"]').waitFor();
    const lado = e2e.lado(pagina);
    const desde = Date.now();
    // The least a run takes: a minute, two processor workers and the graphics child on a fixed
    // fifth of a load, the smallest share of the memory on one thread.
    const opciones = {
      cpu: true, ram: true, gpu: true, gpu_tipos: ["vram"], minutos: 1, al_acabar: "apagar",
      cpu_hilos: "n", cpu_n: 2, cpu_carga: "fija", cpu_pct: 20, ram_pct: 10, ram_hilos: 1, gpu_carga: "fija", gpu_pct: 20, gpu_vram: 5,
    };
    // The call answers when the run ends, later than the channel waits for an answer: the run's
    // end is heard as the page hears it, from its event.
    void lado.invocar("estres_pasar", { opciones }).catch(() => undefined);
    const leerEventos = async () => (await lado.pedir("/eventos?desde=0")).cuerpo as [number, string, unknown][];
    // A reload in the middle of the run finds it still going: the page keeps no state of its own.
    await expect.poll(async () => (await leerEventos()).some(([, n]) => n === "estres_estado"), { timeout: 60_000, interval: 500 }).toBe(true);
    await pagina.reload();
    await irABench(pagina);
    await pagina.locator(".pagina-bench > .fila-chips button", { hasText: "Prueba de estrés" }).click();
    await pagina.locator('[data-prueba="estres-en-marcha"]').waitFor({ timeout: ESPERA_LARGA });
    await pagina.getByRole("button", { name: "Parar la prueba" }).waitFor();
    await expect.poll(async () => (await leerEventos()).some(([, n]) => n === "estres_fin"), { timeout: 150_000, interval: 1000 }).toBe(true);
    expect(Date.now() - desde).toBeGreaterThanOrEqual(60_000);
    const eventos = await leerEventos();
    const resultado = eventos.find(([, n]) => n === "estres_fin")![2] as { fecha: number; fin: string; curva: { s: number }[] };
    expect(resultado.fin).toBe("completa");
    // A sample when a second has passed since the last, on the run's turns: how many fit in the
    // minute is the machine's load. At most one a second, each within the minute, and each one
    // heard: the start's state, then one a sample.
    const segundos = eventos.filter(([, n]) => n === "estres_estado").map(([, , c]) => (c as { seg: number }).seg);
    expect(segundos).toEqual([0, ...resultado.curva.map((p) => p.s)]);
    expect(resultado.curva.length).toBeGreaterThan(0);
    resultado.curva.forEach((p, i) => {
      expect(p.s).toBeGreaterThanOrEqual(i === 0 ? 1 : resultado.curva[i - 1].s + 1);
      expect(p.s).toBeLessThan(60);
    });
    const nombres = eventos.map(([, n]) => n).filter((n) => n === "estres_fin" || n === "estres_apagar");
    expect(nombres).toEqual(["estres_fin", "estres_apagar"]);
    expect(eventos.find(([, n]) => n === "estres_apagar")![2]).toEqual(["apagar", 60]);

    // The page shows the countdown; the user says don't power off.
    const cuenta = pagina.locator('[data-prueba="cuenta-atras"]');
    await cuenta.waitFor({ timeout: ESPERA_LARGA });
    await pagina.getByRole("button", { name: "No apagar" }).click();
    await expect.poll(() => cuenta.count()).toBe(0);
    await pagina.screenshot({ path: captura("benchvyr-estres-acabada"), fullPage: true });
    // The card says how long the run really ran: one minute, not planned minutes plus seconds.
    expect(await pagina.locator('[data-prueba="fin-estres"] p').first().textContent()).toMatch(/^1 min · /);

    const historial = (await lado.invocar("estres_historial")) as { fecha: number; fin: string }[];
    expect(historial[0]).toMatchObject({ fecha: resultado.fecha, fin: "completa" });
    const csv = readFileSync(join(await carpetaDatos(pagina), "estres", `${resultado.fecha}.csv`), "utf8");
    expect(csv.split("\n")[0]).toMatch(/^segundo,cpu_temp_c,/);
    expect(csv.split("\n")[1]).toMatch(new RegExp(`^${resultado.curva[0].s},60\\.0,`));

    // A card drawn on a canvas, saved where the dialog chooses.
    const datos = await pagina.evaluate(() => {
      const lienzo = document.createElement("canvas");
      lienzo.width = 320;
      lienzo.height = 180;
      const c = lienzo.getContext("2d")!;
      c.fillStyle = "#1e6b3a";
      c.fillRect(0, 0, 320, 180);
      return lienzo.toDataURL("image/png").replace(/^data:image\/png;base64,/, "");
    });
    const destino = await e2e.elegira(pagina, "C/Users/jugador/Pictures/estres.png");
    const ruta = (await lado.invocar("bench_guardar_imagen", { nombre: "Prueba_2026-12-17.png", datos })) as string;
    expect(ruta).toBe(destino);
    expect(execFileSync("identify", ["-format", "%m %w %h", ruta], { encoding: "utf8" })).toBe("PNG 320 180");

    // The countdown that was answered ends at its next check, and nothing was powered off (the
    // deadline itself passing is the next walk's, on the native side's clock).
    await expect.poll(() => paso<boolean>(pagina, "en_cuenta"), { timeout: ESPERA_LARGA }).toBe(false);
    expect(await paso<string[]>(pagina, "acciones")).toEqual([]);
  });

  itNativo("answers a power-off countdown with don't power off, and the PC stays on", async () => {
    const pagina = await abrir("?apagado");
    await pagina.locator(".pagina-bench > .fila-chips button", { hasText: "Prueba de estrés" }).click();
    await pagina.locator('[data-prueba="en-directo"]').waitFor();
    await paso(pagina, "apagar", { accion: "apagar" });
    const cuenta = pagina.locator('[data-prueba="cuenta-atras"]');
    await cuenta.waitFor({ timeout: ESPERA_LARGA });
    expect(await cuenta.textContent()).toMatch(/^Quedan \d+ s\.$/);
    // The user answers in the last second; the deadline then passes without the power action.
    await paso(pagina, "cuenta", { segundos: 59 });
    await pagina.getByRole("button", { name: "No apagar" }).click();
    await expect.poll(() => cuenta.count()).toBe(0);
    await expect
      .poll(async () => (await pagina.evaluate(() => window.__llamadasEjemplo ?? [])).filter((l) => l.cmd === "estres_no_apagar").length)
      .toBe(1);
    await paso(pagina, "cuenta", { segundos: 5 });
    expect(await paso<string[]>(pagina, "acciones")).toEqual([]);
  });
});
