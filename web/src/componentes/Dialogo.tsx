import { useLayoutEffect, useRef, useSyncExternalStore, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { apilarDialogo, modoMandoAbierto, suscribirDialogos } from "../dialogos";
import { traducir } from "../idioma";

export interface PropsDialogo {
  ancho?: "estrecho" | "normal" | "ancho" | "enorme";
  color?: string;
  icono?: ReactNode;
  titulo?: ReactNode;
  subtitulo?: ReactNode;
  children?: ReactNode;
  pie?: ReactNode;
  /** Without it there is no close button and neither Escape nor the backdrop closes. */
  alCerrar?: () => void;
  cerrarAlFondo?: boolean;
}

export function Dialogo({
  ancho = "normal",
  color = "#ff9000",
  icono,
  titulo,
  subtitulo,
  children,
  pie,
  alCerrar,
  cerrarAlFondo = true,
}: PropsDialogo) {
  const cierre = useRef(alCerrar);
  cierre.current = alCerrar;
  const capaAlta = useSyncExternalStore(suscribirDialogos, modoMandoAbierto, modoMandoAbierto);

  // The stack asks for the latest close action at the moment Escape is pressed.
  useLayoutEffect(() => apilarDialogo(() => cierre.current?.()).quitar, []);

  return createPortal(
    <div
      className={`dialogo-fondo${capaAlta ? " dialogo-capa-alta" : ""}`}
      onClick={(e) => {
        if (e.target === e.currentTarget && cerrarAlFondo && alCerrar) alCerrar();
      }}
    >
      <div
        className={`dialogo dialogo-${ancho}`}
        role="dialog"
        aria-modal="true"
        style={{ ["--acento" as string]: color }}
      >
        {alCerrar && (
          <button type="button" className="dialogo-cerrar" title={traducir("Cerrar")} onClick={alCerrar}>
            ×
          </button>
        )}
        {(icono || titulo || subtitulo) && (
          <header className="dialogo-cabecera">
            {icono && <div className="dialogo-icono">{icono}</div>}
            <div>
              {titulo && <h2 className="dialogo-titulo">{titulo}</h2>}
              {subtitulo && <p className="dialogo-subtitulo">{subtitulo}</p>}
            </div>
          </header>
        )}
        <div className="dialogo-cuerpo">{children}</div>
        {pie && <footer className="dialogo-pie">{pie}</footer>}
      </div>
    </div>,
    document.body,
  );
}
