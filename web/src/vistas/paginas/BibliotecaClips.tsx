// The clip library: every clip and recording of the recordings folder, its filters, the player
// with a cut range on key frames, and the actions on one clip.
import { useEffect, useMemo, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Chip } from "../../componentes/Chip";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import { localeFormato, traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import {
  conBuscador,
  filtrar,
  filtrosVigentes,
  juegosDe,
  marcaNube,
  MAX_NOMBRE,
  tipoDe,
  tiposPresentes,
  type Clip,
  type Filtros,
  type Tipo,
} from "./clips";
import { ACENTO, textoMb } from "./grabador";
import { Reproductor } from "./replay/ReproductorClip";
import { usarClips } from "./replay/usarClips";

function nombreTipo(t: Tipo | null): string {
  if (t === "repeticiones") return traducir("Repeticiones");
  if (t === "grabaciones") return traducir("Grabaciones");
  if (t === "clips") return traducir("Clips");
  return traducir("Todo");
}

export default function BibliotecaClips({
  teclaClip,
  teclaGrabar,
  abrirRuta,
  alAbierta,
}: {
  teclaClip: string;
  teclaGrabar: string;
  abrirRuta: string | null;
  alAbierta: () => void;
}) {
  const { lista, nube, enNube, leerLista, leerNube, releer } = usarClips();
  const [filtros, setFiltros] = useState<Filtros>({ juego: null, tipo: null, buscar: "" });
  const [elegido, setElegido] = useState<string | null>(null);
  const [aBorrar, setABorrar] = useState<Clip | null>(null);
  const [errores, setErrores] = useState<Record<string, string>>({});
  const [enlaces, setEnlaces] = useState<Record<string, string | null>>({});

  useEffect(() => {
    if (abrirRuta && lista?.some((c) => c.ruta === abrirRuta)) {
      setElegido(abrirRuta);
      alAbierta();
    }
  }, [abrirRuta, lista, alAbierta]);

  const vigentes = useMemo(() => (lista ? filtrosVigentes(lista, filtros) : filtros), [lista, filtros]);
  const mostrados = useMemo(() => (lista ? filtrar(lista, filtros) : []), [lista, filtros]);
  const juegos = useMemo(() => (lista ? juegosDe(lista, localeFormato()) : []), [lista]);
  const tipos = useMemo(() => (lista ? tiposPresentes(lista, vigentes.juego) : []), [lista, vigentes.juego]);
  const ponError = (clave: string, e: unknown) => setErrores((x) => ({ ...x, [clave]: textoDeError(e) }));
  const quitaError = (clave: string) => setErrores(({ [clave]: _, ...resto }) => resto);

  if (lista === null)
    return (
      <div className="centrado">
        <Girador color={ACENTO} />
      </div>
    );
  if (lista.length === 0)
    return (
      <div className="clips-vacio centrado" data-clips="vacio">
        <h3>{traducir("Aún no tienes clips")}</h3>
        <p>
          {traducir(
            "Enciende Replayvyr y, jugando, pulsa {tecla} para guardar lo último. Aquí podrás verlos, cortarlos y quitar o poner sus pistas de sonido.",
            { tecla: teclaClip },
          )}
        </p>
        <p>{traducir("O pulsa {tecla} para grabar desde ese momento hasta que vuelvas a pulsarla.", { tecla: teclaGrabar })}</p>
      </div>
    );

  const clipElegido = lista.find((c) => c.ruta === elegido) ?? null;
  const borrar = async (clip: Clip, deNube: boolean, delPc: boolean) => {
    setABorrar(null);
    quitaError(clip.ruta);
    try {
      // The cloud copy goes first: if it cannot be removed, the local file is kept.
      if (deNube) {
        await invocar("replay_borrar_de_nube", { ruta: clip.ruta });
        setEnlaces((x) => ({ ...x, [clip.ruta]: null }));
        leerNube();
      }
      if (delPc) {
        await invocar("replay_borrar_clip", { ruta: clip.ruta });
        if (elegido === clip.ruta) setElegido(null);
      }
    } catch (e) {
      ponError(clip.ruta, e);
    } finally {
      leerLista();
    }
  };

  return (
    <div className="biblioteca-clips">
      <div className="clips-reproductor">
        {clipElegido ? (
          <Reproductor
            key={clipElegido.ruta}
            clip={clipElegido}
            nube={nube}
            enlace={Object.hasOwn(enlaces, clipElegido.ruta) ? enlaces[clipElegido.ruta] : undefined}
            alEnlace={(enlace) => setEnlaces((x) => ({ ...x, [clipElegido.ruta]: enlace }))}
            alCambio={releer}
          />
        ) : (
          <p className="centrado texto-tenue">{traducir("Elige un clip de la lista para verlo")}</p>
        )}
      </div>
      <div className="clips-lista">
        <div className="clips-lista-cabecera">
          <span data-dato="cuenta">{lista.length}</span>
          <BotonFantasma onClick={() => invocar("replay_abrir_carpeta").catch((e) => ponError("carpeta", e))}>
            {traducir("Abrir la carpeta")}
          </BotonFantasma>
        </div>
        {errores.carpeta && <p className="texto-error">{errores.carpeta}</p>}
        {juegos.length > 1 && (
          <select
            data-filtro="juego"
            aria-label={traducir("Juego")}
            value={vigentes.juego ?? ""}
            onChange={(e) => setFiltros((f) => ({ ...f, juego: e.target.value || null }))}
          >
            <option value="">{traducir("Todos ({n})", { n: lista.length })}</option>
            {juegos.map((j) => (
              <option key={j.juego} value={j.juego}>
                {j.juego} ({j.n})
              </option>
            ))}
          </select>
        )}
        {tipos.length > 1 && (
          <div className="fila-chips" data-filtro="tipo">
            {[null, ...tipos].map((t) => (
              <Chip key={t ?? "todo"} data-tipo={t ?? "todo"} activo={vigentes.tipo === t} color={ACENTO} onClick={() => setFiltros((f) => ({ ...f, tipo: t }))}>
                {nombreTipo(t)}
              </Chip>
            ))}
          </div>
        )}
        {conBuscador(lista) && (
          <input
            type="search"
            data-filtro="buscar"
            placeholder={traducir("Buscar clip o juego…")}
            aria-label={traducir("Buscar clip o juego…")}
            value={filtros.buscar}
            onChange={(e) => setFiltros((f) => ({ ...f, buscar: e.target.value }))}
          />
        )}
        {mostrados.length === 0 && <p className="texto-tenue">{traducir("Nada con estos filtros.")}</p>}
        <ul className="clips-entradas">
          {mostrados.map((c) => (
            <EntradaClip
              key={c.ruta}
              clip={c}
              elegido={c.ruta === elegido}
              enNube={marcaNube(c, enNube)}
              nombreNube={nube?.proveedor_nombre ?? ""}
              enlace={Object.hasOwn(enlaces, c.ruta) ? enlaces[c.ruta] : c.enlace}
              error={errores[c.ruta]}
              alElegir={() => setElegido(c.ruta)}
              alBorrar={() => setABorrar(c)}
              alRenombrar={async (nombre) => {
                quitaError(c.ruta);
                try {
                  const nueva = await invocar("replay_renombrar", { ruta: c.ruta, nombre });
                  if (elegido === c.ruta && typeof nueva === "string") setElegido(nueva);
                  leerLista();
                  return true;
                } catch (e) {
                  ponError(c.ruta, e);
                  return false;
                }
              }}
              alMostrar={() => invocar("replay_mostrar_clip", { ruta: c.ruta }).catch((e) => ponError(c.ruta, e))}
            />
          ))}
        </ul>
        <p className="texto-tenue">{traducir("Lo que mandas a la papelera se puede recuperar desde la papelera del sistema.")}</p>
      </div>
      {aBorrar &&
        (marcaNube(aBorrar, enNube) ? (
          <Dialogo
            titulo={traducir("Este clip también está en la nube. ¿De dónde lo borro?")}
            color={ACENTO}
            alCerrar={() => setABorrar(null)}
            pie={
              <>
                <BotonFantasma data-borrar="pc" onClick={() => void borrar(aBorrar, false, true)}>
                  {traducir("Del PC")}
                </BotonFantasma>
                <BotonFantasma data-borrar="nube" onClick={() => void borrar(aBorrar, true, false)}>
                  {traducir("De la nube")}
                </BotonFantasma>
                <BotonNeon color={ACENTO} data-borrar="ambos" onClick={() => void borrar(aBorrar, true, true)}>
                  {traducir("De ambos")}
                </BotonNeon>
                <BotonFantasma onClick={() => setABorrar(null)}>{traducir("Cancelar")}</BotonFantasma>
              </>
            }
          />
        ) : (
          <Dialogo
            titulo={traducir("¿A la papelera?")}
            color={ACENTO}
            alCerrar={() => setABorrar(null)}
            pie={
              <>
                <BotonNeon color={ACENTO} data-borrar="pc" onClick={() => void borrar(aBorrar, false, true)}>
                  {traducir("Mandar a la papelera")}
                </BotonNeon>
                <BotonFantasma onClick={() => setABorrar(null)}>{traducir("Cancelar")}</BotonFantasma>
              </>
            }
          />
        ))}
    </div>
  );
}

function EntradaClip({
  clip,
  elegido,
  enNube,
  nombreNube,
  enlace,
  error,
  alElegir,
  alBorrar,
  alRenombrar,
  alMostrar,
}: {
  clip: Clip;
  elegido: boolean;
  enNube: boolean;
  nombreNube: string;
  enlace: string | null | undefined;
  error?: string;
  alElegir: () => void;
  alBorrar: () => void;
  alRenombrar: (nombre: string) => Promise<boolean>;
  alMostrar: () => void;
}) {
  const [editando, setEditando] = useState<string | null>(null);
  const [copiado, setCopiado] = useState(false);
  useEffect(() => {
    if (!copiado) return;
    const id = window.setTimeout(() => setCopiado(false), 1500);
    return () => window.clearTimeout(id);
  }, [copiado]);
  const tipo = tipoDe(clip);
  const guardar = async () => {
    const nombre = (editando ?? "").trim();
    setEditando(null);
    if (nombre === "" || nombre === clip.nombre) return;
    await alRenombrar(nombre);
  };
  return (
    <li className={`clip-entrada${elegido ? " clip-elegido" : ""}`} data-ruta={clip.ruta} data-tipo={tipo}>
      {editando !== null ? (
        <span className="clip-renombrar">
          <input
            type="text"
            maxLength={MAX_NOMBRE}
            aria-label={traducir("Cambiar el nombre")}
            value={editando}
            autoFocus
            onChange={(e) => setEditando(e.target.value.slice(0, MAX_NOMBRE))}
            onKeyDown={(e) => {
              if (e.key === "Enter") void guardar();
              if (e.key === "Escape") {
                e.stopPropagation();
                setEditando(null);
              }
            }}
          />
          <button type="button" aria-label={traducir("Guardar")} onClick={() => void guardar()}>
            ✓
          </button>
        </span>
      ) : (
        <button type="button" className="clip-nombre" onClick={alElegir}>
          {clip.nombre}
        </button>
      )}
      {tipo !== "repeticiones" && <span className="insignia">{tipo === "clips" ? traducir("Clip") : traducir("Grabación")}</span>}
      <div className="texto-tenue">
        {clip.juego} · {new Date(clip.fecha * 1000).toLocaleString(localeFormato())} · {textoMb(clip.bytes / 1_000_000)}
      </div>
      {enNube && (
        <span className="clip-en-nube" data-dato="nube" title={traducir("También está en la nube ({nube})", { nube: nombreNube })}>
          ☁
        </span>
      )}
      {enlace && (
        <BotonFantasma
          onClick={() => {
            void navigator.clipboard?.writeText(enlace).catch(() => {});
            setCopiado(true);
          }}
        >
          {copiado ? "✓" : traducir("Copiar enlace")}
        </BotonFantasma>
      )}
      <span className="clip-acciones">
        <button type="button" data-accion="renombrar" title={traducir("Cambiar el nombre")} onClick={() => setEditando(clip.nombre)}>
          ✎
        </button>
        <button type="button" data-accion="mostrar" title={traducir("Mostrar en la carpeta")} onClick={alMostrar}>
          ↗
        </button>
        <button type="button" data-accion="papelera" title={traducir("Mandar a la papelera")} onClick={alBorrar}>
          🗑
        </button>
      </span>
      {error && <p className="texto-error">{error}</p>}
    </li>
  );
}

