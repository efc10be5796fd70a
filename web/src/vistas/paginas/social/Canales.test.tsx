import { afterEach, describe, expect, it } from "vitest";
import { asentar, escribir, instalarPuenteFalso, pintar, type PuenteFalso } from "../../../../pruebas/apoyo";
import { Canales } from "./Canales";

let puente: PuenteFalso | undefined;
let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
  puente?.quitar();
  puente = undefined;
  document.body.innerHTML = "";
});

describe("the followed channels' link field", () => {
  it("keeps every key typed while the native side answers late, and an answer clears only the text it was sent", async () => {
    const pendientes: ((v: unknown) => void)[] = [];
    puente = instalarPuenteFalso({
      socialvyr_lista: () => [],
      socialvyr_anadir: () => new Promise((r) => pendientes.push(r)),
    });
    const p = await pintar(<Canales filtro="" alFiltrar={() => {}} alAvisar={() => {}} imagenes={null} />);
    cerrar = p.cerrar;
    await asentar();
    const campo = p.contenedor.querySelector<HTMLInputElement>(".social-seguir input")!;
    const teclear = async (texto: string) => {
      for (let i = 1; i <= texto.length; i++) await escribir(campo, campo.value + texto[i - 1]);
    };
    await teclear("https://kick.com/uno");
    expect(campo.value).toBe("https://kick.com/uno");
    p.contenedor.querySelector("form")!.requestSubmit();
    await asentar();
    expect(puente.llamadas.filter((l) => l.cmd === "socialvyr_anadir").map((l) => l.args.texto)).toEqual(["https://kick.com/uno"]);

    // The next link is typed before the first one's answer comes.
    await escribir(campo, "");
    await teclear("https://kick.com/dos");
    pendientes[0]({ plataforma: "kick", id: "uno", nombre: "uno" });
    await asentar();
    expect(campo.value).toBe("https://kick.com/dos");
  });
});
