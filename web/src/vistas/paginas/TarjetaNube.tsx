// The cloud card of the save page and the welcome: link an account, see it and its storage, turn
// the upload of copies on or off, and unlink it.
import { useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Interruptor } from "../../componentes/Controles";
import { Dialogo } from "../../componentes/Dialogo";
import { Girador } from "../../componentes/Girador";
import type { EstadoNube } from "../../formas.gen";
import { localeFormato, traducir } from "../../idioma";
import { escuchar, invocar, textoDeError } from "../../puente";
import { formatoTamano } from "../../util";
import { ROJO } from "../../avisos";
import { NUBES, nubesDisponibles, porcentajeCuota, recargaConEvento } from "./nube";
import "./TarjetasSavevyr.css";
import "./TarjetaNube.css";

type Equipo = [string, { nombre: string; visto: number }];

function vistoEl(segundos: number): string {
  return new Date(segundos * 1000).toLocaleString(localeFormato(), { dateStyle: "medium", timeStyle: "short" });
}

export function TarjetaNube() {
  const [estado, setEstado] = useState<EstadoNube | null>(null);
  const [conectando, setConectando] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [equipos, setEquipos] = useState<Equipo[] | null>(null);
  const [quitar, setQuitar] = useState<Equipo | null>(null);
  const vivo = useRef(true);

  const leer = useCallback(async () => {
    try {
      const e = await invocar("nube_estado");
      if (!vivo.current) return;
      setEstado(e);
      if (!e.proveedor) {
        setEquipos(null);
        return;
      }
      // The machines come from the cloud itself: a slow or failed answer leaves the rest usable.
      invocar("nube_detalles")
        .then((d) => vivo.current && setEquipos(d.equipos))
        .catch(() => vivo.current && setEquipos(null));
    } catch (err) {
      if (vivo.current) setError(textoDeError(err));
    }
  }, []);

  useEffect(() => {
    vivo.current = true;
    void leer();
    const fin = escuchar("nube", (carga: unknown) => {
      if (recargaConEvento(carga)) void leer();
    });
    return () => {
      vivo.current = false;
      void fin.then((f) => f());
    };
  }, [leer]);

  async function conectar(proveedor: string) {
    setConectando(proveedor);
    setError(null);
    try {
      await invocar("nube_conectar", { proveedor });
    } catch (err) {
      if (vivo.current) setError(textoDeError(err));
    } finally {
      if (vivo.current) setConectando(null);
      void leer();
    }
  }

  async function cambiar(accion: () => Promise<unknown>) {
    setError(null);
    try {
      await accion();
    } catch (err) {
      if (vivo.current) setError(textoDeError(err));
    }
    void leer();
  }

  const nube = NUBES.find((n) => n.id === estado?.proveedor);
  const disponibles = nubesDisponibles(estado?.disponibles);
  const cuota = estado?.cuenta ? porcentajeCuota(estado.cuenta.usado, estado.cuenta.total) : null;

  return (
    <section className="savevyr-tarjeta tarjeta-nube" data-tarjeta="nube" data-estado={estado === null ? "cargando" : "listo"}>
      <h3>{traducir("Nube")}</h3>
      {estado && !estado.proveedor && disponibles.length === 0 && (
        <p className="texto-tenue" data-nota="sin-nubes">
          {traducir("Esta versión de Kestrun no trae ninguna nube para conectar: tus copias se quedan en este PC (o en la carpeta que elijas).")}
        </p>
      )}
      {estado && !estado.proveedor && disponibles.length > 0 && (
        <>
          <p className="texto-tenue">{traducir("Conecta una nube para tener tus copias también fuera de este PC.")}</p>
          <div className="fila-botones">
            {disponibles.map((n) => (
              <BotonNeon
                key={n.id}
                color={n.color}
                data-nube={n.id}
                disabled={conectando !== null}
                onClick={() => void conectar(n.id)}
              >
                {conectando === n.id && <Girador tamano={12} color={n.color} />} {n.nombre}
              </BotonNeon>
            ))}
          </div>
        </>
      )}
      {conectando && (
        <div className="fila-botones" data-nota="esperando">
          <span className="texto-tenue">{traducir("Termina de iniciar sesión en el navegador y vuelve aquí.")}</span>
          <BotonFantasma data-accion="cancelar-nube" onClick={() => void invocar("nube_cancelar_conectar").catch(() => {})}>
            {traducir("Cancelar")}
          </BotonFantasma>
        </div>
      )}
      {estado?.proveedor && (
        <>
          {estado.caducada && (
            <div className="nube-caducada" data-aviso="caducada">
              <span>{traducir("{nombre} ya no acepta la sesión de Kestrun: no se sube nada hasta que la conectes de nuevo.", { nombre: estado.proveedor_nombre })}</span>
              <BotonNeon
                color={nube?.color}
                data-accion="reconectar"
                disabled={conectando !== null}
                onClick={() => void conectar(estado.proveedor!)}
              >
                {traducir("Conectar de nuevo")}
              </BotonNeon>
            </div>
          )}
          <div className="nube-cuenta">
            <strong style={{ color: nube?.color }}>{estado.proveedor_nombre}</strong>
            {estado.cuenta?.nombre && <span data-cuenta="nombre"> · {estado.cuenta.nombre}</span>}
          </div>
          {estado.cuenta && cuota !== null && (
            <div className="nube-cuota" data-cuota={cuota}>
              <div className="barra-progreso">
                <div style={{ width: `${cuota}%` }} />
              </div>
              <span className="texto-tenue">
                {traducir("{usado} de {total} ({pct} %)", {
                  usado: formatoTamano(estado.cuenta.usado),
                  total: formatoTamano(estado.cuenta.total),
                  pct: cuota,
                })}
              </span>
            </div>
          )}
          <div className="savevyr-interruptor" data-interruptor="sincronizar">
            <div>
              <div className="savevyr-interruptor-titulo">{traducir("Subir las copias a la nube")}</div>
              <div className="texto-tenue">{traducir("Cada copia nueva se sube sola a la carpeta de Kestrun de tu nube.")}</div>
            </div>
            <Interruptor
              activo={estado.sincronizar}
              alCambiar={(v) => void cambiar(() => invocar("nube_sincronizar", { si: v }))}
            />
          </div>
          {equipos && equipos.length > 0 && (
            <div className="nube-equipos" data-lista="equipos">
              <div className="savevyr-interruptor-titulo">{traducir("Equipos que usan esta nube")}</div>
              <ul>
                {equipos.map((eq) => {
                  const [id, e] = eq;
                  const propio = id === estado.equipo_id;
                  return (
                    <li key={id} data-equipo={id} data-propio={propio ? "si" : undefined}>
                      <span>
                        <strong>{e.nombre}</strong>
                        {propio && <span className="texto-tenue"> · {traducir("este equipo")}</span>}
                        <small className="texto-tenue"> · {traducir("visto el {fecha}", { fecha: vistoEl(e.visto) })}</small>
                      </span>
                      {!propio && (
                        <BotonFantasma data-accion="quitar-equipo" onClick={() => setQuitar(eq)}>
                          {traducir("Quitar")}
                        </BotonFantasma>
                      )}
                    </li>
                  );
                })}
              </ul>
            </div>
          )}
          <div className="fila-botones">
            <BotonFantasma data-accion="recargar-nube" onClick={() => void leer()}>
              {traducir("Recargar")}
            </BotonFantasma>
            <BotonFantasma data-accion="desconectar-nube" onClick={() => void cambiar(() => invocar("nube_desconectar"))}>
              {traducir("Desconectar")}
            </BotonFantasma>
          </div>
        </>
      )}
      {quitar && (
        <Dialogo
          ancho="estrecho"
          color={ROJO}
          titulo={traducir("¿Quitar «{nombre}» de tu nube?", { nombre: quitar[1].nombre })}
          alCerrar={() => setQuitar(null)}
          pie={
            <>
              <BotonFantasma onClick={() => setQuitar(null)}>{traducir("Cancelar")}</BotonFantasma>
              <BotonNeon
                color={ROJO}
                data-accion="confirmar-quitar-equipo"
                onClick={() => {
                  const id = quitar[0];
                  setQuitar(null);
                  void cambiar(() => invocar("nube_quitar_equipo", { id }));
                }}
              >
                {traducir("Quitar")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("Sus copias se quedan en la nube. Si vuelve a subir una, aparecerá otra vez.")}</p>
        </Dialogo>
      )}
      {error && (
        <p className="texto-error" data-error="nube">
          {error}
        </p>
      )}
    </section>
  );
}
