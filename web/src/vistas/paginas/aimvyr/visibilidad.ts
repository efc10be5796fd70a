// The crosshair visibility test: seven backgrounds of typical games, painted from a fixed seed
// each, and how well a crosshair's colours stand out from the middle of each.
import type { Mirilla } from "../../../formas.gen";
import { azarConSemilla } from "./motor/modos";

export const FONDOS = ["Cielo claro", "Desierto", "Hierba", "Nieve", "Noche", "Interior oscuro", "Humo y fuego"] as const;
export const COLORES_SUGERIDOS = ["#00ff00", "#ff00ff", "#00ffff", "#ffff00", "#ff3b3b", "#ffffff", "#2ee6a0", "#ff5fb8", "#b06bff"];
export const ALTURAS = [
  { etiqueta: "Tu pantalla", alto: 0 },
  { etiqueta: "4K", alto: 2160 },
  { etiqueta: "1440p", alto: 1440 },
  { etiqueta: "1080p", alto: 1080 },
  { etiqueta: "720p", alto: 720 },
  { etiqueta: "640×480", alto: 480 },
];
const UMBRAL = 90;

type RGB = [number, number, number];

// Smooth value noise over a lattice of `celda` pixels.
function ruido(azar: () => number, ancho: number, alto: number, celda: number) {
  const cx = Math.ceil(ancho / celda) + 2;
  const cy = Math.ceil(alto / celda) + 2;
  const red = Float32Array.from({ length: cx * cy }, () => azar());
  return (x: number, y: number) => {
    const fx = x / celda;
    const fy = y / celda;
    const [i, jj] = [Math.floor(fx), Math.floor(fy)];
    const [u, v] = [fx - i, fy - jj].map((t) => t * t * (3 - 2 * t));
    const at = (a: number, b: number) => red[Math.min(cy - 1, b) * cx + Math.min(cx - 1, a)];
    return (at(i, jj) * (1 - u) + at(i + 1, jj) * u) * (1 - v) + (at(i, jj + 1) * (1 - u) + at(i + 1, jj + 1) * u) * v;
  };
}

const mezcla = (a: RGB, b: RGB, t: number): RGB => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];

/** One background as straight RGBA rows, the same for every call. */
export function pintarFondo(indice: number, ancho: number, alto: number): Uint8ClampedArray {
  const azar = azarConSemilla(1000 + indice);
  const esc = alto / 108;
  const n1 = ruido(azar, ancho, alto, 24 * esc);
  const n2 = ruido(azar, ancho, alto, 6 * esc);
  const estrellas = new Set<number>();
  if (indice === 4) for (let i = 0; i < (ancho * alto) / 300; i++) estrellas.add(Math.floor(azar() * ancho * alto));
  const px = new Uint8ClampedArray(ancho * alto * 4);
  for (let y = 0; y < alto; y++)
    for (let x = 0; x < ancho; x++) {
      const a = n1(x, y);
      const b = n2(x, y);
      const h = y / alto;
      let c: RGB;
      switch (indice) {
        case 0:
          c = mezcla(mezcla([110, 170, 235], [200, 225, 250], h), [250, 250, 252], Math.max(0, a * 1.6 - 0.7));
          break;
        case 1:
          c = mezcla([200, 160, 105], [235, 205, 150], a * 0.7 + b * 0.3);
          break;
        case 2:
          c = mezcla([40, 95, 30], [120, 170, 60], a * 0.5 + b * 0.5);
          break;
        case 3:
          c = mezcla([205, 215, 225], [250, 252, 255], a * 0.6 + b * 0.4);
          break;
        case 4:
          c = estrellas.has(y * ancho + x) ? [230, 230, 255] : mezcla([5, 8, 20], [25, 30, 60], a * 0.6 + h * 0.3);
          break;
        case 5:
          c = mezcla([25, 20, 18], [70, 60, 50], a * 0.6 + b * 0.4);
          break;
        default: {
          const fuego = Math.max(0, (h - 0.45) * 1.8) * (0.5 + b);
          c = mezcla(mezcla([70, 70, 72], [150, 150, 150], a), [255, 140 + 90 * b, 30], Math.min(1, fuego));
        }
      }
      px.set([c[0], c[1], c[2], 255], (y * ancho + x) * 4);
    }
  return px;
}

const canales = (c: string): RGB => {
  const n = parseInt(c.replace("#", "").slice(0, 6), 16);
  return Number.isFinite(n) ? [(n >> 16) & 255, (n >> 8) & 255, n & 255] : [255, 255, 255];
};
const distancia = (a: RGB, b: RGB) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

let centros: RGB[][] | null = null;
/** The 28 × 28 middle of each background at 192 × 108. */
function centrosFondos(): RGB[][] {
  if (centros) return centros;
  centros = FONDOS.map((_, i) => {
    const px = pintarFondo(i, 192, 108);
    const r: RGB[] = [];
    for (let y = 40; y < 68; y++) for (let x = 82; x < 110; x++) r.push([px[(y * 192 + x) * 4], px[(y * 192 + x) * 4 + 1], px[(y * 192 + x) * 4 + 2]]);
    return r;
  });
  return centros;
}

/** How well a crosshair stands out on each background: the 20th percentile of its contrast. */
export function contrastes(m: Pick<Mirilla, "color" | "opacidad" | "contorno" | "color_contorno">): number[] {
  const op = Math.min(100, Math.max(0, m.opacidad)) / 100;
  const color = canales(m.color);
  const borde = canales(m.color_contorno);
  return centrosFondos().map((pixeles) => {
    const v = pixeles.map((p) => Math.max(distancia(p, color) * op, m.contorno > 0 ? distancia(p, borde) * op * 0.8 : 0)).sort((a, b) => a - b);
    return v[Math.floor(v.length * 0.2)];
  });
}

export interface Veredicto {
  perdida: string[];
  contorno: boolean;
  color: string | null;
}

export function veredicto(m: Mirilla): Veredicto {
  const c = contrastes(m);
  const perdida = FONDOS.filter((_, i) => c[i] < UMBRAL);
  if (!perdida.length) return { perdida: [], contorno: false, color: null };
  const contorno = m.contorno === 0 && contrastes({ ...m, contorno: 1, color_contorno: "#000000" }).every((v) => v >= UMBRAL);
  const peorActual = Math.min(...c);
  let color: string | null = null;
  let mejor = peorActual;
  for (const k of COLORES_SUGERIDOS) {
    if (k.toLowerCase() === m.color.toLowerCase()) continue;
    const peor = Math.min(...contrastes({ ...m, color: k }));
    if (peor > mejor) [mejor, color] = [peor, k];
  }
  return { perdida: [...perdida], contorno, color };
}

/** Drawing scale for a game height on this screen: 1 within 5 %, else between 0.25 and 2. */
export function escalaJuego(altoJuego: number, altoPantalla: number): number {
  if (!altoJuego || !altoPantalla) return 1;
  const f = altoJuego / altoPantalla;
  return Math.abs(f - 1) <= 0.05 ? 1 : Math.min(2, Math.max(0.25, f));
}
