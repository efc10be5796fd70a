// The window's notices: one shown at a time, each leaving after its time or when its action is used.
import { useCallback, useEffect, useState } from "react";
import { duracionAviso, ponerAviso, type Aviso } from "../avisos";

export function usarColaAvisos() {
  const [cola, setCola] = useState<Aviso[]>([]);
  const avisar = useCallback((a: Aviso | null) => setCola((c) => ponerAviso(c, a)), []);
  const avisarTexto = useCallback((texto: string, color: string) => avisar({ texto, color }), [avisar]);
  const quitar = useCallback((a: Aviso) => setCola((c) => c.filter((otro) => otro !== a)), []);

  const primero = cola[0];
  useEffect(() => {
    if (!primero) return;
    const t = setTimeout(() => setCola((c) => (c[0] === primero ? c.slice(1) : c)), duracionAviso(primero));
    return () => clearTimeout(t);
  }, [primero]);

  return { hayAvisos: cola.length > 0, primero, avisar, avisarTexto, quitar };
}

export function AvisoActual({ aviso, alUsar }: { aviso: Aviso | undefined; alUsar: (a: Aviso) => void }) {
  if (!aviso) return null;
  return (
    <div className="aviso" role="status" style={{ ["--acento" as string]: aviso.color }}>
      <span>{aviso.texto}</span>
      {aviso.accion && (
        <button
          type="button"
          className="aviso-accion"
          onClick={() => {
            aviso.accion!.al();
            alUsar(aviso);
          }}
        >
          {aviso.accion.texto}
        </button>
      )}
    </div>
  );
}
