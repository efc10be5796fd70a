// Window controls, resize strips and the suggestions dialog.
import { useEffect, useState } from "react";
import { BotonNeon } from "../componentes/Botones";
import { Chip } from "../componentes/Chip";
import { Dialogo } from "../componentes/Dialogo";
import { DialogoPedirIdioma } from "../componentes/DialogoPedirIdioma";
import { Girador } from "../componentes/Girador";
import { DISCORD_VORNELLE } from "../direcciones";
import { idiomaActual, traducir } from "../idioma";
import { invocar, textoDeError, ventanaActual, type Borde } from "../puente";
import { ROJO } from "../avisos";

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
