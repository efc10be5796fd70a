// The phone page's own digests and key stream, run from the template the program serves, against
// the published vectors and node's OpenSSL; and its script kept to what older phone browsers parse.
import { createHash, createHmac } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { runInNewContext } from "node:vm";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const plantilla = readFileSync(resolve(__dirname, "../../src/movil/plantilla_telefono.hpp"), "utf8");
const html = plantilla.slice(plantilla.indexOf('R"pagina(') + 9, plantilla.indexOf(')pagina"'));
const guion = html.slice(html.indexOf("<script>") + 8, html.lastIndexOf("</script>"));

interface Pagina {
  sha256(d: Uint8Array): Uint8Array;
  hmac(k: string | Uint8Array, partes: (string | Uint8Array)[]): Uint8Array;
  hex(b: Uint8Array): string;
  utf8(s: string): Uint8Array;
  flujo(llave: string, dir: string, nonce: string, datos: Uint8Array): Uint8Array;
  marcaRespuesta(llave: string, nonce: string, codigo: number, cuerpo: Uint8Array): string;
  marcaPagina(llave: string, nonce: string, pagina: Uint8Array): string;
  derivar(palabra: string, codigo: string): string;
  firmar(llave: string, id: string, metodo: string, camino: string, ts: string, nonce: string, cuerpo: Uint8Array): string;
}

function cargar(): Pagina {
  const modulo = { exports: {} as Pagina };
  runInNewContext(guion.replace("__TEXTOS__", "{}"), { module: modulo, TextEncoder, Uint8Array, Uint32Array, DataView, Math });
  return modulo.exports;
}
const p = cargar();
const PREFIJO = "kestrun-remotevyr-1/";
const hmacNodo = (k: string | Buffer, ...d: (string | Buffer)[]) => {
  const h = createHmac("sha256", k);
  d.forEach((x) => h.update(x));
  return h.digest();
};
const bytes = (n: number, semilla: number) => Uint8Array.from({ length: n }, (_, i) => (i * 131 + semilla) & 255);

describe("digests of the phone page", () => {
  it("SHA-256 matches FIPS 180 and node on every padding length", () => {
    const casos: [string, string][] = [
      ["", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
      ["abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
      ["abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"],
    ];
    for (const [t, h] of casos) expect(p.hex(p.sha256(p.utf8(t)))).toBe(h);
    for (let n = 0; n < 200; n++) {
      const d = bytes(n, n);
      expect(p.hex(p.sha256(d)), String(n)).toBe(createHash("sha256").update(d).digest("hex"));
    }
    expect(p.hex(p.sha256(p.utf8("ñandú €")))).toBe(createHash("sha256").update("ñandú €").digest("hex"));
  });

  it("HMAC-SHA-256 matches RFC 4231, also with a key longer than a block", () => {
    const casos: [Uint8Array | string, Uint8Array | string, string][] = [
      [new Uint8Array(20).fill(0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"],
      ["Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"],
      [new Uint8Array(20).fill(0xaa), new Uint8Array(50).fill(0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"],
      [new Uint8Array(131).fill(0xaa), "Test Using Larger Than Block-Size Key - Hash Key First", "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"],
    ];
    for (const [k, d, h] of casos) expect(p.hex(p.hmac(k, [d]))).toBe(h);
    expect(p.hex(p.hmac("Jefe", ["what do ya ", "", "want for nothing?"]))).toBe(casos[1][2]);
  });
});

describe("the page's sealed exchange is the PC's", () => {
  const codigo = "00112233445566778899aabbccddeeff";
  const llave = createHash("sha256").update(PREFIJO + "llave:" + codigo).digest("hex");

  it("derives the pairing proof, key and id as the PC does", () => {
    expect(p.derivar("llave", codigo)).toBe(llave);
    expect(p.derivar("prueba", codigo)).toBe(createHash("sha256").update(PREFIJO + "prueba:" + codigo).digest("hex"));
    expect(p.derivar("id", codigo).slice(0, 16)).toHaveLength(16);
  });

  it("the key stream is the PC's block layout, and opens what it sealed", () => {
    const kflujo = hmacNodo(llave, PREFIJO, "flujo");
    for (const largo of [0, 1, 31, 32, 33, 70, 1000]) {
      const plano = bytes(largo, 7);
      const sellado = p.flujo(llave, "q", "0123456789abcdef", plano);
      const esperado = Buffer.from(plano);
      for (let i = 0, pos = 0; pos < largo; i++, pos += 32) {
        const pad = hmacNodo(kflujo, "q\n0123456789abcdef\n", String(i));
        for (let j = 0; j < 32 && pos + j < largo; j++) esperado[pos + j] ^= pad[j];
      }
      expect(Buffer.from(sellado).equals(esperado), String(largo)).toBe(true);
      expect(Array.from(p.flujo(llave, "q", "0123456789abcdef", sellado))).toEqual(Array.from(plano));
      if (largo) expect(Array.from(p.flujo(llave, "r", "0123456789abcdef", sellado))).not.toEqual(Array.from(plano));
    }
  });

  it("answer, page and request marks", () => {
    const cuerpo = p.flujo(llave, "r", "abc", p.utf8('{"a":1}'));
    expect(p.marcaRespuesta(llave, "abc", 200, cuerpo)).toBe(
      hmacNodo(hmacNodo(llave, PREFIJO, "respuesta"), "abc\n200\n", Buffer.from(cuerpo)).toString("hex"));
    expect(p.marcaRespuesta(llave, "abc", 204, new Uint8Array(0))).toBe(
      hmacNodo(hmacNodo(llave, PREFIJO, "respuesta"), "abc\n204\n").toString("hex"));
    expect(p.marcaPagina(llave, "n1", p.utf8("<html>"))).toBe(hmacNodo(hmacNodo(llave, PREFIJO, "pagina"), "n1\n<html>").toString("hex"));
    const c = p.firmar(llave, "id1", "POST", "/api/orden", "1700000000000", "ffee", cuerpo);
    expect(c).toBe("id1.1700000000000.ffee." + hmacNodo(llave, "POST\n/api/orden\n1700000000000\nffee\n", Buffer.from(cuerpo)).toString("hex"));
  });
});

describe("the page's script", () => {
  it("uses nothing newer than ES2017", () => {
    const f = ts.createSourceFile("pagina.js", guion.replace("__TEXTOS__", "{}"), ts.ScriptTarget.Latest, true, ts.ScriptKind.JS);
    const nuevos: string[] = [];
    const prohibidos = new Set([ts.SyntaxKind.QuestionDotToken, ts.SyntaxKind.QuestionQuestionToken, ts.SyntaxKind.QuestionQuestionEqualsToken,
      ts.SyntaxKind.BarBarEqualsToken, ts.SyntaxKind.AmpersandAmpersandEqualsToken, ts.SyntaxKind.BigIntLiteral, ts.SyntaxKind.SpreadAssignment,
      ts.SyntaxKind.PrivateIdentifier, ts.SyntaxKind.PropertyDeclaration, ts.SyntaxKind.ClassStaticBlockDeclaration]);
    const mirar = (n: ts.Node) => {
      if (prohibidos.has(n.kind)) nuevos.push(ts.SyntaxKind[n.kind]);
      if (ts.isCatchClause(n) && !n.variableDeclaration) nuevos.push("catch without binding");
      if (ts.isForOfStatement(n) && n.awaitModifier) nuevos.push("for await");
      if (ts.isNumericLiteral(n) && n.getText().includes("_")) nuevos.push("numeric separator");
      if (ts.isRegularExpressionLiteral(n) && (/\/[a-z]*s[a-z]*$/.test(n.text) || /\(\?<[=!a-zA-Z]/.test(n.text))) nuevos.push("regex " + n.text);
      ts.forEachChild(n, mirar);
    };
    mirar(f);
    const errores = (f as unknown as { parseDiagnostics: ts.Diagnostic[] }).parseDiagnostics;
    expect(errores.map((d) => d.messageText)).toEqual([]);
    expect(nuevos).toEqual([]);
  });

  it("leaves the texts' place to the server, once, as the first thing the script does", () => {
    expect(html.split("__TEXTOS__")).toHaveLength(2);
    expect(guion.trimStart().startsWith("const T = __TEXTOS__;")).toBe(true);
    for (const id of ['id="alertas" role="alert"', 'id="raiz"', 'id="aviso" role="status"']) expect(html).toContain(id);
  });
});

describe("the page's texts", () => {
  it("every sentence the server puts in the page has a row in every table", () => {
    const fuente = readFileSync(resolve(__dirname, "../../src/movil/telefono.cpp"), "utf8");
    const filas = Array.from(fuente.matchAll(/^\s*\{"(\w+)", "((?:[^"\\]|\\.)*)"\},$/gm), (m) => [m[1], JSON.parse(`"${m[2]}"`)]);
    expect(filas).toHaveLength(92);
    // Each is used: as T.key, or as a tab or power id the script looks up in T.
    for (const [clave] of filas) expect(guion.includes(`T.${clave}`) || guion.includes(`"${clave}"`), clave).toBe(true);
    const carpeta = resolve(__dirname, "idiomas");
    for (const archivo of readdirSync(carpeta).filter((a) => a.endsWith(".json"))) {
      const tabla = JSON.parse(readFileSync(resolve(carpeta, archivo), "utf8")) as Record<string, string>;
      for (const [clave, frase] of filas) expect(tabla[frase], `${archivo}: ${clave}`).toBeTruthy();
    }
  });
});
