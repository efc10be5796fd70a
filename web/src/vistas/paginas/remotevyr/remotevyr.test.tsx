import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { asentar, escribir, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import type { EstadoMovil } from "../../../formas.gen";
import { fijarSistema } from "../../../plataforma";
import PaginaRemotevyr from "./PaginaRemotevyr";
import { tarjetaMando, tiempo } from "./remotevyr";

const estado = (resto: Partial<EstadoMovil> = {}): EstadoMovil => ({
  encendido: true, raton: false, vibracion: true, mando: false, vigem: false, tienda: false, jugando: false,
  direccion: "http://192.168.1.35:8770", otras: [], qr: [], caduca: 0, qr_app: false, aviso: null, vinculado: null,
  moviles: [{ id: "aaaaaaaaaaaaaaaa", nombre: "Pixel", desde: 1_700_000_000_000, conectado: false, app: false }],
  error: null, ...resto,
});

let puente: PuenteFalso | null = null;
let cerrar: (() => Promise<void>) | null = null;

afterEach(async () => {
  await cerrar?.();
  cerrar = null;
  puente?.quitar();
  puente = null;
  fijarSistema(null);
  vi.useRealTimers();
});

async function abrir(respuestas: Record<string, (a: Record<string, unknown>) => unknown>) {
  puente = instalarPuenteFalso(respuestas);
  const p = await pintar(<PaginaRemotevyr />);
  cerrar = p.cerrar;
  await asentar();
  return p.contenedor;
}

const llamadas = (cmd: string) => puente!.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args);
const boton = (c: HTMLElement, texto: string) => [...c.querySelectorAll("button")].find((b) => b.textContent?.includes(texto));

describe("the QR's countdown", () => {
  it.each([
    [65, "1:05"],
    [7, "0:07"],
    [300, "5:00"],
    [0, "0:00"],
  ])("%i s reads %s", (s, texto) => expect(tiempo(s)).toBe(texto));
});

describe("the gamepad card", () => {
  it("in the store package shows only the store's text", () => {
    expect(tarjetaMando(estado({ tienda: true }), false)).toEqual({
      interruptor: false, vibracion: false, tienda: true, instalar: false, sinUinput: false, antitrampas: false,
    });
  });
  it("without the virtual pad offers the driver on Windows and says what Linux needs", () => {
    expect(tarjetaMando(estado(), false)).toMatchObject({ instalar: true, sinUinput: false, interruptor: false });
    expect(tarjetaMando(estado(), true)).toMatchObject({ instalar: false, sinUinput: true, interruptor: false });
    expect(tarjetaMando(estado({ vigem: true, mando: true }), true)).toMatchObject({ interruptor: true, vibracion: true, sinUinput: false });
  });
});

describe("the Remotevyr page", () => {
  it("with the remote off shows the phones but no pairing card nor firewall notice", async () => {
    const c = await abrir({ movil_estado: () => estado({ encendido: false, direccion: "" }) });
    await esperar(() => expect(c.querySelector('[data-movil="aaaaaaaaaaaaaaaa"]')?.textContent).toContain("Pixel"));
    expect(c.querySelector('[data-movil="aaaaaaaaaaaaaaaa"]')?.textContent).toContain("Navegador");
    expect(c.textContent).not.toContain("Vincular un móvil");
    expect(c.textContent).not.toContain("¿El móvil no llega a abrirlo?");
    expect(llamadas("tvvyr_red_publica")).toEqual([]);
  });

  it("draws the QR with its countdown and asks for a new one of each kind", async () => {
    const c = await abrir({
      movil_estado: () => estado({ qr: ["00000", "01100", "00000", "00000", "00000"], caduca: 65 }),
      movil_vincular: () => estado(),
    });
    await esperar(() => expect(c.querySelector("svg.tv-qr")).not.toBeNull());
    expect(c.querySelector("svg.tv-qr")?.getAttribute("width")).toBe("176");
    expect(c.querySelector("svg.tv-qr path")?.getAttribute("d")).toBe("M1 1h1v1h-1zM2 1h1v1h-1z");
    expect(c.textContent).toContain("caduca en 1:05");
    await pulsar(boton(c, "QR para la app de Android"));
    await pulsar(boton(c, "QR para el navegador"));
    await asentar();
    expect(llamadas("movil_vincular")).toEqual([{ tipo: "app" }, { tipo: "navegador" }]);
  });

  it("renames with Enter, sends nothing for a blank name, and leaves with Escape", async () => {
    const c = await abrir({ movil_estado: () => estado(), movil_renombrar: () => estado() });
    await esperar(() => expect(c.querySelector(".remote-lapiz")).not.toBeNull());
    const campo = async () => {
      await pulsar(c.querySelector(".remote-lapiz"));
      return c.querySelector<HTMLInputElement>(".remote-renombrar input")!;
    };
    let input = await campo();
    expect(input.value).toBe("Pixel");
    expect(input.maxLength).toBe(40);
    await escribir(input, "   ");
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(c.querySelector(".remote-renombrar")).toBeNull();
    input = await campo();
    await escribir(input, "Tablet ");
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    input = await campo();
    await escribir(input, "Otro");
    await act(async () => void input.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(c.querySelector(".remote-renombrar")).toBeNull();
    await asentar();
    expect(llamadas("movil_renombrar")).toEqual([{ id: "aaaaaaaaaaaaaaaa", nombre: "Tablet " }]);
  });

  it("removes on a second click within 4 s; after that the click only asks again", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const c = await abrir({ movil_estado: () => estado(), movil_quitar: () => estado({ moviles: [] }) });
    await esperar(() => expect(boton(c, "Quitar")).toBeDefined());
    await pulsar(boton(c, "Quitar"));
    expect(boton(c, "¿Seguro? Toca otra vez")).toBeDefined();
    await act(async () => void vi.advanceTimersByTime(4000));
    expect(boton(c, "¿Seguro? Toca otra vez")).toBeUndefined();
    await pulsar(boton(c, "Quitar"));
    expect(llamadas("movil_quitar")).toEqual([]);
    await pulsar(boton(c, "¿Seguro? Toca otra vez"));
    await asentar();
    expect(llamadas("movil_quitar")).toEqual([{ id: "aaaaaaaaaaaaaaaa" }]);
  });

  it("shows a refused switch in red until the next command succeeds, and polls every 2 s", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let intentos = 0;
    const c = await abrir({
      movil_estado: () => estado({ encendido: false }),
      movil_encender: () => {
        if (intentos++ === 0) throw "No hay ningún puerto libre para el móvil (del 8770 al 8774).";
        return estado();
      },
    });
    await esperar(() => expect(c.querySelector('[role="switch"]')).not.toBeNull());
    await pulsar(c.querySelector('[role="switch"]'));
    await esperar(() => expect(c.querySelector(".remote-error")?.textContent).toContain("No hay ningún puerto libre"));
    expect(llamadas("movil_encender")).toEqual([{ si: true }]);
    const antes = llamadas("movil_estado").length;
    await act(async () => void vi.advanceTimersByTime(6000));
    await asentar();
    expect(llamadas("movil_estado").length - antes).toBe(3);
    expect(c.querySelector(".remote-error")).not.toBeNull(); // the poll keeps it
    await pulsar(c.querySelector('[role="switch"]'));
    await asentar();
    expect(c.querySelector(".remote-error")).toBeNull();
    expect(c.textContent).toContain("Vincular un móvil");
  });

  it("on Linux says what the virtual pad needs instead of the driver button", async () => {
    fijarSistema({ sistema: "linux", areas: [], desarrollo: false });
    const c = await abrir({ movil_estado: () => estado(), movil_raton: () => estado({ raton: true }) });
    await esperar(() => expect(c.textContent).toContain("hace falta acceso a /dev/uinput"));
    expect(boton(c, "Instalar driver para jugar con mando")).toBeUndefined();
    expect(c.textContent).toContain("puede que el cortafuegos del PC no deje pasar a Kestrun");
    await pulsar(c.querySelectorAll('[role="switch"]')[1]);
    await asentar();
    expect(llamadas("movil_raton")).toEqual([{ si: true }]);
  });
});
