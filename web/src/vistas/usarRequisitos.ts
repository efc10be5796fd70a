// The requirement levels, a game's requirement detail and the release dates, asked again whenever the native side
// learns new requirements (`requisitos`) or this PC's hardware changes (`hw`).
import { useEffect, useState } from "react";
import { escuchar, invocar } from "../puente";
import { leerDetalle, leerNiveles, type DetalleRequisitos, type NivelRequisitos } from "./requisitos";

/** Runs `cargar` now and on each of `eventos`; `cargar` gets a check that the caller still wants the answer. */
function alCargarYEnEventos(eventos: string[], cargar: (vivo: () => boolean) => void): () => void {
  let vivo = true;
  let turno = 0;
  const pedir = () => {
    // Only the newest answer counts: an older one arriving late would show stale levels.
    const mio = ++turno;
    cargar(() => vivo && mio === turno);
  };
  pedir();
  const quitar = eventos.map((e) => escuchar(e, pedir));
  return () => {
    vivo = false;
    for (const q of quitar) void q.then((f) => f());
  };
}

/** Game id → level, loaded while the library page is shown. */
export function usarNivelesRequisitos(activa: boolean): Record<string, NivelRequisitos> {
  const [niveles, setNiveles] = useState<Record<string, NivelRequisitos>>({});
  useEffect(() => {
    if (!activa) return;
    return alCargarYEnEventos(["requisitos", "hw"], (vivo) => {
      invocar("requisitos_niveles")
        .then((n) => vivo() && setNiveles(leerNiveles(n)))
        .catch(() => {});
    });
  }, [activa]);
  return niveles;
}

/** The game's requirement detail; undefined while the first answer is awaited. */
export function usarDetalleRequisitos(id: string): DetalleRequisitos | null | undefined {
  const [detalle, setDetalle] = useState<DetalleRequisitos | null | undefined>(undefined);
  useEffect(() => {
    setDetalle(undefined);
    return alCargarYEnEventos(["requisitos"], (vivo) => {
      invocar("requisitos_detalle", { id })
        .then((d) => vivo() && setDetalle(leerDetalle(d)))
        .catch(() => vivo() && setDetalle(null));
    });
  }, [id]);
  return detalle;
}

/** Game id → release time (UTC seconds), loaded while the library page is shown. */
export function usarFechasSalida(activa: boolean): Record<string, number> {
  const [fechas, setFechas] = useState<Record<string, number>>({});
  useEffect(() => {
    if (!activa) return;
    return alCargarYEnEventos(["requisitos"], (vivo) => {
      invocar("fechas_salida")
        .then((f) => vivo() && setFechas(leerFechas(f)))
        .catch(() => {});
    });
  }, [activa]);
  return fechas;
}

/** Whole non-negative seconds only: anything else is no date. */
export function leerFechas(v: unknown): Record<string, number> {
  const r: Record<string, number> = {};
  if (typeof v !== "object" || v === null || Array.isArray(v)) return r;
  for (const [id, s] of Object.entries(v)) if (typeof s === "number" && Number.isSafeInteger(s) && s >= 0) r[id] = s;
  return r;
}
