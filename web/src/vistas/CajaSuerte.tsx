// The luck box: for when the player can't choose, a few rolls a day that each give a game of the
// library, from all installed games or from one group by how far the player got in them.
import { useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Chip } from "../componentes/Chip";
import { Dialogo } from "../componentes/Dialogo";
import { traducir } from "../idioma";
import { invocar } from "../puente";
import { tiendaInfo } from "../tiendas";
import type { Juego } from "./contexto";
import {
  GRUPOS,
  TIRADAS_AL_DIA,
  candidatos,
  guardarCaja,
  leerCaja,
  quedan,
  tirar,
  type DiaCaja,
  type Grupo,
  type MemoriaCaja,
} from "./cajaSuerte";
import "./CajaSuerte.css";

const AMARILLO = "#ffd23f";
const GIRO_MS = 1_200;

function nombreGrupo(g: Grupo): string {
  // Each text is written out so the table check finds it.
  switch (g) {
    case "todos":
      return traducir("Cualquier juego");
    case "sin_empezar":
      return traducir("Sin logros todavía");
    case "poco":
      return traducir("Hasta un tercio de los logros");
    case "medias":
      return traducir("Hasta dos tercios de los logros");
    case "casi":
      return traducir("Casi todos los logros");
  }
}

export interface PropsCajaSuerte {
  juegos: Juego[];
  alCerrar: () => void;
  alJugar: (id: string) => void;
  /** Rolls left today, each time they change. */
  alCambiarTiradas: (n: number) => void;
}

export default function CajaSuerte({ juegos, alCerrar, alJugar, alCambiarTiradas }: PropsCajaSuerte) {
  const [caja, setCaja] = useState<{ dia: DiaCaja; memoria: MemoriaCaja } | null>(null);
  const [grupo, setGrupo] = useState<Grupo>("todos");
  const [logros, setLogros] = useState<Record<string, number> | null>(null);
  const [girando, setGirando] = useState<string | null>(null);
  const [premio, setPremio] = useState<Juego | null>(null);
  const giro = useRef<ReturnType<typeof setInterval> | undefined>(undefined);

  useEffect(() => {
    let vivo = true;
    void leerCaja().then((c) => {
      if (!vivo) return;
      setCaja(c);
      alCambiarTiradas(quedan(c.dia));
    });
    return () => {
      vivo = false;
      clearInterval(giro.current);
    };
  }, [alCambiarTiradas]);

  const elegirGrupo = (g: Grupo) => {
    setGrupo(g);
    // Asked once, the first time a group by achievements is chosen; a failure is no achievements.
    if (g !== "todos" && logros === null) {
      invocar("suerte_logros").then(
        (l) => setLogros(l),
        () => setLogros({}),
      );
    }
  };

  if (caja === null) return null;
  const lista = candidatos(juegos, caja.memoria, grupo, logros);
  const restantes = quedan(caja.dia);

  const abrir = () => {
    if (restantes === 0 || lista.length === 0 || girando !== null) return;
    const elegido = lista[Math.floor(Math.random() * lista.length)];
    // The roll counts from the moment it is made: closing the box during the spin does not give it back.
    const nueva = tirar(caja.dia, caja.memoria, elegido);
    setCaja(nueva);
    alCambiarTiradas(quedan(nueva.dia));
    void guardarCaja(nueva.dia, nueva.memoria).catch(() => {});
    setPremio(null);
    let i = 0;
    setGirando(lista[0].nombre);
    giro.current = setInterval(() => setGirando(lista[++i % lista.length].nombre), 90);
    setTimeout(() => {
      clearInterval(giro.current);
      setGirando(null);
      setPremio(elegido);
    }, GIRO_MS);
  };

  return (
    <Dialogo
      ancho="normal"
      color={AMARILLO}
      titulo={traducir("Caja de la suerte")}
      subtitulo={traducir("Te toca un juego de tu biblioteca.")}
      alCerrar={alCerrar}
      pie={
        <>
          <span className="caja-quedan" data-quedan={restantes}>
            {traducir("Tiradas que te quedan hoy")}: {restantes}/{TIRADAS_AL_DIA}
          </span>
          <BotonFantasma onClick={alCerrar}>{traducir("Cerrar")}</BotonFantasma>
          <BotonNeon
            color={AMARILLO}
            className="caja-abrir"
            disabled={restantes === 0 || lista.length === 0 || girando !== null}
            onClick={abrir}
          >
            {traducir("Abrir la caja")}
          </BotonNeon>
        </>
      }
    >
      <div className="fila-chips caja-grupos" role="radiogroup">
        {GRUPOS.map((g) => (
          <Chip key={g} role="radio" aria-checked={grupo === g} activo={grupo === g} color={AMARILLO} onClick={() => elegirGrupo(g)}>
            {nombreGrupo(g)}
          </Chip>
        ))}
      </div>
      <div className={`caja-escena${girando !== null ? " girando" : ""}${premio ? " premio" : ""}`}>
        {girando !== null ? (
          <span className="caja-nombre">{girando}</span>
        ) : premio ? (
          <div className="caja-premio" data-id={premio.id}>
            <span className="caja-te-toca">{traducir("Te ha tocado")}</span>
            <span className="caja-nombre">{premio.nombre}</span>
            <span className="caja-tienda" style={{ color: tiendaInfo(premio.tienda).color }}>
              {tiendaInfo(premio.tienda).nombre}
            </span>
            <BotonNeon color={AMARILLO} onClick={() => alJugar(premio.id)}>
              {traducir("Jugar")}
            </BotonNeon>
          </div>
        ) : restantes === 0 ? (
          <p className="caja-aviso">{traducir("No te quedan tiradas hoy. Vuelve mañana.")}</p>
        ) : lista.length === 0 ? (
          <p className="caja-aviso">{traducir("Ningún juego instalado encaja aquí.")}</p>
        ) : (
          <span className="caja-cerrada" aria-hidden="true">
            ?
          </span>
        )}
      </div>
    </Dialogo>
  );
}
