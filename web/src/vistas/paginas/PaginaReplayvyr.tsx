// The recorder page: instant replay, clips and manual recordings set up and driven from one place.
import { lazy, Suspense, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Chip } from "../../componentes/Chip";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import { anotarAvisado, CLAVE_AVISO_DIRECTOS, yaAvisado } from "../../avisoUnaVez";
import { traducir } from "../../idioma";
import { DialogoSugerencias } from "../BarraTitulo";
import { ACENTO } from "./grabador";
import { type CampoTeclaId, type Pestana, type SubPestana, CAMPOS_TECLA, teclaOr } from "./replay/tipos";
import { CampoTecla, Medidores } from "./replay/Campos";
import { PestanaAjustes } from "./replay/PestanaAjustes";
import { TarjetaGrabar } from "./replay/Tarjetas";
import { usarGrabador } from "./replay/usarGrabador";
import "./PaginaReplayvyr.css";

const BibliotecaClips = lazy(() => import("./BibliotecaClips"));
const PaginaDirectos = lazy(() => import("./directo/PaginaDirectos"));

const SIN_TECLA = { mods: 0, vk: 0, texto: "Sin tecla" };
const TECLA_ESCENA = { mods: 1, vk: 118, texto: "Alt + F7" };

export default function PaginaReplayvyr() {
  const { estado, ajustes, calculo, errorAccion, ponerError, cambiar, accion } = usarGrabador();
  const [pestana, setPestana] = useState<Pestana>("ajustes");
  // Kept here so the settings tab opens again on the sub-tab it was left on.
  const [sub, setSub] = useState<SubPestana>("generales");
  const [avisoDirectos, ponerAvisoDirectos] = useState(false);
  // The testing notice is given once, however it is closed.
  const setAvisoDirectos = (v: boolean) => {
    if (!v) anotarAvisado(CLAVE_AVISO_DIRECTOS);
    ponerAvisoDirectos(v);
  };
  const [informar, setInformar] = useState(false);
  const [abrirRuta, setAbrirRuta] = useState<string | null>(null);

  if (!estado || !ajustes) {
    return (
      <div className="centrado">
        <Girador color={ACENTO} />
      </div>
    );
  }
  const teclaClip = teclaOr(ajustes.tecla, "Alt + F10");
  const teclaGrabar = teclaOr(ajustes.tecla_grabar, "Alt + F9");
  const teclaPausa = teclaOr(ajustes.tecla_pausa, "Alt + F8");
  const teclaEscena = ajustes.tecla_escena && ajustes.tecla_escena.vk !== 0 ? ajustes.tecla_escena : TECLA_ESCENA;
  const otrasTeclas = (campo: CampoTeclaId) => CAMPOS_TECLA.filter((c) => c !== campo).map((c) => ajustes[c]);

  const irA = (p: Pestana) => {
    if (p === "directos" && pestana !== "directos" && !yaAvisado(CLAVE_AVISO_DIRECTOS)) setAvisoDirectos(true);
    setPestana(p);
  };

  return (
    <div className="pagina-replay" data-pagina="replay" style={{ ["--acento" as string]: ACENTO }}>
      <div className="replay-cabecera">
        <nav className="replay-pestanas" role="tablist">
          {(
            [
              ["ajustes", traducir("Ajustes de grabación y clips")],
              ["clips", traducir("Clips y grabaciones")],
              ["directos", traducir("Directos")],
            ] as [Pestana, string][]
          ).map(([p, t]) => (
            <Chip key={p} role="tab" aria-selected={pestana === p} activo={pestana === p} color={ACENTO} data-pestana={p} onClick={() => irA(p)}>
              {t}
              {p === "directos" && <span className="insignia">{traducir("En pruebas")}</span>}
            </Chip>
          ))}
        </nav>
        <TarjetaGrabar estado={estado} teclaGrabar={teclaGrabar} teclaPausa={teclaPausa} accion={accion} />
      </div>
      {errorAccion && <div className="texto-error replay-error-accion">{errorAccion}</div>}

      {pestana === "clips" && (
        <Suspense fallback={<Girador color={ACENTO} />}>
          <BibliotecaClips teclaClip={teclaClip} teclaGrabar={teclaGrabar} abrirRuta={abrirRuta} alAbierta={() => setAbrirRuta(null)} />
        </Suspense>
      )}
      {pestana === "directos" && (
        <Suspense fallback={<Girador color={ACENTO} />}>
          <PaginaDirectos
            acento={ACENTO}
            volumen={<Medidores ajustes={ajustes} cambiar={cambiar} />}
            codificador={(valor, alCambiar) => (
              <select value={valor} onChange={(e) => alCambiar(e.target.value)} data-campo="codificador-directo">
                <option value="">{traducir("Igual que los clips")}</option>
                <option value="grafica">{traducir("Gráfica (la de la pantalla del juego)")}</option>
                {estado.sitios
                  .filter((s) => s.id !== "cpu")
                  .map((s) => (
                    <option key={s.id} value={s.id}>
                      {s.nombre}
                    </option>
                  ))}
                {estado.sitios.some((s) => s.id === "cpu") && <option value="cpu">{traducir("Procesador")}</option>}
              </select>
            )}
            teclaEscena={{
              texto: teclaEscena.texto,
              editor: (
                <CampoTecla
                  nombre="tecla_escena"
                  valor={teclaEscena}
                  otras={otrasTeclas("tecla_escena")}
                  ocupada={estado.tecla_escena_ocupada}
                  alCambiar={(t) => cambiar({ tecla_escena: t })}
                />
              ),
            }}
            editorTecla={({ valor, alCambiar, ocupada, enUso, nombre }) => (
              <CampoTecla
                nombre={nombre}
                valor={valor ?? SIN_TECLA}
                otras={[...CAMPOS_TECLA.map((c) => ajustes[c]), ...enUso]}
                ocupada={ocupada}
                alCambiar={alCambiar}
              />
            )}
            chocan={estado.teclas_escena_ocupadas ?? []}
          />
        </Suspense>
      )}
      {avisoDirectos && (
        <Dialogo
          titulo={traducir("Directos está en pruebas")}
          color={ACENTO}
          alCerrar={() => setAvisoDirectos(false)}
          pie={
            <>
              <BotonFantasma
                onClick={() => {
                  setAvisoDirectos(false);
                  setInformar(true);
                }}
              >
                {traducir("Avisar de un fallo")}
              </BotonFantasma>
              <BotonNeon color={ACENTO} onClick={() => setAvisoDirectos(false)}>
                {traducir("Entendido")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Emitir en directo aún está en pruebas: puede fallar o cambiar. Si algo no va bien, avísanos.")}</p>
        </Dialogo>
      )}

      {informar && <DialogoSugerencias tipo="problema" alCerrar={() => setInformar(false)} />}

      {pestana === "ajustes" && (
        <PestanaAjustes
          estado={estado}
          ajustes={ajustes}
          calc={calculo ?? estado.calculo}
          cambiar={cambiar}
          accion={accion}
          ponerError={ponerError}
          sub={sub}
          alSub={setSub}
          verYEditar={(ruta) => {
            setAbrirRuta(ruta);
            setPestana("clips");
          }}
        />
      )}
    </div>
  );
}
