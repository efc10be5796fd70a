// What the advanced-sensors card, the pre-test dialog and the update notice make of the status.
import type { EstadoSensores } from "../../formas.gen";
import { traducir } from "../../idioma";
import { esLinux } from "../../plataforma";

export type { EstadoSensores };

export function esEstadoSensores(v: unknown): v is EstadoSensores {
  const e = v as EstadoSensores | null;
  return typeof e === "object" && e !== null && typeof e.activo === "boolean" && typeof e.incluida === "number";
}

export type Insignia = "pausa" | "activados" | "apagados";

export function insignia(e: EstadoSensores): Insignia {
  if (e.bloqueado === "antitrampas") return "pausa";
  return e.activo && e.pawnio ? "activados" : "apagados";
}

/** The live line, or null when there is none to show; "Leyendo…" while nothing has been read. */
export function lineaViva(e: EstadoSensores): string | null {
  if (!e.activo || !e.pawnio || !e.cpu) return null;
  const partes: string[] = [];
  const { temp, vatios, ram } = e.cpu;
  if (typeof temp === "number") partes.push(`${temp.toFixed(1)} °C`);
  if (typeof vatios === "number") partes.push(`${Math.round(vatios)} W`);
  if (ram && ram.cl !== 0) {
    const velocidad = ram.mts > 0 ? `${ram.mts} MT/s ` : "";
    partes.push(`RAM ${velocidad}CL${[ram.cl, ram.trcd, ram.trp, ram.tras].join("-")}`);
  }
  return partes.length ? partes.join(" · ") : traducir("Leyendo…");
}

export type Boton = "activar" | "actualizar" | "quitar";

export function botones(e: EstadoSensores): Boton[] {
  if (e.tienda) return [];
  if (!e.activo) return ["activar"];
  return e.actualizar ? ["actualizar", "quitar"] : ["quitar"];
}

export const CLAVE_AVISO_VERSION = "sensores_aviso_version";
export const CLAVE_NO_PREGUNTAR = "bench_pawnio_no_preguntar";

/** The update notice shows for an older installed service, until "Ahora no" for this version. */
export function mostrarAvisoVersion(e: EstadoSensores, guardado: string | null): boolean {
  return !e.tienda && e.activo && e.actualizar && guardado !== String(e.incluida);
}

export type Pregunta = "ninguna" | "actualizar" | "activar";

/** What the pre-test dialog asks before a test starts (null status: the service was not asked). */
export function preguntaPrevia(e: EstadoSensores | null, noPreguntar: string | null): Pregunta {
  if (!e || e.tienda || !e.compatible) return "ninguna";
  if (e.activo && e.actualizar) return "actualizar";
  if (e.activo || noPreguntar === "1") return "ninguna";
  return "activar";
}

/** What the user does while the service installs: the system's own permission step. */
export function textoEsperaPermiso(linux: boolean = esLinux): string {
  return linux
    ? traducir("Escribe tu contraseña de administrador cuando el sistema te la pida y espera un momento…")
    : traducir("Acepta el permiso de Windows y espera un momento…");
}
