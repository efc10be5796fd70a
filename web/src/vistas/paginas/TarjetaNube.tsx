// The cloud card of the save page and the welcome: link an account, see it and its storage, turn
// the upload of copies on or off, and unlink it.
import { useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../componentes/Botones";
import { Interruptor } from "../../componentes/Controles";
import { Girador } from "../../componentes/Girador";
import type { EstadoNube } from "../../formas.gen";
import { traducir } from "../../idioma";
import { escuchar, invocar, textoDeError } from "../../puente";
import { formatoTamano } from "../../util";
import { NUBES, porcentajeCuota, recargaConEvento } from "./nube";

export function TarjetaNube() {
  const [estado, setEstado] = useState<EstadoNube | null>(null);
  const [conectando, setConectando] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const vivo = useRef(true);

  const leer = useCallback(async () => {
    try {
      const e = await invocar("nube_estado");
      if (vivo.current) setEstado(e);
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
  const cuota = estado?.cuenta ? porcentajeCuota(estado.cuenta.usado, estado.cuenta.total) : null;

  return (
    <section className="savevyr-tarjeta tarjeta-nube" data-tarjeta="nube" data-estado={estado === null ? "cargando" : "listo"}>
      <h3>{traducir("Nube")}</h3>
      {estado && !estado.proveedor && (
        <>
          <p className="texto-tenue">{traducir("Conecta una nube para tener tus copias también fuera de este PC.")}</p>
          <div className="fila-botones">
            {NUBES.map((n) => (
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
      {error && (
        <p className="texto-error" data-error="nube">
          {error}
        </p>
      )}
    </section>
  );
}
