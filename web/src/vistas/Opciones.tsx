// The Options dialog: every setting of the application, each saved the moment it changes.
import { useEffect, useRef, useState } from "react";
import { Dialogo } from "../componentes/Dialogo";
import { traducir } from "../idioma";
import { esDesarrollo } from "../plataforma";
import { invocar } from "../puente";
import { OpcionesChat } from "./chats/VistasChat";
import { usarPrincipal } from "./contexto";
import { TuPc } from "./opciones/TuPc";
import { SECCIONES, seccionesOfrecidas, type General, type Contribucion, type Sueltos, type EstadoSavevyr, type Oculto, nada, objeto, type PropsSeccion } from "./opciones/comun";
import { SeccionGeneral } from "./opciones/General";
import { SeccionBiblioteca } from "./opciones/Biblioteca";
import { SeccionJugar } from "./opciones/Jugar";
import { SeccionSavevyr } from "./opciones/Savevyr";
import { SeccionMando } from "./opciones/Mando";
import { SeccionRendimiento } from "./opciones/Rendimiento";
import { SeccionDatos } from "./opciones/Datos";
import { SeccionTest } from "./opciones/Test";
import "./Opciones.css";

export { EXTRAS_PLUS, MOTIVOS_CONTRIBUCION, SECCIONES, cambiarExtraPlus, motivoContribucion, moverTienda, ocultosConVyrs } from "./opciones/comun";
export { textoEnvio } from "./opciones/Datos";

export function Opciones({
  instalados,
  totales,
  alCerrar,
}: {
  instalados: Record<string, number>;
  totales: Record<string, number>;
  alCerrar: () => void;
}) {
  const { ajustes, cambiarAjustes, reemplazarAjustes, irA, recargarBiblioteca } = usarPrincipal();
  const [seccion, setSeccion] = useState("general");
  const [version, setVersion] = useState<string | null>(null);
  const [ocultos, setOcultos] = useState<Oculto[] | null>(null);
  const [contribucion, setContribucion] = useState<Contribucion | null>(null);
  const [general, setGeneral] = useState<General | null>(null);
  const [sueltos, setSueltos] = useState<Sueltos | null>(null);
  const [savevyr, setSavevyr] = useState<EstadoSavevyr | null>(null);
  const [canal, setCanal] = useState<boolean | null>(null);
  const recargar = useRef(false);

  const leerGeneral = () =>
    invocar("general_estado")
      .then((g) => setGeneral(objeto<General>(g)))
      .catch(nada);
  const leerSueltos = () =>
    invocar("sueltos_estado")
      .then((s) => {
        const o = objeto<Partial<Sueltos>>(s);
        setSueltos(o ? { carpetas: o.carpetas ?? [], pendientes: o.pendientes ?? [] } : null);
      })
      .catch(nada);

  useEffect(() => {
    invocar("version_app")
      .then((v) => typeof v === "string" && setVersion(v))
      .catch(nada);
    invocar("clasificar_ocultos")
      .then((l) => Array.isArray(l) && setOcultos(l as Oculto[]))
      .catch(nada);
    invocar("contribuir_estado")
      .then((c) => setContribucion(objeto<Contribucion>(c)))
      .catch(nada);
    void leerGeneral();
    void leerSueltos();
    invocar("savevyr_estado")
      .then((s) => setSavevyr(objeto<EstadoSavevyr>(s)))
      .catch(nada);
    invocar("actualizacion_canal")
      .then((c) => setCanal(typeof c === "boolean" ? c : null))
      .catch(nada);
  }, []);

  const cerrar = () => {
    if (recargar.current) recargarBiblioteca();
    alCerrar();
  };

  const actual = SECCIONES.find((s) => s.clave === seccion)!;
  const props: PropsSeccion = {
    ajustes,
    cambiarAjustes,
    reemplazarAjustes,
    irA,
    instalados,
    totales,
    version,
    ocultos,
    setOcultos,
    contribucion,
    setContribucion,
    general,
    setGeneral,
    leerGeneral,
    sueltos,
    leerSueltos,
    savevyr,
    setSavevyr,
    canal,
    setCanal,
    marcarRecarga: () => {
      recargar.current = true;
    },
    cerrar,
  };

  return (
    <Dialogo ancho="enorme" color="#b06bff" titulo={traducir("Opciones")} subtitulo={traducir("Se guardan al momento.")} alCerrar={cerrar}>
      <div className="opciones">
        <ul className="opciones-secciones">
          {seccionesOfrecidas(esDesarrollo()).map((s) => (
            <li key={s.clave}>
              <button
                type="button"
                data-seccion={s.clave}
                className={`opciones-seccion${s.clave === seccion ? " opciones-seccion-activa" : ""}`}
                style={{ ["--acento" as string]: s.color }}
                onClick={() => setSeccion(s.clave)}
              >
                {s.marca ? s.nombre : traducir(s.nombre)}
              </button>
            </li>
          ))}
        </ul>
        <div className="opciones-contenido">
          <div className="opciones-banner" style={{ ["--acento" as string]: actual.color }}>
            <strong>{actual.marca ? actual.nombre : traducir(actual.nombre)}</strong>
            <span>{traducir(actual.descripcion)}</span>
          </div>
          {seccion === "general" && <SeccionGeneral {...props} />}
          {seccion === "biblioteca" && <SeccionBiblioteca {...props} />}
          {seccion === "jugar" && <SeccionJugar {...props} />}
          {seccion === "savevyr" && <SeccionSavevyr {...props} />}
          {seccion === "mando" && <SeccionMando {...props} />}
          {seccion === "chat" && <OpcionesChat />}
          {seccion === "rendimiento" && <SeccionRendimiento {...props} />}
          {seccion === "pc" && <TuPc contribuir={contribucion?.activado === true} />}
          {seccion === "datos" && <SeccionDatos {...props} />}
          {seccion === "test" && esDesarrollo() && <SeccionTest {...props} />}
        </div>
      </div>
    </Dialogo>
  );
}
