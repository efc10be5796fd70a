// The recorder page's cards: record, the last clip, the estimate, the log and the cloud for clips.
import { useCallback, useEffect, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { FilaOpcion, Interruptor } from "../../../componentes/Controles";
import { Girador } from "../../../componentes/Girador";
import { traducir, traducirPlural } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import {
  ACENTO,
  FORMATOS,
  ROJO_GRABAR,
  numeroLocal,
  ramJusta,
  textoDuracion,
  textoMb,
  textoReloj,
} from "../grabador";
import { type Ajustes, type Calculo, type EstadoGrabador } from "./tipos";

export type Accion = (p: Promise<unknown>, ms: number) => Promise<void>;

export function TarjetaGrabar({ estado, teclaGrabar, teclaPausa, accion }: { estado: EstadoGrabador; teclaGrabar: string; teclaPausa: string; accion: Accion }) {
  const g = estado.grabacion;
  return (
    <div className="tarjeta replay-grabar" data-tarjeta="grabar">
      <h3 style={{ color: ROJO_GRABAR }}>{traducir("Grabar a mano")}</h3>
      {!g ? (
        <>
          <p className="texto-tenue">
            {traducir("Desde ahora hasta que la pares, con pausa: el juego abierto o, si no hay, el escritorio. Tecla: {tecla}.", { tecla: teclaGrabar })}
          </p>
          <BotonNeon color={ROJO_GRABAR} data-accion="grabar" onClick={() => void accion(invocar("replay_grabar"), 1200)}>
            {traducir("Grabar")}
          </BotonNeon>
        </>
      ) : (
        <>
          <p className="replay-grabando">
            {g.pausada ? traducir("Grabación en pausa") : traducir("Grabando {juego}", { juego: g.nombre })}
          </p>
          <p className="texto-tenue">
            {traducir("{parar} para parar y {pausa} para pausar. No sale en «Clips y grabaciones» hasta que la pares.", {
              parar: teclaGrabar,
              pausa: teclaPausa,
            })}
          </p>
          <p>
            <span data-dato="tiempo">{textoReloj(g.segundos ?? 0)}</span> · <span>{textoMb(g.mb)}</span>
          </p>
          {estado.perdida && (
            <p className="texto-error" data-dato="perdida">
              {estado.perdida}
            </p>
          )}
          <BotonFantasma data-accion="pausar" onClick={() => void accion(invocar("replay_pausar"), 1200)}>
            {g.pausada ? traducir("Seguir") : traducir("Pausar")}
          </BotonFantasma>
          <BotonNeon color={ROJO_GRABAR} data-accion="parar" onClick={() => void accion(invocar("replay_grabar"), 1200)}>
            {traducir("Parar")}
          </BotonNeon>
        </>
      )}
    </div>
  );
}

export function TarjetaLoUltimo({
  estado,
  ajustes,
  teclaClip,
  accion,
  verYEditar,
}: {
  estado: EstadoGrabador;
  ajustes: Ajustes;
  teclaClip: string;
  accion: Accion;
  verYEditar: (ruta: string) => void;
}) {
  const c = estado.grabando;
  return (
    <div className="tarjeta replay-lo-ultimo" data-tarjeta="lo-ultimo">
      <h3 style={{ color: ACENTO }}>{traducir("Guardar lo último")}</h3>
      <p className="texto-tenue">
        {traducir("Mientras juegas guarda en la memoria lo último que pasa (sin tocar el juego) y, al pulsar {tecla}, lo convierte en un vídeo.", {
          tecla: teclaClip,
        })}
      </p>
      {c ? (
        <>
          <p data-dato="capturando">{traducir("Guardando lo último de {juego}", { juego: c.nombre })}</p>
          <p className="texto-tenue">
            {[textoDuracion(c.segundos), textoMb(c.mb), c.formato].filter((x) => x).join(" · ")}
          </p>
          {c.pistas.length > 0 && (
            <p className="texto-tenue">
              {traducir("Sonido")}: {c.pistas.join(", ")}
            </p>
          )}
          {estado.perdida && !estado.grabacion && (
            <p className="texto-error" data-dato="perdida">
              {estado.perdida}
            </p>
          )}
          <BotonNeon color={ACENTO} data-accion="clip-ya" onClick={() => void accion(invocar("replay_clip_ya"), 800)}>
            {traducir("Guardar clip ahora")}
          </BotonNeon>
        </>
      ) : !ajustes.activo ? (
        <p data-dato="desactivado">{traducir("Desactivado: actívalo en «Cuánto guarda», junto al tiempo de cada clip.")}</p>
      ) : (
        <p data-dato="esperando">
          {ajustes.juegos && ajustes.juegos.length > 0
            ? traducir("Esperando a que abras uno de los juegos elegidos.")
            : traducir("Esperando a que abras un juego.")}
        </p>
      )}
      <BotonFantasma data-accion="probar" onClick={() => void accion(invocar("replay_probar", { activo: !estado.probando }), 1800)}>
        {estado.probando ? traducir("Dejar de probar") : traducir("Probar con el escritorio")}
      </BotonFantasma>
      {estado.error && <p className="texto-error">{estado.error}</p>}
      {estado.ultimo_clip && (
        <p className="replay-ultimo-clip">
          {traducir("Último clip")}: <span className="texto-tenue">{estado.ultimo_clip}</span>{" "}
          <BotonFantasma data-accion="ver-y-editar" onClick={() => verYEditar(estado.ultimo_clip!)}>
            {traducir("Ver y editar")}
          </BotonFantasma>
        </p>
      )}
    </div>
  );
}

export function Estimacion({ calculo, ajustes, cambiar }: { calculo: Calculo; ajustes: Ajustes; cambiar: (p: Partial<Ajustes>) => void }) {
  const formato = FORMATOS.find((f) => f.id === calculo.formato)?.nombre ?? calculo.formato;
  const justa = ramJusta(calculo, ajustes.en_disco);
  return (
    <div className="replay-estimacion">
      <div className="tarjeta" data-caja="clip">
        <div>{traducir("Cada clip ocupará")}</div>
        <strong>≈ {textoMb(calculo.mb_clip)}</strong>
        <div className="texto-tenue">
          {[
            formato,
            `${calculo.ancho} × ${calculo.alto}`,
            `${calculo.fps} FPS`,
            ...(calculo.qp != null ? [`QP ${calculo.qp}`] : []),
            ...(calculo.mbps != null ? [`${numeroLocal(calculo.mbps, 1)} Mbps`] : []),
            traducirPlural("{n, plural, one {# pista de sonido} many {# de pistas de sonido} other {# pistas de sonido}}", calculo.pistas),
          ].join(" · ")}
        </div>
      </div>
      <div className={`tarjeta${justa ? " replay-ram-justa" : ""}`} data-caja="memoria" data-justa={justa}>
        <div>{ajustes.en_disco ? traducir("Mientras juegas, en el disco") : traducir("Mientras juegas, en la RAM")}</div>
        <strong>≈ {textoMb(calculo.mb_memoria)}</strong>
        <div className="texto-tenue">{traducir("RAM libre ahora: {libre}", { libre: textoMb(calculo.ram_libre) })}</div>
      </div>
      {justa && (
        <div className="replay-aviso-ram" data-aviso="ram">
          <p>
            {traducir(
              "Es mucho para la RAM que tienes libre: los juegos podrían ir peor. Puedes bajar el tiempo o la calidad, o guardarlo en el disco.",
            )}
          </p>
          <BotonFantasma onClick={() => cambiar({ en_disco: true })}>{traducir("Guardarlo en el disco")}</BotonFantasma>
        </div>
      )}
    </div>
  );
}

export function TarjetaRegistro({ mensaje, alMensaje }: { mensaje: string | null; alMensaje: (m: string) => void }) {
  return (
    <div className="tarjeta replay-registro" data-tarjeta="registro">
      <h3 style={{ color: ACENTO }}>{traducir("Registro de errores")}</h3>
      <BotonFantasma
        data-accion="copiar-registro"
        onClick={() =>
          invocar("replay_registro")
            .then(async (t) => {
              const texto = typeof t === "string" ? t : "";
              if (texto.trim() === "") alMensaje(traducir("El registro está vacío: no ha fallado nada."));
              else {
                await navigator.clipboard?.writeText(texto).catch(() => {});
                alMensaje(traducir("Registro copiado: pégalo al informar de un fallo."));
              }
            })
            .catch((e) => alMensaje(textoDeError(e)))
        }
      >
        {traducir("Copiar el registro")}
      </BotonFantasma>
      <BotonFantasma
        data-accion="vaciar-registro"
        onClick={() =>
          invocar("replay_registro_borrar")
            .then(() => alMensaje(traducir("Registro vaciado.")))
            .catch((e) => alMensaje(textoDeError(e)))
        }
      >
        {traducir("Vaciar")}
      </BotonFantasma>
      {mensaje && <p className="texto-tenue" data-dato="registro">{mensaje}</p>}
    </div>
  );
}

export const PROVEEDORES = [
  { id: "google", nombre: "Google Drive", color: "#4285f4" },
  { id: "onedrive", nombre: "OneDrive", color: "#0078d4" },
  { id: "dropbox", nombre: "Dropbox", color: "#0061ff" },
];

export interface NubeClips {
  proveedor?: string | null;
  proveedor_nombre: string;
  cuenta?: { nombre: string } | null;
  propia: boolean;
  subir: boolean;
  caducada: boolean;
  disponibles?: string[];
}

export function TarjetaNubeClips() {
  const [nube, setNube] = useState<NubeClips | null>(null);
  const [conectando, setConectando] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const leer = useCallback(() => {
    invocar("nube_clips")
      .then((n) => setNube(n as NubeClips))
      .catch(() => {});
  }, []);
  useEffect(leer, [leer]);
  if (!nube) return null;
  // Only the services this build can link; with none and no account linked there is nothing to offer.
  const proveedores = PROVEEDORES.filter((p) => nube.disponibles?.includes(p.id) === true);
  if (!nube.proveedor && proveedores.length === 0) return null;
  const subir = nube.subir !== false;
  return (
    <div className="tarjeta replay-nube" data-tarjeta="nube-clips">
      <h3 style={{ color: ACENTO }}>{traducir("Subir clips")}</h3>
      <FilaOpcion
        titulo={traducir("Poder subir clips a la nube")}
        descripcion={subir ? undefined : traducir("Apagado, el botón de subir no sale. Lo que ya subiste se queda en la nube.")}
      >
        <Interruptor
          activo={subir}
          color={ACENTO}
          alCambiar={(si) =>
            invocar("nube_clips_subir", { si })
              .then(leer)
              .catch((e) => setError(textoDeError(e)))
          }
        />
      </FilaOpcion>
      {subir && (
        <>
          <p>
            {nube.proveedor
              ? (nube.propia
                  ? traducir("Solo para los clips: {nube}", { nube: nube.proveedor_nombre })
                  : traducir("Usa la de tus partidas: {nube}", { nube: nube.proveedor_nombre })) +
                (nube.cuenta?.nombre ? ` · ${nube.cuenta.nombre}` : "")
              : traducir("Aún no hay ninguna nube conectada")}
            {nube.proveedor && nube.propia && (
              <BotonFantasma
                onClick={() =>
                  invocar("nube_clips_desconectar")
                    .then(leer)
                    .catch((e) => setError(textoDeError(e)))
                }
              >
                {traducir("Quitar")}
              </BotonFantasma>
            )}
          </p>
          <p className="texto-tenue">{traducir("Para que salga un enlace que compartir, Google Drive.")}</p>
          {nube.caducada && (
            <p className="texto-error">{traducir("La sesión de {nube} ha caducado: vuelve a conectarla.", { nube: nube.proveedor_nombre })}</p>
          )}
          {proveedores.length > 0 && (
            <p>{nube.proveedor && nube.propia ? traducir("Conectar otra solo para los clips") : traducir("Conectar una solo para los clips")}</p>
          )}
          <div className="fila-chips">
            {proveedores.map((p) => (
              <BotonNeon
                key={p.id}
                color={p.color}
                disabled={conectando !== null}
                onClick={() => {
                  setConectando(p.id);
                  setError(null);
                  invocar("nube_clips_conectar", { proveedor: p.id })
                    .catch((e) => setError(textoDeError(e)))
                    .finally(() => {
                      setConectando(null);
                      leer();
                    });
                }}
              >
                {conectando === p.id ? <Girador tamano={14} color={p.color} /> : p.nombre}
              </BotonNeon>
            ))}
            {conectando && <BotonFantasma onClick={() => invocar("nube_cancelar_conectar").catch(() => {})}>{traducir("Cancelar")}</BotonFantasma>}
          </div>
        </>
      )}
      {error && <p className="texto-error">{error}</p>}
    </div>
  );
}
