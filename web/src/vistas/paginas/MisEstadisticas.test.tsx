import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import type { JuegoEstadisticas } from "./estadisticas";
import MisEstadisticas from "./MisEstadisticas";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const JUEGOS: JuegoEstadisticas[] = [
  { id: "steam:10", nombre: "Alfa", tienda: "steam", id_tienda: "10", segundos: 7200 },
  // Only the store's minutes: in the total and the store panel, in no month.
  { id: "epic:2", nombre: "Beta", tienda: "epic", id_tienda: "2", segundos: 3600 },
  { id: "gog:3", nombre: "Nunca", tienda: "gog", id_tienda: "3", segundos: 0 },
];

const SEMANA = { segundos: 0, partidas: 0, fps_media: null, gpu_temp_max: null, cpu_temp_max: null, juegos: [] };

type Respuestas = Parameters<typeof instalarPuenteFalso>[0];

async function abrir(respuestas: Respuestas = {}, juegos = JUEGOS) {
  puente = instalarPuenteFalso({
    horas_jugadas: () => ({}),
    generos_guardados: () => ({}),
    informe_estado: () => ({ partida: true, semanal: false, semana: SEMANA }),
    ...respuestas,
  });
  const p = await pintar(<MisEstadisticas juegos={juegos} alAbrir={() => {}} />);
  cerrar = p.cerrar;
  await asentar();
  return p.contenedor;
}

const texto = (c: HTMLElement, selector: string) => c.querySelector(selector)?.textContent;
const llamadas = (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args);

function diferido<T>() {
  let resolver!: (v: T) => void;
  let rechazar!: (e: unknown) => void;
  const promesa = new Promise<T>((a, b) => {
    resolver = a;
    rechazar = b;
  });
  return { promesa, resolver, rechazar };
}

describe("my summary page", () => {
  it("counts the library's time when the play-time record fails", async () => {
    const c = await abrir({
      horas_jugadas: () => {
        throw "roto";
      },
    });
    await esperar(() => expect(c.querySelector('[data-estado="listo"]')).not.toBeNull());
    expect(texto(c, '[data-tarjeta="total"] .estadisticas-cifra')).toBe("3 h");
    expect(texto(c, '[data-tarjeta="total"] p')).toBe("2 juegos");
    expect(texto(c, '[data-tarjeta="sesiones"] .estadisticas-cifra')).toBe("0");
    expect([...c.querySelectorAll('[data-panel="tiendas"] [data-fila]')].map((f) => f.getAttribute("data-fila"))).toEqual(["steam", "epic"]);
    expect(c.querySelectorAll(".estadisticas-mes:not(:disabled)")).toHaveLength(0);
  });

  it("shows the empty state, and nothing else, without played games", async () => {
    const c = await abrir({}, [{ ...JUEGOS[2] }]);
    await esperar(() => expect(c.querySelector('[data-estado="vacia"]')).not.toBeNull());
    expect(c.textContent).toContain("Todavía no hay horas jugadas");
    expect(c.querySelector(".estadisticas-tarjetas")).toBeNull();
    expect(llamadas("generos_guardados")).toEqual([]);
  });

  it("asks for the played Steam games' genres once and says they are on their way", async () => {
    const c = await abrir();
    await esperar(() => expect(c.querySelector('[data-generos="vacio"]')).not.toBeNull());
    expect(texto(c, '[data-generos="vacio"]')).toBe("Buscando los géneros de tus juegos en Steam… Van saliendo aquí poco a poco.");
    expect(llamadas("generos_guardados")).toEqual([{ appids: ["10"] }]);
    expect(llamadas("generos_completar")).toEqual([{ appids: ["10"] }]);
  });

  it("says genres come from Steam when no played game is there", async () => {
    const c = await abrir({}, [{ id: "epic:2", nombre: "Beta", tienda: "epic", id_tienda: "2", segundos: 60 }]);
    await esperar(() => expect(c.querySelector('[data-generos="vacio"]')).not.toBeNull());
    expect(texto(c, '[data-generos="vacio"]')).toBe("Los géneros salen de Steam y ninguno de tus juegos jugados está allí.");
    expect(llamadas("generos_guardados")).toEqual([]);
  });

  it("asks for the play time again when the month changes while it is open", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setInterval", "clearInterval"] });
    vi.setSystemTime(new Date(2026, 0, 31, 23, 59, 30));
    const c = await abrir();
    await esperar(() => expect(c.querySelector('[data-estado="listo"]')).not.toBeNull());
    expect(c.querySelector(".estadisticas-mes:last-child")?.getAttribute("data-mes")).toBe("2026-01");
    await act(async () => void vi.advanceTimersByTime(60_000));
    await asentar();
    expect(llamadas("horas_jugadas")).toHaveLength(2);
    expect(c.querySelector(".estadisticas-mes:last-child")?.getAttribute("data-mes")).toBe("2026-02");
  });
});

describe("the week panel", () => {
  it("stays hidden until the report state answers, and when it fails", async () => {
    const estado = diferido<unknown>();
    const c = await abrir({ informe_estado: () => estado.promesa });
    await esperar(() => expect(c.querySelector('[data-estado="listo"]')).not.toBeNull());
    expect(c.querySelector('[data-panel="semana"]')).toBeNull();
    await act(async () => estado.resolver({ partida: true, semanal: false, semana: SEMANA }));
    await esperar(() => expect(c.querySelector('[data-panel="semana"]')).not.toBeNull());

    await cerrar!();
    puente!.quitar();
    const fallida = await abrir({
      informe_estado: () => {
        throw "sin informe";
      },
    });
    await esperar(() => expect(fallida.querySelector('[data-estado="listo"]')).not.toBeNull());
    expect(fallida.querySelector('[data-panel="semana"]')).toBeNull();
  });

  it("shows a switch's new value at once, sends both values, and puts it back and says why when the change fails", async () => {
    const cambio = diferido<unknown>();
    const c = await abrir({ informe_cambiar: () => cambio.promesa });
    await esperar(() => expect(c.querySelector('[data-panel="semana"]')).not.toBeNull());
    const semanal = () => c.querySelector('[data-interruptor="semanal"] [role="switch"]')!;
    await pulsar(semanal());
    expect(semanal().getAttribute("aria-checked")).toBe("true");
    expect(llamadas("informe_cambiar")).toEqual([{ partida: true, semanal: true }]);
    await act(async () => cambio.rechazar("No se pudo guardar"));
    await asentar();
    expect(semanal().getAttribute("aria-checked")).toBe("false");
    expect(texto(c, '[data-error="informe"]')).toBe("No se pudo guardar");
  });

  it("lets only the answer to the latest change replace what it shows", async () => {
    const respuestas = [diferido<unknown>(), diferido<unknown>()];
    let n = 0;
    const c = await abrir({ informe_cambiar: () => respuestas[n++].promesa });
    await esperar(() => expect(c.querySelector('[data-panel="semana"]')).not.toBeNull());
    const partida = () => c.querySelector('[data-interruptor="partida"] [role="switch"]')!;
    await pulsar(partida());
    await pulsar(partida());
    expect(llamadas("informe_cambiar")).toEqual([
      { partida: false, semanal: false },
      { partida: true, semanal: false },
    ]);
    await act(async () => respuestas[1].resolver({ partida: true, semanal: false, semana: SEMANA }));
    await act(async () => respuestas[0].resolver({ partida: false, semanal: false, semana: SEMANA }));
    await asentar();
    expect(partida().getAttribute("aria-checked")).toBe("true");
  });

  it("writes the week's measures, a nameless game as ? and the empty week's sentence", async () => {
    const c = await abrir({
      informe_estado: () => ({
        partida: true,
        semanal: true,
        semana: { segundos: 4500, partidas: 1, fps_media: 59.5, gpu_temp_max: null, cpu_temp_max: 80.4, juegos: [["x", "", 4500]] },
      }),
    });
    await esperar(() => expect(c.querySelector('[data-panel="semana"]')).not.toBeNull());
    expect(texto(c, '[data-celda="jugado"]')).toBe("Jugado1 h 15 min1 partida");
    expect(texto(c, '[data-celda="fps"] .semana-cifra')).toBe("60");
    expect(texto(c, '[data-celda="gpu"] .semana-cifra')).toBe("—");
    expect(texto(c, '[data-celda="cpu"] .semana-cifra')).toBe("80 °C");
    expect(texto(c, ".semana-juego")).toBe("? · 1 h 15 min");
  });
});
