// The window's background glow: three soft elliptical gradients under every page. Left to the
// stylesheet as gradients, the engine worked every one of them out again for each pixel of each
// repaint, in software: about a seventh of a second of the library's first frames. As a small
// picture the engine only stretches over the window, the same glow costs a copy. The ellipses are
// placed in fractions of each side, as the stylesheet places them, so a picture of any size
// stretched over a window of any shape draws them where the gradients were.

/** One gradient of the glow: its centre and radii in fractions of the window's sides. */
export interface Mancha {
  cx: number;
  cy: number;
  rx: number;
  ry: number;
  /** The theme's colour it takes (a custom property of the root). */
  color: string;
  /** Opacity of that colour at the centre and at 40 % of the way out; none from 80 % on. */
  alfas: [number, number];
}

// The same three as the stylesheet's body::before, which stays as the fallback.
export const MANCHAS: readonly Mancha[] = [
  { cx: 0.08, cy: 0.08, rx: 0.56, ry: 0.49, color: "--a1", alfas: [0.45, 0.18] },
  { cx: 0.92, cy: 0.22, rx: 0.49, ry: 0.42, color: "--a2", alfas: [0.4, 0.16] },
  { cx: 0.64, cy: 0.99, rx: 0.63, ry: 0.49, color: "--a4", alfas: [0.3, 0.12] },
];

// Every colour of the glow changes over hundreds of pixels: stretched, this small a picture
// already keeps within two steps of 255 of the gradients, and costs little memory.
const ANCHO = 128;
const ALTO = 80;

/** The class the root carries while the picture stands in for the gradients. */
export const CLASE_AURORA = "aurora-pintada";

let pintada: string | null = null;

function rgb(valor: string): [number, number, number] | null {
  const m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(valor.trim());
  return m ? [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)] : null;
}

function lienzo(): [HTMLCanvasElement, CanvasRenderingContext2D] | null {
  const l = document.createElement("canvas");
  l.width = ANCHO;
  l.height = ALTO;
  try {
    const c = l.getContext("2d");
    return c ? [l, c] : null;
  } catch {
    return null;
  }
}

/**
 * Paints the theme's glow, with the theme's intensity, into a picture the root's body::before
 * shows; repainted only when the colours or the intensity change. Where no picture can be made,
 * the stylesheet's gradients stay.
 */
export function pintarAurora(raiz: HTMLElement): void {
  const estilo = getComputedStyle(raiz);
  const colores = MANCHAS.map((m) => rgb(estilo.getPropertyValue(m.color)));
  const intensidad = Number.parseFloat(estilo.getPropertyValue("--intensidad-aurora"));
  const clave = JSON.stringify([colores, intensidad]);
  if (clave === pintada && raiz.classList.contains(CLASE_AURORA)) return;
  const capa = lienzo();
  const final = lienzo();
  if (!capa || !final || colores.some((c) => c === null) || !Number.isFinite(intensidad)) {
    raiz.classList.remove(CLASE_AURORA);
    pintada = null;
    return;
  }
  const [, c] = capa;
  MANCHAS.forEach((m, i) => {
    const [r, g, b] = colores[i]!;
    const radio = m.rx * ANCHO;
    // An ellipse is a circle squeezed along y: the gradient is drawn in the squeezed space.
    const escala = (m.ry * ALTO) / radio;
    const grad = c.createRadialGradient(0, 0, 0, 0, 0, radio);
    // The colour itself at no opacity, not transparent black: the fade keeps its hue.
    grad.addColorStop(0, `rgba(${r}, ${g}, ${b}, ${m.alfas[0]})`);
    grad.addColorStop(0.4, `rgba(${r}, ${g}, ${b}, ${m.alfas[1]})`);
    grad.addColorStop(0.8, `rgba(${r}, ${g}, ${b}, 0)`);
    c.setTransform(1, 0, 0, escala, m.cx * ANCHO, m.cy * ALTO);
    c.fillStyle = grad;
    c.fillRect(-m.cx * ANCHO, -(m.cy * ALTO) / escala, ANCHO, ALTO / escala);
  });
  // The stylesheet fades the three together, as one layer: so does the picture.
  const [lienzoFinal, f] = final;
  f.globalAlpha = intensidad;
  f.drawImage(capa[0], 0, 0);
  raiz.style.setProperty("--aurora", `url("${lienzoFinal.toDataURL("image/png")}")`);
  // The two canvases' pixels would otherwise wait for a garbage collection to be given back.
  for (const l of [capa[0], lienzoFinal]) l.width = l.height = 0;
  raiz.classList.add(CLASE_AURORA);
  pintada = clave;
}
