// Options → "Test interno" → "Enviar datos ahora" against the real native side, whose
// contribution server is an https fake on loopback ("contribuciones"): the pass's answer shows
// under the button, the server got that one envelope, "Ver el último envío" shows the file that
// holds it, and "Privacidad y datos" says when it went.
import { describe, expect, it, vi } from "vitest";
import type { Page } from "playwright-core";
import { NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 300_000 });

const e2e = prepararArchivo();

async function paso<T>(pagina: Page, nombre: string, cuerpo: Record<string, unknown> = {}): Promise<T> {
  const r = await e2e.lado(pagina).pedir(`/prueba/${nombre}`, cuerpo);
  const { exito, valor } = r.cuerpo as { exito: boolean; valor: unknown };
  if (r.estado !== 200 || !exito) throw new Error(`${nombre}: ${JSON.stringify(r.cuerpo)}`);
  return valor as T;
}

interface Sobre {
  id: string;
  format: string;
  bench_nickname?: string;
  games: { name: string }[];
}

describe.skipIf(!NATIVO)("sending the contributions now", () => {
  it("sends one envelope, shows the answer and the last envelope", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?contribuciones", undefined, { width: 1400, height: 900 });
    await pagina.locator(".barra-lateral").waitFor();
    await pagina.locator('.barra-lateral [data-tour="opciones"] button').click();
    await pagina.locator('[data-seccion="test"]').click();

    const enviar = pagina.locator(".prueba-interna", { has: pagina.locator('[data-prueba="enviar"]') });
    await enviar.getByRole("button", { name: "Enviar datos ahora" }).click();
    await enviar.locator(".resultado-opcion", { hasText: /^enviado$/ }).waitFor();
    const sobres = await paso<Sobre[]>(pagina, "sobres");
    expect(sobres).toHaveLength(1);
    expect(sobres[0].format).toBe("vornelle.contribution");
    expect(sobres[0].bench_nickname).toBe("Zorro");
    await pagina.screenshot({ path: captura("contribuir-test") });

    // Nothing new since: said so, and nothing more reaches the server.
    await enviar.getByRole("button", { name: "Enviar datos ahora" }).click();
    await enviar.locator(".resultado-opcion", { hasText: "nada nuevo que enviar" }).waitFor();
    expect(await paso<Sobre[]>(pagina, "sobres")).toHaveLength(1);

    const ultimo = pagina.locator(".prueba-interna", { has: pagina.locator('[data-prueba="ultimo"]') });
    await ultimo.getByRole("button", { name: "Ver el último envío" }).click();
    await ultimo.locator(".resultado-opcion", { hasText: "Abierto" }).waitFor();
    const acciones = await paso<{ accion: string; objetivo: string }[]>(pagina, "acciones");
    expect(acciones.at(-1)).toMatchObject({ accion: "mostrar", objetivo: expect.stringMatching(/ultimo_envio\.json$/) });
    expect(await paso<Sobre>(pagina, "archivo", { nombre: "ultimo_envio.json" })).toEqual(sobres[0]);

    await pagina.locator('[data-seccion="datos"]').click();
    await pagina.getByText(/^Último envío: \d\d\/\d\d\/\d{4} \d\d:\d\d\.$/).waitFor();
  });
});
