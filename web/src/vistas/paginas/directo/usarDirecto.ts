// The streaming page's one store: the set-up record, the live status and the preview picture
// polled from the native side, the scene set the page edits, and the last command error.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Camara, EstadoDirecto } from "../../../formas.gen";
import { invocar, textoDeError } from "../../../puente";
import { cadenciaEstado, PREVIA_MS, tocaPrevia } from "./reglas";
import type { Escenas, General, Preparado } from "./tipos";

export interface Directo {
  preparado: Preparado | null;
  estado: EstadoDirecto | null;
  camaras: Camara[];
  previa: string | null;
  /** Why the last preview picture could not be had, until one arrives. */
  errorPrevia: string | null;
  error: string | null;
  ponerError: (e: unknown) => void;
  quitarError: () => void;
  /** Takes a set-up record some command answered. */
  tomar: (p: unknown) => void;
  leerAjustes: () => Promise<void>;
  leerEstado: () => Promise<void>;
  leerCamaras: () => Promise<void>;
  /** Sends a changed scene set; the page shows the change at once and the answer after. */
  enviarEscenas: (e: Escenas) => void;
  /** Shows a scene set change without sending it (while dragging or typing). */
  verEscenas: (e: Escenas) => void;
  cambiarGeneral: (parche: Partial<General>) => void;
  tomarEstado: (e: unknown) => void;
  /** The scene the preview asks for, when not live. */
  fijarEscenaPrevia: (id: string | null) => void;
  ahora: number;
}

export function usarDirecto(): Directo {
  const [preparado, setPreparado] = useState<Preparado | null>(null);
  const [estado, setEstado] = useState<EstadoDirecto | null>(null);
  const [camaras, setCamaras] = useState<Camara[]>([]);
  const [previa, setPrevia] = useState<string | null>(null);
  const [errorPrevia, setErrorPrevia] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [ahora, setAhora] = useState(() => Date.now());
  const vivo = useRef(true);
  const cambiosVistos = useRef(0);
  const escenaPrevia = useRef<string | null>(null);
  const activo = !!estado?.activo;
  const activoRef = useRef(activo);
  activoRef.current = activo;

  const tomar = useCallback((p: unknown) => {
    if (vivo.current && p && typeof p === "object" && "destinos" in p) setPreparado(p as Preparado);
  }, []);
  const ponerError = useCallback((e: unknown) => {
    if (vivo.current) setError(textoDeError(e));
  }, []);

  const leerAjustes = useCallback(() => invocar("replay_directo_ajustes").then(tomar, ponerError), [tomar, ponerError]);
  const leerCamaras = useCallback(
    () =>
      invocar("replay_directo_camaras").then(
        (c) => {
          if (vivo.current) setCamaras(Array.isArray(c) ? c : []);
        },
        () => {
          if (vivo.current) setCamaras([]);
        },
      ),
    [],
  );
  const tomarEstado = useCallback(
    (e: unknown) => {
      if (!vivo.current || !e || typeof e !== "object") return;
      const s = e as EstadoDirecto;
      setEstado(s);
      if (s.cambios && s.cambios !== cambiosVistos.current) {
        if (cambiosVistos.current !== 0) void leerAjustes();
        cambiosVistos.current = s.cambios;
      }
    },
    [leerAjustes],
  );
  const leerEstado = useCallback(
    () =>
      invocar("replay_directo_estado").then(
        (e) => {
          tomarEstado(e);
          if (vivo.current) setAhora(Date.now());
        },
        () => {},
      ),
    [tomarEstado],
  );

  useEffect(() => {
    vivo.current = true;
    void leerAjustes();
    void leerCamaras();
    void leerEstado();
    return () => {
      vivo.current = false;
      invocar("replay_directo_probar", { si: false }).catch(() => {});
    };
  }, [leerAjustes, leerCamaras, leerEstado]);

  useEffect(() => {
    const id = window.setInterval(() => void leerEstado(), cadenciaEstado(activo));
    return () => window.clearInterval(id);
  }, [leerEstado, activo]);

  // The preview: asked often, but never twice at once, never while hidden, and slowly without focus.
  useEffect(() => {
    let pendiente = false;
    let ultima = 0;
    const id = window.setInterval(() => {
      const t = Date.now();
      if (!tocaPrevia({ oculta: document.hidden, pendiente, enfocada: document.hasFocus(), ultima, ahora: t })) return;
      pendiente = true;
      ultima = t;
      invocar("replay_directo_previa", { escena: activoRef.current ? null : escenaPrevia.current })
        .then((p) => {
          if (!vivo.current) return;
          setPrevia(typeof p === "string" && p ? p : null);
          setErrorPrevia(null);
        })
        .catch((e) => {
          if (vivo.current) setErrorPrevia(textoDeError(e));
        })
        .finally(() => {
          pendiente = false;
        });
    }, PREVIA_MS);
    return () => window.clearInterval(id);
  }, []);

  const verEscenas = useCallback((e: Escenas) => setPreparado((p) => (p ? { ...p, escenas: e } : p)), []);
  const enviarEscenas = useCallback(
    (e: Escenas) => {
      verEscenas(e);
      invocar("replay_directo_escenas", { escenas: e }).then(tomar, ponerError);
    },
    [verEscenas, tomar, ponerError],
  );

  const generalActual = useRef<General | null>(null);
  generalActual.current = preparado?.general ?? null;
  const cambiarGeneral = useCallback(
    (parche: Partial<General>) => {
      const g = generalActual.current;
      if (!g) return;
      const nuevo = { ...g, ...parche };
      setPreparado((p) => (p ? { ...p, general: nuevo } : p));
      invocar("replay_directo_general", { general: nuevo }).then(tomar, ponerError);
    },
    [tomar, ponerError],
  );

  return {
    preparado,
    estado,
    camaras,
    previa,
    errorPrevia,
    error,
    ponerError,
    quitarError: useCallback(() => setError(null), []),
    tomar,
    leerAjustes,
    leerEstado,
    leerCamaras,
    enviarEscenas,
    verEscenas,
    cambiarGeneral,
    tomarEstado,
    fijarEscenaPrevia: useCallback((id: string | null) => {
      escenaPrevia.current = id;
    }, []),
    ahora,
  };
}
