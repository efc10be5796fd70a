// A game's stored save states: the automatic states it takes while played and the copies kept
// when one was put back. Putting one back asks first and says that the current state is kept aside.
import { useState } from "react";
import { ROJO, VERDE } from "../../../avisos";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Eleccion } from "../../../componentes/Controles";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import { traducir } from "../../../idioma";
import { fechaYHora, formatoTamano } from "../../../util";
import { ACENTO } from "./emuvyr";
import { MAXIMOS, cadasPosibles, textoComo, useEstadosJuego } from "./estados";
import "./EstadosJuego.css";

export function BotonEstados({ id, nombre }: { id: string; nombre: string }) {
  const [abierto, setAbierto] = useState(false);
  return (
    <>
      <button type="button" className="emu-estados-boton" title={traducir("Estados guardados de este juego")} onClick={() => setAbierto(true)}>
        {traducir("Estados")}
      </button>
      {abierto && <DialogoEstados id={id} nombre={nombre} alCerrar={() => setAbierto(false)} />}
    </>
  );
}

function DialogoEstados({ id, nombre, alCerrar }: { id: string; nombre: string; alCerrar: () => void }) {
  const { s, preguntar, poner, ajustar } = useEstadosJuego(id);
  const { datos } = s;
  const como = datos ? textoComo(datos.como) : null;

  return (
    <Dialogo ancho="ancho" color={ACENTO} titulo={nombre} subtitulo={traducir("Estados guardados")} alCerrar={s.ocupado ? undefined : alCerrar}>
      <div className="emu-estados" data-estados={id} style={{ ["--acento" as string]: ACENTO }}>
        {s.fallo !== null && (
          <p className="emu-estados-error" style={{ color: ROJO }}>
            {s.fallo}
          </p>
        )}
        {datos === null && s.fallo === null && (
          <div className="centrado">
            <Girador />
          </div>
        )}
        {datos && (
          <>
            <section className="emu-estados-auto" data-auto>
              <h4>{traducir("Estados automáticos")}</h4>
              <p className="texto-tenue">
                {como ?? traducir("Este emulador no deja guardar estados automáticos; aquí puedes restaurar los que ya tienes.")}
              </p>
              <div className="emu-estados-ajuste" data-ajuste="cada">
                <span>{traducir("Guardar un estado")}</span>
                <Eleccion
                  color={ACENTO}
                  valor={datos.auto.cada}
                  opciones={cadasPosibles(datos.como).map((c) => ({
                    valor: c,
                    nombre: c === 0 ? traducir("Nunca") : traducir("Cada {n} min", { n: c }),
                  }))}
                  alElegir={(c) => {
                    if (!s.ocupado) void ajustar(c, datos.auto.maximo);
                  }}
                />
              </div>
              <div className="emu-estados-ajuste" data-ajuste="maximo">
                <span>{traducir("Conservar los últimos")}</span>
                <Eleccion
                  color={ACENTO}
                  valor={datos.auto.maximo}
                  opciones={MAXIMOS.map((m) => ({ valor: m as number, nombre: String(m) }))}
                  alElegir={(m) => {
                    if (!s.ocupado) void ajustar(datos.auto.cada, m);
                  }}
                />
              </div>
              {datos.auto.cada > 0 && (
                <p className="texto-tenue">{traducir("Se guardan mientras juegas; tu propio hueco de estado queda como estaba.")}</p>
              )}
              {datos.ultimo !== null && datos.error === null && (
                <p className="texto-tenue" data-ultimo>
                  {traducir("Último estado automático: {fecha}", { fecha: fechaYHora(datos.ultimo) })}
                </p>
              )}
              {datos.ultimo !== null && datos.error !== null && (
                <p data-ultimo style={{ color: ROJO }}>
                  {traducir("El último intento ({fecha}) falló: {error}", { fecha: fechaYHora(datos.ultimo), error: datos.error })}
                </p>
              )}
            </section>

            {s.error !== null && (
              <p className="emu-estados-error" style={{ color: ROJO }} role="alert">
                {s.error}
              </p>
            )}
            {s.puesto && (
              <p className="emu-estados-hecho" style={{ color: VERDE }} role="status">
                {traducir("Estado restaurado. Cárgalo en el emulador para seguir desde ahí.")}
              </p>
            )}

            <section>
              <h4>{traducir("Estados que puedes restaurar")}</h4>
              {datos.lista.length === 0 ? (
                <p className="texto-tenue">{traducir("Aún no hay estados guardados de este juego.")}</p>
              ) : (
                <ul className="emu-estados-lista">
                  {datos.lista.map((e) => (
                    <li key={e.nombre} className="emu-estados-fila" data-estado={e.nombre}>
                      <span className="emu-estados-fecha">{fechaYHora(e.fecha)}</span>
                      <span className={e.antes ? "emu-estados-tipo emu-estados-antes" : "emu-estados-tipo"}>
                        {e.antes ? traducir("Antes de restaurar") : traducir("Automático")}
                      </span>
                      <span className="texto-tenue">{formatoTamano(e.bytes)}</span>
                      <BotonFantasma disabled={s.ocupado} onClick={() => preguntar(e)}>
                        {traducir("Restaurar")}
                      </BotonFantasma>
                    </li>
                  ))}
                </ul>
              )}
            </section>
          </>
        )}
      </div>
      {s.poner && (
        <Dialogo
          ancho="estrecho"
          color={ACENTO}
          titulo={traducir("¿Volver a este estado?")}
          subtitulo={fechaYHora(s.poner.fecha)}
          alCerrar={s.ocupado ? undefined : () => preguntar(null)}
          pie={
            <>
              <BotonFantasma disabled={s.ocupado} onClick={() => preguntar(null)}>
                {traducir("Cancelar")}
              </BotonFantasma>
              <BotonNeon color={ACENTO} disabled={s.ocupado} data-accion="confirmar-poner" onClick={() => void poner(s.poner!.nombre)}>
                {traducir("Restaurar")}
              </BotonNeon>
            </>
          }
        >
          <p>{traducir("El estado que tienes ahora se guarda antes aparte, como «Antes de restaurar», por si quieres volver a él.")}</p>
        </Dialogo>
      )}
    </Dialogo>
  );
}
