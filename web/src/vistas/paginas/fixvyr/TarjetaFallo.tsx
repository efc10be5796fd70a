// One fault of a game with its fixes. Everything other players wrote (titles, texts, nicknames,
// translations) is shown as text, never as markup.
import { useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Girador } from "../../../componentes/Girador";
import { idiomaActual, localeFormato, traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import {
  AMARILLO,
  ROJO,
  VERDE,
  avisoBorrarFallo,
  fechaCorta,
  nombreServicio,
  ordenarArreglos,
  resultadoVoto,
  type Arreglo,
  type Fallo,
} from "./fixvyr";

type Avisar = (texto: string, color: string) => void;
type Tipo = "fallo" | "arreglo";

interface Traduccion {
  titulo?: string;
  texto?: string;
  servicio: string;
}

/** The translate button's state of one item: forgotten when the item is edited. */
function usarTraduccion(tipo: Tipo, item: { id: number; idioma?: string | null; editado?: boolean | null }, alAvisar: Avisar) {
  const [traduccion, setTraduccion] = useState<Traduccion | null>(null);
  const [visible, setVisible] = useState(false);
  const [imposible, setImposible] = useState(false);
  const [pidiendo, setPidiendo] = useState(false);
  const editado = useRef(item.editado);
  if (editado.current !== item.editado) {
    editado.current = item.editado;
    setTraduccion(null);
    setVisible(false);
  }
  const ofrecer = !!item.idioma && item.idioma !== idiomaActual() && !imposible;
  const pulsar = () => {
    if (traduccion) return setVisible((v) => !v);
    setPidiendo(true);
    invocar("fixvyr_traducir", { tipo, id: item.id, idioma: idiomaActual() }).then(
      (r) => {
        setPidiendo(false);
        const t = (r ?? {}) as { titulo?: unknown; texto?: unknown; servicio?: unknown };
        const servicio = typeof t.servicio === "string" ? t.servicio : "";
        if (servicio === "") return setImposible(true);
        setTraduccion({ titulo: typeof t.titulo === "string" ? t.titulo : undefined, texto: typeof t.texto === "string" ? t.texto : undefined, servicio });
        setVisible(true);
      },
      (e) => {
        setPidiendo(false);
        alAvisar(textoDeError(e), ROJO);
      },
    );
  };
  const boton = ofrecer ? (
    <button
      type="button"
      className="fix-enlace"
      title={visible ? traducir("Ver el texto original") : traducir("Traducir a tu idioma")}
      onClick={pulsar}
      disabled={pidiendo}
      data-traducir=""
    >
      {pidiendo ? <Girador tamano={12} color={AMARILLO} /> : visible ? traducir("Ver original") : traducir("Traducir")}
    </button>
  ) : null;
  return { mostrada: visible ? traduccion : null, boton };
}

function BotonBorrar({ aviso, alConfirmar }: { aviso: string | null; alConfirmar: () => void }) {
  const [armado, setArmado] = useState(false);
  if (!armado)
    return (
      <button type="button" className="fix-enlace" title={traducir("Borrar")} onClick={() => setArmado(true)} data-borrar="">
        🗑
      </button>
    );
  return (
    <span className="fix-confirmar" onMouseLeave={aviso ? undefined : () => setArmado(false)}>
      {aviso && <span className="fix-aviso-borrar">{aviso}</span>}
      <button type="button" className="fix-enlace" style={{ color: ROJO }} onClick={alConfirmar} data-borrar-si="">
        {traducir("¿Borrar? Sí")}
      </button>
      {aviso && (
        <button type="button" className="fix-enlace" onClick={() => setArmado(false)}>
          {traducir("No")}
        </button>
      )}
    </span>
  );
}

function BotonAvisar({ tipo, id, avisado, alAvisar }: { tipo: Tipo; id: number; avisado: boolean; alAvisar: Avisar }) {
  const [hecho, setHecho] = useState(avisado);
  const [armado, setArmado] = useState(false);
  if (hecho) return <span className="fix-tenue">⚑ {traducir("Avisado")}</span>;
  if (!armado)
    return (
      <button type="button" className="fix-enlace" title={traducir("Avisar al moderador de que este texto no es adecuado")} onClick={() => setArmado(true)}>
        ⚑
      </button>
    );
  const confirmar = () =>
    invocar("fixvyr_avisar", { tipo, id }).then(
      () => {
        setHecho(true);
        alAvisar(traducir("Gracias: el moderador lo verá."), VERDE);
      },
      (e) => alAvisar(textoDeError(e), ROJO),
    );
  return (
    <button type="button" className="fix-enlace" style={{ color: AMARILLO }} onMouseLeave={() => setArmado(false)} onClick={confirmar}>
      {traducir("¿Avisar al moderador? Sí")}
    </button>
  );
}

function Firma({ apodo, creado, editado }: { apodo?: string | null; creado?: string | null; editado?: boolean | null }) {
  return (
    <span className="fix-tenue">
      {`${apodo ?? ""} · ${fechaCorta(creado, localeFormato())}`}
      {editado === true && ` · ${traducir("editado")}`}
    </span>
  );
}

function EditorTexto({
  inicial,
  placeholder,
  boton,
  alCancelar,
  alEnviar,
}: {
  inicial: string;
  placeholder?: string;
  boton: string;
  alCancelar: () => void;
  alEnviar: (texto: string) => Promise<unknown>;
}) {
  const [texto, setTexto] = useState(inicial);
  const [enviando, setEnviando] = useState(false);
  return (
    <div className="fix-formulario">
      <textarea className="fix-campo" maxLength={3000} rows={3} value={texto} placeholder={placeholder} onChange={(e) => setTexto(e.target.value)} data-texto-arreglo="" />
      <div className="fix-acciones">
        <BotonFantasma onClick={alCancelar}>{traducir("Cancelar")}</BotonFantasma>
        <BotonNeon
          color={VERDE}
          disabled={enviando || texto.trim().length < 3}
          onClick={() => {
            setEnviando(true);
            alEnviar(texto).finally(() => setEnviando(false));
          }}
          data-enviar-arreglo=""
        >
          {boton}
        </BotonNeon>
      </div>
    </div>
  );
}

function FilaArreglo({ a, destacado, alCambio, alAvisar }: { a: Arreglo; destacado: boolean; alCambio: () => void; alAvisar: Avisar }) {
  const [votos, setVotos] = useState(typeof a.votos === "number" ? a.votos : 0);
  const [votado, setVotado] = useState(a.votado === true);
  const [votando, setVotando] = useState(false);
  const enCurso = useRef(false);
  const [editando, setEditando] = useState(false);
  const { mostrada, boton } = usarTraduccion("arreglo", a, alAvisar);
  const votar = () => {
    if (enCurso.current) return;
    enCurso.current = true;
    setVotando(true);
    const antes = { votos, votado };
    const si = !votado;
    const optimista = votos + (si ? 1 : -1);
    setVotado(si);
    setVotos(optimista);
    invocar("fixvyr_votar", { arreglo: a.id, si }).then(
      (r) => {
        const { votos: n, contado } = resultadoVoto(r, optimista);
        setVotos(n);
        setVotado(si && contado);
        if (si && !contado) alAvisar(traducir("Tu voto no se ha contado: ya hay varios votos desde tu red."), AMARILLO);
      },
      (e) => {
        setVotos(antes.votos);
        setVotado(antes.votado);
        alAvisar(textoDeError(e), ROJO);
      },
    ).finally(() => {
      enCurso.current = false;
      setVotando(false);
    });
  };
  const titulo = a.mio ? traducir("No puedes votar tus propios arreglos") : votado ? traducir("Quitar tu voto") : traducir("Marca si este arreglo te ha servido");
  return (
    <li className={destacado ? "fix-arreglo fix-destacado" : "fix-arreglo"} data-arreglo={a.id}>
      {destacado && <span className="fix-etiqueta">{traducir("El que más ha servido")}</span>}
      {editando ? (
        <EditorTexto
          inicial={a.texto ?? ""}
          boton={traducir("Guardar")}
          alCancelar={() => setEditando(false)}
          alEnviar={(texto) =>
            invocar("fixvyr_editar", { tipo: "arreglo", id: a.id, titulo: "", texto, idioma: idiomaActual() }).then(
              () => {
                setEditando(false);
                alCambio();
              },
              (e) => alAvisar(textoDeError(e), ROJO),
            )
          }
        />
      ) : (
        <p className="fix-texto">{mostrada?.texto ?? a.texto}</p>
      )}
      <div className="fix-pie">
        <Firma apodo={a.apodo} creado={a.creado} editado={a.editado} />
        {boton}
        {mostrada && <span className="fix-tenue">{traducir("Traducido con {servicio}", { servicio: nombreServicio(mostrada.servicio) })}</span>}
        <button
          type="button"
          className={votado ? "fix-voto votado" : "fix-voto"}
          title={titulo}
          disabled={a.mio === true || votando}
          onClick={votar}
          data-votar=""
        >
          {traducir("Me sirvió")} <span data-votos="">{votos}</span>
        </button>
        {a.mio ? (
          <>
            <button type="button" className="fix-enlace" title={traducir("Editar")} onClick={() => setEditando(true)}>
              ✎
            </button>
            <BotonBorrar aviso={null} alConfirmar={() => invocar("fixvyr_borrar", { tipo: "arreglo", id: a.id }).then(alCambio, (e) => alAvisar(textoDeError(e), ROJO))} />
          </>
        ) : (
          <BotonAvisar tipo="arreglo" id={a.id} avisado={a.avisado === true} alAvisar={alAvisar} />
        )}
      </div>
    </li>
  );
}

export function TarjetaFallo({
  f,
  alCambio,
  alEditar,
  puerta,
  alAvisar,
}: {
  f: Fallo;
  alCambio: () => void;
  alEditar: () => void;
  puerta: (accion: () => void) => void;
  alAvisar: Avisar;
}) {
  const [anadiendo, setAnadiendo] = useState(false);
  const { mostrada, boton } = usarTraduccion("fallo", f, alAvisar);
  const arreglos = ordenarArreglos(f.arreglos ?? []);
  const lista =
    arreglos.length === 0 ? (
      <p className="fix-tenue">{traducir("Aún nadie ha escrito cómo arreglarlo.")}</p>
    ) : (
      <ul className="fix-arreglos">
        {arreglos.map((a, i) => (
          <FilaArreglo key={a.id} a={a} destacado={i === 0 && (a.votos ?? 0) >= 1} alCambio={alCambio} alAvisar={alAvisar} />
        ))}
      </ul>
    );
  if (f.borrado)
    return (
      <article className="fix-tarjeta fix-borrado" data-fallo={f.id}>
        <p className="fix-tenue">{traducir("Fallo borrado por su autor")}</p>
        {lista}
      </article>
    );
  return (
    <article className="fix-tarjeta" data-fallo={f.id}>
      <h4 className="fix-titulo">{mostrada?.titulo ?? f.titulo}</h4>
      {(mostrada?.texto ?? f.texto) && <p className="fix-texto">{mostrada?.texto ?? f.texto}</p>}
      <div className="fix-pie">
        <Firma apodo={f.apodo} creado={f.creado} editado={f.editado} />
        {boton}
        {mostrada && <span className="fix-tenue">{traducir("Traducido con {servicio}", { servicio: nombreServicio(mostrada.servicio) })}</span>}
        {f.mio ? (
          <>
            <button type="button" className="fix-enlace" title={traducir("Editar")} onClick={alEditar}>
              ✎
            </button>
            <BotonBorrar aviso={avisoBorrarFallo(f)} alConfirmar={() => invocar("fixvyr_borrar", { tipo: "fallo", id: f.id }).then(alCambio, (e) => alAvisar(textoDeError(e), ROJO))} />
          </>
        ) : (
          <BotonAvisar tipo="fallo" id={f.id} avisado={f.avisado === true} alAvisar={alAvisar} />
        )}
      </div>
      {lista}
      {anadiendo ? (
        <EditorTexto
          inicial=""
          placeholder={traducir("Explica paso a paso cómo lo arreglaste")}
          boton={traducir("Publicar arreglo")}
          alCancelar={() => setAnadiendo(false)}
          alEnviar={(texto) =>
            invocar("fixvyr_arreglo", { fallo: f.id, texto, idioma: idiomaActual() }).then(
              () => {
                setAnadiendo(false);
                alCambio();
              },
              (e) => alAvisar(textoDeError(e), ROJO),
            )
          }
        />
      ) : (
        <button type="button" className="fix-enlace" style={{ color: VERDE }} onClick={() => puerta(() => setAnadiendo(true))} data-anadir-arreglo="">
          {traducir("Añadir un arreglo")}
        </button>
      )}
    </article>
  );
}
