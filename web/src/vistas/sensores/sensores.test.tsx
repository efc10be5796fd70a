import { afterEach, describe, expect, it } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../pruebas/apoyo";
import { fijarSistema } from "../../plataforma";
import type { EstadoSensores } from "./sensores";
import { botones, insignia, lineaViva, mostrarAvisoVersion, preguntaPrevia } from "./sensores";
import { DialogoSensores } from "./DialogoSensores";
import { TarjetaSensores } from "./TarjetaSensores";

const APAGADOS: EstadoSensores = {
  tienda: false,
  compatible: true,
  activo: false,
  pawnio: false,
  version: null,
  incluida: 17,
  actualizar: false,
  bloqueado: null,
  cpu: null,
  ventiladores: false,
};
const ACTIVOS: EstadoSensores = {
  ...APAGADOS,
  activo: true,
  pawnio: true,
  version: 17,
  cpu: { marca: "Intel", temp: 61.04, vatios: 87.5, ram: { ddr5: true, mts: 6000, cl: 30, trcd: 36, trp: 36, tras: 76 } },
};

describe("advanced sensors status", () => {
  it("badge", () => {
    expect(insignia(APAGADOS)).toBe("apagados");
    expect(insignia(ACTIVOS)).toBe("activados");
    expect(insignia({ ...ACTIVOS, pawnio: false })).toBe("apagados");
    expect(insignia({ ...APAGADOS, bloqueado: "antitrampas" })).toBe("pausa");
    expect(insignia({ ...ACTIVOS, bloqueado: "antitrampas" })).toBe("pausa");
  });

  it("live line", () => {
    const casos: [EstadoSensores, string | null][] = [
      [ACTIVOS, "61.0 °C · 88 W · RAM 6000 MT/s CL30-36-36-76"],
      [{ ...ACTIVOS, cpu: { ...ACTIVOS.cpu!, ram: { ...ACTIVOS.cpu!.ram!, mts: 0 } } }, "61.0 °C · 88 W · RAM CL30-36-36-76"],
      [{ ...ACTIVOS, cpu: { ...ACTIVOS.cpu!, ram: { ...ACTIVOS.cpu!.ram!, cl: 0 } } }, "61.0 °C · 88 W"],
      [{ ...ACTIVOS, cpu: { marca: "AMD", temp: null, vatios: null, ram: null } }, "Leyendo…"],
      [{ ...ACTIVOS, cpu: null }, null],
      [{ ...ACTIVOS, pawnio: false }, null],
      [APAGADOS, null],
    ];
    for (const [e, esperado] of casos) expect(lineaViva(e)).toBe(esperado);
  });

  it("buttons", () => {
    expect(botones(APAGADOS)).toEqual(["activar"]);
    expect(botones(ACTIVOS)).toEqual(["quitar"]);
    expect(botones({ ...ACTIVOS, actualizar: true })).toEqual(["actualizar", "quitar"]);
    expect(botones({ ...APAGADOS, tienda: true })).toEqual([]);
  });

  it("update notice and pre-test question", () => {
    const viejo = { ...ACTIVOS, version: 16, actualizar: true };
    expect(mostrarAvisoVersion(viejo, null)).toBe(true);
    expect(mostrarAvisoVersion(viejo, "17")).toBe(false);
    expect(mostrarAvisoVersion(viejo, "16")).toBe(true);
    expect(mostrarAvisoVersion({ ...viejo, tienda: true }, null)).toBe(false);
    expect(mostrarAvisoVersion(ACTIVOS, null)).toBe(false);

    expect(preguntaPrevia(null, null)).toBe("ninguna");
    expect(preguntaPrevia({ ...APAGADOS, tienda: true }, null)).toBe("ninguna");
    expect(preguntaPrevia({ ...APAGADOS, compatible: false }, null)).toBe("ninguna");
    expect(preguntaPrevia(viejo, "1")).toBe("actualizar");
    expect(preguntaPrevia(ACTIVOS, null)).toBe("ninguna");
    expect(preguntaPrevia(APAGADOS, "1")).toBe("ninguna");
    expect(preguntaPrevia(APAGADOS, null)).toBe("activar");
  });
});

describe("advanced sensors card", () => {
  let puente: PuenteFalso | undefined;
  let cerrar: (() => Promise<void>) | undefined;
  afterEach(async () => {
    await cerrar?.();
    puente?.quitar();
  });

  it("shows the live line, and a refused activation in red with the buttons enabled again", async () => {
    let estado: EstadoSensores = APAGADOS;
    puente = instalarPuenteFalso({
      sensores_avanzados: () => estado,
      sensores_avanzados_activar: () => Promise.reject("Cancelado: sin tu contraseña de administrador no se puede instalar."),
    });
    const p = await pintar(<TarjetaSensores />);
    cerrar = p.cerrar;
    await esperar(() => expect(p.contenedor.textContent).toContain("Apagados"));
    expect(p.contenedor.textContent).not.toContain("°C");
    const activar = [...p.contenedor.querySelectorAll("button")].find((b) => b.textContent === "Activar");
    await pulsar(activar);
    await asentar();
    await esperar(() => expect(p.contenedor.textContent).toContain("Cancelado: sin tu contraseña de administrador no se puede instalar."));
    expect(activar?.disabled).toBe(false);
    expect(puente.llamadas.filter((l) => l.cmd === "sensores_avanzados_activar")).toHaveLength(1);

    estado = ACTIVOS;
    await cerrar();
    const q = await pintar(<TarjetaSensores />);
    cerrar = q.cerrar;
    await esperar(() => expect(q.contenedor.textContent).toContain("61.0 °C · 88 W · RAM 6000 MT/s CL30-36-36-76"));
    expect(q.contenedor.textContent).toContain("Activados");
    expect([...q.contenedor.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["Cómo funciona", "Quitar"]);
  });

  it("on Linux speaks of what the Linux service reads, with no Windows program, driver or anti-cheat pause", async () => {
    fijarSistema({ sistema: "linux", areas: [] });
    try {
      puente = instalarPuenteFalso({ sensores_avanzados: () => ({ ...ACTIVOS, pawnio: false }) });
      const p = await pintar(<TarjetaSensores />);
      cerrar = p.cerrar;
      await esperar(() => expect(p.contenedor.textContent).toContain("tal como los da el núcleo de Linux"));
      await pulsar([...p.contenedor.querySelectorAll("button")].find((b) => b.textContent === "Cómo funciona"));
      const texto = p.contenedor.textContent ?? "";
      expect(texto).toContain("módulo coretemp (Intel) o k10temp (AMD)");
      for (const ajeno of ["HWiNFO", "PawnIO", "Windows", "anti-trampas", "tiempos reales de la RAM"]) expect(texto).not.toContain(ajeno);
    } finally {
      fijarSistema(null);
    }
  });

  it("shows nothing where it is not compatible", async () => {
    puente = instalarPuenteFalso({ sensores_avanzados: () => ({ ...APAGADOS, compatible: false }) });
    const p = await pintar(<TarjetaSensores />);
    cerrar = p.cerrar;
    await asentar();
    expect(puente.llamadas.some((l) => l.cmd === "sensores_avanzados")).toBe(true);
    expect(p.contenedor.textContent).toBe("");
  });
});

describe("pre-test dialog", () => {
  let puente: PuenteFalso | undefined;
  let cerrar: (() => Promise<void>) | undefined;
  afterEach(async () => {
    await cerrar?.();
    puente?.quitar();
    localStorage.clear();
  });

  it("asks to activate; never asking again is remembered and the test starts", async () => {
    puente = instalarPuenteFalso({ sensores_avanzados: () => APAGADOS });
    let empezadas = 0;
    const p = await pintar(<DialogoSensores empezar={() => empezadas++} cancelar={() => {}} />);
    cerrar = p.cerrar;
    await esperar(() => expect(document.body.textContent).toContain("¿Activar los sensores avanzados?"));
    const boton = [...document.querySelectorAll("button")].find((b) => b.textContent === "No volver a preguntar");
    await pulsar(boton);
    expect(empezadas).toBe(1);
    expect(localStorage.getItem("bench_pawnio_no_preguntar")).toBe("1");
  });

  it("starts at once when the sensors are on, and shows a refused activation in red without starting", async () => {
    puente = instalarPuenteFalso({ sensores_avanzados: () => ACTIVOS });
    let empezadas = 0;
    const p = await pintar(<DialogoSensores empezar={() => empezadas++} cancelar={() => {}} />);
    await esperar(() => expect(empezadas).toBe(1));
    await p.cerrar();
    puente.quitar();

    puente = instalarPuenteFalso({
      sensores_avanzados: () => ({ ...ACTIVOS, version: 16, actualizar: true }),
      sensores_avanzados_activar: () => Promise.reject("No se ha podido instalar PawnIO."),
    });
    empezadas = 0;
    const q = await pintar(<DialogoSensores empezar={() => empezadas++} cancelar={() => {}} />);
    cerrar = q.cerrar;
    await esperar(() => expect(document.body.textContent).toContain("Hay una versión nueva"));
    await pulsar([...document.querySelectorAll("button")].find((b) => b.textContent === "Actualizar y empezar"));
    await esperar(() => expect(document.body.textContent).toContain("No se ha podido instalar PawnIO."));
    expect(empezadas).toBe(0);
  });
});
