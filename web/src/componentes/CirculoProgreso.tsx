import { useId, type ReactNode } from "react";

interface Props {
  valor: number;
  colores?: [string, string];
  tamano?: number;
  grosor?: number;
  children?: ReactNode;
}

/** A ring that fills from 0 to 1, with its content in the centre. */
export function CirculoProgreso({ valor, colores = ["#ff9000", "#b06bff"], tamano = 92, grosor = 9, children }: Props) {
  const id = useId();
  const radio = (tamano - grosor) / 2;
  const vuelta = 2 * Math.PI * radio;
  const v = Number.isFinite(valor) ? Math.min(1, Math.max(0, valor)) : 0;
  return (
    <div className="circulo-progreso" style={{ width: tamano, height: tamano }}>
      <svg width={tamano} height={tamano} viewBox={`0 0 ${tamano} ${tamano}`} aria-hidden="true">
        <defs>
          <linearGradient id={id} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stopColor={colores[0]} />
            <stop offset="100%" stopColor={colores[1]} />
          </linearGradient>
        </defs>
        <circle cx={tamano / 2} cy={tamano / 2} r={radio} fill="none" stroke="var(--pista)" strokeWidth={grosor} />
        <circle
          cx={tamano / 2}
          cy={tamano / 2}
          r={radio}
          fill="none"
          stroke={`url(#${id})`}
          strokeWidth={grosor}
          strokeLinecap="round"
          strokeDasharray={vuelta}
          strokeDashoffset={vuelta * (1 - v)}
          transform={`rotate(-90 ${tamano / 2} ${tamano / 2})`}
        />
      </svg>
      <div className="circulo-progreso-centro">{children}</div>
    </div>
  );
}
