// The room's short sounds: a hit, a miss and the tone while tracking stays on target. A sound
// that cannot play is simply not heard.

export class Sonido {
  private ctx: AudioContext | null = null;
  private tono: { osc: OscillatorNode; nivel: GainNode } | null = null;
  private dormir: ReturnType<typeof setTimeout> | null = null;
  volumen = 1;

  private contexto(): AudioContext | null {
    if (this.volumen <= 0) return null;
    try {
      this.ctx ??= new AudioContext();
    } catch {
      return null;
    }
    return this.ctx;
  }

  private golpe(tipo: OscillatorType, de: number, a: number, nivel: number) {
    const c = this.contexto();
    if (!c) return;
    try {
      const t = c.currentTime;
      const o = c.createOscillator();
      const g = c.createGain();
      o.type = tipo;
      o.frequency.setValueAtTime(de, t);
      o.frequency.linearRampToValueAtTime(a, t + 0.06);
      g.gain.setValueAtTime(nivel * this.volumen, t);
      g.gain.linearRampToValueAtTime(0, t + 0.09);
      o.connect(g).connect(c.destination);
      o.start(t);
      o.stop(t + 0.1);
    } catch {
      /* no sound */
    }
  }

  acierto() {
    this.golpe("triangle", 880, 1320, 0.12);
  }

  fallo() {
    this.golpe("sine", 180, 120, 0.06);
  }

  /** The on-target tone of tracking, on or off. */
  enDiana(si: boolean) {
    // Silence needs no device: a room closed before any sound made opens none on its way out.
    if (!si && !this.tono) return;
    const c = this.contexto();
    if (!c) return;
    try {
      if (!this.tono) {
        const osc = c.createOscillator();
        const nivel = c.createGain();
        osc.type = "triangle";
        osc.frequency.value = 660;
        nivel.gain.value = 0;
        osc.connect(nivel).connect(c.destination);
        osc.start();
        this.tono = { osc, nivel };
      }
      this.tono.nivel.gain.setTargetAtTime(si ? 0.045 * this.volumen : 0, c.currentTime, 0.01);
    } catch {
      /* no sound */
    }
  }

  /** Play resumes: the device wakes. */
  despertar() {
    if (this.dormir) clearTimeout(this.dormir);
    this.dormir = null;
    void this.ctx?.resume().catch(() => {});
  }

  /** Play stops: silence, and the device sleeps shortly after. */
  parar() {
    this.enDiana(false);
    if (this.dormir) clearTimeout(this.dormir);
    this.dormir = this.ctx ? setTimeout(() => void this.ctx?.suspend().catch(() => {}), 150) : null;
  }

  cerrar() {
    if (this.dormir) clearTimeout(this.dormir);
    this.dormir = null;
    try {
      this.tono?.osc.stop();
    } catch {
      /* never started */
    }
    void this.ctx?.close().catch(() => {});
    this.ctx = null;
    this.tono = null;
  }
}
