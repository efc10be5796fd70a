import { describe, expect, it } from "vitest";
import { azarConSemilla, celdaRejilla, crearModo, direccion, GRADO, impacto, OJO, puntoEn, type Diana, type Modo, type Vec3 } from "./modos";
import { Ritmo, tasaDe } from "./ritmo";
import { matrizVista } from "./sala";
import { CUENTA_MS, CUENTA_SEGUIR_MS, proyeccion, Sesion, type Partida } from "./sesion";

const campo = { hH: 58, hV: 36 };
const entorno = (semilla = 7, bolas?: number) => ({ azar: azarConSemilla(semilla), campo, bolas });

// The unit direction from the eye to a point.
function hacia(p: Vec3): Vec3 {
  const o: Vec3 = [p[0] - OJO[0], p[1] - OJO[1], p[2] - OJO[2]];
  const l = Math.hypot(...o);
  return [o[0] / l, o[1] / l, o[2] / l];
}
const lejos: Vec3 = [0, -1, 0];
const celda = (d: Diana) => [...Array(9).keys()].find((n) => celdaRejilla(n).every((v, i) => Math.abs(v - d.pos[i]) < 1e-9))!;

describe("aiming", () => {
  it("9449 counts at 800 DPI and 30 cm turn the view by one full turn", () => {
    const s = new Sesion({ azar: azarConSemilla(1), campo: () => campo, fecha: () => 0 });
    s.empezar({ cm: 30, dpi: 800 }, "rejilla", 0, true);
    s.mover(9449, 0);
    expect(s.yaw).toBeCloseTo(2 * Math.PI, 3);
    s.mover(0, 1e9);
    expect(s.pitch).toBe(-1.55);
  });

  it("a shot hits the nearest target its ray passes within, at the target's grown size", () => {
    const cerca: Diana = { pos: [0, 3, -5], radio: 0.5, color: "", nace: 0 };
    const detras: Diana = { pos: [0, 3, -10], radio: 0.5, color: "", nace: 0 };
    const v = direccion(0.09 / 5, 0);
    expect(impacto([detras, cerca], v, 1000)).toBe(cerca);
    // Just placed, it is 60 % of its size: the same ray passes beside it.
    expect(impacto([{ ...cerca, nace: 1000 }], direccion(0.45 / 5, 0), 1000)).toBeNull();
    expect(impacto([cerca], direccion(Math.PI, 0), 1000)).toBeNull();
  });

  it("the field of view follows the screen format", () => {
    expect(proyeccion({ fov: 90, pantalla: "43e" }, 1920, 1080).fovV).toBeCloseTo(73.74, 2);
    const p = proyeccion({ fov: 103, pantalla: "169" }, 1600, 900);
    expect(p.hH).toBeCloseTo(51.5, 6);
    expect(proyeccion({ fov: 103, fovV: 70, pantalla: "169" }, 1600, 900).hV).toBe(35);
  });
});

describe("the picture", () => {
  // Clip coordinates of a world point through a column-major matrix.
  const proyectar = (m: Float32Array, p: Vec3) => {
    const c = [0, 1, 2, 3].map((f) => m[f] * p[0] + m[4 + f] * p[1] + m[8 + f] * p[2] + m[12 + f]);
    return [c[0] / c[3], c[1] / c[3], c[3]];
  };
  it.each([
    [0, 0],
    [0.7, 0.2],
    [-2.5, -0.9],
  ])("the point the view looks at (yaw %s, pitch %s) is drawn in the middle, in front", (yaw, pitch) => {
    const m = matrizVista(yaw, pitch, 70, 16 / 9);
    const [x, y, w] = proyectar(m, puntoEn(yaw, pitch, 10));
    expect(Math.abs(x)).toBeLessThan(1e-5);
    expect(Math.abs(y)).toBeLessThan(1e-5);
    expect(w).toBeGreaterThan(0);
    // Right and up in the view are right and up on the screen.
    expect(proyectar(m, puntoEn(yaw + 0.1, pitch, 10))[0]).toBeGreaterThan(0);
    expect(proyectar(m, puntoEn(yaw, pitch + 0.1, 10))[1]).toBeGreaterThan(0);
  });
});

describe("modes", () => {
  it("the grid keeps three targets up and never puts the new one in the cell just hit", () => {
    const m = crearModo("rejilla", entorno(11));
    m.empezar(0);
    for (let i = 0; i < 200; i++) {
      const t = 100 + i * 100;
      const ds = m.objetos(t);
      expect(new Set(ds.map(celda)).size).toBe(3);
      const blanco = ds[i % 3];
      const hit = celda(blanco);
      expect(m.disparo(hacia(blanco.pos), t)).toBe("acierto");
      const nuevas = m.objetos(t).map(celda);
      expect(nuevas).toHaveLength(3);
      expect(nuevas.filter((c) => c === hit)).toHaveLength(0);
    }
    expect(m.marcador()).toEqual({ puntos: 20000, precision: 100 });
  });

  it("a miss takes 50 points, never below 0, and every hit is timed from the last", () => {
    const m = crearModo("flick", entorno());
    m.empezar(1000);
    expect(m.disparo(lejos, 1100)).toBe("fallo");
    expect(m.disparo(hacia(m.objetos(1500)[0].pos), 1500)).toBe("acierto");
    m.disparo(lejos, 1600);
    m.reanudar(5000);
    m.disparo(hacia(m.objetos(5250)[0].pos), 5250);
    expect(m.resultado()).toEqual({ modo: "flick", puntos: 150, aciertos: 2, disparos: 4, precision: 50, ms_diana: 375, tiempos: [500, 250] });
  });

  it("flicks land within the room's limits and far enough from the last", () => {
    const m = crearModo("flick", entorno(3));
    m.empezar(0);
    let antes = { a: 0, b: 0 };
    for (let i = 0; i < 100; i++) {
      const [d] = m.objetos(i);
      const v = hacia(d.pos);
      const a = Math.atan2(v[0], -v[2]) / GRADO;
      const b = Math.asin(v[1]) / GRADO;
      expect(a).toBeGreaterThanOrEqual(-35 - 1e-9);
      expect(a).toBeLessThanOrEqual(35 + 1e-9);
      expect(b).toBeGreaterThanOrEqual(-12 - 1e-9);
      expect(b).toBeLessThanOrEqual(15 + 1e-9);
      if (i > 0) expect(Math.hypot(a - antes.a, b - antes.b)).toBeGreaterThanOrEqual(12 - 1e-6);
      antes = { a, b };
      m.disparo(v, i + 1);
    }
  });

  it("in order, a ball out of turn is a miss and stays up; the part ends with the last ball", () => {
    const m = crearModo("orden", entorno(5, 16));
    m.empezar(0);
    const bola = (n: number) => m.objetos(1000).find((d) => d.num === n)!;
    expect(m.objetos(0)).toHaveLength(16);
    expect(m.disparo(hacia(bola(2).pos), 1000)).toBe("fallo");
    expect(m.objetos(1000)).toHaveLength(16);
    expect(m.disparo(lejos, 1100)).toBe("fallo");
    for (let n = 1; n <= 16; n++) {
      expect(m.acabado!()).toBe(false);
      expect(m.disparo(hacia(bola(n).pos), 1000 + n * 100)).toBe("acierto");
    }
    expect(m.acabado!()).toBe(true);
    const r = m.resultado();
    expect(r).toMatchObject({ modo: "orden", aciertos: 16, disparos: 18, bolas: 16, fallos: 2 });
    expect(r).not.toHaveProperty("puntos");
  });

  it("reaction: a click before the green frame is drawn is early and restarts the wait; five reactions end it", () => {
    const m = crearModo("reaccion", entorno(9)) as Modo & { fase: string };
    m.empezar(0);
    expect(m.disparo(lejos, 100)).toBe("fallo");
    expect(m.marcador().fase).toBe("pronto");
    m.paso!(900, lejos);
    expect(m.marcador().fase).toBe("espera");
    let t = 900;
    // Green is reached, but no frame has shown it yet.
    while (m.marcador().fase !== "ya") m.paso!((t += 10), lejos);
    expect(m.disparo(lejos, t)).toBe("fallo");
    for (let r = 0; r < 5; r++) {
      m.paso!((t += 800), lejos);
      while (m.marcador().fase !== "ya") m.paso!((t += 10), lejos);
      m.objetos((t += 16));
      expect(m.disparo(lejos, t + 200 + r)).toBe("acierto");
      t += 200 + r;
    }
    expect(m.acabado!()).toBe(true);
    expect(m.resultado()).toEqual({ modo: "reaccion", rondas: 5, pronto: 2, media_ms: 202, mejor_ms: 200, tiempos: [200, 201, 202, 203, 204] });
  });

  it("tracking held on target half of a 60 s part gives about 3000 points and 50 %", () => {
    const m = crearModo("seguimiento", entorno(4));
    m.empezar(0);
    for (let t = 16; t <= 60000; t += 16) {
      const d = m.objetos(t)[0];
      m.paso!(t, Math.floor(t / 500) % 2 ? lejos : hacia(d.pos));
    }
    const r = m.resultado() as { puntos: number; en_diana: number; por_segundo: number[] };
    expect(r.puntos).toBeGreaterThan(2900);
    expect(r.puntos).toBeLessThan(3100);
    expect(r.en_diana).toBeCloseTo(50, 0);
    expect(r.por_segundo).toHaveLength(60);
    expect(r.por_segundo.every((p) => p >= 45 && p <= 55)).toBe(true);
  });

  it("tracking time after the 199th second goes to the last bucket", () => {
    const m = crearModo("seguimiento", entorno(4));
    m.empezar(0);
    for (let t = 100; t <= 250000; t += 100) m.paso!(t, hacia(m.objetos(t)[0].pos));
    const r = m.resultado() as { por_segundo: number[] };
    expect(r.por_segundo).toHaveLength(200);
  });
});

describe("a run", () => {
  function sesion() {
    const entregadas: Partida[] = [];
    let pausas = 0;
    const s = new Sesion({
      azar: azarConSemilla(2),
      campo: () => campo,
      fecha: () => 1_700_000_000_000,
      medidas: () => ({ hz: 60, fps: 144 }),
      alTerminar: (p) => entregadas.push(p),
      alPausa: () => pausas++,
    });
    return { s, entregadas, pausas: () => pausas };
  }

  it("counts down, plays the timed part to its end and hands the record over", () => {
    const { s, entregadas } = sesion();
    s.empezar({ duracion: 30 }, "micro", 0, false);
    expect(s.estado).toBe("cuenta");
    // The first countdown lets the user aim.
    s.mover(100, 0);
    expect(s.yaw).not.toBe(0);
    s.paso(CUENTA_MS);
    expect(s.estado).toBe("jugando");
    for (let t = CUENTA_MS; t < CUENTA_MS + 30000; t += 100) s.paso(t);
    expect(entregadas).toHaveLength(0);
    s.paso(CUENTA_MS + 30000);
    expect(s.estado).toBe("quieto");
    expect(entregadas).toHaveLength(1);
    expect(entregadas[0]).toMatchObject({ modo: "micro", completa: true, fecha: 1_700_000_000_000, duracion: 30, crudo: false, hz: 60, fps: 144 });
    expect(entregadas[0].partes[0]).toMatchObject({ modo: "micro", completa: true, segundos: 30 });
  });

  it("losing the lock pauses; going on counts 1.5 s during which the view stays put", () => {
    const { s, pausas } = sesion();
    s.empezar({ duracion: 60 }, "rejilla", 0, true);
    s.paso(3000);
    s.pausar(13000);
    expect(s.estado).toBe("pausa");
    expect(pausas()).toBe(1);
    s.paso(50000);
    expect(s.aviso(50000).jugado).toBe(10000);
    s.seguir(50000);
    s.mover(500, 500);
    expect([s.yaw, s.pitch]).toEqual([0, 0]);
    s.paso(50000 + CUENTA_SEGUIR_MS - 1);
    expect(s.estado).toBe("cuenta");
    s.paso(50000 + CUENTA_SEGUIR_MS);
    expect(s.estado).toBe("jugando");
    expect(s.aviso(50000 + CUENTA_SEGUIR_MS + 5000)).toMatchObject({ jugado: 15000, restante: 45000 });
  });

  it("an order part ends at its last hit and its time adds a second per miss", () => {
    const { s, entregadas } = sesion();
    s.empezar({ bolas: 9 }, "orden", 0, true);
    s.paso(3000);
    s.yaw = Math.PI;
    s.disparar(3500);
    for (let n = 1; n <= 9; n++) {
      const d = s.modo!.objetos(4000).find((x) => x.num === n)!;
      const v = hacia(d.pos);
      s.yaw = Math.atan2(v[0], -v[2]);
      s.pitch = Math.asin(v[1]);
      s.disparar(4000 + n * 250);
    }
    const [p] = entregadas;
    expect(p.duracion).toBe(9);
    expect(p.partes[0]).toMatchObject({ fallos: 1, segundos: 3.25, tiempo: 4.25, completa: true });
  });

  it("the warm-up plays five parts, records none as its length and leaves out a part never played", () => {
    const { s, entregadas } = sesion();
    s.empezar({}, "calentamiento", 0, true);
    let t = 0;
    for (let parte = 0; parte < 4; parte++) {
      t += CUENTA_MS;
      s.paso(t);
      t += 45000;
      s.paso(t);
      expect(s.aviso(t)).toMatchObject({ estado: "cuenta", parte: parte + 1, partes: 5 });
    }
    s.pausar(t + 10);
    s.terminar(false, t + 20);
    const [p] = entregadas;
    expect(p).toMatchObject({ modo: "calentamiento", completa: false, duracion: null });
    expect(p.partes.map((x) => x.modo)).toEqual(["rejilla", "flick", "seguimiento", "micro"]);
    expect(p.partes.every((x) => x.segundos === 45)).toBe(true);
  });

  it("discarding leaves no record", () => {
    const { s, entregadas } = sesion();
    s.empezar({}, "flick", 0, true);
    s.paso(3000);
    s.descartar(4000);
    expect(s.estado).toBe("quieto");
    expect(entregadas).toHaveLength(0);
  });
});

describe("frame pacing", () => {
  it("a cap above the refresh draws extra frames between refreshes at the cap's rate", () => {
    const r = new Ritmo();
    r.tope = 240;
    r.ponerJugando(true);
    let dibujados = 0;
    const periodo = 1000 / 60;
    // A pump looking every 0.5 ms between refreshes stands in for the message loop.
    for (let i = 0; i < 60; i++) {
      const t0 = i * periodo;
      if (r.refresco(t0)) {
        r.dibujado(t0);
        dibujados++;
      }
      for (let t = t0 + 0.5; t < t0 + periodo; t += 0.5)
        if (r.entreRefrescos() && r.toca(t)) {
          r.dibujado(t);
          dibujados++;
        }
    }
    expect(r.entreRefrescos()).toBe(true);
    expect(dibujados).toBeGreaterThan(225);
    expect(dibujados).toBeLessThan(255);
    expect(r.hz()).toBe(60);
    expect(r.fps()).toBeGreaterThan(230);
    expect(r.fpsAhora()!.fps).toBeGreaterThan(230);
  });

  it("a cap below the refresh skips refreshes; no cap draws on every one", () => {
    const r = new Ritmo();
    r.tope = 30;
    r.ponerJugando(true);
    let n = 0;
    for (let i = 0; i < 120; i++) if (r.refresco(i * (1000 / 60))) (r.dibujado(i * (1000 / 60)), n++);
    expect(n).toBe(60);
    expect(r.entreRefrescos()).toBe(false);
    r.tope = 0;
    expect(r.toca(0)).toBe(true);
  });

  it("the rate is the median of at least 30 intervals", () => {
    expect(tasaDe(Array(29).fill(16.6))).toBeNull();
    expect(tasaDe([...Array(30).fill(6.94), 500, 1])).toBe(144);
  });
});
