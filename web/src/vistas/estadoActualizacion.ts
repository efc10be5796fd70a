// The update dialog's one state machine: offer, download, install, failure and, where the
// package is installed by hand, where it was left. Every state can be closed; closing never
// stops a download, and reopening shows the state as it is now.

export interface Actualizacion {
  version: string;
  actual?: string;
  notas?: string;
  descarga?: boolean | string;
  simulada?: boolean;
}

export type Fase =
  | { fase: "oferta" }
  /** `progreso`: a fraction, −1 when the total is unknown, null before the first report. */
  | { fase: "descargando"; progreso: number | null }
  | { fase: "instalando" }
  | { fase: "fallo"; texto: string }
  | { fase: "descargada"; ruta: string };

export interface EstadoActualizacion {
  registro: Actualizacion | null;
  /** The package is installed by hand: known from the record or from where the download ended. */
  aMano: boolean;
  fase: Fase;
  abierto: boolean;
}

export type AccionActualizacion =
  | { tipo: "registro"; registro: Actualizacion | null }
  | { tipo: "abrir" }
  | { tipo: "cerrar" }
  | { tipo: "juego" }
  | { tipo: "instalar" }
  | { tipo: "progreso"; hecho: number; total: number | null }
  | { tipo: "respuesta"; ruta: string | null }
  | { tipo: "rechazo"; texto: string }
  | { tipo: "simulacion_terminada" };

export const ESTADO_INICIAL: EstadoActualizacion = {
  registro: null,
  aMano: false,
  fase: { fase: "oferta" },
  abierto: false,
};

/** A download or an install under way: the record it is for stays until it ends. */
export function enCurso(e: EstadoActualizacion): boolean {
  return e.fase.fase === "descargando" || e.fase.fase === "instalando";
}

export function esActualizacion(v: unknown): v is Actualizacion {
  return typeof v === "object" && v !== null && typeof (v as { version?: unknown }).version === "string";
}

export function transicion(e: EstadoActualizacion, a: AccionActualizacion): EstadoActualizacion {
  switch (a.tipo) {
    case "registro": {
      const r = a.registro;
      if (!r) {
        if (enCurso(e) || e.registro?.simulada) return e;
        return ESTADO_INICIAL;
      }
      const misma = e.registro?.version === r.version;
      // Another version starts over from its offer, unless something is under way.
      const fase = misma || enCurso(e) ? e.fase : ({ fase: "oferta" } as Fase);
      // A record without the by-hand mark (the pending one has none) does not undo what is known.
      const aMano = Boolean(r.descarga) || (misma && e.aMano);
      return { ...e, registro: misma ? { ...e.registro, ...r, descarga: aMano } : r, aMano, fase };
    }
    case "abrir":
      return e.registro ? { ...e, abierto: true } : e;
    case "cerrar":
      // A failure was seen: the next opening offers the update again.
      return { ...e, abierto: false, fase: e.fase.fase === "fallo" ? { fase: "oferta" } : e.fase };
    case "juego":
      return e.fase.fase === "oferta" ? { ...e, abierto: false } : e;
    case "instalar":
      if (!e.registro || (e.fase.fase !== "oferta" && e.fase.fase !== "fallo")) return e;
      return { ...e, fase: { fase: "descargando", progreso: e.registro.simulada ? 0 : null } };
    case "progreso": {
      if (e.fase.fase !== "descargando") return e;
      const progreso = a.total ? a.hecho / a.total : -1;
      // Installing in place follows a complete download; by hand, the answer says where it is.
      if (progreso >= 1 && !e.aMano && !e.registro?.simulada) return { ...e, fase: { fase: "instalando" } };
      return { ...e, fase: { fase: "descargando", progreso } };
    }
    case "respuesta":
      if (!enCurso(e)) return e;
      if (a.ruta) return { ...e, aMano: true, abierto: true, fase: { fase: "descargada", ruta: a.ruta } };
      return { ...e, fase: { fase: "instalando" } };
    case "rechazo":
      if (!enCurso(e)) return e;
      return { ...e, fase: { fase: "fallo", texto: a.texto } };
    case "simulacion_terminada":
      return ESTADO_INICIAL;
  }
}
