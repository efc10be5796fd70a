import { afterEach, describe, expect, it } from "vitest";
import { anonimizar, crearInformador, explicarErrorReact, instalarInformeFallos } from "./fallos";
import { instalarPuenteFalso } from "../pruebas/apoyo";

type Envio = { mensaje: string; donde: string; pila: string };

function informadorDePrueba(dentro = true) {
  const enviados: Envio[] = [];
  let reloj = 1_000_000;
  const informador = crearInformador({
    dentro: () => dentro,
    enviar: async (a) => {
      enviados.push(a);
    },
    vista: "barra-chats",
    ahora: () => reloj,
  });
  return {
    informador,
    enviados,
    pasar: (ms: number) => {
      reloj += ms;
    },
  };
}

afterEach(() => {
  delete window.__PANTALLA__;
});

describe("anonimizar", () => {
  it.each([
    ["Cannot open C:\\Games\\Elden Ring\\save.sl2", "Cannot open <ruta> Ring\\save.sl2"],
    ["at file:///C:/Users/Ana/app.js:3", "at file:///<ruta>"],
    ["no se lee 'D:\\Juegos\\x.exe' ahora", "no se lee '<ruta>' ahora"],
    ["ruta C:%5cUsers%5cAna%5cx.txt|fin", "ruta <ruta>|fin"],
    ["ruta c:%2Fusers%2Fana fin", "ruta <ruta> fin"],
    ["«E:/partidas/a.sav» guardado", "«<ruta>» guardado"],
    ["<C:\\x\\y>", "<<ruta>>"],
    ["abcC:\\x stays", "abcC:\\x stays"],
    ["50%C:\\x stays", "50%C:\\x stays"],
    ["ratio 16:9 and C: alone stay", "ratio 16:9 and C: alone stay"],
    ['"' + "a".repeat(40) + '" stays', '"' + "a".repeat(40) + '" stays'],
    ['"' + "a".repeat(41) + '" goes', '"<texto>" goes'],
  ])("%s", (entrada, esperado) => {
    expect(anonimizar(entrada)).toBe(esperado);
  });
});

describe("explicarErrorReact", () => {
  it.each([
    ["Minified React error #185; visit https://reactjs.org/docs/error-decoder.html?invariant=185", "#185 demasiadas actualizaciones seguidas"],
    ["Minified React error #31; visit https://react.dev/errors/31?args[]=object", "#31 se intenta pintar un objeto en vez de texto"],
    ["Minified React error #426; visit", "#426 algo se ha suspendido"],
  ])("explains %s", (mensaje, inicio) => {
    const r = explicarErrorReact(mensaje);
    expect(r.startsWith(inicio)).toBe(true);
    expect(r.endsWith(mensaje)).toBe(true);
  });

  it("leaves other messages and unknown numbers alone", () => {
    expect(explicarErrorReact("x is undefined")).toBe("x is undefined");
    expect(explicarErrorReact("Minified React error #999; visit")).toBe("Minified React error #999; visit");
  });
});

describe("fault reports", () => {
  it("are sent only inside the application", () => {
    const { informador, enviados } = informadorDePrueba(false);
    informador.informar("boom", "principal a.js:1", "");
    expect(enviados).toEqual([]);
  });

  it("stop after five distinct faults and never repeat one", () => {
    const { informador, enviados } = informadorDePrueba();
    informador.informar("uno", "v a.js:1", "");
    informador.informar("uno", "v a.js:1", "");
    informador.informar("uno", "v b.js:2", "");
    for (const m of ["dos", "tres", "cuatro", "cinco", "seis"]) informador.informar(m, "v a.js:1", "");
    expect(enviados.map((e) => `${e.mensaje}@${e.donde}`)).toEqual([
      "uno@v a.js:1",
      "uno@v b.js:2",
      "dos@v a.js:1",
      "tres@v a.js:1",
      "cuatro@v a.js:1",
    ]);
  });

  it("carry the page, the minutes open and the stack, anonymised and cut to size", () => {
    const { informador, enviados, pasar } = informadorDePrueba();
    window.__PANTALLA__ = "savevyr";
    pasar(150_000);
    informador.informar(
      "No se abre C:\\Users\\Ana\\Saved Games\\x" + "m".repeat(3000),
      "v " + "d".repeat(400),
      "Error\n at leer (C:\\Users\\Ana\\app.js:3)" + "\nx".repeat(5000),
    );
    const [e] = enviados;
    expect(e.mensaje.startsWith("No se abre <ruta> Games")).toBe(true);
    expect(Array.from(e.mensaje)).toHaveLength(2000);
    expect(e.donde).toHaveLength(300);
    expect(e.pila.startsWith("pantalla: savevyr · abierto: 3 min\nError\n at leer (<ruta>")).toBe(true);
    expect(e.pila).toHaveLength(8000);
  });

  it("name the page '?' when no page is known", () => {
    const { informador, enviados } = informadorDePrueba();
    informador.informar("x", "v", "pila");
    expect(enviados[0].pila).toBe("pantalla: ? · abierto: 0 min\npila");
  });

  it("place uncaught errors by view, file and line; report only Error rejections", () => {
    const { informador, enviados } = informadorDePrueba();
    const error = new Error("fallo");
    informador.alError(
      new ErrorEvent("error", {
        message: "Uncaught Error: fallo",
        filename: "kestrun://localhost/assets/index-AB12.js?v=1",
        lineno: 42,
        error,
      }),
    );
    const rechazo = (reason: unknown) =>
      Object.assign(new Event("unhandledrejection"), { reason, promise: Promise.resolve() }) as PromiseRejectionEvent;
    informador.alRechazo(rechazo("solo texto"));
    informador.alRechazo(rechazo({ message: "parece un error" }));
    informador.alRechazo(rechazo(new TypeError("sin datos")));
    expect(enviados.map((e) => [e.mensaje, e.donde])).toEqual([
      ["Uncaught Error: fallo", "barra-chats index-AB12.js:42"],
      ["sin datos", "barra-chats promesa"],
    ]);
  });

  it("go through fallo_interfaz from page-wide handlers, ignoring its refusal", async () => {
    const puente = instalarPuenteFalso({
      fallo_interfaz: () => {
        throw "no";
      },
    });
    try {
      instalarInformeFallos();
      window.dispatchEvent(new ErrorEvent("error", { message: "roto", filename: "x.js", lineno: 1 }));
      await Promise.resolve();
      expect(puente.llamadas).toEqual([
        { cmd: "fallo_interfaz", args: { mensaje: "roto", donde: "principal x.js:1", pila: "pantalla: ? · abierto: 0 min\n" } },
      ]);
    } finally {
      puente.quitar();
    }
  });
});
