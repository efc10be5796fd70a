import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { asentar, escribir, esperar, instalarPuenteFalso, pintar, pulsar, vigilarRecursos, type PuenteFalso } from "../../../../pruebas/apoyo";
import MUESTRAS from "../../../muestras.json";
import PaginaDirectos from "./PaginaDirectos";
import type { Escenas, Preparado } from "./tipos";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

const grabado = () => structuredClone(MUESTRAS.replay_directo_ajustes) as unknown as Preparado;
const estadoParado = () => structuredClone(MUESTRAS.replay_directo_estado) as Record<string, unknown>;

type Respuestas = Parameters<typeof instalarPuenteFalso>[0];

/** The page on a fake native side that keeps the set-up as the real one does, key aside. */
async function abrir(respuestas: Respuestas = {}, preparado = grabado()) {
  let p = preparado;
  puente = instalarPuenteFalso({
    replay_directo_ajustes: () => structuredClone(p),
    replay_directo_estado: () => estadoParado(),
    replay_directo_camaras: () => [],
    replay_directo_previa: () => null,
    replay_directo_twitch: () => structuredClone(MUESTRAS.replay_directo_twitch),
    replay_directo_kick: () => structuredClone(MUESTRAS.replay_directo_kick),
    replay_directo_guardar: (a) => {
      const d = p.destinos.find((x) => x.id === a.plataforma)!;
      if (typeof a.clave === "string") d.tiene_clave = a.clave !== "";
      d.servidor = String(a.servidor);
      if (typeof a.mbps === "number") d.mbps = a.mbps;
      return structuredClone(p);
    },
    replay_directo_elegir: (a) => {
      p = { ...p, elegidas: a.plataformas as string[] };
      return structuredClone(p);
    },
    replay_directo_escenas: (a) => {
      p = { ...p, escenas: a.escenas as Escenas };
      return structuredClone(p);
    },
    ...respuestas,
  });
  const r = await pintar(<PaginaDirectos acento="#ff6a3d" />);
  cerrar = r.cerrar;
  await esperar(() => expect(r.contenedor.querySelector("[data-pagina=directo]")).not.toBeNull());
  return r.contenedor;
}

const llamadas = (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args);
const boton = (c: HTMLElement, texto: string) => [...c.querySelectorAll("button")].find((b) => b.textContent?.trim() === texto);

describe("fields keep what was typed", () => {
  it("the server is saved when the user is done, never when the window loses focus mid-typing", async () => {
    const c = await abrir();
    await pulsar(c.querySelector('[data-pestana-directo="ajustes"]'));
    await pulsar(c.querySelector('[data-sub-directo="conexiones"]'));
    await pulsar(c.querySelector('[data-elegir-plataforma="otro"]'));
    const servidor = c.querySelector<HTMLInputElement>('[data-campo="servidor"]')!;
    const foco = vi.spyOn(document, "hasFocus").mockReturnValue(false);
    await escribir(servidor, "rtmps://127.0.0.1:194");
    // A notice takes the focus away from the window: nothing is saved, the text stays.
    await act(async () => servidor.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await asentar();
    expect(llamadas("replay_directo_guardar")).toEqual([]);
    expect(servidor.value).toBe("rtmps://127.0.0.1:194");
    foco.mockReturnValue(true);
    await escribir(servidor, "rtmps://127.0.0.1:1935/app");
    await act(async () => {
      servidor.focus();
      servidor.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    });
    await asentar();
    expect(llamadas("replay_directo_guardar")).toEqual([expect.objectContaining({ servidor: "rtmps://127.0.0.1:1935/app", clave: null })]);
  });

  it("a new Mbps value moves nothing in its row, so the next click is where the user aimed", async () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    const c = await abrir({}, { ...grabado(), elegidas: ["otro"], plataforma: "otro" });
    await pulsar(c.querySelector('[data-pestana-directo="ajustes"]'));
    await pulsar(c.querySelector('[data-sub-directo="calidad"]'));
    const fila = () => c.querySelector('[data-calidad-plataforma="otro"]')!;
    const orden = () => Array.from(fila().querySelectorAll("input, select, button")).map((e) => e.getAttribute("data-campo") ?? e.getAttribute("aria-label") ?? e.tagName);
    const volver = () => fila().querySelector<HTMLButtonElement>("[data-volver-mbps]")!;
    const antes = orden();
    expect(volver().style.visibility).toBe("hidden");
    const mbps = fila().querySelector<HTMLInputElement>('[data-campo="mbps"]')!;
    await act(async () => mbps.focus());
    await escribir(mbps, "8");
    await act(async () => mbps.blur());
    await asentar();
    expect(llamadas("replay_directo_guardar")).toEqual([expect.objectContaining({ plataforma: "otro", mbps: 8 })]);
    expect(orden()).toEqual(antes);
    expect(volver().style.visibility).toBe("");
    expect(mbps.value).toBe("8");
  });
});

describe("the stream key", () => {
  it("is sent once, then the field is emptied and only whether one is saved is shown", async () => {
    const c = await abrir();
    await pulsar(c.querySelector('[data-pestana-directo="ajustes"]'));
    await pulsar(c.querySelector('[data-sub-directo="conexiones"]'));
    await pulsar(c.querySelector('[data-elegir-plataforma="otro"]'));
    const clave = () => c.querySelector<HTMLInputElement>('[data-campo="clave"]')!;
    expect(clave().placeholder).toBe("Pega aquí tu clave");
    await escribir(clave(), "live_secreta");
    await pulsar(boton(c, "Guardar"));
    await asentar();
    expect(llamadas("replay_directo_guardar")).toEqual([expect.objectContaining({ plataforma: "otro", clave: "live_secreta" })]);
    await esperar(() => expect(clave().placeholder).toBe("Guardada (escribe otra para cambiarla)"));
    expect(clave().value).toBe("");
    expect(c.innerHTML).not.toContain("live_secreta");
    // A server left alone is saved without touching the key.
    const servidor = c.querySelector<HTMLInputElement>('[data-campo="servidor"]')!;
    vi.spyOn(document, "hasFocus").mockReturnValue(true);
    await escribir(servidor, "rtmp://127.0.0.1:1935/app");
    await act(async () => servidor.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await asentar();
    expect(llamadas("replay_directo_guardar")[1]).toMatchObject({ servidor: "rtmp://127.0.0.1:1935/app", clave: null });
    // "Borrar" sends an empty key.
    await pulsar(boton(c, "Borrar"));
    await asentar();
    expect(llamadas("replay_directo_guardar")[2]).toMatchObject({ clave: "" });
  });

  it("is emptied after a start saves it, even when the start fails", async () => {
    const c = await abrir(
      {
        replay_directo_empezar: () => {
          throw "No se pudo conectar con el servidor";
        },
      },
      { ...grabado(), elegidas: ["otro"], plataforma: "otro" },
    );
    await pulsar(c.querySelector('[data-pestana-directo="ajustes"]'));
    await pulsar(c.querySelector('[data-sub-directo="conexiones"]'));
    await escribir(c.querySelector<HTMLInputElement>('[data-campo="clave"]')!, "otra_clave");
    await pulsar(c.querySelector('[data-pestana-directo="directo"]'));
    expect(c.querySelector("[data-empezar]")?.textContent).toBe("Empezar el directo en Other server");
    await pulsar(c.querySelector("[data-empezar]"));
    await esperar(() => expect(c.querySelector("[data-error-directo]")?.textContent).toBe("No se pudo conectar con el servidor"));
    expect(llamadas("replay_directo_guardar")).toEqual([expect.objectContaining({ plataforma: "otro", clave: "otra_clave", mbps: 6 })]);
    expect(llamadas("replay_directo_empezar")).toEqual([{ plataformas: ["otro"] }]);
    await pulsar(c.querySelector('[data-pestana-directo="ajustes"]'));
    expect(c.querySelector<HTMLInputElement>('[data-campo="clave"]')!.value).toBe("");
  });
});

describe("the live card", () => {
  it("with nothing chosen asks where to stream and cannot start", async () => {
    const c = await abrir();
    const empezar = c.querySelector<HTMLButtonElement>("[data-empezar]")!;
    expect(empezar.textContent).toBe("Elige dónde emitir.");
    expect(empezar.disabled).toBe(true);
    expect(c.querySelector("[data-subida]")).toBeNull();
  });

  it("moves a platform switched off and on to the end, and shows the upload the choice needs", async () => {
    const c = await abrir({}, { ...grabado(), elegidas: ["twitch", "youtube"] });
    expect(c.querySelector("[data-subida]")?.textContent).toContain("18,3");
    const interruptor = (id: string) => c.querySelector(`[data-plataforma="${id}"] [role="switch"]`);
    await pulsar(interruptor("twitch"));
    await asentar();
    await pulsar(interruptor("twitch"));
    await asentar();
    expect(llamadas("replay_directo_elegir")).toEqual([{ plataformas: ["youtube"] }, { plataformas: ["youtube", "twitch"] }]);
  });

  it("reads the status every 3 s, every second once live, and every 3 s again after", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    let activo = false;
    await abrir({ replay_directo_estado: () => ({ ...estadoParado(), activo, desde: Date.now() }) });
    await asentar();
    const n = () => llamadas("replay_directo_estado").length;
    const durante = async (ms: number) => {
      const antes = n();
      await act(async () => void vi.advanceTimersByTime(ms));
      await asentar();
      return n() - antes;
    };
    expect(await durante(9000)).toBe(3);
    // The first answer that says live speeds it up.
    activo = true;
    await durante(3000);
    expect(await durante(5000)).toBe(5);
    activo = false;
    await durante(1000);
    expect(await durante(9000)).toBe(3);
  });
});

describe("the live card", () => {
  it("counts the time on air from the first destination live, and shows no count while the delay holds them all", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    vi.setSystemTime(new Date(2026, 11, 17, 9, 0, 0));
    const ahora = Date.now();
    const destino = { id: "otro", nombre: "Otro servidor", activo: true, fase: "retraso", empieza: ahora + 30_000, acaba: 0, desde: 0 };
    let estado: Record<string, unknown> = { ...estadoParado(), activo: true, desde: 0, destinos: [destino] };
    const c = await abrir({ replay_directo_estado: () => estado });
    await esperar(() => expect(c.querySelector('[data-destino="otro"]')?.textContent).toContain("Empieza en Otro servidor dentro de 00:30"));
    expect(c.querySelector(".directo-reloj")).toBeNull();

    estado = { ...estado, desde: ahora - 75_000, destinos: [{ ...destino, fase: "directo", desde: ahora - 75_000 }] };
    await act(async () => void vi.advanceTimersByTime(1000));
    await esperar(() => expect(c.querySelector(".directo-reloj")?.textContent).toBe("01:16"));
  });
});

describe("the scene editor", () => {
  it("adds a text and stops a box dragged past the right edge at 1 minus its width", async () => {
    const c = await abrir();
    await pulsar(c.querySelector('[data-anadir-tipo="texto"]'));
    await asentar();
    const enviadas = () => llamadas("replay_directo_escenas").map((a) => a.escenas as Escenas);
    const texto = enviadas()[0].propias[0].elementos[1];
    expect(texto).toMatchObject({ tipo: "texto", texto: "¡Hola a todos!", x: 0.1, y: 0.05, ancho: 0.8, alto: 0.08 });

    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ x: 0, y: 0, left: 0, top: 0, right: 640, bottom: 360, width: 640, height: 360, toJSON: () => ({}) });
    const caja = c.querySelector('[data-caja="1"]')!;
    await act(async () => caja.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true, clientX: 100, clientY: 100 })));
    await act(async () => window.dispatchEvent(new MouseEvent("pointermove", { clientX: 420, clientY: 100 })));
    // Only the page's copy changes while dragging.
    expect(enviadas()).toHaveLength(1);
    await act(async () => window.dispatchEvent(new MouseEvent("pointerup", {})));
    await asentar();
    const movido = enviadas()[1].propias[0].elementos[1];
    expect(movido.x).toBeCloseTo(0.2, 9);
    expect(movido.y).toBeCloseTo(0.05, 9);
  });

  it("deleting the pause scene asks twice and empties the pause", async () => {
    const c = await abrir();
    await pulsar(c.querySelector('[data-escena="vuelvo"]'));
    await pulsar(c.querySelector("[data-borrar-escena]"));
    expect(llamadas("replay_directo_escenas")).toEqual([]);
    expect(c.querySelector("[data-borrar-escena]")?.textContent).toBe("Sí, borrarla");
    await pulsar(c.querySelector("[data-borrar-escena]"));
    await asentar();
    const e = llamadas("replay_directo_escenas")[0].escenas as Escenas;
    expect(e.propias.map((s) => s.id)).toEqual(["juego"]);
    expect(e.pausa).toBe("");
    // With one scene left, deleting is not offered.
    await esperar(() => expect(c.querySelector("[data-borrar-escena]")).toBeNull());
  });

  it("offers no new scene or import at 16 scenes", async () => {
    const p = grabado();
    const base = p.escenas.propias[0];
    p.escenas.propias = Array.from({ length: 16 }, (_, i) => ({ ...base, id: `s${i}` }));
    const c = await abrir({}, p);
    expect(c.querySelector("[data-nueva-escena]")).toBeNull();
    expect(c.querySelector("[data-importar-obs]")).toBeNull();
  });

  it("draws the chosen pictures, not an icon, placed as the stream places them", async () => {
    const p = grabado();
    const escena = p.escenas.propias[0];
    const foto = "data:image/png;base64,iVBORw0KGgo=";
    const fondo = "data:image/jpeg;base64,/9j/4AAQ";
    escena.fondo_imagen = "/datos/fondo.jpg";
    const base = { ...escena.elementos[0], x: 0, y: 0, ancho: 0.2, alto: 0.2, recorte: [0, 0, 0, 0] };
    escena.elementos = [
      { ...base, tipo: "imagen", imagen: "/datos/logo.png" },
      { ...base, tipo: "imagen", imagen: "/datos/rota.png", x: 0.5 },
      { ...base, tipo: "imagen", imagen: "/datos/logo.png", y: 0.5 },
    ];
    const miniaturas: Record<string, string | null> = { "/datos/logo.png": foto, "/datos/fondo.jpg": fondo, "/datos/rota.png": null };
    const c = await abrir({ replay_directo_miniatura: (a) => miniaturas[String(a.ruta)] }, p);
    await esperar(() => expect(c.querySelector('[data-caja="0"] img')).not.toBeNull());
    // Each file is read once, however many boxes show it.
    expect(llamadas("replay_directo_miniatura").map((a) => a.ruta).sort()).toEqual(["/datos/fondo.jpg", "/datos/logo.png", "/datos/rota.png"]);
    expect(c.querySelector<HTMLElement>("[data-lienzo]")!.style.background).toContain(fondo);
    // A picture the stream cannot draw keeps its icon.
    expect(c.querySelector('[data-caja="1"] img')).toBeNull();
    expect(c.querySelector('[data-caja="1"] .boceto-icono')).not.toBeNull();

    // A 200×100 picture in a box of 3.2 by 1.8 (a fifth of 16:9): full width, centred upright.
    const img = c.querySelector<HTMLImageElement>('[data-caja="0"] img')!;
    expect(img.getAttribute("src")).toBe(foto);
    Object.defineProperty(img, "naturalWidth", { value: 200 });
    Object.defineProperty(img, "naturalHeight", { value: 100 });
    await act(async () => img.dispatchEvent(new Event("load")));
    const forma = c.querySelector<HTMLElement>('[data-caja="0"] [data-foto]')!;
    expect(forma.style.width).toBe("100%");
    expect(parseFloat(forma.style.top)).toBeCloseTo((100 * 0.1) / 1.8, 6);
    expect(parseFloat(forma.style.height)).toBeCloseTo((100 * 1.6) / 1.8, 6);
    expect(forma.querySelector("img")!.getAttribute("src")).toBe(foto);
  });

  it("stores the pause card's countdown limited to 120 minutes", async () => {
    const c = await abrir();
    await pulsar(c.querySelector('[data-escena="vuelvo"]'));
    const campo = c.querySelector<HTMLInputElement>('[data-campo="minutos"]')!;
    await escribir(campo, "130");
    await act(async () => campo.dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    await asentar();
    expect(campo.value).toBe("120");
    const e = llamadas("replay_directo_escenas").at(-1)!.escenas as Escenas;
    expect(e.propias.find((s) => s.id === "vuelvo")!.elementos[0].minutos).toBe(120);
  });
});

describe("the Live tab left", () => {
  it("leaves no reading, listener or frame running behind, and stops the preview it asked for", async () => {
    const recursos = vigilarRecursos();
    try {
      const c = await abrir();
      await asentar();
      expect(recursos.intervalos()).toBeGreaterThan(0);
      expect(c.querySelector("[data-pagina=directo]")).not.toBeNull();
      await cerrar!();
      cerrar = undefined;
      expect(recursos.oyentes()).toEqual([]);
      expect(recursos.intervalos()).toBe(0);
      expect(recursos.cuadros()).toBe(0);
      expect(llamadas("replay_directo_probar").at(-1)).toEqual({ si: false });
    } finally {
      recursos.quitar();
    }
  });
});
