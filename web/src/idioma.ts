// The front end's language engine. Every text is written in Spanish at the call and looked up
// by its exact wording; Spanish is the fallback of every other language, English the one before.

type Tabla = Record<string, string>;

// One asset per language, fetched only when needed.
const cargadores = import.meta.glob<Tabla>("./idiomas/*.json", { import: "default" });

function codigoDeRuta(ruta: string): string {
  return ruta.replace(/^.*\//, "").replace(/\.json$/, "");
}

const fuentes = new Map<string, () => Promise<Tabla>>(
  Object.entries(cargadores).map(([ruta, cargar]) => [codigoDeRuta(ruta), cargar]),
);

const tablas = new Map<string, Tabla>();
const enCamino = new Map<string, Promise<boolean>>();
let actual = "es";
let locale: string | null = null;

/** Offered codes, in the order the choices list them. */
export const codigosOfrecidos = [
  "es", "en", "ar", "ca", "de", "fr", "it", "ja", "pl", "pt-BR", "ru", "zh-CN",
] as const;

export const nombresIdioma: Record<string, string> = {
  es: "Español",
  en: "English",
  "zh-CN": "简体中文",
  ru: "Русский",
  "pt-BR": "Português (Brasil)",
  de: "Deutsch",
  ja: "日本語",
  fr: "Français",
  pl: "Polski",
  it: "Italiano",
  ca: "Català",
  ar: "العربية",
};

/** Choices of the `idioma` setting; the "auto" name is a Spanish source text. */
export const opcionesIdioma: { valor: string; nombre: string }[] = [
  { valor: "auto", nombre: "Automático" },
  ...codigosOfrecidos.map((c) => ({ valor: c, nombre: nombresIdioma[c] ?? c })),
];

const primariasRtl = ["ar", "he", "fa", "ur"];

function primaria(codigo: string): string {
  return codigo.toLowerCase().split("-")[0];
}

/**
 * The browser's language, lower-cased: the first of its list, else its single one, else "en".
 * The C and POSIX locales name no language (the engine passes "C.UTF-8" on as "c"): their
 * messages are English, so they count as English.
 */
export function idiomaNavegador(): string {
  const n = typeof navigator === "undefined" ? undefined : navigator;
  const lista = n?.languages;
  const primero = ((lista && lista.length > 0 ? lista[0] : undefined) || n?.language || "en").toLowerCase();
  return /^(c|posix)([._@-].*)?$/.test(primero) ? "en" : primero;
}

function ofrecidoPorPrefijo(nav: string): string | undefined {
  return codigosOfrecidos.find((c) => nav.startsWith(c.toLowerCase()));
}

function ofrecidoPorPrimaria(nav: string): string | undefined {
  const p = primaria(nav);
  return codigosOfrecidos.find((c) => primaria(c) === p);
}

function esOfrecido(ajuste: string): boolean {
  return (codigosOfrecidos as readonly string[]).includes(ajuste);
}

/** The code a setting stands for: itself when offered, else the browser's language, else English. */
export function resolverIdioma(ajuste: string | undefined): string {
  if (ajuste && esOfrecido(ajuste)) return ajuste;
  const nav = idiomaNavegador();
  return ofrecidoPorPrefijo(nav) ?? ofrecidoPorPrimaria(nav) ?? "en";
}

function esChinoTradicional(nav: string): boolean {
  return /^zh-(tw|hk|mo)\b/.test(nav) || nav.startsWith("zh-hant");
}

/** "auto" on a Traditional Chinese browser, which has no table of its own. */
export function chinoTradicionalSinElegir(ajuste: string | undefined): boolean {
  const nav = idiomaNavegador();
  return ajuste === "auto" && !ofrecidoPorPrefijo(nav) && esChinoTradicional(nav);
}

/** Makes a code current: the formatting locale, the page's language and text direction. */
export function ponerIdioma(codigo: string, ajuste: string = codigo): void {
  actual = codigo;
  locale = null;
  const nav = idiomaNavegador();
  if (ajuste === "auto" && nav.includes("-") && primaria(nav) === primaria(codigo)) {
    try {
      locale = Intl.getCanonicalLocales(nav)[0] ?? null;
    } catch {
      locale = null;
    }
  }
  if (typeof document !== "undefined") {
    const raiz = document.documentElement;
    raiz.lang = codigo;
    raiz.dir = primariasRtl.includes(primaria(codigo)) ? "rtl" : "ltr";
  }
}

export function idiomaActual(): string {
  return actual;
}

/** The locale for numbers, dates and sizes. */
export function localeFormato(): string {
  if (locale) return locale;
  if (actual === "es") return "es-ES";
  if (actual === "en") return "en-US";
  return actual;
}

/** Loads the tables a code needs (its own and English). True when one was newly loaded. */
export async function cargarIdioma(codigo: string): Promise<boolean> {
  const pendientes = [...new Set([codigo, "en"])].filter(
    (c) => c !== "es" && fuentes.has(c) && !tablas.has(c),
  );
  const resultados = await Promise.all(pendientes.map(cargarTabla));
  return resultados.some((r) => r);
}

function cargarTabla(codigo: string): Promise<boolean> {
  let p = enCamino.get(codigo);
  if (!p) {
    p = fuentes
      .get(codigo)!()
      .then((tabla) => {
        if (tabla && typeof tabla === "object" && !Array.isArray(tabla)) {
          tablas.set(codigo, tabla);
          return true;
        }
        return false;
      })
      // A table that fails to load behaves as absent; a later call tries again.
      .catch(() => false)
      .finally(() => enCamino.delete(codigo));
    enCamino.set(codigo, p);
  }
  return p;
}

/** Whether a language ships a table at all. */
export function tieneTabla(codigo: string): boolean {
  return fuentes.has(codigo);
}

/** Fills {name} placeholders; a missing or null value gives the empty text. */
export function rellenar(texto: string, valores: Record<string, unknown>): string {
  return texto.replace(/\{(\w+)\}/g, (_, nombre: string) => {
    const v = valores[nombre];
    return v === undefined || v === null ? "" : String(v);
  });
}

/** The text in the current language: its table, then English, then the Spanish source. */
export function traducir(texto: string, valores?: Record<string, unknown>): string {
  let salida = texto;
  if (actual !== "es") {
    const propia = tablas.get(actual);
    const ingles = tablas.get("en");
    if (propia && Object.hasOwn(propia, texto)) salida = propia[texto];
    else if (ingles && Object.hasOwn(ingles, texto)) salida = ingles[texto];
  }
  return valores ? rellenar(salida, valores) : salida;
}

function nombrePlataforma(codigo: string, en: string): string | undefined {
  try {
    const nombre = new Intl.DisplayNames([en], { type: "language", fallback: "none" }).of(codigo);
    return nombre || undefined;
  } catch {
    return undefined;
  }
}

/** The browser's language: its offered code, the code to name it by, and that name. */
export function idiomaDelSistema(): { codigo?: string; sistema: string; nombre: string } {
  const nav = idiomaNavegador();
  const trad = esChinoTradicional(nav);
  const codigo = trad ? undefined : (ofrecidoPorPrefijo(nav) ?? ofrecidoPorPrimaria(nav));
  let sistema: string;
  if (trad) sistema = "zh-Hant";
  else if (codigo === "zh-CN") sistema = "zh-Hans";
  else if (codigo && !nav.startsWith(codigo.toLowerCase())) sistema = nav;
  else sistema = codigo ?? primaria(nav);
  // Named in its own words: a user whose language has no table reads their own language's name.
  const propio = nombrePlataforma(sistema, sistema) ?? (codigo ? nombrePlataforma(codigo, codigo) : undefined);
  const nombre = propio ? capitalizar(propio, sistema) : nav;
  return { codigo, sistema, nombre };
}

/**
 * A language's name for the request dialog: the platform's name in the current language,
 * first letter upper-cased, then its own name in brackets when that says something more.
 */
export function nombreIdioma(codigo: string): string {
  const nombre = capitalizar(nombrePlataforma(codigo, actual) ?? codigo);
  const propio = nombrePlataforma(codigo, codigo);
  if (propio && propio !== codigo && propio.toLowerCase() !== nombre.toLowerCase()) {
    return `${nombre} (${propio})`;
  }
  return nombre;
}

function capitalizar(texto: string, lugar: string = actual): string {
  const [primera, ...resto] = Array.from(texto);
  let mayuscula: string;
  try {
    mayuscula = primera === undefined ? "" : primera.toLocaleUpperCase(lugar);
  } catch {
    mayuscula = primera === undefined ? "" : primera.toUpperCase();
  }
  return primera === undefined ? texto : mayuscula + resto.join("");
}

/** Regions of the language chooser and of the request dialog. */
export const regiones: { titulo: string; color: string; codigos: string[] }[] = [
  {
    titulo: "Europa",
    color: "#3d9bff",
    codigos: ("es en de fr it pl ru pt-PT nl sv nb da fi is cs sk hu ro bg el hr sr sl bs mk sq uk " +
      "be lt lv et ca eu gl ga cy mt").split(" "),
  },
  {
    titulo: "Asia",
    color: "#ff5fb8",
    codigos: ("zh-CN ja ko zh-Hant vi th id ms fil hi bn ur ta te mr gu pa ne si km lo my mn kk " +
      "uz az ka hy").split(" "),
  },
  { titulo: "Oriente Medio y norte de África", color: "#ffd23f", codigos: ["tr", "ar", "he", "fa"] },
  { titulo: "África", color: "#ff9000", codigos: ["sw", "am", "ha", "yo", "ig", "zu", "af"] },
  { titulo: "América", color: "#2ee6a0", codigos: ["pt-BR", "qu", "gn", "ht"] },
  { titulo: "Oceanía", color: "#b06bff", codigos: ["mi", "sm"] },
];

/** The region table kept to the codes that pass the filter; empty regions drop out. */
export function vistaRegiones(filtro: (codigo: string) => boolean) {
  return regiones
    .map((r) => ({ ...r, codigos: r.codigos.filter(filtro) }))
    .filter((r) => r.codigos.length > 0);
}

/** Codes that the setting can choose. */
export function tieneOpcion(codigo: string): boolean {
  return esOfrecido(codigo);
}

const MENSAJE_PLURAL = /^\{(\w+), plural,((?:\s*(?:zero|one|two|few|many|other)\s*\{(?:[^{}]|\{\w+\})*\})+)\s*\}$/;

/**
 * The forms of a counted text written as "{n, plural, one {# copia} other {# copias}}", where "#"
 * stands for the count; null when the text has no such shape or lacks its "other" form.
 */
export function formasPlural(texto: string): { variable: string; formas: Partial<Record<string, string>> } | null {
  const m = MENSAJE_PLURAL.exec(texto);
  if (!m) return null;
  const formas: Partial<Record<string, string>> = {};
  for (const f of m[2].matchAll(/(zero|one|two|few|many|other)\s*\{((?:[^{}]|\{\w+\})*)\}/g)) formas[f[1]] = f[2];
  return formas.other === undefined ? null : { variable: m[1], formas };
}

/** A counted text in the current language, its form chosen by that language's plural rules. */
export function traducirPlural(texto: string, n: number, valores?: Record<string, unknown>): string {
  const mensaje = formasPlural(traducir(texto)) ?? formasPlural(texto);
  if (!mensaje) return traducir(texto, { ...valores, n });
  let categoria: string = "other";
  try {
    categoria = new Intl.PluralRules(idiomaActual()).select(n);
  } catch {
    // An engine without the language's rules still shows the general form.
  }
  const forma = mensaje.formas[categoria] ?? mensaje.formas.other!;
  return rellenar(forma.replace(/#/g, String(n)), { ...valores, [mensaje.variable]: n });
}
