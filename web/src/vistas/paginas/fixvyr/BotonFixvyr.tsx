// The game card's way onto the fixes board: the board's fault and fix counts for the open game,
// and a button that opens the fixes page on it. Shown only when the board knows faults of it.
import { useEffect, useState } from "react";
import { BotonFantasma } from "../../../componentes/Botones";
import { traducir } from "../../../idioma";
import { ofrece, tiendaMs } from "../../../plataforma";
import { invocar, type RespuestaDe } from "../../../puente";
import type { JuegoFix } from "./fixvyr";
import { IconoArreglo, IconoFallo } from "./Iconos";

type Ficha = RespuestaDe<"fixvyr_ficha">;

// The counts change slowly; a card opened again within ten minutes does not ask the board again.
const VIGENCIA_MS = 10 * 60 * 1000;
const guardadas = new Map<string, { ficha: Ficha; hasta: number }>();

export function olvidarFichasFixvyr(): void {
  guardadas.clear();
}

export function BotonFixvyr({
  juego,
  alAbrir,
}: {
  juego: { id: string; nombre: string; tienda: string; portada?: string | null; instalado: boolean };
  alAbrir: (j: JuegoFix) => void;
}) {
  const pedir = !juego.id.startsWith("emuvyr:") && !tiendaMs && ofrece("fix");
  const [ficha, setFicha] = useState<Ficha>(() => guardadas.get(juego.nombre)?.ficha ?? null);
  useEffect(() => {
    if (!pedir) return;
    const g = guardadas.get(juego.nombre);
    if (g && g.hasta > Date.now()) return setFicha(g.ficha);
    let vivo = true;
    invocar("fixvyr_ficha", { nombre: juego.nombre, id: juego.id }).then(
      (f) => {
        guardadas.set(juego.nombre, { ficha: f, hasta: Date.now() + VIGENCIA_MS });
        if (vivo) setFicha(f);
      },
      () => undefined,
    );
    return () => {
      vivo = false;
    };
  }, [pedir, juego.id, juego.nombre]);
  if (!pedir || !ficha) return null;
  return (
    <BotonFantasma
      className="ficha-graficos"
      data-accion="fixvyr"
      onClick={() =>
        alAbrir({
          clave: ficha.clave,
          claves: ficha.claves,
          nombre: juego.nombre,
          tienda: juego.tienda,
          portada: juego.portada ?? null,
          instalado: juego.instalado,
          fallos: ficha.fallos,
          arreglos: ficha.arreglos,
        })
      }
    >
      {traducir("Fallos conocidos de este juego en Fixvyr")} · <IconoFallo /> {ficha.fallos} · <IconoArreglo /> {ficha.arreglos}
    </BotonFantasma>
  );
}
