// What the Aimvyr page computes around the room: its settings and their bounds, the known games'
// sensitivities turned into centimetres per turn, fields of view between conventions, the
// evolution of the user's runs, comparisons with their means and their place in the hall of fame.
import type { Mirilla } from "../../../formas.gen";
import type { IdModo } from "./motor/modos";

export type TipoFov = "h43" | "h169" | "v";

export interface JuegoAim {
  id: string;
  nombre: string;
  yaw: number;
  steam: string[];
  prefijos: string[];
  fov: number;
  tipo: TipoFov;
  fijo?: boolean;
  sufijo?: string;
}

const j = (id: string, nombre: string, yaw: number, steam: string[], prefijos: string[], fov: number, tipo: TipoFov, fijo = false, sufijo = ""): JuegoAim => ({
  id,
  nombre,
  yaw,
  steam,
  prefijos,
  fov,
  tipo,
  fijo,
  sufijo,
});

export const JUEGOS: readonly JuegoAim[] = [
  j("cs2", "Counter-Strike 2", 0.022, ["730"], ["counterstrike2"], 90, "h43", true),
  j("valorant", "VALORANT", 0.07, [], ["valorant"], 103, "h169", true),
  j("apex", "Apex Legends", 0.022, ["1172470"], ["apexlegends"], 90, "h43"),
  j("overwatch2", "Overwatch 2", 0.0066, ["2357570"], ["overwatch"], 103, "h169"),
  j("fortnite", "Fortnite", 0.005555, [], ["fortnite"], 80, "h169", false, "%"),
  j("cod", "Call of Duty (MWIII, Black Ops 6, Warzone)", 0.0066, ["1938090", "2933620"], ["callofduty"], 80, "h169"),
  j("r6", "Rainbow Six Siege", 0.00572957795, ["359550"], ["tomclancysrainbowsix", "rainbowsix"], 60, "v"),
  j("thefinals", "THE FINALS", 0.001, ["2073850"], ["thefinals"], 71, "v"),
  j("marvelrivals", "Marvel Rivals", 0.0175, ["2767030"], ["marvelrivals"], 103, "h169"),
  j("deadlock", "Deadlock", 0.022, ["1422450"], [], 90, "h169"),
  j("tf2", "Team Fortress 2", 0.022, ["440"], [], 75, "h43"),
  j("titanfall2", "Titanfall 2", 0.022, ["1237970"], ["titanfall2"], 70, "h43"),
  j("destiny2", "Destiny 2", 0.0066, ["1085660"], [], 105, "h169"),
  j("rust", "Rust", 0.1125, ["252490"], [], 75, "v"),
  j("tarkov", "Escape from Tarkov", 0.125, [], ["escapefromtarkov"], 50, "v"),
  j("csgo", "Counter-Strike: Global Offensive", 0.022, [], ["counterstrikeglobaloffensive"], 90, "h43", true),
  j("cs16", "Counter-Strike 1.6", 0.022, ["10"], [], 90, "h43"),
  j("halflife", "Half-Life / Half-Life 2", 0.022, ["70", "220"], [], 90, "h43"),
  j("l4d2", "Left 4 Dead 2", 0.022, ["550"], [], 90, "h43", true),
  j("portal2", "Portal 2", 0.022, ["620"], [], 90, "h43"),
  j("gmod", "Garry's Mod", 0.022, ["4000"], [], 75, "h43"),
  j("doometernal", "DOOM Eternal", 0.022, ["782330"], [], 90, "h169"),
  j("quake", "Quake Champions", 0.022, ["611500"], [], 103, "h169"),
  j("quakelive", "Quake Live", 0.022, ["282440"], [], 100, "h43"),
  j("kovaaks", "KovaaK's", 0.022, ["824270"], [], 103, "h169"),
];

export const juegoAim = (id: string | undefined | null) => JUEGOS.find((g) => g.id === id) ?? null;

/** Whether a library game is one of the table's: by its Steam id, or by its name's prefix. */
export function juegoDeBiblioteca(g: { tienda?: string; id_tienda?: string; nombre?: string }): JuegoAim | null {
  const limpio = (g.nombre ?? "")
    .toLowerCase()
    .normalize("NFD")
    .replace(/[^a-z0-9]/g, "");
  return (
    JUEGOS.find(
      (x) => (g.tienda === "steam" && g.id_tienda !== undefined && x.steam.includes(String(g.id_tienda))) || (limpio !== "" && x.prefijos.some((p) => limpio.startsWith(p))),
    ) ?? null
  );
}

export type Pantalla = "169" | "43e" | "43b";

export interface SensGuardada {
  nombre: string;
  juego: string;
  sens?: number;
  cm?: number;
  fovTipoLibre?: TipoFov;
  dpi: number;
  vertical: number;
  fov: number | null;
  pantalla: Pantalla;
}

export interface AjustesAim {
  cm: number;
  dpi: number;
  duracion: number;
  modo: IdModo;
  juego: string;
  sens: number;
  ocultas: string[];
  vertical: number;
  fovs: Record<string, number>;
  varios: boolean;
  cola: IdModo[];
  hud: boolean;
  pantalla: Pantalla;
  fovTipoLibre: TipoFov;
  volumen: number;
  bolas: number;
  guardadas: SensGuardada[];
  fps: number;
  mirillaImportada?: { mirilla: Mirilla; juego: string };
}

export const AJUSTES_AIM: AjustesAim = {
  cm: 30,
  dpi: 800,
  duracion: 60,
  modo: "rejilla",
  juego: "",
  sens: 1,
  ocultas: [],
  vertical: 1,
  fovs: {},
  varios: false,
  cola: [],
  hud: false,
  pantalla: "169",
  fovTipoLibre: "h43",
  volumen: 100,
  bolas: 16,
  guardadas: [],
  fps: 0,
};

export const CLAVE_ALMACEN = "vornelle-aimvyr";
const MODOS_ID: readonly IdModo[] = ["rejilla", "flick", "seguimiento", "micro", "reaccion", "orden", "calentamiento"];
const esObjeto = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Stored settings over the defaults, each key kept only when it is of its kind. */
export function unirAjustes(guardado: unknown): AjustesAim {
  const a: AjustesAim = { ...AJUSTES_AIM, ocultas: [], fovs: {}, cola: [], guardadas: [] };
  if (!esObjeto(guardado)) return a;
  const g = guardado;
  const num = (k: keyof AjustesAim, min: number, max: number, entero = false) => {
    const v = g[k];
    if (typeof v === "number" && Number.isFinite(v)) (a as unknown as Record<string, number>)[k] = limitar(entero ? Math.round(v) : v, min, max);
  };
  num("cm", 2, 200);
  num("dpi", 100, 32000, true);
  num("sens", 0.001, 1000);
  num("vertical", 0.1, 4);
  num("volumen", 0, 100);
  if (g.duracion === 30 || g.duracion === 60 || g.duracion === 90) a.duracion = g.duracion;
  if (MODOS_ID.includes(g.modo as IdModo)) a.modo = g.modo as IdModo;
  if (typeof g.juego === "string" && (g.juego === "" || juegoAim(g.juego))) a.juego = g.juego;
  if (Array.isArray(g.ocultas)) a.ocultas = g.ocultas.filter((x): x is string => typeof x === "string");
  if (esObjeto(g.fovs)) for (const [k, v] of Object.entries(g.fovs)) if (typeof v === "number" && Number.isFinite(v)) a.fovs[k] = v;
  if (typeof g.varios === "boolean") a.varios = g.varios;
  if (Array.isArray(g.cola)) a.cola = g.cola.filter((x): x is IdModo => MODOS_ID.includes(x as IdModo));
  if (typeof g.hud === "boolean") a.hud = g.hud;
  if (g.pantalla === "169" || g.pantalla === "43e" || g.pantalla === "43b") a.pantalla = g.pantalla;
  if (g.fovTipoLibre === "h43" || g.fovTipoLibre === "h169" || g.fovTipoLibre === "v") a.fovTipoLibre = g.fovTipoLibre;
  else if (typeof a.fovs[""] === "number") a.fovTipoLibre = "h169";
  a.bolas = g.bolas === 9 || g.bolas === 25 ? g.bolas : 16;
  if (Array.isArray(g.guardadas)) a.guardadas = g.guardadas.filter(esObjeto).slice(0, 20) as unknown as SensGuardada[];
  if (typeof g.fps === "number" && Number.isFinite(g.fps)) a.fps = g.fps <= 0 ? 0 : limitar(Math.round(g.fps), 10, 1000);
  if (esObjeto(g.mirillaImportada) && esObjeto(g.mirillaImportada.mirilla))
    a.mirillaImportada = { mirilla: g.mirillaImportada.mirilla as unknown as Mirilla, juego: String(g.mirillaImportada.juego ?? "") };
  return a;
}

export const limitar = (v: number, a: number, b: number) => Math.min(b, Math.max(a, v));

/** A typed number, with a comma or a point as decimal mark, clamped; a non-number keeps `antes`. */
export function leerNumero(texto: string, antes: number, min: number, max: number, entero = false): number {
  const t = texto.trim().replace(",", ".");
  if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(t)) return antes;
  const v = Number(t);
  if (!Number.isFinite(v)) return antes;
  return limitar(entero ? Math.round(v) : v, min, max);
}

/** Centimetres of mouse travel for a full turn. */
export function cmPorVuelta(a: Pick<AjustesAim, "juego" | "sens" | "dpi" | "cm">): number {
  const g = juegoAim(a.juego);
  return g ? (360 / (g.yaw * a.sens * a.dpi)) * 2.54 : a.cm;
}

/** Choosing another game keeps the distance per turn the user has now. */
export function cambiarJuego(a: AjustesAim, juego: string): AjustesAim {
  const cm = cmPorVuelta(a);
  const g = juegoAim(juego);
  if (!g) return { ...a, juego: "", cm: limitar(Math.round(cm * 10) / 10, 2, 200) };
  return { ...a, juego: g.id, sens: limitar(Math.round((360 / ((cm / 2.54) * a.dpi) / g.yaw) * 1000) / 1000, 0.001, 1000) };
}

const GRADO = Math.PI / 180;
const razon = (t: TipoFov) => (t === "h43" ? 3 / 4 : 9 / 16);

export function fovVertical(valor: number, tipo: TipoFov): number {
  return tipo === "v" ? valor : (2 * Math.atan(Math.tan((valor / 2) * GRADO) * razon(tipo))) / GRADO;
}
export function fovDesdeVertical(v: number, tipo: TipoFov): number {
  return tipo === "v" ? v : (2 * Math.atan(Math.tan((v / 2) * GRADO) / razon(tipo))) / GRADO;
}

/** The field of view in use, its convention and whether the game fixes it. */
export function fovEnUso(a: Pick<AjustesAim, "juego" | "fovs" | "fovTipoLibre">): { valor: number; tipo: TipoFov; fijo: boolean } {
  const g = juegoAim(a.juego);
  if (g?.fijo) return { valor: g.fov, tipo: g.tipo, fijo: true };
  const guardado = a.fovs[g?.id ?? ""];
  return { valor: guardado ?? g?.fov ?? 90, tipo: g ? g.tipo : a.fovTipoLibre, fijo: false };
}

export const limitesFov = (tipo: TipoFov) => (tipo === "v" ? [30, 120] : [50, 150]);

/** The rounded figure for a sensitivity's name: at most 3 decimals. */
const tres = (v: number) => String(Math.round(v * 1000) / 1000);

export function resumenSens(a: Pick<AjustesAim, "juego" | "sens" | "cm" | "dpi">): string {
  const g = juegoAim(a.juego);
  const cabeza = g ? `${g.nombre.replace(/\s*\(.*$/, "")} ${tres(a.sens)}${g.sufijo ?? ""}` : `${(Math.round(a.cm * 10) / 10).toFixed(1)} cm`;
  return `${cabeza} · ${a.dpi} DPI`;
}

export function sensDeAjustes(a: AjustesAim, nombre?: string): SensGuardada {
  const g = juegoAim(a.juego);
  const f = fovEnUso(a);
  return {
    nombre: (nombre?.trim() || resumenSens(a)).slice(0, 30),
    juego: a.juego,
    ...(g ? { sens: a.sens } : { cm: a.cm, fovTipoLibre: a.fovTipoLibre }),
    dpi: a.dpi,
    vertical: a.vertical,
    fov: f.fijo ? null : f.valor,
    pantalla: a.pantalla,
  };
}

export function mismaSens(x: SensGuardada, y: SensGuardada): boolean {
  return (["juego", "sens", "cm", "fovTipoLibre", "dpi", "vertical", "fov", "pantalla"] as const).every((k) => (x[k] ?? null) === (y[k] ?? null));
}

export const puedeGuardarSens = (a: AjustesAim) => a.guardadas.length < 20 && !a.guardadas.some((s) => mismaSens(s, sensDeAjustes(a)));

export function usarSens(a: AjustesAim, s: SensGuardada): AjustesAim {
  const r: AjustesAim = { ...a, juego: juegoAim(s.juego) ? s.juego : "", dpi: s.dpi, vertical: s.vertical, pantalla: s.pantalla, fovs: { ...a.fovs } };
  if (r.juego) r.sens = s.sens ?? r.sens;
  else {
    r.cm = s.cm ?? r.cm;
    r.fovTipoLibre = s.fovTipoLibre ?? r.fovTipoLibre;
  }
  const g = juegoAim(r.juego);
  if (s.fov !== null && !g?.fijo) r.fovs[g?.id ?? ""] = s.fov;
  return r;
}

/** The horizontal field of view at 16:9 equivalent to the one in use, to 1 decimal. */
export function fov169(a: AjustesAim): number {
  const f = fovEnUso(a);
  return Math.round(fovDesdeVertical(fovVertical(f.valor, f.tipo), "h169") * 10) / 10;
}

/** What the engine receives from the page's settings. */
export function ajustesMotor(a: AjustesAim) {
  const f = fovEnUso(a);
  return {
    cm: cmPorVuelta(a),
    dpi: a.dpi,
    fov: fov169(a),
    fovV: fovVertical(f.valor, f.tipo),
    vertical: a.vertical,
    pantalla: a.pantalla,
    duracion: a.duracion,
    bolas: a.bolas,
    fps: a.fps,
    volumen: a.volumen,
  };
}

/** The DPI check's verdict from the summed movement over a distance in cm. */
export function comprobarDpi(dx: number, dy: number, cm: number, dpi: number, crudo: boolean, escala: number) {
  const cuentas = Math.hypot(dx, dy);
  const reales = cuentas / (cm / 2.54);
  const diferencia = (reales / dpi - 1) * 100;
  const r = reales / dpi;
  const escalaSospechosa = escala !== 1 && (Math.abs(r / escala - 1) <= 0.05 || Math.abs(r * escala - 1) <= 0.05);
  return { reales: Math.round(reales), diferencia: Math.round(diferencia * 10) / 10, cuadra: Math.abs(diferencia) < 4, crudo, escalaSospechosa };
}

// --- Runs in the history -------------------------------------------------------------------

export interface Parte {
  modo: string;
  completa?: boolean;
  segundos?: number;
  [k: string]: unknown;
}
export interface Run {
  modo: string;
  completa?: boolean;
  fecha: number;
  partes: Parte[];
  duracion?: number | null;
  crudo?: boolean;
  enviada?: boolean;
  [k: string]: unknown;
}

export const esRun = (v: unknown): v is Run => esObjeto(v) && typeof v.modo === "string" && typeof v.fecha === "number" && Array.isArray(v.partes);

export const menosEsMejor = (modo: string) => modo === "reaccion" || modo === "orden";

export function valorParte(p: Parte): number | null {
  const v = p.modo === "reaccion" ? p.media_ms : p.modo === "orden" ? p.tiempo : p.puntos;
  return typeof v === "number" && Number.isFinite(v) ? v : null;
}

/** Category of a part: its mode and length (none for reaction, 45 inside the warm-up). */
export function categoriaParte(run: Run, p: Parte): string {
  if (p.modo === "reaccion") return "reaccion";
  const d = run.modo === "calentamiento" ? 45 : run.duracion;
  return `${p.modo}:${d ?? ""}`;
}

export interface Entrada {
  categoria: string;
  modo: string;
  valor: number;
  fecha: number;
}

export function entradas(historia: readonly Run[]): Entrada[] {
  const r: Entrada[] = [];
  for (const run of historia)
    for (const p of run.partes) {
      if (!esObjeto(p) || p.completa === false) continue;
      const valor = valorParte(p);
      if (valor === null) continue;
      r.push({ categoria: categoriaParte(run, p), modo: p.modo, valor, fecha: run.fecha });
    }
  return r;
}

export interface Evolucion {
  categoria: string;
  partidas: number;
  mejor: number;
  media: number;
  ultimo: number;
  /** 60 days, oldest first: the day's best, or null; and the bar's height share. */
  dias: { dia: number; valor: number | null; alto: number }[];
  ultimas: Entrada[];
}

export function evolucion(historia: readonly Run[], categoria: string | null, hoy: Date): Evolucion | null {
  const todas = entradas(historia);
  if (!todas.length) return null;
  const cat = categoria ?? [...todas].sort((a, b) => b.fecha - a.fecha)[0].categoria;
  const de = todas.filter((e) => e.categoria === cat).sort((a, b) => a.fecha - b.fecha);
  if (!de.length) return null;
  const menos = menosEsMejor(de[0].modo);
  const mejorDe = (v: number[]) => (menos ? Math.min(...v) : Math.max(...v));
  const valores = de.map((e) => e.valor);
  const medianoche = new Date(hoy.getFullYear(), hoy.getMonth(), hoy.getDate());
  const dias: Evolucion["dias"] = [];
  for (let i = 59; i >= 0; i--) {
    const desde = new Date(medianoche.getFullYear(), medianoche.getMonth(), medianoche.getDate() - i).getTime();
    const hasta = new Date(medianoche.getFullYear(), medianoche.getMonth(), medianoche.getDate() - i + 1).getTime();
    const v = de.filter((e) => e.fecha >= desde && e.fecha < hasta).map((e) => e.valor);
    dias.push({ dia: desde, valor: v.length ? mejorDe(v) : null, alto: 0 });
  }
  const conValor = dias.filter((d) => d.valor !== null).map((d) => d.valor!);
  if (conValor.length) {
    const [peor, mejor] = menos ? [Math.max(...conValor), Math.min(...conValor)] : [Math.min(...conValor), Math.max(...conValor)];
    for (const d of dias)
      if (d.valor !== null) d.alto = 0.2 + 0.8 * (mejor === peor ? 1 : (d.valor - peor) / (mejor - peor));
  }
  return {
    categoria: cat,
    partidas: de.length,
    mejor: mejorDe(valores),
    media: valores.reduce((a, b) => a + b, 0) / valores.length,
    ultimo: valores[valores.length - 1],
    dias,
    ultimas: de.slice(-5).reverse(),
  };
}

export const categorias = (historia: readonly Run[]) => [...new Set(entradas(historia).map((e) => e.categoria))];

/**
 * A part against the mean of its category in the other runs: a signed percentage, or null. A part
 * left unfinished has no score to compare: its points stopped where the player did.
 */
export function respectoMedia(run: Run, p: Parte, historia: readonly Run[]): number | null {
  if (p.completa !== true) return null;
  const valor = valorParte(p);
  if (valor === null) return null;
  const cat = categoriaParte(run, p);
  const otras = entradas(historia.filter((r) => r.fecha !== run.fecha)).filter((e) => e.categoria === cat);
  if (!otras.length) return null;
  const media = otras.reduce((a, e) => a + e.valor, 0) / otras.length;
  if (media === 0) return null;
  const d = ((valor - media) / media) * 100;
  return Math.round((menosEsMejor(p.modo) ? -d : d) * 10) / 10;
}

/** A run goes to the history only when it ended and played something. */
export const seGuarda = (p: { completa: boolean; partes: unknown[] }) => p.completa && p.partes.length > 0;

// --- Hall of fame --------------------------------------------------------------------------

export const claveHall = (modo: string, d: number) => (modo === "reaccion" ? "reaccion" : `${modo}:${d}`);

/** The ranking value of a run, when it has one: one complete part (five reactions for reaction). */
export function valorRanking(run: Run): number | null {
  if (run.completa !== true || run.partes.length !== 1) return null;
  const p = run.partes[0];
  if (!esObjeto(p) || p.completa !== true) return null;
  if (p.modo === "reaccion" && p.rondas !== 5) return null;
  return valorParte(p);
}

export const categoriaRun = (run: Run) => (run.modo === "reaccion" ? "reaccion" : `${run.modo}:${run.duracion ?? ""}`);

export interface EntradaHall {
  apodo: string;
  clave: unknown;
  fecha: unknown;
  valor: number | null;
  config?: Record<string, unknown> | null;
  creador?: boolean;
  [k: string]: unknown;
}
export interface CategoriaHall {
  top: EntradaHall[];
  valores: number[];
}

export function categoriaDeDocumento(ranking: unknown, clave: string): CategoriaHall | null {
  const datos = esObjeto(ranking) ? (esObjeto(ranking.datos) ? ranking.datos : ranking) : null;
  const c = datos && esObjeto(datos.categorias) ? datos.categorias[clave] : null;
  if (!esObjeto(c)) return null;
  const top = Array.isArray(c.top)
    ? c.top.filter(esObjeto).map((e) => ({ ...e, apodo: typeof e.apodo === "string" ? e.apodo : "", valor: typeof e.valor === "number" ? e.valor : null }) as EntradaHall)
    : [];
  const valores = Array.isArray(c.valores) ? c.valores.filter((v): v is number => typeof v === "number" && Number.isFinite(v)) : [];
  return { top, valores };
}

export type Puesto = { tipo: "puesto"; n: number; de: number } | { tipo: "sin_publicar" } | { tipo: "sin_enviar" };

export function puestoHall(historia: readonly Run[], clave: string, cat: CategoriaHall | null, modo: string): Puesto {
  const mias = historia.filter((r) => categoriaRun(r) === clave && r.enviada === true && valorRanking(r) !== null);
  if (!mias.length) return { tipo: "sin_enviar" };
  const menos = menosEsMejor(modo);
  const mejor = mias.map((r) => valorRanking(r)!).reduce((a, b) => (menos ? Math.min(a, b) : Math.max(a, b)));
  if (!cat) return { tipo: "sin_publicar" };
  const mejorEs = (a: number, b: number) => (menos ? a < b : a > b);
  const conEse = mias.filter((r) => valorRanking(r) === mejor);
  const enTop = conEse.some((r) => cat.top.some((e) => e.clave === r.fecha));
  const ultimo = cat.top[cat.top.length - 1];
  const fueraDelTop = cat.top.length >= 50 && (!ultimo || ultimo.valor === null || mejorEs(mejor, ultimo.valor));
  const enValores = cat.valores.some((v) => Math.abs(v - mejor) <= 0.01) && !fueraDelTop;
  if (!enTop && !enValores) return { tipo: "sin_publicar" };
  return { tipo: "puesto", n: 1 + cat.valores.filter((v) => mejorEs(v, mejor) && Math.abs(v - mejor) > 0.01).length, de: cat.valores.length };
}

/** An entry's shared configuration applied to the user's settings, for their own DPI. */
export function copiarConfiguracion(a: AjustesAim, c: Record<string, unknown>): AjustesAim {
  const r: AjustesAim = { ...a, fovs: { ...a.fovs } };
  const cm = typeof c.cm360 === "number" && c.cm360 > 0 ? c.cm360 : null;
  const g = typeof c.game === "string" ? juegoAim(c.game) : null;
  if (cm !== null) {
    if (g) {
      r.juego = g.id;
      r.sens = limitar(Math.round((360 / ((cm / 2.54) * a.dpi) / g.yaw) * 1000) / 1000, 0.001, 1000);
    } else {
      r.juego = "";
      r.cm = limitar(Math.round(cm * 10) / 10, 2, 200);
    }
  }
  if (typeof c.vertical === "number" && c.vertical > 0) r.vertical = limitar(Math.round(c.vertical * 1000) / 1000, 0.1, 4);
  if (c.screen === "169" || c.screen === "43e" || c.screen === "43b") r.pantalla = c.screen;
  if (typeof c.fov === "number" && c.fov > 0) {
    const destino = juegoAim(r.juego);
    if (!destino?.fijo) {
      const tipo = destino ? destino.tipo : r.fovTipoLibre;
      const [min, max] = limitesFov(tipo);
      r.fovs[destino?.id ?? ""] = limitar(Math.round(fovDesdeVertical(fovVertical(c.fov, "h169"), tipo) * 10) / 10, min, max);
    }
  }
  return r;
}

/** The second figure shown beside a hall entry's value, by mode. */
export function segundaCifra(modo: string, e: Record<string, unknown>): { etiqueta: string; valor: string } | null {
  const n = (k: string) => (typeof e[k] === "number" ? (e[k] as number) : null);
  if (modo === "reaccion") return n("mejor_ms") !== null ? { etiqueta: "Mejor", valor: `${Math.round(n("mejor_ms")!)} ms` } : null;
  if (modo === "seguimiento") return n("en_diana") !== null ? { etiqueta: "En la diana", valor: `${Math.round(n("en_diana")!)} %` } : null;
  if (modo === "orden") return n("ms_diana") !== null ? { etiqueta: "Por diana", valor: `${Math.round(n("ms_diana")!)} ms` } : null;
  return n("precision") !== null ? { etiqueta: "Precisión", valor: `${Math.round(n("precision")!)} %` } : null;
}
