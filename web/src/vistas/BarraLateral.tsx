// The main view's navigation column.
import { useEffect, useState, type ReactNode } from "react";
import { Chip } from "../componentes/Chip";
import { Dialogo } from "../componentes/Dialogo";
import { Marca } from "../componentes/Marca";
import { PAGO_GITHUB, PAGO_PAYPAL } from "../direcciones";
import { traducir } from "../idioma";
import { HERRAMIENTAS, vyrsOrdenados, type Vyr } from "../menu";
import { escuchar, invocar } from "../puente";
import { ordenarTiendas, tiendaInfo } from "../tiendas";
import { versionVisible } from "../util";
import type { EstadoTs } from "./chats/estadoChat";
import "./BarraLateral.css";

const CLAVE_PLEGADO = "vornelle-tiendas";

function leerDesplegado(): boolean {
  try {
    return localStorage.getItem(CLAVE_PLEGADO) === "1";
  } catch {
    return false;
  }
}

export interface PropsBarraLateral {
  version: string | null;
  pantalla: string;
  tienda: string | null;
  ordenTiendas?: string[];
  instalados: Record<string, number>;
  totales: Record<string, number>;
  numInstalados: number;
  ts: EstadoTs;
  chatAbierto: boolean;
  chatsConectados: number;
  tiradas: number | null;
  menuOculto: string[];
  vyrsArriba: boolean;
  ordenVyrs?: string[];
  irA: (pagina: string, tienda?: string | null) => void;
  abrirOpciones: () => void;
  abrirChat: (servicio?: string) => void;
  desconectarChat: () => void;
  abrirPotato: (plus: boolean) => void;
  abrirCaja: () => void;
  abrirModoMando: () => void;
}

function Entrada({
  id,
  color,
  activa = false,
  alPulsar,
  children,
  extra,
  etiqueta,
  cuenta,
  tituloCuenta,
  claseCuenta,
}: {
  id: string;
  color: string;
  activa?: boolean;
  alPulsar: () => void;
  children: ReactNode;
  extra?: ReactNode;
  etiqueta?: ReactNode;
  cuenta?: ReactNode;
  tituloCuenta?: string;
  claseCuenta?: string;
}) {
  return (
    <div className={`entrada-menu${activa ? " entrada-activa" : ""}`} data-tour={id} style={{ ["--acento" as string]: color }}>
      <button type="button" className="entrada-menu-boton" onClick={alPulsar}>
        <span className="entrada-icono" aria-hidden="true">
          ●
        </span>
        <span className="entrada-nombre">{children}</span>
        {etiqueta}
        {cuenta !== undefined && (
          <span className={`entrada-cuenta ${claseCuenta ?? ""}`} title={tituloCuenta}>
            {cuenta}
          </span>
        )}
      </button>
      {extra}
    </div>
  );
}

export function BarraLateral(p: PropsBarraLateral) {
  const [desplegado, setDesplegado] = useState(leerDesplegado);
  const [lootNuevos, setLootNuevos] = useState(0);
  const [apoyo, setApoyo] = useState(false);

  useEffect(() => {
    let vivo = true;
    const numero = (n: unknown) => (typeof n === "number" && n > 0 ? n : 0);
    invocar("lootvyr_nuevos")
      .then((n) => vivo && setLootNuevos(numero(n)))
      .catch(() => vivo && setLootNuevos(0));
    const quitar = escuchar("lootvyr_nuevos", (n) => setLootNuevos(numero(n)));
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, []);

  function plegar() {
    const nuevo = !desplegado;
    setDesplegado(nuevo);
    try {
      localStorage.setItem(CLAVE_PLEGADO, nuevo ? "1" : "0");
    } catch {
      // The fold then lasts this page's life.
    }
  }

  const oculto = (c: string) => p.menuOculto.includes(c);
  const tiendas = ordenarTiendas(p.ordenTiendas, p.instalados, p.totales).filter(
    (t) => (p.totales[t] ?? 0) > 0 || (p.instalados[t] ?? 0) > 0,
  );
  const sinCuentas = Object.keys(p.totales).length === 0 && Object.keys(p.instalados).length === 0;

  const vyrs = vyrsOrdenados(p.ordenVyrs).filter((v) => !oculto(v.clave));
  const grupoVyrs =
    vyrs.length === 0 ? null : (
      <div className="grupo-menu">
        <h4 className="titulo-grupo">Vyrs</h4>
        {vyrs.map((v: Vyr) => (
          <Entrada
            key={v.clave}
            id={v.clave}
            color={v.color}
            activa={p.pantalla === v.clave}
            alPulsar={() => (v.modoMando ? p.abrirModoMando() : p.irA(v.clave))}
            etiqueta={
              v.pruebas ? (
                <span className="etiqueta-pruebas">{traducir("En pruebas")}</span>
              ) : v.modoMando ? (
                <span className="etiqueta-tecla">F11</span>
              ) : undefined
            }
            cuenta={v.clave === "loot" && lootNuevos > 0 && p.pantalla !== "loot" ? lootNuevos : undefined}
            claseCuenta="insignia-loot"
            tituloCuenta={traducir("Juegos gratis nuevos sin ver: {n}", { n: lootNuevos })}
          >
            {v.nombre}
          </Entrada>
        ))}
      </div>
    );

  const herramientasVisibles = HERRAMIENTAS.some((h) => !oculto(h));
  const tsConectado = p.ts.estado === "conectado";
  const usuarios = p.ts.usuarios ?? [];

  return (
    <nav className="barra-lateral">
      <div className="barra-lateral-marca region-arrastre">
        <Marca pequena />
      </div>
      <div className="barra-lateral-lista">
        <Entrada
          id="biblioteca"
          color="#ff9000"
          activa={p.pantalla === "biblioteca" && !p.tienda}
          alPulsar={() => p.irA("biblioteca")}
          cuenta={p.numInstalados}
          extra={
            <button
              type="button"
              className="boton-plegar"
              title={desplegado ? traducir("Esconder las tiendas") : traducir("Ver las tiendas")}
              aria-expanded={desplegado}
              onClick={plegar}
            >
              {desplegado ? "▾" : "▸"}
            </button>
          }
        >
          {traducir("Biblioteca")}
        </Entrada>
        {desplegado && (
          <div className="lista-tiendas">
            {sinCuentas ? (
              <p className="texto-tenue">{traducir("Buscando juegos…")}</p>
            ) : (
              tiendas.map((t) => {
                const info = tiendaInfo(t);
                const inst = p.instalados[t] ?? 0;
                const total = p.totales[t] ?? 0;
                const distinto = inst !== total && total > 0;
                return (
                  <button
                    key={t}
                    type="button"
                    data-tienda={t}
                    className={`entrada-tienda${p.pantalla === "biblioteca" && p.tienda === t ? " entrada-activa" : ""}`}
                    onClick={() => p.irA("biblioteca", t)}
                  >
                    <span className="punto-tienda" style={{ background: info.color, boxShadow: `0 0 6px ${info.color}` }} />
                    <span className="entrada-nombre">{info.nombre}</span>
                    <span
                      className="entrada-cuenta"
                      title={distinto ? traducir("{n} instalados de {total}", { n: inst, total }) : undefined}
                    >
                      {inst}
                      {distinto && <span className="texto-tenue">/{total}</span>}
                    </span>
                  </button>
                );
              })
            )}
          </div>
        )}
        {!oculto("recientes") && (
          <Entrada id="recientes" color="#1de9d0" activa={p.pantalla === "recientes"} alPulsar={() => p.irA("recientes")}>
            {traducir("Jugados hace poco")}
          </Entrada>
        )}
        {!oculto("mias") && (
          <Entrada id="mias" color="#ff5fb8" activa={p.pantalla === "mias"} alPulsar={() => p.irA("mias")}>
            {traducir("Mi resumen")}
          </Entrada>
        )}
        {p.vyrsArriba && grupoVyrs}
        <div className="empujar-abajo" />
        {!p.vyrsArriba && grupoVyrs}
        {herramientasVisibles && (
          <div className="grupo-menu">
            <h4 className="titulo-grupo">{traducir("Herramientas")}</h4>
            {!oculto("chat") && (
              <>
                <Entrada
                  id="chat"
                  color="#ff5fb8"
                  activa={p.chatAbierto}
                  alPulsar={() => p.abrirChat()}
                  extra={
                    p.chatsConectados > 0 ? (
                      <button
                        type="button"
                        className="boton-desconectar"
                        title={traducir(
                          "Desconectar de todo (Discord, Steam) y cerrar el chat. La sesión se queda guardada; para borrarla, «Cerrar sesión» en Opciones del chat",
                        )}
                        onClick={p.desconectarChat}
                      >
                        ⏻
                      </button>
                    ) : undefined
                  }
                >
                  Chat
                </Entrada>
                {tsConectado && (
                  <button type="button" className="tarjeta-ts" onClick={() => p.abrirChat("teamspeak")}>
                    <strong>{p.ts.canal || "TeamSpeak"}</strong>
                    <ul>
                      {usuarios.slice(0, 6).map((u, i) => (
                        <li key={i}>
                          <span className={`punto-ts${u.hablando ? " punto-ts-hablando" : ""}`} />
                          {u.nombre}
                          {u.yo && ` ${traducir("(tú)")}`}
                        </li>
                      ))}
                    </ul>
                    {usuarios.length > 6 && <span className="texto-tenue">{traducir("y {n} más", { n: usuarios.length - 6 })}</span>}
                  </button>
                )}
              </>
            )}
            {!oculto("hud") && (
              <Entrada id="hud" color="#ff3b3b" activa={p.pantalla === "hud"} alPulsar={() => p.irA("hud")}>
                {traducir("HUD y mirilla")}
              </Entrada>
            )}
            {!oculto("estadisticas") && (
              <Entrada id="estadisticas" color="#3d9bff" activa={p.pantalla === "estadisticas"} alPulsar={() => p.irA("estadisticas")}>
                {traducir("Estadísticas")}
              </Entrada>
            )}
            {!oculto("caja") && (
              <Entrada
                id="caja"
                color="#ffd23f"
                alPulsar={p.abrirCaja}
                cuenta={p.tiradas === null ? undefined : p.tiradas}
                claseCuenta={p.tiradas !== null && p.tiradas > 0 ? "cuenta-amarilla" : ""}
                tituloCuenta={traducir("Tiradas que te quedan hoy")}
              >
                {traducir("Caja de la suerte")}
              </Entrada>
            )}
            {!oculto("potato") && (
              <Entrada
                id="potato"
                color="#ffd23f"
                alPulsar={() => p.abrirPotato(false)}
                extra={
                  <button
                    type="button"
                    className="boton-plus"
                    title={traducir("POTATO MODE+: solo el lanzador, sin copias ni nada de fondo")}
                    onClick={() => p.abrirPotato(true)}
                  >
                    +
                  </button>
                }
              >
                POTATO MODE
              </Entrada>
            )}
          </div>
        )}
        <hr className="separador" />
        <div className="pie-menu">
          <div className="pie-menu-izquierda">
            <Entrada id="opciones" color="#b06bff" alPulsar={p.abrirOpciones}>
              {traducir("Opciones")}
            </Entrada>
            {p.version !== null && <span className="version">{versionVisible(p.version)}</span>}
          </div>
          <button type="button" className="boton-apoya" onClick={() => setApoyo(true)}>
            <span>♥ {traducir("Apoya")}</span>
            <small>Vornelle</small>
          </button>
        </div>
      </div>
      {apoyo && <DialogoApoyo alCerrar={() => setApoyo(false)} />}
    </nav>
  );
}

function DialogoApoyo({ alCerrar }: { alCerrar: () => void }) {
  const abrir = (url: string) => void invocar("abrir_web", { url }).catch(() => {});
  return (
    <Dialogo
      color="#ff5fb8"
      titulo={traducir("Apoya Vornelle")}
      subtitulo={traducir("Kestrun es gratis y lo seguirá siendo")}
      alCerrar={alCerrar}
    >
      <p>{traducir("Si te resulta útil y quieres ayudar a que siga mejorando, puedes aportar lo que quieras. No desbloquea nada: es solo un gracias.")}</p>
      <div className="rejilla-dos">
        <Chip className="boton-pago" color="#0070ba" onClick={() => abrir(PAGO_PAYPAL)}>
          <strong>PayPal</strong>
          <span>{traducir("Una aportación puntual, la cantidad que quieras.")}</span>
        </Chip>
        <Chip className="boton-pago" color="#8957e5" onClick={() => abrir(PAGO_GITHUB)}>
          <strong>GitHub Sponsors</strong>
          <span>{traducir("Una aportación puntual o cada mes, desde tu cuenta de GitHub.")}</span>
        </Chip>
      </div>
      <p className="texto-tenue">{traducir("Se abre en tu navegador. Kestrun no ve ni guarda nada del pago.")}</p>
    </Dialogo>
  );
}
