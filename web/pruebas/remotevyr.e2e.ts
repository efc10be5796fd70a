// The Remotevyr page against the real native side, on the "remote" machine
// (tests/app/canal_pruebas_test.cpp): the PC's home address is a fake adapter's, 192.168.77.10,
// and the phone server listens on a free block of ports. The walk switches the remote on, reads
// the QR code back with zbar, pairs a test phone of its own over loopback that speaks the phone's
// side (pairing, signed requests), sees it connected, renames it, removes it with two clicks and
// finds its next signed request refused. Runs in the "nativo" project only.
import { execFileSync } from "node:child_process";
import { createHash, createHmac, randomBytes } from "node:crypto";
import { request } from "node:http";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 240_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

const PREFIJO = "kestrun-remotevyr-1/";
const derivar = (palabra: string, codigo: string) => createHash("sha256").update(`${PREFIJO}${palabra}:${codigo}`).digest("hex");

// One request to the phone server as a phone on the home network makes it; Host is an address.
function pedir(puerto: number, metodo: string, ruta: string, cabeceras: Record<string, string> = {}, cuerpo = ""): Promise<{ estado: number; cuerpo: string }> {
  return new Promise((listo, fallo) => {
    const r = request(
      { host: "127.0.0.1", port: puerto, method: metodo, path: ruta, headers: { host: `127.0.0.1:${puerto}`, "content-length": Buffer.byteLength(cuerpo), ...cabeceras } },
      (res) => {
        const trozos: Buffer[] = [];
        res.on("data", (t: Buffer) => trozos.push(t));
        res.on("end", () => listo({ estado: res.statusCode ?? 0, cuerpo: Buffer.concat(trozos).toString("utf8") }));
      },
    );
    r.on("error", fallo);
    r.setTimeout(10_000, () => r.destroy(new Error("timeout")));
    r.end(cuerpo);
  });
}

// The phone's side: the values a pairing code gives it, and the credential of each request.
class MovilDePrueba {
  readonly llave: string;
  readonly id: string;
  constructor(
    readonly puerto: number,
    readonly codigo: string,
  ) {
    this.llave = derivar("llave", codigo);
    this.id = derivar("id", codigo).slice(0, 16);
  }
  vincular(nombre: string) {
    const cuerpo = JSON.stringify({ prueba: derivar("prueba", this.codigo), anterior: "", nombre });
    return pedir(this.puerto, "POST", "/api/vincular", { "content-type": "application/json" }, cuerpo);
  }
  async get(ruta: string) {
    const hora = JSON.parse((await pedir(this.puerto, "GET", "/api/hora")).cuerpo) as { ms: number };
    const ts = String(hora.ms);
    const nonce = randomBytes(8).toString("hex");
    const marca = createHmac("sha256", this.llave).update(`GET\n${ruta}\n${ts}\n${nonce}\n`).digest("hex");
    return pedir(this.puerto, "GET", ruta, { "x-vornelle": `${this.id}.${ts}.${nonce}.${marca}` });
  }
}

async function irARemotevyr(pagina: Page) {
  await pagina.locator(".barra-lateral").waitFor();
  await pagina.locator('.barra-lateral [data-tour="remote"] button').first().click();
  await pagina.locator(".remote-cabecera").waitFor({ timeout: ESPERA_LARGA });
}

describe("the Remotevyr page", () => {
  itNativo("pairs a phone from its QR code, renames it and removes it, after which the phone is refused", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?remote", undefined, { width: 1400, height: 1000 });
    await irARemotevyr(pagina);

    await pagina.locator('.remote-cabecera [role="switch"]').click();
    await expect.poll(() => pagina.locator('.remote-cabecera [role="switch"]').getAttribute("aria-checked")).toBe("true");
    await pagina.getByRole("button", { name: "QR para el navegador" }).click();
    const qr = pagina.locator("svg.tv-qr");
    await qr.waitFor({ timeout: ESPERA_LARGA });
    expect(await pagina.locator(".remote-vincular").textContent()).toMatch(/caduca en [45]:\d\d/);

    const imagen = captura("remotevyr-qr");
    await qr.screenshot({ path: imagen });
    const texto = execFileSync("zbarimg", ["--quiet", "--raw", imagen], { encoding: "utf8" }).trim();
    const partes = /^http:\/\/192\.168\.77\.10:(\d+)\/#n=([0-9a-f]{32})$/.exec(texto);
    expect(partes, texto).not.toBeNull();
    const movil = new MovilDePrueba(Number(partes![1]), partes![2]);
    await pagina.screenshot({ path: captura("remotevyr-vincular"), fullPage: true });

    const vinculo = await movil.vincular("Móvil de prueba");
    expect(vinculo).toEqual({ estado: 200, cuerpo: '{"ok":true}' });
    expect((await movil.get("/api/estado")).estado).toBe(200);

    const fila = pagina.locator(`.remote-movil[data-movil="${movil.id}"]`);
    await fila.waitFor({ timeout: ESPERA_LARGA });
    await expect.poll(() => fila.textContent(), { timeout: ESPERA_LARGA }).toContain("Conectado");
    expect(await fila.textContent()).toContain("Navegador");
    expect(await pagina.locator(".pagina-remote").textContent()).toContain("Vinculado: Móvil de prueba");

    await fila.getByRole("button", { name: "Cambiar nombre" }).click();
    const campo = fila.locator(".remote-renombrar input");
    await campo.fill("Salón");
    await campo.press("Enter");
    await expect.poll(() => fila.locator(".remote-nombre").textContent(), { timeout: ESPERA_LARGA }).toBe("Salón");
    await pagina.screenshot({ path: captura("remotevyr-movil"), fullPage: true });

    await fila.getByRole("button", { name: "Quitar" }).click();
    await fila.getByRole("button", { name: "¿Seguro? Toca otra vez" }).click();
    await expect.poll(() => fila.count(), { timeout: ESPERA_LARGA }).toBe(0);
    expect((await movil.get("/api/estado")).estado).toBe(401);
  });
});
