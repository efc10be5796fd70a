import { useEffect } from "react";
import { hayDialogoAbierto, ponerModoMandoAbierto } from "../dialogos";
import { traducir } from "../idioma";

/** Playvyr's place until the gamepad mode is built with the library. */
export function ModoMando({ alCerrar }: { alCerrar: () => void }) {
  useEffect(() => {
    ponerModoMandoAbierto(true);
    const tecla = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !hayDialogoAbierto()) alCerrar();
    };
    window.addEventListener("keydown", tecla);
    return () => {
      ponerModoMandoAbierto(false);
      window.removeEventListener("keydown", tecla);
    };
  }, [alCerrar]);
  return (
    <div className="modo-mando" role="dialog" aria-label="Playvyr">
      <h1>Playvyr</h1>
      <button type="button" className="boton-neon" onClick={alCerrar}>
        {traducir("Cerrar")}
      </button>
    </div>
  );
}
