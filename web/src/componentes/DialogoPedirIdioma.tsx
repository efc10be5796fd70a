import { useEffect, useMemo, useState } from "react";
import { Dialogo } from "./Dialogo";
import { BotonNeon } from "./Botones";
import { Chip } from "./Chip";
import { invocar, textoDeError } from "../puente";
import {
  idiomaActual,
  idiomaDelSistema,
  nombreIdioma,
  tieneOpcion,
  traducir,
  vistaRegiones,
} from "../idioma";

const OTRO = "otro";

type Envio = { estado: "libre" } | { estado: "enviando" } | { estado: "hecho" } | { estado: "error"; texto: string };

/** Asks for a language the application does not have yet. */
export function DialogoPedirIdioma({ alCerrar }: { alCerrar: () => void }) {
  const [pedido, setPedido] = useState<string | null>(null);
  const [elegido, setElegido] = useState<string | null>(null);
  const [otro, setOtro] = useState("");
  const [envio, setEnvio] = useState<Envio>({ estado: "libre" });

  const regiones = useMemo(() => {
    const lugar = idiomaActual();
    return vistaRegiones((c) => !tieneOpcion(c)).map((r) => ({
      ...r,
      idiomas: r.codigos
        .map((codigo) => ({ codigo, nombre: nombreIdioma(codigo) }))
        .sort((a, b) => a.nombre.localeCompare(b.nombre, lugar)),
    }));
  }, []);

  useEffect(() => {
    let vivo = true;
    invocar("idioma_pedido")
      .then((r) => (typeof r === "string" ? r : ""))
      .catch(() => "")
      .then((r) => {
        if (!vivo) return;
        setPedido(r);
        const sistema = idiomaDelSistema();
        if (!r && !sistema.codigo && regiones.some((g) => g.codigos.includes(sistema.sistema))) {
          setElegido(sistema.sistema);
        }
      });
    return () => {
      vivo = false;
    };
  }, [regiones]);

  const textoOtro = otro.trim();
  const listo =
    envio.estado !== "enviando" &&
    envio.estado !== "hecho" &&
    ((elegido !== null && elegido !== OTRO) || (elegido === OTRO && Array.from(textoOtro).length >= 2));

  async function enviar() {
    if (!listo || elegido === null) return;
    setEnvio({ estado: "enviando" });
    try {
      await invocar("idioma_pedir", {
        pedido: elegido === OTRO ? `otro: ${textoOtro}` : elegido,
        idioma: idiomaActual(),
      });
      setEnvio({ estado: "hecho" });
    } catch (e) {
      setEnvio({ estado: "error", texto: textoDeError(e) });
    }
  }

  let cuerpo;
  if (pedido === null) {
    cuerpo = null;
  } else if (pedido !== "") {
    const nombre = pedido.startsWith("otro:") ? pedido.slice(5).trim() : nombreIdioma(pedido);
    cuerpo = <p>{traducir("Ya me has pedido {idioma}. ¡Gracias!", { idioma: nombre })}</p>;
  } else if (envio.estado === "hecho") {
    cuerpo = <p className="texto-exito">{traducir("¡Gracias! Ya ha llegado.")}</p>;
  } else {
    cuerpo = (
      <>
        {regiones.map((r) => (
          <section key={r.titulo} className="region-idiomas">
            <h3 style={{ color: r.color }}>{traducir(r.titulo)}</h3>
            <div className="fila-chips">
              {r.idiomas.map((i) => (
                <Chip key={i.codigo} color={r.color} activo={elegido === i.codigo} onClick={() => setElegido(i.codigo)}>
                  {i.nombre}
                </Chip>
              ))}
            </div>
          </section>
        ))}
        <div className="fila-chips">
          <Chip activo={elegido === OTRO} onClick={() => setElegido(OTRO)}>
            {traducir("Otro")}
          </Chip>
          {elegido === OTRO && (
            <input
              className="campo-texto"
              autoFocus
              maxLength={60}
              value={otro}
              placeholder={traducir("Escribe cuál")}
              onChange={(e) => setOtro(e.target.value)}
              onKeyDown={(e) => {
                if (e.key === "Enter") void enviar();
              }}
            />
          )}
        </div>
        <div className="fila-botones">
          <BotonNeon disabled={!listo} onClick={() => void enviar()}>
            {envio.estado === "enviando" ? traducir("Enviando…") : traducir("Enviar")}
          </BotonNeon>
        </div>
      </>
    );
  }

  let pie;
  if (pedido === "" && envio.estado !== "hecho") {
    pie =
      envio.estado === "error" ? (
        <span className="texto-error">
          {envio.texto === "limite"
            ? traducir("Has enviado muchos seguidos. Prueba dentro de una hora.")
            : traducir("No se pudo enviar. Mira tu conexión e inténtalo otra vez.")}
        </span>
      ) : (
        <span className="texto-tenue">
          {traducir("Se envía con la versión de Kestrun y un número al azar de esta instalación. Nada más.")}
        </span>
      );
  }

  return (
    <Dialogo
      ancho="ancho"
      color="#3d9bff"
      titulo={traducir("¿No tengo tu idioma?")}
      subtitulo={traducir("Dime cuál es y, si puedo, lo añado.")}
      pie={pie}
      alCerrar={alCerrar}
    >
      {cuerpo}
    </Dialogo>
  );
}
