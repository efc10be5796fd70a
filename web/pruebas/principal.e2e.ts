// The main window's pages in preview mode, walked as a new user would. Each test reads back
// the commands the page sent (the preview records them) and checks their arguments.
import { describe, expect, it, vi } from "vitest";
import { readFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

// A loaded build machine makes the longer walks slow; waits inside stay bounded.
vi.setConfig({ testTimeout: 150_000 });

const e2e = prepararArchivo();

type Llamada = { cmd: string; args: Record<string, unknown> };

async function abrir(consulta = "", opciones: { ajustes?: object } = {}): Promise<Page> {
  const navegador = await e2e.lanzar("es-ES");
  const pagina = await navegador.abrir(e2e.servidor.url + consulta, undefined, { width: 1400, height: 860 }, async (p) => {
    if (!opciones.ajustes) return;
    await p.addInitScript((a) => {
      if (!sessionStorage.getItem("ajustesPuestos")) {
        localStorage.setItem("kestrun_ajustes", JSON.stringify(a));
        sessionStorage.setItem("ajustesPuestos", "1");
      }
    }, opciones.ajustes);
  });
  await pagina.locator(".barra-lateral").waitFor();
  return pagina;
}

/** The recorded calls; with a command name, waits (bounded) until that command was sent. */
async function llamadas(pagina: Page, cmd?: string): Promise<Llamada[]> {
  if (cmd) await pagina.waitForFunction((c) => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === c), cmd, { timeout: ESPERA_LARGA });
  const todas = await pagina.evaluate(() => window.__llamadasEjemplo ?? []);
  return cmd ? todas.filter((l) => l.cmd === cmd) : todas;
}

async function olvidarLlamadas(pagina: Page): Promise<void> {
  await pagina.evaluate(() => (window.__llamadasEjemplo = []));
}

async function ajustesGuardados(pagina: Page): Promise<Record<string, unknown>> {
  return pagina.evaluate(() => JSON.parse(localStorage.getItem("kestrun_ajustes") ?? "{}"));
}

// What each back end holds: the preview's sample library, or the fixture machine's
// (tests/app/canal_pruebas_test.cpp): three Steam games, one the user hid, and an Epic game.
const DATOS = NATIVO
  ? {
      steamCuenta: "3",
      steamTitulo: null,
      steamTarjetas: 3,
      encontrados: "4 juegos",
      quitar: ["steam:570", "steam:730"],
      oculto: "steam:431960",
      caches: "0 archivos borrados",
      // The fixture's welcome ended without sharing learnt paths.
      contribuye: false,
      // Elden Ring's saves in the "grande" fixture: twelve times the automatic copy's 250 MB limit.
      grandeTotal: "14,6 GB",
    }
  : {
      steamCuenta: "4/5",
      steamTitulo: "4 instalados de 5",
      steamTarjetas: 5,
      encontrados: "9 juegos",
      quitar: ["steam:228980", "sinlauncher:tetris"],
      oculto: "steam:1070560",
      caches: "1 archivo borrado",
      contribuye: true,
      grandeTotal: "15 GB",
    };

const evento = (pagina: Page, nombre: string, detalle: unknown) => e2e.evento(pagina, nombre, detalle);

// Walks that run on the preview's sample answers only: the ones that give the page a stand-in for
// the shell's own bridge (the channel to the native side takes its place), and the ones whose
// situation the fixture machine cannot make yet (each says why).
const itVistaPrevia = it.skipIf(NATIVO);

describe("the main view", () => {
  it("looks right in two themes", async () => {
    const pagina = await abrir();
    await pagina.locator(".tarjeta-juego").first().waitFor();
    await pagina.screenshot({ path: captura("principal-vornelle") });
    await pagina.evaluate(() => localStorage.setItem("kestrun_ajustes", JSON.stringify({ tema: "claro" })));
    await pagina.reload();
    await pagina.locator(".tarjeta-juego").first().waitFor();
    expect(await pagina.evaluate(() => document.documentElement.dataset.tema)).toBe("claro");
    await pagina.screenshot({ path: captura("principal-claro") });
  });
});

describe("a game's cover and its card", () => {
  it("plays on a click and opens the card from its button, a right-click or the I key", async () => {
    const pagina = await abrir();
    const tarjeta = pagina.locator(".tarjeta-juego").first();
    await tarjeta.waitFor();
    const id = await tarjeta.getAttribute("data-juego");
    const ficha = pagina.locator(`[data-ficha="${id}"]`);
    // The card's button is there without hovering.
    expect(await tarjeta.locator('[data-accion="ficha"]').isVisible()).toBe(true);
    await tarjeta.locator('[data-accion="ficha"]').click();
    await ficha.waitFor();
    await pagina.keyboard.press("Escape");
    await ficha.waitFor({ state: "detached" });
    await tarjeta.locator(".tarjeta-juego-boton").click({ button: "right" });
    await ficha.waitFor();
    await pagina.keyboard.press("Escape");
    await ficha.waitFor({ state: "detached" });
    await tarjeta.locator(".tarjeta-juego-boton").focus();
    await pagina.keyboard.press("i");
    await ficha.waitFor();
    await pagina.keyboard.press("Escape");
    await ficha.waitFor({ state: "detached" });
    expect((await llamadas(pagina)).filter((l) => l.cmd === "lanzar_juego")).toHaveLength(0);
    // A click on the cover itself plays the game.
    await tarjeta.locator(".tarjeta-juego-boton").click();
    expect((await llamadas(pagina, "lanzar_juego"))[0].args).toEqual({ id });
  });
});

describe("the sidebar", () => {
  it("moves between pages with hidden and reordered entries", async () => {
    const pagina = await abrir("", { ajustes: { menuOculto: ["mias", "savevyr", "caja"], ordenVyrs: ["bench", "aim"] } });
    const barra = pagina.locator(".barra-lateral");
    await barra.locator('[data-tour="bench"]').waitFor();
    expect(await barra.locator('[data-tour="mias"]').count()).toBe(0);
    expect(await barra.locator('[data-tour="savevyr"]').count()).toBe(0);
    expect(await barra.locator('[data-tour="caja"]').count()).toBe(0);
    const vyrs = await barra.locator(".grupo-menu").first().locator("[data-tour]").evaluateAll((l) => l.map((e) => e.getAttribute("data-tour")));
    expect(vyrs.slice(0, 3)).toEqual(["bench", "aim", "loot"]);
    expect(vyrs).not.toContain("proton");
    expect(vyrs).toContain("tv");

    await olvidarLlamadas(pagina);
    await barra.locator('[data-tour="bench"] button').first().click();
    await pagina.locator(".titulo-pagina", { hasText: "Benchvyr" }).waitFor();
    expect(await pagina.locator(".subtitulo-pagina").textContent()).toBe("Pruebas de rendimiento de tu PC");
    await pagina.locator('.pagina-bench[data-pagina="bench"]').waitFor();
    expect(await llamadas(pagina, "fallo_pantalla")).toEqual([{ cmd: "fallo_pantalla", args: { pantalla: "bench" } }]);
    expect(await llamadas(pagina, "memoria_soltar")).toHaveLength(1);

    await barra.getByTitle("Ver las tiendas").click();
    const steam = barra.locator('[data-tienda="steam"]');
    expect(await steam.locator(".entrada-cuenta").textContent()).toBe(DATOS.steamCuenta);
    expect(await steam.locator(".entrada-cuenta").getAttribute("title")).toBe(DATOS.steamTitulo);
    await steam.click();
    await pagina.locator(".titulo-pagina", { hasText: "Steam" }).waitFor();
    expect(await pagina.locator(".tarjeta-juego").count()).toBe(DATOS.steamTarjetas);
    expect(await pagina.evaluate(() => localStorage.getItem("vornelle-tiendas"))).toBe("1");
  });
});

describe("the Options dialog", () => {
  it("saves every section's changes through the settings and the native commands", async () => {
    const pagina = await abrir();
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    const dialogo = pagina.locator(".dialogo");
    await dialogo.locator(".opciones-banner", { hasText: "General" }).waitFor();
    await olvidarLlamadas(pagina);

    await dialogo.locator('[data-tema-opcion="bosque"]').click();
    expect((await ajustesGuardados(pagina)).tema).toBe("bosque");
    expect(await pagina.evaluate(() => document.documentElement.dataset.tema)).toBe("bosque");
    const interfaz = await llamadas(pagina, "configuracion_interfaz");
    expect((interfaz.at(-1)!.args.ajustes as { tema: string }).tema).toBe("bosque");
    await dialogo.locator(".fila-opcion", { hasText: "Estadísticas" }).getByRole("switch").click();
    expect((await ajustesGuardados(pagina)).menuOculto).toEqual(["estadisticas"]);
    expect(await pagina.locator('.barra-lateral [data-tour="estadisticas"]').count()).toBe(0);
    // The recorded state of a new installation: it does not start with the system yet.
    await dialogo.locator(".fila-opcion", { hasText: "Iniciar con el sistema" }).getByRole("switch").click();
    expect((await llamadas(pagina, "general_cambiar")).at(-1)!.args).toEqual({ bandeja: true, conWindows: true });
    await dialogo.locator(".fila-opcion", { hasText: "Al cerrar, quedarse en la bandeja" }).getByRole("switch").click();
    await expect.poll(async () => (await llamadas(pagina, "general_cambiar")).length).toBe(2);
    expect((await llamadas(pagina, "general_cambiar")).at(-1)!.args).toEqual({ bandeja: false, conWindows: true });

    await dialogo.locator('[data-seccion="biblioteca"]').click();
    await dialogo.locator(".fila-opcion", { hasText: "Mostrar juegos sin instalar" }).getByRole("switch").click();
    expect((await ajustesGuardados(pagina)).noInstalados).toBe(true);
    await dialogo.locator('.fila-tienda[data-tienda="epic"]').getByTitle("Subir").click();
    expect(((await ajustesGuardados(pagina)).ordenTiendas as string[]).slice(0, 2)).toEqual(["epic", "steam"]);
    await dialogo.locator(`[data-oculto="${DATOS.oculto}"]`).getByRole("button", { name: "Devolver" }).click();
    await dialogo.locator(`[data-oculto="${DATOS.oculto}"]`).waitFor({ state: "detached" });
    expect((await llamadas(pagina, "clasificar_devolver"))[0].args).toEqual({ id: DATOS.oculto });

    await dialogo.locator('[data-seccion="jugar"]').click();
    await dialogo.locator(".fila-opcion", { hasText: "Mostrar en Discord a qué juegas" }).getByRole("switch").click();
    expect((await llamadas(pagina, "discord_cambiar"))[0].args).toEqual({ activo: false });

    await dialogo.locator('[data-seccion="savevyr"]').click();
    await dialogo.locator(".fila-opcion", { hasText: "Copia al cerrar el juego" }).getByRole("switch").click();
    expect((await llamadas(pagina, "savevyr_cambiar"))[0].args).toEqual({ alCerrar: false, config: true });
    await dialogo.locator(".fila-opcion", { hasText: "Compresión" }).getByRole("button", { name: "Máxima" }).click();
    expect((await llamadas(pagina, "savevyr_extra"))[0].args).toEqual({ cambio: { compresion: "maxima" } });

    await dialogo.locator('[data-seccion="mando"]').click();
    await dialogo.getByRole("button", { name: "Personalizado" }).click();
    await dialogo.locator(".fila-opcion", { hasText: "Dibujo de los botones" }).getByRole("button", { name: "Switch" }).click();
    await dialogo.locator(".fila-opcion", { hasText: "Intercambiar aceptar y volver" }).getByRole("switch").click();
    const mando = await ajustesGuardados(pagina);
    expect([mando.mando, mando.mandoPersonal]).toEqual(["personalizado", { estilo: "switch", intercambiar: true }]);

    await dialogo.locator('[data-seccion="chat"]').click();
    await dialogo.locator(".tarjeta-servicio", { hasText: "Discord" }).waitFor();
    await dialogo.locator(".fila-opcion", { hasText: "Abrir el chat al iniciar Kestrun" }).getByRole("switch").click();
    expect((await llamadas(pagina, "chat_cambiar"))[0].args).toEqual({ mantenerAlCerrar: true, abrirAlIniciar: true, teamspeak: true });

    await dialogo.locator('[data-seccion="rendimiento"]').click();
    await dialogo.locator(".fila-opcion", { hasText: "Contar las horas jugadas" }).getByRole("switch").click();
    expect((await llamadas(pagina, "potato_plus_extras"))[0].args).toEqual({ extras: ["hud", "mirilla", "replay", "discord"] });

    await dialogo.locator('[data-seccion="pc"]').click();
    await dialogo.locator(".opciones-banner", { hasText: "Tu PC" }).waitFor();

    await dialogo.locator('[data-seccion="datos"]').click();
    await dialogo.locator(".fila-opcion", { hasText: "Enviar rutas aprendidas" }).getByRole("switch").click();
    expect((await llamadas(pagina, "contribuir_cambiar"))[0].args).toEqual({ activado: !DATOS.contribuye });

    await dialogo.locator('[data-seccion="test"]').click();
    await dialogo.locator('[data-prueba="caches"]').click();
    await dialogo.getByText(DATOS.caches, { exact: false }).waitFor();

    await olvidarLlamadas(pagina);
    await dialogo.getByTitle("Cerrar").first().click();
    await dialogo.waitFor({ state: "detached" });
    expect(await llamadas(pagina, "listar_juegos")).toHaveLength(1);
  });
});

describe("the welcome and the tour", () => {
  it("does not ask to share in a build with nowhere to send it: the step before finishes", async () => {
    const pagina = await abrir("?bienvenida&sindestino");
    const tarjeta = pagina.locator(".bienvenida");
    await tarjeta.getByRole("button", { name: "Continuar" }).click();
    await tarjeta.getByRole("button", { name: "Empezar" }).click();
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await tarjeta.getByText("Últimos detalles").waitFor();
    for (const titulo of ["Medir los FPS mientras juegas", "Sensores avanzados"])
      await tarjeta.locator(".fila-opcion", { hasText: titulo }).getByRole("switch").click();
    expect(await tarjeta.getByRole("button", { name: "Siguiente" }).count()).toBe(0);
    await tarjeta.getByRole("button", { name: "Terminar" }).click();
    await tarjeta.waitFor({ state: "detached" });
    expect((await llamadas(pagina, "bienvenida_terminar"))[0].args).toEqual({ conWindows: true, contribuir: false });
    expect(await pagina.getByText("¿Me ayudas a mejorar Vornelle?").count()).toBe(0);
  });

  it("walks a first start without tasks, then the tour hides an entry", async () => {
    const pagina = await abrir("?bienvenida");
    const tarjeta = pagina.locator(".bienvenida");
    // The preview answers as the native side does on a Linux machine.
    await tarjeta.getByText("He detectado que Linux está en", { exact: false }).waitFor();
    await tarjeta.getByRole("button", { name: "Continuar" }).click();
    // A build that can link no cloud does not ask for one to recover a configuration from.
    await tarjeta.getByText("He encontrado").waitFor();
    expect(await tarjeta.getByText("¿Ya has usado Kestrun antes?").count()).toBe(0);
    expect(await tarjeta.locator(".juegos-encontrados strong").textContent()).toBe(DATOS.encontrados);
    await tarjeta.getByRole("button", { name: "Empezar" }).click();
    // Each row is a box to tick.
    for (const id of DATOS.quitar) await tarjeta.locator(`input[type="checkbox"][data-juego="${id}"]`).check();
    await tarjeta.getByText("Se quitarán 2 al pulsar Siguiente.").waitFor();
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await pagina.locator(".aviso", { hasText: "2 quitados: gracias, así Kestrun aprende" }).waitFor();
    expect((await llamadas(pagina, "clasificar_quitar")).map((l) => l.args)).toEqual(DATOS.quitar.map((id) => ({ id, esJuego: false })));
    await tarjeta.getByRole("button", { name: "Atrás" }).click();
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    expect(await llamadas(pagina, "clasificar_quitar")).toHaveLength(2);

    await tarjeta.locator(".fila-opcion", { hasText: "Copiar también la configuración" }).getByRole("switch").click();
    expect((await llamadas(pagina, "savevyr_cambiar"))[0].args).toEqual({ alCerrar: true, config: false });
    // Nor the step to take the saves to another computer through one.
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await tarjeta.getByText("Últimos detalles").waitFor();
    expect(await tarjeta.getByText("Llévate tus partidas a otro equipo").count()).toBe(0);
    // On Linux the welcome offers measuring and the sensors too, with Linux's steps; left off,
    // the welcome has no tasks.
    await tarjeta.getByText("apunta su capa en tu carpeta de Vulkan", { exact: false }).waitFor();
    // What the Linux service reads: no RAM timings, and no Windows program to keep open.
    const filaSensores = await tarjeta.locator(".fila-opcion", { hasText: "Sensores avanzados" }).textContent();
    expect(filaSensores).toContain("temperatura de la RAM y los sensores y ventiladores de la placa");
    expect(filaSensores).not.toContain("HWiNFO");
    for (const titulo of ["Medir los FPS mientras juegas", "Sensores avanzados"]) {
      const interruptor = tarjeta.locator(".fila-opcion", { hasText: titulo }).getByRole("switch");
      expect(await interruptor.getAttribute("aria-checked")).toBe("true");
      await interruptor.click();
    }
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await tarjeta.getByRole("button", { name: "Sí", exact: true }).click();
    await tarjeta.waitFor({ state: "detached" });
    expect((await llamadas(pagina, "bienvenida_terminar"))[0].args).toEqual({ conWindows: true, contribuir: true });
    expect((await ajustesGuardados(pagina)).ligero).toBe(true);

    const tour = pagina.locator(".tarjeta-tour");
    await tour.getByText("¿Te enseño Kestrun?").waitFor();
    await tour.locator('[data-modo="corto"]').click();
    await tour.getByText("Todos tus juegos, de todas las tiendas, en un solo sitio.").waitFor();
    expect(await pagina.locator('.marco-tour[data-marco="biblioteca"]').count()).toBe(1);
    await tour.getByRole("button", { name: "Siguiente" }).click();
    await tour.getByText("¿Quieres que salga en la barra lateral?").waitFor();
    await tour.getByRole("button", { name: "No, quítalo" }).click();
    await tour.getByText("Tus horas y tu actividad jugando.").waitFor();
    expect((await ajustesGuardados(pagina)).menuOculto).toEqual(["recientes"]);
    expect(await pagina.locator('.barra-lateral [data-tour="recientes"]').count()).toBe(0);
    await tour.getByRole("button", { name: "Salir del tour" }).click();
    await tour.waitFor({ state: "detached" });
  });

  it("waits on a cloud sign-in, cancels it and goes on as a first start", async () => {
    const pagina = await abrir("?bienvenida&nubeespera");
    const tarjeta = pagina.locator(".bienvenida");
    await tarjeta.getByRole("button", { name: "Continuar" }).click();
    await tarjeta.getByRole("button", { name: "Conectar mi nube" }).click();
    await tarjeta.getByRole("button", { name: "OneDrive" }).click();
    await tarjeta.getByText("Termina de iniciar sesión en el navegador y vuelve aquí.").waitFor();
    // While one sign-in waits, neither another service nor the way out can be taken.
    expect(await tarjeta.getByRole("button", { name: "Google Drive" }).isDisabled()).toBe(true);
    expect(await tarjeta.getByRole("button", { name: "Es mi primera vez" }).isDisabled()).toBe(true);
    await tarjeta.getByRole("button", { name: "Cancelar" }).click();
    await tarjeta.locator(".texto-error", { hasText: "Conexión cancelada." }).waitFor();
    expect((await llamadas(pagina, "nube_conectar"))[0].args).toEqual({ proveedor: "onedrive" });
    expect((await llamadas(pagina)).filter((l) => l.cmd === "configuracion_recuperar")).toHaveLength(0);
    await tarjeta.getByRole("button", { name: "Es mi primera vez" }).click();
    await tarjeta.getByText("He encontrado").waitFor();
  });

  // Against the native side the Windows fixture machine fetches the frame-rate tool built beside
  // the program, cannot make the capture layer's folder (the refused permission), and its consent
  // prompt accepts the sensors' service.
  it("runs the chosen installs on Windows and waits on a refused permission", async () => {
    // The system comes from the native side (here its recorded Windows answer), not the user agent.
    const pagina = await abrir("?bienvenida&sinpermiso&windows");
    const tarjeta = pagina.locator(".bienvenida");
    await tarjeta.getByRole("button", { name: "Continuar" }).click();
    await tarjeta.getByRole("button", { name: "Empezar" }).click();
    for (let i = 0; i < 2; i++) await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await tarjeta.getByText("Sensores avanzados (PawnIO)").waitFor();
    await tarjeta.getByRole("button", { name: "Siguiente" }).click();
    await tarjeta.getByRole("button", { name: "No", exact: true }).click();
    await tarjeta.getByText("Instalando lo que has elegido").waitFor();
    await tarjeta.getByText("Sin el permiso de Windows no se pueden medir los FPS.", { exact: false }).waitFor();
    await tarjeta.getByRole("button", { name: "Continuar" }).click();
    await tarjeta.waitFor({ state: "detached" });
    const cmds = (await llamadas(pagina)).map((l) => l.cmd);
    const orden = ["fps_activar", "fps_permiso", "sensores_avanzados_activar", "bienvenida_terminar"].map((c) => cmds.indexOf(c));
    expect(orden.every((n, i) => n >= 0 && (i === 0 || n > orden[i - 1]))).toBe(true);
    expect((await llamadas(pagina, "fps_activar"))[0].args).toEqual({ activado: true });
    expect((await llamadas(pagina, "bienvenida_terminar"))[0].args).toEqual({ conWindows: true, contribuir: false });
    if (NATIVO) {
      // Measuring is on, the tool is in place, and the refusal left no permission behind.
      expect(await e2e.lado(pagina).invocar("fps_estado")).toMatchObject({ activado: true, descargado: true, permiso: false });
    }
  });
});

describe("the title bar", () => {
  itVistaPrevia("drives the window through the shell", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.contexto.newPage();
    await pagina.addInitScript(() => {
      const registro: unknown[] = [];
      (window as unknown as { registro: unknown[] }).registro = registro;
      window.__KESTRUN__ = {};
      window.webkit = {
        messageHandlers: {
          kestrun: { postMessage: async () => null },
          kestrun_ventana: {
            postMessage: async (m: unknown) => {
              registro.push(m);
              return (m as { op: string }).op === "maximizada" ? true : null;
            },
          },
        },
      };
    });
    await pagina.goto(e2e.servidor.url);
    await pagina.getByTitle("Restaurar tamaño").waitFor();
    expect(await pagina.evaluate(() => document.documentElement.classList.contains("maximizada"))).toBe(true);
    await pagina.getByTitle("Minimizar").click();
    await pagina.getByTitle("Restaurar tamaño").click();
    await pagina.locator(".controles-ventana").getByTitle("Cerrar").click();
    await pagina.locator(".borde-se").dispatchEvent("mousedown", { button: 0 });
    const ops = await pagina.evaluate(() => (window as unknown as { registro: { op: string; args: object }[] }).registro);
    expect(ops.map((o) => o.op).filter((o) => o !== "maximizada")).toEqual(["minimizar", "alternar_maximizar", "cerrar", "arrastrar_borde"]);
    expect(ops.at(-1)!.args).toEqual({ borde: "se" });
  });

  // A loopback site offers the update and signs the installed rules database as current (the
  // preview serves what the native side answered there). On this system there is no installer: the
  // package is downloaded for the user to install, and the dialog says where it was left.
  it("offers a pending update with only the newer notes, and downloads it", async () => {
    const pagina = await abrir("?actualizacion");
    // The version is set apart as left-to-right text inside the title.
    const dialogo = pagina.locator(".dialogo", { hasText: /Vornelle Kestrun \u2066?26\.12\.0/ });
    await dialogo.waitFor();
    expect(await dialogo.locator(".notas-version h4").allTextContents()).toEqual(["26.12.0"]);
    await dialogo.getByRole("button", { name: "Ahora no" }).click();
    await dialogo.waitFor({ state: "detached" });
    // The title bar's check finds the same update (and opens it again) and a current database.
    await pagina.locator(".controles-ventana").getByRole("button", { name: "Actualizar", exact: true }).click();
    await pagina
      .locator(".aviso", { hasText: /Hay una versión nueva: \u2066?26\.12\.0\u2069? La base de datos ya estaba al día \(BD-2026\.12\.1\)\./ })
      .waitFor();
    await dialogo.waitFor();

    await dialogo.getByText("Se descarga con el navegador", { exact: false }).waitFor();
    await dialogo.getByRole("button", { name: "Descargar" }).click();
    const descargada = dialogo.locator('.dialogo-actualizacion[data-fase="descargada"]');
    await descargada.waitFor({ timeout: ESPERA_LARGA });
    const ruta = ((await dialogo.locator(".ruta-paquete code").textContent()) ?? "").replace(/[\u2066\u2069]/g, "");
    expect(ruta).toMatch(/\/Downloads\/kestrun\.AppImage$/);
    if (NATIVO) expect(readFileSync(ruta, "utf8")).toBe("paquete nuevo de Kestrun");
    // Closed and opened again, it still says where the package is, without a second download.
    await dialogo.getByRole("button", { name: "Cerrar" }).last().click();
    await dialogo.waitFor({ state: "detached" });
    await pagina.locator(".pildora-actualizar").click();
    await descargada.waitFor();
    expect(await llamadas(pagina, "actualizacion_instalar")).toHaveLength(1);
  });

  // The in-place installer is Windows' own, which this machine cannot run: preview only.
  it.runIf(!NATIVO)("installs a pending update in place where the installer updates the program", async () => {
    const pagina = await abrir("?actualizacion&windows");
    const dialogo = pagina.locator(".dialogo", { hasText: /Vornelle Kestrun \u2066?26\.12\.0/ });
    await dialogo.getByRole("button", { name: "Actualizar ahora" }).click();
    // Downloading, or installing once the (preview's instant) call has answered.
    await dialogo.locator(".progreso-actualizar").waitFor();
    expect(await llamadas(pagina, "actualizacion_instalar")).toHaveLength(1);
    // It can be closed and goes on; opening again shows it, without a second call.
    await pagina.keyboard.press("Escape");
    await dialogo.waitFor({ state: "detached" });
    await pagina.locator(".pildora-actualizar").click();
    await dialogo.locator(".progreso-actualizar").waitFor();
    expect(await llamadas(pagina, "actualizacion_instalar")).toHaveLength(1);
  });

  it("sends a suggestion only with enough text", async () => {
    const pagina = await abrir("?limite");
    await pagina.getByRole("button", { name: "Bugs y sugerencias" }).click();
    const dialogo = pagina.locator(".dialogo", { hasText: "Sugerencias y problemas" });
    await dialogo.locator("textarea").fill("  ab  ");
    expect(await dialogo.getByRole("button", { name: "Enviar" }).isDisabled()).toBe(true);
    await dialogo.getByRole("button", { name: "Algo va mal" }).click();
    await dialogo.locator("textarea").fill("No arranca");
    await dialogo.getByRole("button", { name: "Enviar" }).click();
    await dialogo.getByText("Has enviado muchos seguidos. Prueba dentro de una hora.").waitFor();
    expect((await llamadas(pagina, "sugerencia_enviar"))[0].args).toEqual({ tipo: "problema", texto: "No arranca", contacto: "", idioma: "es" });
  });
});

describe("the save and cloud notices", () => {
  // Against the native side a session of Elden Ring ended before the page opened, and its copy
  // was held on the size of its saves.
  it("postpone a large save, then check a crashed game and restore its copy", async () => {
    const pagina = await abrir("?grande");
    const grande = pagina.locator(".dialogo", { hasText: "Partidas muy grandes" });
    await grande.getByText(`Con 5 copias guardadas, solo este juego ocuparía ${DATOS.grandeTotal}.`).waitFor();
    await grande.getByRole("button", { name: "Ahora no" }).click();
    await grande.waitFor({ state: "detached" });
    expect((await llamadas(pagina, "savevyr_grande_decidir"))[0].args).toEqual({ id: "steam:1245620", decision: "luego" });

    await evento(pagina, "savevyr", { id: "steam:570", nombre: "Dota 2", cierre: "crasheo", anterior: "copia-1.zip" });
    const cierre = pagina.locator(".dialogo", { hasText: "Dota 2 se ha cerrado de forma inesperada" });
    await cierre.getByRole("button", { name: "Abrir el juego para revisarlo" }).click();
    await cierre.waitFor({ state: "detached" });
    expect((await llamadas(pagina, "lanzar_juego"))[0].args).toEqual({ id: "steam:570" });
    // The native side's events reach the page by polling: one answer carrying both would leave
    // the page never seeing the game run, so the second is sent once the first has arrived.
    const enMarcha = NATIVO
      ? pagina.waitForResponse(async (r) => r.url().includes("/eventos") && (await r.text()).includes('"jugando"'))
      : undefined;
    await evento(pagina, "jugando", { en_marcha: ["steam:570"] });
    await enMarcha;
    await evento(pagina, "jugando", { en_marcha: [], terminada: ["steam:570", 5400] });
    const pregunta = pagina.locator(".dialogo", { hasText: "¿Tu partida está bien?" });
    await pagina.locator(".aviso", { hasText: "Sesión de Dota 2: 1 h 30 min" }).waitFor();
    await pregunta.getByRole("button", { name: "No, restaurar la copia anterior" }).click();
    expect((await llamadas(pagina, "savevyr_restaurar"))[0].args).toEqual({ id: "steam:570", archivo: "copia-1.zip" });
    if (NATIVO) {
      // The fixture machine holds no copy by the crash notice's name: the native side refuses it
      // and the question stays open for another answer.
      await pagina.locator(".aviso", { hasText: "Esa copia ya no existe" }).waitFor();
      await pagina.keyboard.press("Escape");
    }
    await pregunta.waitFor({ state: "detached" });
  });

  // Against the native side the fixture machine's cloud account holds SOBREMESA's settings
  // (tests/app/canal_pruebas_test.cpp): the files on disk must show the ticked sections arrived
  // and the unticked ones kept this PC's values.
  it("bring back only the ticked sections of the cloud", async () => {
    const pagina = await abrir("?nube");
    const nube = pagina.locator(".dialogo", { hasText: "Ya tienes cosas en tu nube" });
    await nube.getByText("Opciones de SOBREMESA (Linux), guardadas: hace 3 días").waitFor();
    await nube.getByText("Los ajustes gráficos son de un PC con RTX 4070", { exact: false }).waitFor();
    await nube.getByLabel("Ajustes gráficos de los juegos").uncheck();
    await nube.getByLabel("HUD, mirilla y paneles").uncheck();
    expect(await nube.getByText("Los ajustes gráficos son de un PC", { exact: false }).count()).toBe(0);
    await nube.locator('[data-opcion="traer"]').click();
    await pagina.locator(".aviso", { hasText: "Configuración de tu nube recuperada. Kestrun se reinicia…" }).waitFor();
    expect((await llamadas(pagina, "configuracion_elegir"))[0].args).toEqual({ opcion: "traer", apartados: ["opciones", "savevyr"] });
    if (NATIVO) {
      const enDisco = async (nombre: string) => {
        const r = await e2e.lado(pagina).pedir("/prueba/archivo", { nombre });
        expect(r.cuerpo).toMatchObject({ exito: true });
        return (r.cuerpo as { valor: Record<string, unknown> | null }).valor;
      };
      expect(await enDisco("interfaz.json")).toMatchObject({ tema: "bosque" });
      // The shared save settings came; this PC's own save folders stayed.
      const partidas = await enDisco("savevyr.json");
      expect(partidas).toMatchObject({ copias_por_juego: 9 });
      expect(Object.keys((partidas?.manuales ?? {}) as object).sort()).toEqual(["steam:1245620", "steam:730"]);
      expect(await enDisco("hud.json")).toEqual({ escala: 1 });
      expect(await enDisco("graficos_juegos.json")).toBeNull();
      expect(await enDisco("configuracion_nube.json")).toMatchObject({ pendiente: false });
      // Chosen once: the offer does not come back.
      expect(await e2e.lado(pagina).invocar("configuracion_pendiente")).toBeNull();
    }
  });
});

describe("the chat views", () => {
  // Against the native side the fixture machine's TeamSpeak client is a ClientQuery fake on
  // loopback, and Discord is loaded in the chat's own window.
  it("tab bar: switches, TeamSpeak buttons, docking, and names by width", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?teamspeak&conectado", "barra-chats", { width: 650, height: 46 });
    const discord = pagina.locator('[data-servicio="discord"]');
    await discord.getByRole("button", { name: "OFF" }).waitFor();
    expect(await pagina.locator(".pestana-nombre").count()).toBe(0);
    await discord.getByRole("button", { name: "OFF" }).click();
    await pagina.locator('[data-servicio="steam"]').getByRole("button", { name: "ON" }).click();
    await pagina.locator('[data-servicio="teamspeak"]').getByTitle("Silenciar micro").click();
    await pagina.locator('[data-servicio="teamspeak"]').getByTitle("Activar cascos").click();
    // The tab's own badge: the tab's middle may be its switch.
    await pagina.locator('[data-servicio="steam"] .letra-servicio').click();
    await pagina.getByTitle("Volver a meter el chat en Kestrun").click();
    // The click's handler sends its command asynchronously: wait for it before reading them all.
    await llamadas(pagina, "chat_acoplar");
    const enviadas = (await llamadas(pagina)).filter((l) => !["sistema_info", "chat_activo", "chat_estado", "ts_estado"].includes(l.cmd));
    expect(enviadas).toEqual([
      { cmd: "chat_cerrar", args: { servicio: "discord" } },
      { cmd: "abrir_chats", args: { servicio: "steam", conectar: true } },
      { cmd: "ts_micro", args: { silenciado: true } },
      { cmd: "ts_cascos", args: { silenciados: false } },
      { cmd: "abrir_chats", args: { servicio: "steam" } },
      { cmd: "chat_acoplar", args: { acoplado: true } },
    ]);
    await evento(pagina, "chat_acoplado", true);
    await pagina.locator(".pestana-nombre").first().waitFor();
    expect(await pagina.locator(".controles-ventana").count()).toBe(0);
  });

  it("TeamSpeak panel: web links only, sending trimmed text, saving a trimmed key", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?teamspeak", "teamspeak");
    await pagina.getByText("ts.vornelle.gg · Escuadra 1").waitFor();
    expect(await pagina.locator(".mensaje-ts a").allTextContents()).toEqual(["https://vornelle.com/parche"]);
    await pagina.locator(".mensaje-ts a").click();
    await pagina.getByPlaceholder("Mensaje al canal…").fill("  hola  ");
    await pagina.getByRole("button", { name: "Enviar" }).click();
    await pagina.waitForFunction(() => (document.querySelector(".mensajes-ts input") as HTMLInputElement).value === "");
    expect((await llamadas(pagina, "chat_abrir_enlace"))[0].args).toEqual({ url: "https://vornelle.com/parche" });
    expect((await llamadas(pagina, "ts_enviar"))[0].args).toEqual({ texto: "hola" });

    const clave = await navegador.abrir(e2e.servidor.url + "?sinclave", "teamspeak");
    const guardar = clave.getByRole("button", { name: "Guardar" });
    await clave.getByPlaceholder("XXXX-XXXX-XXXX-XXXX-XXXX-XXXX").fill("   ");
    expect(await guardar.isDisabled()).toBe(true);
    await clave.getByPlaceholder("XXXX-XXXX-XXXX-XXXX-XXXX-XXXX").fill("  AB12-CD34  ");
    await guardar.click();
    await clave.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "ts_iniciar"));
    expect((await llamadas(clave, "ts_iniciar"))[0].args).toEqual({ clave: "AB12-CD34" });
  });

  it("docked chat: the area is measured and the native windows hide under a dialog", async () => {
    const pagina = await abrir("?acoplado");
    // The sidebar's entry goes to the chat page once the page knows the chat is docked, which it
    // hears from the native side; its first report of the docked panel's cover says it does.
    await llamadas(pagina, "chat_tapar");
    await pagina.locator('.barra-lateral [data-tour="chat"] button').first().click();
    await pagina.locator(".chat-acoplado").waitFor();
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "chat_zona"));
    const zona = (await llamadas(pagina, "chat_zona"))[0].args as { x: number; y: number; ancho: number; alto: number };
    expect(zona.x).toBe(244);
    expect(zona.ancho).toBeGreaterThan(800);
    expect((await llamadas(pagina, "abrir_chats"))[0].args).toEqual({ servicio: null });
    await olvidarLlamadas(pagina);
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).some((l) => l.cmd === "chat_tapar"));
    await pagina.locator(".dialogo").getByTitle("Cerrar").first().click();
    await pagina.waitForFunction(() => (window.__llamadasEjemplo ?? []).filter((l) => l.cmd === "chat_tapar").length === 2);
    expect((await llamadas(pagina, "chat_tapar")).map((l) => l.args)).toEqual([{ tapado: true }, { tapado: false }]);
  });
});
