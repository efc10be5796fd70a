// The scene editor's own fields: colour swatches, a labelled row and a slider that sends on release.
import type { ReactNode } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { traducir } from "../../../idioma";
import { MUESTRAS_COLOR } from "./reglas";

export function Muestras({ valor, alElegir, sinColor }: { valor: string; alElegir: (c: string) => void; sinColor?: string }) {
  return (
    <div className="directo-muestras">
      {sinColor && (
        <BotonFantasma aria-pressed={!valor} onClick={() => alElegir("")}>
          {sinColor}
        </BotonFantasma>
      )}
      {MUESTRAS_COLOR.map((c) => (
        <button key={c} type="button" className="directo-muestra" aria-pressed={valor === c} title={c} style={{ background: c }} onClick={() => alElegir(c)} />
      ))}
      <input type="color" title={traducir("Otro color")} value={valor || "#ffffff"} onChange={(e) => alElegir(e.target.value)} />
    </div>
  );
}

export function Opcion({ titulo, children }: { titulo: ReactNode; children?: ReactNode }) {
  return (
    <label className="directo-fila">
      <span className="directo-fila-titulo">{titulo}</span>
      <span className="directo-fila-control">{children}</span>
    </label>
  );
}

export function Deslizador({ valor, min, max, paso, alCambiar, alSoltar }: { valor: number; min: number; max: number; paso: number; alCambiar: (n: number) => void; alSoltar: () => void }) {
  return (
    <input type="range" min={min} max={max} step={paso} value={valor} onChange={(e) => alCambiar(Number(e.target.value))} onPointerUp={alSoltar} onKeyUp={alSoltar} />
  );
}
