// The window's settings: read once, changed and saved from any page, and the language and the
// personal gamepad they pick applied as they change.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { ajustesPorDefecto, guardarAjustes, leerAjustes, type Ajustes } from "../ajustes";
import { cargarIdioma, ponerIdioma, resolverIdioma } from "../idioma";
import { ponerMandoPersonal } from "../mando";
import { invocar } from "../puente";

export function usarAjustesVentana() {
  const [ajustes, setAjustes] = useState<Ajustes>(leerAjustes);
  const [, repintar] = useReducer((n: number) => n + 1, 0);
  const ajustesRef = useRef(ajustes);
  ajustesRef.current = ajustes;

  // The main window resolves its language on every paint; a change reaches the native side.
  const codigo = resolverIdioma(ajustes.idioma);
  ponerIdioma(codigo, ajustes.idioma);
  // Moves once the native side speaks the language the user switched to: the page is drawn anew
  // and reads again what the native side said (its errors and states) in that language.
  const [vueltaIdioma, setVueltaIdioma] = useState(0);
  const anterior = useRef<string | null>(null);
  useEffect(() => {
    let vivo = true;
    const cambio = anterior.current !== null && anterior.current !== codigo;
    anterior.current = codigo;
    invocar("idioma_cambiar", { idioma: codigo }).then(
      () => {
        if (vivo && cambio) setVueltaIdioma((n) => n + 1);
      },
      () => {},
    );
    void cargarIdioma(codigo).then((nueva) => {
      if (nueva && vivo) repintar();
    });
    return () => {
      vivo = false;
    };
  }, [codigo]);

  useEffect(() => ponerMandoPersonal(ajustes.mandoPersonal), [ajustes.mandoPersonal]);

  const cambiarAjustes = useCallback((cambio: Partial<Ajustes>) => {
    const nuevos = { ...ajustesRef.current, ...cambio } as Ajustes;
    ajustesRef.current = nuevos;
    setAjustes(nuevos);
    void guardarAjustes(nuevos);
  }, []);

  const reemplazarAjustes = useCallback((otros: Record<string, unknown>) => {
    const nuevos = { ...ajustesPorDefecto(), ...otros } as Ajustes;
    ajustesRef.current = nuevos;
    setAjustes(nuevos);
    void guardarAjustes(nuevos);
  }, []);

  return { ajustes, ajustesRef, cambiarAjustes, reemplazarAjustes, vueltaIdioma };
}
