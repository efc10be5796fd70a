import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, type PuenteFalso } from "../../pruebas/apoyo";
import { FichaJuego } from "./FichaJuego";
import { leerDetalle, leerNiveles, pasaFiltroRequisitos, type FiltroRequisitos, type NivelRequisitos } from "./requisitos";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

describe("the library's requirement filter", () => {
  const casos: { nivel: NivelRequisitos | undefined; pasan: FiltroRequisitos[] }[] = [
    { nivel: "recomendado", pasan: ["todos", "recomendado", "funciona"] },
    { nivel: "minimo", pasan: ["todos", "funciona"] },
    { nivel: "no", pasan: ["todos", "no"] },
    { nivel: "sin_datos", pasan: ["todos"] },
    { nivel: undefined, pasan: ["todos"] },
  ];
  it.each(casos)("a game at $nivel passes $pasan", ({ nivel, pasan }) => {
    const filtros: FiltroRequisitos[] = ["todos", "recomendado", "funciona", "no"];
    expect(filtros.filter((f) => pasaFiltroRequisitos(nivel, f))).toEqual(pasan);
  });

  it("keeps only the known levels of the answer", () => {
    expect(leerNiveles({ "steam:1": "minimo", "steam:2": "funciona", "steam:3": 3, "epic:x": "sin_datos" })).toEqual({
      "steam:1": "minimo",
      "epic:x": "sin_datos",
    });
    expect(leerNiveles(null)).toEqual({});
    expect(leerNiveles(["minimo"])).toEqual({});
  });
});

describe("the requirement detail answer", () => {
  it("reads both records, a missing one as null and a non-number figure as unknown", () => {
    expect(
      leerDetalle({
        nivel: "minimo",
        minimo: { ram_gb: 8, gpu: null, cpu: 100, vram_gb: "4", gpu_texto: "GTX 970", cpu_texto: 5 },
        recomendado: null,
      }),
    ).toEqual({
      nivel: "minimo",
      minimo: { ram_gb: 8, gpu: null, cpu: 100, vram_gb: null, gpu_texto: "GTX 970", cpu_texto: "" },
      recomendado: null,
    });
  });

  it.each([null, {}, { nivel: "otro", minimo: null, recomendado: null }, "minimo"])("shows nothing for %j", (v) => {
    expect(leerDetalle(v)).toBeNull();
  });
});

const REQ = { ram_gb: 8, gpu: 1, cpu: 1, vram_gb: 2.5, gpu_texto: "GTX 970", cpu_texto: "i5-4460" };
const JUEGO = { id: "steam:10", tienda: "steam", id_tienda: "10", nombre: "Alfa", instalado: true } as never;

describe("the game panel's requirements", () => {
  async function abrir(detalle: (llamada: number) => unknown) {
    let n = 0;
    puente = instalarPuenteFalso({
      ficha_juego: () => ({ logros: null, tienda: null }),
      requisitos_detalle: () => detalle(n++),
    });
    const p = await pintar(<FichaJuego juego={JUEGO} alCerrar={() => {}} />);
    cerrar = p.cerrar;
    await asentar();
    return { llamadas: () => puente!.llamadas.filter((l) => l.cmd === "requisitos_detalle").map((l) => l.args) };
  }
  const bloque = () => document.querySelector(".ficha-requisitos");
  const celdas = () => [...document.querySelectorAll(".tabla-requisitos tr")].map((f) => [...f.children].map((c) => c.textContent));

  it("shows the verdict, its reason and only the requirement sets the game has", async () => {
    const { llamadas } = await abrir(() => ({ nivel: "minimo", minimo: REQ, recomendado: null }));
    await esperar(() => expect(bloque()).not.toBeNull());
    expect(llamadas()).toEqual([{ id: "steam:10" }]);
    expect(bloque()!.textContent).toContain("Funciona");
    expect(bloque()!.textContent).toContain("Tu PC cumple los requisitos mínimos, pero no los recomendados");
    expect(celdas()).toEqual([
      ["", "Mínimos"],
      ["Procesador", "i5-4460"],
      ["Gráfica", "GTX 970"],
      ["Memoria", "8 GB"],
      ["Memoria de vídeo", "2,5 GB"],
    ]);
  });

  it("shows no block when nothing is known, and asks again when requirements arrive", async () => {
    const { llamadas } = await abrir((n) =>
      n === 0 ? null : { nivel: "recomendado", minimo: { ...REQ, ram_gb: null }, recomendado: REQ },
    );
    await esperar(() => expect(llamadas().length).toBe(1));
    await asentar();
    expect(bloque()).toBeNull();
    await act(async () => window.__kestrunEvento!("requisitos", null));
    await esperar(() => expect(bloque()?.getAttribute("data-nivel")).toBe("recomendado"));
    expect(bloque()!.textContent).toContain("Tu PC supera los requisitos recomendados");
    expect(celdas()[0]).toEqual(["", "Mínimos", "Recomendados"]);
    expect(celdas()[3]).toEqual(["Memoria", "—", "8 GB"]);
  });

  it.each([
    ["known requirements and an unknown PC", { nivel: "sin_datos", minimo: REQ, recomendado: null }, "Aún no se puede estimar cómo irá en tu PC"],
    ["no requirements", { nivel: "sin_datos", minimo: null, recomendado: null }, "No se conocen los requisitos de este juego"],
  ])("without a verdict, says what is missing: %s", async (_, detalle, texto) => {
    await abrir(() => detalle);
    await esperar(() => expect(bloque()).not.toBeNull());
    expect(bloque()!.querySelector(".texto-tenue")!.textContent).toBe(texto);
  });

  it("keeps the newest answer when an older one arrives late", async () => {
    const lentas: ((v: unknown) => void)[] = [];
    await abrir(() => new Promise((listo) => lentas.push(listo)));
    await esperar(() => expect(lentas.length).toBe(1));
    await act(async () => window.__kestrunEvento!("requisitos", null));
    await esperar(() => expect(lentas.length).toBe(2));
    await act(async () => lentas[1]({ nivel: "no", minimo: REQ, recomendado: null }));
    await esperar(() => expect(bloque()?.getAttribute("data-nivel")).toBe("no"));
    await act(async () => lentas[0]({ nivel: "recomendado", minimo: REQ, recomendado: REQ }));
    await asentar();
    expect(bloque()?.getAttribute("data-nivel")).toBe("no");
  });
});
