// The section's settings as juegos.json keeps them, and the changes the page makes to them.
// Streams come from outside: only the members shown are read, each as plain text.

export interface Categoria {
  id: string;
  nombre: string;
}

export interface AjustesJuegos {
  ocultos: string[];
  categorias: Categoria[];
  idiomas: string[];
  por_juego: Record<string, string[]>;
  extra?: string[];
}

export interface Directo {
  canal: string;
  nombre: string;
  titulo: string;
  espectadores: number;
  idioma: string;
}

export interface JuegoEnDirecto {
  juego: string;
  directos: unknown[];
  tuyo: boolean;
  oculto: boolean;
}

export function ajustesDe(valor: unknown): AjustesJuegos {
  const o = (valor && typeof valor === "object" ? valor : {}) as Record<string, unknown>;
  const textos = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
  const por: Record<string, string[]> = {};
  if (o.por_juego && typeof o.por_juego === "object")
    for (const [k, v] of Object.entries(o.por_juego as Record<string, unknown>)) por[k] = textos(v);
  const categorias = Array.isArray(o.categorias)
    ? o.categorias
        .filter((c): c is Categoria => !!c && typeof c === "object" && typeof c.id === "string" && typeof c.nombre === "string")
        .map((c) => ({ id: c.id, nombre: c.nombre }))
    : [];
  const r: AjustesJuegos = { ocultos: textos(o.ocultos), categorias, idiomas: textos(o.idiomas), por_juego: por };
  const extra = textos(o.extra);
  if (extra.length) r.extra = extra;
  return r;
}

export function directoDe(valor: unknown): Directo | null {
  if (!valor || typeof valor !== "object") return null;
  const o = valor as Record<string, unknown>;
  if (typeof o.c !== "string") return null;
  const texto = (v: unknown) => (typeof v === "string" ? v : "");
  const v = typeof o.v === "number" && Number.isInteger(o.v) && o.v >= 0 ? o.v : 0;
  return { canal: o.c, nombre: texto(o.n) || o.c, titulo: texto(o.t), espectadores: v, idioma: texto(o.i) };
}

export function directosDe(j: JuegoEnDirecto): Directo[] {
  return j.directos.map(directoDe).filter((d): d is Directo => d !== null);
}

export function espectadores(j: JuegoEnDirecto): number {
  return directosDe(j).reduce((s, d) => s + d.espectadores, 0);
}

const mismo = (a: string, b: string) => a.toLocaleLowerCase() === b.toLocaleLowerCase();

export function conOculto(a: AjustesJuegos, juego: string, oculto: boolean): AjustesJuegos {
  const ocultos = a.ocultos.filter((o) => !mismo(o, juego));
  if (oculto) ocultos.push(juego);
  return { ...a, ocultos };
}

export function conIdiomas(a: AjustesJuegos, idiomas: string[]): AjustesJuegos {
  return { ...a, idiomas: [...idiomas].sort() };
}

// null: the game follows the general filter again.
export function conIdiomasDeJuego(a: AjustesJuegos, juego: string, idiomas: string[] | null): AjustesJuegos {
  const por_juego = { ...a.por_juego };
  if (idiomas === null) delete por_juego[juego];
  else por_juego[juego] = [...idiomas].sort();
  return { ...a, por_juego };
}

export function conCategoria(a: AjustesJuegos, c: Categoria): AjustesJuegos {
  if (a.categorias.some((x) => x.id === c.id)) return a;
  return { ...a, categorias: [...a.categorias, { id: c.id, nombre: c.nombre }] };
}

export function sinCategoria(a: AjustesJuegos, juego: string): AjustesJuegos {
  return { ...a, categorias: a.categorias.filter((c) => !mismo(c.nombre, juego)) };
}

export function alternar(lista: string[], idioma: string): string[] {
  return lista.includes(idioma) ? lista.filter((x) => x !== idioma) : [...lista, idioma].sort();
}

// A game's row shows this many streams at first, and grows by as many up to the most.
export const DIRECTOS_AL_PRINCIPIO = 5;
export const DIRECTOS_MAS = 5;
export const DIRECTOS_COMO_MUCHO = 20;

// How many of a game's streams the row shows after one more "Ver más".
export function masDirectos(mostrados: number): number {
  return Math.min(mostrados + DIRECTOS_MAS, DIRECTOS_COMO_MUCHO);
}

// Whether "Ver más" is offered: more streams remain and fewer than the most are shown.
export function hayMasDirectos(total: number, mostrados: number): boolean {
  return total > mostrados && mostrados < DIRECTOS_COMO_MUCHO;
}

// The Twitch channels already followed, by login in lower case (logins are case-blind).
export function seguidosEnTwitch(lista: readonly { plataforma: string; id: string }[]): Set<string> {
  return new Set(lista.filter((c) => c.plataforma === "twitch").map((c) => c.id.toLowerCase()));
}

// The language codes the streams of every game carry, and those chosen (a choice stays offered
// while no stream of it is live, so it can be undone), each once, in the order of their names.
export function idiomasOfrecidos(
  juegos: readonly JuegoEnDirecto[],
  nombre: (codigo: string) => string,
  elegidos: AjustesJuegos | null = null,
): string[] {
  const codigos = new Set<string>(elegidos ? [...elegidos.idiomas, ...Object.values(elegidos.por_juego).flat()] : []);
  for (const j of juegos) for (const d of directosDe(j)) if (d.idioma) codigos.add(d.idioma);
  return [...codigos].sort((a, b) => nombre(a).localeCompare(nombre(b)) || (a < b ? -1 : a > b ? 1 : 0));
}

// A language picker's label: every language, one or two names, or how many.
export function etiquetaIdiomas(
  elegidos: readonly string[],
  nombre: (codigo: string) => string,
  textos: { todos: string; cuantos: (n: number) => string },
): string {
  if (elegidos.length === 0) return textos.todos;
  if (elegidos.length <= 2) return elegidos.map(nombre).join(", ");
  return textos.cuantos(elegidos.length);
}

// A game's streams as its row shows them: of its own languages when it has a list of its own,
// else of the general ones; an empty list keeps every stream.
export function directosMostrados(j: JuegoEnDirecto, a: AjustesJuegos): Directo[] {
  const idiomas = Object.hasOwn(a.por_juego, j.juego) ? a.por_juego[j.juego] : a.idiomas;
  const todos = directosDe(j);
  return idiomas.length === 0 ? todos : todos.filter((d) => idiomas.includes(d.idioma));
}

// Whether a game keeps its row: with a list of its own, when it is a followed category, or when
// streams remain.
export function juegoListado(j: JuegoEnDirecto, a: AjustesJuegos): boolean {
  return Object.hasOwn(a.por_juego, j.juego) || !j.tuyo || directosMostrados(j, a).length > 0;
}

// The category search: asked this long after the last keystroke, for a text of at least so many
// characters, of which the field keeps at most the last figure.
export const ESPERA_BUSQUEDA = 450;
export const MIN_BUSQUEDA = 2;
export const MAX_BUSQUEDA = 60;

// The text to search for, trimmed, or null when it is too short to be asked.
export function textoDeBusqueda(texto: string): string | null {
  const t = texto.trim();
  return [...t].length >= MIN_BUSQUEDA ? t : null;
}

export interface ChipJuego {
  nombre: string;
  oculto: boolean;
  // No stream of it is live now (or the data have no row for it).
  sinDirectos: boolean;
  // A followed category, which the picker can also stop following.
  categoria: boolean;
}

// The game picker's chips: the user's games, then the followed categories, each name once.
export function chipsDeJuegos(juegos: readonly JuegoEnDirecto[], a: AjustesJuegos): ChipJuego[] {
  const nombres: string[] = [];
  const anadir = (n: string) => {
    if (!nombres.some((x) => mismo(x, n))) nombres.push(n);
  };
  for (const j of juegos) if (j.tuyo) anadir(j.juego);
  for (const c of a.categorias) anadir(c.nombre);
  return nombres.map((nombre) => {
    const j = juegos.find((x) => mismo(x.juego, nombre));
    return {
      nombre,
      oculto: a.ocultos.some((o) => mismo(o, nombre)),
      sinDirectos: !j || directosDe(j).length === 0,
      categoria: a.categorias.some((c) => mismo(c.nombre, nombre)),
    };
  });
}

// A search result as the picker sees it: shown already (nothing to do), hidden (shown again), or
// new (followed as a category, and shown).
export function resultadoYaMostrado(chips: readonly ChipJuego[], c: Categoria): boolean {
  return chips.some((x) => mismo(x.nombre, c.nombre) && !x.oculto);
}

export function conResultado(a: AjustesJuegos, chips: readonly ChipJuego[], c: Categoria): AjustesJuegos {
  if (chips.some((x) => mismo(x.nombre, c.nombre) && x.oculto)) return conOculto(a, c.nombre, false);
  return conOculto(conCategoria(a, c), c.nombre, false);
}

// Hidden by the settings in use: the page's own, which a save changes at once, before the data
// that come back with the native side's flag.
export function ocultoEn(a: AjustesJuegos, juego: string): boolean {
  return a.ocultos.some((o) => mismo(o, juego));
}
