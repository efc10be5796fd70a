// The Twitch and Kick sign-in cards: the stream key (and Kick's server) come from the account.
import { useCallback, useEffect, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import type { EstadoLogin } from "../../../formas.gen";
import { traducir } from "../../../idioma";
import { escuchar, invocar, textoDeError } from "../../../puente";
import { colorPlataforma, cuentaAtras } from "./reglas";

type Plataforma = "twitch" | "kick";

const LEER = { twitch: "replay_directo_twitch", kick: "replay_directo_kick" } as const;
const ENTRAR = { twitch: "replay_directo_twitch_entrar", kick: "replay_directo_kick_entrar" } as const;
const SALIR = { twitch: "replay_directo_twitch_salir", kick: "replay_directo_kick_salir" } as const;
const CANCELAR = { twitch: "replay_directo_twitch_cancelar", kick: "replay_directo_kick_cancelar" } as const;
const ABRIR = { twitch: "replay_directo_twitch_abrir", kick: "replay_directo_kick_abrir" } as const;
const EVENTO = { twitch: "replay-twitch", kick: "replay-kick" } as const;

/** A platform's sign-in state, read again on each of its sign-in events. */
export function usarLogin(p: Plataforma, alCambiar?: () => void): [EstadoLogin | null, (e: EstadoLogin) => void, number] {
  const [estado, setEstado] = useState<EstadoLogin | null>(null);
  const [llegada, setLlegada] = useState(0);
  const poner = useCallback((e: EstadoLogin) => {
    setEstado(e);
    setLlegada(Date.now());
  }, []);
  useEffect(() => {
    let vivo = true;
    const leer = () =>
      invocar(LEER[p]).then(
        (e) => vivo && poner(e),
        () => {},
      );
    void leer();
    const quitar = escuchar(EVENTO[p], () => {
      void leer();
      alCambiar?.();
    });
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, [p, poner, alCambiar]);
  return [estado, poner, llegada];
}

export function TarjetaLogin({ plataforma, alCambiar }: { plataforma: Plataforma; alCambiar: () => void }) {
  const [estado, poner, llegada] = usarLogin(plataforma, alCambiar);
  const [ocupado, setOcupado] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [ahora, setAhora] = useState(() => Date.now());
  const esperando = estado?.estado === "esperando";
  useEffect(() => {
    if (!esperando || plataforma !== "twitch") return;
    const id = window.setInterval(() => setAhora(Date.now()), 1000);
    return () => window.clearInterval(id);
  }, [esperando, plataforma]);

  const color = colorPlataforma(plataforma);
  const nombre = plataforma === "twitch" ? "Twitch" : "Kick";
  const pulsar = (cmd: (typeof ENTRAR)[Plataforma] | (typeof SALIR)[Plataforma] | (typeof CANCELAR)[Plataforma] | (typeof ABRIR)[Plataforma]) => {
    setOcupado(true);
    setError(null);
    invocar(cmd)
      .then((e) => {
        if (e && typeof e === "object") poner(e as EstadoLogin);
      })
      .catch((e) => setError(textoDeError(e)))
      .finally(() => {
        setOcupado(false);
        alCambiar();
      });
  };

  let cuerpo;
  if (estado?.estado === "dentro") {
    cuerpo = (
      <>
        <p>
          {plataforma === "twitch"
            ? traducir("Sesión iniciada con Twitch como {usuario}. La clave de emisión se lee sola: no hace falta pegarla.", { usuario: estado.usuario })
            : traducir("Sesión iniciada con Kick como {usuario}. La clave y el servidor se leen solos: no hace falta pegarlos.", { usuario: estado.usuario })}
        </p>
        <BotonFantasma disabled={ocupado} onClick={() => pulsar(SALIR[plataforma])}>
          {traducir("Cerrar sesión")}
        </BotonFantasma>
      </>
    );
  } else if (esperando && plataforma === "kick") {
    cuerpo = (
      <>
        <p>{traducir("Acepta en el navegador que se ha abierto (inicia sesión en Kick con tu cuenta).")}</p>
        <div className="fila-botones">
          <BotonNeon color={color} onClick={() => pulsar(ABRIR.kick)}>
            {traducir("Abrir Kick otra vez")}
          </BotonNeon>
          <BotonFantasma onClick={() => pulsar(CANCELAR.kick)}>{traducir("Cancelar")}</BotonFantasma>
        </div>
        <p className="texto-suave">{traducir("Esperando a que aceptes en Kick…")}</p>
      </>
    );
  } else if (esperando && estado) {
    const quedan = estado.quedan - Math.floor((ahora - llegada) / 1000);
    cuerpo = (
      <>
        <p>{traducir("Abre Twitch, inicia sesión con tu cuenta y pon este código:")}</p>
        <div className="directo-codigo" data-codigo>
          {estado.codigo}
        </div>
        <div className="fila-botones">
          <BotonNeon color={color} onClick={() => pulsar(ABRIR.twitch)}>
            {traducir("Abrir Twitch")}
          </BotonNeon>
          <BotonFantasma onClick={() => pulsar(CANCELAR.twitch)}>{traducir("Cancelar")}</BotonFantasma>
        </div>
        <p className="texto-suave">{traducir("Esperando a que aceptes en Twitch… El código caduca en {tiempo}.", { tiempo: cuentaAtras(quedan) })}</p>
      </>
    );
  } else {
    const disponible = estado?.disponible !== false;
    cuerpo = (
      <>
        <p>
          {!disponible
            ? plataforma === "twitch"
              ? traducir("Iniciar sesión con Twitch llegará pronto. Por ahora, pega la clave a mano.")
              : traducir("Iniciar sesión con Kick llegará pronto. Por ahora, pega la clave a mano.")
            : plataforma === "twitch"
              ? traducir("Inicia sesión y Kestrun leerá tu clave de emisión de Twitch. Se inicia en la web de Twitch: Kestrun no ve tu contraseña.")
              : traducir("Inicia sesión y Kestrun leerá tu clave y tu servidor de Kick. Se inicia en la web de Kick: Kestrun no ve tu contraseña.")}
        </p>
        <BotonNeon color={color} disabled={ocupado || !disponible} onClick={() => pulsar(ENTRAR[plataforma])}>
          {plataforma === "twitch" ? traducir("Iniciar sesión con Twitch") : traducir("Iniciar sesión con Kick")}
        </BotonNeon>
      </>
    );
  }
  const fallo = error ?? (estado?.error || null);
  return (
    <div className="directo-login" data-login={plataforma} style={{ borderColor: color }} aria-label={nombre}>
      {cuerpo}
      {fallo && <div className="texto-error">{fallo}</div>}
    </div>
  );
}
