// The followed channels: the follow form, the list with its switches, who is live now and the
// recent videos. Everything shown comes from the native list; removals wait seven seconds so they
// can be undone, and leaving the page sends them at once.
import { useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Encabezado } from "../../../componentes/Controles";
import { Girador } from "../../../componentes/Girador";
import { localeFormato, traducir } from "../../../idioma";
import { escuchar, invocar, textoDeError } from "../../../puente";
import {
  COLOR_ACENTO,
  COLOR_DIRECTO,
  COLOR_FALLO,
  ESPERA_DESHACER,
  MAX_ESPERA_ACTUALIZAR,
  PLATAFORMAS,
  clavePendiente,
  inicial,
  miniaturaVideo,
  plataforma,
  plataformaPedida,
  videosNuevos,
  visibles,
  type CanalListado,
  type Imagenes,
} from "./canales";

function Avatar({ canal }: { canal: CanalListado }) {
  const [roto, setRoto] = useState(false);
  if (canal.imagen && !roto)
    return <img className="social-avatar" src={canal.imagen} alt="" onError={() => setRoto(true)} />;
  return (
    <span className="social-avatar social-avatar-letra" style={{ background: plataforma(canal.plataforma).color }}>
      {inicial(canal.nombre)}
    </span>
  );
}

function Campana({ encendida }: { encendida: boolean }) {
  return (
    <svg viewBox="0 0 24 24" aria-hidden="true" fill={encendida ? "currentColor" : "none"} stroke="currentColor" strokeWidth="2">
      <path d="M6 16V11a6 6 0 1 1 12 0v5l2 2H4z" />
      <path d="M10 20a2 2 0 0 0 4 0" />
      {!encendida && <path d="M3 3l18 18" />}
    </svg>
  );
}

function Insignia({ clave }: { clave: string }) {
  const p = plataforma(clave);
  return (
    <span className="social-insignia" style={{ color: p.color, borderColor: p.color }}>
      {p.nombre}
    </span>
  );
}

function estadoDe(c: CanalListado) {
  if (c.directo)
    return (
      <span style={{ color: COLOR_DIRECTO }}>
        {traducir("En directo")}
        {c.titulo ? ` · ${c.titulo}` : ""}
      </span>
    );
  if (c.fallo) return <span style={{ color: COLOR_FALLO }}>{traducir("No se ha podido mirar")}</span>;
  if (c.mirado !== 0) return <span>{traducir("Sin conexión")}</span>;
  return <span>{traducir("Mirando…")}</span>;
}

interface Pendiente {
  canal: CanalListado;
  temporizador: ReturnType<typeof setTimeout>;
}

export function Canales({
  filtro,
  alFiltrar,
  alAvisar,
  alListar,
  imagenes,
}: {
  filtro: string;
  alFiltrar: (p: string) => void;
  alAvisar: (texto: string, color: string) => void;
  // Each list the native side answers: the per-game section tells followed channels by it.
  alListar?: (lista: CanalListado[]) => void;
  imagenes: Imagenes | null;
}) {
  const [lista, setLista] = useState<CanalListado[] | null>(null);
  useEffect(() => {
    if (lista) alListar?.(lista);
  }, [lista, alListar]);
  const [pendientes, setPendientes] = useState<Map<string, Pendiente>>(new Map());
  const pendientesRef = useRef(pendientes);
  pendientesRef.current = pendientes;
  const [texto, setTexto] = useState("");
  const [eleccion, setEleccion] = useState("");
  const [abierta, setAbierta] = useState(true);
  const [anadiendo, setAnadiendo] = useState(false);
  const [actualizando, setActualizando] = useState(false);
  const espera = useRef<ReturnType<typeof setTimeout> | null>(null);
  const vivo = useRef(true);

  const cargar = useCallback(() => {
    invocar("socialvyr_lista")
      .then((r) => {
        if (!vivo.current) return;
        setLista(r);
        setActualizando(false);
      })
      .catch(() => vivo.current && setLista((l) => l ?? []));
  }, []);

  useEffect(() => {
    vivo.current = true;
    cargar();
    const quitar = escuchar("socialvyr", () => vivo.current && cargar());
    return () => {
      vivo.current = false;
      void quitar.then((q) => q());
      if (espera.current) clearTimeout(espera.current);
      for (const p of pendientesRef.current.values()) {
        clearTimeout(p.temporizador);
        invocar("socialvyr_quitar", { plataforma: p.canal.plataforma, id: p.canal.id }).catch(() => {});
      }
    };
  }, [cargar]);

  const seguir = (t: string, p: string | null, nombre: string | null, limpiar: boolean) => {
    if (limpiar) setAnadiendo(true);
    invocar("socialvyr_anadir", { texto: t, plataforma: p, nombre })
      .then((c) => {
        // The answer may come after the user has typed on: only the text that was sent is cleared.
        if (limpiar) setTexto((actual) => (actual === t ? "" : actual));
        alAvisar(traducir("Sigues a {nombre} en Vornelle", { nombre: c.nombre }), plataforma(c.plataforma).color);
        cargar();
      })
      .catch((e) => alAvisar(textoDeError(e), COLOR_FALLO))
      .finally(() => limpiar && setAnadiendo(false));
  };

  const quitar = (c: CanalListado) => {
    const k = clavePendiente(c);
    if (pendientesRef.current.has(k)) return;
    const temporizador = setTimeout(() => {
      invocar("socialvyr_quitar", { plataforma: c.plataforma, id: c.id })
        .catch(() => {})
        .finally(() => {
          cargar();
          setPendientes((m) => {
            const n = new Map(m);
            n.delete(k);
            return n;
          });
        });
    }, ESPERA_DESHACER);
    setPendientes((m) => new Map(m).set(k, { canal: c, temporizador }));
  };

  const deshacer = (k: string) => {
    const p = pendientesRef.current.get(k);
    if (!p) return;
    clearTimeout(p.temporizador);
    setPendientes((m) => {
      const n = new Map(m);
      n.delete(k);
      return n;
    });
  };

  const avisos = (c: CanalListado) => {
    const si = !c.avisos;
    setLista((l) => l?.map((x) => (x === c ? { ...x, avisos: si } : x)) ?? l);
    invocar("socialvyr_avisos", { plataforma: c.plataforma, id: c.id, si }).catch(() => {});
  };

  const actualizar = () => {
    setActualizando(true);
    if (espera.current) clearTimeout(espera.current);
    espera.current = setTimeout(() => setActualizando(false), MAX_ESPERA_ACTUALIZAR);
    invocar("socialvyr_actualizar").catch(() => setActualizando(false));
  };

  const ver = (c: { plataforma: string; id: string; nombre: string }, video: string | null) =>
    invocar("socialvyr_ver", { plataforma: c.plataforma, id: c.id, video, nombre: c.nombre }).catch((e) =>
      alAvisar(textoDeError(e), COLOR_FALLO),
    );
  const abrir = (c: CanalListado) =>
    invocar("socialvyr_abrir", { plataforma: c.plataforma, id: c.id }).catch((e) => alAvisar(textoDeError(e), COLOR_FALLO));

  if (lista === null)
    return (
      <div className="centrado">
        <Girador />
      </div>
    );

  const sinPendientes = lista.filter((c) => !pendientes.has(clavePendiente(c)));
  const mostrados = visibles(lista, filtro, new Set(pendientes.keys()));
  const directos = mostrados.filter((c) => c.directo);
  const videos = videosNuevos(mostrados, Math.floor(Date.now() / 1000));
  const ultimo = [...pendientes.values()].at(-1);
  const fecha = new Intl.DateTimeFormat(localeFormato(), { day: "numeric", month: "short" });

  return (
    <section className="pagina-social-bloque" data-seccion="canales">
      <form
        className="social-seguir"
        onSubmit={(e) => {
          e.preventDefault();
          if (!texto.trim() || anadiendo) return;
          seguir(texto, plataformaPedida(eleccion, filtro), null, true);
        }}
      >
        <input
          type="text"
          value={texto}
          maxLength={300}
          placeholder={traducir("Pega el enlace del canal o de un vídeo (Twitch, YouTube o Kick) o escribe su nombre")}
          aria-label={traducir("Pega el enlace del canal o de un vídeo (Twitch, YouTube o Kick) o escribe su nombre")}
          onChange={(e) => setTexto(e.target.value)}
        />
        <select
          value={eleccion}
          title={traducir("Solo hace falta si escribes el nombre en vez del enlace")}
          aria-label={traducir("Solo hace falta si escribes el nombre en vez del enlace")}
          onChange={(e) => setEleccion(e.target.value)}
        >
          <option value="">{traducir("Plataforma: según el enlace")}</option>
          {PLATAFORMAS.map((p) => (
            <option key={p.clave} value={p.clave}>
              {p.nombre}
            </option>
          ))}
        </select>
        <BotonNeon color={COLOR_ACENTO} type="submit" disabled={anadiendo}>
          {anadiendo ? <Girador /> : traducir("Seguir en Vornelle")}
        </BotonNeon>
        <BotonFantasma
          type="button"
          title={traducir("Mira ya quién está en directo y si hay vídeos nuevos")}
          disabled={actualizando || lista.length === 0}
          onClick={actualizar}
        >
          {actualizando ? <Girador /> : traducir("Actualizar")}
        </BotonFantasma>
        {sinPendientes.length > 0 && (
          <BotonFantasma type="button" aria-expanded={abierta} onClick={() => setAbierta((v) => !v)}>
            {traducir("Canales que sigues ({n})", { n: sinPendientes.length })}
          </BotonFantasma>
        )}
      </form>

      <div className="social-chips" role="group">
        {[{ clave: "", nombre: traducir("Todas"), color: COLOR_ACENTO }, ...PLATAFORMAS].map((p) => (
          <button
            key={p.clave}
            type="button"
            className={filtro === p.clave ? "social-chip elegido" : "social-chip"}
            aria-pressed={filtro === p.clave}
            style={filtro === p.clave ? { background: p.color, borderColor: p.color } : { borderColor: p.color, color: p.color }}
            onClick={() => alFiltrar(p.clave)}
          >
            {p.nombre}
          </button>
        ))}
      </div>

      {ultimo && (
        <div className="social-deshacer" role="status">
          <span>{traducir("Has dejado de seguir a {nombre}", { nombre: ultimo.canal.nombre })}</span>
          <BotonFantasma type="button" onClick={() => deshacer(clavePendiente(ultimo.canal))}>
            {traducir("Deshacer")}
          </BotonFantasma>
        </div>
      )}

      {abierta && sinPendientes.length > 0 && (
        <ul className="social-canales">
          {mostrados.length === 0 && (
            <li className="social-nada">{traducir("No sigues ningún canal de {p}", { p: plataforma(filtro).nombre })}</li>
          )}
          {mostrados.map((c) => (
            <li key={clavePendiente(c)} className="social-canal" data-canal={clavePendiente(c)}>
              <Avatar canal={c} />
              <div className="social-canal-texto">
                <strong>{c.nombre}</strong> <Insignia clave={c.plataforma} />
                <div className="social-canal-estado">{estadoDe(c)}</div>
              </div>
              <span className="social-acciones">
                <BotonFantasma
                  type="button"
                  className="social-campana"
                  aria-pressed={c.avisos}
                  title={
                    c.avisos
                      ? traducir("Avisarme cuando empiece directo o suba vídeo: sí")
                      : traducir("Avisarme cuando empiece directo o suba vídeo: no")
                  }
                  onClick={() => avisos(c)}
                >
                  <Campana encendida={c.avisos} />
                </BotonFantasma>
                <BotonFantasma type="button" onClick={() => void ver(c, c.video_directo ?? null)}>
                  {traducir("Ver en Kestrun")}
                </BotonFantasma>
                <BotonFantasma type="button" onClick={() => void abrir(c)}>
                  {traducir("Abrir en el navegador")}
                </BotonFantasma>
                <BotonFantasma type="button" onClick={() => quitar(c)}>
                  {traducir("Dejar de seguir")}
                </BotonFantasma>
              </span>
            </li>
          ))}
        </ul>
      )}

      {sinPendientes.length === 0 && (
        <p className="social-nada">
          {traducir(
            "Aún no sigues a nadie. Pega arriba el enlace de un canal: Kestrun te avisa cuando empiece directo o suba vídeo y lo ves aquí mismo. Sin cuenta en ningún sitio; la lista se guarda en tu PC.",
          )}
        </p>
      )}

      {directos.length > 0 && (
        <>
          <Encabezado titulo={traducir("En directo ahora")} color={COLOR_DIRECTO} />
          <ul className="social-tarjetas">
            {directos.map((c) => (
              <li key={clavePendiente(c)} data-directo={clavePendiente(c)}>
                <button type="button" className="social-tarjeta" title={c.titulo || c.nombre} onClick={() => void ver(c, c.video_directo ?? null)}>
                  {c.miniatura ? <img src={c.miniatura} alt="" /> : <span className="social-tarjeta-vacia" />}
                  <span className="social-en-directo" style={{ background: COLOR_DIRECTO }}>
                    {traducir("En directo")}
                  </span>
                  <span className="social-tarjeta-texto">
                    <Insignia clave={c.plataforma} /> <strong>{c.nombre}</strong>
                    <span className="social-tarjeta-titulo">
                      {[c.juego, c.titulo].filter(Boolean).join(" · ") || traducir("En directo")}
                    </span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}

      {videos.length > 0 && (
        <>
          <Encabezado titulo={traducir("Vídeos nuevos")} color={plataforma("youtube").color} />
          <ul className="social-tarjetas">
            {videos.map((v) => (
              <li key={`${clavePendiente(v.canal)}:${v.id}`} data-video={v.id}>
                <button type="button" className="social-tarjeta" title={v.titulo} onClick={() => void ver(v.canal, v.id)}>
                  {imagenes ? <img src={miniaturaVideo(imagenes, v.id)} alt="" /> : <span className="social-tarjeta-vacia" />}
                  <span className="social-tarjeta-texto">
                    <span className="social-fecha">{fecha.format(new Date(v.fecha * 1000))}</span>
                    <span className="social-tarjeta-titulo social-dos-lineas">{v.titulo}</span>
                    <span>{v.canal.nombre}</span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
