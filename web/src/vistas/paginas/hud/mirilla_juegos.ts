// The crosshair as the page draws it, and as Counter-Strike 2 and VALORANT write theirs: their
// share codes and settings read into ours, and ours written as their codes. Each game draws its
// crosshair its own way, so a crosshair taken across is close, not always the same to the pixel.
import type { Mirilla } from "../../../formas.gen";

export const MIRILLA_POR_DEFECTO: Readonly<Mirilla> = {
  forma: "cruz",
  color: "#2ee6a0",
  opacidad: 100,
  grosor: 2,
  largo: 6,
  separacion: 3,
  radio: 8,
  punto: false,
  punto_tam: 2,
  contorno: 1,
  color_contorno: "#000000",
  dx: 0,
  dy: 0,
};

/** What the editor takes at most; what a game brings beyond it is cut down to it. */
export const MAXIMOS = { opacidad: 100, grosor: 20, largo: 100, separacion: 100, punto_tam: 20, contorno: 5 } as const;

export type Juego = "CS2" | "VALORANT";
export type AvisoJuego = "circulo" | "t" | "posicion";

/** The physical height of the screen showing the page. */
export function altoPantalla(): number {
  const r = typeof window !== "undefined" && window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
  return Math.round((typeof screen !== "undefined" ? screen.height : 1080) * r);
}

/** What every game's crosshair is read into before it becomes ours. */
export interface MirillaDeJuego {
  estilo: number;
  punto: boolean;
  t: boolean;
  color: [number, number, number];
  alfa: number;
  contorno: boolean;
  colorContorno: [number, number, number] | null;
  grosor: number;
  largo: number;
  hueco: number;
  alto: number | null;
}

const PRESETS_CS2: [number, number, number][] = [
  [255, 0, 0],
  [0, 255, 0],
  [255, 255, 0],
  [0, 0, 255],
  [0, 255, 255],
];
const PRESETS_VALORANT = ["#ffffff", "#00ff00", "#7fff00", "#dfff00", "#ffff00", "#00ffff", "#ff00ff", "#ff0000"];

const hex2 = (v: number) => Math.min(255, Math.max(0, Math.round(v))).toString(16).padStart(2, "0");
const colorTexto = ([r, g, b]: [number, number, number]) => `#${hex2(r)}${hex2(g)}${hex2(b)}`;

/** Kept within the editor's range; a value that is not a finite number takes the default. */
function limitar(m: Mirilla): Mirilla {
  const r = { ...m };
  for (const [clave, max] of Object.entries(MAXIMOS) as [keyof typeof MAXIMOS, number][]) {
    const v = r[clave];
    r[clave] = Number.isFinite(v) ? Math.min(max, Math.max(0, v)) : MIRILLA_POR_DEFECTO[clave];
  }
  return r;
}

export function mirillaDeDescripcion(d: MirillaDeJuego, alto = altoPantalla()): Mirilla {
  const g = d.alto ? alto / d.alto : 1;
  const grosor = Math.max(1, Math.round(d.grosor * g));
  return limitar({
    ...MIRILLA_POR_DEFECTO,
    grosor,
    largo: Math.max(1, Math.round(d.largo * g)),
    separacion: Math.max(0, Math.round(d.hueco * g)),
    punto_tam: grosor,
    forma: d.estilo === 6 ? "punto" : d.t ? "t" : "cruz",
    color: colorTexto(d.color),
    opacidad: Math.round((d.alfa / 255) * 100),
    punto: d.punto,
    contorno: d.contorno ? 1 : 0,
    color_contorno: d.colorContorno ? colorTexto(d.colorContorno) : "#000000",
  });
}

/** Counter-Strike 2's crosshair from its convars, as `mirilla_de_cs2` hands them over. */
export function mirillaDeCs2(convars: Record<string, string>, alto = altoPantalla()): Mirilla {
  const numero = (clave: string, defecto: number) => {
    const t = convars[clave];
    if (t === undefined || t.trim() === "") return defecto;
    const v = Number(t.trim());
    return Number.isFinite(v) ? v : defecto;
  };
  const interruptor = (clave: string) => convars[clave] === "true" || convars[clave] === "1";
  const nueva = "cl_crosshair_length" in convars;
  const preset = "cl_crosshaircolor" in convars ? numero("cl_crosshaircolor", 5) : 5;
  const color: [number, number, number] =
    preset >= 0 && preset < 5 && Number.isInteger(preset)
      ? PRESETS_CS2[preset]
      : [numero("cl_crosshaircolor_r", 0), numero("cl_crosshaircolor_g", 255), numero("cl_crosshaircolor_b", 0)];
  const comun = {
    estilo: numero("cl_crosshairstyle", 4),
    punto: interruptor("cl_crosshairdot"),
    t: interruptor("cl_crosshair_t"),
    color,
    alfa: nueva ? numero("cl_crosshaircolor_a", 255) : interruptor("cl_crosshairusealpha") ? numero("cl_crosshairalpha", 255) : 255,
    contorno: numero("cl_crosshair_drawoutline", 0) > 0,
    colorContorno:
      "cl_crosshairoutline_r" in convars
        ? ([numero("cl_crosshairoutline_r", 0), numero("cl_crosshairoutline_g", 0), numero("cl_crosshairoutline_b", 0)] as [number, number, number])
        : null,
  };
  const d: MirillaDeJuego = nueva
    ? {
        ...comun,
        grosor: numero("cl_crosshair_thickness", 1),
        largo: numero("cl_crosshair_length", 5),
        hueco: numero("cl_crosshair_gap", 4),
        alto: numero("cl_crosshair_screen_height", 1080),
      }
    : {
        ...comun,
        grosor: Math.round((numero("cl_crosshairthickness", 0.5) * alto) / 480),
        largo: Math.round((numero("cl_crosshairsize", 5) * alto) / 480),
        hueco: 4 + numero("cl_crosshairgap", 0),
        alto: null,
      };
  return mirillaDeDescripcion(d, alto);
}

// Counter-Strike 2's share codes: one number written in base 57, least significant digit first.
const ALFABETO = "ABCDEFGHJKLMNOPQRSTUVWXYZabcdefhijkmnopqrstuvwxyz23456789";

/** The bytes a code body stands for, most significant first; null when it cannot be one. */
export function decodificar57(cuerpo: string, bytes: number): Uint8Array | null {
  let n = 0n;
  for (let i = cuerpo.length - 1; i >= 0; i--) {
    const v = ALFABETO.indexOf(cuerpo[i]);
    if (v < 0) return null;
    n = n * 57n + BigInt(v);
  }
  if (n >> BigInt(8 * bytes) !== 0n) return null;
  const r = new Uint8Array(bytes);
  for (let i = bytes - 1; i >= 0; i--) {
    r[i] = Number(n & 0xffn);
    n >>= 8n;
  }
  let suma = 0;
  for (let i = 1; i < bytes; i++) suma += r[i];
  return r[0] === suma % 256 ? r : null;
}

function codificar57(b: Uint8Array, digitos: number): string {
  let n = 0n;
  for (const v of b) n = (n << 8n) | BigInt(v);
  let r = "";
  for (let i = 0; i < digitos; i++) {
    r += ALFABETO[Number(n % 57n)];
    n /= 57n;
  }
  return r;
}

function deCodigoCs2(texto: string, alto: number): Mirilla | null {
  const limpio = texto.trim().replaceAll("-", "");
  let m = /^CSGO([A-Za-z0-9]{25})$/.exec(limpio);
  if (m) {
    const b = decodificar57(m[1], 18);
    if (!b) return null;
    const firmado = (v: number) => (v > 127 ? v - 256 : v);
    if (b[1] === 1) {
      const preset = b[10] & 7;
      return mirillaDeDescripcion(
        {
          color: preset < 5 ? PRESETS_CS2[preset] : [b[4], b[5], b[6]],
          estilo: (b[13] >> 1) & 7,
          punto: (b[13] & 16) !== 0,
          t: (b[13] & 128) !== 0,
          alfa: b[13] & 64 ? b[7] : 255,
          contorno: (b[10] & 8) !== 0,
          colorContorno: null,
          grosor: Math.round(((b[12] / 10) * alto) / 480),
          largo: Math.round(((b[14] / 10) * alto) / 480),
          hueco: 4 + firmado(b[2]) / 10,
          alto: null,
        },
        alto,
      );
    }
    if (b[1] === 3 || b[1] === 4) {
      const w = (b[10] | (b[11] << 8) | (b[12] << 16) | (b[13] << 24)) >>> 0;
      return mirillaDeDescripcion(
        {
          estilo: b[2] & 15,
          punto: (b[2] & 64) !== 0,
          t: (b[2] & 128) !== 0,
          color: [b[3], b[4], b[5]],
          alfa: b[6],
          contorno: b[1] === 3 ? (b[2] & 32) !== 0 : ((w >>> 28) & 3) !== 0,
          colorContorno: null,
          grosor: (w >>> 23) & 31,
          largo: b[8],
          hueco: b[7],
          alto: b[14] + 256 * b[15],
        },
        alto,
      );
    }
    return null;
  }
  m = /^CS([A-Za-z0-9]{44})$/.exec(limpio);
  if (!m) return null;
  const b = decodificar57(m[1], 32);
  if (!b || b[1] !== 1) return null;
  const hueco = b[14] | (b[15] << 8);
  return mirillaDeDescripcion(
    {
      alto: b[2] + 256 * b[3],
      estilo: b[4] & 31,
      punto: (b[4] & 64) !== 0,
      t: (b[4] & 128) !== 0,
      color: [b[5], b[6], b[7]],
      alfa: b[8],
      colorContorno: [b[9], b[10], b[11]],
      contorno: b[13] >> 6 !== 0,
      grosor: Math.min(32, b[13] & 63),
      hueco: hueco > 32767 ? hueco - 65536 : hueco,
      largo: b[16],
    },
    alto,
  );
}

function deCodigoValorant(texto: string): Mirilla | null {
  const partes = texto.trim().split(";");
  if (partes.length < 3 || partes[0] !== "0") return null;
  const inicio = partes.indexOf("P");
  if (inicio < 0) return null;
  const v: Record<string, string> = {};
  for (let i = inicio + 1; i + 1 < partes.length; i += 2) {
    if (partes[i] === "A" || partes[i] === "S") break;
    v[partes[i]] = partes[i + 1];
  }
  const num = (clave: string, defecto: number) => {
    const n = v[clave] === undefined || v[clave].trim() === "" ? NaN : Number(v[clave]);
    return Number.isFinite(n) ? n : defecto;
  };
  const c = num("c", 0);
  const u = v.u ?? "";
  const color = c === 8 && /^[0-9a-fA-F]{6}/.test(u) ? `#${u.slice(0, 6).toLowerCase()}` : (PRESETS_VALORANT[c] ?? "#ffffff");
  const base: Mirilla = {
    ...MIRILLA_POR_DEFECTO,
    color,
    contorno: num("h", 1) !== 0 ? Math.max(1, Math.round(num("t", 1))) : 0,
    color_contorno: "#000000",
    punto_tam: Math.max(1, Math.round(num("z", 2))),
  };
  const lineas = num("0b", 1) !== 0 ? "0" : num("1b", 1) !== 0 ? "1" : null;
  if (lineas === null) return limitar({ ...base, forma: "punto", opacidad: Math.round(num("a", 1) * 100), punto: true });
  const defectos = lineas === "0" ? { t: 2, l: 6, o: 3, a: 0.8 } : { t: 2, l: 2, o: 10, a: 0.35 };
  return limitar({
    ...base,
    forma: "cruz",
    opacidad: Math.round(num(`${lineas}a`, defectos.a) * 100),
    grosor: Math.max(1, Math.round(num(`${lineas}t`, defectos.t))),
    largo: Math.max(1, Math.round(num(`${lineas}l`, defectos.l))),
    separacion: Math.max(0, Math.round(num(`${lineas}o`, defectos.o))),
    punto: num("d", 0) !== 0,
  });
}

/** A crosshair from a Counter-Strike 2 share code or a VALORANT profile code; null for neither. */
export function leerCodigoDeJuego(texto: string, alto = altoPantalla()): { juego: Juego; mirilla: Mirilla } | null {
  const cs2 = deCodigoCs2(texto, alto);
  if (cs2) return { juego: "CS2", mirilla: cs2 };
  const valorant = deCodigoValorant(texto);
  return valorant ? { juego: "VALORANT", mirilla: valorant } : null;
}

/** The channels of "#rrggbb"; black for a colour that does not read. */
function canales(c: string): [number, number, number] {
  const m = /^#?([0-9a-fA-F]{6})/.exec(c);
  if (!m) return [0, 0, 0];
  const v = parseInt(m[1], 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

const entre = (v: number, min: number, max: number) => Math.min(max, Math.max(min, Math.round(Number.isFinite(v) ? v : 0)));

export function codigoCs2(m: Mirilla, alto = altoPantalla()): { codigo: string; avisos: AvisoJuego[] } {
  const b = new Uint8Array(32);
  b[1] = 1;
  b[2] = alto & 255;
  b[3] = (alto >> 8) & 255;
  b[4] = (m.forma === "punto" ? 6 : 4) + (m.punto ? 64 : 0) + (m.forma === "t" ? 128 : 0);
  b.set(canales(m.color), 5);
  b[8] = entre(m.opacidad * 2.55, 0, 255);
  b.set(canales(m.color_contorno), 9);
  b[12] = 255;
  b[13] = entre(m.forma === "punto" ? m.punto_tam : m.grosor, 0, 32) + (m.contorno > 0 ? 64 : 0);
  const hueco = entre(m.separacion, -3840, 3840) & 0xffff;
  b[14] = hueco & 255;
  b[15] = hueco >> 8;
  b[16] = entre(m.largo, 0, 255);
  b.set([1, 7, 128, 209, 3, 90], 17);
  let suma = 0;
  for (let i = 1; i < 32; i++) suma += b[i];
  b[0] = suma % 256;
  const avisos: AvisoJuego[] = [];
  if (m.forma === "circulo") avisos.push("circulo");
  if (m.dx !== 0 || m.dy !== 0) avisos.push("posicion");
  return { codigo: `CS${codificar57(b, 44)}`, avisos };
}

export function codigoValorant(m: Mirilla): { codigo: string; avisos: AvisoJuego[] } {
  const opacidad = String(entre(m.opacidad, 0, 100) / 100);
  const pares: [string, string | number][] = [
    ["c", 8],
    ["u", `${canales(m.color).map((v) => v.toString(16).padStart(2, "0")).join("").toUpperCase()}FF`],
    ["h", m.contorno > 0 ? 1 : 0],
  ];
  if (m.contorno > 0) pares.push(["t", entre(m.contorno, 1, 6)], ["o", 1]);
  pares.push(["d", m.punto || m.forma === "punto" ? 1 : 0], ["z", entre(m.punto_tam, 1, 6)], ["a", opacidad]);
  if (m.forma === "punto") pares.push(["0b", 0]);
  else
    pares.push(
      ["0t", entre(m.grosor, 0, 10)],
      ["0l", entre(m.largo, 0, 20)],
      ["0o", entre(m.separacion, 0, 20)],
      ["0a", opacidad],
      ["0m", 0],
      ["0f", 0],
    );
  pares.push(["1b", 0]);
  const avisos: AvisoJuego[] = [];
  if (m.forma === "circulo") avisos.push("circulo");
  if (m.forma === "t") avisos.push("t");
  if (m.dx !== 0 || m.dy !== 0) avisos.push("posicion");
  return { codigo: ["0", "P", ...pares.flat()].join(";"), avisos };
}

// The picture, pixel for pixel what the overlay draws: a square mask around a centre pixel, then
// its colours.

export interface Mascara {
  h: number;
  n: number;
  /** n × n, rows from the top: 0 empty, 1 shape, 2 outline. */
  valores: Uint8Array;
}

const escalar = (v: number, f: number, minimo: number) => (v === 0 ? 0 : Math.max(Math.round(v * f), minimo));
const ladoTrazo = (v: number, n: number) => (v <= n ? Math.max(v, 1) : n + 1 - (v % 2));

export function mascaraMirilla(m: Mirilla, f = 1): Mascara {
  let [g, l, s, r, p, c] = [m.grosor, m.largo, m.separacion, m.radio, m.punto_tam, m.contorno].map((v) =>
    Math.max(0, Math.round(Number.isFinite(v) ? v : 0)),
  );
  if (f !== 1) {
    [g, l, p, c, s, r] = [escalar(g, f, 1), escalar(l, f, 1), escalar(p, f, 1), escalar(c, f, 1), escalar(s, f, 0), escalar(r, f, 2)];
  }
  const esPunto = m.forma === "punto";
  const esCirculo = m.forma === "circulo";
  const extension = esPunto ? p : esCirculo ? r + g : s + l + g;
  const h = Math.min(200, Math.max(extension, p) + c + 2);
  const n = 2 * h + 1;
  const valores = new Uint8Array(n * n);
  const poner = (i: number, j: number) => {
    if (i >= -h && i <= h && j >= -h && j <= h) valores[(h + j) * n + h + i] = 1;
  };
  const t = ladoTrazo(g, n);
  const a = Math.floor((t - 1) / 2);
  const b = t - 1 - a;
  const q = b - a;
  if (m.forma === "cruz" || m.forma === "t") {
    for (let d = s; d < Math.min(h + 1, s + l); d++)
      for (let j = -a; j <= b; j++) {
        poner(q + d, j);
        poner(-d, j);
        poner(j, q + d);
        if (m.forma === "cruz") poner(j, -d);
      }
  }
  if (esCirculo) {
    const centro = q / 2;
    for (let j = -h; j <= h; j++)
      for (let i = -h; i <= h; i++) if (Math.abs(Math.hypot(i - centro, j - centro) - r) <= t / 2) poner(i, j);
  }
  if (m.punto || esPunto) {
    let lado = ladoTrazo(p, n);
    if (!esPunto && lado % 2 !== t % 2) lado++;
    const desde = -Math.floor((lado - 1) / 2);
    for (let j = desde; j < desde + lado; j++) for (let i = desde; i < desde + lado; i++) poner(i, j);
  }
  if (c > 0) contornear(valores, n, Math.min(c, n));
  return { h, n, valores };
}

// Every empty pixel with a shape pixel within `r` columns and `r` rows becomes outline.
function contornear(v: Uint8Array, n: number, r: number) {
  const suma = new Uint32Array(n + 1);
  const fila = new Uint8Array(n * n);
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) suma[x + 1] = suma[x] + (v[y * n + x] === 1 ? 1 : 0);
    for (let x = 0; x < n; x++) fila[y * n + x] = suma[Math.min(n - 1, x + r) + 1] !== suma[Math.max(0, x - r)] ? 1 : 0;
  }
  for (let x = 0; x < n; x++) {
    for (let y = 0; y < n; y++) suma[y + 1] = suma[y] + fila[y * n + x];
    for (let y = 0; y < n; y++)
      if (v[y * n + x] === 0 && suma[Math.min(n - 1, y + r) + 1] !== suma[Math.max(0, y - r)]) v[y * n + x] = 2;
  }
}

/** The mask coloured, as straight RGBA rows (what a canvas takes). */
export function pixelesMirilla(m: Mirilla, f = 1): { lado: number; rgba: Uint8ClampedArray } {
  const k = mascaraMirilla(m, f);
  const alfa = Math.round((Math.min(Math.max(m.opacidad, 0), 100) / 100) * 255);
  const colores = [null, canalesOBlanco(m.color), canalesOBlanco(m.color_contorno)];
  const rgba = new Uint8ClampedArray(k.n * k.n * 4);
  for (let i = 0; i < k.valores.length; i++) {
    const c = colores[k.valores[i]];
    if (!c) continue;
    rgba.set([c[0], c[1], c[2], alfa], i * 4);
  }
  return { lado: k.n, rgba };
}

// As the overlay reads a colour: a bad one still draws, in white.
function canalesOBlanco(c: string): [number, number, number] {
  return /^#?[0-9a-fA-F]{6}/.test(c) ? canales(c) : [255, 255, 255];
}
