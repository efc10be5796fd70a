// Checks values against the declared shapes of commands and events (src/puente/comandos_formas.txt,
// generated into formas.gen.ts). The native side checks with the same declarations.
import { FORMAS_COMANDOS, FORMAS_EVENTOS, TIPOS, type ComandosDeclarados, type EventosDeclarados } from "./formas.gen";

export type Forma =
  | { c: "texto" | "logico" | "entero" | "real" | "nulo" | "json" }
  | { c: "literal" | "nombre"; v: string }
  | { c: "lista" | "tupla" | "mapa" | "alternativas"; de: Forma[] }
  | { c: "objeto"; campos: { clave: string; opcional?: boolean; forma: Forma }[] };

function resolver(f: Forma): Forma | undefined {
  let actual: Forma | undefined = f;
  for (let i = 0; actual && actual.c === "nombre" && i < 32; i++) actual = TIPOS[actual.v];
  return actual && actual.c !== "nombre" ? actual : undefined;
}

function describir(f: Forma): string {
  switch (f.c) {
    case "literal":
      return JSON.stringify(f.v);
    case "nombre":
      return f.v;
    case "lista":
      return `[${describir(f.de[0])}]`;
    case "tupla":
      return `[${f.de.map(describir).join(", ")}]`;
    case "mapa":
      return `mapa<${describir(f.de[0])}>`;
    case "alternativas":
      return f.de.map(describir).join(" | ");
    default:
      return f.c;
  }
}

function esObjeto(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** Every place where `valor` differs from `forma`, one line each; empty when it fits. */
export function validar(forma: Forma, valor: unknown, ruta = ""): string[] {
  const f = resolver(forma);
  const donde = ruta || "(answer)";
  const mal = () => [`${donde}: expected ${describir(forma)}, got ${JSON.stringify(valor)?.slice(0, 80)}`];
  if (!f) return [`${donde}: unknown type ${describir(forma)}`];
  switch (f.c) {
    case "json":
      return [];
    case "texto":
      return typeof valor === "string" ? [] : mal();
    case "logico":
      return typeof valor === "boolean" ? [] : mal();
    case "entero":
      return Number.isInteger(valor) ? [] : mal();
    case "real":
      return typeof valor === "number" && Number.isFinite(valor) ? [] : mal();
    case "nulo":
      return valor === null ? [] : mal();
    case "literal":
      return valor === f.v ? [] : mal();
    case "lista":
      return Array.isArray(valor) ? valor.flatMap((x, i) => validar(f.de[0], x, `${ruta}[${i}]`)) : mal();
    case "tupla":
      return Array.isArray(valor) && valor.length === f.de.length
        ? valor.flatMap((x, i) => validar(f.de[i], x, `${ruta}[${i}]`))
        : mal();
    case "mapa":
      return esObjeto(valor)
        ? Object.entries(valor).flatMap(([k, x]) => validar(f.de[0], x, ruta ? `${ruta}.${k}` : k))
        : mal();
    case "objeto":
      if (!esObjeto(valor)) return mal();
      return f.campos.flatMap((c) => {
        const sub = ruta ? `${ruta}.${c.clave}` : c.clave;
        if (!Object.hasOwn(valor, c.clave)) return c.opcional ? [] : [`${sub}: missing`];
        return validar(c.forma, valor[c.clave], sub);
      });
    case "alternativas": {
      let mejor: string[] | undefined;
      for (const x of f.de) {
        const sub = validar(x, valor, ruta);
        if (sub.length === 0) return [];
        const rx = resolver(x);
        const mismaClase = rx && rx.c === "objeto" && esObjeto(valor);
        if (mismaClase && (!mejor || sub.length < mejor.length)) mejor = sub;
      }
      return mejor ?? mal();
    }
    default:
      return [];
  }
}

export function validarRespuesta<C extends keyof ComandosDeclarados>(cmd: C, valor: unknown): string[] {
  return validar(FORMAS_COMANDOS[cmd].respuesta, valor);
}

export function validarArgumentos<C extends keyof ComandosDeclarados>(cmd: C, args: unknown): string[] {
  return validar(FORMAS_COMANDOS[cmd].args, args ?? {});
}

export function validarEvento<E extends keyof EventosDeclarados>(nombre: E, carga: unknown): string[] {
  return validar(FORMAS_EVENTOS[nombre], carga);
}

export function estaDeclarado(cmd: string): cmd is keyof ComandosDeclarados {
  return Object.hasOwn(FORMAS_COMANDOS, cmd);
}
