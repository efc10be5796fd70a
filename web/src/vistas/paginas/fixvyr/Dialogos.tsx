// The fixes page's two dialogs: a fault (new or one's own edited) and the community nickname.
import { useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Dialogo } from "../../../componentes/Dialogo";
import { idiomaActual, traducir } from "../../../idioma";
import { invocar, textoDeError } from "../../../puente";
import { AMARILLO, ROJO, type Fallo } from "./fixvyr";

export function DialogoFallo({
  juego,
  fallo,
  alCerrar,
  alGuardado,
  alAvisar,
}: {
  juego: string;
  fallo: Fallo | null;
  alCerrar: () => void;
  alGuardado: () => void;
  alAvisar: (texto: string, color: string) => void;
}) {
  const [titulo, setTitulo] = useState(fallo?.titulo ?? "");
  const [texto, setTexto] = useState(fallo?.texto ?? "");
  const [enviando, setEnviando] = useState(false);
  const guardar = () => {
    setEnviando(true);
    const idioma = idiomaActual();
    const peticion = fallo
      ? invocar("fixvyr_editar", { tipo: "fallo", id: fallo.id, titulo, texto, idioma })
      : invocar("fixvyr_fallo", { nombre: juego, titulo, texto, idioma });
    peticion.then(
      () => {
        setEnviando(false);
        alGuardado();
      },
      (e) => {
        // The dialog stays open with what was typed, so it can be sent again.
        setEnviando(false);
        alAvisar(textoDeError(e), ROJO);
      },
    );
  };
  return (
    <Dialogo
      color={ROJO}
      titulo={fallo ? traducir("Editar fallo") : traducir("Nuevo fallo en {juego}", { juego })}
      subtitulo={
        fallo
          ? traducir("Corrige lo que escribiste. Los arreglos y los votos se quedan; la traducción guardada se borra.")
          : traducir("Cuenta qué falla para que otros sepan si les pasa lo mismo. El arreglo se añade después.")
      }
      alCerrar={alCerrar}
      pie={
        <>
          <BotonFantasma onClick={alCerrar}>{traducir("Cancelar")}</BotonFantasma>
          <BotonNeon color={ROJO} disabled={enviando || titulo.trim().length < 3} onClick={guardar} data-guardar-fallo="">
            {fallo ? traducir("Guardar") : traducir("Publicar fallo")}
          </BotonNeon>
        </>
      }
    >
      <div className="fix-formulario">
        <input
          className="fix-campo"
          maxLength={140}
          autoFocus
          value={titulo}
          placeholder={traducir("Qué falla (p. ej. «Se cierra al cargar la partida»)")}
          onChange={(e) => setTitulo(e.target.value)}
          data-titulo-fallo=""
        />
        <textarea
          className="fix-campo"
          maxLength={2000}
          rows={5}
          value={texto}
          placeholder={traducir("Más detalles: cuándo pasa, qué mensaje sale… (opcional)")}
          onChange={(e) => setTexto(e.target.value)}
          data-texto-fallo=""
        />
      </div>
    </Dialogo>
  );
}

export function DialogoApodo({
  apodo,
  alCerrar,
  alGuardado,
}: {
  apodo: string | null;
  alCerrar: () => void;
  alGuardado: (apodo: string) => void;
}) {
  const [texto, setTexto] = useState(apodo ?? "");
  const [error, setError] = useState<string | null>(null);
  const [enviando, setEnviando] = useState(false);
  const valido = texto.trim().length >= 2;
  const guardar = () => {
    if (!valido || enviando) return;
    setEnviando(true);
    invocar("fixvyr_apodo", { apodo: texto }).then(
      (r) => {
        setEnviando(false);
        alGuardado(r || texto.trim());
      },
      (e) => {
        setEnviando(false);
        setError(textoDeError(e));
      },
    );
  };
  return (
    <Dialogo
      ancho="estrecho"
      color={AMARILLO}
      titulo={apodo ? traducir("Cambiar tu apodo") : traducir("Pon tu apodo")}
      subtitulo={traducir(
        "Es el mismo apodo que en Benchvyr y Aimvyr. Si lo cambias, se cambia en todo lo que ya escribiste y en el Hall of Fame (si allí no sales como anónimo).",
      )}
      alCerrar={alCerrar}
      pie={
        <>
          <BotonFantasma onClick={alCerrar}>{traducir("Cancelar")}</BotonFantasma>
          <BotonNeon color={AMARILLO} disabled={!valido || enviando} onClick={guardar} data-guardar-apodo="">
            {traducir("Guardar")}
          </BotonNeon>
        </>
      }
    >
      <input
        className="fix-campo"
        maxLength={20}
        value={texto}
        autoFocus
        placeholder={traducir("Tu apodo")}
        onChange={(e) => setTexto(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") guardar();
        }}
        data-campo-apodo=""
      />
      {error && <p className="fix-error">{error}</p>}
    </Dialogo>
  );
}
