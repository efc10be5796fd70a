// Release notes of an update: only the sections newer than the running version.

type Version = [number, number, number, number];

/** A version text as four comparable numbers; null when it cannot be compared. */
export function versionComparable(texto: string): Version | null {
  const t = texto.trim();
  let m = /^(\d+)\.(\d+)\.beta(\d+)$/.exec(t);
  if (m) return [+m[1], +m[2], 0, +m[3]];
  m = /^(\d+)\.(\d+)\.(\d+)\.beta(\d+)$/.exec(t);
  if (m) return [+m[1], +m[2], +m[3] === 0 ? 0 : +m[3] + 1, +m[4]];
  m = /^(\d+)\.(\d+)\.(\d+)-beta\.(\d+)$/.exec(t);
  if (m) return [+m[1], +m[2], +m[3], +m[4]];
  m = /^(\d+)\.(\d+)\.(\d+)$/.exec(t);
  if (m) return [+m[1], +m[2], +m[3], Infinity];
  return null;
}

function masNueva(a: Version, b: Version): boolean {
  for (let i = 0; i < 4; i++) if (a[i] !== b[i]) return a[i] > b[i];
  return false;
}

export interface Seccion {
  version: string | null;
  texto: string;
}

/** The notes to show to a user running `actual`. */
export function notasVisibles(notas: string | null | undefined, actual: string): Seccion[] {
  const texto = notas ?? "";
  const lineas = texto.split("\n");
  if (!lineas.some((l) => l.startsWith("## "))) return texto.trim() ? [{ version: null, texto }] : [];
  const piezas: string[][] = [];
  for (const l of lineas) {
    if (l.startsWith("## ") || piezas.length === 0) piezas.push([l]);
    else piezas[piezas.length - 1].push(l);
  }
  const propia = versionComparable(actual);
  return piezas
    .filter((p) => p[0].startsWith("## "))
    .map((p) => ({ version: p[0].replace(/^##/, "").trim(), texto: p.slice(1).join("\n").trim() }))
    .filter((s) => {
      if (!s.texto) return false;
      const v = versionComparable(s.version);
      return v === null || propia === null || masNueva(v, propia);
    });
}
