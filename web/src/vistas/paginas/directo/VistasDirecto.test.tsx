import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { asentar, esperar, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../../../pruebas/apoyo";
import MUESTRAS from "../../../muestras.json";
import VistaChatDirecto from "./ChatDirecto";
import { TarjetaLogin } from "./TarjetaLogin";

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

const chat = () => ({ ...(structuredClone(MUESTRAS.replay_directo_ajustes.escenas.chat) as Record<string, unknown>), x: 0.5, y: 0.25, ancho: 0.3, alto: 0.5, tam: 0.02 });
const mensaje = (i: number) => ({ plataforma: "twitch", autor: `u${i}`, color: "#ff7ab6", texto: `hola ${i}` });

describe("the on-screen chat window", () => {
  it("draws the last 30 messages filling the window that is the box, on a transparent page, read every 700 ms", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let mensajes = Array.from({ length: 40 }, (_, i) => mensaje(i));
    puente = instalarPuenteFalso({ replay_directo_chat: () => ({ version: 1, mensajes, chat: chat() }) });
    const r = await pintar(<VistaChatDirecto />);
    cerrar = r.cerrar;
    await asentar();
    const caja = r.contenedor.querySelector<HTMLElement>("[data-chat-directo]")!;
    // The window is the box: it fills it, its letters a share of the monitor (the window is half of it).
    expect([caja.style.left, caja.style.top, caja.style.width, caja.style.height]).toEqual(["0px", "0px", "100%", "100%"]);
    expect(caja.querySelector<HTMLElement>(".lineas-chat")!.style.fontSize).toBe(`${(0.02 * window.innerHeight) / 0.5}px`);
    const lineas = () => [...r.contenedor.querySelectorAll(".linea-chat")].map((l) => l.textContent);
    expect(lineas()).toHaveLength(30);
    expect(lineas()[0]).toBe("Tu10: hola 10");
    expect(document.documentElement.classList.contains("fondo-transparente")).toBe(true);
    mensajes = [...mensajes, mensaje(40)];
    await act(async () => void vi.advanceTimersByTime(700));
    await asentar();
    expect(lineas().at(-1)).toBe("Tu40: hola 40");
    expect(puente.llamadas.filter((l) => l.cmd === "replay_directo_chat")).toHaveLength(2);
  });

  it("draws nothing while the answer has no chat settings", async () => {
    puente = instalarPuenteFalso({ replay_directo_chat: () => ({ version: 0, mensajes: [mensaje(1)], chat: null }) });
    const r = await pintar(<VistaChatDirecto />);
    cerrar = r.cerrar;
    await asentar();
    expect(r.contenedor.querySelector("[data-chat-directo]")).toBeNull();
  });
});

describe("the Twitch sign-in card", () => {
  it("counts the code's time down once a second from when the state arrived", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    const esperando = { ...MUESTRAS.replay_directo_twitch, disponible: true, estado: "esperando", codigo: "ABCD-EFGH", quedan: 130 };
    puente = instalarPuenteFalso({
      replay_directo_twitch: () => ({ ...MUESTRAS.replay_directo_twitch, disponible: true }),
      replay_directo_twitch_entrar: () => esperando,
    });
    const alCambiar = vi.fn();
    const r = await pintar(<TarjetaLogin plataforma="twitch" alCambiar={alCambiar} />);
    cerrar = r.cerrar;
    await asentar();
    await pulsar([...r.contenedor.querySelectorAll("button")].find((b) => b.textContent === "Iniciar sesión con Twitch"));
    await esperar(() => expect(r.contenedor.querySelector("[data-codigo]")?.textContent).toBe("ABCD-EFGH"));
    expect(r.contenedor.textContent).toContain("El código caduca en 2:10.");
    await act(async () => void vi.advanceTimersByTime(11_000));
    expect(r.contenedor.textContent).toContain("El código caduca en 1:59.");
    expect(alCambiar).toHaveBeenCalled();
  });

  it("is not offered when the build has no Twitch sign-in", async () => {
    puente = instalarPuenteFalso({ replay_directo_twitch: () => MUESTRAS.replay_directo_twitch });
    const r = await pintar(<TarjetaLogin plataforma="twitch" alCambiar={() => {}} />);
    cerrar = r.cerrar;
    await asentar();
    expect(r.contenedor.textContent).toContain("Iniciar sesión con Twitch llegará pronto. Por ahora, pega la clave a mano.");
    expect([...r.contenedor.querySelectorAll("button")].find((b) => b.textContent === "Iniciar sesión con Twitch")?.disabled).toBe(true);
  });
});
