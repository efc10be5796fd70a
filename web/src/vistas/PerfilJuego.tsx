// A game's card of what changes by itself while the game runs: the HUD layout, the crosshair,
// potato mode, the graphics preset put in when the library starts the game, and the game's
// instant-replay length. Every change sends the whole profile with the replay length; after a
// refusal the card shows the sentence and asks for what is stored again.
import { useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma } from "../componentes/Botones";
import type { VistaPerfilJuego } from "../formas.gen";
import { traducir } from "../idioma";
import { invocar, textoDeError } from "../puente";
import "./PerfilJuego.css";

export interface Perfil {
  hud: string | null;
  mirilla: string | null;
  potato: string;
  graficos: string;
}

const DURACIONES = [30, 60, 120, 300, 600, 1800, 3600, 7200];

/** The profile as stored, with anything that is not text read as the empty text. */
export function perfilDe(v: VistaPerfilJuego): Perfil {
  const p = v.perfil;
  return {
    hud: p.hud,
    mirilla: p.mirilla,
    potato: typeof p.potato === "string" ? p.potato : "",
    graficos: typeof p.graficos === "string" ? p.graficos : "",
  };
}

/** The lengths offered besides the general one: those up to the longest allowed, and the stored one, ascending. */
export function duracionesReplay(v: VistaPerfilJuego): number[] {
  const r = new Set(DURACIONES.filter((s) => s <= v.replay_max));
  if (v.replay !== null) r.add(v.replay);
  return [...r].sort((a, b) => a - b);
}

/** The preset names offered besides "as it is": the game's presets while presets are on, and the stored name. */
export function presetsOfrecidos(v: VistaPerfilJuego, guardado: string): string[] {
  const r = v.graficos_activo ? [...v.graficos] : [];
  if (guardado !== "" && !r.includes(guardado)) r.push(guardado);
  return r.filter((n, i) => n !== "" && r.indexOf(n) === i);
}

/** "1 min", "30 s", "1 h": a replay length as the list shows it. */
export function textoDuracion(s: number): string {
  if (s >= 3600 && s % 3600 === 0) return traducir("{n} h", { n: s / 3600 });
  if (s >= 60 && s % 60 === 0) return traducir("{n} min", { n: s / 60 });
  return traducir("{n} s", { n: s });
}

// An overlay choice in a <select>: null is "as usual", "" is "none", a name is that saved one.
const USUAL = "\u0000usual";
function valorSuperpuesta(v: string | null): string {
  return v === null ? USUAL : v;
}
function superpuestaDe(v: string): string | null {
  return v === USUAL ? null : v;
}

function Fila({ titulo, children }: { titulo: string; children: React.ReactNode }) {
  return (
    <div className="fila-opcion">
      <div className="fila-opcion-texto">
        <div className="fila-opcion-titulo">{titulo}</div>
      </div>
      <div className="fila-opcion-control">{children}</div>
    </div>
  );
}

export function PerfilJuego({ id }: { id: string }) {
  const [vista, setVista] = useState<VistaPerfilJuego | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const vivo = useRef(true);

  const cargar = useCallback(() => {
    invocar("perfil_juego", { id })
      .then((v) => vivo.current && setVista(v))
      .catch((e) => vivo.current && setError(textoDeError(e)));
  }, [id]);

  useEffect(() => {
    vivo.current = true;
    setVista(null);
    setError(null);
    cargar();
    return () => {
      vivo.current = false;
    };
  }, [cargar]);

  async function guardar(perfil: Perfil, replay: number | null) {
    setOcupado(true);
    setError(null);
    try {
      const v = await invocar("perfil_juego_guardar", { id, perfil, replay });
      if (vivo.current) setVista(v);
    } catch (e) {
      if (!vivo.current) return;
      setError(textoDeError(e));
      cargar();
    } finally {
      if (vivo.current) setOcupado(false);
    }
  }

  async function activar(activo: boolean) {
    setError(null);
    try {
      const guardado = await invocar("perfiles_juego_activar", { activo });
      if (vivo.current) setVista((v) => (v ? { ...v, activo: guardado } : v));
    } catch (e) {
      if (vivo.current) setError(textoDeError(e));
    }
  }

  if (vista === null)
    return error === null ? null : (
      <section className="perfil-juego">
        <p className="perfil-juego-error" role="alert">
          {error}
        </p>
      </section>
    );

  const perfil = perfilDe(vista);
  const cambiar = (c: Partial<Perfil>) => void guardar({ ...perfil, ...c }, vista.replay);
  const presets = presetsOfrecidos(vista, perfil.graficos);

  return (
    <section className="perfil-juego" data-activo={vista.activo}>
      <h3>{traducir("Al abrir el juego")}</h3>
      {error !== null && (
        <p className="perfil-juego-error" role="alert">
          {error}
        </p>
      )}
      {!vista.activo ? (
        <div className="perfil-juego-apagado">
          <p className="texto-tenue">{traducir("Los perfiles por juego están desactivados.")}</p>
          <BotonFantasma data-accion="activar-perfiles" onClick={() => void activar(true)}>
            {traducir("Activar los perfiles por juego")}
          </BotonFantasma>
        </div>
      ) : (
        <>
          <Fila titulo={traducir("HUD")}>
            <select
              className="campo-texto"
              data-campo="hud"
              aria-label={traducir("HUD")}
              disabled={ocupado}
              value={valorSuperpuesta(perfil.hud)}
              onChange={(e) => cambiar({ hud: superpuestaDe(e.target.value) })}
            >
              <option value={USUAL}>{traducir("Como siempre")}</option>
              <option value="">{traducir("Ninguno")}</option>
              {vista.huds.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
              {perfil.hud !== null && perfil.hud !== "" && !vista.huds.includes(perfil.hud) && <option value={perfil.hud}>{perfil.hud}</option>}
            </select>
          </Fila>
          <Fila titulo={traducir("Mirilla")}>
            <select
              className="campo-texto"
              data-campo="mirilla"
              aria-label={traducir("Mirilla")}
              disabled={ocupado}
              value={valorSuperpuesta(perfil.mirilla)}
              onChange={(e) => cambiar({ mirilla: superpuestaDe(e.target.value) })}
            >
              <option value={USUAL}>{traducir("Como siempre")}</option>
              <option value="">{traducir("Ninguna")}</option>
              {vista.mirillas.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
              {perfil.mirilla !== null && perfil.mirilla !== "" && !vista.mirillas.includes(perfil.mirilla) && (
                <option value={perfil.mirilla}>{perfil.mirilla}</option>
              )}
            </select>
          </Fila>
          <Fila titulo="POTATO MODE">
            <select
              className="campo-texto"
              data-campo="potato"
              aria-label="POTATO MODE"
              disabled={ocupado}
              value={["", "potato", "no", "plus"].includes(perfil.potato) ? perfil.potato : ""}
              onChange={(e) => cambiar({ potato: e.target.value })}
            >
              <option value="">{traducir("Según los ajustes generales")}</option>
              <option value="potato">{traducir("Cerrar la ventana principal")}</option>
              <option value="no">{traducir("Dejar abierta la ventana principal")}</option>
              <option value="plus">POTATO MODE+</option>
            </select>
          </Fila>
          <Fila titulo={traducir("Perfil gráfico")}>
            <select
              className="campo-texto"
              data-campo="graficos"
              aria-label={traducir("Perfil gráfico")}
              disabled={ocupado}
              value={perfil.graficos}
              onChange={(e) => cambiar({ graficos: e.target.value })}
            >
              <option value="">{traducir("Dejar los ajustes como están")}</option>
              {presets.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          </Fila>
          <Fila titulo={traducir("Duración de Replayvyr")}>
            <select
              className="campo-texto"
              data-campo="replay"
              aria-label={traducir("Duración de Replayvyr")}
              disabled={ocupado}
              value={vista.replay === null ? "" : String(vista.replay)}
              onChange={(e) => void guardar(perfil, e.target.value === "" ? null : Number(e.target.value))}
            >
              <option value="">{traducir("La general ({duracion})", { duracion: textoDuracion(vista.replay_general) })}</option>
              {duracionesReplay(vista).map((s) => (
                <option key={s} value={String(s)}>
                  {textoDuracion(s)}
                </option>
              ))}
            </select>
          </Fila>
          <BotonFantasma data-accion="desactivar-perfiles" onClick={() => void activar(false)}>
            {traducir("Desactivar los perfiles en todos los juegos")}
          </BotonFantasma>
        </>
      )}
    </section>
  );
}
