// The tour: every sidebar entry in turn, its page shown, its entry framed, and a question
// whether it stays in the sidebar.
import { useEffect, useLayoutEffect, useState } from "react";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { registrarCapa } from "../dialogos";
import { traducir } from "../idioma";
import { usarPrincipal } from "./contexto";
import { pasosTour } from "./pasosTour";
import "./Tour.css";

type Caja = { top: number; left: number; width: number; height: number } | null;

export default function Tour({ alCerrar }: { alCerrar: () => void }) {
  const { ajustes, cambiarAjustes, irA } = usarPrincipal();
  // Built once: hiding an entry during the tour must not drop its step.
  const [pasos] = useState(() => pasosTour(ajustes.ordenVyrs));
  const [modo, setModo] = useState<null | "corto" | "largo">(null);
  const [i, setI] = useState(0);
  const [fin, setFin] = useState(false);
  const [caja, setCaja] = useState<Caja>(null);

  useEffect(() => registrarCapa(), []);

  const paso = modo && !fin ? pasos[i] : null;
  useEffect(() => {
    if (paso) irA(paso.pagina);
  }, [paso, irA]);

  const menuOculto = ajustes.menuOculto ?? [];
  useLayoutEffect(() => {
    if (!paso) {
      setCaja(null);
      return;
    }
    const medir = () => {
      const el = document.querySelector(`.barra-lateral [data-tour="${paso.id}"]`);
      if (!el) {
        setCaja(null);
        return;
      }
      el.scrollIntoView?.({ block: "nearest" });
      const r = el.getBoundingClientRect();
      setCaja({ top: r.top - 3, left: r.left - 3, width: r.width + 6, height: r.height + 6 });
    };
    medir();
    window.addEventListener("resize", medir);
    return () => window.removeEventListener("resize", medir);
  }, [paso, menuOculto.join(",")]);

  const terminar = () => {
    irA("biblioteca");
    alCerrar();
  };
  const siguiente = () => {
    if (i + 1 >= pasos.length) setFin(true);
    else setI(i + 1);
  };
  const ponerEnMenu = (si: boolean) => {
    if (!paso) return;
    const sin = menuOculto.filter((c) => c !== paso.id);
    cambiarAjustes({ menuOculto: si ? sin : [...sin, paso.id] });
    siguiente();
  };

  if (!modo || fin) {
    return (
      <div className="tour-fondo tour-atenuado">
        <div className="tarjeta-tour tarjeta-tour-centro" role="dialog" aria-modal="true">
          {fin ? (
            <>
              <h2>{traducir("¡Ya lo has visto todo!")}</h2>
              <p>{traducir("Lo que hayas quitado puedes volver a ponerlo en Opciones → General → Menú lateral.")}</p>
              <div className="fila-botones">
                <BotonNeon onClick={terminar}>{traducir("Terminar")}</BotonNeon>
              </div>
            </>
          ) : (
            <>
              <h2>{traducir("¿Te enseño Kestrun?")}</h2>
              <p>
                {traducir(
                  "Te enseño cada apartado y me dices si quieres tenerlo en la barra lateral. Puedes omitir cualquiera o salir cuando quieras.",
                )}
              </p>
              <div className="rejilla-dos">
                <button type="button" className="opcion-tour" data-modo="corto" onClick={() => setModo("corto")}>
                  <strong>{traducir("Tour sencillo")}</strong>
                  <span>{traducir("Una frase por apartado, para ir rápido.")}</span>
                </button>
                <button type="button" className="opcion-tour" data-modo="largo" onClick={() => setModo("largo")}>
                  <strong>{traducir("Tour avanzado")}</strong>
                  <span>{traducir("Te explico qué hace cada cosa.")}</span>
                </button>
              </div>
              <div className="fila-botones">
                <BotonFantasma onClick={terminar}>{traducir("Ahora no")}</BotonFantasma>
              </div>
            </>
          )}
        </div>
      </div>
    );
  }

  const p = paso!;
  return (
    <div className={`tour-fondo${caja ? "" : " tour-atenuado"}`}>
      {caja && (
        <div
          className="marco-tour"
          style={{ ...caja, ["--acento" as string]: p.color }}
          data-marco={p.id}
        />
      )}
      <div className="tarjeta-tour" role="dialog" aria-modal="true" style={{ ["--acento" as string]: p.color }}>
        <div className="tarjeta-tour-cabecera">
          <strong style={{ color: p.color }}>{p.marca ? p.nombre : traducir(p.nombre)}</strong>
          <span className="texto-tenue">{traducir("{n} de {total}", { n: i + 1, total: pasos.length })}</span>
          <span className="espaciador" />
          <button type="button" className="enlace" onClick={terminar}>
            {traducir("Salir del tour")}
          </button>
        </div>
        <p>{traducir(modo === "corto" ? p.corto : p.largo)}</p>
        {p.pregunta && (
          <>
            <p>
              <strong>{traducir("¿Quieres que salga en la barra lateral?")}</strong>{" "}
              <span className="texto-tenue">{traducir("Si lo quitas, solo se esconde del menú: lo que hace por detrás sigue igual.")}</span>
            </p>
          </>
        )}
        <div className="fila-botones">
          <BotonFantasma disabled={i === 0} onClick={() => setI(i - 1)}>
            {traducir("Atrás")}
          </BotonFantasma>
          <span className="espaciador" />
          {p.pregunta ? (
            <>
              <BotonFantasma onClick={siguiente}>{traducir("Omitir")}</BotonFantasma>
              <BotonFantasma onClick={() => ponerEnMenu(false)}>{traducir("No, quítalo")}</BotonFantasma>
              <BotonNeon color={p.color} onClick={() => ponerEnMenu(true)}>
                {traducir("Sí, que salga")}
              </BotonNeon>
            </>
          ) : (
            <BotonNeon color={p.color} onClick={siguiente}>
              {traducir("Siguiente")}
            </BotonNeon>
          )}
        </div>
      </div>
    </div>
  );
}
