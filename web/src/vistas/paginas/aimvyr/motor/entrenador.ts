// The aim trainer on its canvas: the locked mouse turns the view, clicks shoot, the run is paced,
// drawn and heard. The rules live in the session and the modes; this joins them to the page.
import { azarConSemilla, impacto, radioEfectivo, type Azar, type IdModo } from "./modos";
import { Ritmo } from "./ritmo";
import { DESTELLO_MS, Sala, type Destello } from "./sala";
import { proyeccion, Sesion, type AjustesMotor, type Aviso, type Partida } from "./sesion";
import { Sonido } from "./sonido";

export type { Aviso, Partida, AjustesMotor };

export interface AlEntrenador {
  alCambio?: (a: Aviso) => void;
  alTerminar?: (p: Partida) => void;
  alPausa?: () => void;
}

/** Locks the pointer, raw movement first: true raw, false plain, null refused. */
export async function bloquearRaton(el: HTMLElement): Promise<boolean | null> {
  const pedir = (op?: { unadjustedMovement: boolean }) =>
    (el.requestPointerLock as (o?: { unadjustedMovement: boolean }) => Promise<void> | undefined).call(el, op);
  try {
    const p = pedir({ unadjustedMovement: true });
    if (p && typeof p.then === "function") {
      await p;
      return true;
    }
    // An engine without the promise form has no raw movement either: the lock it takes is plain.
    return (await cambioDeBloqueo(el)) ? false : null;
  } catch (e) {
    if ((e as { name?: string })?.name !== "NotSupportedError") return null;
  }
  try {
    const p = pedir();
    if (p && typeof p.then === "function") await p;
    else if (!(await cambioDeBloqueo(el))) return null;
    return false;
  } catch {
    return null;
  }
}

function cambioDeBloqueo(el: HTMLElement): Promise<boolean> {
  if (document.pointerLockElement === el) return Promise.resolve(true);
  return new Promise((resolver) => {
    const fin = (si: boolean) => {
      document.removeEventListener("pointerlockchange", bien);
      document.removeEventListener("pointerlockerror", mal);
      resolver(si);
    };
    const bien = () => fin(document.pointerLockElement === el);
    const mal = () => fin(false);
    document.addEventListener("pointerlockchange", bien);
    document.addEventListener("pointerlockerror", mal);
  });
}

export class Entrenador {
  private sala: Sala;
  private sonido = new Sonido();
  private ritmo = new Ritmo();
  private sesion: Sesion;
  private cuadro = 0;
  private temporizador: ReturnType<typeof setInterval> | null = null;
  private bomba: MessageChannel | null = null;
  private vigia: ReturnType<typeof setTimeout> | null = null;
  private destellos: Destello[] = [];
  private vivo = true;
  private dentroAntes = false;
  private quitar: (() => void)[] = [];

  /** Throws when the canvas gives no WebGL2. */
  constructor(
    private lienzo: HTMLCanvasElement,
    private cb: AlEntrenador,
    private reloj: () => number = () => performance.now(),
    azar: Azar = azarConSemilla((Math.random() * 2 ** 32) >>> 0),
  ) {
    this.sala = new Sala(lienzo);
    this.sesion = new Sesion({
      azar,
      campo: () => this.proyeccion(),
      fecha: () => Date.now(),
      medidas: () => ({ hz: this.ritmo.hz(), fps: this.ritmo.fps() }),
      alCambio: (a) => this.alCambio(a),
      alTerminar: (p) => this.cb.alTerminar?.(p),
      alPausa: () => this.cb.alPausa?.(),
      alSonido: (s) => (s === "acierto" ? this.sonido.acierto() : this.sonido.fallo()),
    });
    const escuchar = <K extends keyof DocumentEventMap>(o: Document | HTMLElement, tipo: K, fn: (e: DocumentEventMap[K]) => void) => {
      o.addEventListener(tipo, fn as EventListener);
      this.quitar.push(() => o.removeEventListener(tipo, fn as EventListener));
    };
    escuchar(document, "mousemove", (e) => {
      if (document.pointerLockElement !== this.lienzo) return;
      this.sesion.mover(e.movementX, e.movementY);
    });
    escuchar(this.lienzo, "mousedown", (e) => {
      if (e.button !== 0 || document.pointerLockElement !== this.lienzo) return;
      // The click's own time, unless the engine stamps events on another clock than the run's.
      const ahora = this.reloj();
      this.disparar(Math.abs(e.timeStamp - ahora) < 1000 ? Math.min(e.timeStamp, ahora) : ahora);
    });
    escuchar(document, "pointerlockchange", () => {
      if (document.pointerLockElement !== this.lienzo && (this.sesion.estado === "jugando" || this.sesion.estado === "cuenta"))
        this.pausar();
    });
    this.dibujar(this.reloj());
  }

  get estado() {
    return this.sesion.estado;
  }

  private proyeccion() {
    const { ancho, alto } = this.sala.medir();
    return proyeccion(this.sesion.ajustes, ancho, alto);
  }

  private disparar(t: number) {
    const m = this.sesion.modo;
    if (this.sesion.estado !== "jugando" || !m) return;
    const blanco = impacto(m.objetos(t), this.sesion.vista(), t);
    if (this.sesion.disparar(t) === "acierto" && blanco)
      this.destellos.push({ pos: blanco.pos, radio: radioEfectivo(blanco, t), color: blanco.color, t });
  }

  private alCambio(a: Aviso) {
    const jugando = a.estado === "jugando";
    if (jugando !== this.ritmo.jugando) {
      this.ritmo.ponerJugando(jugando);
      if (jugando) this.sonido.despertar();
      else this.sonido.parar();
    }
    this.cb.alCambio?.(a);
  }

  async empezar(ajustes: Partial<AjustesMotor>, modo: IdModo): Promise<boolean> {
    const crudo = await bloquearRaton(this.lienzo);
    if (crudo === null) return false;
    this.sonido.volumen = Math.min(1, Math.max(0, (ajustes.volumen ?? 100) / 100));
    this.ritmo.reiniciar();
    this.ritmo.tope = ajustes.fps ?? 0;
    document.documentElement.classList.add("entrenando");
    this.sesion.empezar(ajustes, modo, this.reloj(), crudo);
    this.arrancar();
    return true;
  }

  async seguir(): Promise<boolean> {
    if (this.sesion.estado !== "pausa") return false;
    const crudo = await bloquearRaton(this.lienzo);
    if (crudo === null) return false;
    this.sesion.crudo = this.sesion.crudo && crudo;
    this.sesion.seguir(this.reloj());
    this.arrancar();
    return true;
  }

  pausar() {
    this.sesion.pausar(this.reloj());
    this.parar();
  }

  terminar(completa: boolean) {
    this.sesion.terminar(completa, this.reloj());
    this.alQuieto();
  }

  descartar() {
    this.sesion.descartar(this.reloj());
    this.alQuieto();
  }

  fpsAhora() {
    return this.ritmo.fpsAhora();
  }

  private alQuieto() {
    this.parar();
    document.documentElement.classList.remove("entrenando");
    if (document.pointerLockElement === this.lienzo) document.exitPointerLock();
    this.destellos = [];
    this.dibujar(this.reloj());
  }

  private arrancar() {
    this.parar();
    const paso = () => {
      if (!this.vivo) return;
      this.sesion.paso(this.reloj());
      if (this.sesion.estado === "quieto") this.alQuieto();
      else this.sesion.avisar(this.reloj());
    };
    this.temporizador = setInterval(paso, 100);
    const cuadro = (t: number) => {
      if (!this.vivo || this.sesion.estado === "quieto" || this.sesion.estado === "pausa") return;
      this.cuadro = requestAnimationFrame(cuadro);
      if (this.ritmo.refresco(t)) this.dibujarCuadro();
      this.mirarBomba();
    };
    this.cuadro = requestAnimationFrame(cuadro);
  }

  // Frames between refreshes come from a message-loop pump while the cap asks for them; otherwise
  // the pump looks again now and then.
  private mirarBomba() {
    if (!this.ritmo.entreRefrescos()) {
      if (!this.vigia && !this.bomba) this.vigia = setTimeout(() => ((this.vigia = null), this.mirarBomba()), 50);
      return;
    }
    if (this.bomba) return;
    const canal = new MessageChannel();
    this.bomba = canal;
    canal.port1.onmessage = () => {
      if (!this.vivo || this.bomba !== canal || !this.ritmo.entreRefrescos()) {
        canal.port1.close();
        if (this.bomba === canal) this.bomba = null;
        return;
      }
      if (this.ritmo.toca(this.reloj())) this.dibujarCuadro();
      canal.port2.postMessage(0);
    };
    canal.port2.postMessage(0);
  }

  private dibujarCuadro() {
    const t = this.reloj();
    this.sesion.paso(t);
    if (this.sesion.estado === "quieto") return;
    const m = this.sesion.modo;
    const dentro = m?.dentro === true && this.sesion.estado === "jugando";
    if (dentro !== this.dentroAntes) this.sonido.enDiana((this.dentroAntes = dentro));
    this.dibujar(t);
    this.ritmo.dibujado(t);
  }

  private dibujar(t: number) {
    const p = this.proyeccion();
    const m = this.sesion.modo;
    this.destellos = this.destellos.filter((d) => t - d.t < DESTELLO_MS);
    const dianas = this.sesion.estado === "jugando" && m ? m.objetos(t).map((d) => ({ ...d, radioAhora: radioEfectivo(d, t) })) : [];
    try {
      this.sala.dibujar({
        yaw: this.sesion.yaw,
        pitch: this.sesion.pitch,
        fovV: p.fovV,
        aspecto: p.aspecto,
        bandas: this.sesion.ajustes.pantalla === "43b",
        dianas,
        destellos: this.destellos,
        t,
      });
    } catch {
      /* a lost context draws nothing */
    }
  }

  private parar() {
    if (this.temporizador) clearInterval(this.temporizador);
    this.temporizador = null;
    cancelAnimationFrame(this.cuadro);
    if (this.vigia) clearTimeout(this.vigia);
    this.vigia = null;
    this.bomba?.port1.close();
    this.bomba = null;
    this.dentroAntes = false;
    this.sonido.parar();
  }

  /** Redraws the idle room, as after a resize. */
  redibujar() {
    if (this.sesion.estado === "quieto" || this.sesion.estado === "pausa") this.dibujar(this.reloj());
  }

  destruir() {
    this.vivo = false;
    this.parar();
    for (const q of this.quitar) q();
    this.quitar = [];
    document.documentElement.classList.remove("entrenando");
    if (document.pointerLockElement === this.lienzo) document.exitPointerLock();
    this.sonido.cerrar();
    this.sala.liberar();
  }
}
