import { afterEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { instalarPuenteFalso, type PuenteFalso } from "../pruebas/apoyo";
import {
  dentroDeLaApp,
  emitirEjemplo,
  escuchar,
  invocar,
  minimizarVentana,
  mostrarVentana,
  pantallaCompleta,
  ventanaActual,
} from "./puente";
import { VERSION_EJEMPLO } from "./vistaPrevia";

let puente: PuenteFalso | undefined;
afterEach(() => {
  puente?.quitar();
  puente = undefined;
  history.replaceState(null, "", "/");
  vi.restoreAllMocks();
});

describe("inside the application", () => {
  it("is recognised only when the marker and the message handler are both there", () => {
    expect(dentroDeLaApp()).toBe(false);
    window.__KESTRUN__ = {};
    expect(dentroDeLaApp()).toBe(false);
    delete window.__KESTRUN__;
    puente = instalarPuenteFalso();
    expect(dentroDeLaApp()).toBe(true);
  });

  it("hands the command and its arguments to the shell and resolves with the result", async () => {
    puente = instalarPuenteFalso({ version_app: () => "1.2.3", caja_dia_guardar: (a) => a });
    expect(await invocar("version_app")).toBe("1.2.3");
    expect(await invocar("caja_dia_guardar", { dia: { id: 7, lista: [1] } })).toEqual({ dia: { id: 7, lista: [1] } });
    expect(puente.llamadas[0]).toEqual({ cmd: "version_app", args: {} });
  });

  it("asks the shell for each answer as its JSON text and hands callers the value", async () => {
    const mensajes: unknown[] = [];
    const juegos = Array.from({ length: 3 }, (_, i) => ({ id: `steam:${i}`, nombre: `Juego «${i}» "${i}"` }));
    window.__KESTRUN__ = {};
    window.webkit = {
      messageHandlers: {
        kestrun: {
          async postMessage(m: unknown) {
            mensajes.push(m);
            // The shell's answer to such a call: one string, the result's JSON text.
            return JSON.stringify((m as { cmd: string }).cmd === "version_app" ? "1.2.3" : juegos);
          },
        },
      },
    };
    onTestFinished(() => {
      delete window.__KESTRUN__;
      delete window.webkit;
    });
    expect(await invocar("listar_juegos_guardados")).toEqual(juegos);
    expect(await invocar("version_app")).toBe("1.2.3");
    expect(mensajes[0]).toEqual({ cmd: "listar_juegos_guardados", args: {}, texto: true });
  });

  it.each([
    ["a text", "No encuentro «Doom»", "No encuentro «Doom»"],
    ["an Error", new Error("limite"), "limite"],
    ["an object", { codigo: 3 }, '{"codigo":3}'],
  ])("rejects with the error text when the shell rejects with %s", async (_, valor, texto) => {
    puente = instalarPuenteFalso({
      abrir_datos: () => {
        throw valor;
      },
    });
    await expect(invocar("abrir_datos")).rejects.toBe(texto);
  });

  it("delivers events to every listener until each stops listening", async () => {
    puente = instalarPuenteFalso();
    const a: unknown[] = [];
    const b: unknown[] = [];
    const reportados: unknown[] = [];
    const antes = window.reportError;
    window.reportError = (e) => reportados.push(e);
    onTestFinished(() => {
      window.reportError = antes;
    });
    const pararA = await escuchar("jugando", (c) => a.push(c));
    await escuchar("jugando", () => {
      throw new Error("roto");
    });
    await escuchar("jugando", (c) => b.push(c));
    window.__kestrunEvento!("jugando", { ids: ["x"] });
    pararA();
    window.__kestrunEvento!("jugando", { ids: [] });
    window.__kestrunEvento!("otro", 1);
    expect(a).toEqual([{ ids: ["x"] }]);
    expect(b).toEqual([{ ids: ["x"] }, { ids: [] }]);
    expect(reportados).toHaveLength(2);
  });

  it("gives window operations to the page and falls back to the shell's own full screen", async () => {
    puente = instalarPuenteFalso(
      {
        ventana_pantalla_completa: () => {
          throw "no";
        },
      },
      {
        desminimizar: () => {
          throw "no minimizada";
        },
      },
    );
    expect(ventanaActual()).not.toBeNull();
    await pantallaCompleta(true);
    await mostrarVentana();
    await minimizarVentana();
    expect(puente.operaciones.map((o) => [o.op, o.args])).toEqual([
      ["pantalla_completa", { activa: true }],
      ["desminimizar", {}],
      ["mostrar", {}],
      ["enfocar", {}],
      ["minimizar", {}],
    ]);
  });
});

describe("preview mode", () => {
  it("answers from the sample handlers, and null for a command without one", async () => {
    expect(dentroDeLaApp()).toBe(false);
    expect(ventanaActual()).toBeNull();
    expect(await invocar("version_app")).toBe(VERSION_EJEMPLO);
    expect(await invocar("caja_dia")).toBeNull();
    await expect(mostrarVentana()).resolves.toBeUndefined();
  });

  it("plays scenarios chosen by words of the query text", async () => {
    history.replaceState(null, "", "/?limite");
    await expect(invocar("idioma_pedir", { pedido: "nl", idioma: "es" })).rejects.toBe("limite");
    history.replaceState(null, "", "/?x=1&pedido");
    expect(await invocar("idioma_pedido")).toBe("otro: Euskera");
  });

  it("hears sample events sent as page events", async () => {
    const recibidos: unknown[] = [];
    const parar = await escuchar("progreso", (c) => recibidos.push(c));
    emitirEjemplo("progreso", { hecho: 1 });
    parar();
    emitirEjemplo("progreso", { hecho: 2 });
    expect(recibidos).toEqual([{ hecho: 1 }]);
  });
});
