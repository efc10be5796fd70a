// Frame pacing of the room: which refreshes draw under a frame-rate cap, when a cap above the
// display's refresh needs frames between refreshes, and the measures of both (refresh rate,
// frame rate, live average).

const TOPE_MUESTRAS = 20000;
const MEDIA_VIVA = 60;

export function mediana(v: readonly number[]): number {
  const o = [...v].sort((a, b) => a - b);
  const m = o.length >> 1;
  return o.length % 2 ? o[m] : (o[m - 1] + o[m]) / 2;
}

/** Rate from intervals: round(1000 / median) with at least 30 of them, else none. */
export function tasaDe(intervalos: readonly number[]): number | null {
  if (intervalos.length < 30) return null;
  const m = mediana(intervalos);
  return m > 0 ? Math.round(1000 / m) : null;
}

export class Ritmo {
  /** Smoothed interval between display refreshes, in ms. */
  suavizado = 1000 / 60;
  private ultimoRefresco: number | null = null;
  private ultimoCuadro: number | null = null;
  private programado: number | null = null;
  private refrescos: number[] = [];
  private cuadros: number[] = [];
  private vivos: number[] = [];
  /** Frame-rate cap while playing; 0 for none. */
  tope = 0;
  jugando = false;

  /** A display refresh at `t`; answers whether to draw on it. */
  refresco(t: number): boolean {
    if (this.ultimoRefresco !== null) {
      const d = t - this.ultimoRefresco;
      if (d > 0 && d < 100) {
        this.suavizado = 0.9 * this.suavizado + 0.1 * d;
        if (this.jugando && this.refrescos.length < TOPE_MUESTRAS) this.refrescos.push(d);
      }
    }
    this.ultimoRefresco = t;
    return this.toca(t);
  }

  private get intervalo() {
    return 1000 / this.tope;
  }

  /** Whether a frame is due at `t`. */
  toca(t: number): boolean {
    if (!this.jugando || this.tope <= 0) return true;
    return this.programado === null || this.programado - t <= 1;
  }

  /** Frames are drawn between refreshes when the cap is well above the display's rate. */
  entreRefrescos(): boolean {
    return this.jugando && this.tope > 0 && this.intervalo < 0.8 * this.suavizado;
  }

  /** A frame was drawn at `t`. */
  dibujado(t: number) {
    if (this.ultimoCuadro !== null) {
      const d = t - this.ultimoCuadro;
      if (this.jugando && d > 0) {
        if (this.cuadros.length < TOPE_MUESTRAS) this.cuadros.push(d);
        this.vivos.push(d);
        if (this.vivos.length > MEDIA_VIVA) this.vivos.shift();
      }
    }
    this.ultimoCuadro = t;
    if (this.jugando && this.tope > 0) {
      const i = this.intervalo;
      this.programado = this.programado !== null && t - this.programado < i ? this.programado + i : t + i;
    }
  }

  /** Play (re)starts or stops: pacing starts afresh from the next frame. */
  ponerJugando(si: boolean) {
    this.jugando = si;
    this.programado = null;
    this.ultimoCuadro = null;
    if (!si) this.vivos = [];
  }

  reiniciar() {
    this.refrescos = [];
    this.cuadros = [];
    this.vivos = [];
    this.programado = null;
  }

  hz(): number | null {
    return tasaDe(this.refrescos);
  }

  fps(): number | null {
    return tasaDe(this.cuadros);
  }

  fpsAhora(): { fps: number; ms: number } | null {
    if (this.vivos.length < 10) return null;
    const ms = this.vivos.reduce((a, b) => a + b, 0) / this.vivos.length;
    return { fps: 1000 / ms, ms };
  }
}
