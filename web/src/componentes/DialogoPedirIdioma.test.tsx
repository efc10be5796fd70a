import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { asentar, escribir, esperar, idiomasNavegador, instalarPuenteFalso, pintar, pulsar, type PuenteFalso } from "../../pruebas/apoyo";
import { ponerIdioma } from "../idioma";
import { DialogoPedirIdioma } from "./DialogoPedirIdioma";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

beforeEach(() => {
  ponerIdioma("es");
  idiomasNavegador(["es-ES"]);
});
afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  vi.restoreAllMocks();
  history.replaceState(null, "", "/");
});

async function abrir() {
  ({ cerrar } = await pintar(<DialogoPedirIdioma alCerrar={() => {}} />));
  // The first answer may come from the preview chunk, loaded on demand.
  await esperar(async () => {
    await asentar();
    if (!document.querySelector(".dialogo-cuerpo")?.hasChildNodes()) throw new Error("still waiting");
  });
}

const texto = () => document.querySelector(".dialogo")!.textContent ?? "";
const chip = (nombre: string) => [...document.querySelectorAll<HTMLButtonElement>(".chip")].find((c) => c.textContent === nombre);
const enviar = () => document.querySelector<HTMLButtonElement>(".boton-neon")!;

describe("the language request dialog", () => {
  it("offers only languages the setting cannot choose, by region", async () => {
    await abrir();
    expect(chip("Neerlandés (Nederlands)")).toBeDefined();
    expect(chip("Alemán (Deutsch)")).toBeUndefined();
    expect(texto()).toContain("Europa");
    expect(texto()).toContain("Se envía con la versión de Kestrun");
    expect(enviar().disabled).toBe(true);
  });

  it("starts with the browser's language chosen when it has no choice of its own", async () => {
    idiomasNavegador(["nl-BE"]);
    await abrir();
    expect(chip("Neerlandés (Nederlands)")!.getAttribute("aria-pressed")).toBe("true");
    expect(enviar().disabled).toBe(false);
  });

  it("sends 'other' only with two characters besides blanks, then thanks", async () => {
    puente = instalarPuenteFalso({ idioma_pedido: () => "" });
    await abrir();
    await pulsar(chip("Otro"));
    const campo = document.querySelector<HTMLInputElement>(".campo-texto")!;
    expect(campo.maxLength).toBe(60);
    await escribir(campo, "  E  ");
    expect(enviar().disabled).toBe(true);
    await escribir(campo, " Euskera ");
    expect(enviar().disabled).toBe(false);
    await pulsar(enviar());
    await asentar();
    expect(puente.llamadas.at(-1)).toEqual({ cmd: "idioma_pedir", args: { pedido: "otro: Euskera", idioma: "es" } });
    expect(texto()).toContain("¡Gracias! Ya ha llegado.");
  });

  it.each([
    ["limite", "Has enviado muchos seguidos. Prueba dentro de una hora."],
    ["timeout", "No se pudo enviar. Mira tu conexión e inténtalo otra vez."],
  ])("explains a refusal %s", async (rechazo, aviso) => {
    puente = instalarPuenteFalso({
      idioma_pedido: () => "",
      idioma_pedir: () => {
        throw rechazo;
      },
    });
    await abrir();
    await pulsar(chip("Neerlandés (Nederlands)"));
    await pulsar(enviar());
    await asentar();
    expect(puente.llamadas.at(-1)?.args).toEqual({ pedido: "nl", idioma: "es" });
    expect(texto()).toContain(aviso);
    expect(enviar().disabled).toBe(false);
  });

  it.each([
    ["otro:  Euskera ", "Ya me has pedido Euskera. ¡Gracias!"],
    ["nl", "Ya me has pedido Neerlandés (Nederlands). ¡Gracias!"],
  ])("only thanks when %j was already asked for", async (guardado, gracias) => {
    puente = instalarPuenteFalso({ idioma_pedido: () => guardado });
    await abrir();
    expect(texto()).toContain(gracias);
    expect(document.querySelector(".chip")).toBeNull();
  });

  it("treats a failing lookup as nothing asked yet", async () => {
    puente = instalarPuenteFalso({
      idioma_pedido: () => {
        throw "sin datos";
      },
    });
    await abrir();
    expect(chip("Otro")).toBeDefined();
  });
});
