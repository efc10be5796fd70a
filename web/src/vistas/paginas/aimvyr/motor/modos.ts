// The training modes of the room: where targets appear, what a click does and what each part
// scores. Pure: time comes in as arguments and chance from the random source handed in, so a run
// can be replayed exactly from a seed.

export type Vec3 = [number, number, number];
export type Azar = () => number;

export const OJO: Vec3 = [0, 3, 0];
export const GRADO = Math.PI / 180;
/** Milliseconds a target takes to grow to its full size once placed. */
const CRECER_MS = 80;

export const PALETA = ["#ff3b3b", "#ff9000", "#ffd23f", "#2ee6a0", "#1de9d0", "#3d9bff", "#b06bff", "#ff5fb8"];

export type IdModo = "rejilla" | "flick" | "seguimiento" | "micro" | "reaccion" | "orden" | "calentamiento";

export const MODOS: readonly { id: IdModo; nombre: string; linea: string; color: string }[] = [
  { id: "rejilla", nombre: "Rejilla", linea: "Dianas en una cuadrícula: velocidad.", color: "#ff9000" },
  { id: "flick", nombre: "Flick", linea: "Una diana lejos cada vez: movimientos rápidos.", color: "#ff3b3b" },
  { id: "seguimiento", nombre: "Seguimiento", linea: "Sigue una diana que se mueve.", color: "#1de9d0" },
  { id: "micro", nombre: "Microajustes", linea: "Dianas pequeñas y cerca: precisión.", color: "#3d9bff" },
  { id: "reaccion", nombre: "Reacción", linea: "Clica en cuanto cambie el color.", color: "#ffd23f" },
  { id: "orden", nombre: "Orden", linea: "Bolas con números: dales en orden lo más rápido que puedas.", color: "#2ee6a0" },
  { id: "calentamiento", nombre: "Calentamiento", linea: "Unos minutos con todos los modos.", color: "#ff5fb8" },
];

export const datosModo = (id: string) => MODOS.find((m) => m.id === id) ?? MODOS[0];

/** A seeded source of numbers in [0, 1). */
export function azarConSemilla(semilla: number): Azar {
  let s = semilla >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const entre = (azar: Azar, a: number, b: number) => a + (b - a) * azar();
const limitar = (v: number, a: number, b: number) => Math.min(b, Math.max(a, v));

/** The unit view vector for yaw `a` and pitch `b` (radians): −z ahead, x right, y up. */
export function direccion(a: number, b: number): Vec3 {
  return [Math.sin(a) * Math.cos(b), Math.sin(b), -Math.cos(a) * Math.cos(b)];
}

export function puntoEn(a: number, b: number, d: number): Vec3 {
  const v = direccion(a, b);
  return [OJO[0] + d * v[0], OJO[1] + d * v[1], OJO[2] + d * v[2]];
}

export interface Diana {
  pos: Vec3;
  radio: number;
  color: string;
  nace: number;
  num?: number;
}

export function radioEfectivo(d: Diana, t: number): number {
  return d.radio * (0.6 + 0.4 * Math.min(1, Math.max(0, (t - d.nace) / CRECER_MS)));
}

/** The target a shot along `v` hits: the nearest whose effective radius the ray passes within. */
export function impacto<D extends Diana>(dianas: readonly D[], v: Vec3, t: number, completo = false): D | null {
  let mejor: D | null = null;
  let sMejor = Infinity;
  for (const d of dianas) {
    const o = [d.pos[0] - OJO[0], d.pos[1] - OJO[1], d.pos[2] - OJO[2]];
    const s = o[0] * v[0] + o[1] * v[1] + o[2] * v[2];
    if (s <= 0) continue;
    const r = completo ? d.radio : radioEfectivo(d, t);
    if (o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - s * s <= r * r && s < sMejor) {
      mejor = d;
      sMejor = s;
    }
  }
  return mejor;
}

/** Half fields of view, in degrees, for a vertical field of view (degrees) and an aspect ratio. */
export function mediosCampos(fovV: number, aspecto: number): { hH: number; hV: number } {
  const hV = (fovV / 2) * GRADO;
  return { hV: hV / GRADO, hH: Math.atan(Math.tan(hV) * aspecto) / GRADO };
}

export type Disparo = "acierto" | "fallo" | null;

export interface Modo {
  empezar(t: number): void;
  reanudar(t: number): void;
  objetos(t: number): Diana[];
  disparo(v: Vec3, t: number): Disparo;
  marcador(): Record<string, unknown>;
  resultado(): Record<string, unknown>;
  paso?(t: number, v: Vec3): void;
  acabado?(): boolean;
  /** The view is on the target (tracking). */
  readonly dentro?: boolean;
  /** When the last target went down (order). */
  readonly ultimoAcierto?: number | null;
}

export interface Entorno {
  azar: Azar;
  /** Half fields of view in degrees. */
  campo: { hH: number; hV: number };
  bolas?: number;
}

const media = (v: readonly number[]) => (v.length ? v.reduce((a, b) => a + b, 0) / v.length : null);
const redondo = (v: number | null) => (v === null ? null : Math.round(v));
const precisionDe = (aciertos: number, disparos: number) => (disparos ? Math.round((aciertos * 1000) / disparos) / 10 : 0);

// Shots of the click modes: hits, shots, points and the time to each hit.
class Tiro {
  aciertos = 0;
  disparos = 0;
  puntos = 0;
  tiempos: number[] = [];
  referencia = 0;
  anotar(acierto: boolean, t: number, puntua = true) {
    this.disparos++;
    if (acierto) {
      this.aciertos++;
      if (puntua) this.puntos += 100;
      this.tiempos.push(Math.round(t - this.referencia));
      this.referencia = t;
    } else if (puntua) this.puntos = Math.max(0, this.puntos - 50);
  }
}

type Lugar = { a: number; b: number } | { celda: number };

// Targets shot one after another; the subclass says where the next goes.
abstract class ModoDianas implements Modo {
  protected dianas: (Diana & { lugar: Lugar })[] = [];
  protected tiro = new Tiro();
  constructor(
    protected id: string,
    protected e: Entorno,
  ) {}
  protected abstract nueva(t: number, quitada: Lugar | null): Diana & { lugar: Lugar };
  protected abstract cuantas: number;
  empezar(t: number) {
    this.tiro.referencia = t;
    this.dianas = [];
    while (this.dianas.length < this.cuantas) this.dianas.push(this.nueva(t, null));
  }
  reanudar(t: number) {
    this.tiro.referencia = t;
  }
  objetos() {
    return this.dianas;
  }
  disparo(v: Vec3, t: number): Disparo {
    const d = impacto(this.dianas, v, t);
    this.tiro.anotar(d !== null, t);
    if (!d) return "fallo";
    this.dianas = this.dianas.filter((x) => x !== d);
    this.dianas.push(this.nueva(t, d.lugar));
    return "acierto";
  }
  marcador() {
    const { aciertos, disparos, puntos } = this.tiro;
    return { puntos, precision: disparos ? precisionDe(aciertos, disparos) : 100 };
  }
  resultado() {
    const { aciertos, disparos, puntos, tiempos } = this.tiro;
    return { modo: this.id, puntos, aciertos, disparos, precision: precisionDe(aciertos, disparos), ms_diana: redondo(media(tiempos)), tiempos: [...tiempos] };
  }
  protected diana(pos: Vec3, radio: number, t: number, lugar: Lugar): Diana & { lugar: Lugar } {
    return { pos, radio, color: PALETA[Math.floor(this.e.azar() * PALETA.length) % PALETA.length], nace: t, lugar };
  }
}

export const celdaRejilla = (n: number): Vec3 => [((n % 3) - 1) * 1.5, 3 + (1 - Math.floor(n / 3)) * 1.5, -10];

class Rejilla extends ModoDianas {
  protected cuantas = 3;
  protected nueva(t: number, quitada: Lugar | null) {
    const usadas = new Set(this.dianas.map((d) => (d.lugar as { celda: number }).celda));
    if (quitada && "celda" in quitada) usadas.add(quitada.celda);
    const libres = [...Array(9).keys()].filter((c) => !usadas.has(c));
    const celda = libres[Math.floor(this.e.azar() * libres.length) % libres.length];
    return this.diana(celdaRejilla(celda), 0.42, t, { celda });
  }
}

class Flick extends ModoDianas {
  protected cuantas = 1;
  private ultimo = { a: 0, b: 0 };
  protected nueva(t: number) {
    const { hH, hV } = this.e.campo;
    const { a, b } = this.ultimo;
    const w = Math.max(2, hH - 4);
    const h = Math.max(2, hV - 4);
    const [a0, a1] = [Math.max(-35, a - w), Math.min(35, a + w)];
    const [b0, b1] = [Math.max(-12, b - h), Math.min(15, b + h)];
    const minimo = Math.min(12, 0.8 * Math.max(a1 - a0, b1 - b0));
    let na = a;
    let nb = b;
    for (let i = 0; i < 200; i++) {
      na = entre(this.e.azar, a0, a1);
      nb = entre(this.e.azar, b0, b1);
      if (Math.hypot(na - a, nb - b) >= minimo) break;
    }
    this.ultimo = { a: na, b: nb };
    return this.diana(puntoEn(na * GRADO, nb * GRADO, 10), 0.36, t, { a: na, b: nb });
  }
}

class Micro extends ModoDianas {
  protected cuantas = 1;
  private ultimo = { a: 0, b: 0 };
  protected nueva(t: number) {
    const paso = entre(this.e.azar, 1.5, 5);
    const rumbo = this.e.azar() * 2 * Math.PI;
    const a = limitar(this.ultimo.a + paso * Math.cos(rumbo), -20, 20);
    const b = limitar(this.ultimo.b + paso * Math.sin(rumbo), -10, 12);
    this.ultimo = { a, b };
    return this.diana(puntoEn(a * GRADO, b * GRADO, 10), 0.16, t, { a, b });
  }
}

/** Balls laid out for the order mode: angles in degrees and radius in metres. */
export function rejillaOrden(bolas: number, campo: { hH: number; hV: number }) {
  const n = Math.round(Math.sqrt(bolas));
  const eH = Math.min(30, Math.max(4, campo.hH - 4));
  const eV = Math.min(16, Math.max(3, campo.hV - 4));
  const s = Math.min(7, (2 * eH) / (n - 1), (2 * eV) / (n - 1));
  const radio = Math.min(0.45, 10 * s * GRADO * 0.32);
  const lugares: { a: number; b: number }[] = [];
  for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) lugares.push({ a: (c - (n - 1) / 2) * s, b: ((n - 1) / 2 - r) * s });
  return { n, s, radio, lugares };
}

export const bolasValidas = (v: unknown) => (v === 9 || v === 16 || v === 25 ? v : 16);

class Orden implements Modo {
  private dianas: Diana[] = [];
  private tiro = new Tiro();
  private siguiente = 1;
  private bolas: number;
  ultimoAcierto: number | null = null;
  constructor(private e: Entorno) {
    this.bolas = bolasValidas(e.bolas);
  }
  empezar(t: number) {
    this.tiro.referencia = t;
    const { radio, lugares } = rejillaOrden(this.bolas, this.e.campo);
    const numeros = lugares.map((_, i) => i + 1);
    for (let i = numeros.length - 1; i > 0; i--) {
      const j = Math.floor(this.e.azar() * (i + 1)) % (i + 1);
      [numeros[i], numeros[j]] = [numeros[j], numeros[i]];
    }
    this.dianas = lugares.map((l, i) => ({
      pos: puntoEn(l.a * GRADO, l.b * GRADO, 10),
      radio,
      color: "#2ee6a0",
      nace: t,
      num: numeros[i],
    }));
  }
  reanudar(t: number) {
    this.tiro.referencia = t;
  }
  objetos() {
    return this.dianas;
  }
  disparo(v: Vec3, t: number): Disparo {
    const d = impacto(this.dianas, v, t);
    const bien = d !== null && d.num === this.siguiente;
    this.tiro.anotar(bien, t, false);
    if (!bien) return "fallo";
    this.dianas = this.dianas.filter((x) => x !== d);
    this.siguiente++;
    this.ultimoAcierto = t;
    return "acierto";
  }
  acabado() {
    return this.siguiente > this.bolas;
  }
  marcador() {
    return { siguiente: Math.min(this.siguiente, this.bolas), bolas: this.bolas, fallos: this.tiro.disparos - this.tiro.aciertos };
  }
  resultado() {
    const { aciertos, disparos, tiempos } = this.tiro;
    return {
      modo: "orden",
      aciertos,
      disparos,
      precision: precisionDe(aciertos, disparos),
      ms_diana: redondo(media(tiempos)),
      tiempos: [...tiempos],
      bolas: this.bolas,
      fallos: disparos - aciertos,
    };
  }
}

/** Buckets of on-target time per second of play. */
export const CUBOS_SEGUIMIENTO = 200;

class Seguimiento implements Modo {
  private a = 0;
  private b = 0;
  private va = 0;
  private vb = 0;
  private cambio = 0;
  private ultimo: number | null = null;
  private en = 0;
  private total = 0;
  private cubos: { en: number; total: number }[] = [];
  private d: Diana;
  dentro = false;
  constructor(private e: Entorno) {
    this.d = { pos: puntoEn(0, 0, 10), radio: 0.45, color: "#ff9000", nace: 0 };
  }
  private girar(t: number) {
    const signo = this.va === 0 ? (this.e.azar() < 0.5 ? -1 : 1) : -Math.sign(this.va);
    this.va = signo * entre(this.e.azar, 15, 35);
    this.vb = entre(this.e.azar, -6, 6);
    this.cambio = t + entre(this.e.azar, 400, 1200);
  }
  empezar(t: number) {
    this.d.nace = t;
    this.ultimo = t;
    this.girar(t);
  }
  reanudar(t: number) {
    this.ultimo = t;
    this.cambio = Math.max(this.cambio, t);
  }
  paso(t: number, v: Vec3) {
    if (this.ultimo === null) return;
    const dt = Math.min(0.1, Math.max(0, (t - this.ultimo) / 1000));
    this.ultimo = t;
    if (t >= this.cambio) this.girar(t);
    this.a += this.va * dt;
    this.b += this.vb * dt;
    if (Math.abs(this.a) > 30) {
      this.a = Math.sign(this.a) * 30;
      this.va = -this.va;
    }
    if (this.b < -8 || this.b > 12) {
      this.b = limitar(this.b, -8, 12);
      this.vb = -this.vb;
    }
    this.d.pos = puntoEn(this.a * GRADO, this.b * GRADO, 10);
    this.dentro = impacto([this.d], v, t, true) !== null;
    this.d.color = this.dentro ? "#2ee6a0" : "#ff9000";
    const ms = dt * 1000;
    const i = Math.min(CUBOS_SEGUIMIENTO - 1, Math.floor(this.total / 1000));
    while (this.cubos.length <= i) this.cubos.push({ en: 0, total: 0 });
    this.cubos[i].total += ms;
    this.total += ms;
    if (this.dentro) {
      this.cubos[i].en += ms;
      this.en += ms;
    }
  }
  objetos() {
    return [this.d];
  }
  disparo(): Disparo {
    return null;
  }
  marcador() {
    return {
      puntos: Math.round((this.en / 1000) * 100),
      en_diana: this.total ? Math.round((this.en * 1000) / this.total) / 10 : 0,
      segundos_en: Math.round(this.en / 100) / 10,
    };
  }
  resultado() {
    return {
      modo: "seguimiento",
      ...this.marcador(),
      por_segundo: this.cubos.map((c) => (c.total ? Math.round((c.en * 100) / c.total) : 0)),
    };
  }
}

export type FaseReaccion = "espera" | "ya" | "pronto";
export const RONDAS_REACCION = 5;

class Reaccion implements Modo {
  fase: FaseReaccion = "espera";
  private hasta = 0;
  private verde: number | null = null;
  private tiempos: number[] = [];
  private pronto = 0;
  private d: Diana;
  constructor(private e: Entorno) {
    this.d = { pos: puntoEn(0, 0, 10), radio: 1.2, color: "#ff3b3b", nace: 0 };
  }
  private esperar(t: number) {
    this.fase = "espera";
    this.verde = null;
    this.hasta = t + entre(this.e.azar, 1500, 4000);
  }
  empezar(t: number) {
    this.d.nace = t;
    this.esperar(t);
  }
  reanudar(t: number) {
    // A wait or a signal interrupted by the pause starts over.
    if (this.fase !== "pronto") this.esperar(t);
    else this.hasta = t + 800;
  }
  paso(t: number) {
    if (this.fase === "espera" && t >= this.hasta) this.fase = "ya";
    else if (this.fase === "pronto" && t >= this.hasta) this.esperar(t);
  }
  objetos(t: number) {
    // The reaction is timed from the first picture that shows the signal.
    if (this.fase === "ya" && this.verde === null) this.verde = t;
    this.d.color = this.fase === "ya" ? "#2ee6a0" : this.fase === "pronto" ? "#ffd23f" : "#ff3b3b";
    return [this.d];
  }
  disparo(_: Vec3, t: number): Disparo {
    if (this.tiempos.length >= RONDAS_REACCION) return null;
    if (this.fase === "ya" && this.verde !== null && t >= this.verde) {
      this.tiempos.push(Math.round(t - this.verde));
      this.esperar(t);
      return "acierto";
    }
    if (this.fase === "pronto") return null;
    this.pronto++;
    this.fase = "pronto";
    this.verde = null;
    this.hasta = t + 800;
    return "fallo";
  }
  acabado() {
    return this.tiempos.length >= RONDAS_REACCION;
  }
  marcador() {
    return {
      ronda: Math.min(RONDAS_REACCION, this.tiempos.length + 1),
      rondas: RONDAS_REACCION,
      ultimo: this.tiempos.length ? this.tiempos[this.tiempos.length - 1] : null,
      fase: this.fase,
    };
  }
  resultado() {
    return {
      modo: "reaccion",
      rondas: this.tiempos.length,
      pronto: this.pronto,
      media_ms: redondo(media(this.tiempos)),
      mejor_ms: this.tiempos.length ? Math.min(...this.tiempos) : null,
      tiempos: [...this.tiempos],
    };
  }
}

export function crearModo(id: Exclude<IdModo, "calentamiento">, e: Entorno): Modo {
  switch (id) {
    case "rejilla":
      return new Rejilla(id, e);
    case "flick":
      return new Flick(id, e);
    case "micro":
      return new Micro(id, e);
    case "orden":
      return new Orden(e);
    case "seguimiento":
      return new Seguimiento(e);
    case "reaccion":
      return new Reaccion(e);
  }
}

export type Parte = { modo: Exclude<IdModo, "calentamiento">; segundos: number | null };

export const CALENTAMIENTO: readonly Parte[] = [
  { modo: "rejilla", segundos: 45 },
  { modo: "flick", segundos: 45 },
  { modo: "seguimiento", segundos: 45 },
  { modo: "micro", segundos: 45 },
  { modo: "reaccion", segundos: null },
];

export function planDe(modo: IdModo, duracion: number): Parte[] {
  if (modo === "calentamiento") return CALENTAMIENTO.map((p) => ({ ...p }));
  return [{ modo, segundos: modo === "reaccion" || modo === "orden" ? null : duracion }];
}
