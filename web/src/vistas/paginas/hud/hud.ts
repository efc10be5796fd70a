// The HUD's layout as the page edits it: the default one, a stored one completed with the
// sections it lacks, when the editor differs from what is stored, the style presets, and the rows
// its preview draws from the last reading.
import type { Hud, HudElemento, HudPila } from "../../../formas.gen";
import type { RespuestaDe } from "../../../puente";

export type LecturaHud = RespuestaDe<"hud_lectura">;

const seccion = (id: string, activo: boolean, etiqueta: string, color: string, datos: string[]): HudElemento => ({
  id,
  activo,
  etiqueta,
  color,
  datos,
});

export function seccionesPorDefecto(): HudElemento[] {
  return [
    seccion("fps", true, "FPS", "#2ee6a0", ["fps", "frametime"]),
    seccion("cpu", true, "CPU", "#3d9bff", ["uso", "mhz"]),
    seccion("ram", true, "RAM", "#ffd23f", ["usada"]),
    seccion("gpu", true, "GPU", "#ff9000", ["uso", "temp", "mhz"]),
    seccion("vram", true, "VRAM", "#b06bff", ["usada"]),
    seccion("hora", false, "", "#1de9d0", ["hora"]),
    seccion("bateria", false, "", "#8ce04a", ["nivel", "cargando", "micro"]),
    seccion("portatil", false, "BAT", "#c6f432", ["nivel", "cargando", "tiempo"]),
    seccion("placa", false, "PLACA", "#ff5fb8", ["vrm"]),
    seccion("replay", true, "REC", "#ff3b3b", ["directo", "grabando", "libre", "clip"]),
  ];
}

export function hudPorDefecto(): Hud {
  return {
    elementos: seccionesPorDefecto(),
    posicion: "arriba_izq",
    margen_x: 12,
    margen_y: 12,
    horizontal: false,
    tam: 16,
    fuente: "Segoe UI",
    negrita: true,
    color_valor: "#ffffff",
    color_fondo: "#07080f",
    fondo: 55,
    sombra: true,
    intervalo_ms: 1000,
    ocultar_sin_datos: false,
    baterias: [],
    radio: -1,
    opacidad_texto: 100,
  };
}

/** A layout from the native side over the defaults, with the sections it lacks appended, off. */
export function completarHud(recibido: Partial<Hud> | null | undefined): Hud {
  const r: Hud = { ...hudPorDefecto(), ...(recibido ?? {}) };
  const elementos = Array.isArray(recibido?.elementos) ? recibido.elementos : seccionesPorDefecto();
  const faltan = seccionesPorDefecto()
    .filter((s) => !elementos.some((e) => e.id === s.id))
    .map((s) => ({ ...s, activo: false }));
  r.elementos = [...elementos, ...faltan];
  r.baterias = recibido?.baterias ?? [];
  return r;
}

const igualesListas = <T>(a: readonly T[], b: readonly T[], igual: (x: T, y: T) => boolean) =>
  a.length === b.length && a.every((x, i) => igual(x, b[i]));

function igualesElementos(a: HudElemento, b: HudElemento): boolean {
  return a.id === b.id && a.activo === b.activo && a.etiqueta === b.etiqueta && a.color === b.color && igualesListas(a.datos, b.datos, Object.is);
}

const igualesPilas = (a: HudPila, b: HudPila) => a.id === b.id && a.nombre === b.nombre && a.activo === b.activo;

export function hudIguales(a: Hud, b: Hud): boolean {
  for (const clave of Object.keys(hudPorDefecto()) as (keyof Hud)[]) {
    if (clave === "elementos") {
      if (!igualesListas(a.elementos, b.elementos, igualesElementos)) return false;
    } else if (clave === "baterias") {
      if (!igualesListas(a.baterias, b.baterias, igualesPilas)) return false;
    } else if (!Object.is(a[clave], b[clave])) return false;
  }
  return true;
}

/** What the HUD tab edits besides the layout. */
export interface EditorHud {
  hud: Hud;
  activo: boolean;
  juegos: string[] | null;
  siempre: boolean;
  pantalla: string;
  /** Drawn inside the game's own frames wherever the game can. */
  en_juego: boolean;
}

export function editorDeEstado(e: {
  hud: Hud;
  activo: boolean;
  juegos: string[] | null;
  siempre: boolean;
  pantalla?: string | null;
  en_juego?: boolean;
}): EditorHud {
  return {
    hud: completarHud(e.hud),
    activo: e.activo === true,
    siempre: e.siempre === true,
    juegos: Array.isArray(e.juegos) ? e.juegos : null,
    pantalla: e.pantalla || "",
    en_juego: e.en_juego === true,
  };
}

/** Whether saving would change anything; never before the stored settings are known. */
export function hudCambiado(guardado: EditorHud | null, editado: EditorHud): boolean {
  if (!guardado) return false;
  const juegos =
    guardado.juegos === null || editado.juegos === null
      ? guardado.juegos !== editado.juegos
      : !igualesListas(guardado.juegos, editado.juegos, Object.is);
  return (
    !hudIguales(guardado.hud, editado.hud) ||
    guardado.activo !== editado.activo ||
    guardado.siempre !== editado.siempre ||
    guardado.en_juego !== editado.en_juego ||
    juegos ||
    guardado.pantalla !== editado.pantalla
  );
}

/** The games dialog never leaves an empty list: that would show the HUD in no game. */
export function juegosElegidos(lista: string[] | null): string[] | null {
  return lista && lista.length > 0 ? lista : null;
}

export function alternarJuego(lista: string[] | null, id: string): string[] {
  const l = lista ?? [];
  return l.includes(id) ? l.filter((j) => j !== id) : [...l, id];
}

// Section kinds: the title of their row and the data keys offered as chips; `hw` marks those
// that need the advanced sensors or an outside sensor program.
type Clave = { clave: string; nombre: string; hw?: boolean };
export const SECCIONES: Record<string, { titulo: string; claves: Clave[] }> = {
  fps: { titulo: "FPS", claves: [{ clave: "fps", nombre: "FPS" }, { clave: "frametime", nombre: "Tiempo de fotograma" }] },
  cpu: {
    titulo: "Procesador",
    claves: [
      { clave: "uso", nombre: "Uso" },
      { clave: "temp", nombre: "Temperatura", hw: true },
      { clave: "mhz", nombre: "MHz" },
      { clave: "consumo", nombre: "Consumo (W)", hw: true },
      { clave: "vcore", nombre: "Voltaje", hw: true },
      { clave: "ventilador", nombre: "Ventilador", hw: true },
      { clave: "ppt", nombre: "PPT usado", hw: true },
      { clave: "tdc", nombre: "TDC usado", hw: true },
      { clave: "edc", nombre: "EDC usado", hw: true },
      { clave: "soc", nombre: "Voltaje SoC", hw: true },
      { clave: "fclk", nombre: "FCLK", hw: true },
    ],
  },
  gpu: {
    titulo: "Gráfica",
    claves: [
      { clave: "uso", nombre: "Uso" },
      { clave: "temp", nombre: "Temperatura" },
      { clave: "hotspot", nombre: "Punto caliente", hw: true },
      { clave: "vram_temp", nombre: "Temp. memoria", hw: true },
      { clave: "mhz", nombre: "MHz" },
      { clave: "ventilador", nombre: "Ventilador" },
      { clave: "consumo", nombre: "Consumo" },
    ],
  },
  vram: {
    titulo: "Memoria de la gráfica",
    claves: [{ clave: "usada", nombre: "Usada" }, { clave: "total", nombre: "Con el total" }, { clave: "temp", nombre: "Temperatura", hw: true }],
  },
  ram: {
    titulo: "RAM",
    claves: [{ clave: "usada", nombre: "Usada" }, { clave: "total", nombre: "Con el total" }, { clave: "temp", nombre: "Temperatura", hw: true }],
  },
  hora: { titulo: "Hora", claves: [] },
  bateria: {
    titulo: "Batería",
    claves: [{ clave: "nivel", nombre: "Nivel" }, { clave: "cargando", nombre: "Cargando ⚡" }, { clave: "micro", nombre: "Micro (cascos)" }],
  },
  portatil: {
    titulo: "Batería del portátil",
    claves: [{ clave: "nivel", nombre: "Nivel" }, { clave: "cargando", nombre: "Cargando ⚡" }, { clave: "tiempo", nombre: "Tiempo que le queda" }],
  },
  placa: {
    titulo: "Placa base",
    claves: [
      { clave: "vrm", nombre: "Temp. VRM", hw: true },
      { clave: "chipset", nombre: "Temp. chipset", hw: true },
      { clave: "sistema", nombre: "Temp. sistema", hw: true },
      { clave: "bomba", nombre: "Bomba", hw: true },
    ],
  },
  replay: {
    titulo: "Replayvyr",
    claves: [
      { clave: "directo", nombre: "En directo" },
      { clave: "grabando", nombre: "Grabando y su tiempo" },
      { clave: "libre", nombre: "Espacio libre" },
      { clave: "clip", nombre: "Clip guardado" },
      { clave: "escritorio", nombre: "También en el escritorio" },
    ],
  },
};

export const esHw = (seccion: string, clave: string) => SECCIONES[seccion]?.claves.some((c) => c.clave === clave && c.hw) ?? false;

const FUENTES_LECTURA: Record<string, string> = {
  "fps.fps": "fps",
  "fps.frametime": "fps",
  "cpu.temp": "cpu_temp",
  "cpu.consumo": "cpu_consumo_w",
  "cpu.mhz": "cpu_mhz",
  "cpu.vcore": "cpu_vcore",
  "cpu.ventilador": "cpu_ventilador",
  "cpu.ppt": "cpu_ppt",
  "cpu.tdc": "cpu_tdc",
  "cpu.edc": "cpu_edc",
  "cpu.soc": "cpu_soc_v",
  "cpu.fclk": "cpu_fclk",
  "ram.temp": "ram_temp",
  "vram.temp": "gpu_vram_temp",
  "gpu.vram_temp": "gpu_vram_temp",
  "gpu.temp": "gpu_temp",
  "gpu.hotspot": "gpu_hotspot",
  "gpu.consumo": "gpu_consumo_w",
  "gpu.mhz": "gpu_mhz",
  "gpu.ventilador": "gpu_ventilador",
  "placa.vrm": "placa_vrm",
  "placa.chipset": "placa_chipset",
  "placa.sistema": "placa_sistema",
  "placa.bomba": "placa_bomba",
};

/** Where a chip's value comes from: the system, a named program, or nothing open right now. */
export function origenDato(seccion: string, clave: string, lectura: LecturaHud | null): { programa: string } | "sistema" | "ninguno" {
  const k = FUENTES_LECTURA[`${seccion}.${clave}`];
  if (!lectura || !k) return "sistema";
  const programa = lectura.fuentes?.[k];
  if (programa) return { programa };
  return k === "cpu_mhz" ? "sistema" : "ninguno";
}

type Plantilla = { nombre: string; valores: Partial<Hud> };
export const PLANTILLAS: Plantilla[] = [
  {
    nombre: "Clásico",
    valores: { fuente: "Segoe UI", negrita: true, fondo: 55, color_fondo: "#07080f", color_valor: "#ffffff", sombra: true, radio: -1, opacidad_texto: 100 },
  },
  { nombre: "Minimal", valores: { fuente: "Bahnschrift", negrita: false, fondo: 0, color_valor: "#ffffff", sombra: true, radio: -1, opacidad_texto: 90 } },
  {
    nombre: "Esports",
    valores: { fuente: "Franklin Gothic Medium", negrita: false, fondo: 80, color_fondo: "#000000", color_valor: "#ffd23f", sombra: false, radio: 0, opacidad_texto: 100 },
  },
  {
    nombre: "Neón",
    valores: { fuente: "Consolas", negrita: true, fondo: 35, color_fondo: "#08040f", color_valor: "#00f0ff", sombra: true, radio: 12, opacidad_texto: 100 },
  },
  {
    nombre: "Cristal",
    valores: { fuente: "Segoe UI Semibold", negrita: false, fondo: 25, color_fondo: "#1a2230", color_valor: "#ffffff", sombra: true, radio: 16, opacidad_texto: 85 },
  },
  {
    nombre: "Retro",
    valores: { fuente: "Lucida Console", negrita: false, fondo: 70, color_fondo: "#001a00", color_valor: "#00ff00", sombra: false, radio: 0, opacidad_texto: 100 },
  },
];

export const plantillaElegida = (p: Plantilla, hud: Hud) => Object.entries(p.valores).every(([k, v]) => hud[k as keyof Hud] === v);

export const LETRAS_PRINCIPALES = ["Segoe UI", "Bahnschrift", "Consolas", "Arial"];
export const MAS_LETRAS = [
  "Segoe UI Semibold",
  "Segoe UI Black",
  "Verdana",
  "Tahoma",
  "Trebuchet MS",
  "Calibri",
  "Cambria",
  "Georgia",
  "Impact",
  "Franklin Gothic Medium",
  "Lucida Console",
  "Courier New",
];

/**
 * Faces of the same look a PC without the Windows fonts usually has (Debian's own packages first):
 * a name the machine lacks is offered as the first of these it has.
 */
const PARECIDAS: Record<string, readonly string[]> = {
  "Segoe UI": ["Noto Sans", "Cantarell", "DejaVu Sans", "Liberation Sans", "Nimbus Sans"],
  "Segoe UI Semibold": ["Noto Sans SemiBold", "Noto Sans Medium", "Cantarell", "DejaVu Sans"],
  "Segoe UI Black": ["Noto Sans Black", "Noto Sans ExtraBold", "DejaVu Sans"],
  Bahnschrift: ["DejaVu Sans Condensed", "Noto Sans Condensed", "Liberation Sans Narrow", "Nimbus Sans Narrow"],
  Consolas: ["DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Nimbus Mono PS"],
  Arial: ["Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"],
  Verdana: ["DejaVu Sans", "Noto Sans"],
  Tahoma: ["DejaVu Sans", "Noto Sans"],
  "Trebuchet MS": ["Ubuntu", "Noto Sans", "DejaVu Sans"],
  Calibri: ["Carlito", "Noto Sans"],
  Cambria: ["Caladea", "DejaVu Serif", "Noto Serif"],
  Georgia: ["Gelasio", "DejaVu Serif", "Noto Serif", "Nimbus Roman"],
  Impact: ["Anton", "Oswald"],
  "Franklin Gothic Medium": ["Nimbus Sans Narrow", "Liberation Sans Narrow", "DejaVu Sans Condensed", "Noto Sans"],
  "Lucida Console": ["DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Nimbus Mono PS"],
  "Courier New": ["Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono"],
};

/**
 * The face a named one is on this machine: itself when installed, else the first look-alike it has;
 * nothing when it has neither. With no list of the machine's fonts the name stands as it is.
 */
export function letraDelEquipo(nombre: string, instaladas: readonly string[]): string | null {
  if (!instaladas.length) return nombre;
  const hay = new Map(instaladas.map((f) => [f.toLowerCase(), f]));
  for (const f of [nombre, ...(PARECIDAS[nombre] ?? [])]) {
    const propia = hay.get(f.toLowerCase());
    if (propia) return propia;
  }
  return null;
}

function letrasDe(nombres: readonly string[], instaladas: readonly string[], vistas: Set<string>): string[] {
  const r: string[] = [];
  for (const n of nombres) {
    const f = letraDelEquipo(n, instaladas);
    if (f && !vistas.has(f)) r.push((vistas.add(f), f));
  }
  return r;
}

/** The faces of the font buttons, as this machine has them. */
export const letrasPrincipales = (instaladas: readonly string[]): string[] => letrasDe(LETRAS_PRINCIPALES, instaladas, new Set());

/** The further faces: the usual ones as this machine has them, then every other family it has. */
export function masLetras(instaladas: readonly string[]): string[] {
  const vistas = new Set(letrasPrincipales(instaladas));
  return [...letrasDe(MAS_LETRAS, instaladas, vistas), ...instaladas.filter((f) => !vistas.has(f) && (vistas.add(f), true))];
}

/** The presets with their face as this machine has it (the name kept when it has no like face). */
export const plantillasDelEquipo = (instaladas: readonly string[]): Plantilla[] =>
  PLANTILLAS.map((p) => {
    const fuente = p.valores.fuente;
    const propia = fuente ? letraDelEquipo(fuente, instaladas) : null;
    return propia && propia !== fuente ? { ...p, valores: { ...p.valores, fuente: propia } } : p;
  });

export const MUESTRAS = ["#2ee6a0", "#1de9d0", "#3d9bff", "#b06bff", "#ff5fb8", "#ff3b3b", "#ff9000", "#ffd23f", "#ffffff", "#00ff00"];

export const TIPOS_APARATO: Record<string, string> = { raton: "Ratón", teclado: "Teclado", cascos: "Cascos", mando: "Mando", movil: "Móvil" };

type Aparato = LecturaHud["baterias"][number];

/** The name a device shows: the user's, else its kind's, else the start of its own. */
export function nombreAparato(b: Aparato, pila: HudPila | undefined, traducir: (t: string) => string): string {
  const propio = pila?.nombre.trim();
  if (propio) return propio;
  const tipo = TIPOS_APARATO[b.tipo];
  return tipo ? traducir(tipo) : [...b.nombre].slice(0, 12).join("");
}

/** The report form holds the header and the start of the log; the clipboard gets all of it. */
export const MAX_REGISTRO_FORMULARIO = 4000;
export function textoInformeBaterias(cabecera: string, registro: string): string {
  return `${cabecera}\n${registro}`.slice(0, MAX_REGISTRO_FORMULARIO);
}

export const FECHAS = {
  dias: "{n, plural, one {Hace # día} other {Hace # días}}",
  meses: "{n, plural, one {Hace # mes} other {Hace # meses}}",
  anos: "{n, plural, one {Hace # año} other {Hace # años}}",
};

/** Whole days before now, in the words of a saved card: a text, counted when it has `n`. */
export function fechaTarjeta(fecha: number, ahoraS: number): { texto: string; n?: number } {
  if (fecha === 0) return { texto: "Nunca" };
  const dias = Math.floor((ahoraS - fecha) / 86400);
  if (dias <= 0) return { texto: "Hoy" };
  if (dias === 1) return { texto: "Ayer" };
  if (dias < 30) return { texto: FECHAS.dias, n: dias };
  const meses = Math.floor(dias / 30);
  if (meses < 12) return { texto: FECHAS.meses, n: meses };
  return { texto: FECHAS.anos, n: Math.floor(meses / 12) };
}

// The preview's rows, as the overlay writes them.
export interface FilaVista {
  /** The section's id; a device's own for a battery row. */
  id: string;
  etiqueta: string;
  color: string;
  valor: string;
}

const r0 = (v: number) => String(Math.floor(v + 0.5));
const conUnidad = (v: string, u: string) => (u ? `${v} ${u}` : v);

export function filasVistaPrevia(hud: Hud, l: LecturaHud | null, ahora: Date, traducir: (t: string) => string): FilaVista[] {
  const filas: FilaVista[] = [];
  if (l?.alerta_conector)
    filas.push({ id: "conector", etiqueta: l.alerta_conector.nivel === "peligro" ? "⚠ CONECTOR" : "! CONECTOR", color: "#ff3b3b", valor: l.alerta_conector.corto });
  const n = (v: number | null | undefined): v is number => typeof v === "number" && Number.isFinite(v);
  for (const s of hud.elementos) {
    if (!s.activo) continue;
    const quiere = (k: string) => s.datos.includes(k);
    const partes: string[] = [];
    const poner = (k: string, v: number | null | undefined, fmt: (v: number) => string, unidad: string, prefijo = "") => {
      if (quiere(k) && l && n(v)) partes.push((prefijo ? `${prefijo} ` : "") + conUnidad(fmt(v), unidad));
    };
    const mismo = (v: number) => String(v);
    switch (s.id) {
      case "fps":
        if (quiere("fps")) partes.push(l && n(l.fps) ? r0(l.fps) : "—");
        poner("frametime", l?.frametime_ms, (v) => v.toFixed(1), "ms");
        break;
      case "cpu":
        poner("uso", l?.cpu_uso, r0, "%");
        poner("temp", l?.cpu_temp, r0, "°C");
        poner("mhz", l?.cpu_mhz, mismo, "MHz");
        poner("consumo", l?.cpu_consumo_w, r0, "W");
        poner("vcore", l?.cpu_vcore, (v) => v.toFixed(3), "V");
        poner("ventilador", l?.cpu_ventilador, mismo, "RPM");
        poner("ppt", l?.cpu_ppt, r0, "%", "PPT");
        poner("tdc", l?.cpu_tdc, r0, "%", "TDC");
        poner("edc", l?.cpu_edc, r0, "%", "EDC");
        poner("soc", l?.cpu_soc_v, (v) => v.toFixed(3), "V", "SoC");
        poner("fclk", l?.cpu_fclk, mismo, "", "FCLK");
        break;
      case "placa":
        poner("vrm", l?.placa_vrm, r0, "°C", "VRM");
        poner("chipset", l?.placa_chipset, r0, "°C", "PCH");
        poner("sistema", l?.placa_sistema, r0, "°C", "SYS");
        poner("bomba", l?.placa_bomba, mismo, "RPM");
        break;
      case "gpu":
        poner("uso", l?.gpu_uso, r0, "%");
        poner("temp", l?.gpu_temp, r0, "°C");
        poner("hotspot", l?.gpu_hotspot, r0, "°C");
        poner("vram_temp", l?.gpu_vram_temp, r0, "°C");
        poner("mhz", l?.gpu_mhz, mismo, "MHz");
        poner("ventilador", l?.gpu_ventilador, mismo, "RPM");
        if (l && n(l.gpu_consumo_w)) poner("consumo", l.gpu_consumo_w, r0, "W");
        else poner("consumo", l?.gpu_consumo, r0, "% TDP");
        break;
      case "vram":
      case "ram": {
        const usado = s.id === "vram" ? l?.vram_gb : l?.ram_gb;
        const total = s.id === "vram" ? l?.vram_total_gb : l?.ram_total_gb;
        if ((quiere("usada") || quiere("total")) && n(usado))
          partes.push(quiere("total") && n(total) ? `${usado.toFixed(1)} / ${r0(total)} GB` : `${usado.toFixed(1)} GB`);
        poner("temp", s.id === "vram" ? l?.gpu_vram_temp : l?.ram_temp, r0, "°C");
        break;
      }
      case "hora":
        partes.push(`${String(ahora.getHours()).padStart(2, "0")}:${String(ahora.getMinutes()).padStart(2, "0")}`);
        break;
      case "portatil": {
        const b = l?.bateria_equipo;
        if (!b) continue;
        if (quiere("nivel")) partes.push(`${b.nivel} %`);
        if (quiere("cargando") && b.cargando) partes.push("⚡");
        if (quiere("tiempo") && n(b.minutos))
          partes.push(b.minutos >= 60 ? `${Math.floor(b.minutos / 60)} h ${String(b.minutos % 60).padStart(2, "0")} min` : `${b.minutos} min`);
        if (partes.length > 0)
          filas.push({ id: s.id, etiqueta: s.etiqueta, color: b.nivel <= 15 && !b.cargando ? "#ff3b3b" : s.color, valor: partes.join("  ") });
        continue;
      }
      case "bateria":
        for (const b of l?.baterias ?? []) {
          const pila = hud.baterias.find((p) => p.id === b.id);
          if (pila && !pila.activo) continue;
          const p: string[] = [];
          if (quiere("nivel") && n(b.nivel)) p.push(`${b.nivel} %`);
          if (quiere("cargando") && b.cargando) p.push("⚡");
          if (quiere("micro") && b.micro !== null) p.push(b.micro ? "MIC ON" : "MIC OFF");
          if (p.length > 0)
            filas.push({
              id: b.id,
              etiqueta: nombreAparato(b, pila, traducir),
              color: n(b.nivel) && b.nivel <= 15 && !b.cargando ? "#ff3b3b" : s.color,
              valor: p.join("  "),
            });
        }
        continue;
      case "replay": {
        if (quiere("directo")) partes.push(`● ${traducir("EN DIRECTO")} 1:02:03`);
        if (quiere("grabando")) partes.push("● 12:34");
        if (quiere("libre")) partes.push(traducir("{n} GB libres").replace("{n}", "120"));
        if (quiere("clip") && partes.length === 0) partes.push(traducir("Clip guardado ({segundos} s)").replace("{segundos}", "30"));
        if (partes.length > 0) filas.push({ id: s.id, etiqueta: s.etiqueta, color: s.color, valor: partes.join("  ") });
        continue;
      }
      default:
        break;
    }
    if (partes.length === 0 && hud.ocultar_sin_datos && s.id !== "fps") continue;
    filas.push({ id: s.id, etiqueta: s.etiqueta, color: s.color, valor: partes.length > 0 ? partes.join("  ") : "—" });
  }
  return filas;
}

/** Where the box sits in its backdrop. */
export function colocacion(hud: Hud): Record<string, string | number> {
  const [v, h] = (/^(arriba|abajo)_(izq|der|centro)$/.test(hud.posicion) ? hud.posicion : "arriba_izq").split("_");
  const s: Record<string, string | number> = {};
  if (h === "izq") s.left = hud.margen_x;
  else if (h === "der") s.right = hud.margen_x;
  else {
    s.left = "50%";
    s.transform = "translateX(-50%)";
  }
  if (v === "arriba") s.top = hud.margen_y;
  else s.bottom = hud.margen_y;
  return s;
}

/**
 * How much the preview shrinks a layout so all of it fits its area (1 when it fits): the box keeps
 * its corner and margins, and a layout wider or taller than the area is scaled, not cut. Nothing
 * measured yet (no layout) is left as it is.
 */
export function escalaVista(hud: Hud, caja: { ancho: number; alto: number }, area: { ancho: number; alto: number }): number {
  if (caja.ancho <= 0 || caja.alto <= 0 || area.ancho <= 0 || area.alto <= 0) return 1;
  const centro = !/_(izq|der)$/.test(hud.posicion);
  const libreX = area.ancho - (centro ? 0 : hud.margen_x);
  const libreY = area.alto - hud.margen_y;
  const f = Math.min(1, libreX / caja.ancho, libreY / caja.alto);
  return Math.max(0.1, Math.floor(f * 1000) / 1000);
}

/** The corner a scaled preview keeps still: the one its layout is anchored to. */
export function origenVista(hud: Hud): string {
  const [v, h] = (/^(arriba|abajo)_(izq|der|centro)$/.test(hud.posicion) ? hud.posicion : "arriba_izq").split("_");
  return `${h === "izq" ? "left" : h === "der" ? "right" : "center"} ${v === "arriba" ? "top" : "bottom"}`;
}

export const TEXTOS_HUD = [
  ...Object.values(SECCIONES).flatMap((s) => [s.titulo, ...s.claves.map((c) => c.nombre)]),
  ...PLANTILLAS.map((p) => p.nombre),
  ...Object.values(TIPOS_APARATO),
  ...Object.values(FECHAS),
  "Nunca",
  "Hoy",
  "Ayer",
  "{n} GB libres",
  "Clip guardado ({segundos} s)",
];
