// The recorder page's one store: the recorder's state polled from the native side, the settings
// being edited (saved a moment after the last change) and their estimate, and the last error.
import { useCallback, useEffect, useRef, useState } from "react";
import { invocar, textoDeError } from "../../../puente";
import type { Accion } from "./Tarjetas";
import { type Ajustes, type Calculo, type EstadoGrabador, GUARDAR_MS, esEstado } from "./tipos";

export interface Grabador {
  estado: EstadoGrabador | null;
  ajustes: Ajustes | null;
  calculo: Calculo | null;
  errorAccion: string | null;
  ponerError: (e: unknown) => void;
  cambiar: (parche: Partial<Ajustes>) => void;
  accion: Accion;
}

export function usarGrabador(): Grabador {
  const [estado, setEstado] = useState<EstadoGrabador | null>(null);
  const [ajustes, setAjustes] = useState<Ajustes | null>(null);
  const [calculo, setCalculo] = useState<Calculo | null>(null);
  const [errorAccion, setErrorAccion] = useState<string | null>(null);
  const guardado = useRef<number | null>(null);
  const vivo = useRef(true);

  const leer = useCallback(() => {
    invocar("replay_estado")
      .then((e) => {
        if (!vivo.current || !esEstado(e)) return;
        setEstado(e);
        setAjustes((a) => a ?? (e.ajustes as Ajustes));
      })
      .catch(() => {});
  }, []);

  useEffect(() => {
    vivo.current = true;
    leer();
    return () => {
      vivo.current = false;
      if (guardado.current !== null) window.clearTimeout(guardado.current);
    };
  }, [leer]);

  const grabandoAhora = !!estado?.grabacion;
  useEffect(() => {
    const id = window.setInterval(leer, grabandoAhora ? 1000 : 2000);
    return () => window.clearInterval(id);
  }, [leer, grabandoAhora]);

  // What is being captured decides the sound tracks (the desktop has no "rest of the PC" of its
  // own): the estimate is asked again when a capture starts, ends or changes target.
  const objetivo = estado?.grabando
    ? `captura:${estado.grabando.juego}`
    : estado?.grabacion
      ? `grabacion:${estado.grabacion.nombre}`
      : "ninguna";
  useEffect(() => {
    if (!ajustes) return;
    let vigente = true;
    invocar("replay_calcular", { ajustes, segundos: ajustes.segundos })
      .then((c) => {
        if (vigente && vivo.current && c) setCalculo(c as Calculo);
      })
      .catch(() => {});
    return () => {
      vigente = false;
    };
  }, [ajustes, objetivo]);

  const cambiar = useCallback((parche: Partial<Ajustes>) => {
    setAjustes((a) => {
      if (!a) return a;
      const nuevos = { ...a, ...parche };
      if (guardado.current !== null) window.clearTimeout(guardado.current);
      guardado.current = window.setTimeout(() => {
        guardado.current = null;
        invocar("replay_guardar", { ajustes: nuevos })
          .then((e) => {
            if (vivo.current && esEstado(e)) setEstado(e);
          })
          .catch((e) => vivo.current && setErrorAccion(textoDeError(e)));
      }, GUARDAR_MS);
      return nuevos;
    });
  }, []);

  const ponerError = useCallback((e: unknown) => setErrorAccion(textoDeError(e)), []);

  const accion: Accion = (p, ms) =>
    p.then(
      () => {
        setErrorAccion(null);
        window.setTimeout(leer, ms);
      },
      (e) => setErrorAccion(textoDeError(e)),
    );

  return { estado, ajustes, calculo, errorAccion, ponerError, cambiar, accion };
}
