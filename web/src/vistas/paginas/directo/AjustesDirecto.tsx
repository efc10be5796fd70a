// The streaming page's settings: general options, connections (keys, servers and sign-ins),
// quality with the upload meter, and the order, keys and pause scene of the scenes.
import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Chip } from "../../../componentes/Chip";
import { Interruptor } from "../../../componentes/Controles";
import { Girador } from "../../../componentes/Girador";
import { traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import type { Tecla } from "../grabador";
import type { PropsDirectos } from "./PaginaDirectos";
import { ETIQUETA_FORMATO, colorPlataforma, mbpsDeCampoDirecto, memoriaRetraso, moverEscena, ordenEscenas, reintentosDeCampo, retrasoDeCampo, subidaNecesaria, tiempoDirecto, unDecimal } from "./reglas";
import { TarjetaLogin } from "./TarjetaLogin";
import type { Destino, General } from "./tipos";
import type { Directo } from "./usarDirecto";

export type SubAjustes = "general" | "conexiones" | "calidad" | "escenas";

type Props = PropsDirectos & {
  d: Directo;
  preparado: NonNullable<Directo["preparado"]>;
  sub: SubAjustes;
  alSub: (s: SubAjustes) => void;
  plataforma: string;
  seleccionar: (id: string) => void;
  clave: string;
  setClave: (c: string) => void;
  servidor: string;
  setServidor: (s: string) => void;
  enDirecto: (id: string) => boolean;
  irADirecto: () => void;
};

function Fila({ titulo, children }: { titulo: ReactNode; children?: ReactNode }) {
  return (
    <div className="directo-fila">
      <div className="directo-fila-titulo">{titulo}</div>
      <div className="directo-fila-control">{children}</div>
    </div>
  );
}

export function AjustesDirecto(p: Props) {
  return (
    <section className="directo-ajustes">
      <nav className="directo-pestanas" role="tablist">
        {(
          [
            ["general", traducir("General")],
            ["conexiones", traducir("Conexiones")],
            ["calidad", traducir("Calidad")],
            ["escenas", traducir("Escenas")],
          ] as [SubAjustes, string][]
        ).map(([s, t]) => (
          <Chip key={s} role="tab" aria-selected={p.sub === s} activo={p.sub === s} color={p.acento} data-sub-directo={s} onClick={() => p.alSub(s)}>
            {t}
          </Chip>
        ))}
      </nav>
      {p.sub === "general" && <AjustesGenerales {...p} />}
      {p.sub === "conexiones" && <Conexiones {...p} />}
      {p.sub === "calidad" && <Calidad {...p} />}
      {p.sub === "escenas" && <OrdenEscenas {...p} />}
    </section>
  );
}

// ---- General ----------------------------------------------------------------------------------

/**
 * A field's text is saved when the user is done with it: Enter, or focus moved elsewhere on the
 * page. Focus that leaves the window (a notice popping up, another program) saves nothing: the
 * text stays as typed until the user comes back and finishes.
 */
function alTerminar(guardar: () => void) {
  return {
    onBlur: () => {
      if (document.hasFocus()) guardar();
    },
    onKeyDown: (e: KeyboardEvent<HTMLInputElement>) => {
      if (e.key === "Enter") e.currentTarget.blur();
    },
  };
}

/** A whole-number field saved when the user is done with it. */
function CampoEntero({ valor, leer, alGuardar, nombre }: { valor: number; leer: (t: string) => number; alGuardar: (n: number) => void; nombre: string }) {
  const [texto, setTexto] = useState(String(valor));
  useEffect(() => setTexto(String(valor)), [valor]);
  return (
    <input
      className="directo-numero"
      data-campo={nombre}
      inputMode="numeric"
      value={texto}
      onChange={(e) => setTexto(e.target.value)}
      {...alTerminar(() => {
        const n = leer(texto);
        setTexto(String(n));
        if (n !== valor) alGuardar(n);
      })}
    />
  );
}

function AjustesGenerales({ d, preparado, irADirecto }: Props) {
  const g = preparado.general;
  const cambiar = (parche: Partial<General>) => d.cambiarGeneral(parche);
  const necesaria = subidaNecesaria(preparado.destinos, preparado.elegidas, g.igualar_calidad);
  const mb = memoriaRetraso(g.retraso, necesaria);
  const repeticionPuesta = preparado.escenas.propias.some((s) => s.elementos.some((e) => e.tipo === "repeticion" && e.on));
  const interruptor = (clave: keyof General, texto: string, defecto = true) => (
    <Fila titulo={traducir(texto)}>
      <Interruptor activo={defecto ? g[clave] !== false : !!g[clave]} color={undefined} titulo={traducir(texto)} alCambiar={(si) => cambiar({ [clave]: si })} />
    </Fila>
  );
  return (
    <div className="directo-sub" data-ajustes-general>
      <Fila titulo={traducir("Retraso del directo")}>
        <CampoEntero nombre="retraso" valor={g.retraso} leer={retrasoDeCampo} alGuardar={(n) => cambiar({ retraso: n })} />{" "}
        {traducir("segundos (hasta 600, 10 minutos)")}
        {g.retraso >= 60 && <span> · {tiempoDirecto(g.retraso)}</span>}
      </Fila>
      {g.retraso > 0 && (
        <p className="texto-suave" data-memoria-retraso>
          {traducir("Al empezar, espera ese tiempo y después conecta. Lo retenido va en la memoria del PC: unos {tam} con tus Mbps.", {
            tam: mb >= 1000 ? `${unDecimal(mb / 1000).replace(".", ",")} GB` : `${mb} MB`,
          })}
          {mb >= 1500 && <> {traducir("Es mucha memoria para tenerla retenida: si tu PC va justo de RAM, pon menos retraso o menos Mbps.")}</>}
        </p>
      )}
      <Fila titulo={traducir("Si se corta")}>
        <CampoEntero nombre="reintentos" valor={g.reintentos} leer={reintentosDeCampo} alGuardar={(n) => cambiar({ reintentos: n })} />{" "}
        {traducir("intentos de volver a conectar (0: sin límite)")}
      </Fila>
      {interruptor("avisar_corte", "Avisarme con una notificación si se corta")}
      {interruptor("clips_en_directo", "Clips mientras emites")}
      {interruptor("repeticion_en_escena", "Repetición instantánea", false)}
      {g.repeticion_en_escena && !repeticionPuesta && (
        <p className="directo-nota">
          {traducir("Falta decir dónde se ve: añade la fuente «Repetición» a una escena y colócala.")}{" "}
          <BotonFantasma onClick={irADirecto}>{traducir("Ir a las escenas")}</BotonFantasma>
        </p>
      )}
      {interruptor("grabar_directo", "Grabar el directo", false)}
      <h4>{traducir("Avisos")}</h4>
      {interruptor("aviso_subida", "Si tu subida no da para los Mbps elegidos")}
      {interruptor("aviso_mbps", "Si las plataformas llevan Mbps, formatos, resoluciones o FPS distintos")}
      {interruptor("aviso_twitch", "Lo que no deja Twitch si emites a la vez en otras")}
    </div>
  );
}

// ---- Conexiones -------------------------------------------------------------------------------

const AYUDA: Record<string, string> = {
  twitch: "En Twitch: Panel de control del creador → Configuración → Emisión → «Clave de emisión principal».",
  youtube: "En YouTube Studio: Crear → Emitir en directo → «Clave de emisión». La primera vez, YouTube tarda hasta 24 h en activar los directos.",
  kick: "En Kick: Panel del creador → Configuración → Clave de emisión. Copia la «URL del servidor» y la «Clave de emisión».",
  tiktok: "En TikTok LIVE Studio o en el Centro LIVE de la web, si TikTok te ha dado acceso (suele pedir unos 1000 seguidores). La dirección y la clave cambian en cada directo: cópialas cada vez.",
  otro: "Cualquier servidor RTMP o RTMPS (por ejemplo, uno propio o un servicio para emitir a varios sitios).",
};

function Conexiones(p: Props) {
  const { d, preparado } = p;
  const destino = preparado.destinos.find((x) => x.id === p.plataforma);
  if (!destino) return null;
  const vivo = p.enDirecto(destino.id);
  const guardar = (clave: string | null, servidor = p.servidor) =>
    invocar("replay_directo_guardar", { plataforma: destino.id, servidor, clave, mbps: destino.mbps, formato: destino.formato, resolucion: null, fps: null }).then(
      (r) => {
        // Once saved, the page keeps no key: only whether one is saved.
        if (clave !== null) p.setClave("");
        d.tomar(r);
      },
      d.ponerError,
    );
  return (
    <div className="directo-sub" data-conexiones>
      <div className="fila-chips">
        {preparado.destinos.map((x) => (
          <button
            key={x.id}
            type="button"
            className="directo-plataforma"
            data-elegir-plataforma={x.id}
            aria-pressed={x.id === destino.id}
            style={x.id === destino.id ? { background: colorPlataforma(x.id), color: x.id === "kick" || x.id === "tiktok" ? "#07080f" : "#fff" } : { borderColor: colorPlataforma(x.id) }}
            onClick={() => p.seleccionar(x.id)}
          >
            {x.nombre}
            {x.tiene_clave && " ✓"}
            {p.enDirecto(x.id) && <span className="punto" style={{ background: "#ff3b3b" }} />}
          </button>
        ))}
      </div>
      <p className="texto-suave">{traducir(AYUDA[destino.id] ?? AYUDA.otro)}</p>
      <fieldset className="directo-conexion" disabled={vivo} style={vivo ? { opacity: 0.5 } : undefined}>
        {(destino.id === "twitch" || destino.id === "kick") && <TarjetaLogin plataforma={destino.id} alCambiar={() => void d.leerAjustes()} />}
        {!destino.de_sesion && (
          <div className="fila-botones">
            <input
              type="password"
              data-campo="clave"
              autoComplete="off"
              placeholder={destino.tiene_clave ? traducir("Guardada (escribe otra para cambiarla)") : traducir("Pega aquí tu clave")}
              value={p.clave}
              onChange={(e) => p.setClave(e.target.value)}
            />
            <BotonNeon color={p.acento} disabled={!p.clave.trim()} onClick={() => void guardar(p.clave)}>
              {traducir("Guardar")}
            </BotonNeon>
            {destino.tiene_clave && <BotonFantasma onClick={() => void guardar("")}>{traducir("Borrar")}</BotonFantasma>}
          </div>
        )}
        <input
          data-campo="servidor"
          placeholder="rtmps://…"
          value={p.servidor}
          onChange={(e) => p.setServidor(e.target.value)}
          {...alTerminar(() => {
            if (p.servidor !== destino.servidor) void guardar(null);
          })}
        />
        <p className="texto-suave">
          {destino.servidor_de_serie
            ? traducir("El de {plataforma} de serie. Cámbialo solo si te dan otro.", { plataforma: destino.nombre })
            : traducir("Cópialo del panel de {plataforma}. Empieza por rtmp:// o rtmps://.", { plataforma: destino.nombre })}
        </p>
      </fieldset>
      {d.error && <div className="texto-error">{d.error}</div>}
    </div>
  );
}

// ---- Calidad ----------------------------------------------------------------------------------

interface Recomendacion {
  usable: number;
  poca: boolean;
  plataformas: { id: string; nombre: string; mbps: number; ideal: number }[];
}

function Calidad(p: Props) {
  const { d, preparado } = p;
  const g = preparado.general;
  const activo = !!d.estado?.activo;
  const [subida, setSubida] = useState<number | null>(null);
  const [midiendo, setMidiendo] = useState(false);
  const [consejo, setConsejo] = useState<Recomendacion | null>(null);
  const [error, setError] = useState<string | null>(null);
  const paradoPorMi = useRef({ si: false }).current;
  const midiendoRef = useRef(false);
  midiendoRef.current = midiendo;
  const resoluciones = preparado.elegidas.map((id) => preparado.destinos.find((x) => x.id === id)?.resolucion).join(",");

  useEffect(() => {
    if (subida === null) return;
    let vigente = true;
    invocar("replay_directo_recomendar", { subida }).then(
      (r) => vigente && setConsejo(r as Recomendacion),
      (e) => vigente && setError(textoDeError(e)),
    );
    return () => {
      vigente = false;
    };
  }, [subida, preparado.elegidas.join(","), resoluciones]);

  // Leaving the page during a measurement stops it.
  useEffect(
    () => () => {
      if (midiendoRef.current) invocar("red_parar").catch(() => {});
    },
    [],
  );

  const medir = () => {
    setMidiendo(true);
    setError(null);
    paradoPorMi.si = false;
    invocar("replay_directo_medir_subida")
      .then((m) => setSubida(m))
      .catch((e) => !paradoPorMi.si && setError(textoDeError(e)))
      .finally(() => setMidiendo(false));
  };

  const guardarDestino = (x: Destino, cambio: Partial<{ mbps: number; formato: string; resolucion: string; fps: number }>) =>
    invocar("replay_directo_guardar", {
      plataforma: x.id,
      servidor: x.servidor,
      clave: null,
      mbps: cambio.mbps ?? x.mbps,
      formato: cambio.formato ?? x.formato,
      resolucion: cambio.resolucion ?? null,
      fps: cambio.fps ?? null,
    }).then(d.tomar);

  const pendientes = consejo?.plataformas.filter((r) => preparado.destinos.find((x) => x.id === r.id)?.mbps !== r.mbps) ?? [];
  const ponerMbps = async () => {
    try {
      for (const r of pendientes) {
        const x = preparado.destinos.find((y) => y.id === r.id);
        if (x) await guardarDestino(x, { mbps: r.mbps });
      }
    } catch (e) {
      d.ponerError(e);
    }
  };

  return (
    <div className="directo-sub" data-calidad>
      <Fila titulo={traducir("Quién comprime el directo")}>
        {p.codificador?.(g.codificador, (v) => d.cambiarGeneral({ codificador: v }))}
        <p className="texto-suave">{traducir("En un portátil con dos gráficas, elige la potente para tener AV1. Vale desde el próximo directo.")}</p>
      </Fila>
      <Fila titulo={traducir("Si emito en varias a la vez, la misma calidad en todas")}>
        <Interruptor activo={g.igualar_calidad} titulo={traducir("Si emito en varias a la vez, la misma calidad en todas")} alCambiar={(si) => d.cambiarGeneral({ igualar_calidad: si })} />
      </Fila>

      <div className="directo-medidor" data-medidor>
        <h4>{traducir("¿Cuántos Mbps puedes usar?")}</h4>
        {midiendo ? (
          <>
            <Girador color={p.acento} tamano={18} /> {traducir("Midiendo tu subida…")}{" "}
            <BotonFantasma
              onClick={() => {
                paradoPorMi.si = true;
                invocar("red_parar").catch(() => {});
              }}
            >
              {traducir("Parar")}
            </BotonFantasma>
          </>
        ) : (
          <BotonNeon color={p.acento} disabled={activo} data-medir onClick={medir}>
            {subida === null ? traducir("Medir mi subida") : traducir("Medir otra vez")}
          </BotonNeon>
        )}
        {activo && <p className="texto-suave">{traducir("Para el directo antes de medir la subida.")}</p>}
        {error && <div className="texto-error">{error}</div>}
        {consejo && subida !== null && (
          <div data-consejo>
            <p>{traducir("Subes a {subida} Mbps: usa hasta {usable} y deja el resto de margen para que no se corte.", { subida: unDecimal(subida), usable: unDecimal(consejo.usable) })}</p>
            {consejo.plataformas.map((r) => (
              <div key={r.id} className="directo-consejo" data-consejo-plataforma={r.id}>
                <b>{r.nombre}</b> {unDecimal(r.mbps)} Mbps
                {r.mbps < r.ideal && <span className="texto-suave"> · {traducir("Con más subida, lo ideal serían {ideal}", { ideal: unDecimal(r.ideal) })}</span>}
              </div>
            ))}
            {consejo.poca && (
              <p className="texto-aviso">
                {preparado.elegidas.length > 1
                  ? traducir("Tu subida da para poco: baja la resolución a 720p o emite en menos plataformas.")
                  : traducir("Tu subida da para poco: baja la resolución a 720p.")}
              </p>
            )}
            {pendientes.length > 0 ? (
              <BotonNeon color={p.acento} disabled={activo} onClick={() => void ponerMbps()}>
                {traducir("Poner estos Mbps")}
              </BotonNeon>
            ) : (
              <p className="texto-suave">{traducir("Ya los tienes puestos.")}</p>
            )}
          </div>
        )}
      </div>

      {preparado.destinos.map((x) => (
        <FilaCalidad key={x.id} x={x} p={p} guardar={(c) => guardarDestino(x, c).catch(d.ponerError)} />
      ))}
      {d.error && <div className="texto-error">{d.error}</div>}
    </div>
  );
}

function FilaCalidad({ x, p, guardar }: { x: Destino; p: Props; guardar: (c: Partial<{ mbps: number; formato: string; resolucion: string; fps: number }>) => void }) {
  const { preparado } = p;
  const g = preparado.general;
  const [texto, setTexto] = useState(unDecimal(x.mbps));
  useEffect(() => setTexto(unDecimal(x.mbps)), [x.mbps]);
  const vivo = p.enDirecto(x.id);
  const otrosMbps = !g.igualar_calidad && preparado.elegidas.includes(x.id) && preparado.elegidas.some((id) => id !== x.id && preparado.destinos.find((y) => y.id === id)?.mbps !== x.mbps);
  return (
    <fieldset className="directo-calidad" data-calidad-plataforma={x.id} disabled={vivo} style={vivo ? { opacity: 0.5 } : undefined}>
      <legend style={{ color: colorPlataforma(x.id) }}>{x.nombre}</legend>
      <div className="directo-fila-mbps">
      <input
        className="directo-numero"
        data-campo="mbps"
        inputMode="decimal"
        value={texto}
        onChange={(e) => setTexto(e.target.value)}
        {...alTerminar(() => {
          const n = mbpsDeCampoDirecto(texto, preparado.mbps_tope, x.mbps_de_serie);
          setTexto(unDecimal(n));
          if (n !== x.mbps) guardar({ mbps: n });
        })}
      />{" "}
      {traducir("Mbps (hasta {max})", { max: unDecimal(x.mbps_max) })}
      {/* Its place is kept while hidden: the save as the field is left must not slide it under the pointer that left it. */}
      <BotonFantasma
        className="directo-volver"
        data-volver-mbps
        style={x.mbps === x.mbps_de_serie ? { visibility: "hidden" } : undefined}
        aria-hidden={x.mbps === x.mbps_de_serie}
        tabIndex={x.mbps === x.mbps_de_serie ? -1 : undefined}
        onClick={() => guardar({ mbps: x.mbps_de_serie })}
      >
        {traducir("Volver a {mbps}", { mbps: unDecimal(x.mbps_de_serie) })}
      </BotonFantasma>
      </div>
      <select value={x.resolucion} onChange={(e) => guardar({ resolucion: e.target.value })} aria-label={traducir("Resolución")}>
        <option value="nativa">{traducir("La de la pantalla")}</option>
        <option value="1440">1440p</option>
        <option value="1080">1080p</option>
        <option value="720">720p</option>
      </select>
      <select value={x.fps} onChange={(e) => guardar({ fps: Number(e.target.value) })} aria-label="FPS">
        <option value={30}>30 FPS</option>
        <option value={60}>60 FPS</option>
      </select>
      {x.formatos.length > 1 ? (
        <select value={x.formato} onChange={(e) => guardar({ formato: e.target.value })} aria-label={traducir("Formato")}>
          {x.formatos.map((f) => (
            <option key={f} value={f}>
              {f === "auto" ? traducir("Automático (el mejor de tu gráfica)") : (ETIQUETA_FORMATO[f] ?? f)}
            </option>
          ))}
        </select>
      ) : (
        <span>H.264</span>
      )}
      {x.formatos.length > 1 && (
        <p className="texto-suave">
          {x.id === "otro"
            ? traducir("Si tu servidor admite AV1 o HEVC (RTMP mejorado), con los mismos Mbps se ven mejor que H.264. Si no lo sabes, déjalo en H.264: lo admiten todos.")
            : traducir("{plataforma} admite AV1 y HEVC: con los mismos Mbps se ven mejor que H.264 (AV1, el que más). «Automático» usa el mejor que tenga tu gráfica y, si no arranca, H.264.", {
                plataforma: x.nombre,
              })}
        </p>
      )}
      {x.mbps > x.mbps_max && <p className="texto-aviso">{traducir("Es más de lo que admite {plataforma}: puede cortarse o verse peor.", { plataforma: x.nombre })}</p>}
      {g.aviso_mbps !== false && otrosMbps && (
        <p className="directo-nota">{traducir("Las otras plataformas elegidas tienen otros Mbps: la gráfica comprimirá una vez más. Pon los mismos para que comprima solo una vez.")}</p>
      )}
    </fieldset>
  );
}

// ---- Escenas ----------------------------------------------------------------------------------

function OrdenEscenas({ d, preparado, teclaEscena, editorTecla, chocan }: Props) {
  const e = preparado.escenas;
  const orden = ordenEscenas(e);
  const ponerTecla = (id: string, t: Tecla | null) => {
    const teclas = { ...e.teclas };
    if (t && t.vk !== 0) teclas[id] = t;
    else delete teclas[id];
    d.enviarEscenas({ ...e, teclas });
  };
  return (
    <div className="directo-sub" data-orden-escenas>
      {teclaEscena && <Fila titulo={traducir("Cambiar de escena con una tecla")}>{teclaEscena.editor}</Fila>}
      <h4>{traducir("Orden y tecla de cada escena")}</h4>
      {orden.map((s, i) => (
        <div key={s.id} className="directo-fila" data-escena-orden={s.id}>
          <span>
            {i + 1}. {s.nombre || traducir("Sin nombre")}
          </span>
          <BotonFantasma disabled={i === 0} onClick={() => d.enviarEscenas(moverEscena(e, s.id, -1))}>
            {traducir("Subir")}
          </BotonFantasma>
          <BotonFantasma disabled={i === orden.length - 1} onClick={() => d.enviarEscenas(moverEscena(e, s.id, 1))}>
            {traducir("Bajar")}
          </BotonFantasma>
          {editorTecla?.({
            valor: e.teclas[s.id] ?? null,
            alCambiar: (t) => ponerTecla(s.id, t),
            ocupada: (chocan ?? []).includes(s.id),
            enUso: Object.entries(e.teclas)
              .filter(([id]) => id !== s.id)
              .map(([, t]) => t),
            nombre: s.nombre,
          })}
          {e.teclas[s.id] && <BotonFantasma onClick={() => ponerTecla(s.id, null)}>{traducir("Quitar")}</BotonFantasma>}
        </div>
      ))}
      <h4>{traducir("Escena de pausa")}</h4>
      <select value={e.pausa} onChange={(ev) => d.enviarEscenas({ ...e, pausa: ev.target.value })} data-campo="pausa">
        <option value="">{traducir("Ninguna")}</option>
        {orden.map((s) => (
          <option key={s.id} value={s.id}>
            {s.nombre || traducir("Sin nombre")}
          </option>
        ))}
      </select>
      <Fila titulo={traducir("Sin el sonido del juego ni del micro mientras sale la escena de pausa")}>
        <Interruptor activo={e.silencio} alCambiar={(si) => d.enviarEscenas({ ...e, silencio: si })} />
      </Fila>
      <Fila titulo={traducir("Si sales del juego, la escena de pausa sola")}>
        <Interruptor activo={e.privacidad} alCambiar={(si) => d.enviarEscenas({ ...e, privacidad: si })} />
      </Fila>
    </div>
  );
}
