import type { ButtonHTMLAttributes } from "react";

type PropsBoton = ButtonHTMLAttributes<HTMLButtonElement> & { color?: string };

export function BotonNeon({ color = "#ff9000", className = "", style, ...resto }: PropsBoton) {
  return (
    <button
      type="button"
      {...resto}
      className={`boton-neon ${className}`.trim()}
      style={{ ...style, ["--acento" as string]: color }}
    />
  );
}

export function BotonFantasma({ className = "", ...resto }: ButtonHTMLAttributes<HTMLButtonElement>) {
  return <button type="button" {...resto} className={`boton-fantasma ${className}`.trim()} />;
}
