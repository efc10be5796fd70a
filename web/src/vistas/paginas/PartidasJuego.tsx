// One game's saves, opened from the save page: its save slots and its copies, with pinning and
// restoring (after the user confirms).
import { useCallback, useEffect, useRef, useState } from "react";
import { ROJO, VERDE } from "../../avisos";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import { localeFormato, traducir } from "../../idioma";
import { escuchar, invocar, textoDeError } from "../../puente";
import { formatoTamano } from "../../util";

export interface Copia {
  archivo: string;
  fecha: number;
  motivo: string;
  tamano: number;
  hueco: number | null;
  fijada: boolean;
  danada: boolean;
}

export interface Hueco {
  n: number;
  nombre: string;
  fecha: number;
  tamano: number;
}

export interface EstadoHuecos {
  activo: number;
  lista: Hueco[];
  aviso: string | null;
}

export function leerCopias(v: unknown): Copia[] {
  const copias = (v as { copias?: unknown } | null)?.copias;
  if (!Array.isArray(copias)) return [];
  return copias
    .filter((c): c is Record<string, unknown> => typeof c === "object" && c !== null && typeof c.archivo === "string")
    .map((c) => ({
      archivo: c.archivo as string,
      fecha: typeof c.fecha === "number" ? c.fecha : 0,
      motivo: typeof c.motivo === "string" ? c.motivo : "manual",
      tamano: typeof c.tamano === "number" ? c.tamano : 0,
      hueco: typeof c.hueco === "number" ? c.hueco : null,
      fijada: c.fijada === true,
      danada: c.danada === true,
    }));
}

export function leerHuecos(v: unknown): EstadoHuecos | null {
  if (typeof v !== "object" || v === null) return null;
  const o = v as Record<string, unknown>;
  if (typeof o.activo !== "number" || !Array.isArray(o.lista)) return null;
  const lista = o.lista
    .filter((h): h is Record<string, unknown> => typeof h === "object" && h !== null && typeof h.n === "number")
    .map((h) => ({
      n: h.n as number,
      nombre: typeof h.nombre === "string" ? h.nombre : String(h.n),
      fecha: typeof h.fecha === "number" ? h.fecha : 0,
      tamano: typeof h.tamano === "number" ? h.tamano : 0,
    }));
  return { activo: o.activo, lista, aviso: typeof o.aviso === "string" && o.aviso ? o.aviso : null };
}

function fecha(segundos: number): string {
  return new Date(segundos * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" });
}

export function PartidasJuego({
  id,
  nombre,
  alCerrar,
  alAvisar,
}: {
  id: string;
  nombre: string;
  alCerrar: () => void;
  alAvisar: (texto: string, color: string) => void;
}) {
  const [copias, setCopias] = useState<Copia[] | null>(null);
  const [huecos, setHuecos] = useState<EstadoHuecos | null>(null);
  const [restaurar, setRestaurar] = useState<Copia | null>(null);
  const [ocupado, setOcupado] = useState(false);
  const vivo = useRef(true);

  const cargar = useCallback(() => {
    invocar("savevyr_partidas", { id })
      .then((p) => vivo.current && setCopias(leerCopias(p)))
      .catch((e) => {
        if (!vivo.current) return;
        setCopias([]);
        alAvisar(textoDeError(e), ROJO);
      });
    invocar("huecos_estado", { id })
      .then((h) => vivo.current && setHuecos(leerHuecos(h)))
      .catch(() => vivo.current && setHuecos(null));
  }, [id, alAvisar]);

  useEffect(() => {
    vivo.current = true;
    cargar();
    const quitar = escuchar("savevyr", (ev) => {
      if (!ev || ev.id === undefined || ev.id === id) cargar();
    });
    return () => {
      vivo.current = false;
      void quitar.then((f) => f());
    };
  }, [id, cargar]);

  async function accion(fn: () => Promise<unknown>, exito?: string) {
    setOcupado(true);
    try {
      await fn();
      if (exito) alAvisar(exito, VERDE);
    } catch (e) {
      alAvisar(textoDeError(e), ROJO);
    } finally {
      if (vivo.current) {
        setOcupado(false);
        cargar();
      }
    }
  }

  const fijar = (c: Copia) => void accion(() => invocar("savevyr_fijar", { id, archivo: c.archivo, fijar: !c.fijada }));

  const cambiarHueco = (n: number) => void accion(() => invocar("huecos_cambiar", { id, n, modo: "cargar" }));

  function confirmarRestaurar() {
    const c = restaurar;
    setRestaurar(null);
    if (c) void accion(() => invocar("savevyr_restaurar", { id, archivo: c.archivo }), traducir("Partida de {nombre} restaurada", { nombre }));
  }

  return (
    <Dialogo ancho="ancho" color={VERDE} titulo={nombre} subtitulo={traducir("Partidas guardadas")} alCerrar={ocupado ? undefined : alCerrar}>
      <div className="partidas-juego" data-juego={id}>
        {huecos && huecos.lista.length > 1 && (
          <section className="partidas-huecos">
            <h3>{traducir("Huecos")}</h3>
            {huecos.aviso && <p className="texto-tenue">{huecos.aviso}</p>}
            <ul>
              {huecos.lista.map((h) => (
                <li key={h.n} data-hueco={h.n}>
                  <span>{h.nombre}</span>
                  <span className="texto-tenue">{formatoTamano(h.tamano)}</span>
                  {h.n === huecos.activo ? (
                    <span className="chip chip-activo">{traducir("Puesto")}</span>
                  ) : (
                    <BotonFantasma disabled={ocupado || huecos.aviso !== null} onClick={() => cambiarHueco(h.n)}>
                      {traducir("Cambiar a este hueco")}
                    </BotonFantasma>
                  )}
                </li>
              ))}
            </ul>
          </section>
        )}
        <section className="partidas-copias">
          <h3>{traducir("Copias")}</h3>
          {copias === null ? (
            <Girador />
          ) : copias.length === 0 ? (
            <p className="texto-tenue">{traducir("Todavía no hay copias de este juego.")}</p>
          ) : (
            <ul>
              {copias.map((c) => (
                <li key={c.archivo} data-copia={c.archivo} className={c.danada ? "partidas-copia-danada" : undefined}>
                  <span>{fecha(c.fecha)}</span>
                  <span className="texto-tenue">{formatoTamano(c.tamano)}</span>
                  <BotonFantasma data-accion="fijar" aria-pressed={c.fijada} disabled={ocupado} onClick={() => fijar(c)}>
                    {c.fijada ? traducir("Soltar") : traducir("Fijar")}
                  </BotonFantasma>
                  <BotonNeon color={VERDE} data-accion="restaurar" disabled={ocupado || c.danada} onClick={() => setRestaurar(c)}>
                    {traducir("Restaurar")}
                  </BotonNeon>
                </li>
              ))}
            </ul>
          )}
        </section>
      </div>
      {restaurar && (
        <Dialogo
          ancho="estrecho"
          color={VERDE}
          titulo={traducir("¿Restaurar esta copia?")}
          subtitulo={fecha(restaurar.fecha)}
          alCerrar={() => setRestaurar(null)}
          pie={
            <>
              <BotonFantasma onClick={() => setRestaurar(null)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon color={VERDE} data-accion="confirmar-restaurar" onClick={confirmarRestaurar}>
                {traducir("Restaurar")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Lo que tienes ahora se guarda antes como «Antes de restaurar», por si acaso.")}</p>
        </Dialogo>
      )}
    </Dialogo>
  );
}
