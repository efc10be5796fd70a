// The controls both histories share: a label edited in place and a delete that asks first.
import { useState } from "react";
import { traducir } from "../../../idioma";

/** Sends the label when the field loses focus, only when it changed. */
export function EtiquetaEditable({ valor, alCambiar }: { valor: string; alCambiar: (etiqueta: string) => void }) {
  return (
    <input
      className="bench-etiqueta"
      defaultValue={valor}
      maxLength={40}
      aria-label={traducir("Etiqueta")}
      onBlur={(e) => {
        if (e.target.value.trim() !== valor) alCambiar(e.target.value);
      }}
    />
  );
}

export function BorrarConConfirmacion({ alBorrar }: { alBorrar: () => void }) {
  const [pidiendo, setPidiendo] = useState(false);
  return pidiendo ? (
    <button
      type="button"
      className="boton-fantasma bench-borrar-si"
      onClick={() => {
        setPidiendo(false);
        alBorrar();
      }}
    >
      {traducir("Sí, borrar")}
    </button>
  ) : (
    <button type="button" className="boton-fantasma bench-borrar" onClick={() => setPidiendo(true)}>
      {traducir("Borrar")}
    </button>
  );
}
