// One game's saves as the native side tells them: its copies and where it saves, its save slots,
// whether its copies are made on their own and the cloud's copy; read again on every save event.
import { useCallback, useEffect, useRef, useState } from "react";
import { ROJO } from "../../avisos";
import type { Remota } from "../../formas.gen";
import { escuchar, invocar, textoDeError } from "../../puente";

export interface Copia {
  archivo: string;
  fecha: number;
  motivo: string;
  tamano: number;
  hueco: number | null;
  fijada: boolean;
  danada: boolean;
}

export interface Hueco {
  n: number;
  nombre: string;
  fecha: number;
  tamano: number;
}

export interface EstadoHuecos {
  activo: number;
  lista: Hueco[];
  aviso: string | null;
  maximo: number;
}

export interface Ubicacion {
  tipo: string;
  ruta: string;
  tamano: number;
  archivos: number;
  compartida: boolean;
  copiar: boolean;
}

export function leerUbicaciones(v: unknown): Ubicacion[] {
  const lista = (v as { ubicaciones?: unknown } | null)?.ubicaciones;
  if (!Array.isArray(lista)) return [];
  return lista
    .filter((u): u is Record<string, unknown> => typeof u === "object" && u !== null && typeof u.ruta === "string")
    .map((u) => ({
      tipo: typeof u.tipo === "string" ? u.tipo : "partida",
      ruta: u.ruta as string,
      tamano: typeof u.tamano === "number" ? u.tamano : 0,
      archivos: typeof u.archivos === "number" ? u.archivos : 0,
      compartida: u.compartida === true,
      copiar: u.copiar !== false,
    }));
}

/** The lowest slot number not in use, or null when every allowed number is taken. */
export function huecoLibre(estado: EstadoHuecos): number | null {
  const usados = new Set(estado.lista.map((h) => h.n));
  for (let n = 1; n <= estado.maximo; n++) if (!usados.has(n)) return n;
  return null;
}

export function leerCopias(v: unknown): Copia[] {
  const copias = (v as { copias?: unknown } | null)?.copias;
  if (!Array.isArray(copias)) return [];
  return copias
    .filter((c): c is Record<string, unknown> => typeof c === "object" && c !== null && typeof c.archivo === "string")
    .map((c) => ({
      archivo: c.archivo as string,
      fecha: typeof c.fecha === "number" ? c.fecha : 0,
      motivo: typeof c.motivo === "string" ? c.motivo : "manual",
      tamano: typeof c.tamano === "number" ? c.tamano : 0,
      hueco: typeof c.hueco === "number" ? c.hueco : null,
      fijada: c.fijada === true,
      danada: c.danada === true,
    }));
}

export function leerHuecos(v: unknown): EstadoHuecos | null {
  if (typeof v !== "object" || v === null) return null;
  const o = v as Record<string, unknown>;
  if (typeof o.activo !== "number" || !Array.isArray(o.lista)) return null;
  const lista = o.lista
    .filter((h): h is Record<string, unknown> => typeof h === "object" && h !== null && typeof h.n === "number")
    .map((h) => ({
      n: h.n as number,
      nombre: typeof h.nombre === "string" ? h.nombre : String(h.n),
      fecha: typeof h.fecha === "number" ? h.fecha : 0,
      tamano: typeof h.tamano === "number" ? h.tamano : 0,
    }));
  return {
    activo: o.activo,
    lista,
    aviso: typeof o.aviso === "string" && o.aviso ? o.aviso : null,
    maximo: typeof o.maximo === "number" && o.maximo > 0 ? o.maximo : 10,
  };
}

export function usarPartidasJuego(id: string, alAvisar: (texto: string, color: string) => void) {
  const [copias, setCopias] = useState<Copia[] | null>(null);
  const [ubicaciones, setUbicaciones] = useState<Ubicacion[] | null>(null);
  const [huecos, setHuecos] = useState<EstadoHuecos | null>(null);
  const [remota, setRemota] = useState<Remota | null>(null);
  const [auto, setAuto] = useState<boolean | null>(null);
  const vivo = useRef(true);

  const cargar = useCallback(() => {
    invocar("savevyr_partidas", { id })
      .then((p) => {
        if (!vivo.current) return;
        setCopias(leerCopias(p));
        setUbicaciones(leerUbicaciones(p));
      })
      .catch((e) => {
        if (!vivo.current) return;
        setCopias([]);
        setUbicaciones([]);
        alAvisar(textoDeError(e), ROJO);
      });
    invocar("huecos_estado", { id })
      .then((h) => vivo.current && setHuecos(leerHuecos(h)))
      .catch(() => vivo.current && setHuecos(null));
    invocar("savevyr_auto", { id })
      .then((a) => vivo.current && setAuto(a))
      .catch(() => vivo.current && setAuto(null));
    // The cloud's copy is extra: without it (or without a cloud) the page is the same.
    invocar("nube_remota", { id })
      .then((r) => vivo.current && setRemota(r ?? null))
      .catch(() => vivo.current && setRemota(null));
  }, [id, alAvisar]);

  useEffect(() => {
    vivo.current = true;
    cargar();
    const quitar = escuchar("savevyr", (ev) => {
      if (!ev || ev.id === undefined || ev.id === id) cargar();
    });
    return () => {
      vivo.current = false;
      void quitar.then((f) => f());
    };
  }, [id, cargar]);

  return { copias, ubicaciones, huecos, remota, auto, cargar, vivo };
}
