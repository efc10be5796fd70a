// The clip library's player: a clip with its cut range on key frames, its tracks, and the
// actions on it; and what it offers when the web view cannot play one.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Interruptor } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import { traducir } from "../../../idioma";
import { esWindows } from "../../../plataforma";
import { invocar, textoDeError } from "../../../puente";
import {
  PASO_FOTOGRAMA,
  ajustarDesde,
  ajustarHasta,
  direccionClip,
  formatoParaSubir,
  marcaAnterior,
  marcaSiguiente,
  nombreArchivo,
  pasoDesde,
  textoPosicion,
  type Clip,
  type ClipAbierto,
} from "../clips";
import { ACENTO } from "../grabador";

export interface NubeClips {
  proveedor?: string | null;
  proveedor_nombre: string;
  subir: boolean;
  disponibles?: string[];
}

/** Whether a clip may be offered for upload: the switch is on and an account is linked or can be. */
export function subidaOfrecida(nube: NubeClips | null | undefined): boolean {
  return !!nube && nube.subir !== false && (!!nube.proveedor || (nube.disponibles?.length ?? 0) > 0);
}

function baseClips(): string | null {
  return window.__KESTRUN__?.clips ?? null;
}

export function Reproductor({
  clip,
  nube,
  enlace,
  alEnlace,
  alCambio,
}: {
  clip: Clip;
  nube: NubeClips | null | undefined;
  enlace: string | null | undefined;
  alEnlace: (e: string | null) => void;
  alCambio: () => void;
}) {
  const [abierto, setAbierto] = useState<ClipAbierto | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pos, setPos] = useState(0);
  const [desde, setDesde] = useState(0);
  const [hasta, setHasta] = useState(0);
  const [pistas, setPistas] = useState<{ activa: boolean; volumen: number }[]>([]);
  const [vertical, setVertical] = useState(false);
  const [encuadre, setEncuadre] = useState(0.5);
  const [juntar, setJuntar] = useState(false);
  const [resultado, setResultado] = useState<{ texto: string; ruta: string } | null>(null);
  const [errorAccion, setErrorAccion] = useState<string | null>(null);
  const [subiendo, setSubiendo] = useState<"pregunta" | "subiendo" | null>(null);
  const [exportando, setExportando] = useState(false);
  const [sinVideo, setSinVideo] = useState(false);
  const video = useRef<HTMLVideoElement | null>(null);
  const audios = useRef<(HTMLAudioElement | null)[]>([]);
  const ganancias = useRef<GainNode[] | null>(null);
  const sonido = useRef<AudioContext | null>(null);
  const hastaRecorte = useRef<number | null>(null);

  // Closed, the player gives back its sound device and its decoders now: a media element keeps
  // its buffers and an audio context its device until the collector takes them, long after.
  // A layout effect's cleanup runs before the elements' refs are let go.
  useLayoutEffect(() => {
    const medios = audios.current;
    return () => {
      for (const m of [video.current, ...medios]) {
        if (!m) continue;
        m.pause();
        m.removeAttribute("src");
        m.load();
      }
      void sonido.current?.close().catch(() => {});
      sonido.current = null;
      ganancias.current = null;
    };
  }, []);

  // Each track is its own audio element that follows the muted video: started and paused with it
  // and pulled back when it drifts. Volumes above 100 % need a gain node, made on the first play
  // because an audio context may only start after a user gesture.
  const seguirVideo = useCallback((reproducir: boolean) => {
    const v = video.current;
    if (!v) return;
    if (reproducir && ganancias.current === null && typeof AudioContext !== "undefined") {
      try {
        const ctx = new AudioContext();
        sonido.current = ctx;
        ganancias.current = audios.current.map((a) => {
          const g = ctx.createGain();
          if (a) ctx.createMediaElementSource(a).connect(g).connect(ctx.destination);
          return g;
        });
      } catch {
        ganancias.current = [];
      }
    }
    for (const a of audios.current) {
      if (!a) continue;
      a.currentTime = v.currentTime;
      if (reproducir) void a.play().catch(() => {});
      else a.pause();
    }
  }, []);

  useEffect(() => {
    let vigente = true;
    invocar("replay_abrir_clip", { ruta: clip.ruta })
      .then((a) => {
        if (!vigente) return;
        const c = a as ClipAbierto;
        setAbierto(c);
        setDesde(0);
        setHasta(c.duracion);
        setPistas(c.pistas.map(() => ({ activa: true, volumen: 1 })));
      })
      .catch((e) => vigente && setError(textoDeError(e)));
    return () => {
      vigente = false;
    };
  }, [clip.ruta]);

  const irA = useCallback(
    (t: number) => {
      if (!abierto) return;
      const p = Math.min(abierto.duracion, Math.max(0, t));
      setPos(p);
      if (video.current) video.current.currentTime = p;
    },
    [abierto],
  );

  useEffect(() => {
    if (!abierto) return;
    const alPulsar = (e: KeyboardEvent) => {
      const foco = document.activeElement;
      if (foco instanceof HTMLInputElement || foco instanceof HTMLTextAreaElement || foco instanceof HTMLSelectElement) return;
      const v = video.current;
      if (e.key === " ") {
        e.preventDefault();
        if (v) void (v.paused ? v.play().catch(() => {}) : v.pause());
      } else if (e.key === "f" || e.key === "F") {
        void v?.requestFullscreen?.().catch(() => {});
      } else if (e.key === "m" || e.key === "M") {
        const m = e.shiftKey ? marcaAnterior(pos, abierto.marcas) : marcaSiguiente(pos, abierto.marcas);
        if (m !== null) irA(m);
      } else if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
        e.preventDefault();
        const paso = (e.shiftKey ? 5 : 1) * (e.key === "ArrowLeft" ? -1 : 1);
        irA(pos + paso);
      }
    };
    window.addEventListener("keydown", alPulsar);
    return () => window.removeEventListener("keydown", alPulsar);
  }, [abierto, pos, irA]);

  useEffect(() => {
    const id = window.setInterval(() => {
      const v = video.current;
      if (!v || v.paused) return;
      for (const a of audios.current) if (a && Math.abs(a.currentTime - v.currentTime) > 0.06) a.currentTime = v.currentTime;
    }, 250);
    return () => window.clearInterval(id);
  }, []);

  useEffect(() => {
    pistas.forEach((p, i) => {
      const a = audios.current[i];
      if (a) a.muted = !p.activa;
      const g = ganancias.current?.[i];
      if (g) g.gain.value = p.volumen;
      else if (a) a.volume = Math.min(1, p.volumen);
    });
  }, [pistas]);

  if (error) return <p className="texto-error" data-dato="error-abrir">{error}</p>;
  if (!abierto)
    return (
      <div className="centrado">
        <Girador color={ACENTO} />
        <p className="texto-tenue">{traducir("Preparando las pistas de sonido…")}</p>
      </div>
    );

  const base = baseClips();
  const activas = pistas.filter((p) => p.activa).length;
  const puedeJuntar = abierto.pistas.length > 1 && !vertical && activas >= 2;
  const enlaceActual = enlace === undefined ? (abierto.enlace ?? clip.enlace) : enlace;
  const porcentaje = (t: number) => `${abierto.duracion > 0 ? (t / abierto.duracion) * 100 : 0}%`;
  const aviso = formatoParaSubir(abierto.codec, clip.ruta);

  const exportar = () => {
    setErrorAccion(null);
    setExportando(true);
    invocar("replay_exportar", {
      exportar: { ruta: clip.ruta, desde, hasta, pistas, juntar: puedeJuntar && juntar, vertical: vertical ? encuadre : null },
    })
      .then((r) => {
        setResultado({ texto: traducir("Guardado: {nombre}", { nombre: nombreArchivo(String(r)) }), ruta: String(r) });
        alCambio();
      })
      .catch((e) => setErrorAccion(textoDeError(e)))
      .finally(() => setExportando(false));
  };

  const guardarImagen = () => {
    setErrorAccion(null);
    const v = video.current;
    let datos = "";
    if (v && v.videoWidth > 0) {
      const lienzo = document.createElement("canvas");
      lienzo.width = v.videoWidth;
      lienzo.height = v.videoHeight;
      lienzo.getContext("2d")?.drawImage(v, 0, 0);
      datos = lienzo.toDataURL("image/png").replace(/^data:image\/png;base64,/, "");
    }
    invocar("replay_guardar_imagen", { ruta: clip.ruta, segundo: pos, datos })
      .then((r) => setResultado({ texto: traducir("Imagen guardada: {nombre}", { nombre: nombreArchivo(String(r)) }), ruta: clip.ruta }))
      .catch((e) => setErrorAccion(textoDeError(e)));
  };

  const subir = () => {
    setSubiendo("subiendo");
    setErrorAccion(null);
    invocar("replay_subir_clip", { ruta: clip.ruta })
      .then((r) => {
        if (r.enlace) {
          void navigator.clipboard?.writeText(r.enlace).catch(() => {});
          alEnlace(r.enlace);
          setResultado({ texto: traducir("Subido. Enlace copiado: pégalo donde quieras."), ruta: clip.ruta });
        } else {
          setResultado({ texto: traducir("Subido a {nube}, en la carpeta «Clips» de Kestrun. El enlace solo sale con Google Drive.", { nube: r.nube }), ruta: clip.ruta });
        }
        alCambio();
      })
      .catch((e) => setErrorAccion(textoDeError(e)))
      .finally(() => setSubiendo(null));
  };

  return (
    <div className="clip-abierto" data-ruta={clip.ruta}>
      {base && !sinVideo ? (
        <div className="clip-video">
          <video
            ref={video}
            muted
            src={direccionClip(base, clip.ruta)}
            onTimeUpdate={(e) => {
              const v = e.currentTarget;
              setPos(v.currentTime);
              if (hastaRecorte.current !== null && v.currentTime >= hastaRecorte.current) {
                hastaRecorte.current = null;
                v.pause();
              }
            }}
            onPlay={() => seguirVideo(true)}
            onPause={() => seguirVideo(false)}
            onSeeked={() => seguirVideo(!video.current?.paused)}
            onError={() => setSinVideo(true)}
          />
          {vertical && <div className="clip-encuadre" style={{ left: `${encuadre * (100 - 31.64)}%`, width: "31.64%" }} />}
        </div>
      ) : (
        <ProblemaVideo
          ruta={clip.ruta}
          codec={abierto.codec}
          alRecargar={() => {
            setSinVideo(false);
            video.current?.load();
          }}
        />
      )}
      <div className="clip-tiempo" data-dato="posicion">
        {textoPosicion(pos)} / {textoPosicion(abierto.duracion)}
      </div>
      <div className="clip-linea" data-dato="linea">
        {abierto.claves.map((k) => (
          <span key={`k${k}`} className="clip-clave" style={{ left: porcentaje(k) }} />
        ))}
        {abierto.marcas.map((m, i) => (
          <button type="button" key={`m${m}`} className="clip-marca" style={{ left: porcentaje(m) }} title={traducir("Marcador {n}", { n: i + 1 })} onClick={() => irA(m)} />
        ))}
        <span className="clip-recorte" style={{ left: porcentaje(desde), width: porcentaje(hasta - desde) }} />
        <span className="clip-cabezal" style={{ left: porcentaje(pos) }} />
      </div>
      <div className="clip-recorte-controles">
        <label>
          {traducir("Principio")}
          <input
            type="range"
            data-control="desde"
            min={0}
            max={abierto.duracion}
            step={0.0001}
            value={desde}
            onChange={(e) => setDesde(ajustarDesde(Number(e.target.value), hasta, abierto.claves))}
            onKeyDown={(e) => {
              if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
              e.preventDefault();
              setDesde(pasoDesde(desde, hasta, abierto.claves, e.key === "ArrowRight"));
            }}
          />
        </label>
        <label>
          {traducir("Final")}
          <input
            type="range"
            data-control="hasta"
            min={0}
            max={abierto.duracion}
            step={0.0001}
            value={hasta}
            onChange={(e) => setHasta(ajustarHasta(Number(e.target.value), desde, abierto.duracion))}
            onKeyDown={(e) => {
              if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
              e.preventDefault();
              setHasta(ajustarHasta(hasta + (e.key === "ArrowRight" ? PASO_FOTOGRAMA : -PASO_FOTOGRAMA), desde, abierto.duracion));
            }}
          />
        </label>
        <BotonFantasma data-accion="principio-aqui" onClick={() => setDesde(ajustarDesde(pos, hasta, abierto.claves))}>
          {traducir("Principio aquí")}
        </BotonFantasma>
        <BotonFantasma data-accion="final-aqui" onClick={() => setHasta(ajustarHasta(pos, desde, abierto.duracion))}>
          {traducir("Final aquí")}
        </BotonFantasma>
        <BotonFantasma
          onClick={() => {
            irA(desde);
            hastaRecorte.current = hasta;
            void video.current?.play().catch(() => {});
          }}
        >
          {traducir("Ver el recorte")}
        </BotonFantasma>
        <BotonFantasma
          onClick={() => {
            setDesde(0);
            setHasta(abierto.duracion);
          }}
        >
          {traducir("Entero")}
        </BotonFantasma>
      </div>
      <p data-dato="recorte">
        {traducir("Recorte")}: {textoPosicion(desde)} – {textoPosicion(hasta)} ({textoPosicion(hasta - desde)})
      </p>

      <h4>{traducir("Pistas de sonido")}</h4>
      {abierto.pistas.length === 0 ? (
        <p className="texto-tenue">{traducir("Este clip no tiene sonido.")}</p>
      ) : (
        abierto.pistas.map((p, i) => (
          <div key={i} className="clip-pista" data-pista={i + 1}>
            <Interruptor
              activo={pistas[i]?.activa ?? true}
              color={ACENTO}
              alCambiar={(activa) => setPistas((l) => l.map((x, j) => (j === i ? { ...x, activa } : x)))}
            />
            <span>{p.nombre}</span>
            <input
              type="range"
              min={0}
              max={200}
              step={5}
              aria-label={p.nombre}
              value={Math.round((pistas[i]?.volumen ?? 1) * 100)}
              onChange={(e) => {
                const volumen = Number(e.target.value) / 100;
                setPistas((l) => l.map((x, j) => (j === i ? { ...x, volumen } : x)));
              }}
            />
            <span>{Math.round((pistas[i]?.volumen ?? 1) * 100)} %</span>
            {base && (
              <audio
                ref={(a) => {
                  audios.current[i] = a;
                }}
                preload="auto"
                src={direccionClip(base, clip.ruta, i + 1)}
              />
            )}
          </div>
        ))
      )}

      <div className="tarjeta clip-exportar">
        <h4>{traducir("Exportar")}</h4>
        <p className="texto-tenue">
          {traducir("Crea un clip nuevo en la carpeta «Clips» del juego, con el recorte y las pistas como las has dejado. El original no se toca.")}
        </p>
        <label>
          <Interruptor activo={vertical} color={ACENTO} alCambiar={setVertical} /> {traducir("En vertical")} (1080 × 1920 MP4)
        </label>
        {vertical && (
          <label>
            {traducir("Encuadre")}
            <input type="range" min={0} max={100} value={Math.round(encuadre * 100)} onChange={(e) => setEncuadre(Number(e.target.value) / 100)} />
          </label>
        )}
        {puedeJuntar && (
          <label>
            <Interruptor activo={juntar} color={ACENTO} alCambiar={setJuntar} /> {traducir("Juntar en una pista")}
          </label>
        )}
        <BotonNeon color={ACENTO} data-accion="exportar" disabled={exportando} onClick={exportar}>
          {exportando ? traducir("Exportando…") : traducir("Exportar")}
        </BotonNeon>
      </div>
      <div className="clip-acciones-abierto">
        <BotonFantasma data-accion="guardar-imagen" onClick={guardarImagen}>
          {traducir("Guardar imagen")}
        </BotonFantasma>
        <BotonFantasma onClick={() => invocar("replay_mostrar_clip", { ruta: clip.ruta }).catch((e) => setErrorAccion(textoDeError(e)))}>
          {traducir("Mostrar en la carpeta")}
        </BotonFantasma>
        {subidaOfrecida(nube) && (
          <BotonFantasma data-accion="subir" disabled={subiendo === "subiendo"} onClick={() => setSubiendo("pregunta")}>
            {subiendo === "subiendo" ? traducir("Subiendo…") : traducir("Subir el clip")}
          </BotonFantasma>
        )}
        {enlaceActual && <span className="texto-tenue">{enlaceActual}</span>}
      </div>
      {resultado && (
        <p data-dato="resultado">
          {resultado.texto}{" "}
          <BotonFantasma onClick={() => invocar("replay_mostrar_clip", { ruta: resultado.ruta }).catch((e) => setErrorAccion(textoDeError(e)))}>
            {traducir("Mostrar en la carpeta")}
          </BotonFantasma>
        </p>
      )}
      {errorAccion && <p className="texto-error" data-dato="error-accion">{errorAccion}</p>}
      {subiendo === "pregunta" && (
        <Dialogo
          titulo={traducir("Subir el clip")}
          color={ACENTO}
          alCerrar={() => setSubiendo(null)}
          pie={
            <>
              <BotonNeon color={ACENTO} data-accion="confirmar-subir" onClick={subir}>
                {traducir("Subir el clip")}
              </BotonNeon>
              <BotonFantasma onClick={() => setSubiendo(null)}>{traducir("Cancelar")}</BotonFantasma>
            </>
          }
        >
          <p>{traducir("Se sube a tu nube. Con Google Drive, además, cualquiera que tenga el enlace podrá verlo.")}</p>
          {aviso && (
            <p className="texto-tenue" data-dato="aviso-formato">
              {traducir("Para que se vea en el navegador sin descargar, mejor un clip MP4 en H.264. Este ({formato}) puede que haya que descargarlo.", {
                formato: aviso,
              })}
            </p>
          )}
        </Dialogo>
      )}
    </div>
  );
}

/** What the player offers when the web view cannot play a clip. */
function ProblemaVideo({ ruta, codec, alRecargar }: { ruta: string; codec: string; alRecargar: () => void }) {
  const [extension, setExtension] = useState<boolean | null>(null);
  const [vlc, setVlc] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const recargar = useRef(alRecargar);
  recargar.current = alRecargar;
  // The Microsoft extension exists only on Windows; elsewhere VLC is the way out for any codec.
  const porExtension = esWindows && codec === "AV1";

  useEffect(() => {
    if (!porExtension) {
      invocar("replay_hay_vlc")
        .then((si) => setVlc(si === true))
        .catch(() => {});
      return;
    }
    let antes: boolean | null = null;
    const mirar = () =>
      invocar("replay_extensiones")
        .then((r) => {
          const ahora = r?.av1 === true;
          if (antes === false && ahora) recargar.current();
          antes = ahora;
          setExtension(ahora);
        })
        .catch(() => {});
    mirar();
    const id = window.setInterval(mirar, 4000);
    window.addEventListener("focus", mirar);
    return () => {
      window.clearInterval(id);
      window.removeEventListener("focus", mirar);
    };
  }, [porExtension]);

  if (porExtension)
    return (
      <div className="clip-sin-video" data-dato="sin-video">
        {extension === false && (
          <>
            <p>
              {traducir("Para ver este clip, Windows necesita «{extension}» de Microsoft. Lo demás funciona igual.", {
                extension: traducir("Extensión de vídeo AV1"),
              })}
            </p>
            <BotonFantasma onClick={() => invocar("replay_abrir_extension", { formato: codec }).catch((e) => setError(textoDeError(e)))}>
              {traducir("Abrir Microsoft Store")}
            </BotonFantasma>
            <p className="texto-tenue">{traducir("Cuando la instales, el clip se abrirá solo.")}</p>
          </>
        )}
        {extension === true && (
          <>
            <p>
              {traducir(
                "La extensión de vídeo ya está instalada, pero este clip sigue sin verse. Si la acabas de instalar, cierra Kestrun y vuelve a abrirlo.",
              )}
            </p>
            <BotonFantasma onClick={alRecargar}>{traducir("Reintentar")}</BotonFantasma>
          </>
        )}
        {error && <p className="texto-error">{error}</p>}
      </div>
    );
  return (
    <div className="clip-sin-video" data-dato="sin-video">
      <p className="texto-tenue">{traducir("No se puede ver aquí este clip. Lo demás funciona igual.")}</p>
      {vlc && (
        <BotonFantasma data-accion="vlc" onClick={() => invocar("replay_abrir_con_vlc", { ruta }).catch((e) => setError(textoDeError(e)))}>
          {traducir("Abrir con VLC")}
        </BotonFantasma>
      )}
      {error && <p className="texto-error">{error}</p>}
    </div>
  );
}
