// Pieces of the TV page that the phone remote's page shares: buttons, notices, the QR code and
// the firewall block.
import { useCallback, useEffect, useState, type CSSProperties, type ReactNode } from "react";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import "./piezas.css";

export const COLOR_TV = "#3ddcff";
const AMBAR = "#ffb020";
const ROJO = "#ff5470";
const VERDE = "#2ee6a0";

const acento = (color: string) => ({ ["--acento" as string]: color }) as CSSProperties;

export function Boton({
  children,
  onClick,
  color = COLOR_TV,
  lleno = false,
  desactivado = false,
  titulo,
}: {
  children: ReactNode;
  onClick?: () => void;
  color?: string;
  lleno?: boolean;
  desactivado?: boolean;
  titulo?: string;
}) {
  return (
    <button
      type="button"
      className={lleno ? "tv-boton tv-boton-lleno" : "tv-boton"}
      style={acento(color)}
      disabled={desactivado}
      title={titulo}
      aria-label={titulo}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

export function Aviso({ icono, children, color = AMBAR }: { icono?: ReactNode; children: ReactNode; color?: string }) {
  return (
    <div className="tv-aviso" style={acento(color)} role="note">
      {icono !== undefined && (
        <span className="tv-aviso-icono" aria-hidden="true">
          {icono}
        </span>
      )}
      <div className="tv-aviso-texto">{children}</div>
    </div>
  );
}

/** A QR code from its rows of "0" and "1", on white, scaled to `tam` pixels; nothing without rows. */
export function Qr({ filas, tam = 136 }: { filas?: readonly string[] | null; tam?: number }) {
  if (!filas || filas.length === 0) return null;
  const n = filas.length;
  let camino = "";
  filas.forEach((fila, y) => {
    for (let x = 0; x < fila.length; x++) if (fila[x] === "1") camino += `M${x} ${y}h1v1h-1z`;
  });
  return (
    <svg
      className="tv-qr"
      width={tam}
      height={tam}
      viewBox={`0 0 ${n} ${n}`}
      shapeRendering="crispEdges"
      role="img"
      aria-label={traducir("Código QR")}
    >
      <rect width={n} height={n} fill="#ffffff" />
      <path d={camino} fill="#000000" />
    </svg>
  );
}

/** The firewall block: lets the TV and the phone through to Kestrun on this network. */
export function DejarPasar({ color = COLOR_TV, onError }: { color?: string; onError: (texto: string) => void }) {
  const [red, setRed] = useState<{ publica: boolean; abierta: boolean } | null>(null);
  const [hecho, setHecho] = useState(false);
  const leer = useCallback(() => {
    invocar("tvvyr_red_publica").then(
      (r) => setRed(r),
      () => {},
    );
  }, []);
  useEffect(leer, [leer]);
  const panel = (que: "cortafuegos" | "cortafuegos_publicas" | "cortafuegos_privadas" | "red") => {
    invocar("tvvyr_panel", { que }).then(
      (r) => {
        if (que === "cortafuegos" || que === "cortafuegos_publicas") setHecho(Boolean(r));
        if (que === "cortafuegos_privadas" && r) setHecho(false);
        if (que !== "red") leer();
      },
      (e) => onError(textoDeError(e)),
    );
  };
  return (
    <div className="tv-dejar-pasar">
      <Boton color={color} lleno onClick={() => panel("cortafuegos")}>
        {traducir("Dejar pasar a Kestrun")}
      </Boton>
      {hecho && <p className="tv-hecho" style={{ color: VERDE }}>{traducir("Hecho: Kestrun ya puede recibir conexiones de tu red de casa.")}</p>}
      {red?.publica && !red.abierta && (
        <div className="tv-red-publica">
          <p style={{ color: ROJO }}>
            {traducir(
              "¿Es esta tu red de casa? Windows la tiene marcada como «pública» y así bloquea a la TV aunque dejes pasar a Kestrun. Puedes hacer una de dos cosas:",
            )}
          </p>
          <div className="tv-eleccion">
            <Boton color={color} onClick={() => panel("red")}>
              {traducir("Cambiar la red a privada en Windows")}
            </Boton>
            <small>{traducir("Lo más seguro. En Windows: Red e internet, tu wifi o Ethernet, Propiedades, «Red privada».")}</small>
          </div>
          <div className="tv-eleccion">
            <Boton color={AMBAR} onClick={() => panel("cortafuegos_publicas")}>
              {traducir("Es mi casa: dejar pasar también en redes públicas")}
            </Boton>
            <small>
              {traducir(
                "Cuidado: en cualquier red pública (cafés, hoteles…) otras personas de esa wifi podrían ver Kestrun. Puedes deshacerlo aquí cuando quieras.",
              )}
            </small>
          </div>
        </div>
      )}
      {red?.abierta && (
        <div className="tv-red-publica">
          <p>{traducir("Kestrun deja pasar también en redes públicas: en una wifi ajena (cafés, hoteles…) otras personas podrían verlo.")}</p>
          <Boton color={color} onClick={() => panel("cortafuegos_privadas")}>
            {traducir("Volver a solo redes privadas")}
          </Boton>
        </div>
      )}
    </div>
  );
}
