// Window controls, resize strips, the update notice and the suggestions dialog.
import { useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Chip } from "../componentes/Chip";
import { Dialogo } from "../componentes/Dialogo";
import { DialogoPedirIdioma } from "../componentes/DialogoPedirIdioma";
import { Girador } from "../componentes/Girador";
import { DISCORD_VORNELLE } from "../direcciones";
import { idiomaActual, traducir } from "../idioma";
import { notasVisibles } from "../notas";
import { escuchar, invocar, textoDeError, ventanaActual, type Borde } from "../puente";
import { versionVisible } from "../util";
import { MORADO, ROJO, type Aviso } from "../avisos";

export function ControlesVentana({ buscando = false, alActualizar }: { buscando?: boolean; alActualizar?: () => void }) {
  const [maximizada, setMaximizada] = useState(false);
  const [dialogo, setDialogo] = useState<"idioma" | "sugerencias" | null>(null);

  useEffect(() => {
    const v = ventanaActual();
    if (!v) return;
    let vivo = true;
    const poner = (si: boolean) => {
      if (!vivo) return;
      setMaximizada(si);
      document.documentElement.classList.toggle("maximizada", si);
    };
    v.maximizada().then(poner, () => {});
    const quitar = v.alCambiarTamano(() => {
      v.maximizada().then(poner, () => {});
    });
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, []);

  const v = () => ventanaActual();
  return (
    <div className="controles-ventana">
      {alActualizar && (
        <>
          <button type="button" className="boton-barra" style={{ ["--acento" as string]: "#1de9d0" }} onClick={() => setDialogo("idioma")}>
            <span aria-hidden="true">Aa</span> {traducir("Pide tu idioma")}
          </button>
          <button type="button" className="boton-barra" style={{ ["--acento" as string]: ROJO }} onClick={() => setDialogo("sugerencias")}>
            <span aria-hidden="true">!</span> {traducir("Bugs y sugerencias")}
          </button>
          <button
            type="button"
            className="boton-barra"
            style={{ ["--acento" as string]: "#5865F2" }}
            title={traducir("Únete al Discord de Vornelle")}
            onClick={() => void invocar("abrir_web", { url: DISCORD_VORNELLE }).catch(() => {})}
          >
            <span aria-hidden="true">#</span> {traducir("Discord de Vornelle")}
          </button>
          <button
            type="button"
            className="boton-barra boton-actualizar"
            style={{ ["--acento" as string]: "#2ee6a0" }}
            disabled={buscando}
            onClick={alActualizar}
          >
            {buscando ? <Girador tamano={12} color="#2ee6a0" /> : <span aria-hidden="true">⟳</span>} {traducir("Actualizar")}
          </button>
        </>
      )}
      <button
        type="button"
        className="boton-ventana"
        style={{ ["--acento" as string]: "#ffd23f" }}
        title={traducir("Minimizar")}
        aria-label={traducir("Minimizar")}
        onClick={() => void v()?.minimizar().catch(() => {})}
      >
        –
      </button>
      <button
        type="button"
        className="boton-ventana"
        style={{ ["--acento" as string]: "#2ee6a0" }}
        title={maximizada ? traducir("Restaurar tamaño") : traducir("Maximizar")}
        aria-label={maximizada ? traducir("Restaurar tamaño") : traducir("Maximizar")}
        onClick={() => void v()?.alternarMaximizar().catch(() => {})}
      >
        {maximizada ? "❐" : "□"}
      </button>
      <button
        type="button"
        className="boton-ventana"
        style={{ ["--acento" as string]: ROJO }}
        title={traducir("Cerrar")}
        aria-label={traducir("Cerrar")}
        onClick={() => void v()?.cerrar().catch(() => {})}
      >
        ×
      </button>
      {dialogo === "idioma" && <DialogoPedirIdioma alCerrar={() => setDialogo(null)} />}
      {dialogo === "sugerencias" && <DialogoSugerencias alCerrar={() => setDialogo(null)} />}
    </div>
  );
}

export const TODOS_LOS_BORDES: Borde[] = ["n", "s", "e", "o", "ne", "no", "se", "so"];

/** Invisible strips that start the shell's resize drag of a frameless window. */
export function BordesVentana({ bordes = TODOS_LOS_BORDES }: { bordes?: Borde[] }) {
  return (
    <>
      {bordes.map((b) => (
        <div
          key={b}
          className={`borde-ventana borde-${b}`}
          onMouseDown={(e) => {
            if (e.button !== 0) return;
            e.preventDefault();
            void ventanaActual()?.arrastrarBorde(b).catch(() => {});
          }}
        />
      ))}
    </>
  );
}

export interface Actualizacion {
  version: string;
  actual?: string;
  notas?: string;
  descarga?: boolean;
  simulada?: boolean;
}

function esActualizacion(v: unknown): v is Actualizacion {
  return typeof v === "object" && v !== null && typeof (v as { version?: unknown }).version === "string";
}

// Versions whose dialog opened by itself during this page's life.
const mostradas = new Set<string>();

/** The title bar's update pill and its dialog. */
export function AvisoActualizacion({ avisar }: { avisar: (a: Aviso | null) => void }) {
  const [registro, setRegistro] = useState<Actualizacion | null>(null);
  const [progreso, setProgreso] = useState<number | null>(null);
  const [jugando, setJugando] = useState(false);
  const [abierto, setAbierto] = useState(false);
  const estado = useRef({ registro, progreso });
  estado.current = { registro, progreso };

  useEffect(() => {
    let vivo = true;
    invocar("actualizacion_pendiente")
      .then((r) => {
        if (vivo && esActualizacion(r)) setRegistro(r);
      })
      .catch(() => {});
    const quitar = [
      escuchar("actualizacion", (r) => {
        if (esActualizacion(r)) setRegistro(r);
        else if (estado.current.progreso === null && !estado.current.registro?.simulada) setRegistro(null);
      }),
      escuchar("actualizacion_progreso", (p) => {
        if (!Array.isArray(p)) return;
        const [hecho, total] = p.map(Number);
        setProgreso(total ? hecho / total : -1);
      }),
      escuchar("jugando", (j) => {
        const si = Array.isArray(j?.en_marcha) && j.en_marcha.length > 0;
        setJugando(si);
        if (si && estado.current.progreso === null) setAbierto(false);
      }),
    ];
    const alActualizar = (ev: Event) => {
      const r = (ev as CustomEvent).detail;
      if (!esActualizacion(r)) return;
      setRegistro(r);
      setAbierto(true);
    };
    const alSimular = (ev: Event) => {
      const r = (ev as CustomEvent).detail;
      if (!esActualizacion(r)) return;
      mostradas.delete(r.version);
      setRegistro(r);
    };
    window.addEventListener("vornelle-actualizar", alActualizar);
    window.addEventListener("vornelle-simular-version", alSimular);
    return () => {
      vivo = false;
      for (const q of quitar) void q.then((f) => f());
      window.removeEventListener("vornelle-actualizar", alActualizar);
      window.removeEventListener("vornelle-simular-version", alSimular);
    };
  }, []);

  // Opens by itself once per version, never over a game.
  useEffect(() => {
    if (!registro || jugando || mostradas.has(registro.version)) return;
    mostradas.add(registro.version);
    setAbierto(true);
  }, [registro, jugando]);

  // The simulation fills the bar and then ends as a restart would.
  useEffect(() => {
    if (!registro?.simulada || progreso === null) return;
    if (progreso > 1.2) {
      setAbierto(false);
      setRegistro(null);
      setProgreso(null);
      avisar({ texto: traducir("Simulación terminada: aquí Kestrun se reiniciaría con la versión nueva"), color: MORADO });
      return;
    }
    const t = setTimeout(() => setProgreso((p) => (p === null ? p : p + 0.1)), 250);
    return () => clearTimeout(t);
  }, [registro, progreso, avisar]);

  if (!registro) return null;
  const visible = versionVisible(registro.version);

  async function instalar() {
    if (!registro || progreso !== null) return;
    if (registro.simulada) {
      setProgreso(0);
      return;
    }
    if (registro.descarga) {
      await invocar("actualizacion_instalar").catch((e) => avisar({ texto: textoDeError(e), color: ROJO }));
      setAbierto(false);
      return;
    }
    setProgreso(0);
    try {
      await invocar("actualizacion_instalar");
    } catch (e) {
      setProgreso(null);
      avisar({ texto: textoDeError(e), color: ROJO });
    }
  }

  const descargando = progreso !== null;
  const notas = notasVisibles(registro.notas, registro.actual ?? "");
  return (
    <>
      <button
        type="button"
        className="pildora-actualizar"
        title={traducir("Hay una versión nueva: {version}", { version: visible })}
        onClick={() => setAbierto(true)}
      >
        ⬆ {traducir("Actualizar a {version}", { version: visible })}
      </button>
      {abierto && (
        <Dialogo
          color="#2ee6a0"
          titulo={`Vornelle Kestrun ${visible}`}
          subtitulo={traducir("Tienes la {version}", { version: versionVisible(registro.actual ?? "") })}
          alCerrar={descargando ? undefined : () => setAbierto(false)}
          pie={
            descargando ? null : (
              <div className="fila-botones">
                <BotonFantasma onClick={() => setAbierto(false)}>{traducir("Ahora no")}</BotonFantasma>
                <BotonNeon color="#2ee6a0" autoFocus onClick={() => void instalar()}>
                  {registro.descarga ? traducir("Descargar") : traducir("Actualizar ahora")}
                </BotonNeon>
              </div>
            )
          }
        >
          {notas.length > 0 && (
            <div className="notas-version">
              {notas.map((s, i) => (
                <section key={i}>
                  {s.version && <h4 className="texto-exito">{s.version}</h4>}
                  <p className="texto-con-saltos">{s.texto}</p>
                </section>
              ))}
            </div>
          )}
          {descargando ? (
            <div className="progreso-actualizar">
              <p>{progreso >= 1 ? traducir("Instalando… Kestrun se reiniciará solo") : traducir("Descargando…")}</p>
              <div className="barra-progreso">
                <div style={{ width: `${progreso < 0 ? 100 : Math.min(100, progreso * 100)}%` }} />
              </div>
            </div>
          ) : (
            <p className="texto-tenue">
              {registro.descarga
                ? traducir(
                    "Se descarga con el navegador: cierra Kestrun y abre la AppImage nueva (en sus propiedades, permite ejecutarla). Tus juegos, horas y copias no se tocan.",
                  )
                : traducir("Se descarga, se instala y Kestrun se vuelve a abrir solo. Tus juegos, horas y copias no se tocan.")}
            </p>
          )}
        </Dialogo>
      )}
    </>
  );
}

type Envio = { estado: "libre" | "enviando" | "hecho" } | { estado: "error"; texto: string };

export function DialogoSugerencias({
  tipo: tipoInicial = "sugerencia",
  texto: textoInicial = "",
  alCerrar,
}: {
  tipo?: "sugerencia" | "problema";
  texto?: string;
  alCerrar: () => void;
}) {
  const [tipo, setTipo] = useState(tipoInicial);
  const [texto, setTexto] = useState(textoInicial);
  const [contacto, setContacto] = useState("");
  const [envio, setEnvio] = useState<Envio>({ estado: "libre" });
  const listo = texto.trim().length >= 3 && envio.estado !== "enviando";

  async function enviar() {
    if (!listo) return;
    setEnvio({ estado: "enviando" });
    try {
      await invocar("sugerencia_enviar", { tipo, texto, contacto, idioma: idiomaActual() });
      setEnvio({ estado: "hecho" });
    } catch (e) {
      setEnvio({ estado: "error", texto: textoDeError(e) });
    }
  }

  return (
    <Dialogo
      color="#2ee6a0"
      titulo={traducir("Sugerencias y problemas")}
      subtitulo={traducir("Lo lee el creador de Vornelle.")}
      alCerrar={alCerrar}
    >
      {envio.estado === "hecho" ? (
        <>
          <p className="texto-exito">{traducir("¡Gracias! Ya ha llegado.")}</p>
          <div className="fila-botones">
            <BotonNeon color="#2ee6a0" onClick={alCerrar}>
              {traducir("Cerrar")}
            </BotonNeon>
          </div>
        </>
      ) : (
        <>
          <div className="fila-chips">
            <Chip activo={tipo === "sugerencia"} color="#2ee6a0" onClick={() => setTipo("sugerencia")}>
              {traducir("Sugerencia")}
            </Chip>
            <Chip activo={tipo === "problema"} color={ROJO} onClick={() => setTipo("problema")}>
              {traducir("Algo va mal")}
            </Chip>
          </div>
          <textarea
            className="campo-texto campo-area"
            rows={6}
            maxLength={4000}
            autoFocus
            value={texto}
            placeholder={
              tipo === "problema"
                ? traducir("Qué pasa y qué estabas haciendo (juego, pantalla…)")
                : traducir("¿Qué mejorarías o echas en falta?")
            }
            onChange={(e) => setTexto(e.target.value)}
          />
          <input
            className="campo-texto"
            maxLength={200}
            value={contacto}
            placeholder={traducir("Tu correo o Discord (opcional, solo si quieres respuesta)")}
            onChange={(e) => setContacto(e.target.value)}
          />
          <p className="texto-tenue">{traducir("Se envía con la versión de Kestrun y un número al azar de esta instalación. Nada más.")}</p>
          <button
            type="button"
            className="enlace"
            onClick={() => void invocar("abrir_web", { url: DISCORD_VORNELLE }).catch(() => {})}
          >
            {traducir("¿Prefieres hablarlo con más gente? Únete al Discord de Vornelle")}
          </button>
          {envio.estado === "error" && (
            <p className="texto-aviso">
              {envio.texto === "limite"
                ? traducir("Has enviado muchos seguidos. Prueba dentro de una hora.")
                : traducir("No se pudo enviar. Mira tu conexión e inténtalo otra vez.")}
            </p>
          )}
          <div className="fila-botones">
            <BotonNeon color="#2ee6a0" disabled={!listo} onClick={() => void enviar()}>
              {envio.estado === "enviando" ? traducir("Enviando…") : traducir("Enviar")}
            </BotonNeon>
          </div>
        </>
      )}
    </Dialogo>
  );
}
