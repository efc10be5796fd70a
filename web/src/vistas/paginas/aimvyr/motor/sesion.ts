// One run in the room as a state machine: countdowns, play, pauses, the parts of the plan and the
// record handed over at the end. No DOM: the engine feeds it the clock, the mouse and the clicks.
import { crearModo, direccion, GRADO, planDe, type Azar, type Disparo, type IdModo, type Modo, type Parte, type Vec3 } from "./modos";

export type Estado = "quieto" | "cuenta" | "jugando" | "pausa";

export interface AjustesMotor {
  cm: number;
  dpi: number;
  fov: number;
  fovV?: number;
  vertical?: number;
  pantalla?: string;
  duracion: number;
  bolas?: number;
  fps?: number;
  volumen?: number;
}

export const AJUSTES_MOTOR: AjustesMotor = { cm: 30, dpi: 800, fov: 103, duracion: 60 };

export const CUENTA_MS = 3000;
export const CUENTA_SEGUIR_MS = 1500;
const TECHO_CABECEO = 1.55;

export interface Aviso {
  estado: Estado;
  restante: number | null;
  cuenta: number;
  modo: string | null;
  parte: number;
  partes: number;
  datos: Record<string, unknown> | null;
  crudo: boolean;
  jugado: number;
}

export interface Partida {
  modo: IdModo;
  completa: boolean;
  fecha: number;
  partes: Record<string, unknown>[];
  duracion: number | null;
  crudo: boolean;
  hz: number | null;
  fps: number | null;
}

export type Sonido = "acierto" | "fallo";

export interface Conexiones {
  azar: Azar;
  /** Half fields of view (degrees) of the picture now. */
  campo: () => { hH: number; hV: number };
  /** Wall-clock milliseconds since 1970, for the run's date. */
  fecha: () => number;
  medidas?: () => { hz: number | null; fps: number | null };
  alCambio?: (a: Aviso) => void;
  alTerminar?: (p: Partida) => void;
  alPausa?: () => void;
  alSonido?: (s: Sonido) => void;
}

/** Radians of view turned by one mouse count. */
export const radianesPorCuenta = (cm: number, dpi: number) => (2 * Math.PI) / ((cm / 2.54) * dpi);

export class Sesion {
  estado: Estado = "quieto";
  yaw = 0;
  pitch = 0;
  crudo = true;
  ajustes: AjustesMotor = { ...AJUSTES_MOTOR };
  modo: Modo | null = null;
  private elegido: IdModo = "rejilla";
  private plan: Parte[] = [];
  private indice = 0;
  private transcurrido = 0;
  private inicio = 0;
  private finCuenta = 0;
  private empezado = false;
  private trasPausa = false;
  private hechas: Record<string, unknown>[] = [];

  constructor(private c: Conexiones) {}

  get parte(): Parte | null {
    return this.plan[this.indice] ?? null;
  }

  vista(): Vec3 {
    return direccion(this.yaw, this.pitch);
  }

  empezar(ajustes: Partial<AjustesMotor>, modo: IdModo, t: number, crudo: boolean) {
    this.ajustes = { ...AJUSTES_MOTOR, ...quitarIndefinidos(ajustes) };
    this.elegido = modo;
    this.crudo = crudo;
    this.plan = planDe(modo, this.ajustes.duracion);
    this.indice = 0;
    this.hechas = [];
    this.abrirParte(t, CUENTA_MS);
  }

  private abrirParte(t: number, cuenta: number) {
    const p = this.plan[this.indice];
    this.modo = crearModo(p.modo, { azar: this.c.azar, campo: this.c.campo(), bolas: this.ajustes.bolas });
    this.yaw = 0;
    this.pitch = 0;
    this.transcurrido = 0;
    this.empezado = false;
    this.trasPausa = false;
    this.estado = "cuenta";
    this.finCuenta = t + cuenta;
    this.avisar(t);
  }

  seguir(t: number) {
    if (this.estado !== "pausa") return;
    this.estado = "cuenta";
    this.trasPausa = true;
    this.finCuenta = t + CUENTA_SEGUIR_MS;
    this.avisar(t);
  }

  pausar(t: number) {
    if (this.estado !== "jugando" && this.estado !== "cuenta") return;
    if (this.estado === "jugando") this.transcurrido += t - this.inicio;
    this.estado = "pausa";
    this.avisar(t);
    this.c.alPausa?.();
  }

  mover(dx: number, dy: number) {
    if (this.estado !== "jugando" && this.estado !== "cuenta") return;
    if (this.estado === "cuenta" && this.trasPausa) return;
    const k = radianesPorCuenta(this.ajustes.cm, this.ajustes.dpi);
    this.yaw += dx * k;
    this.pitch = Math.max(-TECHO_CABECEO, Math.min(TECHO_CABECEO, this.pitch - dy * k * (this.ajustes.vertical ?? 1)));
  }

  disparar(t: number): Disparo {
    if (this.estado !== "jugando" || !this.modo) return null;
    const r = this.modo.disparo(this.vista(), t);
    if (r) this.c.alSonido?.(r);
    this.avisar(t);
    this.paso(t);
    return r;
  }

  jugado(t: number) {
    return this.transcurrido + (this.estado === "jugando" ? t - this.inicio : 0);
  }

  /** Moves the run on to time `t`: ends countdowns, steps the mode, closes finished parts. */
  paso(t: number) {
    if (this.estado === "cuenta" && t >= this.finCuenta) {
      this.estado = "jugando";
      this.inicio = t;
      if (this.empezado) this.modo?.reanudar(t);
      else this.modo?.empezar(t);
      this.empezado = true;
      this.trasPausa = false;
      this.avisar(t);
    }
    if (this.estado !== "jugando" || !this.modo) return;
    this.modo.paso?.(t, this.vista());
    const p = this.parte!;
    const fin = p.segundos !== null ? this.jugado(t) >= p.segundos * 1000 : this.modo.acabado?.() === true;
    if (!fin) return;
    if (this.indice + 1 < this.plan.length) {
      this.cerrarParte(t, true);
      this.indice++;
      this.abrirParte(t, CUENTA_MS);
    } else this.terminar(true, t);
  }

  private cerrarParte(t: number, completa: boolean) {
    if (!this.modo || !this.empezado) return;
    let fin = t;
    const ultimo = this.modo.ultimoAcierto;
    if (this.parte?.modo === "orden" && this.modo.acabado?.() && ultimo != null && ultimo < t) fin = ultimo;
    if (this.estado === "jugando") this.transcurrido += Math.max(0, fin - this.inicio);
    const tope = this.parte?.segundos;
    const ms = tope != null ? Math.min(this.transcurrido, tope * 1000) : this.transcurrido;
    const segundos = Math.round(ms) / 1000;
    const parte: Record<string, unknown> = { ...this.modo.resultado(), completa, segundos };
    if (this.parte?.modo === "orden") parte.tiempo = Math.round((segundos + Number(parte.fallos)) * 100) / 100;
    this.hechas.push(parte);
    this.estado = "quieto";
  }

  terminar(completa: boolean, t: number) {
    if (this.estado === "quieto" && !this.modo) return;
    this.cerrarParte(t, completa);
    this.estado = "quieto";
    this.modo = null;
    const m = this.c.medidas?.() ?? { hz: null, fps: null };
    const una = this.plan.length === 1 ? this.plan[0] : null;
    const partida: Partida = {
      modo: this.elegido,
      completa,
      fecha: this.c.fecha(),
      partes: this.hechas,
      duracion: !una ? null : una.modo === "orden" ? (this.ajustes.bolas === 9 || this.ajustes.bolas === 25 ? this.ajustes.bolas : 16) : una.segundos,
      crudo: this.crudo,
      hz: m.hz,
      fps: m.fps,
    };
    this.hechas = [];
    this.avisar(t);
    this.c.alTerminar?.(partida);
  }

  descartar(t: number) {
    this.estado = "quieto";
    this.modo = null;
    this.hechas = [];
    this.avisar(t);
  }

  aviso(t: number): Aviso {
    const p = this.parte;
    const activo = this.estado !== "quieto";
    return {
      estado: this.estado,
      restante: activo && p?.segundos != null ? Math.max(0, p.segundos * 1000 - this.jugado(t)) : null,
      cuenta: this.estado === "cuenta" ? Math.max(0, this.finCuenta - t) : 0,
      modo: activo ? (p?.modo ?? null) : null,
      parte: this.indice,
      partes: this.plan.length,
      datos: this.modo?.marcador() ?? null,
      crudo: this.crudo,
      jugado: this.jugado(t),
    };
  }

  avisar(t: number) {
    this.c.alCambio?.(this.aviso(t));
  }
}

function quitarIndefinidos<T extends object>(o: T): Partial<T> {
  return Object.fromEntries(Object.entries(o).filter(([, v]) => v !== undefined && v !== null)) as Partial<T>;
}

/** The picture's aspect, vertical field of view and the half fields the modes use (degrees). */
export function proyeccion(a: Pick<AjustesMotor, "fov" | "fovV" | "pantalla">, ancho: number, alto: number) {
  const aspecto = a.pantalla === "43e" || a.pantalla === "43b" ? 4 / 3 : alto > 0 ? ancho / alto : 16 / 9;
  const fovV = a.fovV ?? (2 * Math.atan(Math.tan((a.fov * GRADO) / 2) / aspecto)) / GRADO;
  const hV = fovV / 2;
  const hH = Math.atan(Math.tan(hV * GRADO) * aspecto) / GRADO;
  return { aspecto, fovV, hH, hV };
}
