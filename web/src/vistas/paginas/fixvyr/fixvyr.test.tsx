import { afterEach, describe, expect, it, vi } from "vitest";
import { asentar, escribir, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import { avisoBorrarFallo, CLAVE_FILTRO, conNumeros, juegosVisibles, leerFiltro, ordenarArreglos, otrosJuegos, resultadoVoto, type JuegoFix } from "./fixvyr";
import { BotonFixvyr, olvidarFichasFixvyr } from "./BotonFixvyr";
import PaginaFixvyr from "./PaginaFixvyr";

const juego = (clave: string, nombre: string, instalado: boolean, fallos = 0, claves?: string[]): JuegoFix => ({
  clave,
  claves,
  nombre,
  instalado,
  tienda: "steam",
  portada: null,
  fallos,
  arreglos: 0,
});

describe("the page's rules", () => {
  it("sums a game's counts over its keys", () => {
    const [g] = conNumeros([juego("dusk", "Dusk Keep", true, 0, ["dusk", "duskremastered", "otra"])], { dusk: [2, 1], duskremastered: [1, 4] });
    expect([g.fallos, g.arreglos]).toEqual([3, 5]);
  });

  it("lists games with faults first, then by name, under each filter", () => {
    const juegos = [juego("b", "beta", true), juego("a", "Alfa", false), juego("z", "Zeta", true, 2), juego("c", "Ceta", true)];
    const nombres = (l: JuegoFix[]) => l.map((j) => j.nombre);
    expect(nombres(juegosVisibles(juegos, "instalados", false, "", "es"))).toEqual(["Zeta", "beta", "Ceta"]);
    expect(nombres(juegosVisibles(juegos, "todos", false, "", "es"))).toEqual(["Zeta", "Alfa", "beta", "Ceta"]);
    expect(nombres(juegosVisibles(juegos, "todos", true, "", "es"))).toEqual(["Zeta"]);
    expect(nombres(juegosVisibles(juegos, "todos", false, "  ETA ", "es"))).toEqual(["Zeta", "beta", "Ceta"]);
    expect(otrosJuegos([juego("duskremastered", "D", false), juego("x", "X", false)], [juego("dusk", "Dusk", true, 0, ["dusk", "duskremastered"])]).map((j) => j.clave)).toEqual(["x"]);
  });

  it("reads a vote's answer", () => {
    const casos: [unknown, number, { votos: number; contado: boolean }][] = [
      [{ votos: 7, contado: false }, 3, { votos: 7, contado: false }],
      [{ votos: 7, contado: true }, 3, { votos: 7, contado: true }],
      [5, 3, { votos: 5, contado: true }],
      ["nada", 3, { votos: 3, contado: true }],
      [{ contado: false }, 3, { votos: 3, contado: false }],
    ];
    for (const [respuesta, optimista, esperado] of casos) expect(resultadoVoto(respuesta, optimista), JSON.stringify(respuesta)).toEqual(esperado);
  });

  it("orders fixes by votes, ties as the board sent them", () => {
    expect(ordenarArreglos([{ id: 1, votos: 0 }, { id: 2, votos: 3 }, { id: 3 }, { id: 4, votos: 3 }]).map((a) => a.id)).toEqual([2, 4, 1, 3]);
  });

  it("warns before deleting a fault that carries other people's fixes", () => {
    const ajenos = [{ id: 1, mio: false }, { id: 2, mio: false }, { id: 3, mio: true }];
    expect(avisoBorrarFallo({ id: 9, arreglos: ajenos })).toBe("Se borrarán también 2 arreglos de otras personas");
    expect(avisoBorrarFallo({ id: 9, arreglos: ajenos.slice(1) })).toBe("Se borrará también 1 arreglo de otra persona");
    expect(avisoBorrarFallo({ id: 9, editado: false, arreglos: ajenos })).toBe("Tu fallo se marcará como borrado y los arreglos de otras personas se quedan");
    expect(avisoBorrarFallo({ id: 9, arreglos: [{ id: 3, mio: true }] })).toBeNull();
  });

  it("starts on the installed games when the stored filter is missing, unknown or unreadable", () => {
    localStorage.setItem(CLAVE_FILTRO, "todos");
    expect(leerFiltro()).toBe("todos");
    localStorage.setItem(CLAVE_FILTRO, "otro");
    expect(leerFiltro()).toBe("instalados");
    const leer = vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("sin almacenamiento");
    });
    expect(leerFiltro()).toBe("instalados");
    leer.mockRestore();
    localStorage.clear();
  });
});

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  localStorage.clear();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const INICIO = { juegos: [juego("eldenring", "Elden Ring", true)] };
const FALLOS = [
  {
    id: 21,
    titulo: "Se cierra",
    idioma: "es",
    apodo: "Lucía",
    arreglos: [{ id: 31, texto: "Verifica los archivos", votos: 2, votado: false, mio: false }],
  },
];

async function abrir(respuestas: Parameters<typeof instalarPuenteFalso>[0]) {
  const avisos: [string, string][] = [];
  puente = instalarPuenteFalso({ fixvyr_inicio: () => INICIO, fixvyr_apodo_sincronizar: () => ({ apodo: null, aviso: null }), ...respuestas });
  const p = await pintar(<PaginaFixvyr alAvisar={(t, c) => avisos.push([t, c])} />);
  cerrar = p.cerrar;
  await esperar(() => expect(document.querySelector("[data-fix-juego], .fix-vacio")).not.toBeNull());
  await asentar();
  return { avisos, llamadas: (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd) };
}

describe("the fixes page", () => {
  it("falls back to the installed games when the board has no latest list, keeping the stored choice", async () => {
    localStorage.setItem(CLAVE_FILTRO, "ultimos");
    const { avisos } = await abrir({
      fixvyr_numeros: () => ({ numeros: {}, apodo: "Ana", bloqueado: false, conectado: true }),
      fixvyr_ultimos: () => null,
    });
    await esperar(() => expect(document.querySelector('[data-filtro="instalados"]')?.getAttribute("aria-pressed")).toBe("true"));
    expect(avisos).toContainEqual(["«Lo último escrito» aún no está disponible. Prueba más adelante", "#ffe14d"]);
    expect(document.querySelector('[data-filtro="ultimos"]')).toBeNull();
    expect(localStorage.getItem(CLAVE_FILTRO)).toBe("ultimos");
  });

  it("searches only from three letters, once after the last change", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { llamadas } = await abrir({
      fixvyr_numeros: () => ({ numeros: {}, apodo: "Ana", bloqueado: false, conectado: true }),
      fixvyr_buscar: () => [],
    });
    const campo = document.querySelector<HTMLInputElement>("[data-buscar]")!;
    await escribir(campo, "el");
    await vi.advanceTimersByTimeAsync(1000);
    expect(llamadas("fixvyr_buscar")).toEqual([]);
    for (const t of ["eld", "elde", "elden"]) {
      await escribir(campo, t);
      await vi.advanceTimersByTimeAsync(300);
    }
    await vi.advanceTimersByTimeAsync(600);
    expect(llamadas("fixvyr_buscar").map((l) => l.args)).toEqual([{ texto: "elden" }]);
  });

  it("with a blocked nickname disables the nickname button and a new fault says why", async () => {
    const { avisos } = await abrir({
      fixvyr_numeros: () => ({ numeros: { eldenring: [1, 1] }, apodo: "Ana", bloqueado: true, conectado: true }),
      fixvyr_juego: () => FALLOS,
    });
    await esperar(() => expect(document.querySelector<HTMLButtonElement>("[data-boton-apodo]")?.disabled).toBe(true));
    await pulsar(document.querySelector('[data-fix-juego="eldenring"]'));
    await esperar(() => expect(document.querySelector('[data-fallo="21"]')).not.toBeNull());
    await pulsar(document.querySelector("[data-nuevo-fallo]"));
    expect(avisos).toContainEqual(["Tu apodo está bloqueado en Fixvyr", "#ff4d5e"]);
    expect(document.querySelector(".dialogo")).toBeNull();
  });

  it("a failed vote puts the count and the button back, and a second press waits for the first", async () => {
    let responder: (v: unknown) => void = () => undefined;
    let fallar: (e: unknown) => void = () => undefined;
    const { avisos, llamadas } = await abrir({
      fixvyr_numeros: () => ({ numeros: {}, apodo: "Ana", bloqueado: false, conectado: true }),
      fixvyr_juego: () => FALLOS,
      fixvyr_votar: () =>
        new Promise((ok, mal) => {
          responder = ok;
          fallar = mal;
        }),
    });
    await pulsar(document.querySelector('[data-fix-juego="eldenring"]'));
    const voto = await esperar(() => document.querySelector<HTMLButtonElement>('[data-arreglo="31"] [data-votar]')!);
    await pulsar(voto);
    expect(voto.querySelector("[data-votos]")?.textContent).toBe("3");
    await pulsar(voto);
    expect(llamadas("fixvyr_votar")).toHaveLength(1);
    fallar("Sin conexión con Fixvyr. Mira si hay internet");
    await esperar(() => expect(voto.querySelector("[data-votos]")?.textContent).toBe("2"));
    expect(voto.className).not.toContain("votado");
    expect(avisos).toContainEqual(["Sin conexión con Fixvyr. Mira si hay internet", "#ff4d5e"]);
    void responder;
  });
});

describe("the game card's button", () => {
  it("asks the board once per game name within ten minutes, never for an emulated game, and shows nothing without faults", async () => {
    olvidarFichasFixvyr();
    const abiertos: JuegoFix[] = [];
    puente = instalarPuenteFalso({
      fixvyr_ficha: (a) => (a.nombre === "Elden Ring" ? { clave: "eldenring", claves: ["eldenring"], fallos: 2, arreglos: 3 } : null),
    });
    const pintarBoton = async (id: string, nombre: string) => {
      const p = await pintar(<BotonFixvyr juego={{ id, nombre, tienda: "steam", portada: null, instalado: true }} alAbrir={(j) => abiertos.push(j)} />);
      await asentar();
      return p;
    };
    let p = await pintarBoton("steam:1245620", "Elden Ring");
    await esperar(() => expect(document.querySelector('[data-accion="fixvyr"]')).not.toBeNull());
    await pulsar(document.querySelector('[data-accion="fixvyr"]'));
    expect(abiertos.map((j) => [j.clave, j.nombre, j.fallos])).toEqual([["eldenring", "Elden Ring", 2]]);
    await p.cerrar();
    p = await pintarBoton("steam:1245620", "Elden Ring");
    expect(document.querySelector('[data-accion="fixvyr"]')).not.toBeNull();
    await p.cerrar();
    p = await pintarBoton("emuvyr:nes:1", "Elden Ring");
    expect(document.querySelector('[data-accion="fixvyr"]')).toBeNull();
    await p.cerrar();
    p = await pintarBoton("steam:2", "Sin Fallos");
    cerrar = p.cerrar;
    expect(document.querySelector('[data-accion="fixvyr"]')).toBeNull();
    expect(puente.llamadas.filter((l) => l.cmd === "fixvyr_ficha").map((l) => l.args.nombre)).toEqual(["Elden Ring", "Sin Fallos"]);
  });
});
