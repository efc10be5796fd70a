// The HUD and crosshair page: two tabs, each editing one overlay. The HUD tab stays mounted while
// the crosshair tab shows, so its edits and its last reading survive a switch; it polls only
// while it is visible.
import { useEffect, useState } from "react";
import { imagenes } from "./fondo";
import { traducir } from "../../../idioma";
import type { Juego } from "../../contexto";
import { olvidarCambiosHud } from "../../cambiosHud";
import { entregarMirilla, tomarMirilla } from "../../entregaMirilla";
import { PestanaHud } from "./PestanaHud";
import { PestanaMirilla } from "./PestanaMirilla";
import { ACENTO } from "./Piezas";
import "./PaginaHud.css";

export default function PaginaHud({
  juegos = [],
  alAvisar = () => {},
  alIr,
}: {
  clave: string;
  titulo: string;
  juegos?: Juego[];
  alAvisar?: (texto: string, color: string) => void;
  alIr?: (pagina: string) => void;
}) {
  const [entregada] = useState(() => tomarMirilla("hud"));
  const [pestana, setPestana] = useState<"hud" | "mirilla">(entregada ? "mirilla" : "hud");
  useEffect(() => () => olvidarCambiosHud(), []);
  const fondo = imagenes(juegos);
  return (
    <div className="pagina-hud" data-pagina="hud" style={{ ["--acento" as string]: ACENTO }}>
      <div className="hud-pestanas" role="tablist">
        {(
          [
            ["hud", "HUD"],
            ["mirilla", traducir("Mirilla")],
          ] as const
        ).map(([p, nombre]) => (
          <button key={p} type="button" role="tab" aria-selected={pestana === p} data-pestana-boton={p} className={`hud-pestana-boton${pestana === p ? " hud-pestana-activa" : ""}`} onClick={() => setPestana(p)}>
            {nombre}
          </button>
        ))}
      </div>
      <PestanaHud visible={pestana === "hud"} biblioteca={juegos} fondo={fondo} alAvisar={alAvisar} />
      <PestanaMirilla
        visible={pestana === "mirilla"}
        biblioteca={juegos}
        fondo={fondo}
        alAvisar={alAvisar}
        entregada={entregada}
        alProbarEnAimvyr={
          alIr
            ? (m) => {
                entregarMirilla("aim", m);
                alIr("aim");
              }
            : undefined
        }
      />
    </div>
  );
}
