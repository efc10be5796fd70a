// The four views the chat windows load, and the pieces the main window borrows from them.
import { useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { FilaOpcion, Interruptor } from "../../componentes/Controles";
import { trozosMensaje } from "../../enlacesChat";
import { traducir } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { BordesVentana, ControlesVentana } from "../BarraTitulo";
import { SERVICIOS, servicio, usarAncho, usarEstadoChat, type AjustesChat, type EstadoTs } from "./estadoChat";
import "./VistasChat.css";

const ignorar = () => {};

function Letra({ id, lleno = true }: { id: string; lleno?: boolean }) {
  const s = servicio(id);
  return (
    <span
      className={`letra-servicio${lleno ? " letra-llena" : ""}`}
      style={{ ["--acento" as string]: s.color }}
      aria-hidden="true"
    >
      {s.letra}
    </span>
  );
}

export function LineaArcoiris() {
  return <div className="linea-arcoiris" />;
}

/** The chat window's tab bar ("barra-chats"). */
export function BarraChats() {
  const { activo, ajustes, cargados, ts } = usarEstadoChat();
  const ancho = usarAncho();
  const acoplado = ajustes?.acoplado === true;
  const conNombres = ancho >= (acoplado ? 600 : 700);
  const conEtiqueta = ancho >= (acoplado ? 780 : 860);
  const tsConectado = ts.estado === "conectado";

  return (
    <div className="vista-barra-chats">
      <div className="barra-chats region-arrastre">
        {!acoplado && (
          <span className="barra-chats-marca">
            Vornelle <span className="insignia-chat">Chat</span>
          </span>
        )}
        {SERVICIOS.map((s) => {
          const conectado = cargados.includes(s.id);
          const esActivo = activo === s.id;
          return (
            <div
              key={s.id}
              role="tab"
              aria-selected={esActivo}
              className={`pestana-chat${esActivo ? " pestana-activa" : ""}`}
              style={{ ["--acento" as string]: s.color }}
              data-servicio={s.id}
              onClick={() => void invocar("abrir_chats", { servicio: s.id }).catch(ignorar)}
            >
              <Letra id={s.id} lleno={esActivo} />
              {conNombres && <span className="pestana-nombre">{s.nombre}</span>}
              {s.id === "teamspeak" && tsConectado && (
                <>
                  <button
                    type="button"
                    className={`boton-mini${ts.micro_silenciado ? " boton-mini-rojo" : ""}`}
                    title={ts.micro_silenciado ? traducir("Activar micro") : traducir("Silenciar micro")}
                    onClick={(e) => {
                      e.stopPropagation();
                      void invocar("ts_micro", { silenciado: !ts.micro_silenciado }).catch(ignorar);
                    }}
                  >
                    ◉
                  </button>
                  <button
                    type="button"
                    className={`boton-mini${ts.cascos_silenciados ? " boton-mini-rojo" : ""}`}
                    title={ts.cascos_silenciados ? traducir("Activar cascos") : traducir("Silenciar cascos")}
                    onClick={(e) => {
                      e.stopPropagation();
                      void invocar("ts_cascos", { silenciados: !ts.cascos_silenciados }).catch(ignorar);
                    }}
                  >
                    ◠
                  </button>
                </>
              )}
              <button
                type="button"
                className={`interruptor-chat ${conectado ? "interruptor-chat-off" : "interruptor-chat-on"}`}
                title={
                  conectado
                    ? traducir("Desconectar {servicio}", { servicio: s.nombre })
                    : traducir("Conectar {servicio}", { servicio: s.nombre })
                }
                onClick={(e) => {
                  e.stopPropagation();
                  if (conectado) void invocar("chat_cerrar", { servicio: s.id }).catch(ignorar);
                  else void invocar("abrir_chats", { servicio: s.id, conectar: true }).catch(ignorar);
                }}
              >
                {conectado ? "OFF" : "ON"}
              </button>
            </div>
          );
        })}
        <span className="espaciador" />
        <button
          type="button"
          className="boton-barra"
          title={acoplado ? traducir("Sacar el chat a una ventana aparte") : traducir("Volver a meter el chat en Kestrun")}
          onClick={() => void invocar("chat_acoplar", { acoplado: !acoplado }).catch(ignorar)}
        >
          <span aria-hidden="true">{acoplado ? "⇱" : "⇲"}</span>
          {conEtiqueta && <> {acoplado ? traducir("Desanclar chat") : traducir("Anclar chat")}</>}
        </button>
        <button
          type="button"
          className="boton-barra"
          title={traducir("Opciones del chat")}
          aria-label={traducir("Opciones del chat")}
          onClick={() => void invocar("abrir_opciones_chat").catch(ignorar)}
        >
          ⚙
        </button>
        {!acoplado && <ControlesVentana />}
      </div>
      <LineaArcoiris />
      {!acoplado && <BordesVentana bordes={["n", "o", "e", "no", "ne"]} />}
    </div>
  );
}

/** What shows where a service's page would be while that service is off. */
export function ServicioApagado({ activo, cargados }: { activo: string | null; cargados: string[] }) {
  const s = servicio(activo);
  if (cargados.includes(s.id)) return null;
  return (
    <div className="servicio-apagado">
      <Letra id={s.id} />
      <h2>{traducir("{servicio} está apagado", { servicio: s.nombre })}</h2>
      <p className="texto-tenue">{traducir("No se conecta nada hasta que pulses ON.")}</p>
      <BotonNeon color="#2ee6a0" onClick={() => void invocar("abrir_chats", { servicio: s.id, conectar: true }).catch(ignorar)}>
        ON
      </BotonNeon>
    </div>
  );
}

/** The chat window's background ("fondo-chats"). */
export function FondoChats() {
  const { activo, cargados } = usarEstadoChat();
  return (
    <div className="vista-fondo-chats">
      <div className="fondo-chats-contenido">
        <ServicioApagado activo={activo} cargados={cargados} />
      </div>
      <BordesVentana bordes={["o", "e", "s", "so", "se"]} />
    </div>
  );
}

export function lineaEstadoTs(ts: EstadoTs): string {
  switch (ts.estado) {
    case "conectado":
      return `${ts.servidor ?? ""} · ${ts.canal ?? ""}`;
    case "sin_servidor":
      return traducir("Abierto, pero sin conectar a ningún servidor");
    case "sin_clave":
      return traducir("Falta la clave de ClientQuery");
    case "clave_invalida":
      return traducir("TeamSpeak no acepta la clave de ClientQuery");
    case "teamspeak_nuevo":
      return traducir("Solo va con TeamSpeak 3 (TeamSpeak 5 y 6 no se pueden conectar)");
    case "desactivado":
      return traducir("Integración desactivada (actívala en Opciones del chat)");
    default:
      return traducir("Abre TeamSpeak 3 y aquí aparecerá tu canal");
  }
}

function TextoConEnlaces({ texto }: { texto: string }) {
  return (
    <>
      {trozosMensaje(texto).map((t, i) =>
        "enlace" in t ? (
          <a
            key={i}
            href={t.enlace}
            onClick={(e) => {
              e.preventDefault();
              void invocar("chat_abrir_enlace", { url: t.enlace }).catch(ignorar);
            }}
          >
            {t.texto}
          </a>
        ) : (
          <span key={i}>{t.texto}</span>
        ),
      )}
    </>
  );
}

export function PanelTeamSpeak({ ts }: { ts: EstadoTs }) {
  const [clave, setClave] = useState("");
  const [mensaje, setMensaje] = useState("");
  const [error, setError] = useState<string | null>(null);
  const lista = useRef<HTMLDivElement>(null);
  const mensajes = ts.mensajes ?? [];
  const ultimo = mensajes.length > 0 ? mensajes[mensajes.length - 1].n : null;

  useEffect(() => {
    const l = lista.current;
    if (l) l.scrollTop = l.scrollHeight;
  }, [ultimo]);

  async function enviar() {
    const texto = mensaje.trim();
    if (!texto) return;
    try {
      await invocar("ts_enviar", { texto });
      setMensaje("");
      setError(null);
    } catch (e) {
      setError(textoDeError(e));
    }
  }

  const pideClave = ts.estado === "sin_clave" || ts.estado === "clave_invalida";
  return (
    <div className="panel-teamspeak">
      <header className="panel-teamspeak-cabecera">
        <strong>TeamSpeak</strong>
        <span className="panel-teamspeak-estado">{lineaEstadoTs(ts)}</span>
      </header>
      {pideClave && (
        <div className="panel-teamspeak-clave">
          {ts.estado === "clave_invalida" && (
            <p className="texto-error">
              {traducir(
                "La clave que hay no vale (o se cambió en TeamSpeak). Copia la actual y pégala aquí; también la sigo buscando sola en TeamSpeak.",
              )}
            </p>
          )}
          <p>
            {traducir("En TeamSpeak:")} <strong>{traducir("Herramientas → Opciones → Addons → ClientQuery → Configuración")}</strong>.{" "}
            {traducir("Copia la clave que aparece (no es tu contraseña; solo sirve dentro de tu PC) y pégala aquí.")}
          </p>
          <form
            className="fila-botones"
            onSubmit={(e) => {
              e.preventDefault();
              if (clave.trim()) void invocar("ts_iniciar", { clave: clave.trim() }).catch(ignorar);
            }}
          >
            <input
              className="campo-texto campo-clave"
              value={clave}
              placeholder="XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"
              onChange={(e) => setClave(e.target.value)}
            />
            <BotonNeon type="submit" color="#2580c3" disabled={!clave.trim()}>
              {traducir("Guardar")}
            </BotonNeon>
          </form>
        </div>
      )}
      {ts.estado === "conectado" && (
        <div className="panel-teamspeak-cuerpo">
          <ul className="usuarios-ts">
            {(ts.usuarios ?? []).map((u, i) => (
              <li key={i}>
                <span className={`altavoz${u.hablando ? " altavoz-hablando" : ""}`} aria-hidden="true">
                  ●
                </span>{" "}
                {u.nombre}
                {u.yo && ` ${traducir("(tú)")}`}
              </li>
            ))}
          </ul>
          <div className="mensajes-ts">
            <div className="mensajes-ts-lista" ref={lista}>
              {mensajes.length === 0 ? (
                <p className="texto-tenue">{traducir("Aún no hay mensajes en el canal.")}</p>
              ) : (
                mensajes.map((m) => (
                  <p key={m.n} className="mensaje-ts">
                    <strong style={{ color: m.propio ? "#ff9000" : "#2580c3" }}>{m.autor}</strong>: <TextoConEnlaces texto={m.texto} />
                  </p>
                ))
              )}
            </div>
            {error && <p className="texto-error">{error}</p>}
            <form
              className="fila-botones"
              onSubmit={(e) => {
                e.preventDefault();
                void enviar();
              }}
            >
              <input
                className="campo-texto"
                value={mensaje}
                placeholder={traducir("Mensaje al canal…")}
                onChange={(e) => setMensaje(e.target.value)}
              />
              <BotonNeon type="submit" color="#2580c3" disabled={!mensaje.trim()} aria-label={traducir("Enviar")}>
                ➤
              </BotonNeon>
            </form>
          </div>
        </div>
      )}
    </div>
  );
}

export function VistaTeamSpeak() {
  const { ts } = usarEstadoChat();
  return (
    <div className="vista-teamspeak">
      <PanelTeamSpeak ts={ts} />
    </div>
  );
}

type Sesion = { estado: "libre" | "preguntando" | "cerrando" } | { estado: "hecho" | "error"; texto: string };

function TarjetaServicio({ id, abierto, silenciado }: { id: string; abierto: boolean; silenciado: boolean }) {
  const s = servicio(id);
  const [sesion, setSesion] = useState<Sesion>({ estado: "libre" });

  async function cerrarSesion() {
    setSesion({ estado: "cerrando" });
    try {
      await invocar("chat_cerrar_sesion", { servicio: id });
      setSesion({ estado: "hecho", texto: traducir("Sesión de {nombre} cerrada.", { nombre: s.nombre }) });
    } catch (e) {
      setSesion({ estado: "error", texto: traducir("No se pudo cerrar la sesión: {error}", { error: textoDeError(e) }) });
    }
  }

  return (
    <div className="tarjeta-servicio" data-servicio={id}>
      <div className="tarjeta-servicio-cabecera">
        <Letra id={id} />
        <div>
          <strong>{s.nombre}</strong>
          <div className="texto-tenue">{abierto ? traducir("Abierto en el chat") : traducir("No está abierto")}</div>
        </div>
        <button
          type="button"
          className={`boton-sonido ${silenciado ? "texto-error" : "texto-exito"}`}
          title={silenciado ? traducir("Activar sus sonidos") : traducir("Silenciar sus sonidos")}
          onClick={() => void invocar("chat_silenciar", { servicio: id, silencio: !silenciado }).catch(ignorar)}
        >
          {silenciado ? traducir("Silenciado") : traducir("Con sonido")}
        </button>
      </div>
      <div className="fila-botones">
        <BotonFantasma
          disabled={!abierto}
          title={traducir("Lo descarga para liberar memoria; al volver a entrar se carga otra vez sin pedir nada")}
          onClick={() => void invocar("chat_cerrar", { servicio: id }).catch(ignorar)}
        >
          {traducir("Cerrar")}
        </BotonFantasma>
        {sesion.estado === "preguntando" ? (
          <>
            <BotonNeon color="#ff4d5e" onClick={() => void cerrarSesion()}>
              {traducir("Sí, cerrar sesión")}
            </BotonNeon>
            <BotonFantasma onClick={() => setSesion({ estado: "libre" })}>{traducir("Cancelar")}</BotonFantasma>
          </>
        ) : (
          <BotonFantasma
            disabled={sesion.estado === "cerrando"}
            title={traducir("Borra su sesión de este PC; tendrás que volver a entrar (con el QR de su app del móvil)")}
            onClick={() => setSesion({ estado: "preguntando" })}
          >
            {sesion.estado === "cerrando" ? traducir("Cerrando sesión…") : traducir("Cerrar sesión")}
          </BotonFantasma>
        )}
        {(sesion.estado === "hecho" || sesion.estado === "error") && (
          <span className={sesion.estado === "hecho" ? "texto-exito" : "texto-error"}>{sesion.texto}</span>
        )}
      </div>
    </div>
  );
}

function cambiarChat(ajustes: AjustesChat, cambio: Partial<{ mantenerAlCerrar: boolean; abrirAlIniciar: boolean; teamspeak: boolean }>) {
  void invocar("chat_cambiar", {
    mantenerAlCerrar: ajustes.mantener_al_cerrar,
    abrirAlIniciar: ajustes.abrir_al_iniciar,
    teamspeak: ajustes.teamspeak,
    ...cambio,
  }).catch(ignorar);
}

/** Chat options: in their own window and in the Options dialog. */
export function OpcionesChat() {
  const { ajustes, cargados } = usarEstadoChat();
  if (!ajustes) return null;
  return (
    <div className="opciones-chat">
      <h3>{traducir("Servicios")}</h3>
      <div className="rejilla-dos">
        {SERVICIOS.filter((s) => s.web).map((s) => (
          <TarjetaServicio key={s.id} id={s.id} abierto={cargados.includes(s.id)} silenciado={ajustes.silenciados.includes(s.id)} />
        ))}
      </div>
      <h3>TeamSpeak</h3>
      <FilaOpcion
        titulo={traducir("Integración con TeamSpeak 3")}
        descripcion={traducir("Tu canal, quién habla y el chat del canal, con el TeamSpeak que tengas abierto.")}
      >
        <Interruptor activo={ajustes.teamspeak} color="#2580c3" alCambiar={(si) => cambiarChat(ajustes, { teamspeak: si })} />
      </FilaOpcion>
      <h3>{traducir("General")}</h3>
      <FilaOpcion
        titulo={traducir("Integrado en Kestrun")}
        descripcion={traducir(
          "El chat tiene su propio apartado en Kestrun, como Aimvyr o Replayvyr. Si lo quitas, se abre en su propia ventana.",
        )}
      >
        <Interruptor
          activo={ajustes.acoplado}
          color="#ff5fb8"
          alCambiar={(si) => void invocar("chat_acoplar", { acoplado: si }).catch(ignorar)}
        />
      </FilaOpcion>
      <FilaOpcion
        titulo={traducir("Seguir conectado al cerrar el chat")}
        descripcion={traducir("La ventana del chat se oculta en vez de cerrarse: sigues en línea y te llegan los mensajes.")}
      >
        <Interruptor activo={ajustes.mantener_al_cerrar} color="#ff5fb8" alCambiar={(si) => cambiarChat(ajustes, { mantenerAlCerrar: si })} />
      </FilaOpcion>
      <FilaOpcion titulo={traducir("Abrir el chat al iniciar Kestrun")}>
        <Interruptor activo={ajustes.abrir_al_iniciar} color="#ff5fb8" alCambiar={(si) => cambiarChat(ajustes, { abrirAlIniciar: si })} />
      </FilaOpcion>
    </div>
  );
}

/** The chat options window ("opciones-chats"). */
export function VistaOpcionesChats() {
  return (
    <div className="vista-opciones-chats">
      <header className="cabecera-opciones-chats region-arrastre">
        <span aria-hidden="true">⚙</span> <strong>{traducir("Opciones del chat")}</strong>
        <span className="espaciador" />
        <ControlesVentana />
      </header>
      <LineaArcoiris />
      <div className="opciones-chats-cuerpo">
        <p className="texto-tenue">{traducir("Los cambios se guardan al momento.")}</p>
        <OpcionesChat />
      </div>
      <BordesVentana bordes={["o", "e"]} />
    </div>
  );
}
