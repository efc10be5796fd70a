import type { ButtonHTMLAttributes } from "react";

type Props = ButtonHTMLAttributes<HTMLButtonElement> & { activo?: boolean; color?: string };

export function Chip({ activo = false, color = "#ff9000", className = "", style, ...resto }: Props) {
  return (
    <button
      type="button"
      aria-pressed={activo}
      {...resto}
      className={`chip${activo ? " chip-activo" : ""} ${className}`.trim()}
      style={{ ...style, ["--acento" as string]: color }}
    />
  );
}
