export function Girador({ tamano = 28, color = "#ff9000" }: { tamano?: number; color?: string }) {
  return (
    <span
      className="girador"
      role="progressbar"
      style={{ width: tamano, height: tamano, ["--acento" as string]: color }}
    />
  );
}
