// A game's community opinions: how it runs in each emulator on other players' PCs, an estimate
// for this PC, and the player's own opinion. Everything other players wrote (settings, nickname,
// translations) is shown as text, never as markup.
import { useEffect, useState } from "react";
import { BotonNeon } from "../../../componentes/Botones";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import { idiomaActual, traducir } from "../../../idioma";
import { invocar, textoDeError, type RespuestaDe } from "../../../puente";
import "./DialogoComunidad.css";
import { ACENTO, VALORACIONES, valoracion } from "./emuvyr";

type Datos = RespuestaDe<"emuvyr_comunidad_juego">;

/** One report as the board sends it; only what the dialog shows is read. */
export interface Opinion {
  id: number;
  emulador: string;
  nucleo?: string | null;
  version?: string | null;
  va: number;
  ajustes?: string | null;
  idioma?: string | null;
  votos?: number | null;
  votado?: boolean | null;
  mio?: boolean | null;
  apodo?: string | null;
}

/** The reports that can be shown, grouped by emulator in the order they came. */
export function agruparOpiniones(opiniones: unknown): [string, Opinion[]][] {
  const grupos = new Map<string, Opinion[]>();
  if (!Array.isArray(opiniones)) return [];
  for (const o of opiniones as Partial<Opinion>[]) {
    if (!o || typeof o !== "object" || typeof o.id !== "number" || typeof o.emulador !== "string" || typeof o.va !== "number") continue;
    const lista = grupos.get(o.emulador) ?? [];
    lista.push(o as Opinion);
    grupos.set(o.emulador, lista);
  }
  return [...grupos.entries()];
}

const ESTIMACION: Readonly<Record<string, string>> = {
  bien: "En tu PC debería ir bien",
  justo: "En tu PC irá justo",
};

function FilaOpinion({ o, alBorrar }: { o: Opinion; alBorrar: () => void }) {
  const [votos, setVotos] = useState(o.votos ?? 0);
  const [votado, setVotado] = useState(o.votado === true);
  const [traduccion, setTraduccion] = useState<{ texto: string; servicio: string } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const v = valoracion(o.va);
  const votar = () =>
    invocar("emuvyr_comunidad_votar", { informe: o.id, si: !votado }).then(
      (n) => {
        if (typeof n === "number") setVotos(n);
        setVotado(!votado);
        setError(null);
      },
      (e) => setError(textoDeError(e)),
    );
  const traducirOpinion = () =>
    invocar("emuvyr_comunidad_traducir", { informe: o.id, idioma: idiomaActual() }).then(
      (t) => {
        const r = t as { texto?: unknown; servicio?: unknown } | null;
        if (r && typeof r.texto === "string") setTraduccion({ texto: r.texto, servicio: typeof r.servicio === "string" ? r.servicio : "" });
        setError(null);
      },
      (e) => setError(textoDeError(e)),
    );
  return (
    <li className="emu-fila" data-opinion={o.id}>
      <span className="emu-fila-nombre">{o.apodo || "—"}</span>
      <span style={{ color: v.color }}>{traducir(v.texto)}</span>
      {(o.nucleo || o.version) && <span className="texto-tenue">{[o.nucleo, o.version].filter(Boolean).join(" · ")}</span>}
      {o.ajustes && <span className="texto-tenue emu-nota">{traduccion ? traduccion.texto : o.ajustes}</span>}
      {traduccion?.servicio && <span className="texto-tenue emu-nota">{traducir("Traducido con {servicio}", { servicio: traduccion.servicio })}</span>}
      <span className="emu-opinion-acciones">
        <button type="button" className="emu-comunidad-boton" aria-pressed={votado} title={traducir("Me sirvió")} onClick={votar} disabled={o.mio === true}>
          {`▲ ${votos}`}
        </button>
        {o.ajustes && o.idioma && o.idioma !== idiomaActual() && !traduccion && (
          <button type="button" className="emu-comunidad-boton" onClick={traducirOpinion}>
            {traducir("Traducir")}
          </button>
        )}
        {o.mio === true && (
          <button type="button" className="emu-comunidad-boton" onClick={alBorrar}>
            {traducir("Borrar")}
          </button>
        )}
      </span>
      {error && <span className="emu-error">{error}</span>}
    </li>
  );
}

function FormularioOpinion({ id, emuladores, alEnviar }: { id: string; emuladores: Datos["emuladores"]; alEnviar: () => void }) {
  const [emulador, setEmulador] = useState(emuladores[0]?.id ?? "");
  const [va, setVa] = useState(3);
  const [ajustes, setAjustes] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [enviando, setEnviando] = useState(false);
  if (emuladores.length === 0) return null;
  const enviar = () => {
    setEnviando(true);
    invocar("emuvyr_comunidad_opinar", { id, emulador, va, ajustes, idioma: idiomaActual() }).then(
      () => {
        setEnviando(false);
        setError(null);
        setAjustes("");
        alEnviar();
      },
      (e) => {
        setEnviando(false);
        setError(textoDeError(e));
      },
    );
  };
  return (
    <div className="emu-opinion-propia">
      <h4>{traducir("Tu opinión")}</h4>
      <label>
        {traducir("Emulador")}
        <select value={emulador} onChange={(e) => setEmulador(e.target.value)}>
          {emuladores.map((e) => (
            <option key={e.id} value={e.id}>
              {e.nucleo ? `${e.nombre} · ${e.nucleo}` : e.nombre}
            </option>
          ))}
        </select>
      </label>
      <label>
        {traducir("Qué tal va")}
        <select value={va} onChange={(e) => setVa(Number(e.target.value))}>
          {[4, 3, 2, 1].map((n) => (
            <option key={n} value={n}>
              {traducir(VALORACIONES[n].texto)}
            </option>
          ))}
        </select>
      </label>
      <textarea
        maxLength={600}
        value={ajustes}
        placeholder={traducir("Ajustes que te funcionaron")}
        onChange={(e) => setAjustes(e.target.value)}
      />
      <BotonNeon color={ACENTO} disabled={enviando || !emulador} onClick={enviar}>
        {traducir("Enviar")}
      </BotonNeon>
      {error && <p className="emu-error">{error}</p>}
    </div>
  );
}

/** `nombres` names the emulators the page knows, installed or not, for reports of those not installed here. */
export function DialogoComunidad({
  id,
  nombre,
  nombres,
  alCerrar,
}: {
  id: string;
  nombre: string;
  nombres?: ReadonlyMap<string, string>;
  alCerrar: () => void;
}) {
  const [datos, setDatos] = useState<Datos | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [vuelta, setVuelta] = useState(0);

  useEffect(() => {
    let vivo = true;
    invocar("emuvyr_comunidad_juego", { id }).then(
      (d) => vivo && setDatos(d),
      (e) => vivo && setError(textoDeError(e)),
    );
    return () => {
      vivo = false;
    };
  }, [id, vuelta]);

  const recargar = () => setVuelta((n) => n + 1);
  const borrar = (informe: number) =>
    invocar("emuvyr_comunidad_borrar", { informe }).then(recargar, (e) => setError(textoDeError(e)));

  let cuerpo;
  if (error !== null) cuerpo = <p className="emu-error">{error}</p>;
  else if (datos === null) cuerpo = <Girador />;
  else if (!datos.reconocido) cuerpo = <p className="texto-tenue">{traducir("Este juego no se puede reconocer para compartir opiniones.")}</p>;
  else {
    const grupos = agruparOpiniones(datos.opiniones);
    const nombreEmu = new Map([...(nombres ?? []), ...datos.emuladores.map((e) => [e.id, e.nombre] as const)]);
    const estimacion = ESTIMACION[datos.en_tu_pc.nivel];
    cuerpo = (
      <>
        <p className="texto-tenue" data-en-tu-pc={datos.en_tu_pc.nivel}>
          {estimacion ? `${traducir(estimacion)} (${datos.en_tu_pc.n})` : traducir("Aún no se puede estimar cómo irá en tu PC")}
        </p>
        {grupos.length === 0 && <p className="texto-tenue">{traducir("Aún no hay opiniones de este juego.")}</p>}
        {grupos.map(([emu, lista]) => (
          <section key={emu} data-emulador={emu}>
            <h4>{nombreEmu.get(emu) ?? emu}</h4>
            <ul className="emu-filas">
              {lista.map((o) => (
                <FilaOpinion key={o.id} o={o} alBorrar={() => void borrar(o.id)} />
              ))}
            </ul>
          </section>
        ))}
        <FormularioOpinion id={id} emuladores={datos.emuladores} alEnviar={recargar} />
      </>
    );
  }
  return (
    <Dialogo titulo={nombre} color={ACENTO} alCerrar={alCerrar}>
      <div className="emu-comunidad" data-comunidad={id}>
        {cuerpo}
      </div>
    </Dialogo>
  );
}
